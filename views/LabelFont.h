// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Gives a label a font only when it differs from the one it has, so a layout pass that
    changes nothing repaints nothing. */
inline void setLabelFontIfChanged (juce::Label& label, const juce::Font& font)
{
    if (label.getFont() != font)
    {
        label.setFont (font);
        label.repaint();
    }
}
