// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/PresetParser.h"

#include "presets/CheckedXml.h"
#include "presets/TextCase.h"

#include <charconv>
#include <cmath>
#include <locale>
#include <sstream>

namespace
{
/** The dictionary of a property list: the root's first child element, whatever its tag. */
const juce::XmlElement* dictionaryOf (const juce::XmlElement* root)
{
    // A null root or a root with no child element gives null, which each reader below treats as an
    // empty document.
    return root != nullptr ? root->getFirstChildElement() : nullptr;
}

juce::String textOf (const juce::XmlElement& e)
{
    return e.getAllSubText();
}

juce::ValueTree childWithId (juce::ValueTree& state, const juce::String& id)
{
    // The first child whose id property equals id. When none does, the tree is invalid, so callers
    // check isValid before setting.
    return state.getChildWithProperty ("id", id);
}
} // namespace

std::optional<double> parsePresetNumber (const juce::String& text)
{
    // from_chars ignores the locale, so a comma is never read as a decimal separator. A single
    // leading plus is stepped over, but "++1" and "+-1" are not.
    const auto trimmed = text.trim();
    const char* first = trimmed.toRawUTF8();
    const char* const last = first + trimmed.getNumBytesAsUTF8();
    // from_chars takes no plus sign; other writers may put one before a positive number.
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+')
        ++first;
    double value = 0.0;
    const auto [end, error] = std::from_chars (first, last, value);
    // This rejects trailing text such as "1.5x", an empty text, and infinity or NaN, which
    // from_chars accepts as "inf" and "nan".
    if (error != std::errc() || end != last || first == last || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

juce::String formatPresetNumber (double value)
{
    std::ostringstream os;
    // The classic locale keeps a dot as the decimal separator whatever the global locale. The
    // float cast and the default precision of six digits write 0.123456789 as "0.123457".
    os.imbue (std::locale::classic());
    os << (float) value;
    return os.str();
}

juce::MemoryBlock writePresetBytes (const juce::XmlElement& plist)
{
    juce::MemoryOutputStream out;
    plist.writeTo (out, juce::XmlElement::TextFormat());
    // These bytes are what saveUserPreset checks against the size limit and then writes.
    return out.getMemoryBlock();
}

//==============================================================================
PresetData PresetParser::parsePreset (juce::ValueTree base, juce::XmlDocument* document, ParameterList* list)
{
    // The table is built from the list for this one call.
    return parsePreset (std::move (base), document, PresetParameterTable::fromList (list));
}

PresetData PresetParser::parsePreset (juce::ValueTree base, juce::XmlDocument* document, const PresetParameterTable& table)
{
    PresetData result;
    // A deep copy, so every entry the document lacks keeps base's value and base itself is never
    // changed.
    result.state = base.createCopy();
    if (document == nullptr)
        return result;

    const auto root = document->getDocumentElement();
    const auto* dict = dictionaryOf (root.get());
    if (dict == nullptr)
        return result;

    // Property-list pairs: each key element sets the key for the value element after it. A value
    // with no key before it uses an empty key.
    juce::String key;
    for (auto* e : dict->getChildIterator())
    {
        const auto tag = e->getTagName();
        if (tag == "key")
        {
            key = textOf (*e);
            continue;
        }

        const auto text = textOf (*e);
        // An empty value leaves the base value in place.
        if (text.isEmpty())
            continue;

        if (tag == "real" || tag == "integer")
        {
            // A text that is no number counts as a missing entry: the base value stays.
            const auto number = parsePresetNumber (text);
            if (! number.has_value())
                continue;
            // The number is set on the child with that id, with no range check. A key that names
            // no child is ignored.
            auto child = childWithId (result.state, key);
            if (child.isValid())
                child.setProperty ("value", *number, nullptr);
        }
        else if (tag == "string")
        {
            // Extra keys are copied as text whether or not a parameter has that id.
            if (extraKeys.contains (key))
                result.extraValues[key] = text;

            const auto* info = table.find (key);
            if (info == nullptr)
                continue;

            auto child = childWithId (result.state, key);
            if (info->hasDestinations)
            {
                // A destination name is stored as its position. With names {"Off","Pitch"}, the
                // text "Pitch" sets 1, and a name not in the list leaves the base value.
                const auto& names = info->destinationNames;
                for (size_t i = 0; i < names.size(); ++i)
                {
                    if (names[i] == text)
                    {
                        if (child.isValid())
                            child.setProperty ("value", (int) i, nullptr);
                        break;
                    }
                }
            }
            else if ((info->flags & PresetParameterTable::savedAsText) != 0)
            {
                // Each whole number from minimum up to maximum is turned into text and compared:
                // minimum 0 and maximum 3 try 0, 1, 2, 3. If none matches or getText is unset, 0
                // is stored in place of the base value.
                int found = 0;
                if (info->getText && std::isfinite (info->minimum) && std::isfinite (info->maximum))
                {
                    for (int count = (int) info->minimum; (float) count <= info->maximum; ++count)
                    {
                        if (info->getText ((float) count) == text)
                        {
                            found = count;
                            break;
                        }
                    }
                }
                if (child.isValid())
                    child.setProperty ("value", found, nullptr);
            }
        }
    }
    return result;
}

//==============================================================================
juce::XmlElement* PresetParser::createPresetXml (juce::ValueTree state, ParameterList* list, std::vector<juce::String> categories)
{
    return createPresetXml (std::move (state), PresetParameterTable::fromList (list), std::move (categories));
}

juce::XmlElement* PresetParser::createPresetXml (juce::ValueTree state, const PresetParameterTable& table,
                                                 std::vector<juce::String> categories)
{
    // The result is a property list: an optional Categories array in lower case, then the extras,
    // then one key and one value element for each child of state, in state's order.
    auto plist = std::make_unique<juce::XmlElement> ("plist");
    plist->setAttribute ("version", "1.0");
    auto dict = std::make_unique<juce::XmlElement> ("dict");

    if (! categories.empty())
    {
        dict->createNewChildElement ("key")->addTextElement ("Categories");
        auto* array = dict->createNewChildElement ("array");
        for (const auto& category : categories)
            array->createNewChildElement ("string")->addTextElement (TextCase::toLower (category));
    }

    addPresetExtras (*dict);

    for (const auto& child : state)
    {
        const auto id = child.getProperty ("id").toString();
        const double value = (double) child.getProperty ("value");
        // A non-finite value would not read back; leaving it out keeps the preset loadable.
        if (! std::isfinite (value))
            continue;

        const auto* info = table.find (id);
        // The value is truncated toward zero for the name lookups, so 1.9 picks destination 1. A
        // position out of range falls back to a real number.
        const auto position = (int) value;
        juce::String tag = "real";
        juce::String text;

        if (info != nullptr && info->hasDestinations && position >= 0
            && (size_t) position < info->destinationNames.size())
        {
            tag = "string";
            text = info->destinationNames[(size_t) position];
        }
        else if (info != nullptr && ! info->hasDestinations
                 && (info->flags & PresetParameterTable::savedAsText) != 0 && info->getText)
        {
            tag = "string";
            // The text of the truncated whole number is written, which parsePreset finds again by
            // trying whole numbers in the range.
            text = info->getText ((float) position);
        }
        else
        {
            text = formatPresetNumber (value);
        }

        dict->createNewChildElement ("key")->addTextElement (id);
        dict->createNewChildElement (tag)->addTextElement (text);
    }

    // The caller owns the returned element; saveUserPreset wraps it in a unique_ptr.
    plist->addChildElement (dict.release());
    return plist.release();
}

//==============================================================================
PackInfo PresetParser::parsePackInfo (juce::XmlDocument* document)
{
    // A missing or empty document gives an info of type Pack with download status 0 and nothing
    // else set.
    PackInfo info;
    info.downloadStatus = 0;
    info.type = DirectoryType::Pack;
    if (document == nullptr)
        return info;

    const auto root = document->getDocumentElement();
    const auto* dict = dictionaryOf (root.get());
    if (dict == nullptr)
        return info;

    juce::String key;
    bool desktopDescription = false;
    for (auto* e : dict->getChildIterator())
    {
        if (e->hasTagName ("key"))
        {
            key = textOf (*e);
            // This key marks a maker pack wherever it appears, whatever value follows it.
            if (key == "DorvikPack")
                info.makerPack = true;
            continue;
        }
        const auto text = textOf (*e);
        // Only non-empty string values count, so a name or URL given under another tag is ignored.
        if (! e->hasTagName ("string") || text.isEmpty())
            continue;

        // The desktop description wins in either order: it overwrites an earlier plain one, and
        // once it is seen, later plain ones are ignored.
        if (key == "PackName")
            info.packName = text;
        else if (key == "PackDescription" && ! desktopDescription)
            info.description = text;
        else if (key == "PackDescription_desktop")
        {
            info.description = text;
            desktopDescription = true;
        }
        else if (key == "WebURL")
            info.webURL = juce::URL (text);
        else if (key == "PackageURL")
            info.packageURL = juce::URL (text);
    }
    return info;
}

//==============================================================================
std::vector<juce::String> readPresetCategories (juce::XmlDocument* document)
{
    std::vector<juce::String> categories;
    if (document == nullptr)
        return categories;
    const auto root = document->getDocumentElement();
    const auto* dict = dictionaryOf (root.get());
    if (dict == nullptr)
        return categories;

    juce::String key;
    for (auto* e : dict->getChildIterator())
    {
        if (e->hasTagName ("key"))
        {
            key = textOf (*e);
            continue;
        }
        // Only the array whose key is Categories is read. Each non-empty item text is kept in
        // lower case, whatever the item's tag.
        if (e->hasTagName ("array") && key == "Categories")
        {
            for (auto* item : e->getChildIterator())
            {
                const auto text = textOf (*item);
                if (text.isNotEmpty())
                    categories.push_back (TextCase::toLower (text));
            }
            // Reading stops at the first Categories array, so a later one is never read.
            break;
        }
    }
    return categories;
}

std::vector<juce::String> readCategoriesFromFile (const juce::File& file, const std::function<bool()>& shouldStop)
{
    // The same reader as a preset load, so the scan never disagrees with it whatever the
    // file's layout; the file is read in large blocks, and shouldStop is asked between them.
    auto document = CheckedXml::loadDocument (file, shouldStop);
    // When the load yields no document, the list is empty.
    return readPresetCategories (document.get());
}
