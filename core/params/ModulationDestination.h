// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/ProcessBlock.h"
#include "core/params/ParameterTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class Parameter;
class ParameterBufferList;

/** One modulation target: a parameter id, "None", or an internal fine-tune target.
    Knows where the target's per-sample buffer is and how values map into and out of
    the target's range. Copyable: owners bind their own copies. */
struct ModulationDestination
{
    bool perVoice = true;
    int64_t voice = 0;
    std::string name;
    float depthScale = 1.0f;
    bool frequencyTarget = false;
    bool bipolar = false;
    ParameterBufferList* parameterBuffers = nullptr;
    float* directBuffer = nullptr;
    float minimum = 0.0f;
    float maximum = 1.0f;
    bool stepped = false;
    ConversionCallback toPlain = nullptr;
    ConversionCallback toNormalised = nullptr;
    bool noteTarget = false;
    Parameter* boundParameter = nullptr;
};

using ModulationDestinationList = std::vector<ModulationDestination>;

/** The five modulation sources, each with its own destination list. */
enum ModulationSource
{
    lfo1Destinations = 0,
    lfo2Destinations = 1,
    envelopeDestinations = 2,
    sequencerDestinations = 3,
    midiSourceDestinations = 4,
    numModulationSources = 5
};

/** How far a full-scale amount moves a target: amounts act as percentages of the
    target's range. */
constexpr float modulationDepthFactor = 0.01f;

void addModulationDestination (ModulationDestinationList& list, std::string name, float depthScale, float minimum, float maximum);
void addBipolarModulationDestination (ModulationDestinationList& list, std::string name, float depthScale, float minimum, float maximum);

/** A fresh, unbound destination list of source n (0..4); sizes 52, 59, 66, 71, 73.
    A source's list names only the targets of earlier sources, so modulation never
    feeds back. */
ModulationDestinationList makeModulationDestinations (int source);

/** The unbound list of source n, built once per process. Read-only: an owner that
    binds destinations binds its own copy (makeModulationDestinations), so one
    instance's bindings never reach another instance. */
const ModulationDestinationList& getModulationDestinations (int source);

/** Binds the entry named name (or, when name is empty, the entry named after the
    parameter's id) to the parameter: its range, depth, step and conversions. */
void bindModulationDestination (ModulationDestinationList& list, Parameter& parameter, const std::string& name = {});

/** What a slot last made of its target, so that the next voice whose slot meets the very
    same samples (target, source, amount) and the same kind of destination takes the result
    instead of working it out again: voices that share an LFO mostly do. It keeps copies,
    never pointers, so nothing written afterwards can make what it holds wrong. */
class ModulationMemo
{
public:
    /** What besides the samples decides a result. */
    struct Shape
    {
        float k = 0.0f;
        float minimum = 0.0f;
        float maximum = 0.0f;
        ConversionCallback toPlain = nullptr;
        ConversionCallback toNormalised = nullptr;
        bool bothBipolar = false;
        bool noteTarget = false;
        bool frequencyTarget = false;
        bool stepped = false;
    };

    /** Sizes the copies for blocks of at most samples; never on the audio thread. */
    void setCapacity (int samples);
    int64_t getCapacity() const noexcept { return after.capacity; }

    /** Holds nothing from here on. */
    void forget() noexcept { count = 0; }

    /** Writes the kept result over target when everything it came from matches. */
    bool recall (const Shape& shape, int64_t n, float* target, const float* source, const float* amount) const noexcept;
    /** Takes the inputs of a result about to be worked out in target... */
    void keepInputs (const Shape& shape, int64_t n, const float* target, const float* source, const float* amount) noexcept;
    /** ...and then the result. */
    void keepResult (const float* target) noexcept;

private:
    Shape kept;
    BlockBuffer before, source, amount, after;
    int64_t count = 0; // samples of the result held; 0 while it holds none
    int64_t pending = 0;
};

/** One routing of a modulation source to a destination with an amount (percent). */
struct ModulationSlot
{
    int destinationIndex = 0;
    const float* amount = nullptr;
    bool enabled = true;

    /** Adds source x amount x the destination's depth to the target's buffer for count
        (<= 4096) samples, each sample in one pass. With a memo, a result it holds for the
        same inputs is taken instead of worked out. Audio thread. */
    void apply (int64_t count, const float* source, ModulationDestinationList& destinations,
                bool bipolarSource, float factor, ModulationMemo* memo = nullptr) const;
};
