// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/pitch/VolumeAndPanStage.h"

#include "core/kernel/Precondition.h"

#include <algorithm>

// Pans one channel sample by sample with PanStage::gainFor, then applies the volume in dB through
// Gain. The stereo form pans channels 0 and 1 from the same pan buffer, then runs the gain on
// both. PanStage writes the gains into its work buffer (its own or a shared scratch) before
// multiplying.
PanStage::PanStage() = default;

void PanStage::setBlockCapacity (int samples)
{
    work().setCapacity (samples);
}

void PanStage::apply (float* samples, int n, int channel, const float* pan) noexcept
{
    DK_ASSERT (n <= maxBlockSize);
    if (n <= 0 || pan == nullptr)
        return;
    n = std::min (n, maxBlockSize);
    const auto capacity = (int) work().capacity;
    // A block longer than the work buffer is done in pieces of capacity, e.g. n = 300 at 128 gives
    // 128, 128, 44.
    if (n > capacity)
    {
        for (int done = 0; done < n; done += capacity)
            apply (samples + done, std::min (capacity, n - done), channel, pan + done);
        return;
    }

    const auto [lo, hi] = std::minmax_element (pan, pan + n);
    // All pans are 0 here, where gainFor gives 1 for every channel.
    if (pan[0] == 0.0f && *lo == *hi)
        return;

    float* g = work().data();
    for (int i = 0; i < n; ++i)
        g[i] = gainFor (channel, pan[i]);
    for (int i = 0; i < n; ++i)
        samples[i] *= g[i];
}

void VolumeAndPanStage::apply (float* samples, int n, int channel, const float* volumeDb, const float* pan)
{
    panStage.apply (samples, n, channel, pan);
    GainParameters parameters;
    parameters.gainDb.setBuffer (volumeDb);
    // The pan's gains are used up by now, so Gain may reuse a shared scratch.
    gain.process (samples, n, &parameters);
}

void VolumeAndPanStage::applyStereo (float* left, float* right, int n, const float* volumeDb, const float* pan)
{
    panStage.apply (left, n, 0, pan);
    panStage.apply (right, n, 1, pan);
    GainParameters parameters;
    parameters.gainDb.setBuffer (volumeDb);
    gain.processStereo (left, right, n, &parameters);
}
