// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "containers/ControlEditorItem.h"
#include "views/HeaderLookAndFeels.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

class Parameter;

/** What the control editor shows for one parameter: its host parameter and the item the
    right-clicked container supplied. */
struct ControlEditorEntry
{
    juce::RangedAudioParameter* hostParameter = nullptr;
    ControlEditorItem item { {}, nullptr };
};

/** Told when a panel has set a value, so the control editor can close. */
class ControlEditorParameterDelegate
{
public:
    virtual ~ControlEditorParameterDelegate() = default;
    virtual void controlEditorDone() = 0;
};

/** One panel of the control editor: the parameter's title, its value in display units in
    a text field, the unit, "OK" and "Set to default value".

    A typed value is read strictly: a number (optionally followed by the unit shown), finite
    after every conversion. Anything else leaves the parameter as it was and keeps the panel
    open, with the field marked. Each value set is one undo step and one host gesture.
    Message thread only. */
class ControlEditorParameter : public juce::Component
{
public:
    ControlEditorParameter();
    ~ControlEditorParameter() override;

    /** Binds the panel to an entry and fills its fields. */
    void showParameter (ControlEditorEntry entry);
    /** Reads the field, converts it to the parameter's units and sets it; false (and the
        panel stays) when the text is no usable number. */
    bool applyEnteredValue();
    /** Sets the default value. */
    void applyDefaultValue();

    /** The unit a parameter's type is shown in. */
    static juce::String getUnitText (const Parameter& parameter);
    /** The parameter value that typed text stands for, or nothing when the text is not a
        finite number in the panel's units. */
    std::optional<float> parseEnteredValue (const juce::String& text) const;
    /** The number shown for a plain value. */
    float toDisplayValue (float plainValue) const;

    void resized() override;

    ControlEditorParameterDelegate* parameterDelegate = nullptr;
    /** Where each value set opens its own step; may be null. */
    juce::UndoManager* undoManager = nullptr;
    juce::RangedAudioParameter* hostParameter = nullptr;
    /** What the container handed over: the parameter, and its display range when it has one. */
    ControlEditorItem item { {}, nullptr };

    juce::Label titleLabel;
    juce::TextEditor valueEditor;
    juce::Label unitLabel;
    juce::TextButton okButton { "OK" };
    juce::TextButton defaultButton { "Set to default value" };
    PresetButtonLookAndFeel panelLookAndFeel;

    /** Parameter flag: a rate shown as a frequency rather than as its period. */
    static constexpr int showsFrequencyFlag = 0x10;

private:
    bool showsPeriod() const noexcept;
    void setHostValue (float plainValue);
    void showRejected (bool rejected);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlEditorParameter)
};
