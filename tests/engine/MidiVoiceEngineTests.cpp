// SPDX-License-Identifier: GPL-3.0-or-later
// Fences faults on the note road from held notes through the arpeggiator into the voices: arpeggiated notes off the beat grid, stuck notes after switching the arpeggiator off, wheels not reaching the voices, a zero tempo breaking the clock, a Beat-mode sequencer that plays differently when a block is cut or moves while the transport stands.

#include "core/params/PitchSlots.h"
#include "engine/midi/MidiVoiceEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// At 48 kHz the fixture's play head moves 24000 samples a beat, which is 120 beats a minute, the
// tempo the constructor sets.
constexpr double rate = 48000.0;

// Both overrides do nothing, so parameters reach only the engine through its own setParameter. The
// kernel serves for MIDI messages and the notes-changed flag.
class TestKernel : public MidiKernel
{
public:
    void reset() override {}
    void setParameter (int, float) override {}
};

struct EngineFixture
{
    TestKernel kernel;
    MidiVoiceEngine engine { kernel, nullptr, nullptr };
    PlayHeadValues playHead;
    int64_t now = 0;
    // Each sample's sync rate is a sixteenth of a whole note, a quarter of a beat. At 120 beats a
    // minute that is 6000 samples, the step spacing the tests below expect.
    std::vector<float> syncRate = std::vector<float> (maxBlockSize, 0.0625f); // 1/16

    EngineFixture()
    {
        engine.prepare (rate);
        playHead.isPlaying = true;
        playHead.tempo = 120.0;
    }

    void note (int number, int velocity)
    {
        // A velocity of 0 sends a note-off status instead of a note-on.
        const uint8_t message[] = { (uint8_t) (velocity > 0 ? 0x90 : 0x80), (uint8_t) number, (uint8_t) velocity };
        kernel.handleMidiMessage (message, 0, 0);
    }

    /** One sub-block the way the kernel's road runs it. */
    void block (int n)
    {
        // The kernel only raises a flag when MIDI notes arrive. The engine learns of them here,
        // and the flag is cleared so the next block does not report them again.
        if (kernel.midiNotesChanged)
        {
            engine.notesChanged();
            kernel.midiNotesChanged = false;
        }
        // The position is taken from the sample count, so it moves on even when the test sets
        // isPlaying to false.
        playHead.ppqPosition = (double) now / 24000.0;
        engine.syncToHost (playHead, 0);
        engine.runArpeggiator (n, 0, syncRate.data(), nullptr, nullptr, nullptr);
        engine.renderVoices (n);
        engine.renderAmplitudes (n);
        now += n;
    }

    /** One host block cut into pieces at the given starts, as the processor cuts it at
        note events; returns voice 0's sequencer output over the whole block. */
    std::vector<float> hostBlock (int n, const std::vector<int>& cuts)
    {
        // The starts become 0, the cuts, then n. For example, cuts { 37, 255 } in 512 give pieces
        // of 37, 218 and 257. Cuts must rise and lie inside the block, or a piece would be empty
        // or negative.
        std::vector<float> sequencer ((size_t) n);
        std::vector<int> starts { 0 };
        starts.insert (starts.end(), cuts.begin(), cuts.end());
        starts.push_back (n);
        // The position is set once for the whole host block; each piece gets only its own start
        // inside it.
        playHead.ppqPosition = (double) now / 24000.0;
        for (size_t k = 0; k + 1 < starts.size(); ++k)
        {
            const int s = starts[k], piece = starts[k + 1] - s;
            engine.syncToHost (playHead, s);
            engine.runArpeggiator (piece, s, syncRate.data(), nullptr, nullptr, nullptr);
            engine.renderVoices (piece);
            engine.renderAmplitudes (piece);
            const float* out = engine.getSynth().getVoice (0).getSequencerOutput();
            std::copy (out, out + piece, sequencer.begin() + s);
        }
        // Unlike block, the count stands still while the transport is stopped, so every stopped
        // block reports the same position, as a host does.
        if (playHead.isPlaying)
            now += n;
        return sequencer;
    }

    /** Beat mode, four ramping steps of different heights. */
    void startBeatSequencer()
    {
        // A motion mode of 1 is Beat mode.
        engine.setParameter (PitchSlots::index (PitchSlot::SequencerMotionMode), 1.0f);
        engine.setParameter (PitchSlots::index (PitchSlot::SequencerState), 1.0f);
        const float values[] = { 0.1f, 0.9f, 0.4f, 0.6f };
        for (int step = 0; step < 4; ++step)
        {
            engine.setParameter (PitchSlots::stepCurve (step), 1.0f); // ramp
            engine.setParameter (PitchSlots::stepValue (step), values[step]);
        }
        // The length is set to 4 so that the four steps set above repeat.
        engine.setParameter (PitchSlots::index (PitchSlot::SequencerLength), 4.0f);
    }

    /** Absolute samples of every voice trigger with the note it starts. */
    std::vector<std::pair<int64_t, int>> collectTriggers (int64_t total, int n = 500)
    {
        std::vector<std::pair<int64_t, int>> found;
        // The end is fixed before the loop and whole blocks of n are run, so the loop can
        // overshoot. With 18100 samples in blocks of 500 it runs 37 blocks, 18500 samples.
        for (int64_t end = now + total; now < end;)
        {
            const int64_t start = now;
            block (n);
            for (int v = 0; v < PitchPolySynth::voiceCount; ++v)
            {
                const auto& voice = engine.getSynth().getVoice (v);
                for (int i = 0; i < n; ++i)
                    if (voice.getTrigger()[i] > 0.0f)
                        found.push_back ({ start + i, (int) std::lround (voice.getPitch()[i]) });
            }
        }
        return found;
    }
};
} // namespace

TEST (MidiVoiceEngine, HeldNotesPlayDirectlyWithoutTheArpeggiator)
{
    EngineFixture f;
    f.note (60, 100);
    f.note (64, 100);
    // Without the arpeggiator both held notes start their voices on sample 0 of the first block.
    const auto triggers = f.collectTriggers (1000);
    ASSERT_EQ (triggers.size(), 2u);
    EXPECT_EQ (triggers[0].first, 0);
    EXPECT_EQ (triggers[1].first, 0);
}

TEST (MidiVoiceEngine, ArpeggiatedNotesLandOnTheBeatGrid)
{
    EngineFixture f;
    f.engine.setParameter (PitchSlots::index (PitchSlot::ArpState), 1.0f);
    f.engine.setParameter (PitchSlots::index (PitchSlot::ArpSyncMode), 2.0f); // Beat
    f.engine.setParameter (PitchSlots::index (PitchSlot::ArpPlayMode), 1.0f); // Up
    f.note (64, 100);
    f.note (60, 100);

    const auto triggers = f.collectTriggers (6000 * 4);
    // Up order plays 60 first, though 64 was pressed first. Steps fall every 6000 samples, a
    // sixteenth at 120 beats a minute.
    const std::vector<std::pair<int64_t, int>> expected { { 0, 60 }, { 6000, 64 }, { 12000, 60 }, { 18000, 64 } };
    EXPECT_EQ (triggers, expected);
}

TEST (MidiVoiceEngine, ArpeggiatorSwitchedOnInBeatModeKeepsTheGrid)
{
    // The clock of an arpeggiator that is off still follows the beat: switched on inside
    // a step (even a sample after the step began), it waits for the next step.
    const struct
    {
        int64_t switchedOnAt, firstStep;
    } cases[] = { { 5900, 6000 }, { 6000, 6000 }, { 6001, 12000 }, { 6100, 12000 }, { 7000, 12000 } };
    for (const auto& c : cases)
    {
        EngineFixture f;
        f.engine.setParameter (PitchSlots::index (PitchSlot::ArpSyncMode), 2.0f); // Beat
        f.note (60, 100);
        while (f.now < c.switchedOnAt)
            f.block ((int) std::min<int64_t> (500, c.switchedOnAt - f.now));
        f.engine.setParameter (PitchSlots::index (PitchSlot::ArpState), 1.0f);
        const auto triggers = f.collectTriggers (12000);
        ASSERT_FALSE (triggers.empty()) << c.switchedOnAt;
        EXPECT_EQ (triggers.front().first, c.firstStep) << "switched on at " << c.switchedOnAt;
    }
}

TEST (MidiVoiceEngine, ArpeggiatorGateEndsTheVoiceGateOnTheSample)
{
    EngineFixture f;
    f.engine.setParameter (PitchSlots::index (PitchSlot::ArpState), 1.0f);
    f.engine.setParameter (PitchSlots::index (PitchSlot::ArpSyncMode), 2.0f);
    // Half of a 6000-sample step: the gate closes at sample 3000 and stays closed up to the next
    // step.
    f.engine.setParameter (PitchSlots::index (PitchSlot::ArpGate), 50.0f); // gate 50 %
    f.note (60, 100);
    std::vector<float> gate;
    for (int b = 0; b < 12; ++b)
    {
        f.block (500);
        const auto& voice = f.engine.getSynth().getVoice (0);
        gate.insert (gate.end(), voice.getGate(), voice.getGate() + 500);
    }
    EXPECT_EQ (gate[2999], 1.0f);
    EXPECT_EQ (gate[3000], 0.0f);
    EXPECT_EQ (gate[5999], 0.0f);
}

TEST (MidiVoiceEngine, SwitchingTheArpeggiatorOffLeavesNoStuckNote)
{
    EngineFixture f;
    f.engine.setParameter (PitchSlots::index (PitchSlot::ArpState), 1.0f);
    // With a gate of 400 a note outlasts four steps, so switching off must end a note that is
    // still sounding.
    f.engine.setParameter (PitchSlots::index (PitchSlot::ArpGate), 400.0f); // notes far longer than a step
    f.note (60, 100);
    f.collectTriggers (3000);
    f.note (60, 0);
    f.engine.setParameter (PitchSlots::index (PitchSlot::ArpState), 0.0f);
    f.collectTriggers (1000);
    for (int v = 0; v < PitchPolySynth::voiceCount; ++v)
        EXPECT_EQ (f.engine.getSynth().getVoice (v).currentNote.velocity, 0) << "voice " << v;
}

TEST (MidiVoiceEngine, ZeroHostTempoKeepsTheArpeggiatorRunning)
{
    EngineFixture f;
    f.engine.setParameter (PitchSlots::index (PitchSlot::ArpState), 1.0f);
    f.engine.setParameter (PitchSlots::index (PitchSlot::ArpSyncMode), 1.0f); // Sync: period from the tempo
    f.note (60, 100);
    f.collectTriggers (500);
    // Only the tempo drops to 0; the position still moves at 120 beats a minute.
    f.playHead.tempo = 0.0;
    const auto triggers = f.collectTriggers (6000 * 3);
    ASSERT_GE (triggers.size(), 2u);
    // The spacing stays 6000 samples, that of 120 beats a minute, even with the reported tempo at
    // 0.
    EXPECT_EQ (triggers[1].first - triggers[0].first, 6000);
}

TEST (MidiVoiceEngine, PitchWheelBendsEveryVoice)
{
    EngineFixture f;
    f.note (60, 100);
    f.collectTriggers (500);
    // Both data bytes at 0x7F give the largest bend. The expected pitch of 62 means two semitones
    // above note 60.
    const uint8_t bendUp[] = { 0xE0, 0x7F, 0x7F };
    f.kernel.handleMidiMessage (bendUp, 0, 0);
    // As with notes, the engine is told of the wheel separately from the message.
    f.engine.pitchWheelChanged();
    for (int b = 0; b < 10; ++b)
        f.block (512);
    EXPECT_NEAR (f.engine.getSynth().getVoice (0).getPitch()[511], 62.0f, 1.0e-4f);
}

TEST (MidiVoiceEngine, ModWheelFollowsItsCurveWithin20Milliseconds)
{
    EngineFixture f;
    const uint8_t wheel[] = { 0xB0, 1, 127 };
    f.kernel.handleMidiMessage (wheel, 0, 0);
    f.engine.modWheelChanged();
    // 480 samples are 10 ms at 48 kHz, halfway along the curve. After 960 more, 30 ms in all, the
    // wheel must stand at its full value.
    f.block (480);
    EXPECT_NEAR (f.engine.getSynth().getModWheel()[479], 0.5f, 0.01f);
    f.block (960);
    EXPECT_FLOAT_EQ (f.engine.getSynth().getModWheel()[959], 1.0f);
}

TEST (MidiVoiceEngine, BeatModeWithTheHostStoppedRunsFreeAtTheSyncedPeriod)
{
    EngineFixture f;
    f.playHead.isPlaying = false;
    f.engine.setParameter (PitchSlots::index (PitchSlot::ArpState), 1.0f);
    f.engine.setParameter (PitchSlots::index (PitchSlot::ArpSyncMode), 2.0f); // Beat
    f.note (60, 100);
    // 18100 samples allow steps at 0, 6000, 12000 and 18000. That is four triggers, each 6000
    // apart, though the position reported does not move.
    const auto triggers = f.collectTriggers (6000 * 3 + 100);
    ASSERT_EQ (triggers.size(), 4u);
    for (size_t k = 1; k < triggers.size(); ++k)
        EXPECT_EQ (triggers[k].first - triggers[k - 1].first, 6000);
}

TEST (MidiVoiceEngine, BeatSequencerPlaysTheSameWhetherTheHostBlockIsCutOrNot)
{
    // The processor cuts host blocks at note events; each piece gets the host block's
    // position and its own start inside it.
    const std::vector<std::vector<int>> cutPatterns { { 100 }, { 1, 2, 3 }, { 37, 255, 256, 500 }, { 511 } };
    for (const auto& cuts : cutPatterns)
    {
        EngineFixture whole, cut;
        whole.startBeatSequencer();
        cut.startBeatSequencer();

        float largestDifference = 0.0f, lowest = 1.0f, highest = -1.0f;
        for (int b = 0; b < 120; ++b)
        {
            const auto expected = whole.hostBlock (512, {});
            const auto actual = cut.hostBlock (512, cuts);
            for (size_t i = 0; i < expected.size(); ++i)
            {
                largestDifference = std::max (largestDifference, std::abs (expected[i] - actual[i]));
                lowest = std::min (lowest, expected[i]);
                highest = std::max (highest, expected[i]);
            }
        }
        // Only the first cut of each pattern is named when this fails.
        EXPECT_LT (largestDifference, 1.0e-5f) << "cut at " << cuts.front();
        // This check keeps the comparison meaningful: a sequencer that never moved would match
        // trivially.
        EXPECT_GT (highest - lowest, 1.0f) << "the steps ramp between -0.8 and +0.8";
    }
}

TEST (MidiVoiceEngine, BeatSequencerStandsStillWhileTheTransportStands)
{
    for (const std::vector<int>& cuts : { std::vector<int> {}, std::vector<int> { 200 } })
    {
        EngineFixture f;
        f.startBeatSequencer();
        f.playHead.isPlaying = true;
        for (int b = 0; b < 10; ++b)
            f.hostBlock (512, cuts);

        f.playHead.isPlaying = false; // the host keeps reporting where it stopped
        // This block is left out of the range, since the output is still gliding to the held
        // value.
        f.hostBlock (512, cuts);      // the 1 ms glide to the held value
        float lowest = 2.0f, highest = -2.0f;
        for (int b = 0; b < 60; ++b)
            for (float v : f.hostBlock (512, cuts))
            {
                lowest = std::min (lowest, v);
                highest = std::max (highest, v);
            }
        // Over the 60 stopped blocks that follow, the output must not move by more than a
        // millionth, with or without a cut.
        EXPECT_LT (highest - lowest, 1.0e-6f) << cuts.size() << " cuts";
    }
}
