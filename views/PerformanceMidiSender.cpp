// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/PerformanceMidiSender.h"

#include <algorithm>
#include <cmath>

// The start time is kept in tenths of a millisecond, the same unit eventTime returns.
PerformanceMidiSender::PerformanceMidiSender (EditorMidiSink& s)
    : sink (s), startTime (juce::Time::getMillisecondCounterHiRes() * 10.0)
{
}

PerformanceMidiSender::~PerformanceMidiSender()
{
    releaseAllKeys();
}

int64_t PerformanceMidiSender::eventTime() const
{
    // The cast truncates, so events within the same tenth of a millisecond share a time.
    return (int64_t) (juce::Time::getMillisecondCounterHiRes() * 10.0 - startTime);
}

void PerformanceMidiSender::keyboardKeyPressed (int note)
{
    // Masking keeps the note in 0..127 for the bitset and the MIDI message; for example, 130
    // becomes 2.
    note &= 0x7f;
    // The bit is set before sending, so releaseAllKeys can release the note even if the sink calls
    // back.
    held.set ((size_t) note);
    sink.sendEditorMidi (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), eventTime());
}

void PerformanceMidiSender::keyboardKeyReleased (int note)
{
    note &= 0x7f;
    held.reset ((size_t) note);
    // The note-off is sent even when the note was not held; only the bit clearing depends on it.
    sink.sendEditorMidi (juce::MidiMessage::noteOff (1, note, (juce::uint8) 0), eventTime());
}

void PerformanceMidiSender::releaseAllKeys()
{
    // Each release goes through keyboardKeyReleased, which clears the bit, so a second call sends
    // nothing.
    for (int note = 0; note < 128; ++note)
        if (held[(size_t) note])
            keyboardKeyReleased (note);
}

void PerformanceMidiSender::wheelMoved (int index, float value)
{
    // After clamping, the pitch wheel maps 0.5 to round(8191.5) = 8192, the centre, and the
    // modulation wheel maps 0.5 to round(63.5) = 64. Other wheel indices send nothing.
    value = std::clamp (value, 0.0f, 1.0f);

    if (index == WheelView::pitchWheel)
        sink.sendEditorMidi (juce::MidiMessage::pitchWheel (1, (int) std::round (value * 16383.0f)), 0);
    else if (index == WheelView::modulationWheel)
        sink.sendEditorMidi (juce::MidiMessage::controllerEvent (1, 1, (int) std::round (value * 127.0f)), 0);
}
