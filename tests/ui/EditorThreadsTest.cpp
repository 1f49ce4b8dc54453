// SPDX-License-Identifier: GPL-3.0-or-later
// Fences editor work reaching the audio thread: the strip fed through a pointer the editor
// may delete, listeners that allocate or look ids up, listeners that touch what the message
// thread draws, lays out or edits, and opening, playing or closing the editor while blocks
// run (also run under ThreadSanitizer with DK_TSAN).
#include "core/params/PitchSlots.h"
#include "../support/UiHarness.h"

#include "containers/CurveSequencerContainer.h"
#include "containers/EnvelopeContainers.h"
#include "core/params/Parameter.h"
#include "core/processor/PitchProcessor.h"
#include "editor/PitchEditor.h"
#include "support/AllocationCounter.h"
#include "views/DoubleFilterView.h"
#include "views/FilterResponse.h"
#include "views/LayoutMetrics.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Sample rate used both for the processor's details and for prepareToPlay.
constexpr double rate = 48000.0;
constexpr int block = 256;

// Drives the processor as a host would, one block at a time, on whichever thread calls run.
struct Blocks
{
    explicit Blocks (PitchProcessor& p) : processor (p)
    {
        // Rate and block size are set before prepareToPlay so that preparation sees the same
        // values it is given.
        processor.setRateAndBufferSizeDetails (rate, block);
        processor.prepareToPlay (rate, block);
    }

    /** One block with the given MIDI at sample 0. */
    void run (std::initializer_list<juce::MidiMessage> messages = {})
    {
        juce::MidiBuffer midi;
        for (const auto& m : messages)
            midi.addEvent (m, 0);
        // Cleared each time, so every block starts from silence and no output from the block
        // before is fed back in.
        buffer.clear();
        processor.processBlock (buffer, midi);
    }

    PitchProcessor& processor;
    // Twenty-eight channels of one block each; the same buffer is reused by every run.
    juce::AudioBuffer<float> buffer { 28, block };
};

/** Calls work on a second thread, over and over, until it goes out of scope. */
struct Meanwhile
{
    // Work is copied into the thread's lambda and called with a count that rises by one per call,
    // so it can alternate values with i & 1 or i % n.
    template <typename Work>
    explicit Meanwhile (Work work)
        : thread ([this, work] {
              // running is checked before each call, so once it turns false at most the call
              // already under way finishes.
              for (int i = 0; running.load(); ++i)
                  work (i);
          })
    {
    }

    // Stops the loop and joins, so the work never outlives the objects it captured by reference in
    // the caller's scope.
    ~Meanwhile()
    {
        running = false;
        thread.join();
    }

    // Declared before thread, so it is initialised before the thread starts and reads it.
    std::atomic<bool> running { true };
    std::thread thread;
};
} // namespace

TEST (EditorThreads, TheStripShowsWhatTheProcessorKeptOnTheNextTick)
{
    PitchProcessor processor;
    Blocks blocks (processor);

    // Kept by the processor itself, with or without an editor.
    blocks.run ({ juce::MidiMessage::noteOn (1, 60, 0.8f) });
    EXPECT_TRUE (processor.getPerformanceMarks().isHeld (60, false));

    // The editor is made after the note-on block, so the first tick must read what the processor
    // kept rather than anything the editor saw arrive.
    auto editor = std::make_unique<PitchEditor> (processor);
    editor->setVisible (true);
    auto& keys = *editor->performanceView->keyboard;
    editor->timerCallback();
    EXPECT_TRUE (keys.getKey (60)->inputNote.load()) << "a note held before the editor opened shows";

    // A pitch wheel of 16383 is the top of its 14-bit range, so the slider below is expected near
    // 1.0.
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

// The probe first shows that the counter sees a single allocation, so a zero count below means no
// allocations were made rather than a counter that sees none.
TEST (EditorThreads, ListenersDoIntegerWorkOnly)
{
    ASSERT_EQ (dktest::countProbeAllocation(), 1);
    PitchProcessor processor;
    auto editor = std::make_unique<PitchEditor> (processor);

    dktest::startCountingAllocations();
    // Each slot receives 0, 1 and 2 in turn across a thousand rounds, so every listener meets
    // changed and repeated values.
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
    // Alternates a block of note-on, pitch wheel and modulation wheel with a block of note-off;
    // notes cycle through 48 to 71, the wheel through its full range and the controller through 0
    // to 127.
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
    // Flips the voice mode on every pass and tune correction on every second pass while the
    // editors come and go.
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

    // Four editors are built, ticked, clicked on keys 60 to 71 and destroyed while both threads
    // keep running.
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

    // Both threads are joined before the processor goes out of scope; the test passes by finishing
    // without a crash or hang.
    running = false;
    audio.join();
    automation.join();
    SUCCEED();
}

TEST (EditorThreads, ACurvesModeSetOnAnotherThreadReachesTheViewInTheRefresh)
{
    PitchProcessor processor;
    auto editor = std::make_unique<PitchEditor> (processor);
    // Resized by hand below, as no editor is shown to lay it out.
    auto* curve = dynamic_cast<SimpleCurveContainer*> (editor->getContainer (PitchSlots::index (PitchSlot::SlideCurve)));
    ASSERT_NE (curve, nullptr);
    ASSERT_NE (curve->modeRadio, nullptr);
    curve->setBounds (0, 0, 200, 200);
    auto* mode = processor.getParameterState().getParameter ("SlideMode");
    juce::Image image (juce::Image::ARGB, 200, 200, true);
    {
        // Toggles the mode between 0 and 1 while the refresh and paint below run on this thread.
        Meanwhile automation ([mode] (int i) { mode->setValueNotifyingHost ((i & 1) != 0 ? 1.0f : 0.0f); });
        for (int tick = 0; tick < 200; ++tick)
        {
            curve->refresh();
            juce::Graphics g (image);
            curve->view.paint (g);
        }
    }
    // After the automation thread has been joined, a value of 1 must give a bipolar view and 0 a
    // unipolar one on the next refresh.
    for (const bool bipolar : { true, false })
    {
        mode->setValueNotifyingHost (bipolar ? 1.0f : 0.0f);
        curve->refresh();
        EXPECT_EQ (curve->view.bipolar, bipolar);
    }
}

TEST (EditorThreads, AutomatedStepsWhileTheGridIsEditedOpenNoGestureOnTheirThread)
{
    PitchProcessor processor;
    auto editor = std::make_unique<PitchEditor> (processor);
    auto* sequencer = dynamic_cast<CurveSequencerContainer*> (editor->getContainer (PitchEditor::stepGrid));
    ASSERT_NE (sequencer, nullptr);
    sequencer->setBounds (0, 0, 800, 300);
    auto* step = processor.getParameterState().getParameter ("SequencerStep01Value");
    {
        // Writes the first step's value, running through 0.00 to 0.99, while the grid is dragged
        // here.
        Meanwhile automation ([step] (int i) { step->setValueNotifyingHost ((float) (i % 100) / 100.0f); });
        dktest::MouseSim mouse (sequencer->grid);
        const auto h = (float) sequencer->grid.getHeight();
        for (int round = 0; round < 50; ++round)
        {
            mouse.down ({ 2.0f, h * 0.3f });
            // Each drag runs from near the left edge to x 400, from 30 to 60 percent of the
            // height, in four moves; the test passes by getting through all fifty.
            mouse.dragTo ({ 400.0f, h * 0.6f }, 4);
            mouse.up ({ 400.0f, h * 0.6f });
        }
    }
    SUCCEED();
}

TEST (EditorThreads, AFilterViewFollowsChangesFromAnotherThreadAtTheSizeItHasInTheRefresh)
{
    // Two cutoff and resonance pairs; the first filter's cutoff starts at 1000 and the second's at
    // 100.
    Parameter a (0, "CutoffA", 20.0f, 20000.0f, 1000.0f, {}, 1.0f), ra (0, "ResA", -24.0f, 24.0f, 0.0f, {}, 1.0f),
        b (0, "CutoffB", 20.0f, 20000.0f, 100.0f, {}, 1.0f), rb (0, "ResB", -24.0f, 24.0f, 0.0f, {}, 1.0f);
    LayoutMetricsHost host;
    host.setSize (900, 200);
    // Each filter gets its cutoff and resonance, with the last two entries null.
    DoubleFilterView view ({ &a, &ra, nullptr, nullptr }, { &b, &rb, nullptr, nullptr });
    host.addAndMakeVisible (view);
    view.setBounds (0, 0, 440, 200);
    {
        Meanwhile automation ([&view] (int i) {
            view.setParameterValue ("CutoffA", 100.0f + (float) (i % 1000));
            view.setParameterValue ("ResA", (float) (i % 48) - 24.0f);
        });
        for (int i = 0; i < 500; ++i)
        {
            // Width varies over 300 to 699 and height over 150 to 199 while values change on the
            // other thread.
            view.setBounds (0, 0, 300 + i % 400, 150 + i % 50);
            view.refreshIfValuesChanged();
        }
    }
    view.setBounds (0, 0, 880, 200);
    view.setParameterValue ("CutoffA", 1000.0f);
    view.setParameterValue ("ResA", 12.0f);
    view.refreshIfValuesChanged();
    // With the final size of 880 by 200, the handle must sit where the response maps 1000 across
    // 880 pixels and 12 down 200, so the refresh used the size it had at that moment.
    EXPECT_EQ (view.filters[0].handleX.load(), (int) FilterResponse::xOfFrequency (1000.0f, 880.0f));
    EXPECT_EQ (view.filters[0].handleY.load(), (int) FilterResponse::yOfLevel (12.0f, 200.0f));
}
