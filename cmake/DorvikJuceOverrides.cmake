# SPDX-License-Identifier: GPL-3.0-or-later
# JUCE headers of our own that the plug-in formats' wrappers take in place of JUCE's: each
# file in cmake/juce-overrides is JUCE 7.0.5's with a marked change, at the path the wrappers
# include it by (<juce_audio_processors/utilities/juce_FlagCache.h>), and that folder comes
# before JUCE's modules in the wrapper targets' include path.
#
# juce_FlagCache.h: the LV2 and VST3 wrappers look at every parameter's change flags each
# block (an atomic exchange for every eight or 32 parameters and a test for each); the
# change passes over a word with no flag set, which in nearly every block is all of them.
# Only what a wrapper reports to its host goes through it, never a sample.
#
# A copy stands in only for the very file it was made from: built against another JUCE, the
# wrappers keep that JUCE's own header.
get_target_property(_dk_processors_modules juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
set(_dk_flag_cache "${_dk_processors_modules}/juce_audio_processors/utilities/juce_FlagCache.h")
set(_dk_flag_cache_from "92e1f1e8af10ac08912690b785e5f34652ce0e03ba9c0c9a9fa978655425c791") # JUCE 7.0.5, Debian
if(EXISTS "${_dk_flag_cache}")
    file(SHA256 "${_dk_flag_cache}" _dk_flag_cache_sum)
else()
    set(_dk_flag_cache_sum "")
endif()
if(_dk_flag_cache_sum STREQUAL _dk_flag_cache_from)
    foreach(_dk_format VST3 LV2)
        if(TARGET DorvikKalune_${_dk_format})
            target_include_directories(DorvikKalune_${_dk_format} BEFORE PRIVATE "${PROJECT_SOURCE_DIR}/cmake/juce-overrides")
        endif()
    endforeach()
else()
    message(STATUS "JUCE's juce_FlagCache.h is not the one cmake/juce-overrides was made from: the wrappers use JUCE's")
endif()
