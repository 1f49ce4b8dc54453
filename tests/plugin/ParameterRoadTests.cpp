// SPDX-License-Identifier: GPL-3.0-or-later
// Fences parameter-road faults: host changes sent without complete gestures, randomisation that takes several undos or touches excluded parameters, changes that leave the preset unmarked.
#include "core/params/ParameterList.h"
#include "core/processor/PitchProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <set>

namespace
{
// Only widens access to the protected pendingHostChanges map, so tests can queue host changes
// directly and later check that the timer emptied it.
class RoadProcessor : public PitchProcessor
{
public:
    using PitchProcessor::pendingHostChanges;
};

/** What the host hears, in order. */
class HostEar : public juce::AudioProcessorListener
{
public:
    // Each notification becomes a "set N", "begin N" or "end N" string in arrival order; the value
    // is dropped, so tests compare only order and host index.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events.add ("set " + juce::String (index)); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.add ("begin " + juce::String (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.add ("end " + juce::String (index)); }

    juce::StringArray events;
};

// Each test gets a fresh processor; list is declared after processor, so it binds to the kernel's
// parameter list only once the processor exists.
class ParameterRoad : public ::testing::Test
{
protected:
    // Throws std::out_of_range for an unknown ID, so a misspelt ID fails the test instead of
    // dereferencing null.
    juce::RangedAudioParameter& host (const juce::String& id)
    {
        auto* p = processor.getParameterState().getParameter (id);
        if (p == nullptr)
            throw std::out_of_range (id.toStdString());
        return *p;
    }

    // Converts the normalised 0..1 value back into the parameter's own range, e.g. -3 for an
    // OutputGain of -3 dB.
    float plain (const juce::String& id) { return host (id).convertFrom0to1 (host (id).getValue()); }

    int hostIndex (const juce::String& id) { return host (id).getParameterIndex(); }

    // Snapshot of the normalised value of every ranged parameter, keyed by ID; parameters that are
    // not ranged are skipped.
    std::map<juce::String, float> allValues()
    {
        std::map<juce::String, float> values;
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                values[ranged->getParameterID()] = ranged->getValue();
        return values;
    }

    RoadProcessor processor;
    ParameterList& list = *processor.getKernel().getParameterList();
};
} // namespace

TEST_F (ParameterRoad, PendingChangesReachTheHostAsCompleteGesturesInIndexOrder)
{
    HostEar ear;
    processor.addListener (&ear);

    // These are indices in the kernel's list, which key pendingHostChanges; the expected events
    // below use the host's parameter indices.
    const int scale = list.findIndex ("Scale"), gain = list.findIndex ("OutputGain"), arp = list.findIndex ("ArpState");
    // Queued out of index order, so the expected order can only come from the index and not from
    // insertion order.
    processor.pendingHostChanges[scale] = 3.0f;
    processor.pendingHostChanges[arp] = 1.0f;
    processor.pendingHostChanges[gain] = -3.0f;
    processor.timerCallback();
    processor.removeListener (&ear);

    juce::StringArray expected;
    for (const auto* id : { "OutputGain", "Scale", "ArpState" }) // ascending parameter index
    {
        const auto i = juce::String (hostIndex (id));
        // Each change must arrive as a complete gesture: begin, set, end for the same host index.
        expected.addArray ({ "begin " + i, "set " + i, "end " + i });
    }
    EXPECT_EQ (ear.events, expected);
    EXPECT_TRUE (processor.pendingHostChanges.empty());
    EXPECT_FLOAT_EQ (plain ("OutputGain"), -3.0f);
    EXPECT_FLOAT_EQ (plain ("Scale"), 3.0f);
    EXPECT_FLOAT_EQ (plain ("ArpState"), 1.0f);
}

TEST_F (ParameterRoad, ATimerTickWithNothingPendingSendsNothing)
{
    HostEar ear;
    processor.addListener (&ear);
    processor.timerCallback();
    processor.removeListener (&ear);
    EXPECT_TRUE (ear.events.isEmpty());
}

TEST_F (ParameterRoad, PendingValuesAreSnappedIntoTheRangeAndBadIndicesSkipped)
{
    // 1000 lies above OutputGain's range, and 100000 and -4 are not parameter indices; the gain
    // must clamp to its range end, and the two bad entries must be dropped without effect.
    processor.pendingHostChanges[list.findIndex ("OutputGain")] = 1000.0f;
    processor.pendingHostChanges[100000] = 1.0f;
    processor.pendingHostChanges[-4] = 1.0f;
    processor.timerCallback();
    EXPECT_FLOAT_EQ (plain ("OutputGain"), host ("OutputGain").getNormalisableRange().end);
    EXPECT_TRUE (processor.pendingHostChanges.empty());
}

TEST_F (ParameterRoad, RandomiseIsOneUndoStep)
{
    // An earlier edit of the user, its own undo step.
    processor.getUndoManager().clearUndoHistory();
    // The DryWet edit gets its own transaction, and copyCurrentState commits it to the tree, so it
    // is a separate undo step before the random pass.
    processor.getUndoManager().beginNewTransaction();
    host ("DryWet").setValueNotifyingHost (host ("DryWet").convertTo0to1 (42.0f));
    processor.copyCurrentState();
    const auto before = allValues();

    processor.randomiseParameters();
    processor.copyCurrentState(); // the state writes the new values into its tree (undoable) here
    const auto after = allValues();
    int changed = 0;
    for (const auto& [id, value] : before)
        changed += after.at (id) != value ? 1 : 0;
    // More than 20 changed values are needed so that the single undo below proves something.
    ASSERT_GT (changed, 20) << "randomise changed hardly anything";

    ASSERT_TRUE (processor.getUndoManager().canUndo());
    processor.getUndoManager().undo();
    const auto undone = allValues();
    for (const auto& [id, value] : before)
        EXPECT_FLOAT_EQ (undone.at (id), value) << id << ": one undo must take back the whole random pass";
    EXPECT_FLOAT_EQ (plain ("DryWet"), 42.0f) << "the undo took back the user's earlier edit too";
    // Undo must still be possible, because the DryWet edit stays on the history below the random
    // pass.
    EXPECT_TRUE (processor.getUndoManager().canUndo());
}

TEST_F (ParameterRoad, RandomiseNeverTouchesExcludedParametersAndKeepsItsRules)
{
    std::set<juce::String> excluded;
    // Exclusions are list indices; they are mapped to IDs, and any index without a parameter is
    // skipped.
    for (auto index : list.getRandomiseExclusions())
        if (auto* p = list.getParameter ((int) index))
            excluded.insert (p->id);
    ASSERT_TRUE (excluded.count ("Scale"));

    // Values no random pass would choose, so any change shows.
    host ("Scale").setValueNotifyingHost (host ("Scale").convertTo0to1 (5.0f));
    const auto before = allValues();

    // Many passes, so an excluded parameter that is touched only by some random draws still shows.
    for (int pass = 0; pass < 25; ++pass)
    {
        processor.randomiseParameters();
        for (const auto& id : excluded)
            ASSERT_EQ (allValues().at (id), before.at (id)) << id << " changed in pass " << pass;

        // SequencerLength is checked only when it is itself randomised; it must be one of 2, 4, 8
        // or 16.
        if (! excluded.count ("SequencerLength"))
        {
            const float length = plain ("SequencerLength");
            EXPECT_TRUE (length == 2 || length == 4 || length == 8 || length == 16) << length;
        }
        // With the sequencer off, the step parameters must stay at their rest values (0.5 for a
        // step value, 0 for a curve).
        if (plain ("SequencerState") < 0.5f)
        {
            EXPECT_FLOAT_EQ (plain ("SequencerStep07Value"), 0.5f);
            EXPECT_FLOAT_EQ (plain ("SequencerStep16Curve"), 0.0f);
        }
    }
}

TEST_F (ParameterRoad, EveryChangeMarksThePresetModified)
{
    auto& manager = processor.getPresetManager();
    // Both flags are cleared first, so seeing them set proves this change set them.
    manager.presetModified = false;
    manager.currentPresetChanged = false;
    host ("OutputGain").setValueNotifyingHost (0.3f);
    EXPECT_TRUE (manager.presetModified.load());
    EXPECT_TRUE (manager.currentPresetChanged.load());

    // Only presetModified is reset, so the random pass is judged on that flag alone.
    manager.presetModified = false;
    processor.randomiseParameters();
    EXPECT_TRUE (manager.presetModified.load());
}

TEST_F (ParameterRoad, HostAutomationFromAnotherThreadWhileTheAudioThreadPlays)
{
    // The whole road: host parameter -> parameter state -> listener -> kernel, from a
    // thread that is not the audio thread (run under ThreadSanitizer to see races).
    processor.enableAllBuses();
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> done { false };
    std::atomic<int> blocks { 0 };
    // The audio thread sends a note-on at sample 10 of every block, cycling through 24 notes, and
    // processes blocks until done is set.
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), 256);
        juce::MidiBuffer midi;
        int n = 0;
        // n counts blocks processed after done, so at least three blocks run after the final
        // values are written.
        while (! done.load() || n < 3)
        {
            buffer.clear();
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + blocks.load() % 24, (juce::uint8) 100), 10);
            processor.processBlock (buffer, midi);
            ++blocks;
            n = done.load() ? n + 1 : n;
        }
    });

    auto& scale = host ("Scale");
    auto& playMode = host ("ArpPlayMode");
    auto& voice2 = host ("Voice2State");
    host ("ArpState").setValueNotifyingHost (1.0f);
    // Runs at least 2000 iterations, and longer until 50 blocks have played, so the host changes
    // overlap real processing.
    for (int i = 0; i < 2000 || blocks.load() < 50; ++i)
    {
        scale.setValueNotifyingHost (scale.convertTo0to1 ((float) (i % 7)));
        playMode.setValueNotifyingHost (playMode.convertTo0to1 ((float) (i % 16)));
        voice2.setValueNotifyingHost ((float) (i % 2));
    }
    // The final values are written before done, so the trailing blocks carry them into the kernel.
    scale.setValueNotifyingHost (scale.convertTo0to1 (4.0f));
    voice2.setValueNotifyingHost (1.0f);
    done = true;
    audio.join();

    const int scaleIndex = list.findIndex ("Scale");
    // Exact equality is expected because Scale holds whole values.
    EXPECT_EQ (processor.getKernel().getParameterValue (scaleIndex), 4.0f);
    EXPECT_EQ (processor.getParameterValue (scaleIndex), 4.0f);
}
