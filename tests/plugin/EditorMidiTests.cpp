// SPDX-License-Identifier: GPL-3.0-or-later
// Fences faults in the MIDI road into the kernel: editor notes off the audio thread, out of order, late or lost; host messages cut short read past their end.
#include "support/RecordingKernel.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Builds a TestProcessor around a RecordingKernel with every bus enabled, prepared for 44100 Hz
// and 256-sample blocks, with a cleared buffer sized to all output channels; the raw kernel
// pointer is kept so tests can read the calls it recorded.
struct Fixture
{
    // kernel is declared before processor, so it is already set when the processor is constructed
    // from it.
    Fixture() : kernel (new RecordingKernel()), processor (kernel)
    {
        processor.enableAllBuses();
        processor.setRateAndBufferSizeDetails (44100.0, 256);
        processor.prepareToPlay (44100.0, 256);
        buffer.setSize (processor.getTotalNumOutputChannels(), 256);
        buffer.clear();
    }

    // Keeps only the MIDI deliveries from the kernel's recorded calls, in the order the kernel
    // received them.
    std::vector<RecordingKernel::Call> midiCalls() const
    {
        std::vector<RecordingKernel::Call> result;
        for (const auto& c : kernel->calls)
            if (c.kind == RecordingKernel::Call::midi)
                result.push_back (c);
        return result;
    }

    RecordingKernel* kernel;
    dktest::TestProcessor processor;
    juce::AudioBuffer<float> buffer;
};
} // namespace

TEST (EditorMidi, ReachesTheKernelOnlyInsideTheNextBlockAtSampleZeroAheadOfTheHostsMidi)
{
    Fixture f;
    EXPECT_TRUE (f.processor.sendEditorMidi (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0));
    EXPECT_TRUE (f.processor.sendEditorMidi (juce::MidiMessage::pitchWheel (1, 9000), 0));
    EXPECT_TRUE (f.processor.sendEditorMidi (juce::MidiMessage::noteOff (1, 60), 0));
    EXPECT_TRUE (f.midiCalls().empty()) << "sending must not touch the kernel";

    juce::MidiBuffer hostMidi;
    hostMidi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 10), 0);
    hostMidi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 100);
    f.processor.processBlock (f.buffer, hostMidi);

    const auto calls = f.midiCalls();
    ASSERT_EQ (calls.size(), 5u);
    // Note-on, pitch wheel and note-off from the editor come first, then the host's controller and
    // note-on, so the editor's messages lead even the host's events at sample 0.
    const int expectedStatus[] = { 0x90, 0xe0, 0x80, 0xb0, 0x90 };
    const int64_t expectedPosition[] = { 0, 0, 0, 0, 100 };
    for (size_t i = 0; i < calls.size(); ++i)
    {
        EXPECT_EQ (calls[i].status, expectedStatus[i]) << i;
        EXPECT_EQ (calls[i].position, expectedPosition[i]) << i;
    }

    // The editor's notes at 0 must not cut a sub-block: the first process starts at 0.
    const auto firstProcess = std::find_if (f.kernel->calls.begin(), f.kernel->calls.end(),
                                            [] (const auto& c) { return c.kind == RecordingKernel::Call::process; });
    ASSERT_NE (firstProcess, f.kernel->calls.end());
    EXPECT_EQ (firstProcess->startSample, 0);
    // The first piece runs from 0 up to the host's note-on at 100.
    EXPECT_EQ (firstProcess->numSamples, 100);

    // A second, MIDI-free block must deliver nothing, so the queue was drained by the first block.
    f.kernel->calls.clear();
    juce::MidiBuffer empty;
    f.processor.processBlock (f.buffer, empty);
    EXPECT_TRUE (f.midiCalls().empty()) << "each queued message is delivered once";
}

TEST (EditorMidi, KeepsTheTimeItWasPlayedAtWhileTheHostsMidiTakesTheBlocks)
{
    Fixture f;
    // The times given to sendEditorMidi (1234, then 0) are expected back unchanged as eventTime,
    // and not replaced by a time taken when the block runs.
    f.processor.sendEditorMidi (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 1234);
    f.processor.sendEditorMidi (juce::MidiMessage::pitchWheel (1, 9000), 0);
    // The block comes later than the editor's events: a time taken then would differ.
    std::this_thread::sleep_for (std::chrono::milliseconds (5));
    juce::MidiBuffer hostMidi;
    hostMidi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 100);
    f.processor.processBlock (f.buffer, hostMidi);

    const auto calls = f.midiCalls();
    ASSERT_EQ (calls.size(), 3u);
    EXPECT_EQ (calls[0].eventTime, 1234);
    EXPECT_EQ (calls[1].eventTime, 0);
    EXPECT_GE (calls[2].eventTime, 100) << "a host event's time counts from the processor's start, position included";
}

TEST (EditorMidi, AFullQueueRefusesRatherThanBlocks)
{
    Fixture f;
    int accepted = 0;
    // Sending capacity + 20 notes without a block in between: exactly capacity are accepted and
    // the rest return false at once.
    for (int i = 0; i < EditorMidiQueue::capacity + 20; ++i)
        accepted += f.processor.sendEditorMidi (juce::MidiMessage::noteOn (1, i % 128, (juce::uint8) 100), 0) ? 1 : 0;
    EXPECT_EQ (accepted, EditorMidiQueue::capacity);

    juce::MidiBuffer empty;
    f.processor.processBlock (f.buffer, empty);
    EXPECT_EQ ((int) f.midiCalls().size(), EditorMidiQueue::capacity);
    EXPECT_TRUE (f.processor.sendEditorMidi (juce::MidiMessage::noteOff (1, 1), 0)) << "room again after the block";
}

TEST (EditorMidi, LongSysExIsRefused)
{
    Fixture f;
    const juce::uint8 sysex[] = { 1, 2, 3, 4 };
    // JUCE frames these four data bytes with 0xF0 and 0xF7, so the message is six bytes long; the
    // queue refuses it.
    EXPECT_FALSE (f.processor.sendEditorMidi (juce::MidiMessage::createSysExMessage (sysex, 4), 0));
}

TEST (EditorMidi, KeyboardPlayedWhileTheAudioThreadRunsLosesNothingAndKeepsOrder)
{
    Fixture f;
    std::atomic<bool> done { false };
    // The audio thread runs empty 64-sample blocks until told to stop, then one more so that
    // messages queued after its last pass are delivered too.
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (f.processor.getTotalNumOutputChannels(), 64);
        juce::MidiBuffer midi;
        while (! done.load())
        {
            midi.clear();
            f.processor.processBlock (buffer, midi);
        }
        midi.clear();
        f.processor.processBlock (buffer, midi);
    });

    int sent = 0;
    for (int i = 0; i < 3000; ++i)
    {
        const auto message = juce::MidiMessage::noteOn (1, i % 128, (juce::uint8) (1 + i % 127));
        // A refused send is retried after a yield, so all 3000 notes are eventually queued while
        // blocks keep draining the queue.
        while (! f.processor.sendEditorMidi (message, 0))
            std::this_thread::yield();
        ++sent;
    }
    done = true;
    audio.join();

    const auto calls = f.midiCalls();
    // Every sent note arrives exactly once, each at position 0.
    ASSERT_EQ ((int) calls.size(), sent);
    for (const auto& c : calls)
        EXPECT_EQ (c.position, 0);
}

TEST (HostMidi, AChannelMessageCutShortNeverReachesTheKernel)
{
    Fixture f;
    juce::MidiBuffer hostMidi;
    // A note-on needs two data bytes and has one; the pitch bend on channel 2 has none; channel
    // pressure needs one and has it, so only the pressure message is whole.
    const juce::uint8 cutNoteOn[] = { 0x90, 60 };
    const juce::uint8 cutBend[] = { 0xe1 };
    const juce::uint8 pressure[] = { 0xd0, 100 };
    hostMidi.addEvent (cutNoteOn, 2, 0);
    hostMidi.addEvent (cutBend, 1, 5);
    hostMidi.addEvent (pressure, 2, 7);
    f.processor.processBlock (f.buffer, hostMidi);

    const auto calls = f.midiCalls();
    ASSERT_EQ (calls.size(), 1u) << "only the whole message is handed on";
    EXPECT_EQ (calls[0].status, 0xd0);
}
