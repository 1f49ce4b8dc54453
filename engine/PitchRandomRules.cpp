// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/PitchRandomRules.h"

#include "core/kernel/MidiCurve.h"
#include "core/params/PitchSlots.h"

#include <cmath>

namespace
{
using S = PitchSlot;

bool isOneOf (int index, std::initializer_list<PitchSlot> slots)
{
    for (auto slot : slots)
        if (PitchSlots::index (slot) == index)
            return true;
    return false;
}

/** Whether the index is one of these fields of any harmony voice (named by Voice 1's). */
bool isHarmonyVoiceField (int index, std::initializer_list<PitchSlot> voice1Slots)
{
    for (auto slot : voice1Slots)
        for (int k = 0; k < PitchSlots::numHarmonyVoices; ++k)
            if (PitchSlots::harmonyVoice (k, slot) == index)
                return true;
    return false;
}
} // namespace

float PitchRandomRules::apply (RandomSource& random, const std::map<int, float>& chosen, int index, float proposed)
{
    auto r = [&random] { return random.next(); };
    auto unit = [&random] { return (float) random.next() / (float) RandomSource::maxValue; };
    auto uniform = [&unit] (float a, float b) { return a + (b - a) * unit(); };

    switch (PitchSlots::at (index))
    {
        case S::DryWet:
            return r() % 3 != 0 ? uniform (30.0f, 100.0f) : 100.0f;
        case S::OutputGain:
            return uniform (-6.0f, 0.0f);
        case S::ArpState:
            return r() % 6 == 0 ? 1.0f : 0.0f;
        case S::ArpOctaveRange:
        case S::ArpRepeat:
        {
            const float x = unit();
            return std::round (x * x * x * 4.0f);
        }
        case S::MidiPolyMode:
            return r() % 3 != 0 ? 1.0f : 0.0f;
        case S::MidiGlide:
            return r() % 3 != 0 ? 0.0f : uniform (0.0f, 200.0f);
        case S::MidiAttack:
            return r() % 3 != 0 ? uniform (0.0f, 15.0f) : MidiCurve::skew (unit(), 0.7f) * 2000.0f + 20.0f;
        case S::MidiSustain:
            return r() % 4 == 0 ? proposed : uniform (0.75f, 1.0f);
        case S::MidiRelease:
            return MidiCurve::skew (unit(), 0.85f) * 5000.0f;
        case S::SequencerLength:
            return (float) sequencerLengths[r() % 4];
        case S::SequencerRandomness:
            return r() % 6 == 0 ? proposed : 0.0f;
        default:
            break;
    }

    // Formant, pan and stereo width of the MIDI voices and each harmony voice.
    if (isOneOf (index, { S::MidiFormant, S::MidiPan }) || isHarmonyVoiceField (index, { S::Voice1Formant, S::Voice1Stereo, S::Voice1Pan }))
        return r() % 3 != 0 ? 0.0f : proposed;

    // Volumes: mostly loud.
    if (index == PitchSlots::index (S::MidiVolume) || isHarmonyVoiceField (index, { S::Voice1Volume }))
        return MidiCurve::skew (unit(), -0.9f) * 60.0f - 60.0f;

    // Filters: pulled towards the open middle.
    if (index == PitchSlots::index (S::MidiFilter) || isHarmonyVoiceField (index, { S::Voice1Filter }))
        return (MidiCurve::skew (2.0f * proposed - 1.0f, 0.9f) + 1.0f) * 0.5f;

    // Delays and the LFO and envelope destinations: mostly none.
    if (isOneOf (index, { S::MidiDelay, S::Lfo1Destination1, S::Lfo1Destination2, S::Lfo2Destination1, S::Lfo2Destination2,
                          S::EnvelopeDestination1, S::EnvelopeDestination2 })
        || isHarmonyVoiceField (index, { S::Voice1Delay }))
        return r() % 4 == 0 ? proposed : 0.0f;

    // Pitch-shifting modes of the harmony voices, and the sequencer: mostly off.
    if (index == PitchSlots::index (S::SequencerState) || isHarmonyVoiceField (index, { S::Voice1PitchShiftingMode }))
        return r() % 3 == 0 ? 1.0f : 0.0f;

    // Harmony voice pitch: half the time unison.
    if (isHarmonyVoiceField (index, { S::Voice1Pitch }))
        return r() % 2 == 0 ? proposed : 0.0f;

    // Sequencer steps: a sequencer that is off gets flat steps. Its state is created
    // before the steps, so it has been decided when they come.
    if (index >= PitchSlots::stepCurve (0) && index <= PitchSlots::stepValue (PitchSlots::numSequencerSteps - 1))
    {
        const auto state = chosen.find (PitchSlots::index (S::SequencerState));
        if (state == chosen.end() || state->second >= 0.5f)
            return proposed;
        const bool isCurve = (index - PitchSlots::stepCurve (0)) % 2 == 0;
        return isCurve ? 0.0f : 0.5f;
    }

    return proposed;
}
