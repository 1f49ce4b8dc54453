// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the dropdown list: texts from the parameter or the labels, wrap-around arrows,
// picks and steps that must each be one undo step and one complete gesture, a pick of the
// chosen item that must write nothing, and a cleared list that must never write -1.
#include "ContainerFixture.h"

#include "containers/DropdownListContainer.h"
#include "support/UiHarness.h"

#include <thread>

// The list is built on the "Key" slot with no labels and no item colours, so its texts must come
// from the parameter itself.
class DropdownList : public dktest::ContainerFixture
{
protected:
    void SetUp() override
    {
        list = std::make_unique<DropdownListContainer> (slot ("Key"), "key", std::vector<std::string> {},
                                                        std::vector<juce::uint32> {});
        list->setSize (160, 50);
        // Attaching before refreshing lets the first refresh fill the combo box and select the
        // item from the current state.
        list->attachToState (state());
        list->refresh();
    }

    // Puts the list on key with recording reset. heard is cleared last, so every later count sees
    // only the test's own action.
    void show (float key)
    {
        setPlain ("Key", key);
        list->refresh();
        startClean();
        setPlain ("Key", key); // startClean's earlier step moved it
        recordChanges();
        heard.clear();
    }

    std::unique_ptr<DropdownListContainer> list;
};

TEST_F (DropdownList, TextsComeFromTheParameterOrFromSpacedLabels)
{
    auto* key = dynamic_cast<Parameter*> (slot ("Key"));
    // "Key" offers twelve choices, 0..11. Each item text is the parameter's text for that plain
    // value.
    ASSERT_EQ (list->getItems().size(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (list->getItems()[i], juce::String (key->getText ((float) i)));
    EXPECT_EQ (list->comboBox.getNumItems(), 12);
    // Item ids are index + 1, because a juce::ComboBox reserves id 0 for "nothing selected". Item
    // 0 therefore has id 1.
    EXPECT_EQ (list->comboBox.getItemId (0), 1);

    // With no slot, the labels are spaced before each capital after the first. So "HP12dB" becomes
    // "H P12d B", with a space before P and before B.
    DropdownListContainer labelled (nullptr, "x", { "DoubleFilter", "Lowpass", "HP12dB" }, {});
    EXPECT_EQ (labelled.getItems(), (juce::StringArray { "Double Filter", "Lowpass", "H P12d B" }));
}

TEST_F (DropdownList, ArrowsWrapAroundAndEachStepIsOneGestureAndOneUndoStep)
{
    const struct
    {
        float from;
        bool next;
        float to;
    } cases[] = { { 11.0f, true, 0.0f }, { 0.0f, false, 11.0f }, { 4.0f, true, 5.0f }, { 4.0f, false, 3.0f } };
    for (const auto& c : cases)
    {
        // show is called again per case, so gesture and undo checks cover only this one step.
        show (c.from);
        if (c.next)
            list->selectNext();
        else
            list->selectPrevious();
        EXPECT_TRUE (oneCompleteGesture ("Key")) << c.from;
        EXPECT_TRUE (leavesOneUndoStep ("Key", c.from, c.to)) << c.from;
    }
}

TEST_F (DropdownList, APickThatChangesTheValueIsOneStepAndTheChosenItemWritesNothing)
{
    show (3.0f);
    const int transactionsBefore = undo().getNumActionsInCurrentTransaction();
    // Id 4 is item 3, the one already shown. itemChosen is then called directly to force the pick
    // path with the current item.
    list->comboBox.setSelectedId (4, juce::sendNotificationSync); // item 3 again
    list->itemChosen();
    EXPECT_EQ (heard.totalChanges(), 0);
    EXPECT_EQ (heard.totalBegins(), 0);
    recordChanges();
    EXPECT_EQ (undo().getNumActionsInCurrentTransaction(), transactionsBefore) << "no undo step begun";

    // Id 8 is item 7. The synchronous notification runs the pick itself, so no explicit itemChosen
    // call is needed.
    list->comboBox.setSelectedId (8, juce::sendNotificationSync);
    EXPECT_TRUE (oneCompleteGesture ("Key"));
    EXPECT_TRUE (leavesOneUndoStep ("Key", 3.0f, 7.0f));
}

TEST_F (DropdownList, AClearedListNeverWritesMinusOne)
{
    show (6.0f);
    // A list cleared with notification reports "no item": that is no choice.
    list->comboBox.setSelectedId (0, juce::sendNotificationSync);
    list->comboBox.clear (juce::sendNotificationSync);
    list->itemChosen();
    EXPECT_EQ (heard.totalChanges(), 0);
    EXPECT_EQ (plain ("Key"), 6.0f);

    // A new colour refills the menu without a write and keeps the current item selected.
    list->setAccentColour (juce::Colour (0xff54bd61));
    EXPECT_EQ (heard.totalChanges(), 0);
    EXPECT_EQ (list->comboBox.getNumItems(), 12);
    // Id 7 is item 6, the value that show set.
    EXPECT_EQ (list->comboBox.getSelectedId(), 7);
}

TEST_F (DropdownList, AValueFromAnotherThreadShowsAfterOneRefresh)
{
    // The thread is joined before the checks, so the write has finished. The label still lags
    // until refresh pulls the value in.
    std::thread automation ([&] { setPlain ("Key", 9.0f); });
    automation.join();
    EXPECT_NE (list->valueLabel.getText(), list->getItems()[9]);
    list->refresh();
    EXPECT_EQ (list->valueLabel.getText(), list->getItems()[9]);
    // Id 10 is item 9.
    EXPECT_EQ (list->comboBox.getSelectedId(), 10);

    // 40 lies outside the item range 0..11. After the refresh the label is empty and the selection
    // is id 0.
    list->parameterChanged ("Key", 40.0f); // outside the list
    list->refresh();
    EXPECT_TRUE (list->valueLabel.getText().isEmpty());
    EXPECT_EQ (list->comboBox.getSelectedId(), 0) << "no item selected";
}

TEST_F (DropdownList, DimmedTextAndArrowsButNotTheItems)
{
    // Two labelled items carrying their own colours, red and green, to check that dimming leaves
    // them alone.
    DropdownListContainer coloured (nullptr, "x", { "A", "B" }, { 0xffff0000u, 0xff00ff00u });
    coloured.setAccentColour (juce::Colour (0xff54bd61));
    coloured.setDimmed (true);
    // Dimming shows the accent at alpha 0x66 on the value label, both arrows and the menu look and
    // feel.
    const auto dimmedAccent = juce::Colour (0xff54bd61).withAlpha ((juce::uint8) 0x66);
    EXPECT_EQ (coloured.valueLabel.findColour (juce::Label::textColourId), dimmedAccent);
    EXPECT_EQ (coloured.previousButton.colour, dimmedAccent);
    EXPECT_EQ (coloured.nextButton.colour, dimmedAccent);
    EXPECT_EQ (coloured.lookAndFeel.menuColour, dimmedAccent);
    EXPECT_TRUE (coloured.dimmedChanged);

    // The items keep their own full colours.
    juce::PopupMenu::MenuItemIterator items (*coloured.comboBox.getRootMenu());
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().colour, juce::Colour (0xffff0000));
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().colour, juce::Colour (0xff00ff00));
}

TEST_F (DropdownList, LayoutWithAndWithoutArrows)
{
    // The list is hosted so that its layout and line thickness come from a real parent.
    dktest::HostedComponent hosted (*list);
    list->resized();
    // t is the title height and g a gap of two line thicknesses. h is the height left below the
    // title. The arrow width a is the smallest of 18 line thicknesses, 80 % of h and a quarter of
    // the 160 px width.
    const auto t = list->titleHeight;
    const auto line = getLineThickness (list.get());
    const auto g = 2.0f * line;
    const auto h = 50.0f - t;
    const auto a = juce::jmin (18.0f * line, 0.8f * h, 0.25f * 160.0f);
    // The previous arrow starts after the gap g and the next arrow ends at the right edge. The
    // combo box spans the full width under the title.
    EXPECT_EQ (list->previousButton.getBounds(), juce::Rectangle<int> ((int) g, (int) t, (int) a, (int) h));
    EXPECT_EQ (list->nextButton.getBounds(), juce::Rectangle<int> ((int) (160.0f - a), (int) t, (int) a, (int) h));
    EXPECT_EQ (list->comboBox.getBounds(), juce::Rectangle<int> (0, (int) t, 160, (int) h));

    list->showsArrows = false;
    list->resized();
    // Without arrows, the value label is inset by g on both sides and ends g above the bottom.
    EXPECT_EQ (list->valueLabel.getBounds(), juce::Rectangle<int> ((int) g, (int) t, (int) (160.0f - 2.0f * g), (int) (h - g)));
}

TEST (DropdownPopup, ALongListOpensInSeveralColumns)
{
    // A list of 45 items must open in at least three columns.
    EXPECT_GE (ComboBoxLookAndFeel::minimumColumnsFor (45), 3);
}
