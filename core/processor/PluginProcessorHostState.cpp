// The host state, the processor's side of the preset manager, and the settings file.
#include "core/processor/PluginProcessor.h"

#include "presets/CheckedXml.h"
#include "presets/RegularFile.h"

#include <cmath>

namespace
{
const char* const favouritesKey = "favourites";
const char* const productKey = "product";
constexpr juce::uint32 hostStateMagic = 0x21324356;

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
    carries, and one entry per known parameter, holding only its id and a finite value. Anything
    else a project's state brings along (unknown ids, other elements and attributes) would be
    carried into every later host save and user preset, so it is dropped; a parameter without a
    usable entry keeps its current value. */
juce::ValueTree sanitised (const juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    juce::ValueTree result (parameters.state.getType());
    for (const auto* property : { "PresetName", "HasPresetBeenModified" })
        if (tree.hasProperty (property))
            result.setProperty (property, tree.getProperty (property), nullptr);

    juce::StringArray seen;
    for (const auto& child : tree)
    {
        const auto id = child.getProperty ("id").toString();
        if (! child.hasType ("PARAM") || parameters.getParameter (id) == nullptr || seen.contains (id))
            continue;
        juce::ValueTree entry ("PARAM");
        entry.setProperty ("id", id, nullptr);
        if (child.hasProperty ("value"))
        {
            if (! std::isfinite ((double) child.getProperty ("value")))
                continue;
            entry.setProperty ("value", child.getProperty ("value"), nullptr);
        }
        seen.add (id);
        result.appendChild (entry, nullptr);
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
    if (settingsFile == nullptr)
        return;
    settingsFile->setValue (favouritesKey, text);
    settingsFile->saveIfNeeded();
}

void PluginProcessor::restoreFavourites()
{
    juce::String text;
    // Something other than the file put there since construction is no settings either.
    if (settingsFile != nullptr && RegularFile::isMissingOrRegular (settingsFile->getFile()))
    {
        settingsFile->reload();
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
    if (! RegularFile::isMissingOrRegular (options.getDefaultFile()))
        return {};

    auto file = std::make_unique<juce::PropertiesFile> (options);
    file->setValue (productKey, "Dorvik Kalune");
    file->saveIfNeeded();
    return file;
}
