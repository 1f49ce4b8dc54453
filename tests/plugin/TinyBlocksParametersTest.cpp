// SPDX-License-Identifier: GPL-3.0-or-later
// Fences parameters that stop taking effect at some host block sizes (a transposition ignored at blocks of 1 to 8 samples).
#include "core/params/PitchSlots.h"
#include "support/ProcessorRun.h"
#include "support/TestSignals.h"
#include "support/Yin.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int dryWet = PitchSlots::index (PitchSlot::DryWet), outputGain = PitchSlots::index (PitchSlot::OutputGain);

double rmsDb (const std::vector<float>& x, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    return 10.0 * std::log10 (sum / (double) (x.size() - from) + 1.0e-30);
}

/** What the settings below do, measured on the buses. */
struct Effects
{
    double voice1Cents = 0.0;      // Voice1Pitch, against the input
    double voice2Hz = 0.0;         // Voice2PitchShiftingMode "Flatten" and Voice2Note
    double voice3RelativeDb = 0.0; // Voice3Volume, against voice 4 at 0 dB
    double voice4RightDb = 0.0;    // Voice4Pan hard left: right channel against left
    double mainDb = 0.0;           // DryWet all dry, OutputGain: "Main Output" against the input
};

Effects measure (int blockSize)
{
    const double rate = 44100.0;
    const double f0 = 196.0;
    const auto input = dktest::voiceLike (f0, rate, (size_t) (rate * 0.8));
    const std::vector<std::pair<int, float>> settings {
        // An on/off switch of each voice (voices 2-4 start off).
        { PitchSlots::harmonyVoice (0, PitchSlot::Voice1State), 1.0f },
        { PitchSlots::harmonyVoice (1, PitchSlot::Voice1State), 1.0f },
        { PitchSlots::harmonyVoice (2, PitchSlot::Voice1State), 1.0f },
        { PitchSlots::harmonyVoice (3, PitchSlot::Voice1State), 1.0f },
        // Smoothed per-sample values: a transposition, a level, a position, the mix and the gain.
        { PitchSlots::harmonyVoice (0, PitchSlot::Voice1Pitch), 7.0f },
        { PitchSlots::harmonyVoice (2, PitchSlot::Voice1Volume), -12.0f },
        { PitchSlots::harmonyVoice (3, PitchSlot::Voice1Pan), -1.0f },
        { dryWet, 0.0f },
        { outputGain, -6.0f },
        // A choice and a note.
        { PitchSlots::harmonyVoice (1, PitchSlot::Voice1PitchShiftingMode), 1.0f },
        { PitchSlots::harmonyVoice (1, PitchSlot::Voice1Note), 72.0f },
    };

    PitchProcessor processor;
    const auto run = dktest::runProcessor (processor, input, rate, blockSize, settings);
    const auto from = (size_t) (rate * 0.4);

    Effects e;
    e.voice1Cents = dktest::centsBetween (dktest::yinMedian (run.channel (1, 0), from, input.size(), rate), f0);
    e.voice2Hz = dktest::yinMedian (run.channel (2, 0), from, input.size(), rate);
    e.voice3RelativeDb = rmsDb (run.channel (3, 0), from) - rmsDb (run.channel (4, 0), from);
    e.voice4RightDb = rmsDb (run.channel (4, 1), from) - rmsDb (run.channel (4, 0), from);
    e.mainDb = rmsDb (run.channel (0, 0), from) - rmsDb (input, from);
    return e;
}
} // namespace

TEST (TinyBlocksParameters, EveryKindOfParameterTakesEffectAtEveryBlockSize)
{
    const auto reference = measure (512);
    EXPECT_NEAR (reference.voice1Cents, 700.0, 5.0);
    EXPECT_NEAR (dktest::centsBetween (reference.voice2Hz, 523.25), 0.0, 5.0);
    EXPECT_LT (reference.voice3RelativeDb, -6.0);
    EXPECT_LT (reference.voice4RightDb, -20.0);
    EXPECT_NEAR (reference.mainDb, -6.0, 0.5);

    for (int blockSize : { 1, 2, 4, 8, 13, 64 })
    {
        const auto e = measure (blockSize);
        EXPECT_NEAR (e.voice1Cents, reference.voice1Cents, 5.0) << "Voice1Pitch, blocks of " << blockSize;
        EXPECT_NEAR (dktest::centsBetween (e.voice2Hz, reference.voice2Hz), 0.0, 5.0) << "Voice2Note, blocks of " << blockSize;
        EXPECT_NEAR (e.voice3RelativeDb, reference.voice3RelativeDb, 0.5) << "Voice3Volume, blocks of " << blockSize;
        EXPECT_NEAR (e.voice4RightDb, reference.voice4RightDb, 1.0) << "Voice4Pan, blocks of " << blockSize;
        EXPECT_NEAR (e.mainDb, reference.mainDb, 0.5) << "DryWet and OutputGain, blocks of " << blockSize;
    }
}
