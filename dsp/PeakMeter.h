#pragma once

#include "core/kernel/ProcessBlock.h"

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

    void reset() override {}

    /** Updates the level of channel 0 or 1 from the block; other channels are ignored. */
    void process (float* samples, int count, int channel, const ProcessBlockParameters* parameters = nullptr) override;

    float getLevel (int channel) const noexcept;

    bool displayScale = true;

private:
    /** The running peak of one channel: the samples of the window that no later, louder
        sample hides, oldest (and loudest) first, so a block costs a few steps per sample
        instead of a scan of the whole window. */
    struct RunningPeak
    {
        std::unique_ptr<float[]> magnitudes;
        std::unique_ptr<int64_t[]> stamps;
        int front = 0;
        int size = 0;
        int64_t clock = 0;
    };

    RunningPeak peaks[2];
    float levels[2] = { -120.0f, -120.0f };
};
