// SPDX-License-Identifier: GPL-3.0-or-later
// Fences bounces of the built plug-in, in both formats, that differ with how long the engine
// ran before them or with the format: as a DAW exports, with the transport told (rolling from
// a start) and with none told (Ardour gives an LV2 no position on an audio track, and only
// enters offline rendering), two bounces after different pre-runs must be the same, and the
// VST3 told its transport as Ardour tells it must bounce as the LV2 told nothing.
#include "PluginHost.h"
#include "support/HostTransport.h"
#include "support/Melody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 1024; // Ardour's default

enum class HostTells
{
    transport,            // positions every block, the transport starting at the bounce
    offlineOnly,          // no position ever; the bounce renders offline after a silent pre-roll
    offlineThenTransport, // offline through the silent pre-roll with the transport stopped, then
                          // rolling from 0 with position 0 told for three blocks (Ardour's VST3)
};

/** Sets a hosted parameter to a plain value: the LV2 declares plain ranges, which JUCE's host
    maps linearly onto 0 to 1, and the VST3's texts read the same at both ends. */
void setPlain (juce::AudioPluginInstance& plugin, const char* id, float plain)
{
    auto* p = PluginHost::findParameter (plugin, id);
    ASSERT_NE (p, nullptr) << id;
    const float low = p->getText (0.0f, 100).getFloatValue(), high = p->getText (1.0f, 100).getFloatValue();
    p->setValue ((plain - low) / (high - low));
    ASSERT_NEAR (p->getText (p->getValue(), 100).getFloatValue(), plain, 1.0e-3f) << id;
}

struct Case
{
    const char* bundle;
    HostTells tells;
    const char* name;
};

/** Output channel 0 of one bounce of the built plug-in: the engine runs in real time with silence
    in (a stopped track) for secondsBefore, then the bounce plays a sung melody with MIDI notes
    at fixed positions. A harmony voice, correction of every voice and MIDI voices are on;
    nothing random. */
std::vector<float> bounce (const Case& c, double secondsBefore, const std::vector<float>& input)
{
    const auto tells = c.tells;
    SCOPED_TRACE (c.name);
    juce::String error;
    auto plugin = PluginHost::load (juce::File (c.bundle), rate, block, error);
    EXPECT_NE (plugin, nullptr) << error;
    if (plugin == nullptr)
        return {};
    auto* voice2 = PluginHost::findParameter (*plugin, "Voice2State");
    EXPECT_NE (voice2, nullptr);
    if (voice2 == nullptr)
        return {};
    voice2->setValue (1.0f);
    EXPECT_EQ (voice2->getText (voice2->getValue(), 100), "On");
    setPlain (*plugin, "Voice2Pitch", -5.0f);
    setPlain (*plugin, "TuneCorrection", 31.0f);

    dktest::StartableTransport transport;
    plugin->setPlayHead (tells == HostTells::offlineOnly ? nullptr : &transport);
    juce::AudioBuffer<float> buffer (std::max (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), block);
    juce::MidiBuffer midi;
    for (int64_t done = 0; done < (int64_t) (secondsBefore * rate); done += block)
    {
        buffer.clear();
        midi.clear();
        plugin->processBlock (buffer, midi);
    }

    // Ardour's export: offline rendering, a silent pre-roll, then the transport rolls.
    const bool offline = tells != HostTells::transport;
    const int preRoll = offline ? 40 * block : 0;
    const int positionHeld = tells == HostTells::offlineThenTransport ? 3 * block : 0;
    plugin->setNonRealtime (offline);
    const std::vector<std::pair<int64_t, juce::MidiMessage>> notes = {
        { 12000, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100) },
        { 40000, juce::MidiMessage::noteOff (1, 64) },
        { 50000, juce::MidiMessage::noteOn (1, 67, (juce::uint8) 90) },
        { 90000, juce::MidiMessage::noteOff (1, 67) },
    };
    std::vector<float> out (input.size(), 0.0f);
    for (int64_t pos = -preRoll; pos + block <= (int64_t) input.size(); pos += block)
    {
        transport.playing = pos >= 0;
        transport.position = std::max<int64_t> (pos - positionHeld, 0);
        buffer.clear();
        midi.clear();
        if (pos >= 0)
        {
            for (int c = 0; c < plugin->getTotalNumInputChannels(); ++c)
                buffer.copyFrom (c, 0, input.data() + pos, block);
            for (const auto& [at, message] : notes)
                if (at >= pos && at < pos + block)
                    midi.addEvent (message, (int) (at - pos));
        }
        plugin->processBlock (buffer, midi);
        if (pos >= 0)
            std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + block, out.begin() + pos);
    }
    plugin->setPlayHead (nullptr);
    return out;
}

/** Bounces the sung melody as first says after the engine ran firstBefore seconds, and as second
    says after secondBefore seconds: the two must be the same bounce, not a near one (below
    -60 dB of the peak). */
void expectTheSameBounce (const Case& first, double firstBefore, const Case& second, double secondBefore)
{
    dktest::MelodyOptions options;
    options.jitterPercent = 0.0;
    auto melody = dktest::makeMelody (options).samples;
    melody.resize ((size_t) (rate * 2.5));

    const auto a = bounce (first, firstBefore, melody);
    const auto b = bounce (second, secondBefore, melody);
    ASSERT_EQ (a.size(), b.size());
    ASSERT_FALSE (a.empty());

    float peak = 0.0f, worst = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
    {
        peak = std::max (peak, std::abs (a[i]));
        worst = std::max (worst, std::abs (a[i] - b[i]));
    }
    ASSERT_GT (peak, 0.0f);
    EXPECT_LT (worst, 0.001f * peak) << first.name << " and " << second.name << ": worst difference "
                                     << 20.0 * std::log10 (worst / peak) << " dB of the peak";
}

class HostBounceRepeat : public ::testing::TestWithParam<Case>
{
};
} // namespace

TEST_P (HostBounceRepeat, BouncesAreTheSameWhateverTimeTheEngineRanBefore)
{
    expectTheSameBounce (GetParam(), 0.3, GetParam(), 0.75);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostBounceRepeat,
                          ::testing::Values (Case { DK_LV2_PATH, HostTells::transport, "Lv2Transport" },
                                             Case { DK_LV2_PATH, HostTells::offlineOnly, "Lv2OfflineOnly" },
                                             Case { DK_VST3_PATH, HostTells::transport, "Vst3Transport" },
                                             Case { DK_VST3_PATH, HostTells::offlineOnly, "Vst3OfflineOnly" },
                                             Case { DK_VST3_PATH, HostTells::offlineThenTransport, "Vst3OfflineThenTransport" }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (HostFormatsBounce, TheVst3ToldItsTransportAsArdourTellsItBouncesAsTheLv2ToldNothing)
{
    expectTheSameBounce ({ DK_VST3_PATH, HostTells::offlineThenTransport, "Vst3OfflineThenTransport" }, 0.3,
                         { DK_LV2_PATH, HostTells::offlineOnly, "Lv2OfflineOnly" }, 0.75);
}
