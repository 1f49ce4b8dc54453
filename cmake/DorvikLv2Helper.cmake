# SPDX-License-Identifier: GPL-3.0-or-later
# JUCE writes an LV2 bundle's Turtle files by running the freshly linked plug-in through a
# target named juce_lv2_helper, which it creates only when none exists. This one is JUCE's
# program with HOME on a scratch folder of the build (see tools/lv2-manifest), so building
# writes nothing into the user's home. Included before juce_add_plugin.
set(DK_LV2_HELPER_HOME "${CMAKE_BINARY_DIR}/lv2-helper-home")
get_target_property(_dk_client_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
add_executable(juce_lv2_helper "${PROJECT_SOURCE_DIR}/tools/lv2-manifest/Lv2ManifestHelper.cpp")
add_executable(juce::juce_lv2_helper ALIAS juce_lv2_helper)
target_include_directories(juce_lv2_helper PRIVATE "${_dk_client_modules}")
target_compile_definitions(juce_lv2_helper PRIVATE DK_LV2_HELPER_HOME="${DK_LV2_HELPER_HOME}")
target_compile_features(juce_lv2_helper PRIVATE cxx_std_17)
set_target_properties(juce_lv2_helper PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
target_link_libraries(juce_lv2_helper PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
