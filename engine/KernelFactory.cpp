#include "engine/KernelFactory.h"

#include "engine/PassThroughKernel.h"

DSPKernel* createPitchKernel()
{
    return new PassThroughKernel();
}
