# SPDX-License-Identifier: GPL-3.0-or-later
# JUCE files of our own that the plug-in formats' wrappers take in place of JUCE's: each
# folder in cmake/juce-overrides holds one file, JUCE 7.0.5's with marked changes, at the
# path the wrappers include it by, and that folder comes before JUCE's modules in the
# include path of the wrapper targets that use it.
#
# flag-cache, juce_FlagCache.h (LV2 and VST3): the wrappers look at every parameter's change
# flags each block (an atomic exchange for every eight or 32 parameters and a test for
# each); the change passes over a word with no flag set, which in nearly every block is all
# of them. Only what a wrapper reports to its host goes through it, never a sample.
#
# vst3-buffer-mapping, juce_VST3Common.h (VST3): the wrapper copied each input bus's channel
# mapping, a std::vector inside, every block; the change takes it by reference.
#
# lv2-client, juce_LV2_Client.cpp (LV2), a source file rather than a header: the wrapper ran
# the processor in a buffer of its own and copied every output channel into the host's
# buffers after each block; the change lets the processor work in the host's buffers when
# the ports' layout allows it, and where it does not, a block longer than the one before no
# longer allocates.
#
# A copy stands in only for the very file it was made from: built against another JUCE, the
# wrappers keep that JUCE's own header.
get_target_property(_dk_processors_modules juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)

function(dk_juce_override folder header from_sha256)
    set(original "${_dk_processors_modules}/${header}")
    set(sum "")
    if(EXISTS "${original}")
        file(SHA256 "${original}" sum)
    endif()
    if(NOT sum STREQUAL from_sha256)
        message(STATUS "JUCE's ${header} is not the one cmake/juce-overrides/${folder} was made from: the wrappers use JUCE's")
        return()
    endif()
    foreach(format IN LISTS ARGN)
        if(TARGET DorvikKalune_${format})
            target_include_directories(DorvikKalune_${format} BEFORE PRIVATE "${PROJECT_SOURCE_DIR}/cmake/juce-overrides/${folder}")
        endif()
    endforeach()
endfunction()

# The checksums are of JUCE 7.0.5 as Debian ships it.
dk_juce_override(flag-cache juce_audio_processors/utilities/juce_FlagCache.h
                 92e1f1e8af10ac08912690b785e5f34652ce0e03ba9c0c9a9fa978655425c791 VST3 LV2)
dk_juce_override(vst3-buffer-mapping juce_audio_processors/format_types/juce_VST3Common.h
                 bd22209c331dda6a1bc7eab610a440a581bf24058db16fab9312563893bb80ac VST3)

# JUCE compiles its LV2 client through juce_audio_plugin_client_LV2.cpp, which includes it by
# a path relative to itself, out of the include path's reach: in this folder's targets that
# file is left uncompiled and our copy is compiled in its place. Of those targets only
# DorvikKalune_LV2 takes it (tools/null-layout, in a folder of its own, keeps JUCE's).
get_target_property(_dk_client_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(_dk_lv2_client "juce_audio_plugin_client/LV2/juce_LV2_Client.cpp")
file(SHA256 "${_dk_client_modules}/${_dk_lv2_client}" _dk_lv2_client_sum)
if(NOT TARGET DorvikKalune_LV2)
elseif(_dk_lv2_client_sum STREQUAL "7cbca4accdbd9401b686ef063ce8cf7ef3315d8de2d948a4071ad03ef85e64d0")
    set_source_files_properties("${_dk_client_modules}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp"
                                PROPERTIES HEADER_FILE_ONLY TRUE)
    target_sources(DorvikKalune_LV2 PRIVATE "${PROJECT_SOURCE_DIR}/cmake/juce-overrides/lv2-client/${_dk_lv2_client}")
else()
    message(STATUS "JUCE's ${_dk_lv2_client} is not the one cmake/juce-overrides/lv2-client was made from: the LV2 uses JUCE's")
endif()
