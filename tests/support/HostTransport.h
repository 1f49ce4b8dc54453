// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

namespace dktest
{
/** A host's transport at 120 bpm: stopped at 0 until started, then rolling from 0. */
class StartableTransport : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setIsPlaying (playing);
        info.setTimeInSamples (position);
        info.setPpqPosition ((double) position / sampleRate * 2.0);
        return info;
    }

    double sampleRate = 48000.0;
    bool playing = false;
    int64_t position = 0;
};
} // namespace dktest
