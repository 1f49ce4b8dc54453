// SPDX-License-Identifier: GPL-3.0-or-later
// Fences arpeggiated and released MIDI voices that sound different at another host block size: a step inside a processing piece, or a voice that fell silent inside one, must not move a single grain, in either latency mode.
#include "core/params/PitchSlots.h"
#include "core/processor/PitchProcessor.h"
#include "support/ProcessorRun.h"
#include "support/SignalMeasure.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 44100.0;

struct Take
{
    const char* name;
    std::vector<std::pair<int, float>> settings;
    std::vector<dktest::TimedMidi> midi;
    double playingTempo = 0.0;
};

std::vector<std::pair<int, float>> arpeggio (float syncMode, float gate, std::vector<std::pair<int, float>> more = {})
{
    std::vector<std::pair<int, float>> p { { PitchSlots::index (PitchSlot::ArpState), 1.0f },
                                           { PitchSlots::index (PitchSlot::ArpSyncMode), syncMode },
                                           { PitchSlots::index (PitchSlot::ArpFreeRate), 90.0f },
                                           { PitchSlots::index (PitchSlot::ArpSyncRate), 3.0f }, // 1/16
                                           { PitchSlots::index (PitchSlot::ArpPlayMode), 1.0f }, // "Up"
                                           { PitchSlots::index (PitchSlot::ArpOctaveRange), 1.0f },
                                           { PitchSlots::index (PitchSlot::ArpGate), gate },
                                           { PitchSlots::index (PitchSlot::MidiAttack), 5.0f },
                                           { PitchSlots::index (PitchSlot::MidiRelease), 60.0f } };
    p.insert (p.end(), more.begin(), more.end());
    return p;
}

/** C4 E4 G4 held from 0.2 s to 1.7 s, let go at odd samples. */
std::vector<dktest::TimedMidi> heldChord()
{
    std::vector<dktest::TimedMidi> midi;
    for (int note : { 60, 64, 67 })
        midi.push_back ({ 8820, juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) });
    midi.push_back ({ 74973, juce::MidiMessage::noteOff (1, 60) });
    midi.push_back ({ 74991, juce::MidiMessage::noteOff (1, 64) });
    midi.push_back ({ 75003, juce::MidiMessage::noteOff (1, 67) });
    return midi;
}

/** Notes that start and end inside host blocks, each let go long enough for its voice to
    fall silent (60 ms of release) a few hundred samples before the next note takes it:
    less than most host blocks. */
std::vector<dktest::TimedMidi> separateNotes()
{
    std::vector<dktest::TimedMidi> midi;
    const int notes[] = { 62, 69, 65, 72, 64, 71, 67 };
    for (int k = 0; k < 7; ++k)
    {
        const auto start = (size_t) (5001 + 9011 * k);
        midi.push_back ({ start, juce::MidiMessage::noteOn (1, notes[k], (juce::uint8) 100) });
        midi.push_back ({ start + 6007, juce::MidiMessage::noteOff (1, notes[k]) });
    }
    return midi;
}

std::vector<Take> takes()
{
    const auto releaseOnly = std::vector<std::pair<int, float>> { { PitchSlots::index (PitchSlot::MidiAttack), 5.0f },
                                                                  { PitchSlots::index (PitchSlot::MidiRelease), 60.0f } };
    return {
        { "free rate, gate 50 %", arpeggio (0.0f, 50.0f), heldChord() },
        { "free rate, gate 25 %", arpeggio (0.0f, 25.0f), heldChord() },
        { "free rate, gate 100 %", arpeggio (0.0f, 100.0f), heldChord() },
        { "synced to a playing transport, gate 50 %", arpeggio (2.0f, 50.0f), heldChord(), 132.0 },
        { "chord mode", arpeggio (0.0f, 50.0f, { { PitchSlots::index (PitchSlot::ArpChordMode), 1.0f } }), heldChord() },
        { "random play mode", arpeggio (0.0f, 50.0f, { { PitchSlots::index (PitchSlot::ArpPlayMode), 13.0f } }), heldChord() },
        { "mono, gate 25 %", arpeggio (0.0f, 25.0f, { { PitchSlots::index (PitchSlot::MidiPolyMode), 0.0f } }), heldChord() },
        { "notes without the arpeggiator", releaseOnly, separateNotes() },
        { "notes through the arpeggiator", arpeggio (0.0f, 100.0f), separateNotes() },
    };
}

struct Mode
{
    const char* name;
    bool realTime;
};

class ArpeggiatorBlockSize : public ::testing::TestWithParam<Mode>
{
};
} // namespace

TEST_P (ArpeggiatorBlockSize, MidiVoicesSoundTheSameAtEveryBlockSize)
{
    const auto input = dktest::voiceLike (196.0, rate, (size_t) (2.0 * rate), 30.0);
    for (auto take : takes())
    {
        take.settings.push_back ({ PitchSlots::index (PitchSlot::RealTime), GetParam().realTime ? 1.0f : 0.0f });
        auto run = [&] (int block) {
            PitchProcessor processor;
            processor.getKernel().seedRandomSources (1234); // the random play mode picks alike
            return dktest::runProcessor (processor, input, rate, block, take.settings, take.midi, 0, take.playingTempo);
        };
        const auto reference = run (64);
        double loudest = 0.0;
        for (float x : reference.channel (13, 0))
            loudest = std::max (loudest, (double) std::abs (x));
        ASSERT_GT (loudest, 0.01) << take.name << ": the MIDI voices sound";

        for (int block : { 1, 37, 512, 4096 })
        {
            const auto other = run (block);
            // The main output, "MIDI Voice 1" to "MIDI Voice 8" and "All MIDI Voices".
            for (int bus : { 0, 5, 6, 7, 8, 9, 10, 11, 12, 13 })
                for (int c = 0; c < 2; ++c)
                    EXPECT_LT (SignalMeasure::worstSampleDb (other.channel (bus, c), reference.channel (bus, c)), -60.0)
                        << take.name << ", blocks of " << block << ", bus " << bus << " channel " << c;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (LatencyModes, ArpeggiatorBlockSize, ::testing::Values (Mode { "Latency", false }, Mode { "RealTime", true }),
                          [] (const ::testing::TestParamInfo<Mode>& info) { return std::string (info.param.name); });
