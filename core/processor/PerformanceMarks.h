// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/processor/MidiProcessorDelegate.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

/** What the editor's performance strip shows of the processor's MIDI: which notes the
    input and the plug-in's own output hold, and the latest wheel moves.

    The processor owns it and reports into it on the audio thread (plain atomic stores, no
    lock, nothing that can go away under it); an open editor polls it on its timer and
    hands the changes to its strip. So no editor object is ever reached from the audio
    thread, and closing the editor never has to wait for a block. */
class PerformanceMarks : public MidiProcessorDelegate
{
public:
    // Audio thread.
    void noteOn (int note, bool isOutput) override { mark (note, isOutput, true); }
    void noteOff (int note, bool isOutput) override { mark (note, isOutput, false); }
    void pitchWheelMoved (float value) override
    {
        pitchWheel.store (value, std::memory_order_relaxed);
        pitchWheelPending.store (true, std::memory_order_release);
    }
    void modWheelMoved (float value) override
    {
        modWheel.store (value, std::memory_order_relaxed);
        modWheelPending.store (true, std::memory_order_release);
    }

    /** Message thread: reports every note mark that changed since the last call, and each
        wheel moved since then, to the strip. The first call after a strip is made reports
        every held note. */
    void applyTo (MidiProcessorDelegate& strip)
    {
        for (int note = 0; note < noteCount; ++note)
        {
            const auto now = marks[(std::size_t) note].load (std::memory_order_relaxed);
            auto& seen = shown[(std::size_t) note];
            if (now == seen)
                continue;
            for (const uint8_t bit : { inputBit, outputBit })
            {
                if ((now & bit) == (seen & bit))
                    continue;
                if ((now & bit) != 0)
                    strip.noteOn (note, bit == outputBit);
                else
                    strip.noteOff (note, bit == outputBit);
            }
            seen = now;
        }
        if (pitchWheelPending.exchange (false, std::memory_order_acquire))
            strip.pitchWheelMoved (pitchWheel.load (std::memory_order_relaxed));
        if (modWheelPending.exchange (false, std::memory_order_acquire))
            strip.modWheelMoved (modWheel.load (std::memory_order_relaxed));
    }

    /** Message thread: a new strip starts from nothing shown. */
    void forgetShown() noexcept { shown.fill (0); }

    bool isHeld (int note, bool isOutput) const noexcept
    {
        return note >= 0 && note < noteCount
               && (marks[(std::size_t) note].load (std::memory_order_relaxed) & (isOutput ? outputBit : inputBit)) != 0;
    }

    static constexpr int noteCount = 128;

private:
    static constexpr uint8_t inputBit = 1, outputBit = 2;

    void mark (int note, bool isOutput, bool on) noexcept
    {
        if (note < 0 || note >= noteCount)
            return;
        const auto bit = isOutput ? outputBit : inputBit;
        if (on)
            marks[(std::size_t) note].fetch_or (bit, std::memory_order_relaxed);
        else
            marks[(std::size_t) note].fetch_and ((uint8_t) ~bit, std::memory_order_relaxed);
    }

    std::array<std::atomic<uint8_t>, noteCount> marks {};
    std::array<uint8_t, noteCount> shown {};
    std::atomic<float> pitchWheel { 0.5f }, modWheel { 0.0f };
    std::atomic<bool> pitchWheelPending { false }, modWheelPending { false };
};
