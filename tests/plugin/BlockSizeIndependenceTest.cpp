// SPDX-License-Identifier: GPL-3.0-or-later
// Fences output that changes with the host's block size (or with blocks longer than the host announced): shifted, corrected, formant-shifted and MIDI voices must sound the same at every block size, in both latency modes.
#include "core/params/ParameterList.h"
#include "core/params/PitchSlots.h"
#include "support/Melody.h"
#include "support/ProcessorRun.h"
#include "support/SignalMeasure.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int realTimeIndex = PitchSlots::index (PitchSlot::RealTime);
constexpr int scaleIndex = PitchSlots::index (PitchSlot::Scale);
constexpr int tuneCorrectionIndex = PitchSlots::index (PitchSlot::TuneCorrection);

struct Setup
{
    const char* name;
    bool realTime;
};

/** A sung line: three held notes with vibrato, joined without a gap. */
std::vector<float> sungLine (double rate)
{
    std::vector<float> line;
    for (double f0 : { 196.0, 262.0, 147.0 })
    {
        const auto part = dktest::voiceLike (f0, rate, (size_t) (rate * 0.35), 30.0);
        line.insert (line.end(), part.begin(), part.end());
    }
    return line;
}

/** Voice 1 corrected at +7, voice 2 at -5, voice 3 at +12 with its formant moved,
    three MIDI notes. */
std::vector<std::pair<int, float>> settingsFor (bool realTime)
{
    std::vector<std::pair<int, float>> p { { realTimeIndex, realTime ? 1.0f : 0.0f }, { scaleIndex, 1.0f }, { tuneCorrectionIndex, 2.0f } };
    const float pitches[] = { 7.0f, -5.0f, 12.0f };
    for (int v = 0; v < 3; ++v)
    {
        p.push_back ({ PitchSlots::harmonyVoice (v, PitchSlot::Voice1State), 1.0f });
        p.push_back ({ PitchSlots::harmonyVoice (v, PitchSlot::Voice1Pitch), pitches[v] });
    }
    p.push_back ({ PitchSlots::harmonyVoice (2, PitchSlot::Voice1Formant), -4.0f });
    return p;
}

std::vector<dktest::TimedMidi> notes()
{
    std::vector<dktest::TimedMidi> midi;
    midi.push_back ({ 3000, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100) });
    midi.push_back ({ 9100, juce::MidiMessage::noteOn (1, 67, (juce::uint8) 90) });
    midi.push_back ({ 17777, juce::MidiMessage::noteOn (1, 71, (juce::uint8) 80) });
    midi.push_back ({ 26000, juce::MidiMessage::noteOff (1, 64) });
    midi.push_back ({ 33001, juce::MidiMessage::noteOff (1, 67) });
    return midi;
}

/** Difference energy over signal energy, in dB (-inf for identical signals). */
double differenceDb (const std::vector<float>& a, const std::vector<float>& reference)
{
    double err = 0.0, ref = 0.0;
    for (size_t i = 0; i < reference.size(); ++i)
    {
        err += ((double) a[i] - reference[i]) * ((double) a[i] - reference[i]);
        ref += (double) reference[i] * reference[i];
    }
    return ref > 0.0 ? 10.0 * std::log10 (err / ref + 1.0e-30) : (err > 0.0 ? 0.0 : -300.0);
}

class BlockSizeIndependence : public ::testing::TestWithParam<Setup>
{
};
} // namespace

TEST_P (BlockSizeIndependence, EveryBusIsTheSameAtEveryBlockSize)
{
    const double rate = 48000.0;
    const auto input = sungLine (rate);
    const auto settings = settingsFor (GetParam().realTime);

    PitchProcessor referenceProcessor;
    const auto reference = dktest::runProcessor (referenceProcessor, input, rate, 4096, settings, notes());

    // The main output, the three voices, the first three MIDI voices and their sum all sound.
    for (int bus : { 0, 1, 2, 3, 5, 6, 7, 13 })
    {
        double energy = 0.0;
        for (float x : reference.channel (bus, 0))
            energy += (double) x * x;
        ASSERT_GT (energy, 1.0) << "bus " << bus;
    }

    for (int block : { 1, 37, 64, 512 })
    {
        PitchProcessor processor;
        const auto run = dktest::runProcessor (processor, input, rate, block, settings, notes());
        for (size_t b = 0; b < reference.buses.size(); ++b)
            for (size_t c = 0; c < reference.buses[b].size(); ++c)
                EXPECT_LT (differenceDb (run.buses[b][c], reference.buses[b][c]), -60.0) << "block " << block << " bus " << b << " channel " << c;
    }
}

TEST_P (BlockSizeIndependence, BlocksLongerThanAnnouncedSoundTheSame)
{
    // The kernel's per-voice parameter storage is sized to the announced block; a
    // longer block must still be processed whole, and sound as any other block size.
    const double rate = 48000.0;
    const auto input = sungLine (rate);
    auto settings = settingsFor (GetParam().realTime);
    PitchProcessor referenceProcessor;
    // LFO 1 on MIDI volume at full depth: every MIDI voice modulates its own copy.
    const auto& list = *referenceProcessor.getKernel().getParameterList();
    settings.push_back ({ list.findIndex ("Lfo1State"), 1.0f });
    settings.push_back ({ list.findIndex ("Lfo1Destination1"), 5.0f });
    settings.push_back ({ list.findIndex ("Lfo1Amount1"), 100.0f });
    for (const auto& [index, value] : settings)
        ASSERT_GE (index, 0);

    const auto reference = dktest::runProcessor (referenceProcessor, input, rate, 4096, settings, notes());

    for (const auto& [announced, block] : { std::pair { 512, 2048 }, std::pair { 64, 4096 }, std::pair { 1000, 1500 } })
    {
        PitchProcessor processor;
        const auto run = dktest::runProcessor (processor, input, rate, block, settings, notes(), announced);
        for (size_t b = 0; b < reference.buses.size(); ++b)
            for (size_t c = 0; c < reference.buses[b].size(); ++c)
                EXPECT_LT (differenceDb (run.buses[b][c], reference.buses[b][c]), -60.0)
                    << "announced " << announced << " block " << block << " bus " << b << " channel " << c;
    }
}

TEST_P (BlockSizeIndependence, ASungMelodySoundsTheSameAtEveryBlockSize)
{
    // Legato notes with glides, vibrato and jitter, sung sharp: voice 1 corrected, voice 2
    // a fourth below, voice 3 an octave up and corrected, and MIDI notes overlapping. No
    // sample of any bus may move with the block size, near note changes least of all.
    const auto phrases = dktest::defaultPhrases();
    const auto melody = dktest::makeMelody ({}, { phrases[1], phrases[2] }, 0.15);
    auto settings = settingsFor (GetParam().realTime);
    for (auto& [index, value] : settings)
    {
        if (index == scaleIndex)
            value = 0.0f;
        if (index == tuneCorrectionIndex)
            value = 2.0f + 8.0f;
        if (index == PitchSlots::harmonyVoice (0, PitchSlot::Voice1Pitch))
            value = 0.0f;
        if (index == PitchSlots::harmonyVoice (1, PitchSlot::Voice1Pitch))
            value = -5.0f;
    }
    std::vector<dktest::TimedMidi> midi;
    const int sequence[] = { 60, 64, 62, 67, 65 };
    for (size_t k = 0; k < 5; ++k)
    {
        midi.push_back ({ 20000 + 41000 * k, juce::MidiMessage::noteOn (1, sequence[k], (juce::uint8) 100) });
        if (k > 0)
            midi.push_back ({ 20000 + 41000 * k + 3001, juce::MidiMessage::noteOff (1, sequence[k - 1]) });
    }

    const double rate = melody.options.sampleRate;
    PitchProcessor referenceProcessor;
    const auto reference = dktest::runProcessor (referenceProcessor, melody.samples, rate, 64, settings, midi);
    for (int bus : { 0, 1, 2, 3, 5 })
    {
        double peak = 0.0;
        for (float x : reference.channel (bus, 0))
            peak = std::max (peak, (double) std::abs (x));
        ASSERT_GT (peak, 0.05) << "bus " << bus;
    }

    for (int block : { 1, 37, 512, 4096 })
    {
        PitchProcessor processor;
        const auto run = dktest::runProcessor (processor, melody.samples, rate, block, settings, midi);
        for (size_t b = 0; b < reference.buses.size(); ++b)
            for (size_t c = 0; c < reference.buses[b].size(); ++c)
                EXPECT_LT (SignalMeasure::worstSampleDb (run.buses[b][c], reference.buses[b][c]), -60.0) << "block " << block << " bus " << b << " channel " << c;
    }
}

TEST_P (BlockSizeIndependence, AShiftTheHostMovesSoundsTheSameWhateverBlockItAnnounced)
{
    // The host sends the same blocks and moves voice 1's shift at the start of one of them;
    // the kernel then works in pieces of the announced block. A shift that crosses a piece
    // must act at its own samples, not at a piece's start, in either direction.
    const double rate = 48000.0;
    const auto input = sungLine (rate);
    constexpr int hostBlock = 1024;
    constexpr size_t movedAt = 24 * hostBlock;
    const int pitchIndex = PitchSlots::harmonyVoice (0, PitchSlot::Voice1Pitch);

    struct Move
    {
        float from, to;
    };
    for (const auto move : { Move { 0.0f, 4.0f }, Move { 4.0f, 0.0f }, Move { -5.0f, 7.0f } })
    {
        const std::vector<std::pair<int, float>> settings { { realTimeIndex, GetParam().realTime ? 1.0f : 0.0f },
                                                            { PitchSlots::harmonyVoice (0, PitchSlot::Voice1State), 1.0f },
                                                            { pitchIndex, move.from } };
        const std::vector<dktest::TimedSetting> automation { { movedAt, pitchIndex, move.to } };
        const auto render = [&] (int announced) {
            PitchProcessor processor;
            return dktest::runProcessor (processor, input, rate, hostBlock, settings, {}, announced, 0.0, automation);
        };
        const auto reference = render (hostBlock);
        const auto& voice = reference.channel (1, 0);
        double energy = 0.0;
        for (size_t i = movedAt; i < voice.size(); ++i)
            energy += (double) voice[i] * voice[i];
        ASSERT_GT (energy, 1.0) << "voice 1 sounds after the move";
        const auto run = render (64);
        // The main output and voice 1, left channels.
        for (int bus = 0; bus < 2; ++bus)
            EXPECT_LT (SignalMeasure::worstSampleDb (run.channel (bus, 0), reference.channel (bus, 0)), -120.0)
                << "shift " << move.from << " to " << move.to << ", bus " << bus;
    }
}

INSTANTIATE_TEST_SUITE_P (LatencyModes, BlockSizeIndependence, ::testing::Values (Setup { "Latency", false }, Setup { "RealTime", true }),
                          [] (const ::testing::TestParamInfo<Setup>& info) { return std::string (info.param.name); });
