/*
 * Finds trigger positions in one block and returns them in a member vector that each call clears,
 * so the returned reference holds only until the next call; crossing mode carries lastSample from
 * one block to the next.
 */
#include "dsp/TriggerDetector.h"

#include "core/kernel/ProcessBlock.h"
#include "core/math/Vector.h"

#include <cstring>

namespace
{
int signOf (float x) noexcept { return x > 0.0f ? 1 : (x < 0.0f ? -1 : 0); }
} // namespace

TriggerDetector::TriggerDetector (int detectionMode)
    : mode (detectionMode)
    , work (new float[maxBlockSize]())
{
    indices.reserve ((size_t) maxBlockSize);
}

const std::vector<uint64_t>& TriggerDetector::detect (const float* signal, int count)
{
    using namespace DorvikDSP;

    indices.clear();

    if (signal == nullptr || count <= 0)
        return indices;

    // work and the reserved indices hold maxBlockSize values, so samples past that are not
    // searched.
    count = std::min (count, maxBlockSize);

    if (mode == pulses)
    {
        for (int start = 0; start < count;)
        {
            float peak = 0.0f;
            int index = 0;
            vectorMaxIndex (signal + start, (VectorLength) (count - start), &peak, &index);

            // The negated test also stops the search on a NaN peak.
            if (! (peak > 0.0f))
                break;

            indices.push_back ((uint64_t) (start + index));
            // The next search starts just past the sample found.
            start += index + 1;
        }

        return indices;
    }

    auto* w = work.get();

    if (halfOffset)
        vectorAddConstant (signal, -0.5f, w, (VectorLength) count);
    else
        std::memcpy (w, signal, sizeof (float) * (size_t) count);

    if (lastSample < 0.0f && w[0] >= 0.0f)
        indices.push_back (0);

    for (int j = 1; j < count; ++j)
        if (signOf (w[j - 1]) != signOf (w[j]) && w[j] >= 0.0f)
            indices.push_back ((uint64_t) j);

    lastSample = w[count - 1];
    return indices;
}
