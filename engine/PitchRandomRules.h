// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/math/RandomSource.h"

#include <map>

/** The pitch engine's rules for random parameter values.

    The base draws a value for every parameter that may be randomised, in creation order;
    these rules then shape it so that a random patch stays musical: most voices keep
    their level and position, the arpeggiator and sequencer are mostly off, envelopes and
    gains stay in useful ranges. chosen holds the values decided so far (by index);
    proposed is the base's value in plain units. Draws come from the given generator. */
namespace PitchRandomRules
{
float apply (RandomSource& random, const std::map<int, float>& chosen, int index, float proposed);

/** The lengths a random sequencer may get. */
constexpr int sequencerLengths[] = { 2, 4, 8, 16 };
} // namespace PitchRandomRules
