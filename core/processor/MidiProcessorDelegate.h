// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/** Receives incoming and outgoing MIDI for the editor's performance strip.
    Called on the audio thread: implementations only store values and flags. */
class MidiProcessorDelegate
{
public:
    virtual ~MidiProcessorDelegate() = default;

    /** isOutput is true for notes of the plug-in's own MIDI output. */
    virtual void noteOn (int note, bool isOutput) = 0;
    virtual void noteOff (int note, bool isOutput) = 0;
    virtual void pitchWheelMoved (float value) = 0;
    virtual void modWheelMoved (float value) = 0;
};
