// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace dktest
{
/** Clears buffer and writes the next block of a 220 Hz sine at 0.3 into its first two
    channels (a voice the tracker holds), going on from phase. */
inline void writeHostTone (juce::AudioBuffer<float>& buffer, double& phase, double rate)
{
    buffer.clear();
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto s = (float) (0.3 * std::sin (phase));
        phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / rate;
        buffer.setSample (0, i, s);
        buffer.setSample (1, i, s);
    }
}
} // namespace dktest
