// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Where the editor's on-screen keyboard and wheels send the MIDI they play.

    The processor implements it with its lock-free editor queue, so the views never
    touch the kernel and the audio thread never waits for them. Message thread only. */
class EditorMidiSink
{
public:
    virtual ~EditorMidiSink() = default;

    /** Queues one short message for the next block, to reach the kernel with the given
        event time rather than the block's; false when it was refused. */
    virtual bool sendEditorMidi (const juce::MidiMessage& message, int64_t eventTime) = 0;
};
