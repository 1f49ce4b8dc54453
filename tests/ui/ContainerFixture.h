// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A real plug-in processor for container tests: its parameter state, undo manager and
// kernel display arrays, with counters of the gestures and value changes the host sees.

#include "containers/UIContainer.h"
#include "core/params/Parameter.h"
#include "core/params/ParameterList.h"
#include "core/processor/PitchProcessor.h"
#include "support/UiHarness.h"

#include <gtest/gtest.h>

#include <map>

namespace dktest
{
/** What the host hears: gesture begins and ends and value changes, per host parameter
    index. */
struct HostRecorder : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        ++changes[index];
        if (! open[index])
            ++outside[index];
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        ++begins[index];
        open[index] = true;
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        ++ends[index];
        open[index] = false;
    }

    int totalBegins() const { return sum (begins); }
    int totalEnds() const { return sum (ends); }
    int totalChanges() const { return sum (changes); }
    void clear() { begins.clear(), ends.clear(), changes.clear(), outside.clear(), open.clear(); }

    static int sum (const std::map<int, int>& m)
    {
        int n = 0;
        for (auto& [k, v] : m)
            n += v;
        return n;
    }

    /** Changes the host heard outside a gesture of their parameter: a touch-recording host
        does not keep them. */
    std::map<int, int> begins, ends, changes, outside;
    std::map<int, bool> open;
};

/** A processor with its parameter state, a recorder and helpers by parameter id. */
class ContainerFixture : public ::testing::Test
{
protected:
    ContainerFixture() { processor.addListener (&heard); }
    ~ContainerFixture() override { processor.removeListener (&heard); }

    juce::AudioProcessorValueTreeState& state() { return processor.getParameterState(); }
    juce::UndoManager& undo() { return processor.getUndoManager(); }
    ParameterList& list() { return *processor.getKernel().getParameterList(); }
    ParameterBase* slot (const std::string& id) { return &list().getSlot (list().findIndex (id)); }
    ParameterBase* slot (int index) { return &list().getSlot (index); }
    juce::RangedAudioParameter& host (const std::string& id) { return *state().getParameter (juce::String (id)); }
    float plain (const std::string& id)
    {
        auto& p = host (id);
        return p.convertFrom0to1 (p.getValue());
    }
    /** Sets a plain value as a host would (notifying listeners, no gesture). */
    void setPlain (const std::string& id, float value)
    {
        auto& p = host (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    /** Flushes changed values into the state's tree, where the undo manager records them,
        and starts from a clean history holding one earlier step of the user's (a change of
        "Key"), with a clear recorder. */
    void startClean()
    {
        recordChanges();
        undo().clearUndoHistory();
        undo().beginNewTransaction();
        setPlain ("Key", 5.0f);
        recordChanges();
        heard.clear();
    }
    void recordChanges() { state().copyState(); }

    /** Undoes one step (after recording what is pending); false when there was none. */
    bool undoOnce()
    {
        recordChanges();
        return undo().undo();
    }

    /** The action leaves exactly one undo step: one undo takes all of it back and leaves
        the earlier change (made before) in place. */
    ::testing::AssertionResult leavesOneUndoStep (const std::string& id, float before, float after)
    {
        recordChanges();
        if (plain (id) != after)
            return ::testing::AssertionFailure() << id << " is " << plain (id) << ", expected " << after;
        if (! undo().undo())
            return ::testing::AssertionFailure() << "no undo step";
        recordChanges();
        if (plain (id) != before)
            return ::testing::AssertionFailure() << "after one undo " << id << " is " << plain (id) << ", expected " << before;
        if (id != "Key" && plain ("Key") != 5.0f)
            return ::testing::AssertionFailure() << "the undo also took back the user's earlier step";
        return ::testing::AssertionSuccess();
    }

    /** Exactly one complete gesture around the writes, for the parameter. */
    ::testing::AssertionResult oneCompleteGesture (const std::string& id)
    {
        const int index = host (id).getParameterIndex();
        if (heard.begins[index] != 1 || heard.ends[index] != 1)
            return ::testing::AssertionFailure() << id << ": " << heard.begins[index] << " begins, " << heard.ends[index] << " ends";
        if (heard.changes[index] < 1)
            return ::testing::AssertionFailure() << id << ": no value change";
        if (heard.outside[index] != 0)
            return ::testing::AssertionFailure() << id << ": " << heard.outside[index] << " changes outside the gesture";
        if (heard.totalBegins() != 1)
            return ::testing::AssertionFailure() << heard.totalBegins() << " gestures in all";
        return ::testing::AssertionSuccess();
    }

    PitchProcessor processor;
    HostRecorder heard;
};

/** A delegate that keeps what the container asked to show. */
struct RecordingDelegate : public UIContainerDelegate
{
    void showControlEditor (std::vector<ControlEditorItem> items) override
    {
        ++calls;
        shown = std::move (items);
    }
    int calls = 0;
    std::vector<ControlEditorItem> shown;
};
} // namespace dktest
