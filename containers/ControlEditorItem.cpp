// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/ControlEditorItem.h"

// Leaves hasDisplayRange false and both conversions null, so the editor shows the parameter in its
// own units and range.
ControlEditorItem::ControlEditorItem (juce::String title_, Parameter* parameter_)
    : title (std::move (title_)), parameter (parameter_)
{
}

// Sets hasDisplayRange, so the editor shows the value between displayMin and displayMax with
// unitText, converting with fromDisplay and toDisplay.
ControlEditorItem::ControlEditorItem (juce::String title_, Parameter* parameter_, float defaultValue_,
                                      juce::String unitText_, float displayMin_, float displayMax_,
                                      ControlEditorConversion fromDisplay_, ControlEditorConversion toDisplay_)
    : title (std::move (title_)),
      parameter (parameter_),
      hasDisplayRange (true),
      defaultValue (defaultValue_),
      unitText (std::move (unitText_)),
      displayMin (displayMin_),
      displayMax (displayMax_),
      fromDisplay (fromDisplay_),
      toDisplay (toDisplay_)
{
}
