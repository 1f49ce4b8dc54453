// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The open peers the voice figures are printed beside: x42's fat1 (corrected; Debian package
// x42-plugins) and rubberband R3 (harmonies; rubberband-cli). A peer that is not installed
// comes back not ok, and its rows are left out.

#include "support/VoiceFixtures.h"
#include "tools/renderer/PluginHost.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace dkbench
{
struct Peer
{
    std::vector<float> output;
    int latency = 0;
    bool ok = false;
};

/** x42's fat1 on the input at its defaults (chromatic, full correction), as a host runs it. */
inline Peer runFat1 (const std::vector<float>& input, double rate)
{
    Peer peer;
    const juce::File bundle ("/usr/lib/lv2/fat1.lv2");
    if (! bundle.isDirectory())
        return peer;
    juce::String error;
    auto instance = PluginHost::load (bundle, rate, 64, error, "http://gareus.org/oss/lv2/fat1");
    if (instance == nullptr)
        return peer;
    const int channels = std::max (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, 64);
    juce::MidiBuffer midi;
    peer.output.assign (input.size(), 0.0f);
    for (size_t pos = 0; pos < input.size(); pos += 64)
    {
        const int n = (int) std::min ((size_t) 64, input.size() - pos);
        buffer.clear();
        for (int c = 0; c < instance->getTotalNumInputChannels(); ++c)
            buffer.copyFrom (c, 0, input.data() + pos, n);
        instance->processBlock (buffer, midi);
        midi.clear();
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, peer.output.begin() + (long) pos);
    }
    peer.latency = instance->getLatencySamples();
    peer.ok = true;
    return peer;
}

inline void writeWav (const std::string& path, const std::vector<float>& x, double rate)
{
    std::ofstream out (path, std::ios::binary);
    auto u32 = [&] (uint32_t v) { out.write (reinterpret_cast<const char*> (&v), 4); };
    auto u16 = [&] (uint16_t v) { out.write (reinterpret_cast<const char*> (&v), 2); };
    out.write ("RIFF", 4);
    u32 (36 + 2 * (uint32_t) x.size());
    out.write ("WAVEfmt ", 8);
    u32 (16), u16 (1), u16 (1), u32 ((uint32_t) rate), u32 ((uint32_t) rate * 2), u16 (2), u16 (16);
    out.write ("data", 4);
    u32 (2 * (uint32_t) x.size());
    for (float s : x)
        u16 ((uint16_t) (int16_t) std::lround (std::clamp (s, -1.0f, 1.0f) * 32767.0f));
}

/** rubberband R3 (its command line, which aligns its output with its input). */
inline Peer runRubberband (const std::vector<float>& input, double rate, float shift)
{
    Peer peer;
    if (std::system ("command -v rubberband > /dev/null 2>&1") != 0)
        return peer;
    const auto folder = juce::File::createTempFile ("rb");
    folder.createDirectory();
    const auto in = folder.getChildFile ("in.wav").getFullPathName().toStdString();
    const auto out = folder.getChildFile ("out.wav").getFullPathName().toStdString();
    writeWav (in, input, rate);
    const auto command = "rubberband -3 -q -p " + std::to_string (shift) + " '" + in + "' '" + out + "' > /dev/null 2>&1";
    if (std::system (command.c_str()) == 0)
    {
        double outRate = 0.0;
        try
        {
            peer.output = dktest::readMonoWav (out, outRate);
            peer.output.resize (input.size(), 0.0f);
            peer.ok = true;
        }
        catch (const std::exception&)
        {
        }
    }
    folder.deleteRecursively();
    return peer;
}
} // namespace dkbench
