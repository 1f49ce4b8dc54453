// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/kernel/KernelPreparation.h"

#include "core/kernel/DSPKernel.h"
#include "core/params/ParameterList.h"

#include <cmath>
#include <cstdint>

void prepareKernel (DSPKernel& kernel, double hostSampleRate, int numChannels, int maximumBlock)
{
    kernel.channelCount = numChannels;

    // The rate is narrowed to float and stored back, so sampleRate holds exactly the
    // single-precision value used below.
    const float rate = (float) hostSampleRate;
    kernel.sampleRate = (double) rate;

    const float half = rate * 0.5f;
    // Half the rate and its reciprocal are written only when the rate changes.
    if (half != kernel.halfSampleRate)
    {
        kernel.halfSampleRate = half;
        kernel.halfSampleRateReciprocal = 1.0f / half;
    }

    // The single-precision 0.02 widened to double: 881 samples at 44.1 kHz, not 882.
    const auto controlBlock = (uint64_t) std::floor ((double) rate * (double) 0.02f);
    kernel.controlBlock = controlBlock;
    // A kernel without a parameter list gets only the control block.
    if (auto* list = kernel.getParameterList())
        list->rampLength = controlBlock;

    kernel.maximumBlock = maximumBlock;
    // prepare runs last, after every field it may read is set.
    kernel.prepare();
}
