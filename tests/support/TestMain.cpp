// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // Created here rather than as a function-local static: JUCE must be shut down
    // before the C++ runtime tears down its statics.
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
