// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/math/Vector.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

/** A value that glides linearly to a target over a number of samples and renders
    itself into its own block buffer.

    Two ways in:
    - setTarget: immediate, for the thread that renders;
    - postTarget: from any other thread. The target (and an optional length) is packed
      into one atomic word and announced by a change counter; the render side adopts it
      in applyPendingTarget before its next render, so a target never arrives torn and
      a newer target is never lost.

    Header-only: the parameter model owns one per smoothed parameter, the units their own. */
class LinearRamp
{
public:
    /** Largest block one render ever produces. */
    static constexpr uint64_t capacity = 4096;

    /** A posted target without a length of its own glides over the length that
        applyPendingTarget is given. */
    static constexpr uint32_t lengthOfApplier = 0xffffffffu;

    /** samples: the longest block it renders before setCapacity says otherwise. */
    explicit LinearRamp (float value = 0.0f, uint64_t samples = capacity)
        : endValue (value),
          bufferCapacity (std::clamp<uint64_t> (samples, 1, capacity)),
          buffer (new float[bufferCapacity]())
    {
        pending.store (pack (value, lengthOfApplier), std::memory_order_relaxed);
    }

    LinearRamp (const LinearRamp&) = delete;
    LinearRamp& operator= (const LinearRamp&) = delete;

    /** Sets a new target at once (render thread only). A ramp in progress carries on
        from the value it has reached, bending toward the new target over samples;
        with 0 samples the value jumps. With round set the target becomes a whole
        number (halves away from zero). */
    void setTarget (float target, uint64_t samples, bool round = false) noexcept
    {
        if (round)
            target = std::round (target);
        pending.store (pack (target, lengthOfApplier), std::memory_order_relaxed);
        startSegment (target, samples);
    }

    /** Posts a target from a thread that does not render; it starts at the next
        applyPendingTarget. Posting the target already pending posts nothing. */
    void postTarget (float target) noexcept
    {
        post (target, lengthOfApplier);
    }

    /** Posts a target that glides over its own length (capped to 2^32 - 2 samples). */
    void postTarget (float target, uint64_t samples) noexcept
    {
        post (target, (uint32_t) std::min<uint64_t> (samples, lengthOfApplier - 1u));
    }

    /** Every later post also sets bits in flags, so a render side that owns many ramps
        can tell whether any was posted to without looking at each. Set up before any
        thread posts. */
    void notifyPostsTo (std::atomic<uint32_t>* flags, uint32_t bits) noexcept
    {
        postFlags = flags;
        postBits = bits;
    }

    /** Render side: adopts the most recent posted target, if any, gliding over the
        posted length or, when none was posted, over samples. */
    void applyPendingTarget (uint64_t samples) noexcept
    {
        const auto count = changeCount.load (std::memory_order_acquire);
        if (count == seenCount)
            return;

        seenCount = count;
        const auto word = pending.load (std::memory_order_acquire);
        const auto postedLength = lengthOf (word);
        startSegment (targetOf (word), postedLength == lengthOfApplier ? samples : postedLength);
    }

    /** Render side: adopts the most recent posted target with no glide at all. */
    void applyPendingTargetImmediately() noexcept
    {
        const auto count = changeCount.load (std::memory_order_acquire);
        if (count == seenCount)
            return;

        seenCount = count;
        startSegment (targetOf (pending.load (std::memory_order_acquire)), 0);
    }

    /** Reallocates the buffer (zeroed) for blocks of at most samples (1..capacity); the
        next render writes it whole. Never on the render thread while it renders. */
    void setCapacity (uint64_t samples)
    {
        samples = std::clamp<uint64_t> (samples, 1, capacity);
        if (samples == bufferCapacity)
            return;
        buffer.reset (new float[samples]());
        bufferCapacity = samples;
        constantFilled = false;
        longestLength = 0;
    }

    uint64_t getCapacity() const noexcept { return bufferCapacity; }

    /** Renders len (at most the capacity) samples and returns the buffer. changed is set to true
        when the buffer was rewritten; a steady ramp leaves it (and the buffer) alone
        unless the block is longer than any it has held its value over. */
    const float* render (uint64_t len, bool& changed) noexcept
    {
        len = std::min (len, bufferCapacity);
        float* out = buffer.get();

        if (remaining > 0)
        {
            // Counting down from remaining makes the last ramp sample exactly the
            // target, however the block boundaries fall.
            const float start = (float) remaining * step + endValue;
            const uint64_t moving = std::min (len, remaining);
            for (uint64_t i = 0; i < moving; ++i)
                out[i] = endValue + (float) (remaining - i) * step;
            for (uint64_t i = moving; i < len; ++i)
                out[i] = endValue;

            const float lo = std::fmin (start, endValue);
            const float hi = std::fmax (start, endValue);
            DorvikDSP::clampToLevelInPlace (out, (DorvikDSP::VectorLength) moving, lo, DorvikDSP::clampBelow);
            DorvikDSP::clampToLevelInPlace (out, (DorvikDSP::VectorLength) moving, hi, DorvikDSP::clampAbove);

            changed = true;
            remaining = len < remaining ? remaining - len : 0;
            constantFilled = false;
            longestLength = std::max (longestLength, len);
            return out;
        }

        // A resting value is written over the longest block seen so far, so blocks cut
        // shorter (at MIDI events) and back find it already there and report no change.
        if (! constantFilled)
        {
            longestLength = std::max (longestLength, len);
            DorvikDSP::vectorSet (endValue, out, (DorvikDSP::VectorLength) longestLength);
            constantFilled = true;
            changed = true;
        }
        else if (len > longestLength)
        {
            DorvikDSP::vectorSet (endValue, out + longestLength, (DorvikDSP::VectorLength) (len - longestLength));
            longestLength = len;
            changed = true;
        }
        return out;
    }

    /** True when the buffer already holds the resting value, over at least every block
        length rendered so far, and no glide is under way. Render side. */
    bool isResting() const noexcept { return remaining == 0 && constantFilled; }

    /** How many of the buffer's first samples hold the resting value: 0 until the ramp
        rests. Render side. */
    uint64_t getRestingLength() const noexcept { return isResting() ? longestLength : 0; }

    /** The value the next rendered sample starts from. Render side. */
    float getCurrentValue() const noexcept { return (float) remaining * step + endValue; }

    /** The target the ramp is heading to (or resting at). Render side. */
    float getEndValue() const noexcept { return endValue; }

    /** The most recent target handed in by either setter. Any thread. */
    float getPendingTarget() const noexcept { return targetOf (pending.load (std::memory_order_acquire)); }

    /** Samples left in the current glide; 0 when resting. Render side. */
    uint64_t getRemaining() const noexcept { return remaining; }

    /** Number of targets posted so far. */
    uint32_t getChangeCount() const noexcept { return changeCount.load (std::memory_order_acquire); }

    /** The last rendered block. Render side. */
    const float* getBuffer() const noexcept { return buffer.get(); }

private:
    static uint64_t pack (float target, uint32_t length) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &target, sizeof (bits));
        return ((uint64_t) length << 32) | bits;
    }

    static float targetOf (uint64_t word) noexcept
    {
        const auto bits = (uint32_t) (word & 0xffffffffu);
        float target;
        std::memcpy (&target, &bits, sizeof (target));
        return target;
    }

    static uint32_t lengthOf (uint64_t word) noexcept { return (uint32_t) (word >> 32); }

    void post (float target, uint32_t length) noexcept
    {
        const auto word = pack (target, length);
        // Bit-wise comparison: a NaN never equals the pending word of a finite target,
        // and a changed length is a change.
        if (pending.load (std::memory_order_relaxed) == word)
            return;
        pending.store (word, std::memory_order_release);
        changeCount.fetch_add (1, std::memory_order_release);
        if (postFlags != nullptr)
            postFlags->fetch_or (postBits, std::memory_order_release);
    }

    void startSegment (float target, uint64_t samples) noexcept
    {
        if (samples > 0)
        {
            step = ((float) remaining * step + endValue - target) / (float) samples;
            endValue = target;
            remaining = samples;
        }
        else
        {
            constantFilled = false;
            step = 0.0f;
            endValue = target;
            remaining = 0;
        }
    }

    std::atomic<uint64_t> pending { 0 }; // the latest target (low word) and length (high word)
    float endValue = 0.0f;
    float step = 0.0f; // amount the value falls per sample while gliding
    uint64_t remaining = 0;
    std::atomic<uint32_t> changeCount { 0 };
    uint32_t seenCount = 0;
    bool constantFilled = false;
    uint64_t longestLength = 0; // the longest block rendered; a resting value fills it
    std::atomic<uint32_t>* postFlags = nullptr;
    uint32_t postBits = 0;
    uint64_t bufferCapacity;
    std::unique_ptr<float[]> buffer;
};
