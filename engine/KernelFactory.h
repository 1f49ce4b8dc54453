// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class DSPKernel;

/** The kernel this product's processor runs. */
DSPKernel* createPitchKernel();
