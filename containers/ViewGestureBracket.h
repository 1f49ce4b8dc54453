#pragma once

#include "views/ViewGesture.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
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

/** One value handed from a listener callback (any thread) to the message thread's refresh:
    the latest value wins. A value posted while the refresh takes the slot is taken again on
    the next refresh, never lost. */
struct PendingValue
{
    void post (float v) noexcept
    {
        value.store (v, std::memory_order_relaxed);
        pending.store (true, std::memory_order_release);
    }

    bool take (float& v) noexcept
    {
        if (! pending.exchange (false, std::memory_order_acquire))
            return false;
        v = value.load (std::memory_order_relaxed);
        return true;
    }

    std::atomic<float> value { 0.0f };
    std::atomic<bool> pending { false };
};
