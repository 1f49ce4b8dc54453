// SPDX-License-Identifier: GPL-3.0-or-later
#include "PresetState.h"

#include "core/params/PitchParameterList.h"
#include "presets/CheckedXml.h"
#include "presets/FactoryArchive.h"
#include "presets/PresetFolders.h"
#include "presets/PresetParser.h"

namespace
{
// The extension, without its dot, that marks a preset file both in the factory archive and in the
// user folders; the user search also builds its "*." wildcard from it.
const char* const presetExtension = "ptprs";

/** A preset file's text, found by name. */
struct FoundPreset
{
    // name is the file's base name with its own capitals, not the ones typed; text is the whole
    // file; where is the phrase the messages use for it.
    juce::String name, text, where;
};

// The leading "/" gives each entry name an absolute form, so createFileWithoutCheckingPath can
// take the base name and extension from it. Entries with any other extension are left out.
juce::StringArray factoryNames (juce::ZipFile& zip)
{
    juce::StringArray names;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto file = juce::File::createFileWithoutCheckingPath ("/" + zip.getEntry (i)->filename);
        if (file.hasFileExtension (presetExtension))
            names.add (file.getFileNameWithoutExtension());
    }
    return names;
}

// Every factory name is added to allNames before the search starts, even when one matches, so a
// later error can list them all. Returns false, leaving found untouched, on an empty archive, an
// oversized entry or an entry that will not open; load then tries the user folders.
bool findFactoryPreset (const juce::String& name, FoundPreset& found, juce::StringArray& allNames)
{
    const auto archive = getFactoryArchive();
    if (archive.data == nullptr || archive.size == 0)
        return false;
    // The stream reads the archive in place without copying it (false), so archive.data must stay
    // valid while zip is in use.
    juce::MemoryInputStream stream (archive.data, archive.size, false);
    juce::ZipFile zip (stream);
    const auto names = factoryNames (zip);
    allNames.addArray (names);
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        const auto file = juce::File::createFileWithoutCheckingPath ("/" + entry->filename);
        // The match ignores case and uses the first matching entry; a later entry with the same
        // name is never looked at.
        if (! file.hasFileExtension (presetExtension) || ! file.getFileNameWithoutExtension().equalsIgnoreCase (name))
            continue;
        // The entry is refused by the size the archive declares for it, before anything is
        // decompressed.
        if (entry->uncompressedSize > (juce::int64) CheckedXml::maxBytes)
            return false;
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        if (in == nullptr)
            return false;
        found = { file.getFileNameWithoutExtension(), in->readEntireStreamAsString(), "factory preset" };
        return true;
    }
    return false;
}

// Both folders are scanned in full so allNames gets every user preset, each name once. found is
// set only from the first matching file within the size limit, so a preset in the Presets folder
// shadows one of the same name in the product folder. An empty matching file counts as not found,
// and a later file of that name may then be taken.
bool findUserPreset (const juce::String& name, FoundPreset& found, juce::StringArray& allNames)
{
    // The presets folder first, then presets left directly in the product folder by older versions.
    for (const auto& folder : { getUserFolder ("Presets"), getUserFolder ("") })
    {
        // A folder that getUserFolder could not give (the default File) or that does not exist is
        // skipped.
        if (folder == juce::File() || ! folder.isDirectory())
            continue;
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*.") + presetExtension))
        {
            allNames.addIfNotAlreadyThere (file.getFileNameWithoutExtension());
            if (found.text.isEmpty() && file.getFileNameWithoutExtension().equalsIgnoreCase (name)
                && file.getSize() <= (juce::int64) CheckedXml::maxBytes)
                found = { file.getFileNameWithoutExtension(), file.loadFileAsString(), "user preset " + file.getFullPathName() };
        }
    }
    return found.text.isNotEmpty();
}

/** The plug-in's own state inside a JUCE VST3 host's state: the component's bytes. */
std::unique_ptr<juce::XmlElement> readVst3State (juce::AudioPluginInstance& plugin, juce::String& error)
{
    // The host state is XML in JUCE's binary wrapper. Its IComponent child holds, in base64, the
    // plug-in's own state, which is wrapped XML again. If either layer fails, the result is null
    // and error is set.
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    const auto envelope = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    juce::MemoryBlock component;
    const auto* componentText = envelope != nullptr ? envelope->getChildByName ("IComponent") : nullptr;
    if (componentText == nullptr || ! component.fromBase64Encoding (componentText->getAllSubText()))
    {
        error = "the host state of the plug-in holds no component state";
        return nullptr;
    }
    auto state = juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    if (state == nullptr)
        error = "the plug-in's state is not the state this renderer reads";
    return state;
}

// This does the reverse of readVst3State. The state is wrapped, base64-encoded and put into a
// VST3PluginState envelope whose only child is IComponent, and the result is given to the plug-in
// as its host state.
void writeVst3State (juce::AudioPluginInstance& plugin, const juce::XmlElement& state)
{
    juce::MemoryBlock component;
    juce::AudioProcessor::copyXmlToBinary (state, component);
    juce::XmlElement envelope ("VST3PluginState");
    envelope.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (envelope, hostState);
    plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
}
} // namespace

namespace PresetState
{
// The format is checked first, so nothing is searched for an LV2. A factory preset wins over a
// user preset of the same name, because the user folders are searched only when the factory search
// fails. The plug-in's state is written only at the end, after every check has passed, so a failed
// load leaves its state as it was.
bool load (juce::AudioPluginInstance& plugin, const juce::String& name, juce::String& where, juce::String& error)
{
    if (plugin.getPluginDescription().pluginFormatName != "VST3")
    {
        error = "--preset \"" + name + "\": presets are loaded through a VST3's host state only; accepted: "
                                       "a .vst3 given to --plugin (or set the values with --param-text)";
        return false;
    }

    FoundPreset found;
    juce::StringArray names;
    // names gathers the factory names, then the user names; it is sorted only for the message.
    if (! findFactoryPreset (name, found, names) && ! findUserPreset (name, found, names))
    {
        names.sortNatural();
        error = "--preset \"" + name + "\": no factory or user preset of that name; accepted: "
                + (names.isEmpty() ? juce::String ("(no presets found)") : names.joinIntoString (", "));
        return false;
    }

    // A document with no root, or with a root that has no child element, is refused before the
    // plug-in is touched.
    const auto document = CheckedXml::makeDocument (found.text);
    const auto root = document != nullptr ? document->getDocumentElement() : nullptr;
    if (root == nullptr || root->getFirstChildElement() == nullptr)
    {
        error = "--preset \"" + name + "\": the " + found.where + " is not a readable preset";
        return false;
    }

    // readVst3State fills error itself; the preset name is put in front of it here.
    auto state = readVst3State (plugin, error);
    if (state == nullptr)
    {
        error = "--preset \"" + name + "\": " + error;
        return false;
    }

    // The parser merges the preset document into the plug-in's current state tree, using the
    // parameter table built from the project's parameter list.
    const PitchParameterList list;
    PresetParser parser;
    const auto table = PresetParameterTable::fromList (&list);
    auto data = parser.parsePreset (juce::ValueTree::fromXml (*state), document.get(), table);
    // The preset's stored name and an unmodified flag go into the state, so the plug-in shows the
    // preset as chosen and not edited.
    data.state.setProperty ("PresetName", found.name, nullptr);
    data.state.setProperty ("HasPresetBeenModified", false, nullptr);
    const auto xml = data.state.createXml();
    if (xml == nullptr)
    {
        error = "--preset \"" + name + "\": the preset gave no state";
        return false;
    }
    writeVst3State (plugin, *xml);
    where = found.where + " \"" + found.name + "\"";
    return true;
}
} // namespace PresetState
