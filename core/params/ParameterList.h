// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/params/Parameter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

/** The slot table of all parameters of a kernel, addressed by parameter index, and the
    host parameters in creation order (the order the host sees).

    Descriptions are read-only after construction and are read from every thread
    without a lock; only rampLength changes, on the set-up thread while no block runs. */
class ParameterList
{
public:
    ParameterList() = default;
    virtual ~ParameterList() = default;

    ParameterList (const ParameterList&) = delete;
    ParameterList& operator= (const ParameterList&) = delete;

    /** Indices that randomisation leaves alone. */
    virtual std::vector<int64_t> getRandomiseExclusions() const { return {}; }

    /** Number of slots (parameters and display-only entries). */
    int getNumSlots() const noexcept { return (int) slots.size(); }

    /** The slot at index; std::out_of_range outside 0..slots-1. */
    ParameterBase& getSlot (int index) const;

    /** The parameter at index, or null for a display-only slot; std::out_of_range
        outside 0..slots-1. */
    Parameter* getParameter (int index) const;

    /** Host parameters in creation order. */
    const std::vector<Parameter*>& getParameters() const noexcept { return parameters; }

    /** The index of the slot with this id, or -1. */
    int findIndex (const std::string& id) const;

    /** Minimum ramp length of a change, in samples (the control block). */
    uint64_t rampLength = 0;

protected:
    /** Puts a parameter into the slot table at its index and appends it to the host
        parameters. */
    Parameter& insertParameter (std::unique_ptr<Parameter> parameter);

    /** Puts a display-only slot into the slot table. */
    void insertSlot (std::unique_ptr<ParameterBase> slot);

    std::vector<std::unique_ptr<ParameterBase>> slots;
    std::vector<Parameter*> parameters;
    std::vector<Parameter*> parameterAt; // by slot index, null for display-only slots: no cast on the audio thread
    std::unordered_map<std::string, int> indexById;
};
