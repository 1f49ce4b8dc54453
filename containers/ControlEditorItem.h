// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

class Parameter;

/** Converts a value in place between a parameter's units and the control editor's display
    units, given the display range (minimum, maximum). */
using ControlEditorConversion = void (*) (float minimum, float maximum, float& value, bool flag);

/** What a right-clicked container hands to the editor: one parameter to edit in the
    control editor and, optionally, the range, default and unit to show it in. */
struct ControlEditorItem
{
    /** The parameter in its own units. */
    ControlEditorItem (juce::String title, Parameter* parameter);

    /** The parameter in display units of the container's own. */
    ControlEditorItem (juce::String title, Parameter* parameter, float defaultValue, juce::String unitText,
                       float displayMin, float displayMax, ControlEditorConversion fromDisplay,
                       ControlEditorConversion toDisplay);

    juce::String title;
    /** Not owned; null for a display-only slot. */
    Parameter* parameter = nullptr;
    bool hasDisplayRange = false;
    float defaultValue = 0.0f;
    juce::String unitText;
    float displayMin = 0.0f;
    float displayMax = 0.0f;
    ControlEditorConversion fromDisplay = nullptr;
    ControlEditorConversion toDisplay = nullptr;
};
