# SPDX-License-Identifier: GPL-3.0-or-later
# The layers, bottom to top. Each layer globs its own folder, so adding a file needs
# no edit here. The audio layers (core, dsp, engine, presets) link only dk_juce_base:
# a GUI or processor symbol used there fails to link in their test executables.

function(dk_layer name)
    cmake_parse_arguments(L "" "" "DIRS;EXCLUDE;DEPS" ${ARGN})
    set(sources)
    foreach(dir IN LISTS L_DIRS)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.cpp")
        list(APPEND sources ${found})
    endforeach()
    foreach(pattern IN LISTS L_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "${pattern}")
    endforeach()
    if(NOT sources)
        # A layer not yet written still gives its dependants a target to link.
        set(stub "${CMAKE_BINARY_DIR}/stubs/${name}.cpp")
        file(WRITE "${stub}" "// ${name} has no sources yet\n")
        set(sources "${stub}")
    endif()
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${L_DEPS})
    dk_own_code_options(${name})
endfunction()

dk_layer(dk_core DIRS core EXCLUDE "/core/processor/" DEPS dk_juce_base)
dk_layer(dk_dsp DIRS dsp DEPS dk_core)
dk_layer(dk_engine DIRS engine DEPS dk_dsp dk_core)
dk_layer(dk_presets DIRS presets DEPS dk_core dk_juce_base)
dk_layer(dk_processor DIRS core/processor EXCLUDE "/PitchProcessor.cpp$" "/PluginEntry.cpp$" "/StandaloneApp.cpp$"
         DEPS dk_engine dk_presets dk_juce_gui)
dk_layer(dk_ui DIRS views containers editor DEPS dk_processor dk_juce_gui)

# The product: the pitch processor with its editor, shared by the formats, the tests
# and the benchmarks.
add_library(dk_plugin STATIC
    "${PROJECT_SOURCE_DIR}/core/processor/PitchProcessor.cpp"
    "${PROJECT_SOURCE_DIR}/core/processor/PluginEntry.cpp")
target_link_libraries(dk_plugin PUBLIC dk_ui dk_processor)
dk_own_code_options(dk_plugin)

# The editor's typeface (the open Oswald family, SIL Open Font License: resources/fonts)
# carried in the program as byte arrays.
juce_add_binary_data(dk_fonts NAMESPACE DorvikFonts HEADER_NAME DorvikFonts.h SOURCES
    "${PROJECT_SOURCE_DIR}/resources/fonts/Oswald_300Light.ttf"
    "${PROJECT_SOURCE_DIR}/resources/fonts/Oswald_400Regular.ttf"
    "${PROJECT_SOURCE_DIR}/resources/fonts/Oswald_700Bold.ttf")
set_target_properties(dk_fonts PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
target_link_libraries(dk_ui PRIVATE dk_fonts)
