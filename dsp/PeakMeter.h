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

    float getLevel (int channel) const noexcept;

    bool displayScale = true;

private:
    static constexpr int groupLength = 16;
    static constexpr int numGroups = windowLength / groupLength;

    /** The window of one channel as magnitudes, in a ring as long as the window (so
        every sample it holds is inside the window), and the peak of each group of 16
        of them: a block regroups only the groups it wrote and reads 64 group peaks,
        instead of scanning the whole window. */
    struct RunningPeak
    {
        std::unique_ptr<float[]> magnitudes;
        std::array<float, numGroups> groupPeaks {};
        int64_t clock = 0;
    };

    RunningPeak peaks[2];
    float levels[2] = { -120.0f, -120.0f };
};
