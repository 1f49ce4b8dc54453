// SPDX-License-Identifier: GPL-3.0-or-later
// Fences faults a host sees in the parameter list: parameters missing, extra, renamed, out of order, with wrong defaults or texts, or with text that does not read back.
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
std::unique_ptr<juce::AudioPluginInstance> load (const char* path)
{
    juce::String error;
    auto instance = PluginHost::load (juce::File (path), 48000.0, 512, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

bool isMidiControllerParameter (juce::AudioProcessorParameter* p)
{
    // JUCE's VST3 wrapper maps MIDI controllers to parameters of its own.
    return p->getName (100).startsWith ("MIDI CC ");
}

/** The product's parameters as the host lists them: no MIDI-controller stand-ins, no bypass. */
std::vector<juce::AudioProcessorParameter*> productParameters (juce::AudioPluginInstance& plugin)
{
    std::vector<juce::AudioProcessorParameter*> result;
    for (auto* p : plugin.getParameters())
        if (! isMidiControllerParameter (p) && p != plugin.getBypassParameter())
            result.push_back (p);
    return result;
}

struct Expected
{
    const char* id;
    int position; // in the host's list
    const char* defaultText;
};

// Positions, defaults and texts as the parameter table defines them.
const Expected expected[] = {
    { "ModWheelAmount1", 0, "0%" },
    { "ModWheelDestination1", 1, "None" },
    { "DispatchAmount1", 24, "100%" },
    { "DispatchDestination1", 25, "MidiPan" },
    { "SlideMode", 31, "Relative" },
    { "DispatchMode", 36, "Diverge" },
    { "Scale", 37, "Major" },
    { "Key", 38, "C" },
    { "Voice1State", 41, "On" },
    { "Voice1Note", 44, "C4" },
    { "Voice1Volume", 47, "0dB" },
    { "Voice2State", 51, "Off" },
    { "ArpState", 81, "Off" },
    { "ArpPlayMode", 82, "Normal" },
    { "ArpSyncRate", 85, "1/16" },
    { "MidiPolyMode", 94, "Poly" },
    { "OutputGain", 107, "0dB" },
    { "DryWet", 108, "100%" },
    { "RealTime", 109, "Off" },
    { "Lfo1SyncRate", 114, "1/2" },
    { "SequencerLength", 147, "8" },
    { "SequencerMotionMode", 148, "Sync" },
    { "SequencerStepsPerBeat", 152, "1/4" },
    { "SequencerStep16Curve", 188, "0" },
};
} // namespace

TEST (HostParameterList, Vst3ShowsEveryParameterWithItsNameDefaultAndText)
{
    auto plugin = load (DK_VST3_PATH);
    ASSERT_NE (plugin, nullptr);

    int bypassLike = 0;
    for (auto* p : plugin->getParameters())
        bypassLike += p->getName (100).equalsIgnoreCase ("Bypass") ? 1 : 0;
    EXPECT_LE (bypassLike, 1) << "more than one bypass";

    const auto params = productParameters (*plugin);
    ASSERT_EQ (params.size(), 189u);

    std::set<juce::String> names;
    for (auto* p : params)
    {
        const auto name = p->getName (100);
        EXPECT_FALSE (name.containsChar (' ')) << name << " is not a parameter id";
        EXPECT_TRUE (names.insert (name).second) << name << " twice";
    }

    for (const auto& e : expected)
    {
        auto* p = params[(size_t) e.position];
        EXPECT_EQ (p->getName (100), e.id) << "position " << e.position;
        EXPECT_EQ (p->getText (p->getDefaultValue(), 100), e.defaultText) << e.id;
        EXPECT_EQ (p->getText (p->getValue(), 100), e.defaultText) << e.id << " does not start at its default";
    }
}

TEST (HostParameterList, Vst3TextReadsBackToTheSameValue)
{
    auto plugin = load (DK_VST3_PATH);
    ASSERT_NE (plugin, nullptr);

    for (auto* p : productParameters (*plugin))
    {
        for (float v : { 0.0f, 0.25f, 0.5f, 0.8f, 1.0f })
        {
            const auto text = p->getText (v, 100);
            const float back = p->getValueForText (text);
            EXPECT_EQ (p->getText (back, 100), text) << p->getName (100) << " at " << v << ": typed \"" << text << "\"";
        }
    }
}

TEST (HostParameterList, Lv2ShowsTheSameParametersWithTheSameDefaults)
{
    auto vst3 = load (DK_VST3_PATH);
    auto lv2 = load (DK_LV2_PATH);
    ASSERT_NE (vst3, nullptr);
    ASSERT_NE (lv2, nullptr);

    int bypassLike = 0;
    for (auto* p : lv2->getParameters())
        bypassLike += p->getName (100).equalsIgnoreCase ("Bypass") ? 1 : 0;
    EXPECT_LE (bypassLike, 1);

    struct Default
    {
        float normalised;
        juce::String text;
    };
    std::map<juce::String, Default> vst3Defaults;
    for (auto* p : productParameters (*vst3))
        vst3Defaults[p->getName (100)] = { p->getDefaultValue(), p->getText (p->getDefaultValue(), 100) };

    // LV2 hosts sort, normalise linearly over the plain range and show plain numbers;
    // names and default values must still agree.
    std::map<juce::String, Default> lv2Defaults;
    for (auto* p : lv2->getParameters())
        if (! p->getName (100).equalsIgnoreCase ("Bypass"))
            lv2Defaults[p->getName (100)] = { p->getDefaultValue(), p->getText (p->getDefaultValue(), 100) };

    ASSERT_EQ (lv2Defaults.size(), vst3Defaults.size());
    for (const auto& [name, vst3Default] : vst3Defaults)
    {
        ASSERT_TRUE (lv2Defaults.count (name)) << name << " missing in LV2";
        const auto& lv2Default = lv2Defaults[name];

        // A number with a unit: compare the plain values, which LV2 shows bare.
        const auto& t = vst3Default.text;
        const auto number = t.trimCharactersAtEnd ("%dBmsHz\xc2\xb0");
        const bool plainNumber = number.isNotEmpty() && number.containsOnly ("-.0123456789");
        if (plainNumber)
        {
            const float shown = number.getFloatValue();
            const float plain = lv2Default.text.getFloatValue();
            const float tolerance = std::max (0.6f, std::abs (shown) * 0.01f);
            // Rates in Hz are shown as their period in milliseconds.
            const bool same = std::abs (plain - shown) <= tolerance
                              || (t.endsWith ("ms") && plain > 0.0f && std::abs (1000.0f / plain - shown) <= tolerance);
            EXPECT_TRUE (same) << name << ": VST3 shows " << t << ", LV2 " << lv2Default.text;
        }
        else
        {
            EXPECT_NEAR (lv2Default.normalised, vst3Default.normalised, 0.002) << name;
        }
    }
}
