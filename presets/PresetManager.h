// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "presets/DetachableTimer.h"
#include "presets/Preset.h"
#include "presets/PresetDirectory.h"
#include "presets/PresetManagerDelegate.h"
#include "presets/PresetParser.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <future>
#include <memory>
#include <vector>

class DSPKernel;

/** The preset library of one plug-in instance: directories, presets, the current and the
    selected preset, the browser's filter, and the flags through which the processor and the
    editor learn of changes.

    Threads: the editor and the host-state calls use it on the message thread, holding
    presetLock while they read the lists; the audio thread only raises presetModified and
    currentPresetChanged and tests rescanPending; the category scan runs as a background task
    that takes presetLock only to pick a preset and to store a result. Every operation here
    holds presetLock for its whole run (lock order: presetLock, then the parameter state's). */
class PresetManager : public PresetDirectoryDelegate
{
public:
    /** The archive is read in place and must outlive the manager; the manager owns the parser. */
    PresetManager (juce::String fileExtension, const void* factoryArchive, size_t factoryArchiveSize,
                   juce::String defaultPresetName, PresetParser* parser);
    ~PresetManager() override;

    /** Any thread: asks for a rescan, which the message thread performs. */
    void directoryChanged (PresetDirectory* directory) override;

    /** Ends the message thread's rescans for good; returns once a rescan under way has
        ended. Any thread: the owner calls it before freeing what the delegate's
        callbacks use. */
    void stopRescans();

    /** Applies the preset's values through the delegate. False for no preset, an unknown
        pointer, the current preset (which still becomes the selected one), and a preset whose
        file or entry cannot be read: such a load changes nothing. */
    virtual bool loadPreset (Preset* preset);
    virtual void onInitialise (DSPKernel* kernel) {}
    virtual void presetLoaded (Preset* preset, PresetData data) {}
    virtual void onPresetsLoaded() {}
    virtual void onPresetsLoadedLate() {}

    /** Lists the factory and user presets, loads the default preset and starts the category
        scan. Called once, after the delegate's parameter state holds every default. */
    void initialise (PresetManagerDelegate* delegate, DSPKernel* kernel, juce::ValueTree defaultState);

    /** Finds the first preset of that name (compared in upper case) and loads it, or, without
        load, makes it current and selected without applying anything. False when none matches. */
    bool selectPresetByName (const juce::String& name, bool load);

    /** The presets the browser shows for selectedDirectory, selectedCategories and searchText.
        The pointers stay valid until the user presets are rebuilt by a save or a delete. */
    std::vector<Preset*> getFilteredPresets();

    void sortAndAddDefaultPreset();

    /** Audio thread: only tests the flag and returns it; never locks, allocates or touches a file.
        The rescan itself runs on the message thread (performPendingRescan). */
    bool processPendingRescan() const noexcept { return rescanPending.load (std::memory_order_relaxed); }

    /** Message thread: re-sorts the list, restores the favourites and tells the editor, when a
        directory changed. A timer of the manager calls it. */
    void performPendingRescan();

    //==============================================================================
    // Factory content
    void loadFactoryPresetsFromArchive();
    void addArchivePreset (int entryIndex, PresetDirectory* directory, const juce::String& name, juce::ZipFile& archive);
    void loadFactoryPresetsFromFolder();
    /** Lists the packs unpacked into the user folder's "Packs" folder: their presets join the
        pack of the same name (taking the place of listed presets whose files are missing), or
        a new pack directory. Runs at start-up and with every rescan, so a finished download
        shows up. Like user presets, pack presets are listed without reading them (their
        categories come from a background scan), and a file over maxUserPresetBytes is left
        out and named in the log. Returns the presets it added or gave a new file. */
    std::vector<Preset*> scanDownloadedPacks();
    void addFolderPreset (const juce::File& file, PresetDirectory* directory);

    //==============================================================================
    // User presets and favourites
    /** The largest user or pack preset file that is read. The plug-in writes a few kilobytes at most
        (every parameter at its longest text with every category comes to about 12 KB): a
        far larger file is no preset of its own, and reading it would slow every instance's
        construction. A save that would exceed it is refused. */
    static constexpr size_t maxUserPresetBytes = 256 * 1024;

    /** Lists the user presets; a file over maxUserPresetBytes is left out unread and named in
        the log. Without readCategories the presets are listed without reading their files:
        at start-up the category scan reads their categories off the constructing thread,
        where a thousand files would hold up the instance's construction. */
    void scanUserPresets (bool readCategories = true);
    void addUserPreset (const juce::File& file, const juce::String& name, bool readCategories = true);

    /** True when a user preset of that name is listed (compared as the list shows names). */
    bool userPresetExists (const juce::String& name);

    /** Saves the current parameter state as a user preset and makes it the current preset.
        Refuses (false) a name that is not a safe file name, and the name of an existing user
        preset unless overwriteExisting is set. The file is written through a temporary file
        and replaced only by a complete write; false when the write failed. Only the saved
        preset's entry is listed anew: no other preset file is read, and the other entries
        stay valid. */
    bool saveUserPreset (const juce::String& name, std::vector<juce::String> categories, bool overwriteExisting = false);

    /** Where a preset of that name is saved: an existing file of that name in any letter case,
        else a new child of the user preset folder. Creates no file; empty for an unsafe name
        or a missing folder. */
    juce::File getUserPresetFile (const juce::String& name);

    /** Deletes the user preset's own file (and a legacy copy of the same name); true when the
        file was deleted. Only its entry leaves the list; the other entries stay valid. */
    bool deleteUserPreset (Preset* preset);
    void deleteLegacyPresetFile (const juce::String& name);

    /** Stores the favourite marks. The stored list is read back first and this instance's
        changes since it last read or wrote it are applied on top, so marks that other
        instances stored are kept; lines naming presets not listed here are kept too. */
    void saveFavourites();
    /** Marks exactly the presets the text names, one "DIRECTORY/NAME" line each. */
    void loadFavourites (const juce::String& text);

    //==============================================================================
    /** The background category scan's body. It raises presetListChanged when stored
        categories changed, at most once per 250 ms and once at its end. */
    void scanPresetCategories();

    //==============================================================================
    std::atomic<bool> presetModified { false };
    std::atomic<bool> currentPresetChanged { true };
    std::atomic<bool> presetListChanged { false };
    std::atomic<bool> rescanPending { true };

    juce::String statePresetName;
    PresetDirectory* userDirectory = nullptr;
    std::vector<std::unique_ptr<PresetDirectory>> directories;
    std::vector<std::unique_ptr<Preset>> presets;
    std::vector<juce::String> selectedCategories;
    juce::String searchText;
    Preset* currentPreset = nullptr;
    Preset* selectedPreset = nullptr;
    /** Null stands for "ALL". */
    PresetDirectory* selectedDirectory = nullptr;
    std::unique_ptr<PresetParser> parser;
    std::atomic<bool> keepRunning { true };
    /** Archive: factory presets from the embedded archive (this product); FactoryFolder: from
        the shared factory folder. Set before initialise. */
    PresetSource factorySource = PresetSource::Archive;
    PresetManagerDelegate* delegate = nullptr;
    juce::ValueTree defaultState;
    juce::String fileExtension;
    juce::String defaultPresetName;
    const void* factoryArchive = nullptr;
    size_t factoryArchiveSize = 0;
    std::unique_ptr<juce::MemoryInputStream> archiveStream;
    std::unique_ptr<juce::ZipFile> archiveZip;
    std::vector<std::future<void>> backgroundTasks;
    juce::CriticalSection presetLock;
    /** When set, the category scan counts the presets it visited here (lets tests see it stop). */
    std::atomic<int>* categoryScanVisits = nullptr;
    /** When set, the category scan counts here the list-changed notices it raised. */
    std::atomic<int>* categoryScanNotices = nullptr;

protected:
    /** True when the pointer is one of the listed presets (compares pointers only). */
    bool isListed (const Preset* preset) const;
    /** Reads the preset's values; false when its file or entry cannot be read as a property list. */
    bool readPresetData (const Preset& preset, PresetData& data);
    /** An archive entry as text up to its first zero byte; empty when it cannot be read. */
    juce::String readArchiveEntry (int index);

private:
    DetachableTimer rescanTimer { [this] { performPendingRescan(); } };
    /** The lines of the favourites text as last read or stored: what this instance's changes
        are measured against. */
    juce::StringArray storedFavourites;
    /** Lists a just-saved user preset file with its categories: updates its entry, or adds one
        in list order, replacing a legacy entry of that name. Returns the entry. */
    Preset* listSavedUserPreset (const juce::File& file, std::vector<juce::String> categories);
    /** Takes every entry gone (entry) holds for off the list, letting go of it first as the
        current or selected preset. */
    template <typename Gone>
    void unlistPresets (Gone&& gone);
    /** Sorts the whole list into list order. */
    void sortPresets();
    /** saveFavourites, dropping the stored line forgottenLine unless a listed preset has it. */
    void storeFavouriteMarks (const juce::String& forgottenLine);
    /** Reads one preset's categories off the lock and stores them while the preset is still
        listed with that file, setting changed when they differ from those stored; false once
        the manager is stopping. Then pauses briefly. */
    bool readCategoriesOf (Preset* preset, const juce::File& file, bool& changed);
    /** Reads the categories of presets a rescan added, in a background task of their own. */
    void scanCategoriesLater (std::vector<Preset*> added);
    juce::WaitableEvent stopSignal { true };
    bool initialised = false;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
