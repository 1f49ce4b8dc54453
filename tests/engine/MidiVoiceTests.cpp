// SPDX-License-Identifier: GPL-3.0-or-later
// Fences MIDI-voice faults: gate, trigger or pitch off by a sample; glides that miss their time; notes retriggered or lost when re-assigned; wrong voice order, stealing or mono return; sequencers not shared or restarted as the motion mode says.

#include "core/params/PitchSlots.h"
#include "engine/midi/PitchPolySynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace
{
// Sample rate for every fixture: at 48000 samples per second, 10 ms of glide or release spans 480
// samples.
constexpr double rate = 48000.0;

/** Parameter buffers for the voices, one constant block per parameter index. */
struct TestBuffers
{
    // One block of constant values per parameter index. An index that was never set has no entry,
    // so the lookup gives the voice a null buffer for it.
    std::map<int64_t, std::vector<float>> values;

    // Fills maxBlockSize copies, so any block up to that size reads the same constant. Calling it
    // again for an index replaces the earlier value.
    void set (int64_t index, float value) { values[index].assign (maxBlockSize, value); }

    // Returns a callback together with `this` as its context. The voice therefore reads this
    // object's map on every lookup, and the map must live as long as the voice uses it. Here that
    // holds because both are members of the same fixture.
    VoiceBufferLookup lookup()
    {
        return { [] (void* context, int64_t, int64_t index) -> float* {
                    auto& map = static_cast<TestBuffers*> (context)->values;
                    const auto found = map.find (index);
                    return found == map.end() ? nullptr : found->second.data();
                },
                 this };
    }
};

// Builds one note record. A velocity of 0 acts as the note's release. A record with an order the
// voice has already seen does not start the note again.
NoteRecord noteEvent (int note, int velocity, int offset, int64_t order)
{
    NoteRecord r;
    r.note = note;
    r.velocity = velocity;
    r.sampleOffset = offset;
    r.order = order;
    return r;
}

// One PitchMonoSynth that reads its parameters from the fixture's own constant buffers. Events are
// queued and then rendered one block at a time.
struct VoiceFixture
{
    PitchMonoSynth voice;
    TestBuffers buffers;

    VoiceFixture()
    {
        voice.prepare (1, rate);
        voice.setBufferLookup (buffers.lookup());
    }

    // Glide time in milliseconds. Setting the value alone is not enough: the voice's glide is
    // pointed at the buffer the voice resolves for the glide index. For example, 10 ms gives 480
    // samples at `rate`.
    void glide (float ms)
    {
        buffers.set (PitchSlots::index (PitchSlot::MidiGlide), ms);
        voice.setGlideBuffer (voice.parameterBuffer (PitchSlots::index (PitchSlot::MidiGlide)));
    }

    // Queues the events, then renders one block. Events whose offset lies beyond the block stay
    // queued for later blocks.
    void play (std::vector<NoteRecord> events, int block)
    {
        voice.queueNoteEvents (events.data(), (int) events.size());
        render (block);
    }

    void render (int block)
    {
        // The trigger buffer is cleared each block so that only triggers written in this block
        // show. Without it, a trigger from an earlier block would still read as 1.
        std::fill (voice.getTrigger(), voice.getTrigger() + block, 0.0f);
        // `active` is refreshed from isActive before any events are handled in the block.
        voice.active = voice.isActive();
        // Events are processed before the amplitude is rendered, because the amplitude follows the
        // gate and velocity those events write for this block.
        voice.processNoteEvents (block);
        voice.renderAmplitude (block);
    }
};

struct PolyFixture
{
    // The synth is built with two null pointers. All of its voices read the fixture's buffers.
    PitchPolySynth synth { nullptr, nullptr };
    NotesState notes;
    TestBuffers buffers;

    PolyFixture()
    {
        synth.prepare (1, rate);
        synth.setBufferLookup (buffers.lookup());
    }

    // Default block of 256. The notes are handed over first, then the synth renders, then each
    // voice renders its amplitude from the gates that were just written.
    void block (int n = 256)
    {
        synth.assignNotes (notes);
        synth.render (n);
        for (int i = 0; i < PitchPolySynth::voiceCount; ++i)
            synth.getVoice (i).renderAmplitude (n);
    }

    // Returns the first voice whose current note matches and whose velocity is non-zero, or -1 if
    // there is none. A released voice keeps its note but reads velocity 0, so it does not count as
    // playing.
    int voicePlaying (int note)
    {
        for (int i = 0; i < PitchPolySynth::voiceCount; ++i)
        {
            const auto& v = synth.getVoice (i);
            if (v.currentNote.note == note && v.currentNote.velocity != 0)
                return i;
        }
        return -1;
    }
};
} // namespace

// A note at offset 100 of a 256-sample block. The gate reads 0 before sample 100 and 1 from it on,
// the trigger fires only at 100, and the velocity becomes 100/127, about 0.787.
TEST (MidiVoice, NoteAtAnOffsetSetsGateTriggerAndPitchAtThatSample)
{
    VoiceFixture f;
    f.glide (0.0f);
    f.play ({ noteEvent (64, 100, 100, 1) }, 256);

    const float* gate = f.voice.getGate();
    const float* trigger = f.voice.getTrigger();
    const float* pitch = f.voice.getPitch();
    for (int i = 0; i < 256; ++i)
    {
        EXPECT_EQ (gate[i], i >= 100 ? 1.0f : 0.0f) << i;
        EXPECT_EQ (trigger[i], i == 100 ? 1.0f : 0.0f) << i;
        // Pitch before the note starts is left unchecked.
        if (i >= 100)
        {
            EXPECT_FLOAT_EQ (pitch[i], 64.0f) << i;
        }
    }
    // Velocity reads 0 before the note starts and 100/127 after it.
    EXPECT_NEAR (f.voice.getVelocity()[200], 100.0f / 127.0f, 1.0e-6f);
    EXPECT_EQ (f.voice.getVelocity()[50], 0.0f);
    EXPECT_EQ (f.voice.getAmplitude()[99], 0.0f);
    EXPECT_GT (f.voice.getAmplitude()[200], 0.0f);
}

TEST (MidiVoice, GlideReachesTheNewNoteInItsTime)
{
    // The second note arrives at sample 10 of a block; the glide spans the block edge.
    std::vector<float> all;
    VoiceFixture g;
    g.glide (0.0f);
    // The first note uses zero glide, so the pitch sits at 60 before the glide under test starts.
    g.play ({ noteEvent (60, 100, 0, 1) }, 64);
    g.glide (10.0f); // 480 samples
    g.voice.queueNoteEvents (std::vector<NoteRecord> { noteEvent (72, 100, 10, 2) }.data(), 1);
    for (int b = 0; b < 2; ++b)
    {
        g.render (512);
        all.insert (all.end(), g.voice.getPitch(), g.voice.getPitch() + 512);
    }
    // The glide starts at sample 10 and lasts 480 samples, so it ends at sample 490. It is linear
    // in note numbers: at 10 + 240, halfway, the pitch is (60 + 72) / 2 = 66.
    EXPECT_FLOAT_EQ (all[9], 60.0f);
    EXPECT_NEAR (all[10 + 240], 66.0f, 0.05f);
    EXPECT_LT (all[10 + 478], 72.0f);
    EXPECT_NEAR (all[10 + 479], 72.0f, 0.05f);
    EXPECT_FLOAT_EQ (all[10 + 480], 72.0f);
    EXPECT_FLOAT_EQ (all.back(), 72.0f);
    // Every sample of the glide must rise strictly above the one before it. A stall or a step
    // backwards at the block edge would fail here.
    for (size_t i = 11; i < 10 + 480; ++i)
        EXPECT_GT (all[i], all[i - 1]);
}

TEST (MidiVoice, FirstNoteGlidesUpFromNoteZeroUnlessGlideIsZero)
{
    // Intended behaviour: a fresh voice starts its glide at note 0.
    VoiceFixture gliding;
    // 100 ms is 4800 samples, so after 480 samples, a tenth of the glide, the pitch is 64 × 0.1 =
    // 6.4.
    gliding.glide (100.0f); // 4800 samples
    gliding.play ({ noteEvent (64, 100, 0, 1) }, 512);
    const float* pitch = gliding.voice.getPitch();
    EXPECT_LT (pitch[0], 0.1f);
    EXPECT_NEAR (pitch[480], 64.0f * 0.1f, 0.05f);

    VoiceFixture jumping;
    jumping.glide (0.0f);
    // With zero glide the first note starts exactly on its pitch.
    jumping.play ({ noteEvent (64, 100, 0, 1) }, 512);
    EXPECT_FLOAT_EQ (jumping.voice.getPitch()[0], 64.0f);
}

TEST (MidiVoice, NoteOffAndNoteOnAtOneSampleTriggerOnce)
{
    VoiceFixture f;
    f.glide (0.0f);
    f.play ({ noteEvent (62, 100, 0, 1) }, 256);
    // A release (order 1) and a new press (order 2) of the same note at sample 50. Exactly one
    // trigger must result, at sample 50, and the gate must stay high to the end of the block.
    f.play ({ noteEvent (62, 0, 50, 1), noteEvent (62, 90, 50, 2) }, 256);
    const float* trigger = f.voice.getTrigger();
    int triggers = 0;
    for (int i = 0; i < 256; ++i)
        triggers += trigger[i] > 0.0f ? 1 : 0;
    EXPECT_EQ (triggers, 1);
    EXPECT_EQ (trigger[50], 1.0f);
    EXPECT_EQ (f.voice.getGate()[255], 1.0f);
}

// A record with the same order 7 as before is not a new note. The second block shows no trigger at
// all, because render clears the first block's trigger.
TEST (MidiVoice, SameOrderAgainDoesNotRetrigger)
{
    VoiceFixture f;
    f.play ({ noteEvent (62, 100, 0, 7) }, 256);
    f.play ({ noteEvent (62, 100, 0, 7) }, 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (f.voice.getTrigger()[i], 0.0f);
}

// An event at offset 300 does not fit in a 256-sample block. It stays queued, then lands at 300 −
// 256 = 44 of the next block.
TEST (MidiVoice, EventsBeyondTheBlockWaitForTheirBlock)
{
    VoiceFixture f;
    f.play ({ noteEvent (60, 100, 300, 1) }, 256);
    EXPECT_EQ (f.voice.getGate()[255], 0.0f);
    EXPECT_EQ (f.voice.getNumQueued(), 1);
    f.render (256);
    EXPECT_EQ (f.voice.getTrigger()[44], 1.0f);
    EXPECT_EQ (f.voice.getGate()[43], 0.0f);
    EXPECT_EQ (f.voice.getGate()[44], 1.0f);
}

TEST (MidiVoice, VelocitySensitivityShapesTheAmplitude)
{
    // At sensitivity 0, velocities 127 and 64 reach the same level. At 100, the level scales with
    // velocity: 64/127 ≈ 0.504 of the full-velocity level.
    for (float sensitivity : { 0.0f, 100.0f })
    {
        float levels[2] {};
        int k = 0;
        for (int velocity : { 127, 64 })
        {
            VoiceFixture f;
            f.voice.amplitudeVelocitySensitivity = sensitivity;
            f.play ({ noteEvent (60, velocity, 0, 1) }, 512);
            f.render (512);
            // Each case reads the last sample of the second 512-sample block.
            levels[k++] = std::sqrt (f.voice.getAmplitude()[511]); // the envelope output is squared
        }
        if (sensitivity == 0.0f)
            EXPECT_NEAR (levels[1], levels[0], 1.0e-5f);
        else
            EXPECT_NEAR (levels[1] / levels[0], 64.0f / 127.0f, 1.0e-4f);
    }
}

TEST (MidiVoice, HeldValuesWrittenOnceMatchValuesWrittenEveryBlock)
{
    // A held note leaves its gate, velocity and sources as they were from block to block.
    // The second voice is made to write them all every block (a resize to its own size
    // forgets what its buffers hold) and must come out the same to the bit while notes
    // settle, change at a block's start or inside it (and back), stop, and start again
    // after a reset.
    VoiceFixture held, written;
    const ExpressionBlock expression; // no channel rendered: the sources read as at rest
    for (auto* f : { &held, &written })
    {
        f->voice.setExpression (&expression);
        f->voice.velocitySensitivity = 70.0f;
        f->voice.amplitudeVelocitySensitivity = 60.0f;
    }
    // Each note carries its own key position and dispatch value. Key position is (key − 60) / 60,
    // so 64 gives 4/60. The dispatch value is (key mod 5) × 0.25 − 0.5, so 60 gives −0.5, 64 gives
    // 0.5 and 67 gives 0.
    const auto note = [] (int key, int velocity, int offset, int64_t order) {
        auto r = noteEvent (key, velocity, offset, order);
        r.keyPosition = (float) (key - 60) / 60.0f;
        r.dispatchValue = (float) (key % 5) * 0.25f - 0.5f;
        return r;
    };
    // Events per block: 64 replaces 60 at a block's start. Block 10 plays 67 at sample 10 and
    // returns to 64 (a new order) at 30. Block 14 lets 64 go at sample 20. Both voices are reset
    // before block 17, then notes start again in blocks 18 and 19.
    const std::map<int, std::vector<NoteRecord>> events {
        { 0, { note (60, 100, 0, 1) } },
        { 6, { note (64, 40, 0, 2) } },
        { 10, { note (67, 90, 10, 3), note (64, 40, 30, 4) } },
        { 14, { note (64, 0, 20, 4) } },
        { 18, { note (60, 100, 0, 5) } },
        { 19, { note (60, 100, 31, 6) } },
    };
    constexpr int block = 64;
    std::set<float> keysSeen;
    for (int b = 0; b < 24; ++b)
    {
        if (b == 17)
            for (auto* f : { &held, &written })
                f->voice.reset();
        // Only `written` is re-sized each block, which makes it rewrite every held value, while
        // `held` keeps what earlier blocks left.
        written.voice.setBlockCapacity (written.voice.getBlockCapacity());
        const auto found = events.find (b);
        for (auto* f : { &held, &written })
            f->play (found != events.end() ? found->second : std::vector<NoteRecord> {}, block);

        // Compares one block bit for bit, so even a last-bit difference counts.
        const auto same = [&] (const float* a, const float* c) { return std::memcmp (a, c, sizeof (float) * block) == 0; };
        EXPECT_TRUE (same (held.voice.getGate(), written.voice.getGate())) << "block " << b;
        EXPECT_TRUE (same (held.voice.getVelocity(), written.voice.getVelocity())) << "block " << b;
        EXPECT_TRUE (same (held.voice.getAmplitude(), written.voice.getAmplitude())) << "block " << b;
        for (auto source : { MonoSynth::noteOnVelocitySource, MonoSynth::keyPositionSource, MonoSynth::dispatchSource })
            EXPECT_TRUE (same (held.voice.getSource (source), written.voice.getSource (source))) << "block " << b << ", source " << source;
        const float* keys = held.voice.getSource (MonoSynth::keyPositionSource);
        keysSeen.insert (keys, keys + block);
    }
    // The notes did move the values the voice holds.
    EXPECT_EQ (keysSeen.size(), 3u);
}

TEST (MidiVoice, NoteLetGoInsideABlockOfItsSustainReleasesFromThatSample)
{
    // A note resting on its sustain for blocks, then let go or played softer part way
    // through one: the level moves from that sample, not from the next block.
    for (const int velocity : { 0, 50 })
    {
        VoiceFixture f;
        // Full sensitivity, so playing the note again at velocity 50 lowers its level, just as
        // letting it go at velocity 0 does.
        f.voice.amplitudeVelocitySensitivity = 100.0f;
        f.buffers.set (PitchSlots::index (PitchSlot::MidiRelease), 50.0f);
        f.buffers.set (PitchSlots::index (PitchSlot::MidiSustain), 0.8f);
        f.play ({ noteEvent (60, 100, 0, 1) }, 64);
        for (int b = 0; b < 8; ++b)
            f.render (64);
        const float sustained = f.voice.getAmplitude()[63];
        ASSERT_GT (sustained, 0.0f);
        // The same order 1 at sample 20 changes the note that is already sounding. It is not a new
        // note.
        f.play ({ noteEvent (60, velocity, 20, 1) }, 64);
        // Sample 19 must still equal the held level, and sample 30 must already be lower.
        EXPECT_EQ (f.voice.getAmplitude()[19], sustained) << "velocity " << velocity;
        EXPECT_LT (f.voice.getAmplitude()[30], sustained) << "velocity " << velocity;
    }
}

TEST (MidiVoice, ReleasedVoiceRendersUntilSilentThenResets)
{
    VoiceFixture f;
    // A 10 ms release is 480 samples.
    f.buffers.set (PitchSlots::index (PitchSlot::MidiRelease), 10.0f);
    f.play ({ noteEvent (60, 127, 0, 1) }, 512);
    f.play ({ noteEvent (60, 0, 0, 1) }, 256);
    // The voice stays active through its release while its amplitude is still above zero.
    EXPECT_TRUE (f.voice.isVoiceActive());
    EXPECT_GT (f.voice.getAmplitude()[100], 0.0f);
    for (int b = 0; b < 4; ++b)
        f.render (256);
    // After four more 256-sample blocks the amplitude has reached 0. Only one further block later
    // does the voice report itself inactive.
    EXPECT_EQ (f.voice.getAmplitude()[255], 0.0f);
    f.render (256);
    EXPECT_FALSE (f.voice.isVoiceActive());
}

// A chord pressed in the order 67, 60, 64 in one block goes to voices 0, 1 and 2 by ascending
// note. Assigning the notes clears `changed`. The latest voice follows press order, not voice
// order.
TEST (PolyVoices, ChordGoesToTheFirstVoicesInAscendingOrder)
{
    PolyFixture f;
    for (int note : { 67, 60, 64 })
        f.notes.noteOn (note, 100, 0, 0);
    f.block();
    EXPECT_EQ (f.voicePlaying (60), 0);
    EXPECT_EQ (f.voicePlaying (64), 1);
    EXPECT_EQ (f.voicePlaying (67), 2);
    EXPECT_FALSE (f.notes.changed);
    EXPECT_EQ (f.synth.getLatestVoice(), 1) << "64 was pressed last";
}

// After a later, lower note is added, both the latest voice and the leading voice point at the
// voice of the newest note.
TEST (PolyVoices, LatestVoiceIsTheMostRecentNote)
{
    PolyFixture f;
    f.notes.noteOn (60, 100, 0, 0);
    f.block();
    f.notes.noteOn (55, 100, 0, 0);
    f.block();
    EXPECT_EQ (f.synth.getLatestVoice(), f.voicePlaying (55));
    EXPECT_EQ (f.synth.getLeadingVoice(), f.voicePlaying (55));
}

// Adding a second note must leave the first on its voice with no trigger anywhere in the next
// block.
TEST (PolyVoices, HeldNoteStaysOnItsVoiceWithoutRetrigger)
{
    PolyFixture f;
    f.notes.noteOn (60, 100, 0, 0);
    f.block();
    const int voice = f.voicePlaying (60);
    ASSERT_GE (voice, 0);
    f.notes.noteOn (64, 100, 0, 0);
    f.block();
    EXPECT_EQ (f.voicePlaying (60), voice);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (f.synth.getVoice (voice).getTrigger()[i], 0.0f);
}

// One new note per block, eight in all. A ninth note then takes the voice of the oldest note, 48.
// That note is released and dropped from the held notes, while the other seven keep sounding.
TEST (PolyVoices, OldestVoiceIsStolenWhenEightSound)
{
    PolyFixture f;
    for (int k = 0; k < 8; ++k)
    {
        f.notes.noteOn (48 + k, 100, 0, 0);
        f.block();
    }
    for (int k = 0; k < 8; ++k)
        EXPECT_GE (f.voicePlaying (48 + k), 0) << k;

    f.notes.noteOn (70, 100, 0, 0);
    f.block();
    EXPECT_EQ (f.voicePlaying (48), -1) << "the oldest note is released";
    EXPECT_FALSE (f.notes.held.contains (48)) << "and forgotten by the held notes";
    EXPECT_GE (f.voicePlaying (70), 0);
    for (int k = 1; k < 8; ++k)
        EXPECT_GE (f.voicePlaying (48 + k), 0) << k;
}

TEST (PolyVoices, NewNoteTakesTheVoiceReleasedLongestAgo)
{
    PolyFixture f;
    // A 5 s release keeps every released voice sounding, so the new note must pick among voices
    // that are all still audible.
    f.buffers.set (PitchSlots::index (PitchSlot::MidiRelease), 5000.0f); // long releases keep every voice sounding
    for (int k = 0; k < PitchPolySynth::voiceCount; ++k)
    {
        // Each note is pressed in one block and released in the next, so voice 0 is released first
        // and voice voiceCount − 1 last.
        f.notes.noteOn (40 + k, 100, 0, 0);
        f.block();
        f.notes.noteOff (40 + k, false);
        f.block();
    }
    for (int i = 0; i < PitchPolySynth::voiceCount; ++i)
        ASSERT_FALSE (f.synth.getVoice (i).isSilent());

    const int firstReleased = 0; // note 40 went to voice 0 and was released first
    f.notes.noteOn (90, 100, 0, 0);
    f.block();
    EXPECT_EQ (f.voicePlaying (90), firstReleased);
    EXPECT_TRUE (f.notes.held.contains (90)) << "the new note is not the one stolen";
}

TEST (PolyVoices, MonoModeReturnsToTheHeldNote)
{
    PolyFixture f;
    // Mono mode with zero glide, so the pitch jumps straight to each note within its block.
    f.synth.setPolyMode (false);
    f.buffers.set (PitchSlots::index (PitchSlot::MidiGlide), 0.0f);
    f.notes.noteOn (60, 100, 0, 0);
    f.block();
    EXPECT_EQ (f.synth.getVoice (0).currentNote.note, 60);
    f.notes.noteOn (67, 100, 0, 0);
    f.block();
    EXPECT_EQ (f.synth.getVoice (0).currentNote.note, 67);
    EXPECT_FLOAT_EQ (f.synth.getVoice (0).getPitch()[255], 67.0f);
    // Releasing the newer note returns voice 0 to the still-held 60 at its full pitch. No other
    // voice picks anything up.
    f.notes.noteOff (67, false);
    f.block();
    EXPECT_EQ (f.synth.getVoice (0).currentNote.note, 60);
    EXPECT_GT (f.synth.getVoice (0).currentNote.velocity, 0);
    EXPECT_FLOAT_EQ (f.synth.getVoice (0).getPitch()[255], 60.0f);
    for (int i = 1; i < PitchPolySynth::voiceCount; ++i)
        EXPECT_EQ (f.synth.getVoice (i).currentNote.velocity, 0);

    // Releasing the last note keeps note 60 on voice 0 but drops its velocity to 0 and its gate
    // low.
    f.notes.noteOff (60, false);
    f.block();
    EXPECT_EQ (f.synth.getVoice (0).currentNote.note, 60);
    EXPECT_EQ (f.synth.getVoice (0).currentNote.velocity, 0);
    EXPECT_EQ (f.synth.getVoice (0).getGate()[255], 0.0f);
}

TEST (PolyVoices, SwitchingToMonoEndsAllButTheFirstVoice)
{
    PolyFixture f;
    for (int note : { 60, 64, 67 })
        f.notes.noteOn (note, 100, 0, 0);
    f.block();
    // Switching to mono ends voices 1 and 2 at once, before any further block. Voice 0 keeps its
    // note.
    f.synth.setPolyMode (false);
    EXPECT_GT (f.synth.getVoice (0).currentNote.velocity, 0);
    EXPECT_EQ (f.synth.getVoice (1).currentNote.velocity, 0);
    EXPECT_EQ (f.synth.getVoice (2).currentNote.velocity, 0);
}

TEST (PolyVoices, SyncModeSharesVoiceZerosSequencer)
{
    PolyFixture f;
    // Four steps per beat, with step values 0, 0.25, 0.5 and 0.75, in motion mode 0.
    f.buffers.set (PitchSlots::index (PitchSlot::SequencerStepsPerBeat), 4.0f);
    f.synth.setSequencerParameter (PitchSlots::index (PitchSlot::SequencerState), 1.0f);
    f.synth.setSequencerMotionMode (0);
    for (int s = 0; s < 4; ++s)
        f.synth.setSequencerStepValue (s, 0.25f * (float) s);
    for (int note : { 60, 64 })
        f.notes.noteOn (note, 100, 0, 0);
    // 30 blocks of 512 samples is 15360 samples. Every voice's sequencer output must equal voice
    // 0's at every 64th sample.
    for (int b = 0; b < 30; ++b)
        f.block (512);
    for (int i = 1; i < PitchPolySynth::voiceCount; ++i)
        for (int k = 0; k < 512; k += 64)
            ASSERT_EQ (f.synth.getVoice (i).getSequencerOutput()[k], f.synth.getVoice (0).getSequencerOutput()[k]);
    // A non-zero output shows the compared sequencers actually ran.
    EXPECT_NE (f.synth.getVoice (0).getSequencerOutput()[0], 0.0f);
}

TEST (PolyVoices, NoteResetRestartsEachVoicesSequencerAtItsNote)
{
    PolyFixture f;
    f.buffers.set (PitchSlots::index (PitchSlot::SequencerStepsPerBeat), 4.0f);
    f.synth.setSequencerParameter (PitchSlots::index (PitchSlot::SequencerState), 1.0f);
    // Motion mode 3, with step values 0.1 to 0.8 and curve 0 on every step.
    f.synth.setSequencerMotionMode (3);
    for (int s = 0; s < 8; ++s)
    {
        f.synth.setSequencerStepValue (s, 0.1f * (float) (s + 1));
        f.synth.setSequencerStepCurve (s, 0);
    }

    f.notes.noteOn (60, 100, 0, 0);
    for (int b = 0; b < 24; ++b) // 12288 samples: two steps on
        f.block (512);
    // The second note starts two steps after the first. Its sequencer starts at step 0 instead of
    // joining the first note's step 2.
    f.notes.noteOn (64, 100, 0, 0);
    f.block (512);

    const auto& first = f.synth.getVoice (f.voicePlaying (60)).getSequencerStage().getSequencer();
    const auto& second = f.synth.getVoice (f.voicePlaying (64)).getSequencerStage().getSequencer();
    EXPECT_EQ (first.getCurrentStep(), 2);
    EXPECT_EQ (second.getCurrentStep(), 0);
}

TEST (PolyVoices, LfoIsSharedUnlessEachVoiceRetriggersItsOwn)
{
    for (bool retrigger : { false, true })
    {
        PolyFixture f;
        // LFO 1 is switched on with a free-running rate of 3. Each voice is rendered first and the
        // LFOs after it, every block.
        f.buffers.set (PitchSlots::index (PitchSlot::Lfo1FreeRate), 3.0f);
        f.synth.setLfoState (0, true);
        f.synth.setLfoRetrigger (0, retrigger);
        f.notes.noteOn (60, 100, 0, 0);
        for (int b = 0; b < 7; ++b)
        {
            f.block (512);
            f.synth.renderLfos (512);
        }
        // The second note starts after seven blocks (3584 samples), so a retriggered LFO starts
        // well out of phase with voice 0's.
        f.notes.noteOn (64, 100, 0, 0);
        for (int b = 0; b < 3; ++b)
        {
            f.block (512);
            f.synth.renderLfos (512);
        }

        const float* first = f.synth.getVoice (0).getLfoOutput (0);
        const float* second = f.synth.getVoice (1).getLfoOutput (0);
        float largestDifference = 0.0f, largestValue = 0.0f;
        for (int i = 0; i < 512; ++i)
        {
            largestDifference = std::max (largestDifference, std::abs (first[i] - second[i]));
            largestValue = std::max (largestValue, std::abs (first[i]));
        }
        // The LFO must actually swing. Without retrigger, voices 0 and 1 must match bit for bit;
        // with it, they must differ.
        EXPECT_GT (largestValue, 0.05f);
        if (retrigger)
            EXPECT_GT (largestDifference, 0.05f) << "voices started apart run apart";
        else
            EXPECT_EQ (largestDifference, 0.0f) << "every voice carries voice 0's LFO";
        // The meter shows the first sample of the leading voice's LFO.
        EXPECT_EQ (f.synth.getLfoMeter (0), f.synth.getVoice (f.synth.getLeadingVoice()).getLfoOutput (0)[0]);
    }
}

TEST (PolyVoices, VoicesSharingAnLfoGetWhatEachWouldGetAlone)
{
    // Voices that share an LFO may share the work of applying it; each voice's fine tune
    // must still come out as that voice's own inputs alone give it, to the bit, as the
    // voices start to differ: a note on one voice, an amount moving, one LFO per voice.
    PolyFixture f;
    const int midiFine = 3;     // destination list entry "MidiFine"
    const int keyboardSlot = 1; // KeyboardDestination1
    const int n = 64;
    f.buffers.set (PitchSlots::index (PitchSlot::Lfo1FreeRate), 7.0f);
    f.buffers.set (PitchSlots::index (PitchSlot::Lfo1Amount1), 60.0f);
    f.buffers.set (PitchSlots::index (PitchSlot::KeyboardAmount1), 0.0f);
    f.synth.setLfoState (0, true);
    f.synth.setLfoDestination (0, 0, midiFine);
    f.synth.setMidiSourceDestination (keyboardSlot, midiFine);

    int differing = 0;
    // Runs one block and saves each voice's fine tune from before the LFOs are applied. It then
    // re-applies LFO 1 to that copy on its own and requires the result to match the voice's fine
    // tune bit for bit. It also counts voices whose LFO output differs from voice 0's.
    const auto blockMatchesVoicesAlone = [&] (const char* step) {
        f.block (n);
        std::vector<std::vector<float>> before;
        for (int i = 0; i < PitchPolySynth::voiceCount; ++i)
            before.emplace_back (f.synth.getVoice (i).getFine(), f.synth.getVoice (i).getFine() + n);
        f.synth.renderLfos (n);

        for (int i = 0; i < PitchPolySynth::voiceCount; ++i)
        {
            auto& v = f.synth.getVoice (i);
            if (! v.isActive())
                continue;
            // Both `alone` and `destinations` are value copies. Pointing the MidiFine entry at
            // `alone` makes the re-applied LFO write to the copy and leave the voice's own buffer
            // untouched.
            auto alone = before[(size_t) i];
            auto destinations = v.getModulation().getDestinations (lfo1Destinations);
            destinations[(size_t) midiFine].directBuffer = alone.data();
            ModulationSlot slot;
            slot.destinationIndex = midiFine;
            // The amount is read from the same buffer the synth reads.
            slot.amount = f.buffers.values[PitchSlots::index (PitchSlot::Lfo1Amount1)].data();
            slot.apply (n, v.getLfoOutput (0), destinations, false, 1.0f);
            EXPECT_EQ (std::memcmp (alone.data(), v.getFine(), sizeof (float) * (size_t) n), 0) << step << ", voice " << i;
            differing += std::memcmp (v.getLfoOutput (0), f.synth.getVoice (0).getLfoOutput (0), sizeof (float) * (size_t) n) != 0 ? 1 : 0;
        }
    };

    // Three notes go in before the first block, so they start together on alike voices.
    f.notes.noteOn (60, 100, 0, 0);
    f.notes.noteOn (64, 100, 0, 0);
    f.notes.noteOn (67, 100, 0, 0);
    for (int b = 0; b < 3; ++b)
        blockMatchesVoicesAlone ("voices alike");
    // A keyboard amount of 50 gives each voice a different fine tune from its own key position.
    f.buffers.set (PitchSlots::index (PitchSlot::KeyboardAmount1), 50.0f);
    blockMatchesVoicesAlone ("key position moves each voice its own way");
    f.buffers.set (PitchSlots::index (PitchSlot::KeyboardAmount1), 0.0f);
    blockMatchesVoicesAlone ("alike again");
    // A fourth note joins while the keyboard amount is non-zero.
    f.notes.noteOn (72, 100, 0, 0);
    f.buffers.set (PitchSlots::index (PitchSlot::KeyboardAmount1), 50.0f);
    blockMatchesVoicesAlone ("a note joins");
    // Alike targets, the LFOs apart: a voice that starts now starts its own LFO.
    f.buffers.set (PitchSlots::index (PitchSlot::KeyboardAmount1), 0.0f);
    // With retrigger on, the new note 74 starts its own LFO while the other voices keep theirs.
    f.synth.setLfoRetrigger (0, true);
    f.notes.noteOn (74, 100, 0, 0);
    for (int b = 0; b < 3; ++b)
        blockMatchesVoicesAlone ("one LFO per voice");
    EXPECT_GT (differing, 0) << "the voices' LFOs never ran apart";
}

TEST (PolyVoices, LfoSwitchedOffIsSilentAndShowsZero)
{
    PolyFixture f;
    f.buffers.set (PitchSlots::index (PitchSlot::Lfo1FreeRate), 3.0f);
    f.synth.setLfoState (0, true);
    f.notes.noteOn (60, 100, 0, 0);
    for (int b = 0; b < 5; ++b)
    {
        f.block (512);
        f.synth.renderLfos (512);
    }
    // After switching the LFO off, the very next block must already read 0 in both the meter and
    // every sample of voice 0's output.
    f.synth.setLfoState (0, false);
    f.block (512);
    f.synth.renderLfos (512);
    EXPECT_EQ (f.synth.getLfoMeter (0), 0.0f);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (f.synth.getVoice (0).getLfoOutput (0)[i], 0.0f);
}

TEST (MidiVoice, EventsOutOfOrderNeverRunBackwards)
{
    // Held records carried over from earlier blocks may name offsets behind newer events.
    VoiceFixture f;
    f.glide (0.0f);
    // The release of 60 (sample 50) comes before its press (sample 200) in offset but after it in
    // the list, and note 62 (sample 120) lies between them. The voice must not go back in time:
    // its gate reads 0 at 199 and 1 at the block's end, every pitch is finite, and the block ends
    // on 62.
    f.play ({ noteEvent (60, 100, 200, 1), noteEvent (60, 0, 50, 1), noteEvent (62, 100, 120, 2) }, 256);
    const float* gate = f.voice.getGate();
    EXPECT_EQ (gate[199], 0.0f);
    EXPECT_EQ (gate[255], 1.0f);
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE (std::isfinite (f.voice.getPitch()[i]));
    EXPECT_FLOAT_EQ (f.voice.getPitch()[255], 62.0f);
}

TEST (PolyVoices, MidiSourceModulatesEachVoicesOwnFineTune)
{
    PolyFixture f;
    const int midiFine = 3;                                                 // destination list entry "MidiFine"
    const int keyboardSlot = 1;                                             // KeyboardDestination1
    // Keyboard amount 100 sends the key position to each voice's own fine tune. Note 90 gives (90
    // − 60) / 60 = 0.5 semitone and note 60 gives 0.
    f.buffers.set (PitchSlots::index (PitchSlot::KeyboardAmount1), 100.0f); // at 100 %
    f.synth.setMidiSourceDestination (keyboardSlot, midiFine);
    f.notes.noteOn (60, 100, 0, 0);
    f.notes.noteOn (90, 100, 0, 0);
    f.block();
    f.block();
    // Key position (note - 60) / 60 at full amount moves the fine tune by as many semitones.
    EXPECT_NEAR (f.synth.getVoice (f.voicePlaying (60)).getFine()[100], 0.0f, 1.0e-6f);
    EXPECT_NEAR (f.synth.getVoice (f.voicePlaying (90)).getFine()[100], 0.5f, 1.0e-5f);

    // With the amount back at 0, the fine tune reads exactly 0 within one block.
    f.buffers.set (PitchSlots::index (PitchSlot::KeyboardAmount1), 0.0f);
    f.block();
    EXPECT_EQ (f.synth.getVoice (f.voicePlaying (90)).getFine()[100], 0.0f);
}

TEST (PolyVoices, SharedTargetIsModulatedByTheLeadingVoiceOnly)
{
    PolyFixture f;
    // A harmony voice's fine tune is shared by all voices, so only the leading voice writes it.
    // Note 72 leads with (72 − 60) / 60 = 0.2, not note 90's 0.5. Shared fine 1 is never targeted
    // and stays 0.
    const int voice1Fine = 16; // destination list entry "Voice1Fine"
    f.buffers.set (PitchSlots::index (PitchSlot::KeyboardAmount1), 100.0f);
    f.synth.setMidiSourceDestination (1, voice1Fine);
    f.notes.noteOn (90, 100, 0, 0);
    f.block();
    f.notes.noteOn (72, 100, 0, 0); // the most recent note leads
    f.block();
    f.block();
    EXPECT_EQ (f.synth.getLeadingVoice(), f.voicePlaying (72));
    EXPECT_NEAR (f.synth.getSharedFine (0)[10], 0.2f, 1.0e-5f);
    EXPECT_EQ (f.synth.getSharedFine (1)[10], 0.0f);
}

TEST (PolyVoices, ChannelExpressionGlidesAtItsOwnTimeHoweverManyVoicesPlay)
{
    PolyFixture f;
    for (int note : { 60, 64, 67 })
        f.notes.noteOn (note, 100, 0, 0);
    // 480 samples is 10 ms at this rate, so four blocks are 40 ms, half of the 80 ms pressure
    // glide. Every voice must read 0.5 toward the target 1, which shows the ramp does not advance
    // once per voice that reads it.
    f.block (480);
    f.synth.getChannelExpression().getRamp (0, ChannelExpression::pressure).postTarget (1.0f);
    for (int b = 0; b < 4; ++b) // 40 ms of the 80 ms pressure glide
        f.block (480);
    for (int note : { 60, 64, 67 })
        EXPECT_NEAR (f.synth.getVoice (f.voicePlaying (note)).getSource (MonoSynth::pressureSource)[479], 0.5f, 0.01f) << note;
}

TEST (PolyVoices, VoiceExpressionFollowsItsChannelAfterStandingStill)
{
    // A voice whose channel stood still for many blocks, then is played from another
    // channel, then has its pressure move again: every block reads its channel's value.
    PolyFixture f;
    // A mono voice with zero glide. Channel 0's pressure rests at 0.25 and channel 1's at 0.75.
    f.synth.setPolyMode (false);
    f.buffers.set (PitchSlots::index (PitchSlot::MidiGlide), 0.0f);
    auto& expression = f.synth.getChannelExpression();
    expression.getRamp (0, ChannelExpression::pressure).postTarget (0.25f);
    expression.getRamp (1, ChannelExpression::pressure).postTarget (0.75f);
    const auto& voice = f.synth.getVoice (0);
    const auto pressureThroughout = [&voice] (int n, float value) {
        const float* pressure = voice.getSource (MonoSynth::pressureSource);
        return std::all_of (pressure, pressure + n, [value] (float p) { return p == value; });
    };

    f.notes.noteOn (60, 100, 0, 0);
    for (int b = 0; b < 20; ++b) // 200 ms: both channels at rest
        f.block (480);
    // Blocks of different sizes (64, 64, 256) after a long rest must each read exactly 0.25
    // throughout.
    for (int n : { 64, 64, 256 })
    {
        f.block (n);
        EXPECT_TRUE (pressureThroughout (n, 0.25f)) << n;
    }

    // The third argument moves the played note to channel 1, so the voice must read 0.75 from the
    // next block on.
    f.notes.noteOn (67, 100, 1, 0); // the voice now plays channel 1's note
    for (int b = 0; b < 3; ++b)
    {
        f.block (256);
        EXPECT_TRUE (pressureThroughout (256, 0.75f)) << b;
    }

    // A new target on channel 1 must show in the very next block. After 20 blocks of 480 samples
    // (200 ms) the pressure must sit exactly on 1.
    expression.getRamp (1, ChannelExpression::pressure).postTarget (1.0f);
    f.block (256);
    EXPECT_GT (voice.getSource (MonoSynth::pressureSource)[255], 0.75f);
    for (int b = 0; b < 20; ++b)
        f.block (480);
    f.block (256);
    EXPECT_TRUE (pressureThroughout (256, 1.0f));
}

TEST (PolyVoices, FineTuneModulationFollowsItsBuffersWhenTheyAreResized)
{
    // Destinations are bound in the first prepare; a later re-size for the host's block
    // moves the voice's own and the shared harmony fine-tune buffers.
    struct Case
    {
        int destination; // destination list entry
        bool shared;     // a harmony voice's fine tune (the leading voice writes it) or the voice's own
    };
    for (const Case c : { Case { 3, false } /* "MidiFine" */, Case { 16, true } /* "Voice1Fine" */ })
    {
        // One re-size, or three re-sizes that end at 512, before any note. In both cases the fine
        // tune must still receive 0.5 at sample 255 of a 256-sample block.
        for (const std::vector<int>& capacities : { std::vector<int> { 256 }, std::vector<int> { 256, maxBlockSize, 512 } })
        {
            PolyFixture f;
            for (int capacity : capacities)
                f.synth.setBlockCapacity (capacity);
            f.buffers.set (PitchSlots::index (PitchSlot::KeyboardAmount1), 100.0f);
            f.synth.setMidiSourceDestination (1, c.destination); // KeyboardDestination1
            f.notes.noteOn (90, 100, 0, 0);
            f.block();
            f.block();
            // Key position (90 - 60) / 60 at full amount: half a semitone.
            const float* fine = c.shared ? f.synth.getSharedFine (0) : f.synth.getVoice (f.voicePlaying (90)).getFine();
            EXPECT_NEAR (fine[255], 0.5f, 1.0e-5f) << c.destination << " after " << capacities.size() << " re-sizes";
        }
    }
}
