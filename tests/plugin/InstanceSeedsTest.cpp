// SPDX-License-Identifier: GPL-3.0-or-later
// Fences instances that make the same "random" choices because they were built in the same second: engine draws, randomised patches and a random arpeggio must differ from one instance to the next.
#include "core/params/ParameterList.h"
#include "core/params/PitchSlots.h"
#include "core/processor/PitchProcessor.h"
#include "support/ProcessorRun.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <utility>

namespace
{
/** Two processors built within one second of the clock, as a session loads a vocal
    doubled on two tracks. */
std::pair<std::unique_ptr<PitchProcessor>, std::unique_ptr<PitchProcessor>> twoInOneSecond()
{
    for (;;)
    {
        const auto before = std::time (nullptr);
        auto first = std::make_unique<PitchProcessor>();
        auto second = std::make_unique<PitchProcessor>();
        if (std::time (nullptr) == before)
            return { std::move (first), std::move (second) };
    }
}

void prepare (PitchProcessor& processor)
{
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
}
} // namespace

TEST (InstanceSeeds, EngineDrawsDifferBetweenInstancesBuiltTogether)
{
    auto [a, b] = twoInOneSecond();
    prepare (*a);
    prepare (*b);

    int equalAudio = 0, equalRandomise = 0;
    for (int k = 0; k < 1000; ++k)
    {
        equalAudio += a->getKernel().getRandom().next() == b->getKernel().getRandom().next() ? 1 : 0;
        equalRandomise += a->getKernel().getRandomiseSource().next() == b->getKernel().getRandomiseSource().next() ? 1 : 0;
    }
    // Two independent streams of 0..32767 agree about once in 33 draws of a thousand.
    EXPECT_LE (equalAudio, 5) << "the audio thread's draws of 1000";
    EXPECT_LE (equalRandomise, 5) << "the randomising draws of 1000";
}

TEST (InstanceSeeds, RandomisedPatchesDifferBetweenInstancesBuiltTogether)
{
    auto [a, b] = twoInOneSecond();
    a->randomiseParameters();
    b->randomiseParameters();

    const auto& list = *a->getKernel().getParameterList();
    int differing = 0, randomised = 0;
    for (const auto* parameter : list.getParameters())
    {
        const float first = a->getKernel().getParameterValue (parameter->index);
        const float second = b->getKernel().getParameterValue (parameter->index);
        differing += first != second ? 1 : 0;
        randomised += first != parameter->defaultValue || second != parameter->defaultValue ? 1 : 0;
    }
    ASSERT_GT (randomised, 20) << "randomise changed hardly anything";
    EXPECT_GT (differing, randomised / 3) << differing << " of " << randomised << " randomised values differ";
}

TEST (InstanceSeeds, ARandomArpeggioDiffersBetweenInstancesBuiltTogether)
{
    const double rate = 48000.0;
    const auto input = dktest::voiceLike (220.0, rate, (size_t) (rate * 3.0), 0.0);
    const std::vector<std::pair<int, float>> settings { { PitchSlots::index (PitchSlot::ArpState), 1.0f },
                                                        { PitchSlots::index (PitchSlot::ArpFreeRate), 90.0f },
                                                        { PitchSlots::index (PitchSlot::ArpPlayMode), 13.0f }, // "Random"
                                                        { PitchSlots::index (PitchSlot::ArpOctaveRange), 1.0f } };
    std::vector<dktest::TimedMidi> chord;
    for (int note : { 60, 64, 67 })
        chord.push_back ({ 4800, juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) });

    auto [a, b] = twoInOneSecond();
    const auto first = dktest::runProcessor (*a, input, rate, 512, settings, chord);
    const auto second = dktest::runProcessor (*b, input, rate, 512, settings, chord);

    const auto& x = first.channel (13, 0);
    const auto& y = second.channel (13, 0);
    double energy = 0.0, difference = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        energy += (double) x[i] * x[i];
        difference += ((double) x[i] - y[i]) * ((double) x[i] - y[i]);
    }
    ASSERT_GT (energy, 1.0) << "the arpeggio sounds";
    // Different notes at most steps: the difference is about as loud as the signal.
    EXPECT_GT (difference, 0.2 * energy) << "All MIDI Voices of the two instances";
}
