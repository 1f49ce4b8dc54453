// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/ProcessBlock.h"

#include <array>
#include <cstdint>
#include <memory>

/** The peak level of channels 0 and 1 over their last 1024 samples, for the meters.

    With displayScale on the level is shifted into 0..100 (0 at -100 dB and below, 100
    at 0 dBFS; louder signals exceed 100); otherwise it is in dB, at least -120. */
class PeakMeter : public MultiChannelProcessBlock<ProcessBlockParameters>
{
public:
    static constexpr int windowLength = 1024;

    PeakMeter();

    /** Forgets every peak: the level reads as before the first block. */
    void reset() override;

    /** Updates the level of channel 0 or 1 from the block; other channels are ignored. */
    void process (float* samples, int count, int channel, const ProcessBlockParameters* parameters = nullptr) override;

    /** The same as process over count silent samples, for a caller that knows its block
        is silent: a window that is silent already only moves on. */
    void processSilence (int count, int channel) noexcept;

    float getLevel (int channel) const noexcept { return channel == 0 || channel == 1 ? levels[channel] : -120.0f; }

    bool displayScale = true;

private:
    static constexpr int groupLength = 64;
    static constexpr int numGroups = windowLength / groupLength;

    /** The window of one channel, in a ring exactly as long as the window, and the peak
        magnitude of each group of 64 of its slots. A slot group the clock is inside holds
        the newest samples and, after them, the oldest ones still in the window, so the
        loudest group is the window's peak. A block recomputes only the groups it wrote
        (a whole group straight from the block as it copies it); the level's logarithm
        is taken only when that peak moved. */
    struct RunningPeak
    {
        std::unique_ptr<float[]> samples;
        std::array<float, numGroups> groupPeaks {};
        int64_t clock = 0;
        float peak = -1.0f; // the peak the level was last taken from (none yet)
        bool scaled = true; // and the scale it was shown in
    };

    void updateLevel (int channel, float peak) noexcept;

    RunningPeak peaks[2];
    float levels[2] = { -120.0f, -120.0f };
};
