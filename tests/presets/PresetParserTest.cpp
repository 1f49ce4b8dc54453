// SPDX-License-Identifier: GPL-3.0-or-later
// Fences preset files that do not read back: wrong layout or number format, locale-dependent decimals, foreign property lists misread.
#include "PresetFixtures.h"
#include "presets/CheckedXml.h"
#include "presets/PresetParser.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <optional>

using namespace PresetFixtures;

namespace
{
juce::MemoryBlock writeGolden (PresetParser& parser, const PresetParameterTable& table, juce::ValueTree state)
{
    // The categories "Tune" and "MPE" are written as given. The line scan in PresetCategories
    // reads them back as "tune" and "mpe".
    std::unique_ptr<juce::XmlElement> xml (parser.createPresetXml (state, table, { "Tune", "MPE" }));
    return writePresetBytes (*xml);
}

PresetData parseText (PresetParser& parser, const juce::String& text, const PresetParameterTable& table)
{
    juce::XmlDocument doc (text);
    // Parsing always starts from the default state, so any key that the text does not set keeps
    // its default value.
    return parser.parsePreset (makeDefaultState(), &doc, table);
}

// A facet with a decimal comma and dot grouping in threes. Under it, locale-dependent formatting
// would print 1234.5 as "1.234,5".
struct CommaDecimal : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};
} // namespace

TEST (PresetWriter, SavedPresetIsByteIdenticalToTheGoldenFile)
{
    PresetParser parser;
    const auto golden = testData ("presets/golden.ptprs");
    ASSERT_TRUE (golden.existsAsFile()) << golden.getFullPathName();
    juce::MemoryBlock expected;
    golden.loadFileAsData (expected);

    const auto bytes = writeGolden (parser, makeTable(), makeGoldenState());
    // The strings are compared first to give a readable diff, then the bytes to catch any
    // difference that the string view hides.
    EXPECT_EQ (bytes.toString(), expected.toString());
    EXPECT_TRUE (bytes == expected);
}

TEST (PresetWriter, NumbersIgnoreADecimalCommaLocale)
{
    PresetParser parser;
    const auto plain = writeGolden (parser, makeTable(), makeGoldenState());

    // std::locale::global returns the locale it replaces, so it can be restored before any check
    // runs. The new locale takes ownership of the facet.
    const auto previous = std::locale::global (std::locale (std::locale::classic(), new CommaDecimal));
    const auto underComma = writeGolden (parser, makeTable(), makeGoldenState());
    const auto number = formatPresetNumber (1234.5);
    std::locale::global (previous);

    EXPECT_TRUE (plain == underComma);
    EXPECT_EQ (number, "1234.5");
}

TEST (PresetWriter, NumberForms)
{
    // The forms follow six significant digits, so 0.1234567 becomes "0.123457". Large and tiny
    // values switch to exponent form with at least two exponent digits, such as 1e6 as "1e+06" and
    // 1e-7 as "1e-07". Whole numbers carry no decimal point.
    const std::pair<double, const char*> cases[] = {
        { 0.0, "0" },
        { 0.5, "0.5" },
        { 100.0, "100" },
        { 250.0, "250" },
        { 1.0e6, "1e+06" },
        { 0.1234567, "0.123457" },
        { -0.25, "-0.25" },
        { 1.0e-7, "1e-07" },
        { -12.0, "-12" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (formatPresetNumber (value), text) << value;
}

TEST (PresetWriter, ReloadGivesTheSameValuesAndWriteReadWriteIsStable)
{
    PresetParser parser;
    const auto table = makeTable();
    const auto first = writeGolden (parser, table, makeGoldenState());

    const auto data = parseText (parser, first.toString(), table);
    EXPECT_EQ (valueOf (data.state, "Lfo1Destination"), 1.0);
    EXPECT_EQ (valueOf (data.state, "OutputGain"), 0.5);
    EXPECT_EQ (valueOf (data.state, "ScaleMode"), 1.0);
    EXPECT_EQ (valueOf (data.state, "Voice1Pitch"), -12.0);
    // Only near, because writing kept six significant digits. The rounded 0.123457 then writes
    // back identically, which is why the second write matches the first byte for byte.
    EXPECT_NEAR (valueOf (data.state, "Voice1Volume"), 0.1234567, 1.0e-6);
    EXPECT_EQ (valueOf (data.state, "Voice2Delay"), 1.0e6);
    EXPECT_EQ (valueOf (data.state, "Voice2Pitch"), 250.0);

    const auto second = writeGolden (parser, table, data.state);
    EXPECT_TRUE (first == second) << second.toString();
}

TEST (PresetWriter, WithoutCategoriesThereIsNoCategoriesKey)
{
    PresetParser parser;
    std::unique_ptr<juce::XmlElement> xml (parser.createPresetXml (makeGoldenState(), makeTable(), {}));
    const auto text = writePresetBytes (*xml).toString();
    // With an empty category list, neither the key nor an empty array is written.
    EXPECT_FALSE (text.contains ("Categories"));
    EXPECT_FALSE (text.contains ("<array"));
    juce::XmlDocument doc (text);
    EXPECT_TRUE (readPresetCategories (&doc).empty());
}

TEST (PresetWriter, NonFiniteValuesAreLeftOut)
{
    PresetParser parser;
    auto state = makeGoldenState();
    // A NaN value is left out entirely rather than written under its key.
    state.getChildWithProperty ("id", "OutputGain").setProperty ("value", std::nan (""), nullptr);
    std::unique_ptr<juce::XmlElement> xml (parser.createPresetXml (state, makeTable(), {}));
    const auto text = writePresetBytes (*xml).toString();
    EXPECT_FALSE (text.contains ("OutputGain"));
    EXPECT_FALSE (text.containsIgnoreCase ("nan"));
}

TEST (PresetReader, ForeignButValidPropertyListParses)
{
    PresetParser parser;
    const auto file = testData ("presets/foreign.ptprs");
    auto doc = CheckedXml::loadDocument (file);
    ASSERT_NE (doc, nullptr);
    const auto data = parser.parsePreset (makeDefaultState(), doc.get(), makeTable());

    EXPECT_EQ (valueOf (data.state, "OutputGain"), 0.0);
    EXPECT_EQ (valueOf (data.state, "Voice1Pitch"), 7.0);
    EXPECT_EQ (valueOf (data.state, "ScaleMode"), 2.0);
    EXPECT_EQ (valueOf (data.state, "Lfo1Destination"), 2.0);
    EXPECT_EQ (valueOf (data.state, "Voice2Pan"), -0.25);
    // Untouched keys keep the base value.
    EXPECT_EQ (valueOf (data.state, "Voice1Volume"), 1.0);
    // Eight children means the foreign file's extra keys added no parameters to the state.
    EXPECT_EQ (data.state.getNumChildren(), 8);

    auto again = CheckedXml::loadDocument (file);
    EXPECT_EQ (readPresetCategories (again.get()), std::vector<juce::String> ({ "harmonize" }));
}

TEST (PresetReader, TextValues)
{
    PresetParser parser;
    const auto table = makeTable();
    const auto wrap = [] (const char* key, const char* value) {
        return juce::String ("<plist><dict><key>") + key + "</key><string>" + value + "</string></dict></plist>";
    };
    struct Case
    {
        const char* key;
        const char* text;
        double expected;
    };
    // A choice text is matched exactly against the getText outputs, so "b" finds nothing and the
    // base 0 stays. A destination text is looked up in destinationNames and gives its index.
    const Case cases[] = {
        { "ScaleMode", "B", 1.0 },
        { "ScaleMode", "b", 0.0 },
        { "ScaleMode", "C", 2.0 },
        { "Lfo1Destination", "OutputGain", 2.0 },
        // No destination of that name: the base value stays.
        { "Lfo1Destination", "Nowhere", 0.0 },
        // Not saved as text: a string changes nothing.
        { "OutputGain", "6dB", 0.0 },
    };
    for (const auto& c : cases)
    {
        const auto data = parseText (parser, wrap (c.key, c.text), table);
        EXPECT_EQ (valueOf (data.state, c.key), c.expected) << c.key << " " << c.text;
    }
}

TEST (PresetReader, UnusableDocumentsGiveTheBaseState)
{
    PresetParser parser;
    const auto table = makeTable();
    // Empty text, non-XML, an empty plist and a plist without a dict all give the base state
    // unchanged, as does a null document.
    const juce::String texts[] = { "", "not xml", "<plist/>", "<plist version=\"1.0\">text only</plist>" };
    for (const auto& text : texts)
    {
        const auto data = parseText (parser, text, table);
        EXPECT_TRUE (data.state.isEquivalentTo (makeDefaultState())) << text;
    }
    const auto none = parser.parsePreset (makeDefaultState(), nullptr, table);
    EXPECT_TRUE (none.state.isEquivalentTo (makeDefaultState()));
}

TEST (PresetReader, NonFiniteNumbersNeverReachAParameter)
{
    PresetParser parser;
    // NaN, negative infinity and 1e999 (which overflows to infinity) are refused, and each key
    // keeps the base value of 0.
    const auto data = parseText (parser,
                                 "<plist><dict><key>OutputGain</key><real>nan</real>"
                                 "<key>Voice1Pitch</key><real>-inf</real><key>Voice2Pan</key><real>1e999</real>"
                                 "</dict></plist>",
                                 makeTable());
    EXPECT_EQ (valueOf (data.state, "OutputGain"), 0.0);
    EXPECT_EQ (valueOf (data.state, "Voice1Pitch"), 0.0);
    EXPECT_EQ (valueOf (data.state, "Voice2Pan"), 0.0);
}

TEST (PresetReader, OnlyWholeNumbersAreValuesAndTheyAreStoredAsNumbers)
{
    // A text read as the number it starts with (or as 0) was kept as text in the state and
    // carried into every later host save and user preset.
    PresetParser parser;
    const auto table = makeTable();
    // A base value that no text reads as.
    auto base = makeDefaultState();
    // 0.75 is a base that none of the texts below reads as, so a value left unchanged is
    // distinguishable from a parsed one.
    base.getChildWithProperty ("id", "Voice2Pan").setProperty ("value", 0.75, nullptr);
    struct Case
    {
        const char* text;
        std::optional<double> expected;
    };
    // A whole text counts as a number, with surrounding spaces, a single sign, a leading dot or an
    // exponent allowed. Trailing units, a decimal comma, hex, a space after the sign, a doubled
    // sign, and non-finite or overflowing values are refused.
    const Case cases[] = {
        { "0.25", 0.25 },
        { " -3 ", -3.0 },
        { "+4", 4.0 },
        { "1e+06", 1.0e6 },
        { ".5", 0.5 },
        { "abc", {} },
        { "12dB", {} },
        { "0.5x", {} },
        { "1,5", {} },
        { "0x10", {} },
        { "- 1", {} },
        { "+-1", {} },
        { "nan", {} },
        { "inf", {} },
        { "1e999", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (parsePresetNumber (c.text), c.expected);
        // The real and integer tags go through the same number rule.
        for (const char* tag : { "real", "integer" })
        {
            juce::XmlDocument doc (juce::String ("<plist><dict><key>Voice2Pan</key><") + tag + ">" + c.text + "</" + tag
                                   + "></dict></plist>");
            const auto data = parser.parsePreset (base, &doc, table);
            const auto value = data.state.getChildWithProperty ("id", "Voice2Pan").getProperty ("value");
            // A text that is no number counts as a missing key: the base value stays.
            EXPECT_EQ ((double) value, c.expected.value_or (0.75)) << tag;
            // A stored value must be a number, never the original text.
            EXPECT_FALSE (value.isString()) << tag;
        }
    }

    // Choices stored from texts are numbers too.
    const auto choice = parseText (parser, "<plist><dict><key>ScaleMode</key><string>B</string></dict></plist>", table);
    EXPECT_FALSE (choice.state.getChildWithProperty ("id", "ScaleMode").getProperty ("value").isString());
}

TEST (PresetReader, ExtraKeysAreHandedOn)
{
    PresetParser parser;
    // Only the keys named in extraKeys are copied to extraValues.
    parser.extraKeys.add ("Author");
    const auto data = parseText (parser, "<plist><dict><key>Author</key><string>Kim</string></dict></plist>", makeTable());
    ASSERT_EQ (data.extraValues.count ("Author"), 1u);
    EXPECT_EQ (data.extraValues.at ("Author"), "Kim");
}

TEST (PresetCategories, LineScanOfWrittenFiles)
{
    TempFolder temp;
    // The scan lower-cases what it finds, so the golden file's "Tune" and "MPE" come back as
    // "tune" and "mpe".
    EXPECT_EQ (readCategoriesFromFile (testData ("presets/golden.ptprs")), std::vector<juce::String> ({ "tune", "mpe" }));
    EXPECT_TRUE (readCategoriesFromFile (temp / "missing.ptprs").empty());

    const auto selfClosing = temp / "empty.ptprs";
    // A self-closing array means no categories. The string under the later key must not be taken
    // for one.
    selfClosing.replaceWithText ("<plist>\n<dict>\n<key>Categories</key>\n<array/>\n<key>X</key>\n<string>later</string>\n</dict>\n</plist>\n");
    EXPECT_TRUE (readCategoriesFromFile (selfClosing).empty());

    // Whatever the layout, the file scan finds what a preset load finds.
    const char* layouts[] = {
        "<plist version=\"1.0\"><dict><key>Categories</key><array><string>Morph</string><string>MIDI</string></array><key>OutputGain</key><real>1</real></dict></plist>",
        "<plist>\n\t<dict>\n\t\t<key>Categories</key>\n\t\t<array>\n\t\t\t<string>Tune</string>\n\t\t</array>\n\t</dict>\n</plist>\n",
        "<plist><dict><key>Categories</key><array><string>a &amp; b</string><string></string><string><![CDATA[x<y]]></string></array></dict></plist>",
        "<plist><dict><key>Other</key><array><string>no</string></array><key>Categories</key><array>\r\n<string>Double</string></array></dict></plist>",
        "<key>Categories</key>\r\n<array>\r\n<string>Morph</string>\r\n</array>\r\n",
    };
    for (auto* text : layouts)
    {
        const auto file = temp / "layout.ptprs";
        file.replaceWithText (text);
        juce::XmlDocument copy (text);
        // The line scan and the full XML read must agree for every layout.
        EXPECT_EQ (readCategoriesFromFile (file), readPresetCategories (&copy)) << text;
    }
    {
        const auto file = temp / "one-line.ptprs";
        file.replaceWithText (layouts[0]);
        // The lower-casing example: "Morph" and "MIDI" become "morph" and "midi".
        EXPECT_EQ (readCategoriesFromFile (file), std::vector<juce::String> ({ "morph", "midi" }));
    }
}

TEST (PresetCategories, FileScanStopsInsideALargeFile)
{
    // A long categories array: read to its end, the scan would take the whole file.
    TempFolder temp;
    const auto file = temp / "large.ptprs";
    {
        juce::FileOutputStream out (file);
        out << "<plist><dict><key>Categories</key><array>";
        for (int i = 0; i < 150000; ++i)
            out << "<string>tune</string>\n";
        out << "</array></dict></plist>";
    }
    // Over 3 MiB, so the file cannot be read in a single block.
    ASSERT_GT (file.getSize(), 3 * 1024 * 1024);

    int asked = 0;
    // The callback says stop on its second call. The result must then be empty rather than a
    // partial list.
    const auto categories = readCategoriesFromFile (file, [&asked] { return ++asked >= 2; });
    EXPECT_TRUE (categories.empty());
    // Asked before the first block and after it: the rest of the file was never read.
    EXPECT_EQ (asked, 2);

    // Not stopped, the same file reads through.
    EXPECT_EQ (readCategoriesFromFile (file).size(), 150000u);
}

TEST (PackInfoReader, KeysAndPrecedence)
{
    PresetParser parser;
    const auto parse = [&parser] (const juce::String& dict) {
        juce::XmlDocument doc ("<plist version=\"1.0\"><dict>" + dict + "</dict></plist>");
        return parser.parsePackInfo (&doc);
    };

    auto info = parse ("<key>PackName</key><string>Vocal Stacks</string>"
                       "<key>PackDescription_desktop</key><string>desktop</string>"
                       "<key>PackDescription</key><string>plain</string>"
                       "<key>WebURL</key><string>https://example.invalid/pack</string>"
                       "<key>PackageURL</key><string>https://example.invalid/pack.zip</string>");
    EXPECT_EQ (info.packName, "Vocal Stacks");
    // The desktop description wins over the plain one, in either order.
    EXPECT_EQ (info.description, "desktop");
    EXPECT_EQ (info.webURL.toString (false), "https://example.invalid/pack");
    EXPECT_EQ (info.packageURL.toString (false), "https://example.invalid/pack.zip");
    // Without other keys, the type is Pack, the download status is 0 and makerPack is false. A
    // null document gives these same defaults with an empty name.
    EXPECT_EQ (info.type, DirectoryType::Pack);
    EXPECT_EQ (info.downloadStatus, 0);
    EXPECT_FALSE (info.makerPack);

    info = parse ("<key>PackDescription</key><string>plain</string><key>PackDescription_desktop</key><string>desktop</string>");
    EXPECT_EQ (info.description, "desktop");

    info = parse ("<key>DorvikPack</key><false/>");
    EXPECT_TRUE (info.makerPack);

    const auto none = parser.parsePackInfo (nullptr);
    EXPECT_EQ (none.type, DirectoryType::Pack);
    EXPECT_TRUE (none.packName.isEmpty());
}

TEST (CheckedXmlTest, RefusesWhatNoPresetIs)
{
    EXPECT_TRUE (CheckedXml::isAcceptable ("<plist><dict><key>a</key><real>1</real><true/></dict></plist>"));
    // Ten thousand siblings are fine: only depth is limited, not breadth.
    EXPECT_TRUE (CheckedXml::isAcceptable ("<r>" + juce::String::repeatedString ("<a/>", 10000) + "</r>"));

    const auto deep = juce::String::repeatedString ("<a>", 100000) + juce::String::repeatedString ("</a>", 100000);
    // 100000 nested levels are refused, and parse then returns null instead of a tree.
    EXPECT_FALSE (CheckedXml::isAcceptable (deep));
    EXPECT_EQ (CheckedXml::parse (deep), nullptr);

    // Entity declarations are refused, even when written in lower case, while a DOCTYPE with only
    // a system id still parses.
    const juce::String entities = "<!DOCTYPE x [<!ENTITY a \"aaaa\"><!entity b \"&a;&a;\">]><x>&b;</x>";
    EXPECT_FALSE (CheckedXml::isAcceptable (entities));
    EXPECT_NE (CheckedXml::parse ("<!DOCTYPE plist SYSTEM \"x.dtd\"><plist/>"), nullptr);
}

TEST (CheckedXmlTest, AcceptsOnlyWellFormedStructure)
{
    struct Case
    {
        const char* text;
        bool accepted;
    };
    // Comments and processing instructions are accepted only before the root element. Mismatched,
    // unclosed or duplicate roots, text outside the root, truncated tags and a '<' inside an
    // attribute are refused, while a '>' inside an attribute is accepted.
    const Case cases[] = {
        { "<plist version=\"1.0\"><dict/></plist>", true },
        { "<?xml version=\"1.0\"?>\r\n<!-- note -->\n<a x='1>2' y=\"/\"><b>t</b><![CDATA[<c>]]></a>\n", true },
        { "<a><?pi x?></a>", false },
        { "<a>text <?<?x?></a>", false },
        { "<a><!-- inside --></a>", false },
        { "<a/><?pi?>", false },
        { "<!DOCTYPE a [<!ELEMENT a ANY>]><a/>", true },
        { "<a><b></a></b>", false },
        { "<a><b></b>", false },
        { "<a></a><b></b>", false },
        { "text<a/>", false },
        { "<a></a>tail", false },
        { "<a", false },
        { "<a></a", false },
        { "<?xml version=\"1.0\"<a/>", false },
        { "<!-- open <a/>", false },
        { "<a><b x=\"<\"/></a>", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (CheckedXml::isAcceptable (c.text), c.accepted) << c.text;

    const auto nested = [] (int depth) {
        return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
    };
    // The limit is inclusive: exactly maxDepth levels pass, and one level more is refused.
    EXPECT_TRUE (CheckedXml::isAcceptable (nested (CheckedXml::maxDepth)));
    EXPECT_FALSE (CheckedXml::isAcceptable (nested (CheckedXml::maxDepth + 1)));
}
