// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A processor with the parameters the framework's filter, range, table and threshold views
// edit, for driving them without the whole plug-in.

#include "support/GestureCounter.h"
#include "support/UiHarness.h"

namespace dktest
{
class FrameworkTestProcessor : public UiTestProcessor
{
public:
    // frameworkState receives the address of frameworkUndo during construction, which works
    // because frameworkUndo is declared first and so is built first; swapping the two member
    // declarations would hand over an undo manager that does not exist yet.
    FrameworkTestProcessor()
        : frameworkState (*this, &frameworkUndo, "Framework", layout())
    {
    }

    // Each parameter uses its ID as its display name and version 1, and every float range is a
    // plain linear NormalisableRange. The two switches start switched on.
    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        auto add = [&l] (const char* id, float low, float high, float initial) {
            l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id,
                                                                juce::NormalisableRange<float> (low, high), initial));
        };
        add ("CutoffA", 20.0f, 20000.0f, 1000.0f);
        add ("ResA", -24.0f, 24.0f, 3.0f);
        add ("CutoffB", 20.0f, 20000.0f, 100.0f);
        add ("ResB", -24.0f, 24.0f, 0.0f);
        l.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "SwitchA", 1 }, "SwitchA", true));
        l.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "SwitchB", 1 }, "SwitchB", true));
        add ("Low", 20.0f, 20000.0f, 200.0f);
        add ("High", 20.0f, 20000.0f, 2000.0f);
        add ("Main", 0.0f, 100.0f, 50.0f);
        add ("Second", -100.0f, 100.0f, 0.0f);
        add ("Upper", -60.0f, 0.0f, -10.0f);
        add ("Lower", -60.0f, 0.0f, -30.0f);
        add ("Time", 0.0f, 1.0f, 0.0f);
        add ("Curve", 0.0f, 1.0f, 0.0f);
        add ("StopMode", 0.0f, 1.0f, 0.0f);
        return l;
    }

    juce::RangedAudioParameter& get (const juce::String& id) { return *frameworkState.getParameter (id); }
    // Reads the stored value in the parameter's own range, not 0 to 1, so CutoffA reads 1000 until
    // something changes it.
    float plain (const juce::String& id) { return frameworkState.getRawParameterValue (id)->load(); }
    // setValueNotifyingHost takes a normalised value, so the plain value is converted first:
    // CutoffA set to 10010 becomes (10010 − 20) / (20000 − 20) = 0.5.
    void set (const juce::String& id, float plainValue)
    {
        auto& p = get (id);
        p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    }
    // The copy that copyState returns is dropped. The call is made for its effect of writing the
    // current parameter values into the state tree.
    void record() { frameworkState.copyState(); }

    juce::UndoManager frameworkUndo;
    juce::AudioProcessorValueTreeState frameworkState;
};
} // namespace dktest
