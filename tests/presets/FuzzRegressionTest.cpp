// SPDX-License-Identifier: GPL-3.0-or-later
// Fences reader crashes the fuzzer found: each input it once crashed on is read again here.
#include "PresetFixtures.h"
#include "presets/CheckedXml.h"
#include "presets/PresetParser.h"

#include <gtest/gtest.h>

// Each file in fuzz/preset_parser goes through reading, writing back and pack-info parsing; the
// test passes as long as nothing crashes.
TEST (FuzzRegression, PresetReaderInputs)
{
    const auto folder = PresetFixtures::testData ("fuzz/preset_parser");
    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*");
    // An empty or missing folder would let the loop pass without testing anything.
    ASSERT_FALSE (files.isEmpty()) << folder.getFullPathName();

    PresetParser parser;
    const auto table = PresetFixtures::makeTable();
    for (const auto& f : files)
    {
        juce::MemoryBlock bytes;
        f.loadFileAsData (bytes);
        const auto text = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
        // Inputs that makeDocument refuses stop here and never reach the parser.
        if (auto document = CheckedXml::makeDocument (text))
        {
            const auto data = parser.parsePreset (PresetFixtures::makeDefaultState(), document.get(), table);
            std::unique_ptr<juce::XmlElement> xml (parser.createPresetXml (data.state, table, readPresetCategories (document.get())));
            ASSERT_NE (xml, nullptr);
            (void) writePresetBytes (*xml);
            (void) parser.parsePackInfo (document.get());
        }
        SUCCEED() << f.getFileName();
    }
}

TEST (FuzzRegression, BrokenUtf8IsRefusedBeforeTheXmlReader)
{
    const char broken[] = { '<', 'a', '>', (char) 0xf2, (char) 0xf5, '<', '/', 'a', '>', 0 };
    EXPECT_FALSE (CheckedXml::isAcceptable (juce::String::fromUTF8 (broken)));
    // makeDocument applies the same check and returns nothing, so the XML reader never sees the
    // text.
    EXPECT_EQ (CheckedXml::makeDocument (juce::String::fromUTF8 (broken)), nullptr);
    // A correctly encoded accented letter is accepted, which shows that only broken text is
    // refused, not all non-ASCII text.
    EXPECT_TRUE (CheckedXml::isAcceptable (juce::String (juce::CharPointer_UTF8 ("<a>caf\xc3\xa9</a>"))));
}
