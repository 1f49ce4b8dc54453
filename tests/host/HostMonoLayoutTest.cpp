// SPDX-License-Identifier: GPL-3.0-or-later
// Fences a plug-in that is silent on a mono track: the VST3 with a mono main bus and every other bus disabled, and the LV2 with only its first input and output ports connected (as Ardour runs them), must process the one channel as the stereo layout does its left; no layout may leave an output unwritten. With every output bus on and only the left input fed (Ardour's mono track without strict I/O), the main mix stays on the main bus.
#include "PluginHost.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int total = block * 188; // about 2 s, whole blocks

/** A sung tone, the same on every input channel. */
float inputAt (int i)
{
    const double t = i / rate;
    const double f0 = 196.0 * (1.0 + 0.01 * std::sin (2.0 * juce::MathConstants<double>::pi * 5.0 * t));
    double v = 0.0;
    for (int h = 1; h <= 8; ++h)
        v += std::sin (2.0 * juce::MathConstants<double>::pi * h * f0 * t) / h;
    return (float) (0.2 * v);
}

/** Worst difference against the reference's peak, in dB (-inf when identical). */
double worstDifferenceDb (const std::vector<float>& reference, const std::vector<float>& run)
{
    float peak = 0.0f, worst = 0.0f;
    for (size_t i = 0; i < reference.size(); ++i)
    {
        peak = std::max (peak, std::abs (reference[i]));
        worst = std::max (worst, std::abs (reference[i] - run[i]));
    }
    return peak > 0.0f ? 20.0 * std::log10 (worst / peak) : 0.0;
}

/** Runs the instance in its current layout; channels past the inputs start as NaN, which
    is what an unwritten output would keep; with leftInputOnly the inputs past the first are
    silent, as on a mono track that the host widened. Returns output channel 0 and counts
    the output samples left unwritten. */
std::vector<float> runJuceHost (juce::AudioPluginInstance& plugin, bool leftInputOnly, int& unwritten)
{
    plugin.prepareToPlay (rate, block);
    const int ins = plugin.getTotalNumInputChannels();
    const int channels = std::max (ins, plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    std::vector<float> out ((size_t) total);
    unwritten = 0;
    for (int start = 0; start < total; start += block)
    {
        for (int c = 0; c < channels; ++c)
        {
            const bool fed = c < ins && (c == 0 || ! leftInputOnly);
            for (int i = 0; i < block; ++i)
            {
                const float input = fed ? inputAt (start + i) : 0.0f;
                buffer.setSample (c, i, c < ins ? input : std::numeric_limits<float>::quiet_NaN());
            }
        }
        midi.clear();
        plugin.processBlock (buffer, midi);
        for (int c = 0; c < plugin.getTotalNumOutputChannels(); ++c)
            for (int i = 0; i < block; ++i)
                unwritten += std::isnan (buffer.getSample (c, i)) ? 1 : 0;
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + block, out.begin() + start);
    }
    plugin.releaseResources();
    return out;
}

struct Layout
{
    const char* name;
    bool mono;
    bool auxiliaries;
    bool leftInputOnly;
};

juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioPluginInstance& plugin, const Layout& wanted)
{
    auto layout = plugin.getBusesLayout();
    const auto main = wanted.mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    layout.inputBuses.getReference (0) = main;
    layout.outputBuses.getReference (0) = main;
    for (int b = 1; b < layout.outputBuses.size(); ++b)
        layout.outputBuses.getReference (b) = wanted.auxiliaries ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();
    return layout;
}
} // namespace

TEST (HostMonoLayout, Vst3MonoMainBusSoundsAsTheStereoLayoutsLeftAndNoLayoutLeavesAnOutputUnwritten)
{
    // The first layout is the reference: the same voice on both inputs, every bus on.
    std::vector<float> stereoLeft;
    for (const auto& wanted : { Layout { "stereo, every bus", false, true, false }, Layout { "stereo, main bus only", false, false, false },
                                Layout { "mono, every other bus disabled", true, false, false },
                                Layout { "stereo, every bus, the right input silent", false, true, true } })
    {
        // A fresh instance for each layout, as a host inserts one on a track.
        juce::String error;
        auto plugin = PluginHost::load (juce::File (DK_VST3_PATH), rate, block, error);
        ASSERT_NE (plugin, nullptr) << error;
        plugin->releaseResources();
        ASSERT_TRUE (plugin->setBusesLayout (makeLayout (*plugin, wanted))) << wanted.name;
        int unwritten = 0;
        const auto out = runJuceHost (*plugin, wanted.leftInputOnly, unwritten);
        EXPECT_EQ (unwritten, 0) << wanted.name;
        if (stereoLeft.empty())
            stereoLeft = out;
        else
            EXPECT_LT (worstDifferenceDb (stereoLeft, out), -60.0) << wanted.name;
    }
}

namespace
{
/** A lilv host that connects the plug-in's ports as Ardour does on a mono track: the first
    audio input gets the track's signal and the others silence, the first audio output goes
    to the track and the others to scratch buffers. Returns the first output. */
class MinimalLv2Host
{
public:
    std::vector<float> run (const char* bundlePath, bool monoTrack, std::string& error)
    {
        auto* world = lilv_world_new();
        lilv_world_load_specifications (world);
        const auto folder = juce::File::addTrailingSeparator (bundlePath);
        auto* bundle = lilv_new_file_uri (world, nullptr, folder.toRawUTF8());
        lilv_world_load_bundle (world, bundle);
        const LilvPlugin* plugin = nullptr;
        const auto* plugins = lilv_world_get_all_plugins (world);
        LILV_FOREACH (plugins, it, plugins)
        {
            const auto* p = lilv_plugins_get (plugins, it);
            if (lilv_node_equals (lilv_plugin_get_bundle_uri (p), bundle))
                plugin = p;
        }
        std::vector<float> result;
        if (plugin == nullptr)
            error = "no plug-in in the bundle";
        else
            result = runPlugin (world, plugin, monoTrack, error);
        lilv_node_free (bundle);
        lilv_world_free (world);
        return result;
    }

private:
    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& uris = *static_cast<std::vector<std::string>*> (handle);
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return (LV2_URID) i + 1;
        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }

    static const char* unmap (LV2_URID_Unmap_Handle handle, LV2_URID urid)
    {
        auto& uris = *static_cast<std::vector<std::string>*> (handle);
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
    }

    std::vector<float> runPlugin (LilvWorld* world, const LilvPlugin* plugin, bool monoTrack, std::string& error)
    {
        LV2_URID_Map mapData { &uris, map };
        LV2_URID_Unmap unmapData { &uris, unmap };
        const int32_t blockLength = block, sequenceSize = atomCapacity;
        const float sampleRate = (float) rate;
        const LV2_URID intType = map (&uris, LV2_ATOM__Int), floatType = map (&uris, LV2_ATOM__Float);
        const LV2_Options_Option options[] = {
            { LV2_OPTIONS_INSTANCE, 0, map (&uris, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &blockLength },
            { LV2_OPTIONS_INSTANCE, 0, map (&uris, LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &blockLength },
            { LV2_OPTIONS_INSTANCE, 0, map (&uris, LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), intType, &blockLength },
            { LV2_OPTIONS_INSTANCE, 0, map (&uris, LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), intType, &sequenceSize },
            { LV2_OPTIONS_INSTANCE, 0, map (&uris, "http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof (float), floatType, &sampleRate },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        const LV2_Feature mapFeature { LV2_URID__map, &mapData };
        const LV2_Feature unmapFeature { LV2_URID__unmap, &unmapData };
        const LV2_Feature optionsFeature { LV2_OPTIONS__options, (void*) options };
        const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature* features[] = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

        auto* audioClass = lilv_new_uri (world, LILV_URI_AUDIO_PORT);
        auto* controlClass = lilv_new_uri (world, LILV_URI_CONTROL_PORT);
        auto* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
        auto* inputClass = lilv_new_uri (world, LILV_URI_INPUT_PORT);

        const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
        std::vector<float> defaults (numPorts), controls (numPorts);
        lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
        std::vector<std::vector<float>> audio (numPorts);
        std::vector<std::vector<uint64_t>> atoms (numPorts);
        std::vector<uint32_t> audioIns, audioOuts, atomIns, atomOuts;

        std::vector<float> result;
        auto* instance = lilv_plugin_instantiate (plugin, rate, features);
        if (instance == nullptr)
        {
            error = "the plug-in refused to start";
            return result;
        }
        for (uint32_t p = 0; p < numPorts; ++p)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, p);
            const bool isInput = lilv_port_is_a (plugin, port, inputClass);
            void* where = nullptr;
            if (lilv_port_is_a (plugin, port, audioClass))
            {
                audio[p].assign ((size_t) block, 0.0f);
                (isInput ? audioIns : audioOuts).push_back (p);
                where = audio[p].data();
            }
            else if (lilv_port_is_a (plugin, port, controlClass))
            {
                controls[p] = std::isnan (defaults[p]) ? 0.0f : defaults[p];
                where = &controls[p];
            }
            else if (lilv_port_is_a (plugin, port, atomClass))
            {
                atoms[p].assign (atomCapacity / sizeof (uint64_t), 0);
                (isInput ? atomIns : atomOuts).push_back (p);
                where = atoms[p].data();
            }
            lilv_instance_connect_port (instance, p, where);
        }
        lilv_instance_activate (instance);

        result.assign ((size_t) total, 0.0f);
        const auto sequenceType = map (&uris, LV2_ATOM__Sequence);
        for (int start = 0; start < total; start += block)
        {
            for (size_t k = 0; k < audioIns.size(); ++k)
                for (int i = 0; i < block; ++i)
                    audio[audioIns[k]][(size_t) i] = (k == 0 || ! monoTrack) ? inputAt (start + i) : 0.0f;
            for (auto p : atomIns)
            {
                auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atoms[p].data());
                sequence->atom.type = sequenceType;
                sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
            }
            for (auto p : atomOuts)
            {
                auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atoms[p].data());
                sequence->atom.type = 0;
                sequence->atom.size = atomCapacity - sizeof (LV2_Atom);
            }
            // Outputs the track does not take are scratch: whatever the last plug-in left.
            for (auto p : audioOuts)
                std::fill (audio[p].begin(), audio[p].end(), std::numeric_limits<float>::quiet_NaN());
            lilv_instance_run (instance, (uint32_t) block);
            std::copy (audio[audioOuts[0]].begin(), audio[audioOuts[0]].end(), result.begin() + start);
        }
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
        for (auto* node : { audioClass, controlClass, atomClass, inputClass })
            lilv_node_free (node);
        return result;
    }

    static constexpr int atomCapacity = 8192;
    std::vector<std::string> uris;
};
} // namespace

TEST (HostMonoLayout, Lv2WithOnlyItsFirstPortsConnectedSoundsAsTheStereoLayoutsLeft)
{
    std::string error;
    const auto stereo = MinimalLv2Host().run (DK_LV2_PATH, false, error);
    ASSERT_FALSE (stereo.empty()) << error;
    const auto mono = MinimalLv2Host().run (DK_LV2_PATH, true, error);
    ASSERT_FALSE (mono.empty()) << error;
    for (size_t i = 0; i < mono.size(); ++i)
        ASSERT_FALSE (std::isnan (mono[i])) << "sample " << i << " of the first output was left unwritten";
    EXPECT_LT (worstDifferenceDb (stereo, mono), -60.0);
}
