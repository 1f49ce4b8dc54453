#include "engine/KernelFactory.h"

#include "engine/PitchDSPKernel.h"

DSPKernel* createPitchKernel()
{
    return new PitchDSPKernel();
}
