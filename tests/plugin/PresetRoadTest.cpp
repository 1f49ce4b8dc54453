// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the preset road through the processor: factory presets that do not reach the parameters, user presets that do not bring back what was saved.
#include "core/processor/PitchProcessor.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
// folders is declared before processor, so the scratch folders exist when the processor and its
// preset manager are built; user presets land under temp.
struct PresetRoadTest : public ::testing::Test
{
    ScratchProductFolders folders;
    TempFolder& temp = folders.temp;
    PitchProcessor processor;
    PresetManager& manager = processor.getPresetManager();

    // No null check: an unknown ID crashes here.
    float plain (const char* id)
    {
        auto* p = processor.getParameterState().getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }
};
} // namespace

TEST_F (PresetRoadTest, StartsOnTheDefaultWithTheFactoryLibraryListed)
{
    // presetLock is held while reading the preset list and currentPreset.
    const juce::ScopedLock sl (manager.presetLock);
    ASSERT_GE (manager.presets.size(), 25u);
    EXPECT_EQ (manager.currentPreset, manager.presets.front().get());
    EXPECT_EQ (manager.currentPreset->name, "DEFAULT");
    EXPECT_FALSE (manager.presetModified.load());
}

TEST_F (PresetRoadTest, FactoryPresetReachesTheParameters)
{
    ASSERT_TRUE (manager.selectPresetByName ("Thirds Above", true));
    EXPECT_EQ (plain ("Voice2Pitch"), 4.0f);
    EXPECT_EQ (plain ("Voice2State"), 1.0f);
    EXPECT_EQ (plain ("Scale"), 1.0f);
    EXPECT_EQ (plain ("TuneCorrection"), 6.0f);
    EXPECT_FALSE (manager.presetModified.load());

    // Keys the preset leaves out come from the defaults, not from the preset before.
    ASSERT_TRUE (manager.selectPresetByName ("Deep Voice", true));
    EXPECT_EQ (plain ("Voice2State"), 0.0f);
    EXPECT_EQ (plain ("Voice1Pitch"), -5.0f);
}

TEST_F (PresetRoadTest, SavedUserPresetBringsBackEveryValue)
{
    ASSERT_TRUE (manager.selectPresetByName ("Gospel Stack", true));
    auto* pan = processor.getParameterState().getParameter ("Voice3Pan");
    pan->setValueNotifyingHost (pan->convertTo0to1 (-0.25f));
    // Snapshot after the pan edit; its children carry "id" and "value" properties that are
    // compared after the reload.
    const auto saved = processor.copyCurrentState();

    ASSERT_TRUE (manager.saveUserPreset ("My Stack", { "Harmonize" }));
    const auto file = temp / "user" / "Presets" / "My Stack.ptprs";
    ASSERT_TRUE (file.existsAsFile());
    // The text before the first CRLF must be exactly the XML declaration, so the file starts with
    // it and any further lines break on CRLF.
    EXPECT_EQ (file.loadFileAsString().initialSectionNotContaining ("\r\n"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

    // Switching to another preset first proves that the pan value below comes back from the saved
    // file.
    ASSERT_TRUE (manager.selectPresetByName ("Default", true));
    EXPECT_NE (plain ("Voice3Pan"), -0.25f);
    ASSERT_TRUE (manager.selectPresetByName ("My Stack", true));
    EXPECT_NEAR (plain ("Voice3Pan"), -0.25f, 1.0e-6f);

    const auto restored = processor.copyCurrentState();
    // Every saved value must come back within 1e-5, not just the edited pan.
    for (const auto& child : saved)
    {
        const auto id = child.getProperty ("id").toString();
        EXPECT_NEAR ((double) restored.getChildWithProperty ("id", id).getProperty ("value"),
                     (double) child.getProperty ("value"), 1.0e-5)
            << id;
    }
}
