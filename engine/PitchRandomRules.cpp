#include "engine/PitchRandomRules.h"

#include "core/kernel/MidiCurve.h"

#include <cmath>

namespace
{
enum Index
{
    dryWet = 0,
    outputGain = 1,
    arpState = 51,
    arpOctaveRange = 62,
    arpRepeat = 63,
    midiPolyMode = 66,
    midiGlide = 73,
    midiAttack = 74,
    midiSustain = 76,
    midiRelease = 77,
    sequencerState = 162,
    sequencerLength = 163,
    sequencerRandomness = 169,
    firstStepCurve = 170,
    lastStepValue = 201
};

bool isOneOf (int index, std::initializer_list<int> list)
{
    for (int i : list)
        if (i == index)
            return true;
    return false;
}
} // namespace

float PitchRandomRules::apply (RandomSource& random, const std::map<int, float>& chosen, int index, float proposed)
{
    auto r = [&random] { return random.next(); };
    auto unit = [&random] { return (float) random.next() / (float) RandomSource::maxValue; };
    auto uniform = [&unit] (float a, float b) { return a + (b - a) * unit(); };

    switch (index)
    {
        case dryWet:
            return r() % 3 != 0 ? uniform (30.0f, 100.0f) : 100.0f;
        case outputGain:
            return uniform (-6.0f, 0.0f);
        case arpState:
            return r() % 6 == 0 ? 1.0f : 0.0f;
        case arpOctaveRange:
        case arpRepeat:
        {
            const float x = unit();
            return std::round (x * x * x * 4.0f);
        }
        case midiPolyMode:
            return r() % 3 != 0 ? 1.0f : 0.0f;
        case midiGlide:
            return r() % 3 != 0 ? 0.0f : uniform (0.0f, 200.0f);
        case midiAttack:
            return r() % 3 != 0 ? uniform (0.0f, 15.0f) : MidiCurve::skew (unit(), 0.7f) * 2000.0f + 20.0f;
        case midiSustain:
            return r() % 4 == 0 ? proposed : uniform (0.75f, 1.0f);
        case midiRelease:
            return MidiCurve::skew (unit(), 0.85f) * 5000.0f;
        case sequencerLength:
            return (float) sequencerLengths[r() % 4];
        case sequencerRandomness:
            return r() % 6 == 0 ? proposed : 0.0f;
        default:
            break;
    }

    // Formant, pan and stereo width of the MIDI voices and each harmony voice.
    if (isOneOf (index, { 67, 69, 84, 85, 86, 95, 96, 97, 106, 107, 108, 117, 118, 119 }))
        return r() % 3 != 0 ? 0.0f : proposed;

    // Volumes: mostly loud.
    if (isOneOf (index, { 70, 87, 98, 109, 120 }))
        return MidiCurve::skew (unit(), -0.9f) * 60.0f - 60.0f;

    // Filters: pulled towards the open middle.
    if (isOneOf (index, { 71, 88, 99, 110, 121 }))
        return (MidiCurve::skew (2.0f * proposed - 1.0f, 0.9f) + 1.0f) * 0.5f;

    // Delays and the LFO and envelope destinations: mostly none.
    if (isOneOf (index, { 72, 89, 100, 111, 122, 134, 136, 149, 151, 158, 160 }))
        return r() % 4 == 0 ? proposed : 0.0f;

    // Pitch-shifting modes of the harmony voices, and the sequencer: mostly off.
    if (isOneOf (index, { 81, 92, 103, 114, sequencerState }))
        return r() % 3 == 0 ? 1.0f : 0.0f;

    // Harmony voice pitch: half the time unison.
    if (isOneOf (index, { 82, 93, 104, 115 }))
        return r() % 2 == 0 ? proposed : 0.0f;

    // Sequencer steps: a sequencer that is off gets flat steps. Its state is created
    // before the steps, so it has been decided when they come.
    if (index >= firstStepCurve && index <= lastStepValue)
    {
        const auto state = chosen.find (sequencerState);
        if (state == chosen.end() || state->second >= 0.5f)
            return proposed;
        const bool isCurve = (index - firstStepCurve) % 2 == 0;
        return isCurve ? 0.0f : 0.5f;
    }

    return proposed;
}
