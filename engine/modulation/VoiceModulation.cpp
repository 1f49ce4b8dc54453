// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/modulation/VoiceModulation.h"

#include "core/params/ParameterBufferList.h"
#include "core/params/ParameterList.h"

#include <algorithm>

// Builds one destination list per modulation source and binds each destination to a buffer. It
// also keeps two cached facts that blocks read: a bitmask of the MIDI slots that have a valid
// destination, and whether any slot targets a shared (not per-voice) destination. resolveTargets
// must run before slots are applied. Every destination setter and resolveTargets end in
// findSharedTargets, so writesSharedTargets never needs a per-block scan.
VoiceModulation::VoiceModulation()
{
    for (int s = 0; s < numModulationSources; ++s)
        destinations[(size_t) s] = makeModulationDestinations (s);
}

void VoiceModulation::resolveTargets (ParameterList* parameters, ParameterBufferList* buffers, int64_t voice, float* ownFine,
                                      const std::array<float*, 4>& sharedFine)
{
    for (auto& list : destinations)
    {
        for (auto& d : list)
        {
            // "None" stays unbound.
            if (d.name == "None")
                continue;
            if (d.name == "MidiFine")
            {
                d.directBuffer = ownFine;
                continue;
            }
            bool harmonyFine = false;
            // Matches Voice1Fine to Voice4Fine; "Voice3Fine", for example, binds sharedFine[2].
            // These are marked not per-voice, so only the leading voice writes them.
            for (int k = 0; k < 4; ++k)
                if (d.name == "Voice" + std::to_string (k + 1) + "Fine")
                {
                    d.directBuffer = sharedFine[(size_t) k];
                    d.perVoice = false;
                    harmonyFine = true;
                }
            // Names with no parameter, or missing lists, stay unbound.
            if (harmonyFine || parameters == nullptr || buffers == nullptr)
                continue;

            const int index = parameters->findIndex (d.name);
            Parameter* parameter = index >= 0 ? parameters->getParameter (index) : nullptr;
            if (parameter == nullptr)
                continue;
            // The buffer is ensured before its copy count is read. More than one copy means each
            // voice has its own, so every voice may write it.
            buffers->ensureBuffer ((uint64_t) index);
            d.parameterBuffers = buffers;
            d.voice = voice;
            d.perVoice = buffers->getCopyCount ((uint64_t) index) > 1;
            bindModulationDestination (list, *parameter, d.name);
        }
    }
    // perVoice flags may have changed, so the shared-target flag is worked out again.
    targetsResolved = true;
    findSharedTargets();
}

void VoiceModulation::moveDirectBuffer (const float* from, float* to) noexcept
{
    for (auto& list : destinations)
        for (auto& d : list)
            if (d.directBuffer == from)
                d.directBuffer = to;
}

void VoiceModulation::setMidiSourceDestination (int slot, int destination) noexcept
{
    // An out-of-range slot changes nothing, but the flag is still recomputed.
    if (slot >= 0 && slot < numMidiSlots)
    {
        midiSlots[(size_t) slot].destinationIndex = destination;
        const auto bit = 1u << slot;
        // The bit is set only for destinations 1 to size-1. Destination 5 on slot 3 with a
        // 10-entry list sets bit 8; 0 or an index past the list clears it.
        const bool inUse = destination > 0 && destination < (int) destinations[midiSourceDestinations].size();
        midiSlotsInUse = inUse ? midiSlotsInUse | bit : midiSlotsInUse & ~bit;
    }
    findSharedTargets();
}

void VoiceModulation::setLfoDestination (int lfo, int slot, int destination) noexcept
{
    if (lfo >= 0 && lfo < 2 && slot >= 0 && slot < 2)
        lfoSlots[(size_t) lfo][(size_t) slot].destinationIndex = destination;
    findSharedTargets();
}

void VoiceModulation::setSequencerDestination (int slot, int destination) noexcept
{
    if (slot >= 0 && slot < 2)
        sequencerSlots[(size_t) slot].destinationIndex = destination;
    findSharedTargets();
}

void VoiceModulation::applyMidiSources (int numSamples, const std::array<const float*, numMidiSources>& sources,
                                        const VoiceBufferLookup& amounts, int64_t voice, bool leading)
{
    // A slot without a destination would return at its first test (see apply).
    for (uint32_t live = midiSlotsInUse; live != 0; live &= live - 1u)
    {
        // ctz picks the lowest set bit, and live &= live - 1 clears it, so slots run in ascending
        // order. Slots s and s + numMidiSources share one source, and the mod wheel is applied
        // with the bipolar flag set.
        const int s = __builtin_ctz (live);
        const int source = s % numMidiSources;
        apply (midiSlots[(size_t) s], midiAmountIndex[(size_t) s], numSamples, sources[(size_t) source], midiSourceDestinations,
               source == MidiSourceSlots::modWheel, amounts, voice, leading);
    }
}

void VoiceModulation::findSharedTargets() noexcept
{
    // A slot counts only with a valid destination whose target is not per-voice.
    const auto shared = [this] (const ModulationSlot& slot, int list) {
        const auto& targets = destinations[(size_t) list];
        return slot.destinationIndex > 0 && slot.destinationIndex < (int) targets.size() && ! targets[(size_t) slot.destinationIndex].perVoice;
    };
    // Starts true and returns at the first matching slot. It stays false only when no MIDI,
    // sequencer or LFO slot matches.
    sharedTargets = true;
    for (const auto& slot : midiSlots)
        if (shared (slot, midiSourceDestinations))
            return;
    for (const auto& slot : sequencerSlots)
        if (shared (slot, sequencerDestinations))
            return;
    for (int k = 0; k < 2; ++k)
        for (const auto& slot : lfoSlots[(size_t) k])
            if (shared (slot, k == 0 ? lfo1Destinations : lfo2Destinations))
                return;
    sharedTargets = false;
}
