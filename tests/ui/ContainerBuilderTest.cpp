// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the container builder: each type number the design uses makes its class from the
// control's fields, extras land where the class expects them, and unknown numbers make
// nothing.
#include "ContainerFixture.h"

#include "containers/ButtonContainers.h"
#include "containers/ContainerBuilder.h"
#include "containers/CurveSequencerContainer.h"
#include "containers/DropdownListContainer.h"
#include "containers/EnvelopeContainers.h"
#include "containers/MeterContainers.h"
#include "containers/SliderContainer.h"

#include <typeinfo>

// Checks that the container builder turns a type number, a main slot id and optional extra slots,
// labels and colours into the right container class, with its extras wired in. The make helper
// resolves every id to a slot from the processor's parameter list and always passes the caption
// "caption". Tests then downcast the result to reach the fields of the class that was made. The
// extras are given by position, so their order decides which role each one fills.
class Builder : public dktest::ContainerFixture
{
protected:
    std::unique_ptr<UIContainer> make (const std::string& id, int type, std::vector<std::string> extras = {},
                                       std::vector<std::string> labels = {}, std::vector<juce::uint32> values = {})
    {
        std::vector<ParameterBase*> slots;
        for (auto& e : extras)
            slots.push_back (slot (e));
        // Extras are resolved in the order given, and the builder assigns their meaning by that
        // position.
        return builder.createContainer (slot (id), "caption", type, slots, labels, values);
    }

    ContainerBuilder builder;
};

TEST_F (Builder, EachTypeMakesItsClass)
{
    const struct
    {
        int type;
        const char* id;
        const std::type_info& made;
    } cases[] = {
        { 0, "DryWet", typeid (SliderContainer) },
        { 2, "OutputGain", typeid (KnobContainer) },
        { 3, "MidiFilter", typeid (WaveformKnobContainer) },
        { 4, "RealTime", typeid (OnOffContainer) },
        { 5, "RealTime", typeid (OnOffGroupContainer) },
        { 6, "TuneCorrection", typeid (BitFlagsGroupContainer) },
        { 7, "SequencerReset", typeid (SimpleButtonContainer) },
        { 13, "ArpSyncMode", typeid (RadioContainer) },
        { 14, "MidiMeter", typeid (PeakMeterContainer) },
        { 15, "MidiLEDs", typeid (LEDContainer) },
        { 16, "Scale", typeid (DropdownListContainer) },
        { 20, "SequencerStep01Value", typeid (CurveSequencerContainer) },
        { 24, "MidiAttack", typeid (ADSRContainer) },
        { 28, "ModWheelCurve", typeid (SimpleCurveContainer) },
    };
    for (const auto& c : cases)
    {
        auto container = make (c.id, c.type);
        ASSERT_NE (container, nullptr) << c.type;
        EXPECT_EQ (typeid (*container), c.made) << c.type;
        // Slots reach the class as the kind it takes: the reset button's display slot is no
        // host parameter, so that button stands for none.
        auto* s = slot (c.id);
        // Meter types 14 and 15 keep the slot as a display slot, and every other type keeps it
        // only as a host Parameter. A slot of the other kind therefore gives null.
        ParameterBase* expected = c.type == 14 || c.type == 15 ? (ParameterBase*) dynamic_cast<ParameterUI*> (s)
                                                               : (ParameterBase*) dynamic_cast<Parameter*> (s);
        EXPECT_EQ (container->getParameter(), expected) << c.type;
        // Attaching each new container to the real state shows that every class accepts the
        // plug-in's state.
        container->attachToState (state());
    }
}

// Numbers outside the table, a negative number, and types whose classes need extra slots all
// return null when no extras are given.
TEST_F (Builder, UnknownNumbersAndMissingExtrasMakeNothing)
{
    // Framework types that need extra slots make nothing without them.
    for (int type : { 33, -5, 1, 8, 9, 10, 11, 22, 26, 27, 29, 31 })
        EXPECT_EQ (make ("DryWet", type), nullptr) << type;
}

TEST_F (Builder, AKnobTakesItsFirstExtraAsActivitySlot)
{
    auto plain = make ("OutputGain", 2);
    // With no extras the knob has no activity slot. The first extra is taken only when it is a
    // display slot, which the host parameter DryWet is not.
    EXPECT_EQ (static_cast<KnobContainer&> (*plain).activityParameter, nullptr);
    auto active = make ("OutputGain", 2, { "ModWheelFeedback" });
    EXPECT_EQ (static_cast<KnobContainer&> (*active).activityParameter, slot ("ModWheelFeedback"));
    auto wrongKind = make ("OutputGain", 2, { "DryWet" });
    EXPECT_EQ (static_cast<KnobContainer&> (*wrongKind).activityParameter, nullptr) << "a host parameter is no display slot";
}

TEST_F (Builder, ACurveTakesAFeedbackSlotThenAModeParameter)
{
    // The first extra is the feedback slot. The second is the parameter of a mode radio, which is
    // created only when that second extra is given.
    auto alone = make ("ModWheelCurve", 28);
    auto& a = static_cast<SimpleCurveContainer&> (*alone);
    EXPECT_EQ (a.feedbackSlot, nullptr);
    EXPECT_EQ (a.modeRadio, nullptr);

    auto withFeedback = make ("ModWheelCurve", 28, { "ModWheelFeedback" });
    auto& f = static_cast<SimpleCurveContainer&> (*withFeedback);
    EXPECT_EQ (f.feedbackSlot, slot ("ModWheelFeedback"));
    EXPECT_EQ (f.modeRadio, nullptr);

    auto withMode = make ("SlideCurve", 28, { "SlideFeedback", "SlideMode" });
    auto& m = static_cast<SimpleCurveContainer&> (*withMode);
    EXPECT_EQ (m.feedbackSlot, slot ("SlideFeedback"));
    ASSERT_NE (m.modeRadio, nullptr);
    EXPECT_EQ (m.modeRadio->getParameter(), slot ("SlideMode"));
}

TEST_F (Builder, TheWaveformKnobTakesItsIconFromTheFirstLabel)
{
    // A single label sets the icon name and leaves the value labels empty. With no labels the icon
    // name stays empty.
    auto named = make ("MidiFilter", 3, {}, { "doublefilter" });
    EXPECT_EQ (static_cast<WaveformKnobContainer&> (*named).lookAndFeel.iconName, "doublefilter");
    EXPECT_TRUE (static_cast<WaveformKnobContainer&> (*named).lookAndFeel.valueLabels.empty());
    auto unnamed = make ("MidiFilter", 3);
    EXPECT_EQ (static_cast<WaveformKnobContainer&> (*unnamed).lookAndFeel.iconName, "");
}

TEST_F (Builder, ColoursReachTheDropdownAsTheyWereGiven)
{
    // The colour 0x80ff0000 keeps its alpha byte all the way to the first menu item.
    auto list = make ("Key", 16, {}, {}, { 0x80ff0000u, 0xff00ff00u });
    auto& dropdown = static_cast<DropdownListContainer&> (*list);
    EXPECT_TRUE (dropdown.usesItemColours);
    juce::PopupMenu::MenuItemIterator items (*dropdown.comboBox.getRootMenu());
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().colour.getARGB(), 0x80ff0000u) << "alpha and all";
}

TEST_F (Builder, AGroupOfSwitchesTakesTheMainParameterAndEveryExtra)
{
    // The group's children are the main switch followed by one child per extra, in the order the
    // extras were given.
    auto group = make ("ArpReverse", 5, { "ArpForwardBackward", "ArpChordMode" }, { "Reverse", "Fw/Bw" });
    auto& g = static_cast<OnOffGroupContainer&> (*group);
    ASSERT_EQ (g.children.size(), 3u);
    EXPECT_EQ (g.children[1]->getParameter(), slot ("ArpForwardBackward"));
    EXPECT_EQ (g.children[2]->getParameter(), slot ("ArpChordMode"));
}
