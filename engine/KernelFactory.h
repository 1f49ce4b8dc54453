#pragma once

class DSPKernel;

/** The kernel this product's processor runs. */
DSPKernel* createPitchKernel();
