# SPDX-License-Identifier: GPL-3.0-or-later
# JUCE's modules are compiled exactly once, into two static libraries, instead of
# letting every target (plug-in, tests, renderer, benchmarks) compile them again.
#
#   dk_juce_base  core, events, data structures, audio basics, audio formats
#                 (what the audio layers may use: no GUI, no processor classes)
#   dk_juce_gui   graphics, GUI, audio processors and devices, audio utils
#
# Every target that includes a JUCE header links dk_juce_config, so all translation
# units agree on the module configuration (a mismatch would break the ODR).

set(DK_JUCE_MODULES_DIR "" CACHE PATH "Folder holding JUCE's modules")
if(NOT DK_JUCE_MODULES_DIR)
    get_target_property(_dk_core_path juce::juce_core INTERFACE_JUCE_MODULE_PATH)
    set(DK_JUCE_MODULES_DIR "${_dk_core_path}")
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(DK_SYS REQUIRED IMPORTED_TARGET
    libcurl freetype2 fontconfig alsa libpng libjpeg zlib)

add_library(dk_juce_config INTERFACE)
target_include_directories(dk_juce_config SYSTEM INTERFACE "${DK_JUCE_MODULES_DIR}")
# Header-only targets of JUCE's: the VST3 SDK and the LV2 libraries' include folders.
target_link_libraries(dk_juce_config INTERFACE juce::juce_vst3_headers juce::juce_lilv_headers)
target_compile_features(dk_juce_config INTERFACE cxx_std_17)
target_compile_definitions(dk_juce_config INTERFACE
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_MODULE_AVAILABLE_juce_core=1
    JUCE_MODULE_AVAILABLE_juce_events=1
    JUCE_MODULE_AVAILABLE_juce_data_structures=1
    JUCE_MODULE_AVAILABLE_juce_audio_basics=1
    JUCE_MODULE_AVAILABLE_juce_audio_formats=1
    JUCE_MODULE_AVAILABLE_juce_graphics=1
    JUCE_MODULE_AVAILABLE_juce_gui_basics=1
    JUCE_MODULE_AVAILABLE_juce_gui_extra=1
    JUCE_MODULE_AVAILABLE_juce_audio_processors=1
    JUCE_MODULE_AVAILABLE_juce_audio_devices=1
    JUCE_MODULE_AVAILABLE_juce_audio_utils=1
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_WEB_BROWSER=0
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_AU=0
    JUCE_PLUGINHOST_ARA=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_XRANDR=1
    JUCE_USE_XINERAMA=1
    JUCE_USE_XCURSOR=1
    JUCE_JACK=0
    JUCE_ALSA=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    $<$<CONFIG:Debug>:DEBUG=1 _DEBUG=1>
    $<$<NOT:$<CONFIG:Debug>>:NDEBUG=1>)

function(dk_add_juce_library name)
    add_library(${name} STATIC ${ARGN})
    target_link_libraries(${name} PUBLIC dk_juce_config)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
    # JUCE's own sources are not ours to keep warning-free.
    target_compile_options(${name} PRIVATE -w)
endfunction()

set(_m "${DK_JUCE_MODULES_DIR}")
dk_add_juce_library(dk_juce_base
    "${_m}/juce_core/juce_core.cpp"
    "${_m}/juce_events/juce_events.cpp"
    "${_m}/juce_data_structures/juce_data_structures.cpp"
    "${_m}/juce_audio_basics/juce_audio_basics.cpp"
    "${_m}/juce_audio_formats/juce_audio_formats.cpp")
target_link_libraries(dk_juce_base PUBLIC PkgConfig::DK_SYS Threads::Threads ${CMAKE_DL_LIBS} rt)

dk_add_juce_library(dk_juce_gui
    "${_m}/juce_graphics/juce_graphics.cpp"
    "${_m}/juce_gui_basics/juce_gui_basics.cpp"
    "${_m}/juce_gui_extra/juce_gui_extra.cpp"
    "${_m}/juce_audio_processors/juce_audio_processors.cpp"
    "${_m}/juce_audio_processors/juce_audio_processors_lv2_libs.cpp"
    "${_m}/juce_audio_devices/juce_audio_devices.cpp"
    "${_m}/juce_audio_utils/juce_audio_utils.cpp")
target_link_libraries(dk_juce_gui PUBLIC dk_juce_base)
pkg_check_modules(DK_X11 REQUIRED IMPORTED_TARGET x11 xext xrandr xinerama xcursor)
target_link_libraries(dk_juce_gui PUBLIC PkgConfig::DK_X11)

# Our own targets: warnings on, and the layer's folder as its include root.
function(dk_own_code_options target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
    if(DK_SANITIZE)
        target_compile_options(${target} PRIVATE
            -fsanitize=address,undefined,float-divide-by-zero,float-cast-overflow -fno-omit-frame-pointer
            -fno-sanitize-recover=undefined,float-divide-by-zero,float-cast-overflow)
        # The instrumented tests also stop at a broken precondition (core/kernel/Precondition.h);
        # public, so every unit that includes our headers sees one setting.
        target_compile_definitions(${target} PUBLIC DK_ASSERTIONS=1)
    endif()
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
endfunction()
