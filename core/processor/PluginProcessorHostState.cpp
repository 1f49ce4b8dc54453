// SPDX-License-Identifier: GPL-3.0-or-later
// The host state, the processor's side of the preset manager, and the settings file.
#include "core/processor/PluginProcessor.h"

#include "core/processor/SettingsFileReading.h"

#include "presets/CheckedXml.h"
#include "presets/PresetParser.h"
#include "presets/RegularFile.h"

#include <cmath>
#include <optional>
#include <set>

namespace
{
const char* const favouritesKey = "favourites";
const char* const productKey = "product";
constexpr juce::uint32 hostStateMagic = 0x21324356;

/** True when the settings path may be read and saved to: nothing lies there, or a regular
    file this process can open. A file that cannot be read would load as empty settings, and
    the next save would put those over the favourites it holds. */
bool isUsableSettingsPath (const juce::File& file)
{
    return RegularFile::isMissingOrRegular (file) && (! file.existsAsFile() || RegularFile::Reader (file).openedOk());
}

/** True when the settings file holds less than it says: cut short, JUCE would read the values
    before the cut and a piece of the one it cuts, and the next save would keep only those. */
bool isCutShort (const juce::File& file)
{
    const auto reading = SettingsFileReading::read (file);
    return reading.binary && ! reading.whole;
}

/** Moves a settings file that did not read whole out of the way of the next save, beside it,
    for the user; true once it is out of the way. */
bool keepAside (const juce::File& path)
{
    auto aside = path.getSiblingFile (path.getFileName() + ".unreadable");
    if (aside.exists())
        aside = aside.getNonexistentSibling (false);
    if (! path.moveFileTo (aside))
    {
        juce::Logger::writeToLog ("Dorvik Kalune: the settings file " + path.getFullPathName().quoted()
                                  + " could not be read whole and could not be kept aside; it is left as it is");
        return false;
    }
    juce::Logger::writeToLog ("Dorvik Kalune: the settings file " + path.getFullPathName().quoted()
                              + " could not be read whole; it was kept as " + aside.getFullPathName().quoted());
    return true;
}

/** The XML of a block in copyXmlToBinary's format, read with the same checks as any outside XML. */
std::unique_ptr<juce::XmlElement> readHostStateXml (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};
    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != hostStateMagic)
        return {};
    const auto count = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (count <= 0)
        return {};
    return CheckedXml::parse (juce::String::fromUTF8 (bytes + 8, juce::jmin (count, sizeInBytes - 8)));
}

/** The state as the parameter state wants it: its own type, the two properties a host state
    carries, and one entry per known parameter, holding only its id and a finite number.
    Anything else a project's state brings along (unknown ids, other elements and attributes,
    a value that is text) would be carried into every later host save and user preset, so it is
    dropped. A parameter without a usable entry keeps its current value: the parameter state
    would give a parameter it finds no entry for its default, so the entry is written here. */
juce::ValueTree sanitised (const juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    juce::ValueTree result (parameters.state.getType());
    for (const auto* property : { "PresetName", "HasPresetBeenModified" })
        if (tree.hasProperty (property))
            result.setProperty (property, tree.getProperty (property), nullptr);

    std::set<juce::String> seen;
    for (const auto& child : tree)
    {
        const auto id = child.getProperty ("id").toString();
        if (! child.hasType ("PARAM") || parameters.getParameter (id) == nullptr || seen.count (id) != 0)
            continue;
        juce::ValueTree entry ("PARAM");
        entry.setProperty ("id", id, nullptr);
        if (child.hasProperty ("value"))
        {
            const auto& value = child.getProperty ("value");
            const auto number = value.isString() ? parsePresetNumber (value.toString())
                                                 : std::optional<double> ((double) value);
            if (! number.has_value() || ! std::isfinite (*number))
                continue;
            entry.setProperty ("value", *number, nullptr);
        }
        seen.insert (id);
        result.appendChild (entry, nullptr);
    }

    for (auto* parameter : parameters.processor.getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || seen.count (ranged->getParameterID()) != 0)
            continue;
        const auto id = ranged->getParameterID();
        if (const auto* current = parameters.getRawParameterValue (id))
        {
            juce::ValueTree entry ("PARAM");
            entry.setProperty ("id", id, nullptr);
            entry.setProperty ("value", (double) current->load(), nullptr);
            result.appendChild (entry, nullptr);
        }
    }
    return result;
}
} // namespace

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::String name = "Default";
    {
        const juce::ScopedLock sl (presetManager->presetLock);
        if (presetManager->currentPreset != nullptr)
            name = presetManager->currentPreset->name;
    }

    auto state = parameterState.copyState();
    if (presetManager->parser != nullptr)
        presetManager->parser->addStateExtras (state);
    state.setProperty ("PresetName", name, nullptr);
    state.setProperty ("HasPresetBeenModified", presetManager->presetModified.load(), nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = readHostStateXml (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parameterState.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    static_cast<PresetManagerDelegate*> (this)->applyPresetState (tree);
    if (presetManager->parser != nullptr)
        presetManager->parser->readStateExtras (*xml);

    const juce::ScopedLock sl (presetManager->presetLock);
    presetManager->statePresetName = xml->getStringAttribute ("PresetName");
    // Overrides the flag that applying the values raised.
    presetManager->presetModified = xml->getBoolAttribute ("HasPresetBeenModified");
    presetManager->selectPresetByName (presetManager->statePresetName, false);
}

void PluginProcessor::applyPresetState (juce::ValueTree state)
{
    kernel->resetRequested = true;
    // replaceState takes the parameter state's lock and clears the undo history.
    parameterState.replaceState (sanitised (state, parameterState));
}

void PluginProcessor::storeFavourites (juce::String text)
{
    // A file made unreadable since construction would be saved over with what this instance
    // last read: it is left as it is.
    if (settingsFile == nullptr || ! isUsableSettingsPath (settingsFile->getFile()))
        return;
    // Nor is one cut short since, unless it can be kept aside first.
    if (isCutShort (settingsFile->getFile()) && ! keepAside (settingsFile->getFile()))
        return;
    settingsFile->setValue (favouritesKey, text);
    settingsFile->saveIfNeeded();
}

void PluginProcessor::restoreFavourites()
{
    juce::String text;
    // Something other than the file put there since construction is no settings either.
    if (settingsFile != nullptr && isUsableSettingsPath (settingsFile->getFile()))
    {
        // A file cut short since it was read would give a part of the list: it is kept aside,
        // and the list this instance read whole is saved in its place.
        if (! isCutShort (settingsFile->getFile()))
            settingsFile->reload();
        else if (keepAside (settingsFile->getFile()))
            settingsFile->save();
        text = settingsFile->getValue (favouritesKey);
    }
    if (text.isNotEmpty())
        presetManager->loadFavourites (text);
}

juce::ValueTree PluginProcessor::copyCurrentState()
{
    // Flushes the parameter values into the tree and copies it, under the state's lock.
    return parameterState.copyState();
}

std::unique_ptr<juce::PropertiesFile> PluginProcessor::createSettingsFile()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Dorvik Kalune";
    options.filenameSuffix = "settings";
    // On Linux JUCE puts this folder under the home folder: ~/.config/Dorvik/Dorvik Kalune.
    options.folderName = ".config/Dorvik/Dorvik Kalune";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsCompressedBinary;

    // A FIFO or a device at the path would hold the constructor or feed it without end: the
    // instance then runs on defaults and leaves that path alone.
    const auto path = options.getDefaultFile();
    if (! RegularFile::isMissingOrRegular (path))
        return {};
    // Likewise a file it may not read: its favourites are the user's, whatever this process may see.
    if (! isUsableSettingsPath (path))
    {
        juce::Logger::writeToLog ("Dorvik Kalune: the settings file " + path.getFullPathName().quoted()
                                  + " cannot be read; favourites are neither read nor saved until it can");
        return {};
    }

    auto file = std::make_unique<juce::PropertiesFile> (options);
    // A file that read as nothing at all (not a settings file, or damaged) or only in part (cut
    // short) is kept aside for the user, not written over; the values that read whole carry on.
    const auto reading = SettingsFileReading::read (path);
    if (path.getSize() > 0
        && (! file->isValidFile() || file->getAllProperties().size() == 0 || (reading.binary && ! reading.whole)))
    {
        if (! keepAside (path))
        {
            file->setNeedsToBeSaved (false);
            return {};
        }
        file = std::make_unique<juce::PropertiesFile> (options);
        const auto& values = reading.values;
        for (int i = 0; i < values.size(); ++i)
            file->setValue (values.getAllKeys()[i], values.getAllValues()[i]);
    }
    file->setValue (productKey, "Dorvik Kalune");
    file->saveIfNeeded();
    return file;
}
