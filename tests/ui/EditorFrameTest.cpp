// SPDX-License-Identifier: GPL-3.0-or-later
// Fences faults of the assembled editor: a frame laid out at the wrong bounds or scaled
// out of its limits, a page or size forgotten on reopening, a stored page index used
// unchecked, sections placed off their weights, host parameters no control reaches, and
// rules or switches that miss a change made on another thread.
#include "core/params/PitchSlots.h"
#include "../support/UiHarness.h"
#include "ContainerFixture.h"

#include "containers/ButtonContainers.h"
#include "containers/DropdownListContainer.h"
#include "core/processor/PitchProcessor.h"
#include "editor/Page.h"
#include "editor/PitchEditor.h"
#include "editor/PluginHeader.h"
#include "editor/Section.h"
#include "views/CurveSequencerGrid.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace
{
// The index of the VOICES page in the design's pages, where a fresh editor opens.
constexpr int voicesPage = 2;

/** Visible, as a host shows it: a hidden editor's ticks refresh nothing. */
std::unique_ptr<PitchEditor> openEditor (PitchProcessor& processor)
{
    auto editor = std::make_unique<PitchEditor> (processor);
    // Several tests drive the editor's timerCallback by hand and expect it to refresh controls,
    // which needs a visible editor.
    editor->setVisible (true);
    return editor;
}

// Maps a slot index in the kernel's parameter list to its host parameter by the slot's id. The
// result is dereferenced unchecked, so the slot must have a host parameter.
juce::RangedAudioParameter& hostParameter (PitchProcessor& processor, int index)
{
    auto& slot = processor.getKernel().getParameterList()->getSlot (index);
    return *processor.getParameterState().getParameter (juce::String (slot.id));
}

// Converts the plain value to the 0..1 range and sets it on a new thread. Joining before returning
// means the change is complete when the test next ticks the editor.
void setFromAnotherThread (PitchProcessor& processor, int index, float plainValue)
{
    auto& parameter = hostParameter (processor, index);
    std::thread automation ([&] { parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue)); });
    automation.join();
}

// Searches pages in design order and returns the first section with the name, or nullptr if none
// has it.
Section* sectionNamed (PluginDesign& design, const std::string& name)
{
    for (auto* page : design.pages)
        for (const auto& placement : page->placements)
            if (placement.section->name == name)
                return placement.section;
    return nullptr;
}
} // namespace

TEST (EditorFrame, LaysOutHeaderTabsPagesStripAndOverlaysAtEverySize)
{
    PitchProcessor processor;
    auto editor = openEditor (processor);

    struct Size
    {
        int w, h;
        juce::Rectangle<int> header, tabs, page, strip;
    };
    // Header 35, tabs 25 and strip 50 of 360 height units; the pages take the rest.
    for (const auto& s : { Size { 1500, 590, { 0, 0, 1500, 57 }, { 0, 57, 1500, 40 }, { 0, 98, 1500, 409 }, { 0, 508, 1500, 81 } },
                           Size { 750, 295, { 0, 0, 750, 28 }, { 0, 28, 750, 20 }, { 0, 49, 750, 204 }, { 0, 254, 750, 40 } },
                           Size { 1800, 708, { 0, 0, 1800, 68 }, { 0, 68, 1800, 49 }, { 0, 118, 1800, 491 }, { 0, 609, 1800, 98 } } })
    {
        editor->setSize (s.w, s.h);
        EXPECT_TRUE (dktest::boundsNear (editor->getHeader().getBounds().toFloat(), s.header.toFloat(), 1.0f)) << s.w;
        EXPECT_TRUE (dktest::boundsNear (editor->pageSelector->getBounds().toFloat(), s.tabs.toFloat(), 1.0f)) << s.w;
        for (auto* page : editor->getDesign().pages)
            EXPECT_TRUE (dktest::boundsNear (page->getBounds().toFloat(), s.page.toFloat(), 1.0f)) << s.w << " " << page->name;
        EXPECT_TRUE (dktest::boundsNear (editor->performanceView->getBounds().toFloat(), s.strip.toFloat(), 1.0f)) << s.w;
        // The overlay and the preset browser cover everything from the header's bottom to the
        // strip's top. At 1500 x 590 that is y 57, height 451.
        const auto overlay = juce::Rectangle<int> (0, s.header.getBottom(), s.w, s.strip.getY() - s.header.getBottom());
        EXPECT_TRUE (dktest::boundsNear (editor->controlEditorOverlay->getBounds().toFloat(), overlay.toFloat(), 1.0f)) << s.w;
        EXPECT_TRUE (dktest::boundsNear (editor->getHeader().presetBrowser->getBounds().toFloat(), overlay.toFloat(), 1.0f)) << s.w;
        // The editor writes every new size back to the processor, which is how a reopened editor
        // gets it.
        EXPECT_EQ (processor.editorWidth, (float) s.w);
        EXPECT_EQ (processor.editorHeight, (float) s.h);
    }

    // The corner and the host keep 750 x 295 .. 1800 x 708 at 1500 : 590.
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 750);
    EXPECT_EQ (constrainer->getMinimumHeight(), 295);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1800);
    EXPECT_EQ (constrainer->getMaximumHeight(), 708);
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 1500.0 / 590.0, 1.0e-3);
    // A request of 4000 x 300, stretched at the bottom and right, must come back no wider than
    // 1800 and still near the 1500 : 590 ratio.
    juce::Rectangle<int> wanted (0, 0, 4000, 300), limits (0, 0, 10000, 10000);
    constrainer->checkBounds (wanted, editor->getBounds(), limits, false, false, true, true);
    EXPECT_LE (wanted.getWidth(), 1800);
    EXPECT_NEAR ((double) wanted.getWidth() / wanted.getHeight(), 1500.0 / 590.0, 0.02);
}

TEST (EditorFrame, OpensOnVoicesAndReopensWhereItWasLeft)
{
    PitchProcessor processor;
    {
        // The editor lives only in this block. Leaving the block destroys it, and editorOpen must
        // go false.
        auto editor = openEditor (processor);
        EXPECT_EQ (editor->getShownPage(), voicesPage);
        EXPECT_TRUE (editor->getDesign().pages[voicesPage]->isVisible());
        EXPECT_TRUE (editor->pageSelector->pageButtons[voicesPage]->getToggleState());
        EXPECT_TRUE (processor.getKernel().editorOpen.load());

        // A click on the page button at index 4 must switch pages and hide the VOICES page.
        dktest::MouseSim (*editor->pageSelector->pageButtons[4]).click ({ 5.0f, 5.0f });
        EXPECT_EQ (editor->getShownPage(), 4);
        EXPECT_FALSE (editor->getDesign().pages[voicesPage]->isVisible());
        // 1200 x 472 lies within the limits and keeps the 1500 : 590 ratio, so the reopened editor
        // must come back at exactly this size.
        editor->setSize (1200, 472);
    }
    EXPECT_FALSE (processor.getKernel().editorOpen.load());

    auto reopened = openEditor (processor);
    EXPECT_EQ (reopened->getWidth(), 1200);
    EXPECT_EQ (reopened->getHeight(), 472);
    EXPECT_EQ (reopened->getShownPage(), 4);
    EXPECT_TRUE (reopened->getDesign().pages[4]->isVisible());
}

TEST (EditorFrame, AStoredPageIndexOutsideTheDesignIsClampedAndWrittenBack)
{
    // Stored indexes of 9 and -3 are clamped to the last and the first page, 4 and 0. The valid
    // index 1 stays as it is.
    for (const auto& [stored, shown] : { std::pair { 9, 4 }, std::pair { -3, 0 }, std::pair { 1, 1 } })
    {
        PitchProcessor processor;
        processor.editorPageIndex = stored;
        auto editor = openEditor (processor);
        EXPECT_EQ (editor->getShownPage(), shown) << stored;
        EXPECT_EQ (processor.editorPageIndex, shown) << stored;
        // Whatever was stored, exactly one page must be visible.
        int visible = 0;
        for (auto* page : editor->getDesign().pages)
            visible += page->isVisible() ? 1 : 0;
        EXPECT_EQ (visible, 1) << stored;
    }
}

TEST (EditorFrame, SectionsSitWhereTheirWeightsPutThemAt1500x590)
{
    PitchProcessor processor;
    // With editorSizeStored set, the editor opens at the stored 1500 x 590, so the pixel table
    // below applies.
    processor.editorSizeStored = true;
    processor.editorWidth = 1500.0f;
    processor.editorHeight = 590.0f;
    auto editor = openEditor (processor);

    // Page area 1500 x 409 at y 98; each page one row, so every section is 409 high.
    struct Row
    {
        const char* page;
        const char* section;
        int x, width;
    };
    // Widths follow section weights over 1500 px. On MIDI, weights 1, 3.5, 4, 4.5, 1 (14 in all)
    // give 107, 375, 428, 482, 107. On VOICES, 1, 3, 3, 3, 3, 1 give 107 and 321. TUNE and OUTPUT
    // appear on both pages.
    const Row table[] = {
        { "PERFORMANCE", "MOD. WHEEL", 0, 214 },
        { "PERFORMANCE", "KEYBOARD", 214, 214 },
        { "PERFORMANCE", "NOTE ON", 428, 214 },
        { "PERFORMANCE", "SLIDE", 642, 214 },
        { "PERFORMANCE", "PRESSURE", 857, 214 },
        { "PERFORMANCE", "NOTE OFF", 1071, 214 },
        { "PERFORMANCE", "DISPATCH", 1285, 214 },
        { "MIDI", "TUNE", 0, 107 },
        { "MIDI", "ARPEGGIATOR", 107, 375 },
        { "MIDI", "VOICES", 482, 428 },
        { "MIDI", "ADSR", 910, 482 },
        { "MIDI", "OUTPUT", 1392, 107 },
        { "VOICES", "TUNE", 0, 107 },
        { "VOICES", "VOICE 1", 107, 321 },
        { "VOICES", "VOICE 2", 428, 321 },
        { "VOICES", "VOICE 3", 750, 321 },
        { "VOICES", "VOICE 4", 1071, 321 },
        { "VOICES", "OUTPUT", 1392, 107 },
        { "MODULATION", "LFO 1", 0, 551 },
        { "MODULATION", "LFO 2", 551, 551 },
        { "MODULATION", "ENVELOPE FOLLOWER", 1102, 397 },
        { "SEQUENCER", "MOTION SEQUENCER", 0, 1500 },
    };
    auto& design = editor->getDesign();
    for (const auto& row : table)
    {
        // A plain search by name. Every page in the table exists in the design.
        int pageIndex = 0;
        while (design.pages[(size_t) pageIndex]->name != row.page)
            ++pageIndex;
        // The section is looked up only after its page is shown. The parent check then expects a
        // section named on two pages to belong to the page on screen.
        editor->pageSelected (pageIndex);
        auto* section = sectionNamed (design, row.section);
        ASSERT_NE (section, nullptr) << row.section;
        EXPECT_EQ (section->getParentComponent(), design.pages[(size_t) pageIndex]) << row.section;
        EXPECT_EQ (section->getBounds(), juce::Rectangle<int> (row.x, 0, row.width, 409)) << row.page << " / " << row.section;
        // 98 is the page area's top at this size.
        EXPECT_EQ (section->getScreenBounds().getY() - editor->getScreenBounds().getY(), 98) << row.section;
    }
}

TEST (EditorFrame, EveryHostParameterAnswersAUserActionOnItsControl)
{
    PitchProcessor processor;
    dktest::HostRecorder heard;
    processor.addListener (&heard);
    auto editor = openEditor (processor);
    // All sixteen steps on the grid (it shows as many as the sequence is long).
    hostParameter (processor, PitchEditor::sequencerLength).setValueNotifyingHost (1.0f);
    editor->timerCallback();
    heard.clear();

    // Each host parameter is bound by some container: as its own or as a further one.
    std::set<int> bound;
    // A parameter counts as bound if it is a container's own index or one of that container's
    // extraParameters.
    for (auto& [index, container] : editor->containers)
    {
        bound.insert (index);
        for (auto extra : editor->getDesign().descriptorFor (index).extraParameters)
            bound.insert (extra);
    }
    auto* list = processor.getKernel().getParameterList();
    for (int index = 0; index < list->getNumSlots(); ++index)
    {
        // Slots without a host parameter are skipped. Only real parameters must be reachable.
        if (list->getParameter (index) != nullptr)
        {
            EXPECT_EQ (bound.count (index), 1u) << list->getSlot (index).id;
        }
    }

    // Play every control with the mouse (and the lists with the keyboard).
    std::function<void (juce::Component&)> play = [&] (juce::Component& c) {
        const auto w = (float) c.getWidth(), h = (float) c.getHeight();
        if (auto* slider = dynamic_cast<juce::Slider*> (&c))
        {
            // Up and then down: a control at either end of its range still moves.
            dktest::MouseSim mouse (*slider);
            // The drag goes first to the upper right and then to the lower left, so a slider
            // already at one end still changes.
            mouse.down ({ w * 0.5f, h * 0.5f });
            mouse.dragTo ({ w * 0.9f, h * 0.1f });
            mouse.dragTo ({ w * 0.1f, h * 0.9f });
            mouse.up ({ w * 0.1f, h * 0.9f });
            return;
        }
        if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&c))
        {
            dktest::MouseSim (*toggle).click ({ w * 0.5f, h * 0.5f });
            return;
        }
        if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
        {
            // The down key moves the list by one item. The change arrives through a posted
            // message, so messages are delivered before moving on.
            box->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
            dktest::deliverPostedMessages();
            return;
        }
        // Other buttons and labels are left unpressed.
        if (dynamic_cast<juce::Button*> (&c) != nullptr || dynamic_cast<juce::Label*> (&c) != nullptr)
            return;
        if (auto* grid = dynamic_cast<CurveSequencerGrid*> (&c))
        {
            // A stroke across every step sets the values; a click on each footer its shape.
            dktest::MouseSim mouse (*grid);
            // A stroke at 30 % height from the first column to the last, in 64 moves, so no step
            // is skipped. Then a click near the bottom at the centre of each of the 16 columns.
            mouse.down ({ 1.0f, h * 0.3f });
            mouse.dragTo ({ w - 1.0f, h * 0.3f }, 64);
            mouse.up ({ w - 1.0f, h * 0.3f });
            for (int step = 0; step < 16; ++step)
                mouse.click ({ w * ((float) step + 0.5f) / 16.0f, h - 2.0f });
            return;
        }
        // Leaves, and components that are not UIContainers, get a generic drag from the lower left
        // to the upper right. UIContainers with children are only walked.
        if (c.getNumChildComponents() == 0 || dynamic_cast<UIContainer*> (&c) == nullptr)
        {
            dktest::MouseSim mouse (c);
            mouse.down ({ w * 0.1f, h * 0.8f });
            mouse.dragTo ({ w * 0.9f, h * 0.2f });
            mouse.up ({ w * 0.9f, h * 0.2f });
        }
        for (auto* child : c.getChildren())
            play (*child);
    };
    for (auto& [index, container] : editor->containers)
    {
        // The reset container is left out of this walk. Its effect is checked in
        // ResetSetsEverySequencerStepToTheMiddle.
        if (index == PitchEditor::sequencerReset)
            continue;
        play (*container);
    }
    // Flushes changes still posted as messages before the counts are read.
    dktest::deliverPostedMessages();

    for (int index = 0; index < list->getNumSlots(); ++index)
    {
        if (list->getParameter (index) == nullptr)
            continue;
        // heard counts by host parameter index, which can differ from the slot index.
        const int hostIndex = hostParameter (processor, index).getParameterIndex();
        EXPECT_GT (heard.changes[hostIndex], 0) << list->getSlot (index).id << " never moved";
    }
    processor.removeListener (&heard);
}

TEST (EditorFrame, ResetSetsEverySequencerStepToTheMiddle)
{
    PitchProcessor processor;
    auto editor = openEditor (processor);
    // Steps start at step / 20, from 0 to 0.75, so all but step 10 start away from the middle.
    for (int step = 0; step < 16; ++step)
        hostParameter (processor, PitchSlots::stepValue (step)).setValueNotifyingHost ((float) step / 20.0f);

    auto* reset = dynamic_cast<SimpleButtonContainer*> (editor->getContainer (PitchEditor::sequencerReset));
    ASSERT_NE (reset, nullptr);
    dktest::MouseSim (reset->button).click ({ 3.0f, 3.0f });
    for (int step = 0; step < 16; ++step)
        EXPECT_NEAR (processor.getParameterValue (PitchSlots::stepValue (step)), 0.5f, 1.0e-3f) << "step " << step + 1;
}

TEST (EditorFrame, RulesAndSwitchesFollowChangesFromAnotherThreadOnTheNextTick)
{
    PitchProcessor processor;
    auto editor = openEditor (processor);
    // A first tick settles the rules for the default values before anything is changed.
    editor->timerCallback();
    const auto dimmed = [&] (int index) { return editor->getContainer (index)->dimmed; };
    const auto shown = [&] (int index) { return editor->getContainer (index)->isVisible(); };

    using PitchSlots::index;
    constexpr int tuneCorrection = index (PitchSlot::TuneCorrection), scale = index (PitchSlot::Scale),
                  key = index (PitchSlot::Key), speed = index (PitchSlot::QuantizeSpeed),
                  voice1Mode = index (PitchSlot::Voice1PitchShiftingMode), voice1Pitch = index (PitchSlot::Voice1Pitch),
                  voice1Note = index (PitchSlot::Voice1Note), lfo1SyncMode = index (PitchSlot::Lfo1SyncMode),
                  lfo1State = index (PitchSlot::Lfo1State), lfo1NoTriplets = index (PitchSlot::Lfo1NoTriplets),
                  lfo1FreeRate = index (PitchSlot::Lfo1FreeRate), lfo1SyncRate = index (PitchSlot::Lfo1SyncRate);

    // With a tune correction of 5 the scale is active. At 0, scale, key and quantize speed all go
    // dimmed.
    setFromAnotherThread (processor, tuneCorrection, 5.0f);
    editor->timerCallback();
    ASSERT_FALSE (dimmed (scale));

    setFromAnotherThread (processor, tuneCorrection, 0.0f);
    EXPECT_FALSE (dimmed (scale)) << "nothing moves before the tick";
    editor->timerCallback();
    EXPECT_TRUE (dimmed (scale));
    EXPECT_TRUE (dimmed (key));
    EXPECT_TRUE (dimmed (speed));
    setFromAnotherThread (processor, tuneCorrection, 5.0f);
    editor->timerCallback();
    EXPECT_FALSE (dimmed (scale));

    // Mode 0 shows the pitch cell and mode 1 shows the note cell. A change takes effect only on
    // the next tick.
    setFromAnotherThread (processor, voice1Mode, 0.0f);
    editor->timerCallback();
    EXPECT_TRUE (shown (voice1Pitch));
    EXPECT_FALSE (shown (voice1Note));
    setFromAnotherThread (processor, voice1Mode, 1.0f);
    EXPECT_TRUE (shown (voice1Pitch));
    editor->timerCallback();
    EXPECT_FALSE (shown (voice1Pitch));
    EXPECT_TRUE (shown (voice1Note));

    // A value between choices goes to the nearer one, in the listener as at construction.
    editor->parameterValueChanged (voice1Mode, 0.6f);
    editor->timerCallback();
    EXPECT_TRUE (shown (voice1Note));
    editor->parameterValueChanged (voice1Mode, 0.4f);
    editor->timerCallback();
    EXPECT_TRUE (shown (voice1Pitch));
    editor->parameterValueChanged (voice1Mode, -0.6f);
    editor->timerCallback();
    EXPECT_FALSE (shown (voice1Pitch));
    EXPECT_FALSE (shown (voice1Note));

    // The LFO's triplet switch needs a synced mode and the LFO on; the rate cell swaps.
    setFromAnotherThread (processor, lfo1State, 1.0f);
    setFromAnotherThread (processor, lfo1SyncMode, 2.0f);
    editor->timerCallback();
    EXPECT_FALSE (dimmed (lfo1NoTriplets));
    EXPECT_TRUE (shown (lfo1SyncRate));
    EXPECT_FALSE (shown (lfo1FreeRate));
    setFromAnotherThread (processor, lfo1SyncMode, 0.0f);
    editor->timerCallback();
    EXPECT_TRUE (dimmed (lfo1NoTriplets));
    EXPECT_TRUE (shown (lfo1FreeRate));

    // The title follows the dim state on the tick after.
    editor->timerCallback();
    // 0x66 is the same dimming alpha the containers use.
    EXPECT_EQ (editor->getContainer (lfo1NoTriplets)->getTitleLabel().findColour (juce::Label::textColourId).getAlpha(), 0x66);
}

TEST (EditorFrame, DestinationMenusKeepTheirSectionColoursUnderANewAccent)
{
    PitchProcessor processor;
    auto editor = openEditor (processor);
    // Collects the colour of each item in the list's root menu, in menu order.
    const auto coloursOf = [] (DropdownListContainer& list) {
        std::vector<juce::Colour> colours;
        for (juce::PopupMenu::MenuItemIterator it (*list.comboBox.getRootMenu()); it.next();)
            colours.push_back (it.getItem().colour);
        return colours;
    };
    for (auto slot : { PitchSlot::ModWheelDestination1, PitchSlot::Lfo2Destination2, PitchSlot::SequencerDestination1 })
    {
        auto* list = dynamic_cast<DropdownListContainer*> (editor->getContainer (PitchSlots::index (slot)));
        ASSERT_NE (list, nullptr);
        EXPECT_TRUE (list->usesItemColours);
        const auto before = coloursOf (*list);
        // The first and last items must differ in colour, so the list really does use per-section
        // colours.
        ASSERT_GT (std::set<juce::uint32> ({ before.front().getARGB(), before.back().getARGB() }).size(), 1u)
            << "destinations in the colours of their sections";
        // A new accent must leave every item's colour as it was.
        list->setAccentColour (juce::Colours::red);
        EXPECT_EQ (coloursOf (*list), before) << PitchSlots::index (slot);
    }
}

TEST (EditorFrame, ARightClickOpensTheControlEditorOnlyForHostParameters)
{
    PitchProcessor processor;
    auto editor = openEditor (processor);
    // Container 1 is a host parameter's control. A right click opens the overlay with exactly one
    // entry. The overlay is then hidden, so the second check starts from hidden.
    auto* gain = editor->getContainer (1);
    ASSERT_NE (gain, nullptr);
    dktest::MouseSim (*gain).click ({ 5.0f, 5.0f }, dktest::MouseSim::right());
    EXPECT_TRUE (editor->controlEditorOverlay->isVisible());
    EXPECT_EQ (editor->controlEditorOverlay->controlEditorEntries.size(), 1u);
    editor->controlEditorOverlay->setVisible (false);

    auto* meter = editor->getContainer (80);
    ASSERT_NE (meter, nullptr);
    // Container 80 is a meter. A right click on it must leave the overlay hidden.
    dktest::MouseSim (*meter).click ({ 5.0f, 5.0f }, dktest::MouseSim::right());
    EXPECT_FALSE (editor->controlEditorOverlay->isVisible()) << "a meter has nothing to edit";
}
