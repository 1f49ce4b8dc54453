// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the on-screen keyboard and wheels as an instrument: wrong MIDI bytes, MIDI sent into the kernel from the message thread instead of through the processor's queue, notes that never sound, and notes left hanging when the editor closes.
#include "core/processor/PitchProcessor.h"
#include "support/TestSignals.h"
#include "support/UiHarness.h"
#include "views/PerformanceMidiSender.h"
#include "views/PerformanceView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
struct RecordingSink : EditorMidiSink
{
    bool sendEditorMidi (const juce::MidiMessage& m, int64_t eventTime) override
    {
        times.push_back (eventTime);
        const auto* d = m.getRawData();
        juce::String s;
        for (int i = 0; i < m.getRawDataSize(); ++i)
            s << juce::String::toHexString ((int) d[i]).paddedLeft ('0', 2) << (i + 1 < m.getRawDataSize() ? " " : "");
        sent.add (s);
        return true;
    }

    juce::StringArray sent;
    std::vector<int64_t> times;
};

constexpr int firstMidiBus = 5; // "MIDI Voice 1"

double rmsOf (const juce::AudioBuffer<float>& buffer, int channel)
{
    return buffer.getRMSLevel (channel, 0, buffer.getNumSamples());
}
} // namespace

TEST (PerformanceMidi, KeysAndWheelsSendChannelOneMessages)
{
    RecordingSink sink;
    PerformanceMidiSender sender (sink);

    sender.keyboardKeyPressed (60);
    sender.keyboardKeyReleased (60);
    struct Wheel
    {
        int index;
        float value;
        const char* bytes;
    };
    const Wheel wheels[] = {
        { 0, 1.0f, "e0 7f 7f" },
        { 0, 0.0f, "e0 00 00" },
        { 0, 0.5f, "e0 00 40" },
        { 1, 1.0f, "b0 01 7f" },
        { 1, 0.0f, "b0 01 00" },
        { 1, 0.5f, "b0 01 40" },
    };
    for (const auto& w : wheels)
        sender.wheelMoved (w.index, w.value);

    juce::StringArray expected { "90 3c 64", "80 3c 00" };
    for (const auto& w : wheels)
        expected.add (w.bytes);
    EXPECT_EQ (sink.sent, expected);
}

TEST (PerformanceMidi, KeysCarryTheTimeTheyWerePlayedAtAndWheelsTimeZero)
{
    RecordingSink sink;
    PerformanceMidiSender sender (sink);
    sender.keyboardKeyPressed (60);
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    sender.keyboardKeyReleased (60);
    sender.wheelMoved (0, 0.3f);
    sender.wheelMoved (1, 0.3f);

    // Tenths of a millisecond since the sender was built.
    ASSERT_EQ (sink.times.size(), 4u);
    EXPECT_GE (sink.times[0], 0);
    EXPECT_LT (sink.times[0], 10000);
    EXPECT_GE (sink.times[1] - sink.times[0], 190);
    EXPECT_EQ (sink.times[2], 0);
    EXPECT_EQ (sink.times[3], 0);
}

TEST (PerformanceMidi, GoingAwayReleasesEveryHeldKeyOnce)
{
    RecordingSink sink;
    {
        PerformanceMidiSender sender (sink);
        PerformanceView strip (&sender, &sender);
        dktest::MouseSim (*strip.keyboard->getKey (62)).down ({ 2, 20 });
        sender.keyboardKeyPressed (67); // held by some other path, still released at the end
        EXPECT_TRUE (sender.isHolding (62));
    }
    EXPECT_EQ (sink.sent, juce::StringArray ({ "90 3e 64", "90 43 64", "80 3e 00", "80 43 00" }));
}

namespace
{
/** The plug-in over a sung input, run block by block without host MIDI. */
struct PlayedProcessor
{
    static constexpr double rate = 48000.0;
    static constexpr int block = 512;

    PlayedProcessor()
    {
        processor.setRateAndBufferSizeDetails (rate, block);
        processor.prepareToPlay (rate, block);
    }

    /** Runs count blocks; the loudest block's level on the first MIDI voice bus. */
    double runBlocks (int count)
    {
        double loudest = 0.0;
        for (int b = 0; b < count; ++b, position += (size_t) block)
        {
            buffer.clear();
            for (int c = 0; c < processor.getTotalNumInputChannels(); ++c)
                buffer.copyFrom (c, 0, input.data() + position, block);
            midi.clear();
            processor.processBlock (buffer, midi);
            loudest = std::max (loudest, rmsOf (processor.getBusBuffer (buffer, false, firstMidiBus), 0));
        }
        return loudest;
    }

    PitchProcessor processor;
    const std::vector<float> input = dktest::voiceLike (196.0, rate, (size_t) rate * 3);
    juce::AudioBuffer<float> buffer { juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), block };
    juce::MidiBuffer midi;
    size_t position = 0;
};
} // namespace

TEST (PerformanceMidi, AClickedKeySoundsOnTheFirstMidiVoiceBusThroughTheProcessorsQueue)
{
    PlayedProcessor p;
    PerformanceMidiSender sender (p.processor);
    PerformanceView strip (&sender, &sender);
    p.processor.setMidiDelegate (&strip);

    EXPECT_LT (p.runBlocks (10), 1.0e-4) << "no note, no MIDI voice";

    auto& key = *strip.keyboard->getKey (64);
    dktest::MouseSim mouse (key);
    mouse.down ({ 2, 20 });
    EXPECT_GT (p.runBlocks (40), 0.01) << "the clicked key plays the first MIDI voice";

    // The processor reports the note it took in back to the strip, on its own flag.
    strip.refresh();
    EXPECT_TRUE (key.inputNote.load());
    EXPECT_TRUE (key.mouseHeld);

    mouse.up ({ 2, 20 });
    p.runBlocks (60);
    EXPECT_LT (p.runBlocks (10), 1.0e-3) << "the released key falls silent";
    EXPECT_FALSE (key.inputNote.load());

    p.processor.setMidiDelegate (nullptr);
}

TEST (PerformanceMidi, ClosingTheEditorMidPressSilencesTheNote)
{
    PlayedProcessor p;
    {
        PerformanceMidiSender sender (p.processor);
        PerformanceView strip (&sender, &sender);
        p.processor.setMidiDelegate (&strip);
        dktest::MouseSim (*strip.keyboard->getKey (60)).down ({ 2, 20 });
        EXPECT_GT (p.runBlocks (30), 0.01);
        p.processor.setMidiDelegate (nullptr);
    }
    p.runBlocks (60);
    EXPECT_LT (p.runBlocks (10), 1.0e-3) << "a note left hanging by the closed editor";
}

TEST (PerformanceMidi, StripsComeAndGoWhileTheAudioThreadReportsNotes)
{
    PitchProcessor processor;
    const int block = 256;
    processor.setRateAndBufferSizeDetails (48000.0, block);
    processor.prepareToPlay (48000.0, block);

    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), block);
        juce::MidiBuffer midi;
        for (int i = 0; ! stop; ++i)
        {
            buffer.clear();
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 40 + i % 40, (juce::uint8) 90), 0);
            midi.addEvent (juce::MidiMessage::noteOff (1, 40 + (i + 20) % 40), 10);
            midi.addEvent (juce::MidiMessage::pitchWheel (1, (i * 97) % 16384), 20);
            processor.processBlock (buffer, midi);
        }
    });

    // Each strip is taken off the processor before it goes, as the editor does; a report
    // that reached a deleted strip would write into freed memory.
    for (int i = 0; i < 200; ++i)
    {
        auto strip = std::make_unique<PerformanceView> (nullptr, nullptr);
        processor.setMidiDelegate (strip.get());
        std::this_thread::yield();
        strip->refresh();
        processor.setMidiDelegate (nullptr);
        strip.reset();
    }
    stop = true;
    audio.join();
    SUCCEED();
}
