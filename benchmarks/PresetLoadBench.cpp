// SPDX-License-Identifier: GPL-3.0-or-later
// What user presets cost an instance's construction: the largest preset file the plug-in can
// write (every parameter at its longest text, every category) beside the cap on user preset
// files, and the construction time a folder of user presets adds to that in an empty folder,
// for 1,000 presets as the plug-in saves them, 1,000 of the largest size, and one 4 MB file;
// 10,000 presets in a downloaded pack's folder beside 10,000 user presets, and the message
// thread's rescan with such a pack; and what 1,000 user presets add to a save.
#include "core/processor/PitchProcessor.h"
#include "editor/PitchDesign.h"
#include "presets/PresetFolders.h"
#include "presets/PresetParser.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace
{
/** A scratch home and user folder for the instances made while it lives. */
struct ScratchHome
{
    ScratchHome()
    {
        folder.createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        ::setenv (DK_USER_FOLDER_ENV, userFolder().getFullPathName().toRawUTF8(), 1);
        ::setenv (DK_FACTORY_FOLDER_ENV, folder.getChildFile ("no-factory").getFullPathName().toRawUTF8(), 1);
    }
    ~ScratchHome() { folder.deleteRecursively(); }

    juce::File userFolder() const { return folder.getChildFile ("user"); }
    juce::File presetFolder() const { return userFolder().getChildFile ("Presets"); }

    juce::File folder = juce::File::createTempFile ("dk-bench-home");
};

std::vector<juce::String> everyCategory()
{
    return PitchDesign().getPresetCategories();
}

juce::MemoryBlock presetBytes (PitchProcessor& processor, juce::ValueTree state, std::vector<juce::String> categories)
{
    PresetParser parser;
    std::unique_ptr<juce::XmlElement> xml (parser.createPresetXml (state, processor.getParameterList(), std::move (categories)));
    return writePresetBytes (*xml);
}

/** The file the plug-in saves for its default state with one category: a typical preset. */
juce::MemoryBlock typicalPreset (PitchProcessor& processor)
{
    return presetBytes (processor, processor.copyCurrentState(), { "Tune" });
}

/** The largest file the plug-in can save: every category, and each parameter at the value
    (searched over its range) whose line in the file is longest. */
juce::MemoryBlock largestPreset (PitchProcessor& processor)
{
    const auto state = processor.copyCurrentState();
    const juce::ValueTree empty (state.getType());
    const auto emptySize = presetBytes (processor, empty, {}).getSize();

    auto longest = state.createCopy();
    for (auto child : longest)
    {
        const auto id = child.getProperty ("id").toString();
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameterState().getParameter (id));
        if (parameter == nullptr)
            continue;
        const auto& range = parameter->getNormalisableRange();
        size_t widest = 0;
        juce::var widestValue = child.getProperty ("value");
        auto tryValue = [&] (float plain) {
            juce::ValueTree single (state.getType());
            auto entry = child.createCopy();
            entry.setProperty ("value", plain, nullptr);
            single.appendChild (entry, nullptr);
            const auto size = presetBytes (processor, single, {}).getSize() - emptySize;
            if (size > widest)
            {
                widest = size;
                widestValue = plain;
            }
        };
        for (int k = 0; k <= 400; ++k)
            tryValue (range.convertFrom0to1 ((float) k / 400.0f));
        // Values with every digit taken, near both ends and in the middle.
        for (float proportion : { 0.0001234567f, 0.1234567f, 0.4567891f, 0.9876543f, 0.9998765f })
            tryValue (range.convertFrom0to1 (proportion));
        child.setProperty ("value", widestValue, nullptr);
    }
    return presetBytes (processor, longest, everyCategory());
}

/** A preset file of 100,000 entries, 4 MB: no file the plug-in writes. */
juce::String hugePreset()
{
    juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<plist version=\"1.0\">\r\n  <dict>\r\n";
    const auto entry = juce::String ("    <key>OutputGain</key>\r\n    <real>0.0000000</real>\r\n");
    text.preallocateBytes (100000 * entry.length() + 100);
    for (int i = 0; i < 100000; ++i)
        text << entry;
    return text + "  </dict>\r\n</plist>\r\n";
}

void largestPresetFile (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ScratchHome home;
    PitchProcessor processor;
    size_t largest = 0, typical = 0;
    for (auto _ : state)
    {
        largest = largestPreset (processor).getSize();
        typical = typicalPreset (processor).getSize();
    }
    state.counters["largest_bytes"] = (double) largest;
    state.counters["typical_bytes"] = (double) typical;
    state.counters["cap_bytes"] = (double) PresetManager::maxUserPresetBytes;
    state.counters["cap_over_largest"] = (double) PresetManager::maxUserPresetBytes / (double) largest;
}

enum Folder
{
    ownPresets,     // 1,000 presets as the plug-in saves them
    largestPresets, // 1,000 of the largest the plug-in can save
    oneHugeFile     // one 4 MB file of 100,000 entries
};

double constructionSeconds()
{
    const auto start = std::chrono::steady_clock::now();
    auto processor = std::make_unique<PitchProcessor>();
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    processor.reset();
    return taken.count();
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

/** Construction in a full user preset folder, and what it adds to construction in an empty one
    (medians, alternating the two so that both see the same machine). */
void constructionWithUserPresets (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ScratchHome emptyHome;
    ScratchHome fullHome;
    {
        PitchProcessor processor;
        fullHome.presetFolder().createDirectory();
        if (state.range (0) == oneHugeFile)
        {
            fullHome.presetFolder().getChildFile ("Huge.ptprs").replaceWithText (hugePreset());
        }
        else
        {
            const auto bytes = state.range (0) == ownPresets ? typicalPreset (processor) : largestPreset (processor);
            for (int i = 0; i < 1000; ++i)
                fullHome.presetFolder().getChildFile ("Preset " + juce::String (i).paddedLeft ('0', 4) + ".ptprs").replaceWithData (bytes.getData(), bytes.getSize());
        }
    }

    std::vector<double> empty, full;
    for (auto _ : state)
    {
        ::setenv (DK_USER_FOLDER_ENV, emptyHome.userFolder().getFullPathName().toRawUTF8(), 1);
        empty.push_back (constructionSeconds());
        ::setenv (DK_USER_FOLDER_ENV, fullHome.userFolder().getFullPathName().toRawUTF8(), 1);
        const auto seconds = constructionSeconds();
        full.push_back (seconds);
        state.SetIterationTime (seconds);
    }
    state.counters["empty_ms"] = 1000.0 * median (empty);
    state.counters["full_ms"] = 1000.0 * median (full);
    state.counters["added_ms"] = 1000.0 * (median (full) - median (empty));
    if (state.range (0) == ownPresets)
        state.counters["target_added_ms"] = 100.0;
}

enum Library
{
    userLibrary,  // 10,000 typical presets in the user preset folder
    packLibrary,  // the same 10,000 in a downloaded pack's folder
    hugePackFiles // 20 files of 4 MB in a downloaded pack's folder
};

void writeLibrary (const ScratchHome& home, Library library, const juce::MemoryBlock& typical)
{
    const auto folder = library == userLibrary ? home.presetFolder() : home.userFolder().getChildFile ("Packs").getChildFile ("Big");
    folder.createDirectory();
    if (library == hugePackFiles)
    {
        const auto huge = hugePreset();
        for (int i = 0; i < 20; ++i)
            folder.getChildFile ("Huge " + juce::String (i) + ".ptprs").replaceWithText (huge);
        return;
    }
    for (int i = 0; i < 10000; ++i)
        folder.getChildFile ("Preset " + juce::String (i).paddedLeft ('0', 5) + ".ptprs").replaceWithData (typical.getData(), typical.getSize());
}

/** What a library adds to construction, measured beside the same number of user presets:
    medians of the three homes' constructions taken in turn, so all see the same machine. */
void constructionWithPackPresets (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ScratchHome emptyHome, userHome, packHome;
    {
        PitchProcessor processor;
        const auto typical = typicalPreset (processor);
        writeLibrary (userHome, userLibrary, typical);
        writeLibrary (packHome, (Library) state.range (0), typical);
    }

    std::vector<double> empty, user, pack;
    for (auto _ : state)
    {
        ::setenv (DK_USER_FOLDER_ENV, emptyHome.userFolder().getFullPathName().toRawUTF8(), 1);
        empty.push_back (constructionSeconds());
        ::setenv (DK_USER_FOLDER_ENV, userHome.userFolder().getFullPathName().toRawUTF8(), 1);
        user.push_back (constructionSeconds());
        ::setenv (DK_USER_FOLDER_ENV, packHome.userFolder().getFullPathName().toRawUTF8(), 1);
        const auto seconds = constructionSeconds();
        pack.push_back (seconds);
        state.SetIterationTime (seconds);
    }
    state.counters["empty_ms"] = 1000.0 * median (empty);
    state.counters["user_10k_added_ms"] = 1000.0 * (median (user) - median (empty));
    state.counters["pack_added_ms"] = 1000.0 * (median (pack) - median (empty));
}

/** A rescan of the preset library on the message thread (after a download finished) with
    10,000 presets in a downloaded pack: it lists the pack folder again and reads no preset. */
void rescanWithPackPresets (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ScratchHome home;
    {
        PitchProcessor processor;
        writeLibrary (home, packLibrary, typicalPreset (processor));
    }
    ::setenv (DK_USER_FOLDER_ENV, home.userFolder().getFullPathName().toRawUTF8(), 1);
    PitchProcessor processor;
    auto& manager = processor.getPresetManager();
    std::vector<double> taken;
    for (auto _ : state)
    {
        manager.rescanPending = true;
        const auto start = std::chrono::steady_clock::now();
        manager.performPendingRescan();
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        taken.push_back (seconds.count());
        state.SetIterationTime (seconds.count());
    }
    state.counters["rescan_ms"] = 1000.0 * median (taken);
    state.counters["target_ms"] = 50.0;
    state.counters["presets"] = (double) manager.presets.size();
}

/** What a save costs in a folder of 1,000 user presets beside one in an empty folder (medians,
    alternating the two): a save lists only the saved preset anew, so the others add little. */
void saveWithUserPresets (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ScratchHome emptyHome;
    ScratchHome fullHome;
    const auto use = [] (const ScratchHome& home) { ::setenv (DK_USER_FOLDER_ENV, home.userFolder().getFullPathName().toRawUTF8(), 1); };

    use (emptyHome);
    auto emptyProcessor = std::make_unique<PitchProcessor>();
    {
        const auto bytes = typicalPreset (*emptyProcessor);
        fullHome.presetFolder().createDirectory();
        for (int i = 0; i < 1000; ++i)
            fullHome.presetFolder().getChildFile ("Preset " + juce::String (i).paddedLeft ('0', 4) + ".ptprs").replaceWithData (bytes.getData(), bytes.getSize());
    }
    use (fullHome);
    auto fullProcessor = std::make_unique<PitchProcessor>();

    const auto saveSeconds = [&use] (PitchProcessor& processor, const ScratchHome& home) {
        use (home);
        const auto start = std::chrono::steady_clock::now();
        processor.getPresetManager().saveUserPreset ("Bench Save", { "tune" }, true);
        const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
        return taken.count();
    };

    std::vector<double> empty, full;
    for (auto _ : state)
    {
        empty.push_back (saveSeconds (*emptyProcessor, emptyHome));
        const auto seconds = saveSeconds (*fullProcessor, fullHome);
        full.push_back (seconds);
        state.SetIterationTime (seconds);
    }
    fullProcessor.reset();
    emptyProcessor.reset();
    state.counters["empty_ms"] = 1000.0 * median (empty);
    state.counters["full_ms"] = 1000.0 * median (full);
    state.counters["added_ms"] = 1000.0 * (median (full) - median (empty));
    state.counters["target_added_ms"] = 20.0;
}
} // namespace

BENCHMARK (largestPresetFile)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (constructionWithUserPresets)
    ->ArgName ("folder")
    ->DenseRange (ownPresets, oneHugeFile)
    ->UseManualTime()
    ->Iterations (15)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (constructionWithPackPresets)
    ->ArgName ("library")
    ->Arg (packLibrary)
    ->Arg (hugePackFiles)
    ->UseManualTime()
    ->Iterations (7)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (rescanWithPackPresets)->UseManualTime()->Iterations (15)->Unit (benchmark::kMillisecond);
BENCHMARK (saveWithUserPresets)->UseManualTime()->Iterations (15)->Unit (benchmark::kMillisecond);
