// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RenderOptions.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** What the renderer plays into the plug-in over time: MIDI events, each at its own sample,
    and, once a Standard MIDI File is read, the transport a host would report while playing it
    (tempo, time signature and position from the file's tempo map).

    Samples count from the start of the input; the renderer's thread is the only user. */
class RenderTimeline : public juce::AudioPlayHead
{
public:
    explicit RenderTimeline (double sampleRate);

    /** A --note: its note-on, and its note-off at most on lastSample. */
    void addNote (const RenderNote& note, int64_t lastSample);

    /** Reads every channel message of every track (meta events and system exclusive
        messages are not sent) and the file's tempo and time-signature changes. False with
        a message when the file is missing or no Standard MIDI File. */
    bool readMidiFile (const juce::File& file, juce::String& error);

    /** Puts the events into time order (file order among events on one sample). Call once,
        after the last add. */
    void sortEvents();

    /** Adds the events of [start, start + length) to the buffer at their offsets. Blocks must
        be asked for in order. */
    void addEventsOfBlock (juce::MidiBuffer& midi, int64_t start, int length);

    /** How long a block from start may be, at most length: a block ends where the tempo or
        time signature changes, so each block sees one tempo from its first sample. */
    int blockLengthFrom (int64_t start, int length) const;

    /** The events that fall on or after that sample: they are not played. */
    int countEventsFrom (int64_t sample) const;
    double secondsOfLastEvent() const;

    /** True once a MIDI file gave a tempo map: only then is there a transport to report. */
    bool hasTransport() const noexcept { return transport; }

    /** The sample the next block starts on, as getPosition reports it. */
    void setPlayPosition (int64_t sample) noexcept { playPosition = sample; }

    juce::Optional<PositionInfo> getPosition() const override;

    /** The tempo and position at a sample, as getPosition would report them there. */
    PositionInfo positionAt (int64_t sample) const;

private:
    struct TimedEvent
    {
        int64_t sample;
        juce::MidiMessage message;
    };
    /** From startSeconds on, quarter notes last secondsPerQuarter. */
    struct TempoSegment
    {
        double startSeconds, startPpq, secondsPerQuarter;
    };
    struct Signature
    {
        double startPpq;
        int numerator, denominator;
    };

    int64_t toSample (double seconds) const;
    const TempoSegment& segmentAt (double seconds) const;
    double ppqAt (double seconds) const;
    double secondsAtPpq (double ppq) const;

    double sampleRate;
    std::vector<TimedEvent> events;
    size_t nextEvent = 0;
    std::vector<TempoSegment> tempi { { 0.0, 0.0, 0.5 } };
    std::vector<Signature> signatures { { 0.0, 4, 4 } };
    /** Where the tempo or time signature changes, in samples, ascending. */
    std::vector<int64_t> changes;
    bool transport = false;
    int64_t playPosition = 0;
};
