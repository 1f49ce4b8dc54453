// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "views/PendingValue.h"
#include "views/ViewGesture.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** Brackets a view's press-to-release edit as one host gesture on each parameter the view
    can write, so hosts record touch automation and see the edit end. Message thread. */
class ViewGestureBracket : public ViewGestureListener
{
public:
    void viewGestureBegan (juce::Component&) override
    {
        active = parameters;
        for (auto* p : active)
            if (p != nullptr)
                p->beginChangeGesture();
    }

    void viewGestureEnded (juce::Component&) override
    {
        for (auto* p : active)
            if (p != nullptr)
                p->endChangeGesture();
        active.clear();
    }

    /** The parameters the view writes; set on attaching. */
    std::vector<juce::RangedAudioParameter*> parameters;

private:
    std::vector<juce::RangedAudioParameter*> active;
};
