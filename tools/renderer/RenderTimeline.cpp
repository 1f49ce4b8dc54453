// SPDX-License-Identifier: GPL-3.0-or-later
#include "RenderTimeline.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Where the tempo changes, in the file's ticks; its seconds counted from the file's start. */
struct TickTempo
{
    // tick is where a tempo starts, seconds is that tick's time from the file's start, and
    // secondsPerQuarter applies from that tick onward.
    double tick, seconds, secondsPerQuarter;
};

/** Ticks to seconds for a file's time division: through the tempo changes for a file counted
    in ticks per quarter note, at a fixed rate for one counted in SMPTE frames. */
class TickClock
{
public:
    // A negative format means SMPTE time: the high byte holds the frame rate, negated, and the low
    // byte holds ticks per frame; the code maps 29 to 30000/1001 frames a second. For example, 25
    // frames with 40 ticks each gives 0.001 s a tick. A positive format is ticks per quarter, and
    // secondsPerTick then stays 0.
    TickClock (short timeFormat, const juce::MidiMessageSequence& tempoEvents)
    {
        if (timeFormat < 0)
        {
            const int framesPerSecond = -(timeFormat >> 8);
            const double frames = framesPerSecond == 29 ? 30000.0 / 1001.0 : (double) framesPerSecond;
            secondsPerTick = 1.0 / (frames * (timeFormat & 0xff));
        }
        else
        {
            ticksPerQuarter = timeFormat;
        }
        // Each change's seconds are computed from the changes already stored, so tempoEvents must
        // be in tick order. A change at or before the last stored tick, including tick 0, replaces
        // that tempo rather than adding one, and tempi of zero or below are skipped. For example,
        // at 480 ticks a quarter and 0.5 s a quarter, a change at tick 960 starts at 960/480·0.5 =
        // 1.0 s.
        for (const auto* holder : tempoEvents)
        {
            const auto& message = holder->message;
            const double tick = message.getTimeStamp();
            const double seconds = secondsOf (tick);
            const double perQuarter = message.getTempoSecondsPerQuarterNote();
            if (! (perQuarter > 0.0))
                continue;
            if (tick <= changes.back().tick)
                changes.back().secondsPerQuarter = perQuarter;
            else
                changes.push_back ({ tick, seconds, perQuarter });
        }
    }

    // In SMPTE time the rate is fixed and the tempo changes are ignored. Otherwise the last change
    // at or before tick is used; the change stored at tick 0 makes std::prev valid for any tick ≥
    // 0. Continuing the example with 0.25 s a quarter from tick 960, tick 1440 gives 1.0 +
    // 480/480·0.25 = 1.25 s.
    double secondsOf (double tick) const
    {
        if (ticksPerQuarter == 0)
            return tick * secondsPerTick;
        auto it = std::upper_bound (changes.begin(), changes.end(), tick,
                                    [] (double t, const TickTempo& change) { return t < change.tick; });
        const auto& change = *std::prev (it);
        return change.seconds + (tick - change.tick) / ticksPerQuarter * change.secondsPerQuarter;
    }

    /** The tempo changes in time order, the first at 0 (120 beats a minute until the file
        says otherwise). */
    std::vector<TickTempo> changes { { 0.0, 0.0, 0.5 } };

private:
    int ticksPerQuarter = 0;
    double secondsPerTick = 0.0;
};
} // namespace

RenderTimeline::RenderTimeline (double rate) : sampleRate (rate)
{
}

// The time is rounded to the nearest sample; for example, 1.00001 s at 48000 Hz gives 48000.48,
// which rounds to 48000.
int64_t RenderTimeline::toSample (double seconds) const
{
    return (int64_t) std::llround (seconds * sampleRate);
}

// For example, at 48000 Hz, a note starting at 1 s and lasting 2 s, with lastSample 100000, gives
// a note-on at 48000 and a note-off at min(100000, 144000) = 100000.
void RenderTimeline::addNote (const RenderNote& note, int64_t lastSample)
{
    events.push_back ({ toSample (note.start), juce::MidiMessage::noteOn (1, note.note, (juce::uint8) note.velocity) });
    // A note still held at the end is released on the last sample.
    events.push_back ({ std::min (lastSample, toSample (note.start + note.length)), juce::MidiMessage::noteOff (1, note.note) });
}

// The file's events are added to any notes already in events, and tempi is rebuilt. transport is
// set only on success, so without a MIDI file getPosition reports nothing.
bool RenderTimeline::readMidiFile (const juce::File& file, juce::String& error)
{
    const auto path = file.getFullPathName();
    const juce::String accepted = "a Standard MIDI File (.mid)";
    if (! file.existsAsFile())
    {
        error = flagError ("--midi", path, file.isDirectory() ? "a folder, not a file" : "no such file", accepted);
        return false;
    }
    juce::FileInputStream stream (file);
    // A time format of 0 is refused: TickClock would treat it as tick time with zero ticks per
    // quarter, and secondsOf would then put every event at 0 s.
    juce::MidiFile midiFile;
    // Notes the file leaves sounding stay so: no note-offs are made up.
    if (! stream.openedOk() || ! midiFile.readFrom (stream, false) || midiFile.getTimeFormat() == 0)
    {
        error = flagError ("--midi", path, "not a Standard MIDI File, or damaged", accepted);
        return false;
    }

    juce::MidiMessageSequence tempoEvents, signatureEvents;
    midiFile.findAllTempoEvents (tempoEvents);
    midiFile.findAllTimeSigEvents (signatureEvents);
    const TickClock clock (midiFile.getTimeFormat(), tempoEvents);

    // The first segment starts at ppq 0. Each later segment's ppq comes from ppqAt over the
    // segments already pushed; for example, 0.5 s a quarter up to 1.0 s gives the next segment ppq
    // 2.
    tempi.clear();
    for (const auto& change : clock.changes)
    {
        const double ppq = tempi.empty() ? 0.0 : ppqAt (change.seconds);
        tempi.push_back ({ change.seconds, ppq, change.secondsPerQuarter });
    }
    // A signature event is placed at its ppq. One at or before the last signature's start replaces
    // it, and signatures with a numerator or denominator of zero are skipped.
    for (const auto* holder : signatureEvents)
    {
        int numerator = 4, denominator = 4;
        holder->message.getTimeSignatureInfo (numerator, denominator);
        if (numerator < 1 || denominator < 1)
            continue;
        const double ppq = ppqAt (clock.secondsOf (holder->message.getTimeStamp()));
        if (ppq <= signatures.back().startPpq)
            signatures.back() = { signatures.back().startPpq, numerator, denominator };
        else
            signatures.push_back ({ ppq, numerator, denominator });
    }

    // The samples where a tempo or signature starts, sorted and without duplicates, so
    // blockLengthFrom can split blocks at them.
    for (const auto& tempo : tempi)
        changes.push_back (toSample (tempo.startSeconds));
    for (const auto& signature : signatures)
        changes.push_back (toSample (secondsAtPpq (signature.startPpq)));
    std::sort (changes.begin(), changes.end());
    changes.erase (std::unique (changes.begin(), changes.end()), changes.end());

    // Channel messages from every track are taken; meta and sysex events are skipped. They are
    // appended unsorted, so sortEvents must run before playback.
    for (int t = 0; t < midiFile.getNumTracks(); ++t)
        for (const auto* holder : *midiFile.getTrack (t))
        {
            const auto& message = holder->message;
            if (message.isMetaEvent() || message.isSysEx())
                continue;
            events.push_back ({ toSample (clock.secondsOf (message.getTimeStamp())), message });
        }
    transport = true;
    return true;
}

// The stable sort keeps insertion order among events on the same sample. nextEvent is reset so
// addEventsOfBlock starts again from the first event; this must run after all events are added and
// before the first block.
void RenderTimeline::sortEvents()
{
    std::stable_sort (events.begin(), events.end(), [] (const TimedEvent& a, const TimedEvent& b) { return a.sample < b.sample; });
    nextEvent = 0;
}

// Blocks must arrive in increasing start order. An event before start is consumed and dropped, and
// one at start + length waits for the next block. For example, a block at 512 of length 512 takes
// samples 512 to 1023, each at offset sample − 512.
void RenderTimeline::addEventsOfBlock (juce::MidiBuffer& midi, int64_t start, int length)
{
    while (nextEvent < events.size() && events[nextEvent].sample < start + length)
    {
        const auto& event = events[nextEvent++];
        if (event.sample >= start)
            midi.addEvent (event.message, (int) (event.sample - start));
    }
}

// A block is cut short just before the next change sample after start. For example, with changes
// {0, 48000}, start 47616 and length 512 give 384, so the next block starts exactly on 48000. A
// change at start itself causes no split.
int RenderTimeline::blockLengthFrom (int64_t start, int length) const
{
    const auto next = std::upper_bound (changes.begin(), changes.end(), start);
    if (next != changes.end() && *next < start + length)
        return (int) (*next - start);
    return length;
}

// Counts the events at or after sample by a linear scan; sorting is not needed for this.
int RenderTimeline::countEventsFrom (int64_t sample) const
{
    return (int) std::count_if (events.begin(), events.end(), [sample] (const TimedEvent& e) { return e.sample >= sample; });
}

// With no events this returns 0.
double RenderTimeline::secondsOfLastEvent() const
{
    int64_t last = 0;
    for (const auto& event : events)
        last = std::max (last, event.sample);
    return (double) last / sampleRate;
}

// A time before the first segment falls in the first segment.
const RenderTimeline::TempoSegment& RenderTimeline::segmentAt (double seconds) const
{
    auto it = std::upper_bound (tempi.begin(), tempi.end(), seconds,
                                [] (double s, const TempoSegment& segment) { return s < segment.startSeconds; });
    return it == tempi.begin() ? tempi.front() : *std::prev (it);
}

double RenderTimeline::ppqAt (double seconds) const
{
    const auto& segment = segmentAt (seconds);
    return segment.startPpq + (seconds - segment.startSeconds) / segment.secondsPerQuarter;
}

// The inverse of ppqAt: a linear scan finds the last segment starting at or before ppq. This
// relies on tempi being in time order.
double RenderTimeline::secondsAtPpq (double ppq) const
{
    const TempoSegment* segment = &tempi.front();
    for (const auto& tempo : tempi)
        if (tempo.startPpq <= ppq)
            segment = &tempo;
    return segment->startSeconds + (ppq - segment->startPpq) * segment->secondsPerQuarter;
}

juce::AudioPlayHead::PositionInfo RenderTimeline::positionAt (int64_t sample) const
{
    // A block that starts on a change's (rounded) sample belongs to the change.
    const double seconds = (double) sample / sampleRate;
    // The segment is chosen by its rounded start sample, not its exact seconds, to match the split
    // points blockLengthFrom uses.
    const TempoSegment* segment = &tempi.front();
    for (const auto& tempo : tempi)
        if (toSample (tempo.startSeconds) <= sample)
            segment = &tempo;
    const double ppq = segment->startPpq + (seconds - segment->startSeconds) / segment->secondsPerQuarter;

    const Signature* signature = &signatures.front();
    for (const auto& s : signatures)
        if (toSample (secondsAtPpq (s.startPpq)) <= sample)
            signature = &s;
    // The bar length is in quarters, so 6/8 gives 3. The 1e-9 keeps a ppq a hair below a bar line
    // from counting one bar short. For example, 3/4 from ppq 0 at ppq 7 gives 2 whole bars, so the
    // last bar starts at ppq 6.
    const double barLength = signature->numerator * 4.0 / signature->denominator;
    const double bars = std::max (0.0, std::floor ((ppq - signature->startPpq) / barLength + 1.0e-9));

    PositionInfo info;
    info.setBpm (60.0 / segment->secondsPerQuarter);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { signature->numerator, signature->denominator });
    info.setPpqPosition (ppq);
    info.setPpqPositionOfLastBarStart (signature->startPpq + bars * barLength);
    info.setTimeInSamples (sample);
    info.setTimeInSeconds (seconds);
    info.setIsPlaying (true);
    return info;
}

// With no MIDI file read, no position is given; otherwise the position is computed at
// playPosition.
juce::Optional<juce::AudioPlayHead::PositionInfo> RenderTimeline::getPosition() const
{
    if (! transport)
        return {};
    return positionAt (playPosition);
}
