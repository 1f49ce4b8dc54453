// SPDX-License-Identifier: GPL-3.0-or-later
// Writes an LV2 bundle's Turtle files after the link, as JUCE's own helper does, with one
// difference: writing them runs the plug-in, which keeps presets and settings under the
// home folder and reads its online addresses from the environment, so the helper runs with
// HOME on a scratch folder of the build and without the product's variables. A build leaves
// the user's home alone and never reaches the network.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

extern char** environ;

#define main juceTurtleDumpMain
#include "juce_audio_plugin_client/LV2/juce_LV2TurtleDumpProgram.cpp"
#undef main

int main (int argc, const char** argv)
{
    std::vector<std::string> productVariables;
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (std::strncmp (*variable, "DORVIK_KALUNE_", 14) == 0)
            productVariables.emplace_back (*variable, std::strcspn (*variable, "="));
    for (const auto& name : productVariables)
        unsetenv (name.c_str());

    mkdir (DK_LV2_HELPER_HOME, 0755);
    setenv ("HOME", DK_LV2_HELPER_HOME, 1);
    return juceTurtleDumpMain (argc, argv);
}
