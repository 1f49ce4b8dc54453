// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/PresetManager.h"

#include "presets/CheckedXml.h"
#include "presets/TextCase.h"
#include "presets/UserPresetImage.h"

#include <algorithm>

// The parser argument may be null; a default PresetParser then takes its place, so readPresetData
// can call the parser without a check.
PresetManager::PresetManager (juce::String extension, const void* archive, size_t archiveSize, juce::String defaultName,
                              PresetParser* p)
    : parser (p),
      fileExtension (std::move (extension)),
      defaultPresetName (std::move (defaultName)),
      factoryArchive (archive),
      factoryArchiveSize (archiveSize)
{
    // The three built-in directories are pushed in this order so that back() is the User
    // directory. sortAndAddDefaultPreset later reorders the vector, but userDirectory keeps
    // pointing at the same object, because each directory is owned through a unique_ptr.
    directories.push_back (std::make_unique<PresetDirectory> (DirectoryType::All, "ALL"));
    directories.push_back (std::make_unique<PresetDirectory> (DirectoryType::Favourites, "FAVOURITES"));
    directories.push_back (std::make_unique<PresetDirectory> (DirectoryType::User, "USER"));
    userDirectory = directories.back().get();
    if (parser == nullptr)
        parser = std::make_unique<PresetParser>();
}

PresetManager::~PresetManager()
{
    // Stopping comes before any teardown. Clearing keepRunning makes the category scans return at
    // their next check, and the signal cuts their 4 ms pauses short. Each task is then waited for
    // before the presets it points into are freed.
    keepRunning = false;
    stopSignal.signal();
    stopRescans();
    for (auto& task : backgroundTasks)
        if (task.valid())
            task.wait();

    // Presets leave their directories' lists on deletion, so they go first; the lists are
    // emptied before, or each deletion would search a list as long as the library.
    for (auto& directory : directories)
        directory->presets.clear();
    presets.clear();
    directories.clear();
    parser.reset();
    // The zip was built over archiveStream without owning it, so it is released before the stream
    // it reads from.
    archiveZip.reset();
    archiveStream.reset();
}

void PresetManager::stopRescans()
{
    rescanTimer.stop();
}

void PresetManager::directoryChanged (PresetDirectory*)
{
    // Only the flag is raised here; the rescan timer's performPendingRescan does the work on the
    // message thread.
    rescanPending = true;
}

//==============================================================================
void PresetManager::initialise (PresetManagerDelegate* d, DSPKernel* kernel, juce::ValueTree state)
{
    const juce::ScopedLock sl (presetLock);
    // A second call returns at once and changes nothing, even with a different delegate or state.
    if (initialised)
        return;
    initialised = true;

    delegate = d;
    // A copy is kept, so later changes to the caller's tree do not alter what the DEFAULT preset
    // applies.
    defaultState = state.createCopy();
    onInitialise (kernel);

    if (factorySource == PresetSource::Archive)
    {
        if (factoryArchive != nullptr && factoryArchiveSize > 0)
        {
            // The archive bytes are read in place without a copy, and the zip does not own the
            // stream. Without an archive the zip stays null, and readArchiveEntry then gives empty
            // text.
            archiveStream = std::make_unique<juce::MemoryInputStream> (factoryArchive, factoryArchiveSize, false);
            archiveZip = std::make_unique<juce::ZipFile> (archiveStream.get(), false);
        }
        loadFactoryPresetsFromArchive();
    }
    else if (factorySource == PresetSource::FactoryFolder)
    {
        loadFactoryPresetsFromFolder();
    }

    // Factory and pack presets are in the list before the sort, and the built-in DEFAULT goes to
    // the front after it. User presets are listed without reading their files; the category scan
    // fills in their categories later.
    scanDownloadedPacks();
    sortAndAddDefaultPreset();
    scanUserPresets (false);
    onPresetsLoaded();
    onPresetsLoadedLate();

    userDirectory->packInfo.packName = "User Presets";
    userDirectory->packInfo.description = "Your own amazing presets!";
    userDirectory->imageData = getUserPresetImage();

    if (defaultPresetName.isNotEmpty())
        selectPresetByName (defaultPresetName, true);

    // The future is kept so the destructor can wait for the scan before freeing the presets.
    backgroundTasks.push_back (std::async (std::launch::async, [this] { scanPresetCategories(); }));

    // The rescan work belongs to the message thread; the audio thread only looks at the flag.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        rescanTimer.start (100);
}

//==============================================================================
bool PresetManager::isListed (const Preset* preset) const
{
    if (preset == nullptr)
        return false;
    // This is a linear pointer search, so it costs one pass over the library per call.
    return std::any_of (presets.begin(), presets.end(), [preset] (const auto& p) { return p.get() == preset; });
}

juce::String PresetManager::readArchiveEntry (int index)
{
    if (archiveZip == nullptr)
        return {};
    const auto* entry = archiveZip->getEntry (index);
    // Entries larger than CheckedXml::maxBytes are refused before any byte is read, and the read
    // itself is capped at the same size.
    if (entry == nullptr || entry->uncompressedSize > (juce::int64) CheckedXml::maxBytes)
        return {};
    std::unique_ptr<juce::InputStream> in (archiveZip->createStreamForEntry (index));
    if (in == nullptr)
        return {};
    juce::MemoryBlock bytes;
    in->readIntoMemoryBlock (bytes, (ssize_t) CheckedXml::maxBytes);
    // Text up to the first zero byte; a preset file holds none.
    const auto* chars = static_cast<const char*> (bytes.getData());
    // For example, the bytes "abc\0def" give a length of 3 and the text "abc".
    const auto length = std::find (chars, chars + bytes.getSize(), '\0') - chars;
    return juce::String::fromUTF8 (chars, (int) length);
}

bool PresetManager::readPresetData (const Preset& preset, PresetData& data)
{
    std::unique_ptr<juce::XmlDocument> document;
    switch (preset.source)
    {
        case PresetSource::DefaultState:
            // The built-in preset has no file; it applies a copy of the stored defaults without
            // parsing.
            data.state = defaultState.createCopy();
            return data.state.isValid();

        case PresetSource::User:
            document = CheckedXml::loadDocument (preset.file, {}, maxUserPresetBytes);
            break;

        case PresetSource::FactoryFolder:
            // Pack presets are listed under the user presets' cap; one grown since is refused alike.
            document = CheckedXml::loadDocument (preset.file, {}, maxUserPresetBytes);
            break;

        case PresetSource::Archive:
            document = CheckedXml::makeDocument (readArchiveEntry (preset.archiveIndex));
            break;
    }
    if (document == nullptr)
        return false;

    // A file that is no property list would otherwise "load" as all defaults.
    {
        const auto root = document->getDocumentElement();
        // A document whose root element is missing or has no child element is refused, rather than
        // loading as all defaults.
        if (root == nullptr || root->getFirstChildElement() == nullptr)
            return false;
    }
    // The parser receives a null parameter list when no delegate is set.
    data = parser->parsePreset (defaultState, document.get(), delegate != nullptr ? delegate->getParameterList() : nullptr);
    return data.state.isValid();
}

bool PresetManager::loadPreset (Preset* preset)
{
    const juce::ScopedLock sl (presetLock);
    if (preset == nullptr || delegate == nullptr || ! isListed (preset))
        return false;

    if (preset == currentPreset)
    {
        selectedPreset = preset;
        return false;
    }

    PresetData data;
    if (! readPresetData (*preset, data))
        return false;

    selectedPreset = preset;
    delegate->applyPresetState (data.state.createCopy());

    // After the apply: applying reports every change, which raises the modified flag.
    currentPreset = preset;
    presetModified = false;
    currentPresetChanged = true;
    presetLoaded (preset, std::move (data));
    return true;
}

bool PresetManager::selectPresetByName (const juce::String& name, bool load)
{
    const juce::ScopedLock sl (presetLock);
    // For example, "warm pad" matches a preset listed as "WARM PAD". The first match in list order
    // wins, and true means a match was found, not that loading succeeded.
    const auto wanted = TextCase::toUpper (name);
    for (auto& p : presets)
    {
        if (p->name == wanted)
        {
            if (load)
            {
                // presetLock is a re-entrant CriticalSection, so loadPreset may take it again
                // here.
                loadPreset (p.get());
            }
            else
            {
                currentPreset = p.get();
                selectedPreset = p.get();
            }
            return true;
        }
    }
    return false;
}

std::vector<Preset*> PresetManager::getFilteredPresets()
{
    const juce::ScopedLock sl (presetLock);
    // Directories are matched by name against each preset's folderTags; a null selectedDirectory
    // stands for "ALL".
    const auto folder = selectedDirectory != nullptr ? selectedDirectory->name : juce::String ("ALL");
    const auto search = TextCase::toLower (searchText);

    std::vector<Preset*> result;
    for (auto& p : presets)
    {
        const auto& tags = p->folderTags;
        if (std::find (tags.begin(), tags.end(), folder) == tags.end())
            continue;

        if (! selectedCategories.empty())
        {
            const auto& cats = p->categories;
            // Categories combine with OR: a preset passes when it holds any one of the selected
            // categories.
            const bool any = std::any_of (selectedCategories.begin(), selectedCategories.end(), [&cats] (const juce::String& c) {
                return std::find (cats.begin(), cats.end(), c) != cats.end();
            });
            if (! any)
                continue;
        }

        // The search is a case-insensitive substring test. For example, "pad" matches "WARM PAD".
        if (search.isNotEmpty() && ! TextCase::toLower (p->name).contains (search))
            continue;

        result.push_back (p.get());
    }
    return result;
}

void PresetManager::sortAndAddDefaultPreset()
{
    const juce::ScopedLock sl (presetLock);
    std::sort (directories.begin(), directories.end(),
               [] (const auto& a, const auto& b) { return comparePresetDirectories (a.get(), b.get()); });
    sortPresets();

    auto* all = directories.front().get();
    // The erase removes any entry that constructing the preset put into the first directory's
    // list.
    auto builtIn = std::make_unique<Preset> ("DEFAULT", all, std::vector<juce::String>(), std::vector<juce::String>());
    // The built-in preset belongs to no directory's list.
    auto& list = all->presets;
    list.erase (std::remove (list.begin(), list.end(), builtIn.get()), list.end());
    builtIn->source = PresetSource::DefaultState;
    builtIn->archiveIndex = -1;
    // DEFAULT is inserted after the sort, so right after start-up it is at index 0 regardless of
    // listOrder.
    presets.insert (presets.begin(), std::move (builtIn));
}

void PresetManager::sortPresets()
{
    std::sort (presets.begin(), presets.end(), listOrder);
}

void PresetManager::performPendingRescan()
{
    // The quick check without the lock keeps timer ticks cheap when nothing has changed.
    if (! rescanPending.load())
        return;

    // The category scan holds the lock only for a moment; the message thread may wait for it.
    const juce::ScopedLock sl (presetLock);

    // Cleared before the work, so a change reported meanwhile asks for another pass.
    rescanPending = false;
    // Presets that the pack scan added or gave a new file have their categories read in a task of
    // their own, so the lock is not held during file reads.
    scanCategoriesLater (scanDownloadedPacks());
    sortPresets();
    if (delegate != nullptr)
        delegate->restoreFavourites();
    // The editor learns of the new list only through this flag.
    presetListChanged = true;
}
