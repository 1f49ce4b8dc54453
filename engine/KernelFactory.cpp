// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/KernelFactory.h"

#include "engine/PitchDSPKernel.h"

// Allocates a new kernel on each call; the caller owns it.
DSPKernel* createPitchKernel()
{
    return new PitchDSPKernel();
}
