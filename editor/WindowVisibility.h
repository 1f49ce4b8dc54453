// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Whether anything of a component can reach the screen: it and its parents are visible
    and, when it sits in a window, that window and every window above it are mapped (a
    window manager unmaps a minimised window, and a host hiding its own window hides ours
    with it; JUCE goes on painting into a window nobody sees). A tree in no window is
    drawn only by whoever renders it into an image, and counts as shown while visible.

    Asking the window system is a round trip to the display server, so its answer is kept
    for a few calls: a window shown again is refreshed a few ticks late, while the window
    system repaints it whole at once. */
class ScreenPresence
{
public:
    /** Calls between two questions to the window system. */
    static constexpr int callsPerQuestion = 8;

    bool canBeSeen (const juce::Component& component);

private:
    int callsUntilQuestion = 0;
    bool windowViewable = true;
};
