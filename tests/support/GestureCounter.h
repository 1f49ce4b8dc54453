// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Counts the gesture reports of an editing view.

#include "views/ViewGesture.h"

namespace dktest
{
struct GestureCounter : ViewGestureListener
{
    void viewGestureBegan (juce::Component&) override { ++began; }
    void viewGestureEnded (juce::Component&) override { ++ended; }

    int began = 0;
    int ended = 0;
};
} // namespace dktest
