// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/DSPKernel.h"
#include "core/kernel/NotesState.h"

#include <array>
#include <cstdint>

/** A kernel that takes MIDI: decodes each short message into the held notes, the
    per-channel expression values, the wheels and two more controllers, and tells its
    subclass about every change through the hooks below (which do nothing here).

    Audio thread only: the processor hands every message, including those of the
    editor's keyboard, to handleMidiMessage before the sub-block's process. */
class MidiKernel : public DSPKernel
{
public:
    /** Packed output message: status | data1 << 8 | data2 << 16 | (int64) position << 32. */
    using PackedMidi = uint64_t;
    static constexpr int maxMidiOutput = 512;
    static constexpr int numChannels = 16;
    using ChannelValues = std::array<float, numChannels>;

    MidiKernel();

    void prepare() override;
    void allNotesOff() override;
    void process (int numSamples, int startSample, int bus) override;
    void handleMidiMessage (const uint8_t* message, int64_t eventTime, int64_t samplePosition) override;

    virtual void noteOnReceived (int64_t /*samplePosition*/) {}
    virtual void noteOffReceived (int64_t /*samplePosition*/) {}
    virtual void noteOffVelocityChanged() {}
    virtual void pitchWheelChanged() {}
    virtual void notePitchBendChanged() {}
    virtual void slideChanged() {}
    virtual void pressureChanged() {}
    virtual void controller75Changed() {}
    virtual void modWheelChanged() {}
    virtual void controller113Changed() {}
    virtual void controller114Changed() {}
    virtual void notesChanged() {}
    virtual bool acceptsMidi() const { return true; }

    /** Moves the kernel's produced MIDI into out (emptying the kernel's list);
        returns the number of messages moved. Audio thread only. */
    int takeMidiOutput (PackedMidi* out, int capacity) noexcept;

    NotesState notesState;

    float pitchWheel = 0.0f;       ///< -1 .. +1 (channel 1 pitch bend, most significant byte)
    float modWheel = 0.0f;         ///< 0 .. 1
    float controller113 = 0.0f;    ///< -1 .. +1
    float controller114 = 0.0f;    ///< -1 .. +1
    bool midiNotesChanged = false; ///< set by note messages, sustain and ArpState

    ChannelValues noteOffVelocity {}; ///< 0 .. 1
    ChannelValues notePitchBend {};   ///< semitones, -48 .. +48 (channels 2-16)
    ChannelValues pressure {};        ///< 0 .. 1
    ChannelValues slide {};           ///< 0 .. 1, or -1 .. +1 in relative mode
    ChannelValues controller75 {};    ///< -1 .. +1
    ChannelValues slideAtNoteOn {};   ///< 0 .. 1
    ChannelValues lastRawSlide {};    ///< 0 .. 1

    float modWheelCurve = 0.0f;
    float keyboardCurve = 0.0f;
    float noteOnVelocityCurve = 0.0f;
    float noteOffVelocityCurve = 0.0f;
    float slideCurve = 0.0f;
    float pressureCurve = 0.0f;
    float dispatchCurve = 0.0f;
    bool slideMode = false; ///< relative slide

protected:
    /** The note hooks that follow a change of the held notes, once per block on bus 0;
        every MIDI kernel's process runs this after beginProcess. */
    void dispatchNoteChanges (int bus);

    /** Appends a message to the output list; drops it when the list is full. */
    void addMidiOutput (PackedMidi message) noexcept;

    std::array<PackedMidi, maxMidiOutput> midiOutput {};
    int numMidiOutput = 0;

private:
    void clearHeldNotes();
    void handleNoteOn (int channel, int note, int velocity, int64_t samplePosition);
    void handleController (int channel, int number, int value);
};
