// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/processor/EditorMidiSink.h"
#include "views/KeyboardView.h"
#include "views/WheelView.h"

#include <bitset>

/** Turns the performance strip's keys and wheels into MIDI on channel 1 for the
    processor's editor queue: a key plays note-on velocity 100 and note-off velocity 0,
    the pitch wheel a 14-bit bend (centre 8192), the modulation wheel controller 1.
    Keys carry the time they were played, in tenths of a millisecond since the sender
    (made with the editor) was built; wheel moves carry time 0.

    It remembers the notes its keys hold and releases them when it goes away, so
    closing the editor mid-press leaves no note hanging. Message thread only. */
class PerformanceMidiSender : public KeyboardKeyDelegate,
                              public WheelViewDelegate
{
public:
    explicit PerformanceMidiSender (EditorMidiSink& sink);
    ~PerformanceMidiSender() override;

    void keyboardKeyPressed (int note) override;
    void keyboardKeyReleased (int note) override;
    void wheelMoved (int index, float value) override;

    /** Sends a note-off for every note a key still holds. */
    void releaseAllKeys();

    bool isHolding (int note) const noexcept { return note >= 0 && note < 128 && held[(size_t) note]; }

    /** Tenths of a millisecond since construction, truncated. */
    int64_t eventTime() const;

    static constexpr int velocity = 100;

private:
    EditorMidiSink& sink;
    std::bitset<128> held;
    const double startTime;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformanceMidiSender)
};
