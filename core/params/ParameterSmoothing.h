// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/ProcessBlock.h"
#include "core/math/LinearRamp.h"

#include <atomic>
#include <memory>

/** What a parameter keeps of its value on the audio road: a ramp when the parameter
    is smoothed, and its held value - the current value of an unsmoothed parameter, or
    the most recently requested target of a smoothed one. The held value is atomic
    because any thread may set a parameter while others read it. */
class ParameterSmoothing
{
public:
    /** smoothed: give the parameter a ramp (starting at 0, with a buffer of the capacity
        BlockBuffers start with on this thread). discrete: ramp targets are rounded to
        whole numbers. */
    ParameterSmoothing (bool smoothed, bool isDiscrete)
        : ramp (smoothed ? std::make_unique<LinearRamp> (0.0f, (uint64_t) blockBufferStartCapacity) : nullptr),
          discrete (isDiscrete)
    {
    }

    /** Null for an unsmoothed parameter. */
    LinearRamp* getRamp() const noexcept { return ramp.get(); }

    float getHeldValue() const noexcept { return heldValue.load (std::memory_order_relaxed); }
    void setHeldValue (float value) noexcept { heldValue.store (value, std::memory_order_relaxed); }

    bool isDiscrete() const noexcept { return discrete; }

private:
    std::unique_ptr<LinearRamp> ramp;
    std::atomic<float> heldValue { 0.0f };
    bool discrete = false;
};
