// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/params/ModulationDestination.h"
#include "core/params/PitchSlots.h"
#include "engine/midi/MidiSourceSlots.h"
#include "engine/modulation/VoiceBufferLookup.h"

#include <array>

class ParameterBufferList;
class ParameterList;

/** The modulation of one MIDI voice: the fourteen MIDI-source slots (two per source), the
    two slots of each LFO and the two sequencer slots, each adding its source times its
    amount to a target's per-sample buffer.

    A target that every voice has its own copy of is modulated by every voice; a shared
    target only by the leading voice (the one of the most recent note), so voices never
    fight over it. */
class VoiceModulation
{
public:
    static constexpr int numMidiSources = MidiSourceSlots::numSources;
    static constexpr int numMidiSlots = MidiSourceSlots::numSlots;

    /** Amount parameter index of each MIDI-source slot. */
    static constexpr std::array<int, numMidiSlots> midiAmountIndex = [] {
        std::array<int, numMidiSlots> amounts {};
        for (int s = 0; s < numMidiSlots; ++s)
            amounts[(size_t) s] = MidiSourceSlots::amountIndexForSlot (s);
        return amounts;
    }();
    static constexpr std::array<std::array<int, 2>, 2> lfoAmountIndex { { { { PitchSlots::index (PitchSlot::Lfo1Amount1), PitchSlots::index (PitchSlot::Lfo1Amount2) } },
                                                                          { { PitchSlots::index (PitchSlot::Lfo2Amount1), PitchSlots::index (PitchSlot::Lfo2Amount2) } } } };
    static constexpr std::array<int, 2> sequencerAmountIndex { { PitchSlots::index (PitchSlot::SequencerAmount1), PitchSlots::index (PitchSlot::SequencerAmount2) } };

    VoiceModulation();

    /** Binds every destination of the five lists to its buffer: the voice's own fine
        tune, the four shared harmony fine tunes, or the parameter of that id in the
        parameter buffers (as this voice's copy). Allocates; run before processing. */
    void resolveTargets (ParameterList* parameters, ParameterBufferList* buffers, int64_t voice, float* ownFine,
                         const std::array<float*, 4>& sharedFine);
    bool areTargetsResolved() const noexcept { return targetsResolved; }

    /** Destinations bound to from (a fine-tune buffer that was reallocated) now write to to. */
    void moveDirectBuffer (const float* from, float* to) noexcept;

    void setMidiSourceDestination (int slot, int destination) noexcept;
    void setLfoDestination (int lfo, int slot, int destination) noexcept;
    void setSequencerDestination (int slot, int destination) noexcept;

    /** The MIDI sources, by their number in MidiSourceSlots, through their fourteen slots. */
    void applyMidiSources (int numSamples, const std::array<const float*, numMidiSources>& sources, const VoiceBufferLookup& amounts,
                           int64_t voice, bool leading);

    /** Inline, as applyLfo: every voice runs it every block, mostly with no slot in use. */
    void applySequencer (int numSamples, const float* sequencer, const VoiceBufferLookup& amounts, int64_t voice, bool leading)
    {
        for (int j = 0; j < 2; ++j)
            apply (sequencerSlots[(size_t) j], sequencerAmountIndex[(size_t) j], numSamples, sequencer, sequencerDestinations, false,
                   amounts, voice, leading);
    }
    /** memos (one a slot, may be null) are shared by the voices that apply the same LFO. */
    void applyLfo (int numSamples, int lfo, const float* output, const VoiceBufferLookup& amounts, int64_t voice, bool leading,
                   std::array<ModulationMemo, 2>* memos = nullptr)
    {
        for (int j = 0; j < 2; ++j)
            apply (lfoSlots[(size_t) lfo][(size_t) j], lfoAmountIndex[(size_t) lfo][(size_t) j], numSamples, output,
                   lfo == 0 ? lfo1Destinations : lfo2Destinations, false, amounts, voice, leading,
                   memos != nullptr ? &(*memos)[(size_t) j] : nullptr);
    }

    /** True when a slot (of any source) has a target that only the leading voice writes. */
    bool writesSharedTargets() const noexcept { return sharedTargets; }

    const ModulationDestinationList& getDestinations (int source) const noexcept { return destinations[(size_t) source]; }

private:
    /** A slot with no destination (most LFO and sequencer slots) returns here, before any
        call: the out-of-line part saves and restores registers each time it runs. */
    void apply (ModulationSlot& slot, int amountIndex, int numSamples, const float* source, int list, bool bipolar,
                const VoiceBufferLookup& amounts, int64_t voice, bool leading, ModulationMemo* memo = nullptr)
    {
        if (slot.destinationIndex > 0 && source != nullptr)
            applyToDestination (slot, amountIndex, numSamples, source, list, bipolar, amounts, voice, leading, memo);
    }
    /** Inline: out of line, its ten arguments went through the stack and back for every
        slot in use, eleven voices a block. */
    void applyToDestination (ModulationSlot& slot, int amountIndex, int numSamples, const float* source, int list, bool bipolar,
                             const VoiceBufferLookup& amounts, int64_t voice, bool leading, ModulationMemo* memo)
    {
        // A slot with nothing to modulate costs no look-up of its amount.
        auto& targets = destinations[(size_t) list];
        if (slot.destinationIndex <= 0 || slot.destinationIndex >= (int) targets.size() || source == nullptr)
            return;
        if (! (targets[(size_t) slot.destinationIndex].perVoice || leading))
            return;
        slot.amount = amounts.get (voice, amountIndex);
        slot.apply (numSamples, source, targets, bipolar, 1.0f, memo);
    }

    std::array<ModulationSlot, numMidiSlots> midiSlots {};
    /** Bit s: MIDI slot s has a destination. Most of the fourteen have none, and a block
        visits only those that do, in the same order. */
    uint32_t midiSlotsInUse = 0;
    static_assert (numMidiSlots <= 32, "one bit a slot");
    std::array<std::array<ModulationSlot, 2>, 2> lfoSlots {};
    std::array<ModulationSlot, 2> sequencerSlots {};
    std::array<ModulationDestinationList, numModulationSources> destinations;
    bool targetsResolved = false;
    /** Whether a slot's target is one only the leading voice writes; worked out when a
        destination or a binding changes, as blocks ask for it every time. */
    bool sharedTargets = false;
    void findSharedTargets() noexcept;
};
