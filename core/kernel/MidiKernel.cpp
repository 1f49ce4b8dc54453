// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI intake of the kernel base: decoding short messages into held notes, expression
// values and hooks.
#include "core/kernel/MidiKernel.h"

#include "core/kernel/MidiCurve.h"

#include <algorithm>

namespace
{
/** Controller and wheel values centred on 64: -1 at 0, 0 at 64, +1 at 127. */
float bipolar (int value) noexcept
{
    const double centred = value - 64;
    return (float) (value < 64 ? centred / 64.0 : centred / 63.0);
}
} // namespace

MidiKernel::MidiKernel()
{
    notesState.keyCurve = &keyboardCurve;
    notesState.dispatchCurve = &dispatchCurve;
}

void MidiKernel::clearHeldNotes()
{
    notesState.clearAll();
    notesState.sustain = false;
    midiNotesChanged = true;
}

void MidiKernel::prepare()
{
    if (acceptsMidi())
        clearHeldNotes();
}

void MidiKernel::allNotesOff()
{
    if (acceptsMidi())
        clearHeldNotes();
    reset();
}

void MidiKernel::process (int, int, int bus)
{
    beginProcess (bus);
    dispatchNoteChanges (bus);
}

void MidiKernel::dispatchNoteChanges (int bus)
{
    // The flag first: most blocks change no note, and the check of the kind needs a call.
    if (bus != 0 || ! midiNotesChanged || ! acceptsMidi())
        return;

    notesChanged();
    notePitchBendChanged();
    pressureChanged();
    slideChanged();
    midiNotesChanged = false;
}

void MidiKernel::handleMidiMessage (const uint8_t* message, int64_t, int64_t samplePosition)
{
    if (message == nullptr || ! acceptsMidi())
        return;

    const int status = message[0];
    const int channel = status & 0x0f;
    const int type = status & 0xf0;

    // Only channel messages carry data bytes; reading them for anything else could run
    // past a one-byte system message.
    if (type < 0x80 || type == 0xf0)
        return;

    const int d1 = message[1];
    const int d2 = (type == 0xc0 || type == 0xd0) ? 0 : message[2];
    const bool dataValid = d1 <= 127 && d2 <= 127;

    switch (type)
    {
        case 0x80:
            if (! dataValid)
                return;
            notesState.noteOff (d1, false);
            noteOffReceived (samplePosition);
            midiNotesChanged = true;
            noteOffVelocity[(size_t) channel] = (float) (d2 / 127.0);
            noteOffVelocityChanged();
            break;

        case 0x90:
            handleNoteOn (channel, d1, d2, samplePosition);
            break;

        case 0xb0:
            // A data byte with its top bit set is a status byte: the message is damaged,
            // and its values would land outside every controller's range.
            if (dataValid)
                handleController (channel, d1, d2);
            break;

        case 0xd0:
            if (dataValid)
            {
                const double n = d1 / 127.0;
                pressure[(size_t) channel] = (float) (n * n);
                pressureChanged();
            }
            break;

        case 0xe0:
            if (! dataValid)
                return;
            if (channel == 0)
            {
                pitchWheel = bipolar (d2);
                pitchWheelChanged();
            }
            else
            {
                const double position = (d2 * 128 + d1) / 16384.0;
                notePitchBend[(size_t) channel] = (float) ((position - 0.5) * 2.0 * 48.0);
                notePitchBendChanged();
            }
            break;

        default:
            break;
    }
}

void MidiKernel::handleNoteOn (int channel, int note, int velocity, int64_t samplePosition)
{
    const auto c = (size_t) channel;

    // Every note-on starts its channel's expression afresh, even one that is then ignored.
    controller75[c] = 0.0f;
    controller75Changed();
    noteOffVelocity[c] = 0.0f;
    noteOffVelocityChanged();
    slideAtNoteOn[c] = lastRawSlide[c];
    if (slideMode)
        slide[c] = 0.0f;
    slideChanged();

    if (note > 127 || velocity > 127)
        return;

    if (velocity == 0)
    {
        notesState.noteOff (note, false);
        noteOffReceived (samplePosition);
        midiNotesChanged = true;
        return;
    }

    float v = (float) velocity;
    if (noteOnVelocityCurve != 0.0f)
        v = std::max (MidiCurve::skew ((float) (velocity / 127.0), noteOnVelocityCurve) * 127.0f, 1.0f);

    // Records always start at offset 0: the processor opens a new sub-block at every note.
    notesState.noteOn (note, (int) v, channel, 0);
    noteOnReceived (samplePosition);
    midiNotesChanged = true;
}

void MidiKernel::handleController (int channel, int number, int value)
{
    const auto c = (size_t) channel;
    const auto n = (float) (value / 127.0);

    switch (number)
    {
        case 1:
            modWheel = n;
            modWheelChanged();
            break;

        case 64:
            notesState.setSustain (n > 0.5f);
            midiNotesChanged = true;
            break;

        case 74:
        {
            lastRawSlide[c] = n;
            const float v = slideMode ? (n - slideAtNoteOn[c]) * 2.0f : n;
            slide[c] = std::clamp (v, slideMode ? -1.0f : 0.0f, 1.0f);
            slideChanged();
            break;
        }

        case 75:
            if (notesState.hasRecordOnChannel (channel))
            {
                controller75[c] = bipolar (value);
                controller75Changed();
            }
            break;

        case 113:
            controller113 = bipolar (value);
            controller113Changed();
            break;

        case 114:
            controller114 = bipolar (value);
            controller114Changed();
            break;

        default:
            break;
    }
}

int MidiKernel::takeMidiOutput (PackedMidi* out, int capacity) noexcept
{
    const int n = std::min (numMidiOutput, capacity);
    std::copy (midiOutput.begin(), midiOutput.begin() + n, out);
    numMidiOutput = 0;
    return n;
}

void MidiKernel::addMidiOutput (PackedMidi message) noexcept
{
    if (numMidiOutput < maxMidiOutput)
        midiOutput[(size_t) numMidiOutput++] = message;
}
