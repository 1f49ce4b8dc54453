// Fences editor work reaching the audio thread: the strip fed through a pointer the editor
// may delete, listeners that allocate or look ids up, and opening, playing or closing the
// editor while blocks run (also run under ThreadSanitizer with DK_TSAN).
#include "core/params/PitchSlots.h"
#include "../support/UiHarness.h"

#include "core/processor/PitchProcessor.h"
#include "editor/PitchEditor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

struct Blocks
{
    explicit Blocks (PitchProcessor& p) : processor (p)
    {
        processor.setRateAndBufferSizeDetails (rate, block);
        processor.prepareToPlay (rate, block);
    }

    /** One block with the given MIDI at sample 0. */
    void run (std::initializer_list<juce::MidiMessage> messages = {})
    {
        juce::MidiBuffer midi;
        for (const auto& m : messages)
            midi.addEvent (m, 0);
        buffer.clear();
        processor.processBlock (buffer, midi);
    }

    PitchProcessor& processor;
    juce::AudioBuffer<float> buffer { 28, block };
};
} // namespace

TEST (EditorThreads, TheStripShowsWhatTheProcessorKeptOnTheNextTick)
{
    PitchProcessor processor;
    Blocks blocks (processor);

    // Kept by the processor itself, with or without an editor.
    blocks.run ({ juce::MidiMessage::noteOn (1, 60, 0.8f) });
    EXPECT_TRUE (processor.getPerformanceMarks().isHeld (60, false));

    auto editor = std::make_unique<PitchEditor> (processor);
    editor->setVisible (true);
    auto& keys = *editor->performanceView->keyboard;
    editor->timerCallback();
    EXPECT_TRUE (keys.getKey (60)->inputNote.load()) << "a note held before the editor opened shows";

    blocks.run ({ juce::MidiMessage::noteOff (1, 60), juce::MidiMessage::noteOn (1, 64, 0.5f),
                  juce::MidiMessage::pitchWheel (1, 16383) });
    EXPECT_TRUE (keys.getKey (60)->inputNote.load()) << "nothing changes before the tick";
    editor->timerCallback();
    EXPECT_FALSE (keys.getKey (60)->inputNote.load());
    EXPECT_TRUE (keys.getKey (64)->inputNote.load());
    EXPECT_NEAR (editor->performanceView->pitchWheel->slider.getValue(), 1.0, 1.0e-3);
    EXPECT_EQ (processor.getMidiDelegate(), nullptr) << "no editor object is reachable from the audio thread";

    // A key played with the mouse reaches the engine through the processor's queue.
    dktest::MouseSim mouse (*keys.getKey (67));
    mouse.down ({ 3.0f, 3.0f });
    blocks.run();
    EXPECT_TRUE (processor.getPerformanceMarks().isHeld (67, false));
    mouse.up ({ 3.0f, 3.0f });
    blocks.run();
    EXPECT_FALSE (processor.getPerformanceMarks().isHeld (67, false));
}

TEST (EditorThreads, ListenersDoIntegerWorkOnly)
{
    ASSERT_EQ (dktest::countProbeAllocation(), 1);
    PitchProcessor processor;
    auto editor = std::make_unique<PitchEditor> (processor);

    dktest::startCountingAllocations();
    for (int i = 0; i < 1000; ++i)
        for (auto slot : { PitchSlot::TuneCorrection, PitchSlot::Voice1PitchShiftingMode, PitchSlot::Lfo1SyncMode,
                           PitchSlot::Lfo1State, PitchSlot::SequencerState, PitchSlot::SequencerLength,
                           PitchSlot::SequencerGridSnap, PitchSlot::SequencerStepsPerBeat, PitchSlot::SequencerRandomness,
                           PitchSlot::OutputGain })
            editor->parameterValueChanged (PitchSlots::index (slot), (float) (i % 3));
    EXPECT_EQ (dktest::stopCountingAllocations(), 0);
}

TEST (EditorThreads, OpeningPlayingAndClosingWhileBlocksRun)
{
    PitchProcessor processor;
    Blocks blocks (processor);
    std::atomic<bool> running { true };
    std::thread audio ([&] {
        int n = 0;
        while (running.load())
        {
            const int note = 48 + (n++ % 24);
            blocks.run ({ juce::MidiMessage::noteOn (1, note, 0.7f), juce::MidiMessage::pitchWheel (1, n % 16384),
                          juce::MidiMessage::controllerEvent (1, 1, n % 128) });
            blocks.run ({ juce::MidiMessage::noteOff (1, note) });
        }
    });
    std::thread automation ([&] {
        auto& state = processor.getParameterState();
        auto* voiceMode = state.getParameter ("Voice1PitchShiftingMode");
        auto* tune = state.getParameter ("TuneCorrection");
        for (int i = 0; running.load(); ++i)
        {
            voiceMode->setValueNotifyingHost ((float) (i & 1));
            tune->setValueNotifyingHost ((i & 2) != 0 ? 1.0f : 0.0f);
            std::this_thread::yield();
        }
    });

    for (int round = 0; round < 4; ++round)
    {
        auto editor = std::make_unique<PitchEditor> (processor);
        editor->setVisible (true);
        for (int tick = 0; tick < 20; ++tick)
        {
            editor->timerCallback();
            dktest::MouseSim (*editor->performanceView->keyboard->getKey (60 + tick % 12)).click ({ 2.0f, 2.0f });
        }
        editor.reset();
    }

    running = false;
    audio.join();
    automation.join();
    SUCCEED();
}
