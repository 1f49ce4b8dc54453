// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/params/ModulationDestination.h"
#include "core/params/ParameterList.h"
#include "core/params/PitchSlots.h"

#include <array>

/** The product's 207 parameter slots: 189 host parameters and 18 display-only slots.

    Owns its five modulation destination lists, so the destination-choice parameters
    of one instance name (and the kernel binds) that instance's lists only. */
class PitchParameterList : public ParameterList
{
public:
    static constexpr int numSlots = PitchSlots::numSlots;
    static constexpr int numHostParameters = PitchSlots::numHostParameters;

    PitchParameterList();

    /** Scale, key, tuning, every MIDI source's curve, destinations and amounts, the
        source modes and the MIDI velocity: randomisation leaves these alone. */
    std::vector<int64_t> getRandomiseExclusions() const override;

    /** The destination list of a modulation source (0..4). */
    ModulationDestinationList& getDestinationList (int source) { return destinationLists[(size_t) source]; }

private:
    std::array<ModulationDestinationList, numModulationSources> destinationLists;
};
