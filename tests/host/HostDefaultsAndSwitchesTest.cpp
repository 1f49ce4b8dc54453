// SPDX-License-Identifier: GPL-3.0-or-later
// Fences host defaults that drift off the table's values and texts on the host grid, and switches that keep a raw value a host set between off and on.
#include "PluginHost.h"

#include "core/params/PitchParameterList.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
std::unique_ptr<juce::AudioPluginInstance> loadVst3()
{
    juce::String error;
    auto instance = PluginHost::load (juce::File (DK_VST3_PATH), 48000.0, 512, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

/** The table's parameters by id. */
std::map<juce::String, const Parameter*> tableById (const PitchParameterList& table)
{
    std::map<juce::String, const Parameter*> result;
    for (const auto* p : table.getParameters())
        result[juce::String (p->id)] = p;
    return result;
}

juce::String tableDefaultText (const Parameter& p)
{
    if (p.type == ParameterType::onOff)
        return p.defaultValue != 0.0f ? "On" : "Off";
    return p.getText (p.defaultValue);
}

/** The plain values the plug-in holds, from its host state: the component state of the
    VST3 carries the plug-in's own block. */
std::map<juce::String, double> plainValues (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    std::map<juce::String, double> values;
    const auto outer = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (outer == nullptr)
        return values;
    const auto* component = outer->getChildByName ("IComponent");
    if (component == nullptr)
        return values;
    juce::MemoryBlock componentState;
    componentState.fromBase64Encoding (component->getAllSubText());
    const auto inner = juce::AudioProcessor::getXmlFromBinary (componentState.getData(), (int) componentState.getSize());
    if (inner == nullptr)
        return values;
    for (const auto* child : inner->getChildIterator())
        if (child->hasAttribute ("id"))
            values[child->getStringAttribute ("id")] = child->getDoubleAttribute ("value");
    return values;
}

void process (juce::AudioPluginInstance& plugin, int blocks)
{
    juce::AudioBuffer<float> buffer (plugin.getTotalNumOutputChannels(), 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        plugin.processBlock (buffer, midi);
    }
}

std::vector<juce::AudioProcessorParameter*> productParameters (juce::AudioPluginInstance& plugin, size_t count)
{
    // The wrapper's own parameters (MIDI controllers, bypass) come after the product's.
    const auto& all = plugin.getParameters();
    return { all.begin(), all.begin() + (long) std::min (count, (size_t) all.size()) };
}
} // namespace

TEST (HostDefaults, EveryParameterDefaultsToItsTableValueAndText)
{
    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr);
    const PitchParameterList table;
    const auto byId = tableById (table);

    const auto parameters = productParameters (*plugin, (size_t) PitchParameterList::numHostParameters);
    ASSERT_EQ (parameters.size(), (size_t) PitchParameterList::numHostParameters);

    for (auto* hostParameter : parameters)
    {
        const auto id = hostParameter->getName (100);
        ASSERT_EQ (byId.count (id), 1u) << id;
        const auto& p = *byId.at (id);
        const float normalised = hostParameter->getDefaultValue();

        EXPECT_EQ (hostParameter->getText (normalised, 100), tableDefaultText (p)) << id;
        EXPECT_EQ (hostParameter->getText (hostParameter->getValue(), 100), tableDefaultText (p)) << id << " as it starts";
        // The host grid stays: a default lies on it like every other position.
        if (p.toNormalised != nullptr)
        {
            EXPECT_FLOAT_EQ (normalised, std::round (normalised / 0.001f) * 0.001f) << id;
        }
    }

    // Moved away, then reset to its default by the host: the plug-in holds the exact default.
    for (auto* hostParameter : parameters)
        hostParameter->setValue (hostParameter->getDefaultValue() < 0.5f ? 0.9f : 0.1f);
    process (*plugin, 2);
    // Switches send their exact value back from the plug-in's own message thread; let that
    // answer arrive before the reset, as a host's event loop would, so it cannot land after it.
    auto switchesSettled = [&parameters, &byId] {
        for (auto* hostParameter : parameters)
        {
            const auto id = hostParameter->getName (100);
            const bool isSwitch = byId.count (id) != 0 && byId.at (id)->type == ParameterType::onOff;
            if (isSwitch && hostParameter->getValue() != 0.0f && hostParameter->getValue() != 1.0f)
                return false;
        }
        return true;
    };
    for (int wait = 0; wait < 100 && ! switchesSettled(); ++wait)
    {
        process (*plugin, 1);
        dktest::pumpMessages (10);
    }
    process (*plugin, 2);
    dktest::pumpMessages (50);
    for (auto* hostParameter : parameters)
        hostParameter->setValue (hostParameter->getDefaultValue());
    process (*plugin, 2);

    const auto values = plainValues (*plugin);
    ASSERT_EQ (values.size(), (size_t) PitchParameterList::numHostParameters);
    for (const auto& [id, value] : values)
    {
        ASSERT_EQ (byId.count (id), 1u) << id;
        EXPECT_EQ ((float) value, byId.at (id)->defaultValue) << id << " after a reset to its default";
    }
}

TEST (HostSwitches, ReportExactlyOffOrOnWhateverValueTheHostSets)
{
    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr);
    const PitchParameterList table;
    const auto byId = tableById (table);

    std::vector<juce::AudioProcessorParameter*> switches;
    for (auto* hostParameter : productParameters (*plugin, (size_t) PitchParameterList::numHostParameters))
        if (byId.count (hostParameter->getName (100)) != 0 && byId.at (hostParameter->getName (100))->type == ParameterType::onOff)
            switches.push_back (hostParameter);
    ASSERT_EQ (switches.size(), 19u);

    auto allAre = [&switches] (float exact) {
        for (auto* s : switches)
            if (s->getValue() != exact)
                return false;
        return true;
    };

    for (const auto& [raw, exact] : { std::pair<float, float> { 0.43f, 0.0f }, { 0.71f, 1.0f }, { 0.2f, 0.0f } })
    {
        for (auto* s : switches)
            s->setValue (raw);

        // The plug-in answers on its own message thread; give it a moment, as a host's
        // event loop would, then make sure the exact value stays.
        for (int wait = 0; wait < 100 && ! allAre (exact); ++wait)
        {
            process (*plugin, 1);
            dktest::pumpMessages (10);
        }
        for (int settle = 0; settle < 20; ++settle)
        {
            process (*plugin, 1);
            dktest::pumpMessages (10);
        }
        for (auto* s : switches)
            EXPECT_EQ (s->getValue(), exact) << s->getName (100) << " set to " << raw;
    }
}
