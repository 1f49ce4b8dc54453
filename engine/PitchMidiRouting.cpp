// SPDX-License-Identifier: GPL-3.0-or-later
// The pitch kernel's MIDI-side parameter actions, its note hooks and its random rules.
#include "engine/PitchDSPKernel.h"

#include "engine/PitchRandomRules.h"

#include <cmath>

namespace
{
// Non-finite values give 0; others are clamped to ±1e9 before rounding so the int cast cannot
// overflow, e.g. 2.5 becomes 3 and NaN becomes 0.
int wholeNumber (float v) noexcept
{
    return std::isfinite (v) ? (int) std::round (std::fmax (-1.0e9f, std::fmin (v, 1.0e9f))) : 0;
}
} // namespace

// Handles the nine MIDI curve and mode slots and returns true; any other index returns false.
// Slots whose change alters held sources also call the matching hook, while note-on velocity,
// keyboard and dispatch curves are only stored.
bool PitchDSPKernel::applyMidiParameter (int index, float value)
{
    switch (PitchSlots::at (index))
    {
        case PitchSlot::ModWheelCurve:
            modWheelCurve = value;
            modWheelChanged();
            return true;
        case PitchSlot::PressureCurve:
            pressureCurve = value;
            pressureChanged();
            return true;
        case PitchSlot::SlideCurve:
            slideCurve = value;
            slideChanged();
            return true;
        case PitchSlot::SlideMode:
            // Rounded first, so 0.4 turns slide mode off and 0.6 turns it on.
            slideMode = wholeNumber (value) != 0;
            slideChanged();
            return true;
        case PitchSlot::NoteOnVelocityCurve:
            noteOnVelocityCurve = value;
            return true;
        case PitchSlot::NoteOffVelocityCurve:
            noteOffVelocityCurve = value;
            noteOffVelocityChanged();
            return true;
        case PitchSlot::KeyboardCurve:
            keyboardCurve = value;
            return true;
        case PitchSlot::DispatchCurve:
            dispatchCurve = value;
            return true;
        case PitchSlot::DispatchMode:
            dispatch.mode = wholeNumber (value);
            // Routed through notesChanged, which wakes a resting MIDI side and may restart the
            // dispatch counters.
            notesChanged();
            return true;
        default:
            return false;
    }
}

void PitchDSPKernel::noteOnReceived (int64_t)
{
    dispatch.noteOn();
}

void PitchDSPKernel::noteOffReceived (int64_t)
{
    dispatch.noteOff();
}

void PitchDSPKernel::notesChanged()
{
    // A resting MIDI side ends its rest before the voices see the change.
    wakeMidiSide();
    // The dispatch counters restart only when the MIDI voices report that their notes changed.
    if (midiVoices.notesChanged())
        dispatch.restart();
}

float PitchDSPKernel::randomiseParameter (std::map<int, float> chosen, int index, float value)
{
    return PitchRandomRules::apply (getRandomiseSource(), chosen, index, value);
}
