# SPDX-License-Identifier: GPL-3.0-or-later
# The code a short block runs, laid out in one stretch. At 64 samples a block costs more in
# instruction fetches than in instructions: the functions it runs come from a dozen object
# files and, left where the linker puts them, share their cache lines with code that never
# runs in a block. Every function of the plug-in's code gets a section of its own, and the
# plug-in binaries are linked by gold, which places the sections named in
# cmake/plugin-code-order.txt (the functions a block of the default patch runs, in the order
# it reaches them) together, at the end of the code. scripts/plugin-code-order.py writes
# that list from a profile; names it lists that the build no longer has are ignored, so a
# stale list costs speed, never the build.
#
# Layout only: the instructions stay the same, so does every output sample. The tests link
# the same libraries with the default linker.

set(DK_CODE_ORDER_FILE "${PROJECT_SOURCE_DIR}/cmake/plugin-code-order.txt")

foreach(_dk_target dk_juce_base dk_juce_gui dk_core dk_dsp dk_engine dk_presets dk_processor dk_ui dk_plugin
                   DorvikKalune DorvikKalune_VST3 DorvikKalune_LV2 DorvikKalune_Standalone)
    if(TARGET ${_dk_target})
        target_compile_options(${_dk_target} PRIVATE -ffunction-sections)
    endif()
endforeach()

# The code a short block runs is mostly straight-line and fetched anew each block, so the
# padding GCC puts before loops and jump targets (up to 15 bytes each) costs code lines that
# every block fetches, more than a loop's start on a 16-byte boundary saves.
foreach(_dk_target dk_core dk_dsp dk_engine dk_processor dk_plugin DorvikKalune DorvikKalune_VST3 DorvikKalune_LV2
                   DorvikKalune_Standalone)
    if(TARGET ${_dk_target})
        target_compile_options(${_dk_target} PRIVATE -falign-loops=1 -falign-jumps=1 -falign-labels=1)
    endif()
endforeach()

include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=gold" DK_HAVE_GOLD)
if(NOT DK_HAVE_GOLD)
    message(WARNING "GNU gold (Debian's binutils) not found: the plug-in links without its code order, slower at short blocks")
    return()
endif()
foreach(_dk_format VST3 LV2 Standalone)
    if(TARGET DorvikKalune_${_dk_format})
        target_link_options(DorvikKalune_${_dk_format} PRIVATE -fuse-ld=gold
                            "LINKER:--section-ordering-file,${DK_CODE_ORDER_FILE}")
        set_property(TARGET DorvikKalune_${_dk_format} APPEND PROPERTY LINK_DEPENDS "${DK_CODE_ORDER_FILE}")
    endif()
endforeach()
