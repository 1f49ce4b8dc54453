// SPDX-License-Identifier: GPL-3.0-or-later
#include "PluginHost.h"

#include <lilv/lilv.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace
{
/** The plug-in an LV2 bundle declares in its own manifest. */
struct Lv2Bundle
{
    // The URI that will be loaded: the one asked for, or else the single URI the bundle declares.
    juce::String uri;
    // The shared library the manifest names for that URI; it stays an empty File when the manifest
    // names none, and checkBinary then reports it as missing.
    juce::File binary;
};

juce::String quoted (const juce::File& file)
{
    return "\"" + file.getFullPathName() + "\"";
}

// Names the library's path when it cannot be used. A folder at that path also counts as missing,
// because existsAsFile is false for it.
bool checkBinary (const juce::File& binary, juce::String& error)
{
    if (! binary.existsAsFile())
    {
        error = "its binary " + quoted (binary) + " is missing";
        return false;
    }
    if (binary.getSize() == 0)
    {
        error = "its binary " + quoted (binary) + " is empty";
        return false;
    }
    return true;
}

/** Reads the bundle's manifest in a lilv world of its own, apart from every installed plug-in. */
bool readLv2Bundle (const juce::File& bundle, const juce::String& wanted, Lv2Bundle& result, juce::String& error)
{
    // Only the folder and its manifest are checked here; whether the manifest declares anything is
    // learnt from lilv below.
    if (! bundle.isDirectory() || ! bundle.getChildFile ("manifest.ttl").existsAsFile())
    {
        error = quoted (bundle) + " is not an LV2 bundle (a folder holding manifest.ttl)";
        return false;
    }

    // A fresh world loads this bundle alone, so every URI listed below is the bundle's own and
    // none comes from an installed plug-in.
    auto* world = lilv_world_new();
    // The trailing separator makes the file URI name the folder itself, as a bundle URI for lilv
    // does.
    const auto folder = juce::File::addTrailingSeparator (bundle.getFullPathName());
    auto* bundleNode = lilv_new_file_uri (world, nullptr, folder.toRawUTF8());
    lilv_world_load_bundle (world, bundleNode);

    juce::StringArray uris;
    juce::File chosenBinary;
    const auto* plugins = lilv_world_get_all_plugins (world);
    // Every URI is collected for the messages below. Only the wanted plug-in sets chosenBinary, or
    // each plug-in when none is wanted; that case is refused below when there are several.
    LILV_FOREACH (plugins, it, plugins)
    {
        const auto* plugin = lilv_plugins_get (plugins, it);
        const auto uri = juce::String::fromUTF8 (lilv_node_as_uri (lilv_plugin_get_uri (plugin)));
        uris.add (uri);
        if (wanted.isNotEmpty() && uri != wanted)
            continue;
        if (const auto* library = lilv_plugin_get_library_uri (plugin))
        {
            if (char* path = lilv_file_uri_parse (lilv_node_as_uri (library), nullptr))
            {
                chosenBinary = juce::File (juce::String::fromUTF8 (path));
                lilv_free (path);
            }
        }
    }
    // Both lilv objects are freed before the checks, because the URIs and the path were already
    // copied into JUCE strings.
    lilv_node_free (bundleNode);
    lilv_world_free (world);

    if (uris.isEmpty())
    {
        error = quoted (bundle) + " declares no LV2 plug-in";
        return false;
    }
    // The checks run in order: nothing declared, then the wanted URI absent, then an unspecified
    // choice. For example, a bundle declaring A and B with no --uri fails with the third message.
    if (wanted.isNotEmpty() && ! uris.contains (wanted))
    {
        error = quoted (bundle) + " declares no plug-in <" + wanted + ">; it declares " + uris.joinIntoString (", ");
        return false;
    }
    if (wanted.isEmpty() && uris.size() > 1)
    {
        error = quoted (bundle) + " declares several plug-ins (" + uris.joinIntoString (", ") + "); choose one with --uri";
        return false;
    }
    result.uri = wanted.isNotEmpty() ? wanted : uris[0];
    result.binary = chosenBinary;
    // A missing or empty library is reported with the bundle's path in front of the binary's own.
    if (! checkBinary (result.binary, error))
    {
        error = quoted (bundle) + ": " + error;
        return false;
    }
    return true;
}

/** The binary of a Linux .vst3 bundle: Contents/<architecture>-linux/<bundle name>.so. */
bool findVst3Binary (const juce::File& bundle, juce::File& binary, juce::String& error)
{
    if (! bundle.isDirectory())
    {
        error = quoted (bundle) + " is not a VST3 bundle (a folder named <name>.vst3)";
        return false;
    }
    // For example, a bundle named "Synth.vst3" is searched for "Synth.so".
    const auto soName = bundle.getFileNameWithoutExtension() + ".so";
    // The search is not recursive and looks only at Contents subfolders ending in "-linux"; the
    // first one that holds the .so ends the loop.
    for (const auto& entry : juce::RangedDirectoryIterator (bundle.getChildFile ("Contents"), false, "*-linux",
                                                            juce::File::findDirectories))
    {
        binary = entry.getFile().getChildFile (soName);
        if (binary.exists())
            break;
    }
    // The path is still empty only when there is no "-linux" folder at all. Otherwise it is the
    // last path tried, and checkBinary reports that path as missing.
    if (binary == juce::File())
    {
        error = quoted (bundle) + " holds no Contents/<architecture>-linux/" + soName;
        return false;
    }
    if (! checkBinary (binary, error))
    {
        error = quoted (bundle) + ": " + error;
        return false;
    }
    return true;
}

/** True when that very file (not another copy of it) is loaded in this process. */
bool isLoaded (const juce::File& binary)
{
    // With RTLD_NOLOAD nothing is loaded; the loader matches the file itself, not its path.
    void* handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_NOLOAD);
    // The handle is also null for a file that is not loaded or cannot be opened, so those count as
    // not loaded.
    if (handle == nullptr)
        return false;
    // Closing releases the reference that the successful RTLD_NOLOAD open added, so the loaded
    // library's count is unchanged.
    dlclose (handle);
    return true;
}

/** Points HOME elsewhere for its lifetime. */
class ScopedHome
{
public:
    // Whether HOME was set at all is recorded, so the destructor can unset it rather than leave it
    // empty.
    explicit ScopedHome (const juce::File& home)
    {
        if (const char* old = std::getenv ("HOME"))
        {
            hadHome = true;
            previous = old;
        }
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHome()
    {
        if (hadHome)
            setenv ("HOME", previous.c_str(), 1);
        else
            unsetenv ("HOME");
    }

    // Copies are refused so that only one object restores HOME.
    ScopedHome (const ScopedHome&) = delete;
    ScopedHome& operator= (const ScopedHome&) = delete;

private:
    bool hadHome = false;
    std::string previous;
};

/** A scratch folder for the life of the process: JUCE's LV2 host opens the bundle again
    through its path when it is prepared anew. Removed at exit with everything in it (links,
    not their targets). */
juce::File makeScratchFolder()
{
    // The static object's destructor removes the folders at normal process exit, after every load
    // that needed them.
    struct Folders
    {
        ~Folders()
        {
            for (auto& f : list)
                f.deleteRecursively (false);
        }
        juce::Array<juce::File> list;
    };
    static Folders folders;
    // Each call gets a fresh name with this prefix, so several loads in one process never share a
    // folder.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("dk-plugin-host-", {}, false);
    folder.createDirectory();
    folders.list.add (folder);
    return folder;
}

std::unique_ptr<juce::AudioPluginInstance> createInstance (juce::AudioPluginFormatManager& formats,
                                                           const juce::PluginDescription& description, double sampleRate,
                                                           int blockSize, juce::String& error)
{
    // On failure the format manager fills error and nothing is prepared.
    auto instance = formats.createPluginInstance (description, sampleRate, blockSize, error);
    if (instance == nullptr)
        return nullptr;
    // Buses are enabled first so that the rate and block size, and then prepareToPlay, apply to
    // the full layout.
    PluginHost::enableAllBuses (*instance);
    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}

std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::File& bundle, double sampleRate, int blockSize,
                                                     juce::String& error)
{
    juce::File binary;
    if (! findVst3Binary (bundle, binary, error))
        return nullptr;

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    // Only the format named VST3 is used, and only the first description it finds for the bundle.
    for (auto* format : formats.getFormats())
    {
        if (format->getName() != "VST3")
            continue;
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, bundle.getFullPathName());
        if (found.isEmpty())
        {
            error = quoted (bundle) + " offers no VST3 plug-in to a host (its binary did not load or lists no class)";
            return nullptr;
        }
        auto instance = createInstance (formats, *found[0], sampleRate, blockSize, error);
        // The check runs after creation, when the binary is surely resident. If another file was
        // loaded, the instance is dropped and the caller gets null with the reason.
        if (instance != nullptr && ! isLoaded (binary))
        {
            instance.reset();
            error = "a different binary than " + quoted (binary) + " was loaded";
        }
        return instance;
    }
    // This is reached only when the manager has no format named VST3.
    error = "this JUCE build hosts no VST3";
    return nullptr;
}

std::unique_ptr<juce::AudioPluginInstance> loadLv2 (const juce::File& bundle, const juce::String& wanted, double sampleRate,
                                                    int blockSize, juce::String& error)
{
    Lv2Bundle declared;
    if (! readLv2Bundle (bundle, wanted, declared, error))
        return nullptr;

    // JUCE's LV2 host reads ~/.lv2, /usr/lib/lv2 and /usr/local/lib/lv2 when it starts, and
    // lilv keeps the first bundle it meets for a URI: an installed copy would win over the
    // bundle asked for. The host starts with HOME on an empty folder, then reads a folder
    // that holds only a link to this bundle.
    const auto scratch = makeScratchFolder();
    const auto emptyHome = scratch.getChildFile ("home");
    const auto linkFolder = scratch.getChildFile ("bundle");
    // The link keeps the bundle's own file name (such as "X.lv2") and replaces any link already
    // there.
    if (! emptyHome.createDirectory() || ! linkFolder.createDirectory()
        || ! bundle.createSymbolicLink (linkFolder.getChildFile (bundle.getFileName()), true))
    {
        error = "cannot prepare a scratch folder in " + quoted (scratch.getParentDirectory());
        return nullptr;
    }

    juce::AudioPluginFormatManager formats;
    {
        // HOME is restored as soon as this block ends, before any search or instance creation
        // below.
        const ScopedHome home (emptyHome);
        formats.addDefaultFormats();
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    for (auto* format : formats.getFormats())
    {
        if (format->getName() != "LV2")
            continue;
        // Only the folder holding the link is searched, not the default LV2 paths.
        format->searchPathsForPlugins (juce::FileSearchPath (linkFolder.getFullPathName()), false, false);
        juce::OwnedArray<juce::PluginDescription> found;
        // For LV2 the identifier passed here is the plug-in's URI, not a file path.
        format->findAllTypesForFile (found, declared.uri);
        if (found.isEmpty())
        {
            error = "the LV2 host found no plug-in <" + declared.uri + "> in " + quoted (bundle);
            return nullptr;
        }
        instance = createInstance (formats, *found[0], sampleRate, blockSize, error);
        if (instance == nullptr)
        {
            error = quoted (bundle) + ": " + error;
            return nullptr;
        }
        break;
    }
    // Every other failure returned inside the loop, so null here means there is no LV2 format.
    if (instance == nullptr)
    {
        error = "this JUCE build hosts no LV2";
        return nullptr;
    }
    // The library the bundle's own manifest names must be the one resident. Otherwise an installed
    // bundle with the same URI was used, and the instance is dropped.
    if (! isLoaded (declared.binary))
    {
        instance.reset();
        error = "another bundle with the URI <" + declared.uri + "> is installed in /usr/lib/lv2 or /usr/local/lib/lv2"
                + " and was loaded instead of " + quoted (bundle) + "; remove that copy or give its path";
    }
    return instance;
}
} // namespace

namespace PluginHost
{
// The path must exist. A ".vst3" extension then decides the format; otherwise it must end in
// ".lv2" or hold manifest.ttl to be treated as an LV2 bundle.
std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& pluginPath, double sampleRate, int blockSize,
                                                 juce::String& error, const juce::String& lv2Uri)
{
    if (! pluginPath.exists())
    {
        error = quoted (pluginPath) + " does not exist";
        return nullptr;
    }
    if (pluginPath.hasFileExtension ("vst3"))
        return loadVst3 (pluginPath, sampleRate, blockSize, error);
    // A plug-in's binary (.so) or any other file is neither kind: say so, naming both.
    if (! pluginPath.hasFileExtension ("lv2") && ! pluginPath.getChildFile ("manifest.ttl").existsAsFile())
    {
        error = quoted (pluginPath)
                + " is neither a .vst3 nor an LV2 bundle (a folder named <name>.vst3, or a folder holding manifest.ttl)";
        return nullptr;
    }
    return loadLv2 (pluginPath, lv2Uri, sampleRate, blockSize, error);
}

void enableAllBuses (juce::AudioPluginInstance& instance)
{
    // setPlayConfigDetails would switch the auxiliary buses off again.
    instance.enableAllBuses();
}

// Parameters are tried in order, each by id and then by name, so a name match on an earlier
// parameter wins over an id match on a later one.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& idOrName)
{
    for (auto* parameter : instance.getParameters())
    {
        // Only hosted parameters carry an id; any other parameter is matched by its name alone.
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (withId->getParameterID() == idOrName)
                return parameter;
        if (parameter->getName (256) == idOrName)
            return parameter;
    }
    return nullptr;
}
} // namespace PluginHost
