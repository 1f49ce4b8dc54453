// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/processor/MidiProcessorDelegate.h"
#include "views/KeyboardView.h"
#include "views/WheelView.h"

/** The performance strip: pitch wheel, modulation wheel and the on-screen keyboard.

    It shows the MIDI that the processor reports. The reports arrive on the audio thread
    and only store marks and values into atomics; refresh, on the message thread, turns
    them into repaints. The processor reports only while the strip is its delegate, and
    clearing that delegate waits for a report under way, so the strip must be taken off
    the processor before it is deleted. */
class PerformanceView : public juce::Component,
                        public MidiProcessorDelegate
{
public:
    PerformanceView (KeyboardKeyDelegate* keyDelegate, WheelViewDelegate* wheelDelegate);
    ~PerformanceView() override;

    void resized() override;

    /** Message thread, from the editor's timer: repaints marked keys, then shows the
        pitch wheel's and the modulation wheel's reported moves. */
    void refresh();

    // MidiProcessorDelegate: audio thread, no locks, no drawing.
    void noteOn (int note, bool fromOutput) override;
    void noteOff (int note, bool fromOutput) override;
    void pitchWheelMoved (float value) override;
    void modWheelMoved (float value) override;

    std::unique_ptr<KeyboardView> keyboard;
    std::unique_ptr<WheelView> pitchWheel;
    std::unique_ptr<WheelView> modulationWheel;
    int margin = 2;
    int wheelWidth = 24;

private:
    void markNote (int note, bool fromOutput, bool on) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformanceView)
};
