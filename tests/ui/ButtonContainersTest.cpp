// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the switch, bit-flag, radio and push-button containers: every click must reach
// the host as one complete gesture and leave one undo step of its own (not merged into the
// user's previous one); radios must write once although their group switches another
// button off; values from other threads show after one refresh; labels and grids.
#include "ContainerFixture.h"

#include "containers/ButtonContainers.h"
#include "support/UiHarness.h"

#include <thread>

namespace
{
// Clicks a button and then runs the posted messages, so every check after this helper already sees
// the container's write, gesture and undo records; triggerClick alone would leave the click's
// callback waiting in the queue.
void click (juce::Button& button)
{
    button.triggerClick(); // posted, as a real click's callback is
    dktest::deliverPostedMessages();
}
} // namespace

// Empty fixture: it only gives the TEST_F cases the helpers of ContainerFixture, such as slot,
// state, setPlain, plain, heard, startClean and the gesture and undo checks.
class ButtonContainers : public dktest::ContainerFixture
{
};

TEST (OnOffContainer, LabelsGiveTheOnAndOffTexts)
{
    struct Case
    {
        std::vector<std::string> labels;
        const char* on;
        const char* off;
    };
    // Two labels give the on and off texts in that order, and one label serves both states; an
    // empty list and a list of three both fall back to ON and OFF.
    const Case cases[] = {
        { {}, "ON", "OFF" },
        { { "Snap ON", "Snap OFF" }, "Snap ON", "Snap OFF" }, // first on, second off
        { { "REAL TIME", "REAL TIME" }, "REAL TIME", "REAL TIME" },
        { { "Chord" }, "Chord", "Chord" },
        { { "a", "b", "c" }, "ON", "OFF" },
    };
    for (const auto& c : cases)
    {
        // A null slot is enough, as only the look-and-feel's texts are read; toggleText gets an
        // empty text, so what it returns comes from the container's labels.
        OnOffContainer container (nullptr, "x", c.labels);
        EXPECT_EQ (container.lookAndFeel.toggleText ({}, true), c.on);
        EXPECT_EQ (container.lookAndFeel.toggleText ({}, false), c.off);
    }
}

TEST_F (ButtonContainers, ASwitchClickIsOneGestureAndOneUndoStep)
{
    OnOffContainer container (slot ("RealTime"), "realtime", { "REAL TIME", "REAL TIME" });
    container.setSize (80, 60);
    container.attachToState (state());
    container.refresh();
    // Called after attaching and the first refresh, so the gesture and undo checks below judge
    // only the click.
    startClean();

    click (container.button);
    EXPECT_TRUE (oneCompleteGesture ("RealTime"));
    // The switch starts off and the click turns it on, so the single undo step must run from 0 to
    // 1.
    EXPECT_TRUE (leavesOneUndoStep ("RealTime", 0.0f, 1.0f));

    // The refresh shows the value the listener brought back, without writing.
    container.refresh();
    EXPECT_FALSE (container.button.getToggleState());
    // heard is cleared so the second refresh, with nothing new to show, can be checked to write no
    // change at all.
    heard.clear();
    container.refresh();
    EXPECT_EQ (heard.totalChanges(), 0);
}

TEST_F (ButtonContainers, ASwitchShowsAValueFromAnotherThreadAfterOneRefresh)
{
    OnOffContainer container (slot ("ArpState"), "state", {});
    container.attachToState (state());
    container.refresh();
    EXPECT_FALSE (container.button.getToggleState());

    // The write runs on another thread and is joined before the refresh, so the value is in place,
    // but the button picks it up only through refresh.
    std::thread automation ([&] { setPlain ("ArpState", 1.0f); });
    automation.join();
    heard.clear();
    container.refresh();
    EXPECT_TRUE (container.button.getToggleState());
    EXPECT_EQ (heard.totalChanges(), 0) << "showing the value never writes it";

    // Nothing pending: the refresh leaves a clicked state alone.
    container.button.setToggleState (false, juce::dontSendNotification);
    // refresh applies only values that arrived since the previous refresh; it does not force the
    // parameter value back over a toggle changed locally.
    container.refresh();
    EXPECT_FALSE (container.button.getToggleState());
}

TEST_F (ButtonContainers, BitSwitchesSetAndClearTheirOwnBit)
{
    BitFlagsGroupContainer group (slot ("TuneCorrection"), "correct", { "MIDI", "V1", "V2", "V3", "V4" });
    ASSERT_EQ (group.children.size(), 5u) << "log2 (31 + 1) bits";
    group.attachToState (state());
    // 5 is binary 101: bits 0 and 2 set, bit 1 clear.
    setPlain ("TuneCorrection", 5.0f);
    group.refresh();
    startClean();

    // Child 1 carries mask 2, which 5 leaves clear; child 2 shows on, matching bit 2 of 5.
    auto& bit1 = static_cast<BitFlagsContainer&> (*group.children[1]);
    EXPECT_EQ (bit1.mask, 2);
    EXPECT_FALSE (bit1.button.getToggleState());
    EXPECT_TRUE (static_cast<BitFlagsContainer&> (*group.children[2]).button.getToggleState());

    // Setting the bit: 5 | 2 = 7, written as one gesture and one undo step.
    click (bit1.button);
    EXPECT_TRUE (oneCompleteGesture ("TuneCorrection"));
    EXPECT_TRUE (leavesOneUndoStep ("TuneCorrection", 5.0f, 7.0f));
    // The state is set to 7 and refreshed so bit 1 shows on; the next click clears it again, 7 &
    // ~2 = 5.
    setPlain ("TuneCorrection", 7.0f);
    group.refresh();
    heard.clear();
    click (bit1.button);
    EXPECT_EQ (plain ("TuneCorrection"), 5.0f);
    EXPECT_TRUE (oneCompleteGesture ("TuneCorrection"));

    EXPECT_EQ (bit1.lookAndFeel.toggleText ({}, true), "V1");
    EXPECT_EQ (bit1.lookAndFeel.toggleText ({}, false), "V1");
}

TEST_F (ButtonContainers, AllSwitchesEveryBitOnOrAllOff)
{
    // Value before and after a click on ALL: all five bits set (31) clears to 0, while any other
    // value, empty or partly set, sets all of them.
    const std::pair<float, float> cases[] = { { 31.0f, 0.0f }, { 0.0f, 31.0f }, { 5.0f, 31.0f }, { 30.0f, 31.0f } };
    for (auto [before, after] : cases)
    {
        BitFlagsGroupContainer group (slot ("TuneCorrection"), "correct", { "MIDI", "V1", "V2", "V3", "V4" });
        // The ALL button gets the group as its delegate, which is how its click reaches the group.
        auto all = std::make_unique<SimpleButtonContainer> (nullptr, "ALL");
        all->delegate = &group;
        group.addAndMakeVisible (*all);
        // The group takes ownership of the ALL container; it is reached again below through
        // masterChild.
        group.masterChild = std::move (all);
        group.attachToState (state());
        setPlain ("TuneCorrection", before);
        startClean();

        click (static_cast<SimpleButtonContainer&> (*group.masterChild).button);
        EXPECT_TRUE (oneCompleteGesture ("TuneCorrection")) << before;
        // Each case builds a new group on the same state; the before value is streamed so a
        // failure names its case.
        EXPECT_TRUE (leavesOneUndoStep ("TuneCorrection", before, after)) << before;
    }
}

TEST (OnOffGroupContainer, AnOddLastChildSpansBothColumns)
{
    OnOffGroupContainer group ({ nullptr, nullptr, nullptr }, "group", { "A", "B" });
    ASSERT_EQ (group.children.size(), 3u);
    group.setSize (200, 120);
    dktest::HostedComponent hosted (group);
    group.resized();

    // Two columns of cw = (200 - 2u) / 2; a cell takes cw - u and the odd last one 2cw - u. With u
    // = 4, cw = 96, so a and b are 92 wide and c is 188.
    const auto u = group.getPadUnit();
    const auto cw = (200.0f - 2.0f * u) / 2.0f;
    const auto& a = *group.children[0];
    const auto& b = *group.children[1];
    const auto& c = *group.children[2];
    EXPECT_EQ (a.getY(), b.getY());
    EXPECT_GT (b.getX(), a.getX());
    EXPECT_EQ (a.getWidth(), (int) (cw - u));
    EXPECT_EQ (c.getX(), a.getX());
    EXPECT_GT (c.getY(), a.getBottom());
    EXPECT_EQ (c.getWidth(), (int) (2.0f * cw - u));
    EXPECT_FALSE (c.showsTitle);
    EXPECT_EQ (static_cast<const OnOffContainer&> (c).lookAndFeel.onText, "ON") << "no third label";
    EXPECT_EQ (static_cast<const OnOffContainer&> (b).lookAndFeel.onText, "B");
}

TEST_F (ButtonContainers, RadioButtonsComeFromValueTextsOrLabels)
{
    // Without labels the captions come from the parameter's value texts, getText of 0, 1 and 2.
    RadioContainer fromTexts (slot ("ArpSyncMode"), "sync mode", {});
    auto* p = dynamic_cast<Parameter*> (slot ("ArpSyncMode"));
    ASSERT_EQ (fromTexts.buttons.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (fromTexts.buttons[(size_t) i]->getButtonText(), juce::String (p->getText ((float) i)));

    RadioContainer fromLabels (slot ("Lfo1Waveform"), "shape", { "sin", "tri", "saw", "isaw", "sqr", "rand" });
    ASSERT_EQ (fromLabels.buttons.size(), 6u);
    EXPECT_EQ (fromLabels.buttons[3]->getButtonText(), "isaw");

    // Neither labels nor value texts: the container builds no buttons.
    RadioContainer none (slot ("DryWet"), "x", {});
    EXPECT_TRUE (none.buttons.empty()) << "no labels and no value texts";
}

TEST (RadioContainer, ValuesSelectButtonsPlainOrNormalised)
{
    RadioContainer radio (nullptr, "x", { "a", "b", "c", "d" });
    const struct
    {
        bool normalised;
        float value;
        int selected; // -1: nothing changes
    } cases[] = { { false, 2.7f, 2 }, { true, 0.5f, 2 }, { true, 1.0f, 3 }, { false, 4.0f, -1 }, { false, -1.0f, -1 } };
    for (const auto& c : cases)
    {
        // Every button is switched off first, so a case expecting -1 proves that no button was
        // switched on.
        for (auto& b : radio.buttons)
            b->setToggleState (false, juce::dontSendNotification);
        radio.normalised = c.normalised;
        // The listener callback is called directly with the container's id, then refresh shows the
        // result.
        radio.parameterChanged ("x", c.value);
        radio.refresh();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (radio.buttons[(size_t) i]->getToggleState(), i == c.selected) << c.value;
    }
}

TEST_F (ButtonContainers, ARadioClickWritesOnceAsOneGestureAndOneUndoStep)
{
    RadioContainer radio (slot ("SequencerMotionMode"), "mode", {});
    ASSERT_EQ (radio.buttons.size(), 4u);
    radio.setSize (200, 40);
    radio.attachToState (state());
    radio.refresh();
    EXPECT_TRUE (radio.buttons[0]->getToggleState());
    startClean();

    click (*radio.buttons[2]);
    EXPECT_TRUE (oneCompleteGesture ("SequencerMotionMode")) << "the button switched off writes nothing";
    // Exactly one change although two buttons flipped: the newly chosen one is written, the one
    // the group switched off is not.
    EXPECT_EQ (heard.totalChanges(), 1);
    EXPECT_TRUE (leavesOneUndoStep ("SequencerMotionMode", 0.0f, 2.0f));

    // The chosen button again: nothing to write.
    setPlain ("SequencerMotionMode", 2.0f);
    radio.refresh();
    heard.clear();
    click (*radio.buttons[2]);
    EXPECT_EQ (heard.totalChanges(), 0);
    EXPECT_EQ (heard.totalBegins(), 0);
}

TEST_F (ButtonContainers, ANormalisedRadioWritesItsShareOfTheRange)
{
    RadioContainer radio (slot ("SequencerRandomness"), "x", { "a", "b", "c", "d" });
    radio.normalised = true;
    radio.attachToState (state());
    // Button k of four writes k/3: 3 writes 1, 1 writes 1/3, 0 writes 0. The clicks run in order
    // on one container, so each moves away from the previous choice.
    const std::pair<int, float> cases[] = { { 3, 1.0f }, { 1, 1.0f / 3.0f }, { 0, 0.0f } };
    for (auto [button, written] : cases)
    {
        click (*radio.buttons[(size_t) button]);
        EXPECT_NEAR (plain ("SequencerRandomness"), written, 1e-4f) << button;
    }
}

TEST_F (ButtonContainers, ARadioShowsAValueFromAnotherThreadAfterOneRefresh)
{
    RadioContainer radio (slot ("ArpSyncMode"), "sync", {});
    radio.attachToState (state());
    radio.refresh();
    // As for the switch, the value set on another thread shows after one refresh, and only the
    // matching button stays on.
    std::thread automation ([&] { setPlain ("ArpSyncMode", 2.0f); });
    automation.join();
    radio.refresh();
    EXPECT_TRUE (radio.buttons[2]->getToggleState());
    EXPECT_FALSE (radio.buttons[0]->getToggleState());
}

TEST (RadioContainer, RowsAndColumnsWithHalfALineBetween)
{
    RadioContainer radio (nullptr, "x", { "a", "b", "c" });
    radio.setSize (150, 90);
    dktest::HostedComponent hosted (radio);
    // Title and paddings are removed so the buttons share the whole 150 x 90.
    radio.hideTitle();
    radio.setPaddings (false);
    const auto g = getLineThickness (&radio) / 2.0f;

    radio.horizontal = true;
    radio.resized();
    // Three widths plus two gaps fill 150: w = (150 - 2g) / 3 and button k starts at k (w + g).
    // With g = 1.5, w = 49 and the buttons start at 0, 50 and 101 after truncation.
    const auto w = (150.0f - 2.0f * g) / 3.0f;
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ (radio.buttons[(size_t) k]->getBounds(),
                   juce::Rectangle<int> ((int) ((float) k * (w + g)), 0, (int) w, 90));

    radio.horizontal = false;
    radio.resized();
    // The same split along the height: h = (90 - 2g) / 3, each button the full 150 wide.
    const auto h = (90.0f - 2.0f * g) / 3.0f;
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ (radio.buttons[(size_t) k]->getBounds(),
                   juce::Rectangle<int> (0, (int) ((float) k * (h + g)), 150, (int) h));
}

TEST (SimpleButtonContainer, ShowsItsCaptionWithoutTitleAndReportsClicks)
{
    struct Delegate : SimpleButtonContainerDelegate
    {
        void simpleButtonClicked (SimpleButtonContainer* b) override { clicked = b; }
        SimpleButtonContainer* clicked = nullptr;
    } delegate;

    SimpleButtonContainer all (nullptr, "ALL");
    EXPECT_EQ (all.button.getButtonText(), "ALL");
    EXPECT_FALSE (all.showsTitle);
    EXPECT_FALSE (all.getTitleLabel().isVisible());

    all.setSize (60, 30);
    dktest::HostedComponent hosted (all);
    all.resized();
    const auto u = all.getPadUnit();
    EXPECT_EQ (all.button.getY(), (int) (2.0f * u)) << "no room kept for the title";

    click (all.button); // without delegate: ignored
    all.delegate = &delegate;
    click (all.button);
    // The delegate receives the container itself as the sender of the click.
    EXPECT_EQ (delegate.clicked, &all);

    SimpleButtonContainer reset (nullptr, "Reset");
    EXPECT_EQ (reset.button.getButtonText(), "Reset") << "the button keeps the caption as given";
    // The title label shows the caption in upper case, while the button keeps it unchanged.
    EXPECT_EQ (reset.getTitleLabel().getText(), "RESET");
}
