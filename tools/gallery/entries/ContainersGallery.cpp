// SPDX-License-Identifier: GPL-3.0-or-later
// Every container the builder makes, bound to the plug-in's parameter state: values set
// through the host parameters, display values written as the engine would, each also
// dimmed as an enable rule leaves it.
#include "Gallery.h"

#include "containers/ButtonContainers.h"
#include "containers/ContainerBuilder.h"
#include "containers/CurveSequencerContainer.h"
#include "containers/DropdownListContainer.h"
#include "containers/EnvelopeContainers.h"
#include "containers/MeterContainers.h"
#include "containers/SliderContainer.h"
#include "core/params/ParameterList.h"
#include "core/processor/PitchProcessor.h"

namespace
{
/** One control as the design describes it. */
struct Control
{
    // Id of the main control's parameter, found in the kernel's parameter list through findIndex.
    const char* id;
    // Container type number, passed unchanged to ContainerBuilder::createContainer. The entries
    // below pair 0 with a slider, 2 with a knob and 16 with a dropdown.
    int type;
    const char* caption;
    // Ids of further parameters bound to the same container, resolved to slots in the order
    // listed.
    std::vector<std::string> extras = {};
    // Labels and values go to the builder as given, and empty vectors are passed when an entry
    // names none.
    std::vector<std::string> labels = {};
    std::vector<juce::uint32> values = {};
};

/** Values set before the container is made, as host parameter ids and plain values. */
using Settings = std::vector<std::pair<std::string, float>>;

/** Set-up after the container has its size: display values, view options, dimming. */
using Finish = std::function<void (UIContainer&, PitchProcessor&)>;

// Accent colours chosen per entry. The first is the default for entry and both when no colour is
// given.
constexpr juce::uint32 sectionColours[] = { 0xff00b8f8, 0xffff6759, 0xff54bd61, 0xffffcc00 };

// Sets a parameter by its plain value. convertTo0to1 maps the value into the parameter's range, so
// 70 on a 0 to 100 range becomes 0.7, and setValueNotifyingHost then informs the host and
// listeners. An id the state does not know is skipped silently.
void setPlain (PitchProcessor& processor, const std::string& id, float value)
{
    if (auto* p = processor.getParameterState().getParameter (juce::String (id)))
        p->setValueNotifyingHost (p->convertTo0to1 (value));
}

// Returns the kernel's display-value array for a parameter, at the index findIndex gives for the
// id. Finish callbacks write into this array as the engine would, and the container reads it on
// refresh.
std::atomic<float>* displayOf (PitchProcessor& processor, const std::string& id)
{
    auto& list = *processor.getKernel().getParameterList();
    return processor.getKernel().getDisplayValues (list.findIndex (id));
}

// Everything is captured by value, so each run of the factory repeats the same steps on the shared
// processor. Settings are applied before the container exists, so attaching it picks up those
// values. Then extras are resolved, the container is built, bound, tinted and finished, and last
// it is refreshed and dimmed.
gallery::Entry entry (juce::String name, int w, int h, Control control, Settings settings, bool dimmed,
                      juce::uint32 colour = sectionColours[0], Finish finish = {})
{
    return { std::move (name), w, h,
             [=] (gallery::Context& ctx) -> std::unique_ptr<juce::Component> {
                 auto& processor = ctx.getProcessor();
                 auto& list = *processor.getKernel().getParameterList();
                 for (const auto& [id, value] : settings)
                     setPlain (processor, id, value);

                 // Extra slots keep the order of control.extras, so the builder receives them in
                 // the order the entry lists them.
                 std::vector<ParameterBase*> extras;
                 for (const auto& id : control.extras)
                     extras.push_back (&list.getSlot (list.findIndex (id)));
                 ContainerBuilder builder;
                 auto container = builder.createContainer (&list.getSlot (list.findIndex (control.id)), control.caption,
                                                           control.type, extras, control.labels, control.values);
                 // Binding comes before finish, so finish works on a container already tied to the
                 // processor's parameter state.
                 container->attachToState (processor.getParameterState());
                 container->setAccentColour (juce::Colour (colour));
                 // finish defaults to an empty std::function, and testing it skips the call for
                 // entries that need no further set-up.
                 if (finish)
                     finish (*container, processor);
                 // Refreshing after finish makes display values written in finish show up in the
                 // drawn state.
                 container->refresh();
                 // As an enable rule leaves it, after the editor's tick.
                 container->setDimmed (dimmed);
                 // The title follows the dimmed flag, so this call has to come after setDimmed.
                 container->applyDimmedTitle();
                 return container;
             } };
}

/** The same control plain and dimmed. */
std::vector<gallery::Entry> both (juce::String name, int w, int h, Control control, Settings settings,
                                  juce::uint32 colour = sectionColours[0], Finish finish = {})
{
    // Returns two entries with the same control, settings, colour and finish. The second is named
    // with " dimmed" appended and built with dimmed set.
    return { entry (name, w, h, control, settings, false, colour, finish),
             entry (name + " dimmed", w, h, control, settings, true, colour, finish) };
}

// Lets the registrars chain both(...) calls with +. a is taken by value and b is appended, so the
// order of the result is the order the terms appear.
std::vector<gallery::Entry> operator+ (std::vector<gallery::Entry> a, const std::vector<gallery::Entry>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

//==============================================================================
gallery::Registrar sliders { "containers: sliders and knobs",
                             both ("slider", 60, 190, { "DryWet", 0, "DRY/WET" }, { { "DryWet", 70.0f } })
                                 + both ("slider modulated", 60, 190, { "DryWet", 0, "DRY/WET" }, { { "DryWet", 40.0f } }, sectionColours[2],
                                         [] (UIContainer& c, PitchProcessor& p) {
                                             // The display value is written and refreshed before
                                             // displayActive is set, so the slider already holds
                                             // 0.75 as its shown value when the flag turns on.
                                             displayOf (p, "DryWet")[0] = 0.75f;
                                             c.refresh();
                                             // The static_cast relies on type 0 having built a
                                             // SliderContainer.
                                             static_cast<SliderContainer&> (c).lookAndFeel.displayActive = true;
                                         })
                                 + both ("knob", 90, 110, { "OutputGain", 2, "GAIN" }, { { "OutputGain", -6.0f } })
                                 + both ("knob activity lit", 90, 110, { "QuantizeSpeed", 2, "SPEED", { "ModWheelFeedback" } }, { { "QuantizeSpeed", 40.0f } },
                                         sectionColours[1],
                                         [] (UIContainer& c, PitchProcessor& p) {
                                             // A new pulse: a positive value other than the last one seen.
                                             displayOf (p, "ModWheelFeedback")[0] = 0.0f;
                                             // This first refresh makes 0 the last value seen, so
                                             // the 1 written next counts as a change.
                                             c.refresh();
                                             displayOf (p, "ModWheelFeedback")[0] = 1.0f;
                                             c.refresh();
                                         })
                                 + both ("knob activity at rest", 90, 110, { "QuantizeSpeed", 2, "SPEED", { "ModWheelFeedback" } }, {}, sectionColours[1],
                                         [] (UIContainer&, PitchProcessor& p) { displayOf (p, "ModWheelFeedback")[0] = 0.0f; })
                                 + both ("waveform knob", 90, 110, { "MidiFilter", 3, "FILTER", {}, { "doublefilter" } }, { { "MidiFilter", 0.3f } },
                                         sectionColours[2]) };

gallery::Registrar switches { "containers: switches and buttons",
                              both ("switch on", 110, 60, { "ArpState", 4, "STATE" }, { { "ArpState", 1.0f } })
                                  + both ("switch off", 110, 60, { "ArpState", 4, "STATE" }, { { "ArpState", 0.0f } })
                                  + both ("switch labelled on", 110, 60, { "SequencerGridSnap", 4, "GRID", {}, { "Snap ON", "Snap OFF" } },
                                          { { "SequencerGridSnap", 1.0f } }, sectionColours[3])
                                  + both ("switch labelled off", 110, 60, { "SequencerGridSnap", 4, "GRID", {}, { "Snap ON", "Snap OFF" } },
                                          { { "SequencerGridSnap", 0.0f } }, sectionColours[3])
                                  + both ("switch group", 200, 90, { "ArpReverse", 5, "PLAY", { "ArpForwardBackward", "ArpChordMode" }, { "Reverse", "Fw/Bw", "Chord" } },
                                          { { "ArpReverse", 1.0f }, { "ArpForwardBackward", 0.0f }, { "ArpChordMode", 1.0f } })
                                  + both ("bit flags with ALL", 200, 120, { "TuneCorrection", 6, "CORRECT", {}, { "MIDI", "V1", "V2", "V3", "V4" } },
                                          { { "TuneCorrection", 5.0f } }, sectionColours[1],
                                          [] (UIContainer& c, PitchProcessor&) {
                                              // Relies on type 6 building a
                                              // BitFlagsGroupContainer. The ALL button has no
                                              // parameter (nullptr), takes the group's accent and
                                              // reports to the group through delegate. It is made
                                              // visible before ownership moves into masterChild,
                                              // so the group keeps it alive as long as the group
                                              // itself.
                                              auto& group = static_cast<BitFlagsGroupContainer&> (c);
                                              auto all = std::make_unique<SimpleButtonContainer> (nullptr, "ALL");
                                              all->setPaddings (false);
                                              all->setAccentColour (group.accentColour);
                                              all->delegate = &group;
                                              group.addAndMakeVisible (*all);
                                              group.masterChild = std::move (all);
                                          })
                                  + both ("push button", 110, 50, { "SequencerReset", 7, "RESET" }, {}, sectionColours[3])
                                  + both ("radio column", 110, 120, { "ArpSyncMode", 13, "SYNC MODE" }, { { "ArpSyncMode", 1.0f } })
                                  + both ("radio row", 260, 60, { "SequencerMotionMode", 13, "MODE" }, { { "SequencerMotionMode", 2.0f } }, sectionColours[3],
                                          [] (UIContainer& c, PitchProcessor&) { static_cast<RadioContainer&> (c).horizontal = true; })
                                  + both ("radio icons", 260, 60, { "Lfo1Waveform", 13, "SHAPE", {}, { "sin", "tri", "saw", "isaw", "sqr", "rand" } },
                                          { { "Lfo1Waveform", 3.0f } }, sectionColours[2],
                                          [] (UIContainer& c, PitchProcessor&) {
                                              // Relies on type 13 building a RadioContainer. The
                                              // same cast sets horizontal layout and turns on icon
                                              // drawing in its look.
                                              auto& radio = static_cast<RadioContainer&> (c);
                                              radio.horizontal = true;
                                              radio.lookAndFeel.drawsIcon = true;
                                          }) };

gallery::Registrar lists { "containers: dropdown lists",
                           both ("dropdown", 200, 60, { "Scale", 16, "SCALE" }, { { "Scale", 3.0f } })
                               + both ("dropdown destination", 200, 60, { "Lfo1Destination1", 16, "DESTINATION" }, { { "Lfo1Destination1", 2.0f } },
                                       sectionColours[2])
                               + both ("dropdown no arrows", 200, 60, { "Key", 16, "KEY" }, { { "Key", 9.0f } }, sectionColours[1],
                                       [] (UIContainer& c, PitchProcessor&) {
                                           // showsArrows is cleared and both arrow buttons are
                                           // hidden, which drops the previous/next controls from
                                           // the dropdown.
                                           auto& list = static_cast<DropdownListContainer&> (c);
                                           list.showsArrows = false;
                                           list.previousButton.setVisible (false);
                                           list.nextButton.setVisible (false);
                                       }) };

gallery::Registrar displays { "containers: meters and LEDs",
                              both ("meter", 40, 140, { "MidiMeter", 14, "METER" }, {}, sectionColours[0],
                                    [] (UIContainer& c, PitchProcessor& p) {
                                        // topDown is set on the meter's view, and 80 is written
                                        // into the first MidiMeter display value as the shown
                                        // level.
                                        static_cast<PeakMeterContainer&> (c).view.topDown = true;
                                        displayOf (p, "MidiMeter")[0] = 80.0f;
                                    })
                                  + both ("LED lit", 40, 60, { "Voice1Meter", 15, "LED" }, {}, sectionColours[1],
                                          [] (UIContainer&, PitchProcessor& p) { displayOf (p, "Voice1Meter")[0] = 1.0f; })
                                  + both ("LED dark", 40, 60, { "Voice1Meter", 15, "LED" }, {}, sectionColours[1],
                                          [] (UIContainer&, PitchProcessor& p) { displayOf (p, "Voice1Meter")[0] = 0.0f; })
                                  + both ("eight LEDs", 40, 160, { "MidiLEDs", 15, "LEDs" }, {}, sectionColours[0],
                                          [] (UIContainer& c, PitchProcessor& p) {
                                              // setLedCount runs before any values are written.
                                              // The loop then writes (i % 3) / 2 into eight slots,
                                              // giving 0, 0.5, 1, 0, 0.5, 1, 0, 0.5.
                                              static_cast<LEDContainer&> (c).setLedCount();
                                              for (int i = 0; i < 8; ++i)
                                                  displayOf (p, "MidiLEDs")[i] = (float) (i % 3) / 2.0f;
                                          }) };

// The main slot is step 01's value with type 20 and an empty caption. The extras hold steps 02 to
// 16's values and then steps 01 to 16's curves, 31 ids in all, with every value before any curve.
Control sequencerControl()
{
    Control control { "SequencerStep01Value", 20, "" };
    for (int n = 2; n <= 16; ++n)
        control.extras.push_back (juce::String::formatted ("SequencerStep%02dValue", n).toStdString());
    for (int n = 1; n <= 16; ++n)
        control.extras.push_back (juce::String::formatted ("SequencerStep%02dCurve", n).toStdString());
    return control;
}

// Gives each of the 16 steps a value from the table and a curve number of (n - 1) % 5. So step 1
// gets 0, step 5 gets 4, step 6 starts again at 0, and step 16 gets 0.
Settings sequencerValues()
{
    Settings settings;
    const float values[] = { 0.2f, 0.8f, 0.5f, 0.35f, 0.9f, 0.1f, 0.6f, 0.45f, 0.7f, 0.25f, 0.55f, 1.0f, 0.0f, 0.4f, 0.65f, 0.3f };
    for (int n = 1; n <= 16; ++n)
    {
        settings.push_back ({ juce::String::formatted ("SequencerStep%02dValue", n).toStdString(), values[n - 1] });
        settings.push_back ({ juce::String::formatted ("SequencerStep%02dCurve", n).toStdString(), (float) ((n - 1) % 5) });
    }
    return settings;
}

gallery::Registrar sequencer { "containers: curve sequencer",
                               both ("sequencer", 640, 220, sequencerControl(), sequencerValues(), sectionColours[3],
                                     [] (UIContainer& c, PitchProcessor& p) {
                                         // Relies on type 20 building a CurveSequencerContainer.
                                         // updateStepColours runs after stepRate changes, so the
                                         // colours follow the new rate.
                                         auto& s = static_cast<CurveSequencerContainer&> (c);
                                         s.stepRate = 4.0f;
                                         s.updateStepColours();
                                         s.setDisplayCentre (0.5f, 0.5f);
                                         // Two feedback values are written, 5.4 and 0.1.
                                         // playheadValues then points straight at the kernel's
                                         // array, so the container reads these values from there
                                         // rather than from a copy.
                                         auto* feedback = displayOf (p, "SequencerFeedback");
                                         feedback[0] = 5.4f;
                                         feedback[1] = 0.1f;
                                         s.playheadValues = feedback;
                                     }) };

gallery::Registrar envelopes { "containers: envelope and curves",
                               both ("envelope", 320, 200, { "MidiAttack", 24, "AMPLITUDE", { "MidiDecay", "MidiSustain", "MidiRelease", "MidiVelocity" } },
                                     { { "MidiAttack", 200.0f }, { "MidiDecay", 400.0f }, { "MidiSustain", 0.6f }, { "MidiRelease", 800.0f } }, sectionColours[2])
                                   + both ("curve", 180, 180, { "ModWheelCurve", 28, "CURVE", { "ModWheelFeedback" } }, { { "ModWheelCurve", 0.5f } },
                                           sectionColours[0], [] (UIContainer&, PitchProcessor& p) { displayOf (p, "ModWheelFeedback")[0] = 0.4f; })
                                   + both ("curve with mode", 180, 180, { "SlideCurve", 28, "CURVE", { "SlideFeedback", "SlideMode" } },
                                           { { "SlideCurve", -0.4f }, { "SlideMode", 1.0f } }, sectionColours[1],
                                           [] (UIContainer&, PitchProcessor& p) {
                                               // All eleven SlideFeedback slots are set to -2
                                               // first. The first two then get -0.5 and 0.3, and
                                               // the other nine keep -2.
                                               auto* feedback = displayOf (p, "SlideFeedback");
                                               for (int i = 0; i < 11; ++i)
                                                   feedback[i] = -2.0f;
                                               feedback[0] = -0.5f;
                                               feedback[1] = 0.3f;
                                           }) };
} // namespace
