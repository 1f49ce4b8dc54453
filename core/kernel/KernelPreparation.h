// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/ProcessBlock.h"

class DSPKernel;

/** Sets everything a kernel reads from the host's set-up, then prepares it: the sample
    rate (as the single-precision value the units are designed with), the channel count,
    half the rate and its reciprocal, the control block (20 ms: the shortest glide of a
    smoothed parameter) and the parameter list's ramp length.

    The processor, the tests' harness and the benchmarks' runner all prepare a kernel
    through this, so the kernel a test measures is set up as the one a host runs. The
    random seeds are left to the caller: a processor seeds its instance once when built, a
    test keeps the default for repeatable runs. maximumBlock: the longest block the kernel will be handed
    (its per-voice storage is sized to it; the processor cuts longer host blocks). Call it
    while no block runs. */
void prepareKernel (DSPKernel& kernel, double hostSampleRate, int numChannels, int maximumBlock = maxBlockSize);
