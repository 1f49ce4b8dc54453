// SPDX-License-Identifier: GPL-3.0-or-later
// The framework's further containers, made by the container builder over a small state of
// their own, each at rest and dimmed.
#include "Gallery.h"

#include "containers/ContainerBuilder.h"
#include "core/params/Parameter.h"
#include "core/params/ParameterTypes.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace
{
/** A processor holding the parameters the containers bind, shared by every entry. */
class FrameworkState : public juce::AudioProcessor
{
public:
    // The value tree state is built from layout(), with no undo manager.
    FrameworkState() : state (*this, nullptr, "Framework", layout()) {}

    // Adds one float parameter for each table row, at version 1, with the first two columns as its
    // range and the third as its default. The fourth column is not used here.
    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        for (auto& [id, range] : ranges())
            l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id,
                                                                juce::NormalisableRange<float> (range[0], range[1]), range[2]));
        return l;
    }

    /** id: minimum, maximum, initial value, type. */
    static const std::map<juce::String, std::array<float, 4>>& ranges()
    {
        // A function-local static, so the table is built on first use and shared by layout() and
        // slot().
        static const std::map<juce::String, std::array<float, 4>> table {
            { "CutoffA", { 20.0f, 20000.0f, 3000.0f, 8.0f } },
            { "ResA", { -24.0f, 24.0f, 6.0f, 10.0f } },
            { "CutoffB", { 20.0f, 20000.0f, 120.0f, 8.0f } },
            { "ResB", { -24.0f, 24.0f, 3.0f, 10.0f } },
            { "SwitchA", { 0.0f, 1.0f, 1.0f, 2.0f } },
            { "SwitchB", { 0.0f, 1.0f, 1.0f, 2.0f } },
            { "Low", { 20.0f, 20000.0f, 250.0f, 8.0f } },
            { "High", { 20.0f, 20000.0f, 3000.0f, 8.0f } },
            { "Main", { 0.0f, 100.0f, 60.0f, 0.0f } },
            { "Second", { -100.0f, 100.0f, 20.0f, 0.0f } },
            { "Upper", { -60.0f, 0.0f, -12.0f, 10.0f } },
            { "Lower", { -60.0f, 0.0f, -36.0f, 10.0f } },
            { "Gain", { -24.0f, 24.0f, 0.0f, 10.0f } },
            { "Start", { 0.0f, 100.0f, 10.0f, 0.0f } },
            { "End", { 0.0f, 100.0f, 90.0f, 0.0f } },
            { "Third", { 0.0f, 100.0f, 50.0f, 0.0f } },
            { "ModeA", { 0.0f, 2.0f, 0.0f, 1.0f } },
            { "ModeB", { 0.0f, 1.0f, 1.0f, 1.0f } },
            { "Taper", { 0.0f, 100.0f, 40.0f, 0.0f } },
        };
        return table;
    }

    // Makes a Parameter for an id only on its first request, using the table's range, default and
    // type (the fourth column cast to int). Later calls return the same object. An id missing from
    // the table makes ranges().at throw std::out_of_range.
    Parameter* slot (const juce::String& id)
    {
        auto& owned = slots[id];
        if (owned == nullptr)
        {
            const auto& r = ranges().at (id);
            owned = std::make_unique<Parameter> (0, id.toStdString(), ParameterRange (r[0], r[1], (int) r[3], {}), r[2], 0);
        }
        return owned.get();
    }

    // Function-local static, so every entry binds to this one processor and to the same slots.
    static FrameworkState& shared()
    {
        static FrameworkState instance;
        return instance;
    }

    // These overrides give the minimum a concrete AudioProcessor needs: one program, no editor, no
    // MIDI, and no audio or state handling.
    const juce::String getName() const override { return "Framework"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState state;
    // Slots made lazily by slot() and owned here. An id listed several times maps to one shared
    // Parameter.
    std::map<juce::String, std::unique_ptr<Parameter>> slots;
    // The parameter bound as main when displayMain is set.
    ParameterUI display { 0, "Display", 6 };
};

// When displayMain is set, the builder gets the display parameter as its main slot and main is
// ignored. Every container receives the same three colours. The second callback runs resized and
// then refresh on the made component, so the layout exists before values are drawn.
gallery::Entry container (const char* name, int w, int h, int type, const char* main, std::vector<const char*> extras, bool dimmed,
                          bool displayMain = false)
{
    return { name, w, h, [=] (gallery::Context&) -> std::unique_ptr<juce::Component> {
                auto& s = FrameworkState::shared();
                std::vector<ParameterBase*> slots;
                for (auto* id : extras)
                    slots.push_back (s.slot (id));
                ContainerBuilder builder;
                auto c = builder.createContainer (displayMain ? (ParameterBase*) &s.display : s.slot (main), name, type, slots, {},
                                                  { 0xff54bd61, 0xff00b8f8, 0xffff6759 });
                c->attachToState (s.state);
                c->setDimmed (dimmed);
                c->applyDimmedTitle();
                return c; },
             [] (juce::Component& c) {
                 // The reference dynamic_cast throws std::bad_cast if the component is not a
                 // UIContainer.
                 auto& container = dynamic_cast<UIContainer&> (c);
                 container.resized();
                 container.refresh();
             } };
}

std::vector<gallery::Entry> both (const char* name, int w, int h, int type, const char* main, std::vector<const char*> extras,
                                  bool displayMain = false)
{
    static std::vector<std::string> names;
    names.push_back (std::string (name) + " dimmed");
    return { container (name, w, h, type, main, extras, false, displayMain),
             container (names.back().c_str(), w, h, type, main, extras, true, displayMain) };
}

// Collects every pair of plain and dimmed entries in order through the add lambda. Several lists
// repeat ids, so the same slot is passed more than once to one container.
std::vector<gallery::Entry> entries()
{
    std::vector<gallery::Entry> all;
    auto add = [&all] (std::vector<gallery::Entry> e) { all.insert (all.end(), e.begin(), e.end()); };
    add (both ("double slider", 240, 50, ContainerBuilder::doubleSlider, "Low", { "High" }));
    add (both ("XY pad", 160, 120, ContainerBuilder::xyControl, "Main", { "Second" }));
    add (both ("MIDI pad with hold", 160, 120, ContainerBuilder::xyMidi, "Main", { "Second", "SwitchA" }));
    add (both ("time-stop pad", 200, 120, ContainerBuilder::timeStopXY, "Main", { "Second", "ModeB" }));
    add (both ("filter", 240, 120, ContainerBuilder::filter, "CutoffA", { "ResA" }));
    add (both ("double filter", 280, 140, ContainerBuilder::doubleFilter, "CutoffA", { "ResA", "SwitchA", "CutoffB", "ResB", "SwitchB" }));
    add (both ("compressor", 140, 150, ContainerBuilder::compressor, "Display", { "Main", "Second" }, true));
    add (both ("double compressor", 140, 150, ContainerBuilder::doubleCompressor, "Display", { "Upper", "Lower" }, true));
    add (both ("multiband", 180, 150, ContainerBuilder::multibandCompressor, "Display",
               { "Lower", "Upper", "Lower", "Upper", "Lower", "Upper" }, true));
    add (both ("waveshaper", 140, 140, ContainerBuilder::waveshaper, "Main", { "Second", "Gain" }));
    add (both ("table waveshaper", 260, 150, ContainerBuilder::tableWaveshaper, "Main", { "Second", "SwitchA" }));
    add (both ("wavetable", 260, 150, ContainerBuilder::wavetable, "Main", { "Second" }));
    add (both ("phaser", 260, 100, ContainerBuilder::phaser, "Main", { "CutoffA" }));
    add (both ("step sequencer", 320, 100, ContainerBuilder::stepSequencer, "Main",
               { "Second", "Start", "End", "Third", "Taper", "Main", "Second", "Start", "End", "Third", "Taper", "Main", "Second", "Start", "End" }));
    add (both ("granulizer", 220, 120, ContainerBuilder::granulizer, "Display", {}, true));
    add (both ("travelling curves", 220, 100, ContainerBuilder::multiOscilloscope, "Display", {}, true));
    add (both ("firefly", 200, 120, ContainerBuilder::firefly, "Display", {}, true));
    add (both ("sample view", 320, 130, ContainerBuilder::sampleView, "Display",
               { "SwitchB", "Gain", "Start", "End", "Third", "ModeA", "ModeB", "Taper" }, true));
    add (both ("mutable (no entries given)", 120, 120, ContainerBuilder::mutableContainer, "Main", { "Second", "Start" }));
    return all;
}

// entries() runs during static initialisation, when this registrar is constructed.
gallery::Registrar containers { "framework containers", entries() };
} // namespace
