// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/ProcessBlock.h"
#include "core/math/Vector.h"

#include <algorithm>
#include <cstdint>

/** Finds trigger pulses (mode 0) or rising crossings (mode 1) in a control signal.

    Each index found is handed to the caller as it is found, so a detector owns no
    per-block storage: every LFO, phasor and sample-and-hold of every voice has one,
    and a block-sized list in each of them was most of their memory. */
struct TriggerDetector
{
    enum Mode
    {
        pulses = 0,
        risingCrossings = 1
    };

    explicit TriggerDetector (int detectionMode = pulses) : mode (detectionMode) {}

    /** Calls found (index) for each sample index found in the block, in order; nothing
        without a signal. Pulses are found as successive maxima above 0; crossings are
        where the signal (less 0.5 with halfOffset) changes sign to 0 or above, including
        one between the previous block's last sample and this block's first.

        found may overwrite the signal before the index it is given (a caller that holds
        values in place does): detection only reads from that index on. */
    template <typename Found>
    void detect (const float* signal, int count, Found&& found)
    {
        using namespace DorvikDSP;

        if (signal == nullptr || count <= 0)
            return;

        count = std::min (count, maxBlockSize);

        if (mode == pulses)
        {
            for (int start = 0; start < count;)
            {
                float peak = 0.0f;
                int index = 0;
                vectorMaxIndex (signal + start, (VectorLength) (count - start), &peak, &index);

                if (! (peak > 0.0f))
                    break;

                found ((uint64_t) (start + index));
                start += index + 1;
            }

            return;
        }

        const auto offset = halfOffset ? -0.5f : 0.0f;
        const auto last = signal[count - 1] + offset;
        auto previous = signal[0] + offset;

        if (lastSample < 0.0f && previous >= 0.0f)
            found ((uint64_t) 0);

        for (int j = 1; j < count; ++j)
        {
            const auto w = signal[j] + offset;
            if (signOf (previous) != signOf (w) && w >= 0.0f)
                found ((uint64_t) j);
            previous = w;
        }

        lastSample = last;
    }

    bool halfOffset = true;
    int mode = pulses;
    float lastSample = 0.0f;

private:
    static int signOf (float x) noexcept { return x > 0.0f ? 1 : (x < 0.0f ? -1 : 0); }
};
