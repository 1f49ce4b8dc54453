// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/params/ParameterRange.h"
#include "core/params/ParameterSmoothing.h"
#include "core/params/ParameterTypes.h"

#include <atomic>
#include <initializer_list>
#include <string>
#include <vector>

/** One slot of the parameter list: its index, id and the number of display values the
    kernel keeps for it. */
class ParameterBase
{
public:
    ParameterBase (int index, std::string id, int displayValueCount);
    virtual ~ParameterBase() = default;

    const int index;
    const std::string id;
    const int displayValueCount;
};

/** A display-only slot (meters, LEDs, source levels): not a host parameter. */
class ParameterUI : public ParameterBase
{
public:
    using ParameterBase::ParameterBase;
};

/** A host-automatable parameter: range, type, flags, scale, texts, conversions and the
    smoothing that carries its value to the engine.

    The description is fixed at construction and may be read from any thread. The held
    value and stored index are atomics written by whichever thread sets the parameter;
    the ramp belongs to the kernel's audio road. */
class Parameter : public ParameterBase
{
public:
    /** From a range. */
    Parameter (int index, std::string id, const ParameterRange& range, float defaultValue, int displayValueCount);

    /** An integer parameter without value list, names or callbacks. */
    Parameter (int index, std::string id, float minimum, float maximum, float defaultValue,
               std::initializer_list<int> flagList, float scale);

    /** The text shown for a plain value. */
    virtual std::string getText (float value) const;

    /** The plain value for text typed by a user or read from a preset: the inverse of
        getText ("1.5s" on a millisecond parameter is 1500; "250ms" on a rate shown as
        a period is 4 Hz; a choice's name is its index). Plain numbers are taken in the
        unit the text shows. The result lies inside the range; text that means nothing
        gives the default. */
    virtual float getValueForText (const std::string& text) const;

    /** x with d decimals; with both limits inside -1..1, 2 decimals without the
        leading zero (".25", "-.50"). */
    std::string formatNumber (float value, int decimals) const;

    /** The index of the value-list entry nearest to value (the list is sorted); hint is
        tried first. */
    float nearestValueIndex (float value, float hint) const;

    /** Normalised 0..1 <-> plain, through the callbacks or linearly. */
    float toNormalisedValue (float plain) const;
    float toPlainValue (float normalised) const;

    /** Holds a plain value inside the range; whole numbers for integer, on/off and
        value-list parameters. NaN and infinities are not values: check isfinite first. */
    float constrain (float plain) const;

    bool isSmoothed() const noexcept { return (flags & ParameterFlag::unsmoothed) == 0; }
    bool hasValueList() const noexcept { return ! valueList.empty(); }
    /** Destination choices are stored as text as well as those flagged so. */
    bool isSavedAsText() const noexcept { return (flags & ParameterFlag::savedAsText) != 0 || destinationList != nullptr; }
    /** Whole-number values: integers (choices, value-list indices) and switches. */
    bool isDiscrete() const noexcept { return type == ParameterType::integer || type == ParameterType::onOff; }
    LinearRamp* getRamp() const noexcept { return smoothing.getRamp(); }

    const float minimum;
    const float maximum;
    const float defaultValue;
    const int type;
    const int flags;
    const float scale;
    const std::vector<float> valueList;
    const std::vector<std::string> valueNames;
    ModulationDestinationList* const destinationList;
    const ConversionCallback toPlain;
    const ConversionCallback toNormalised;
    const ChoiceTextCallback choiceText;

    /** The last index requested for a value-list parameter. */
    std::atomic<float> storedIndex { 0.0f };
    ParameterSmoothing smoothing;
    /** Hint for the next nearestValueIndex search; audio thread only. */
    float lastNearestIndex = 0.0f;

protected:
    Parameter (int index, std::string id, const ParameterRange& range, float defaultValue, int displayValueCount, bool discreteRamp);

    /** The index of the choice whose text equals text (ignoring case), or -1. */
    int findChoice (const std::string& text) const;
};

/** A parameter whose integer value selects a tempo ratio. */
class SyncRateParameter : public Parameter
{
public:
    /** The default is the position of defaultRatio in the range's ratios (the ratio
        count when it is not there). */
    SyncRateParameter (int index, std::string id, const SyncRateRange& range, TempoRatio defaultRatio, int displayValueCount);

    std::string getText (float value) const override;
    float getValueForText (const std::string& text) const override;

    const std::vector<TempoRatio> ratios;
};

/** "Off" for a zero numerator, "1bar" / "4bars" for whole bars, else "3/16". */
std::string syncRateToText (TempoRatio ratio);
