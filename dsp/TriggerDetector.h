#pragma once

#include <cstdint>
#include <memory>
#include <vector>

/** Finds trigger pulses (mode 0) or rising crossings (mode 1) in a control signal. */
struct TriggerDetector
{
    enum Mode
    {
        pulses = 0,
        risingCrossings = 1
    };

    explicit TriggerDetector (int detectionMode = pulses);

    /** The sample indices found in the block, in order; empty without a signal.
        Pulses are found as successive maxima above 0; crossings are where the signal
        (less 0.5 with halfOffset) changes sign to 0 or above, including one between
        the previous block's last sample and this block's first. */
    const std::vector<uint64_t>& detect (const float* signal, int count);

    bool halfOffset = true;
    int mode = pulses;
    /** Reserved for a full block at construction so detection never allocates. */
    std::vector<uint64_t> indices;
    std::unique_ptr<float[]> work;
    float lastSample = 0.0f;
};
