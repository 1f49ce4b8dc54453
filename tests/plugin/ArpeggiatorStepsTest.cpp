// SPDX-License-Identifier: GPL-3.0-or-later
// Fences arpeggiator steps that stay silent below a gate of 100 %: every step of every play mode and octave range must sound, about as loud as the others, in both channels once the default spread of the notes over the stereo field is off.
#include "core/params/PitchSlots.h"
#include "core/processor/PitchProcessor.h"
#include "support/ProcessorRun.h"
#include "support/TestSignals.h"
#include "support/Yin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
constexpr int stepSamples = 5512; // 1/16 at 120 bpm: 125 ms
constexpr size_t pressed = 4410;

struct Case
{
    float gate;
    int playMode;
    int octaveRange;
    bool poly;
    bool realTime;
    bool spread = true; // the default "Dispatch" on "MidiPan" at 100 %
};

std::string describe (const Case& c)
{
    std::ostringstream text;
    text << "gate " << c.gate << " %, play mode " << c.playMode << ", octave range " << c.octaveRange << (c.poly ? ", poly" : ", mono")
         << (c.realTime ? ", real-time" : "") << (c.spread ? "" : ", no spread");
    return text.str();
}

/** The "MIDI Arp Up" preset's timing and envelope (Sync, 1/16, attack 5 ms, release
    60 ms) with C4 E4 G4 held over a steady sawtooth: the level of All MIDI Voices in each
    step's slot, from the first step on: of both channels at [0], of the left and right
    channels alone at [1] and [2]. */
std::array<std::vector<double>, 3> stepLevels (const Case& c, int numSteps)
{
    const size_t length = pressed + (size_t) (numSteps + 2) * stepSamples;
    std::vector<float> input (length);
    for (size_t i = 0; i < length; ++i)
    {
        const double phase = std::fmod (220.0 * (double) i / rate, 1.0);
        input[i] = (float) (0.4 * (2.0 * phase - 1.0));
    }

    const std::vector<std::pair<int, float>> settings {
        { PitchSlots::index (PitchSlot::RealTime), c.realTime ? 1.0f : 0.0f },
        { PitchSlots::index (PitchSlot::ArpState), 1.0f },
        { PitchSlots::index (PitchSlot::ArpSyncMode), 1.0f },
        { PitchSlots::index (PitchSlot::ArpSyncRate), 3.0f }, // 1/16
        { PitchSlots::index (PitchSlot::ArpPlayMode), (float) c.playMode },
        { PitchSlots::index (PitchSlot::ArpOctaveRange), (float) c.octaveRange },
        { PitchSlots::index (PitchSlot::ArpGate), c.gate },
        { PitchSlots::index (PitchSlot::MidiPolyMode), c.poly ? 1.0f : 0.0f },
        { PitchSlots::index (PitchSlot::MidiAttack), 5.0f },
        { PitchSlots::index (PitchSlot::MidiRelease), 60.0f },
        { PitchSlots::index (PitchSlot::DispatchAmount1), c.spread ? 100.0f : 0.0f },
    };
    std::vector<dktest::TimedMidi> chord;
    for (int note : { 60, 64, 67 })
        chord.push_back ({ pressed, juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) });

    PitchProcessor processor;
    processor.getKernel().seedRandomSources (7);
    const auto run = dktest::runProcessor (processor, input, rate, 512, settings, chord);
    // A note meets the input it was played with: it leaves the voices one latency late.
    const auto first = pressed + (size_t) run.latency;

    std::array<std::vector<double>, 3> levels;
    for (int k = 0; k < numSteps; ++k)
    {
        // The first fifth of the slot: the step's attack and hold, before its release.
        const size_t from = first + (size_t) k * stepSamples, to = from + stepSamples / 5;
        double energy[2] = { 0.0, 0.0 };
        for (int c = 0; c < 2; ++c)
            for (size_t i = from; i < to; ++i)
                energy[c] += (double) run.channel (13, c)[i] * run.channel (13, c)[i];
        const auto level = [&] (double e) { return 10.0 * std::log10 (e / (double) (to - from) + 1.0e-30); };
        levels[0].push_back (level (energy[0] + energy[1]));
        levels[1].push_back (level (energy[0]));
        levels[2].push_back (level (energy[1]));
    }
    return levels;
}
} // namespace

/** The steps more than 10 dB below the median step, as a row of "." (quiet) and "x". */
std::string quietSteps (const std::vector<double>& levels, double& median)
{
    median = dktest::median (levels);
    std::string row;
    for (double level : levels)
        row += level < median - 10.0 ? "." : "x";
    return row;
}

TEST (ArpeggiatorSteps, EveryStepSoundsAtEveryGate)
{
    std::vector<Case> cases;
    for (float gate : { 10.0f, 25.0f, 50.0f, 70.0f, 100.0f })
    {
        for (int playMode = 0; playMode < 16; ++playMode)
            cases.push_back ({ gate, playMode, 1, true, false });
        for (int octaves : { 0, 2, 4 })
            cases.push_back ({ gate, 1, octaves, true, false });
        cases.push_back ({ gate, 1, 1, false, false });
        cases.push_back ({ gate, 1, 1, true, true });
        cases.push_back ({ gate, 1, 1, false, true });
        cases.push_back ({ gate, 1, 1, true, false, false });
    }

    for (const auto& c : cases)
    {
        // With the notes spread, a note with a spread value of +0.5 or more sounds in the
        // right channel alone (and -0.5 or less in the left): a step sounds in both
        // channels together. Without the spread it sounds in each.
        const auto levels = stepLevels (c, 12);
        for (int channel : c.spread ? std::vector<int> { -1 } : std::vector<int> { 0, 1 })
        {
            double median = 0.0;
            const auto row = quietSteps (levels[(size_t) (channel + 1)], median);
            ASSERT_GT (median, -40.0) << describe (c) << ": the arpeggio sounds";
            EXPECT_EQ (row.find ('.'), std::string::npos)
                << describe (c) << ", channel " << channel << ": steps " << row << " (. more than 10 dB below the median " << median << " dB)";
        }
    }
}
