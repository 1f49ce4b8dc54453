// SPDX-License-Identifier: GPL-3.0-or-later
// Fences MIDI decoding faults: notes lost or invented, expression values on the wrong channel or scale, hooks not fired.
#include "core/kernel/MidiKernel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Every hook appends its own name to log, so a test can check which hooks fired and in what order.
// send wraps three bytes into one message for handleMidiMessage.
class RecordingKernel : public MidiKernel
{
public:
    void reset() override { log.push_back ("reset"); }
    void setParameter (int, float) override {}

    void noteOnReceived (int64_t) override { log.push_back ("noteOn"); }
    void noteOffReceived (int64_t) override { log.push_back ("noteOff"); }
    void noteOffVelocityChanged() override { log.push_back ("offVelocity"); }
    void pitchWheelChanged() override { log.push_back ("pitchWheel"); }
    void notePitchBendChanged() override { log.push_back ("noteBend"); }
    void slideChanged() override { log.push_back ("slide"); }
    void pressureChanged() override { log.push_back ("pressure"); }
    void controller75Changed() override { log.push_back ("cc75"); }
    void modWheelChanged() override { log.push_back ("modWheel"); }
    void controller113Changed() override { log.push_back ("cc113"); }
    void controller114Changed() override { log.push_back ("cc114"); }
    void notesChanged() override { log.push_back ("notes"); }

    void send (uint8_t status, uint8_t d1, uint8_t d2 = 0)
    {
        const uint8_t bytes[3] = { status, d1, d2 };
        handleMidiMessage (bytes, 0, 0);
    }

    // Tests whether the hook fired at least once since log was last cleared.
    bool logged (const std::string& hook) const { return std::find (log.begin(), log.end(), hook) != log.end(); }

    std::vector<std::string> log;
};

// Copies the held notes into a vector so they can be compared with a whole expected list.
std::vector<int> held (const MidiKernel& k)
{
    return { k.notesState.held.begin(), k.notesState.held.end() };
}

struct NoteCase
{
    const char* name;
    std::vector<std::array<uint8_t, 3>> messages;
    std::vector<int> expectedHeld;
    int velocityOfFirst; // -1: no record expected
    // Expected off velocity on channel 0 after the last message, scaled so that 127 gives 1.0.
    float noteOffVelocityChannel0;
};
} // namespace

TEST (MidiKernelDecode, NoteTable)
{
    // Each case feeds its messages into a fresh kernel and then checks the held notes, the first
    // record and the channel 0 off velocity. Data bytes above 127 make the whole message be
    // dropped, and a note-off for a note that is not held leaves the held set alone.
    const std::vector<NoteCase> cases = {
        { "note-on holds the note", { { 0x90, 60, 100 } }, { 60 }, 100, 0.0f },
        { "note-off releases it", { { 0x90, 60, 100 }, { 0x80, 60, 127 } }, {}, -1, 1.0f },
        { "note-on velocity 0 is a note-off", { { 0x90, 60, 100 }, { 0x90, 60, 0 } }, {}, -1, 0.0f },
        { "velocity-0 note-on leaves off velocity at 0", { { 0x90, 60, 100 }, { 0x80, 61, 64 }, { 0x90, 60, 0 } }, {}, -1, 0.0f },
        { "note byte above 127 is ignored", { { 0x90, 200, 100 } }, {}, -1, 0.0f },
        { "velocity byte above 127 is ignored", { { 0x90, 60, 128 } }, {}, -1, 0.0f },
        { "note-off with a byte above 127 is ignored", { { 0x90, 60, 100 }, { 0x80, 60, 200 } }, { 60 }, 100, 0.0f },
        { "note-off of a note never held changes nothing held", { { 0x90, 60, 100 }, { 0x80, 62, 0 } }, { 60 }, 100, 0.0f },
        { "another channel's note-on keeps its channel", { { 0x93, 48, 1 } }, { 48 }, 1, 0.0f },
    };

    for (const auto& c : cases)
    {
        RecordingKernel k;
        for (const auto& m : c.messages)
            k.send (m[0], m[1], m[2]);

        EXPECT_EQ (held (k), c.expectedHeld) << c.name;
        if (c.velocityOfFirst >= 0)
        {
            // ASSERT ends this test at once, so records[0] is never read when there are no
            // records.
            ASSERT_FALSE (k.notesState.records.empty()) << c.name;
            EXPECT_EQ (k.notesState.records[0].velocity, c.velocityOfFirst) << c.name;
            EXPECT_EQ (k.notesState.records[0].sampleOffset, 0) << c.name;
        }
        else
        {
            EXPECT_TRUE (k.notesState.records.empty()) << c.name;
        }
        // In the fourth case an earlier note-off carried 64, yet the final value expected on
        // channel 0 is 0 after the velocity-0 note-on.
        EXPECT_FLOAT_EQ (k.noteOffVelocity[0], c.noteOffVelocityChannel0) << c.name;
    }
}

TEST (MidiKernelDecode, NoteMessagesRaiseTheNotesChangedFlagAndHooks)
{
    RecordingKernel k;
    k.send (0x90, 60, 100);
    EXPECT_TRUE (k.midiNotesChanged);
    EXPECT_TRUE (k.logged ("noteOn"));
    EXPECT_EQ (k.notesState.records[0].channel, 0);

    k.midiNotesChanged = false;
    k.log.clear();
    k.send (0x80, 60, 64);
    EXPECT_TRUE (k.midiNotesChanged);
    // A note-off fires noteOff before offVelocity. The velocity is scaled by 127, so 64 gives
    // 64/127.
    EXPECT_EQ (k.log, (std::vector<std::string> { "noteOff", "offVelocity" }));
    EXPECT_FLOAT_EQ (k.noteOffVelocity[0], 64.0f / 127.0f);
}

TEST (MidiKernelDecode, NoteOnResetsTheChannelExpressionFirst)
{
    RecordingKernel k;
    k.send (0x92, 60, 100);
    // Controller 75 is sent while the note is held because it is ignored on a channel with no held
    // notes.
    k.send (0xb2, 75, 127);
    k.send (0x82, 60, 100);
    ASSERT_FLOAT_EQ (k.controller75[2], 1.0f);
    ASSERT_GT (k.noteOffVelocity[2], 0.0f);

    k.log.clear();
    k.send (0x92, 62, 100);
    EXPECT_EQ (k.controller75[2], 0.0f);
    EXPECT_EQ (k.noteOffVelocity[2], 0.0f);
    // A note-on first clears controller 75 and the off velocity on its channel and fires cc75,
    // offVelocity and slide, and only then fires noteOn.
    EXPECT_EQ (k.log, (std::vector<std::string> { "cc75", "offVelocity", "slide", "noteOn" }));
}

TEST (MidiKernelDecode, VelocityCurve)
{
    RecordingKernel k;
    k.send (0x90, 60, 37);
    EXPECT_EQ (k.notesState.records.back().velocity, 37) << "curve 0 keeps the velocity";

    // A curve of 0.95 lowers middle velocities, but keeps 1 at 1 and 127 at 127, so the ends of
    // the range never move.
    k.noteOnVelocityCurve = 0.95f;
    k.send (0x90, 61, 1);
    EXPECT_EQ (k.notesState.records.back().velocity, 1) << "a strong curve never gives 0";
    k.send (0x90, 62, 64);
    EXPECT_LT (k.notesState.records.back().velocity, 64);
    EXPECT_GE (k.notesState.records.back().velocity, 1);
    k.send (0x90, 63, 127);
    EXPECT_EQ (k.notesState.records.back().velocity, 127);
}

TEST (MidiKernelDecode, PitchBendChannel1UsesTheHighByteOnly)
{
    struct Case
    {
        uint8_t lsb, msb;
        float expected;
    };
    // Only the high byte counts: lsb 127 at msb 64 still gives 0. The scale is uneven, dividing by
    // 64 below the centre and by 63 above it, so 0 gives -1, 32 gives -0.5, 127 gives +1 and 96
    // gives 32/63.
    for (const auto& c : { Case { 0, 64, 0.0f }, Case { 127, 64, 0.0f }, Case { 0, 127, 1.0f }, Case { 0, 0, -1.0f },
                           Case { 0, 32, -0.5f }, Case { 0, 96, 32.0f / 63.0f } })
    {
        RecordingKernel k;
        k.send (0xe0, c.lsb, c.msb);
        EXPECT_FLOAT_EQ (k.pitchWheel, c.expected) << (int) c.msb;
        EXPECT_TRUE (k.logged ("pitchWheel"));
        EXPECT_FALSE (k.logged ("noteBend"));
    }
}

TEST (MidiKernelDecode, PerNoteBendOnChannels2To16)
{
    struct Case
    {
        uint8_t status, lsb, msb;
        float expected;
    };
    // The full 14-bit value counts, scaled to ±48 around 8192. For example 0x7f7f = 16383 gives
    // (16383 − 8192)/8192·48 ≈ 47.994, and 0x3000 gives 24. The bend must land only on its own
    // channel's slot.
    for (const auto& c : { Case { 0xe1, 0x00, 0x40, 0.0f }, Case { 0xe1, 0x7f, 0x7f, 47.994140625f },
                           Case { 0xef, 0x00, 0x00, -48.0f }, Case { 0xe5, 0x00, 0x60, 24.0f } })
    {
        RecordingKernel k;
        k.send (c.status, c.lsb, c.msb);
        const auto channel = (size_t) (c.status & 0x0f);
        EXPECT_NEAR (k.notePitchBend[channel], c.expected, 1.0e-4f);
        EXPECT_EQ (k.pitchWheel, 0.0f) << "a per-note bend is not the pitch wheel";
        EXPECT_TRUE (k.logged ("noteBend"));
        for (size_t other = 0; other < 16; ++other)
        {
            if (other != channel)
            {
                EXPECT_EQ (k.notePitchBend[other], 0.0f);
            }
        }
    }
}

TEST (MidiKernelDecode, ChannelPressureIsSquared)
{
    RecordingKernel k;
    k.send (0xd4, 127);
    EXPECT_FLOAT_EQ (k.pressure[4], 1.0f);
    k.send (0xd4, 64);
    // Pressure is squared after scaling by 127, so 64 gives about 0.254, not 0.504.
    EXPECT_NEAR (k.pressure[4], (64.0 / 127.0) * (64.0 / 127.0), 1.0e-6);
    EXPECT_EQ (k.pressure[0], 0.0f);
    EXPECT_TRUE (k.logged ("pressure"));
}

TEST (MidiKernelDecode, SustainThresholdIsHalfway)
{
    struct Case
    {
        uint8_t value;
        bool on;
    };
    // 64 is the first value that counts as pressed. Every sustain message raises midiNotesChanged,
    // whatever its value.
    for (const auto& c : { Case { 0, false }, Case { 63, false }, Case { 64, true }, Case { 127, true } })
    {
        RecordingKernel k;
        k.send (0xb0, 64, c.value);
        EXPECT_EQ (k.notesState.sustain, c.on) << (int) c.value;
        EXPECT_TRUE (k.midiNotesChanged);
    }
}

TEST (MidiKernelDecode, SustainHoldsAReleasedNoteUntilThePedalDrops)
{
    RecordingKernel k;
    k.send (0x90, 60, 100);
    k.send (0xb0, 64, 127);
    k.send (0x80, 60, 0);
    ASSERT_EQ (held (k), (std::vector<int> { 60 }));
    EXPECT_TRUE (k.notesState.records[0].released);
    // 70 is still at or above 64, so the released note stays held. Only 10 lets it go.
    k.send (0xb0, 64, 70);
    EXPECT_EQ (held (k), (std::vector<int> { 60 })) << "still above the threshold";
    k.send (0xb0, 64, 10);
    EXPECT_TRUE (held (k).empty());
}

TEST (MidiKernelDecode, SlideAbsolute)
{
    RecordingKernel k;
    k.send (0xb3, 74, 127);
    EXPECT_FLOAT_EQ (k.slide[3], 1.0f);
    k.send (0xb3, 74, 0);
    EXPECT_FLOAT_EQ (k.slide[3], 0.0f);
    EXPECT_TRUE (k.logged ("slide"));
}

// In relative mode each note-on takes the raw value as its zero, and later values give twice the
// change over 127. So 80 gives 32/127, and 127 gives 126/127 ≈ 0.992. 0 would give -128/127 and is
// clamped to -1.
TEST (MidiKernelDecode, SlideRelativeFollowsTwiceTheMovementSinceNoteOn)
{
    RecordingKernel k;
    k.slideMode = true;
    k.send (0xb1, 74, 64);
    k.send (0x91, 60, 100);
    EXPECT_EQ (k.slide[1], 0.0f) << "each note-on starts at 0";

    k.send (0xb1, 74, 80);
    EXPECT_NEAR (k.slide[1], (80.0 - 64.0) / 127.0 * 2.0, 1.0e-6);
    k.send (0xb1, 74, 32);
    EXPECT_NEAR (k.slide[1], (32.0 - 64.0) / 127.0 * 2.0, 1.0e-6);
    k.send (0xb1, 74, 127);
    EXPECT_FLOAT_EQ (k.slide[1], 0.992126f);
    k.send (0xb1, 74, 0);
    EXPECT_FLOAT_EQ (k.slide[1], -1.0f) << "clamped";

    // The zero is now the last raw value, 0, so 10 gives 20/127.
    k.send (0x91, 62, 100);
    EXPECT_EQ (k.slide[1], 0.0f);
    k.send (0xb1, 74, 10);
    EXPECT_NEAR (k.slide[1], 20.0 / 127.0, 1.0e-6) << "measured from the last raw slide at the note-on";
}

TEST (MidiKernelDecode, ModWheelAndSpareControllers)
{
    RecordingKernel k;
    // Controllers 113 and 114 are bipolar, so 0 gives -1 and 127 gives +1. Controller 7 fires no
    // hook at all.
    k.send (0xb0, 1, 127);
    EXPECT_FLOAT_EQ (k.modWheel, 1.0f);
    k.send (0xb5, 113, 0);
    EXPECT_FLOAT_EQ (k.controller113, -1.0f);
    k.send (0xb5, 114, 127);
    EXPECT_FLOAT_EQ (k.controller114, 1.0f);
    k.send (0xb0, 7, 100);
    EXPECT_EQ (k.log, (std::vector<std::string> { "modWheel", "cc113", "cc114" }));
}

TEST (MidiKernelDecode, Controller75OnlyOnAChannelWithHeldNotes)
{
    RecordingKernel k;
    // Without a held note on channel 2 the value is dropped and no hook fires. Once a note is
    // held, 0 gives -1.
    k.send (0xb2, 75, 127);
    EXPECT_EQ (k.controller75[2], 0.0f);
    EXPECT_FALSE (k.logged ("cc75"));

    k.send (0x92, 60, 100);
    k.send (0xb2, 75, 0);
    EXPECT_FLOAT_EQ (k.controller75[2], -1.0f);
}

TEST (MidiKernelDecode, DamagedControllerDataIsIgnored)
{
    RecordingKernel k;
    // Each message has a data byte above 127 and is dropped whole, with no value change and no
    // hook.
    k.send (0xb0, 1, 200);
    k.send (0xd0, 250);
    k.send (0xe0, 0, 255);
    EXPECT_EQ (k.modWheel, 0.0f);
    EXPECT_EQ (k.pressure[0], 0.0f);
    EXPECT_EQ (k.pitchWheel, 0.0f);
    EXPECT_TRUE (k.log.empty());
}

TEST (MidiKernelDecode, OtherMessagesAreDropped)
{
    RecordingKernel k;
    // Program change, polyphonic aftertouch and a one-byte system message are decoded to nothing
    // and leave midiNotesChanged untouched.
    k.send (0xc0, 5);
    k.send (0xa0, 60, 100);
    k.send (0xf8, 0);
    EXPECT_TRUE (k.log.empty());
    EXPECT_FALSE (k.midiNotesChanged);
}

TEST (MidiKernelProcess, NoteChangesReachTheHooksOnceOnBusZero)
{
    RecordingKernel k;
    k.send (0x90, 60, 100);
    k.log.clear();

    // The last argument is the bus. Only bus 0 dispatches the hooks, and bus 1 leaves
    // midiNotesChanged set for bus 0.
    k.process (64, 0, 1);
    EXPECT_TRUE (k.log.empty()) << "only bus 0 dispatches";

    k.process (64, 0, 0);
    // Dispatch fires notes, noteBend, pressure and slide in that order and then clears the flag.
    // The second process call, with no new messages, fires nothing.
    EXPECT_EQ (k.log, (std::vector<std::string> { "notes", "noteBend", "pressure", "slide" }));
    EXPECT_FALSE (k.midiNotesChanged);

    k.log.clear();
    k.process (64, 0, 0);
    EXPECT_TRUE (k.log.empty());
}

TEST (MidiKernelProcess, AllNotesOffClearsAndResets)
{
    RecordingKernel k;
    k.send (0xb0, 64, 127);
    k.send (0x90, 60, 100);
    k.midiNotesChanged = false;
    // allNotesOff clears the held notes and the pedal, sets midiNotesChanged and calls reset. The
    // flag is cleared first to show that allNotesOff sets it itself.
    k.allNotesOff();
    EXPECT_TRUE (held (k).empty());
    EXPECT_FALSE (k.notesState.sustain);
    EXPECT_TRUE (k.midiNotesChanged);
    EXPECT_TRUE (k.logged ("reset"));
}

namespace
{
// acceptsMidi returning false makes the kernel ignore incoming messages, so no notes are held and
// no hooks fire.
class DeafKernel : public RecordingKernel
{
public:
    bool acceptsMidi() const override { return false; }
};
} // namespace

TEST (MidiKernelProcess, AKernelThatTakesNoMidiIgnoresIt)
{
    DeafKernel k;
    k.send (0x90, 60, 100);
    EXPECT_TRUE (held (k).empty());
    EXPECT_TRUE (k.log.empty());
}

TEST (MidiKernelProcess, KeyPositionUsesTheKernelsKeyboardCurve)
{
    RecordingKernel k;
    // With a curve of 0.5, note 90 lands strictly between 0 and 0.5.
    k.keyboardCurve = 0.5f;
    k.send (0x90, 90, 100);
    EXPECT_LT (k.notesState.records[0].keyPosition, 0.5f);
    EXPECT_GT (k.notesState.records[0].keyPosition, 0.0f);
}
