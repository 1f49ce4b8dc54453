// The pitch kernel's MIDI-side parameter actions, its note hooks and its random rules.
#include "engine/PitchDSPKernel.h"

#include "engine/PitchRandomRules.h"

#include <cmath>

namespace
{
enum Index
{
    modWheelCurveIndex = 31,
    pressureCurveIndex = 32,
    slideCurveIndex = 33,
    slideModeIndex = 34,
    noteOnVelocityCurveIndex = 35,
    noteOffVelocityCurveIndex = 36,
    keyboardCurveIndex = 37,
    dispatchCurveIndex = 38,
    dispatchModeIndex = 39
};

int wholeNumber (float v) noexcept
{
    return std::isfinite (v) ? (int) std::round (std::fmax (-1.0e9f, std::fmin (v, 1.0e9f))) : 0;
}
} // namespace

bool PitchDSPKernel::applyMidiParameter (int index, float value)
{
    switch (index)
    {
        case modWheelCurveIndex:
            modWheelCurve = value;
            modWheelChanged();
            return true;
        case pressureCurveIndex:
            pressureCurve = value;
            pressureChanged();
            return true;
        case slideCurveIndex:
            slideCurve = value;
            slideChanged();
            return true;
        case slideModeIndex:
            slideMode = wholeNumber (value) != 0;
            slideChanged();
            return true;
        case noteOnVelocityCurveIndex:
            noteOnVelocityCurve = value;
            return true;
        case noteOffVelocityCurveIndex:
            noteOffVelocityCurve = value;
            noteOffVelocityChanged();
            return true;
        case keyboardCurveIndex:
            keyboardCurve = value;
            return true;
        case dispatchCurveIndex:
            dispatchCurve = value;
            return true;
        case dispatchModeIndex:
            dispatch.mode = wholeNumber (value);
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
    if (midiVoices.notesChanged())
        dispatch.restart();
}

float PitchDSPKernel::randomiseParameter (std::map<int, float> chosen, int index, float value)
{
    return PitchRandomRules::apply (getRandomiseSource(), chosen, index, value);
}
