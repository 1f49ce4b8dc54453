// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Told when the user starts and ends one edit on a view, from the press to its release,
    so the owner can bracket the parameter changes in between as one host gesture and
    one undo step. Message thread. */
class ViewGestureListener
{
public:
    virtual ~ViewGestureListener() = default;

    virtual void viewGestureBegan (juce::Component& view) = 0;
    virtual void viewGestureEnded (juce::Component& view) = 0;
};

/** A view's side of the gesture reports: one begin, then one end, however the mouse
    events arrive. */
class ViewGesture
{
public:
    void begin (juce::Component& view)
    {
        if (active)
            return;
        active = true;
        if (listener != nullptr)
            listener->viewGestureBegan (view);
    }

    void end (juce::Component& view)
    {
        if (! active)
            return;
        active = false;
        if (listener != nullptr)
            listener->viewGestureEnded (view);
    }

    bool isActive() const noexcept { return active; }

    ViewGestureListener* listener = nullptr;

private:
    bool active = false;
};
