// Fences MIDI voices that sing off pitch, land on the wrong bus, or an "All MIDI Voices" bus that is not the sum of the voices.
#include "support/ProcessorRun.h"
#include "support/TestSignals.h"
#include "support/Yin.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int firstMidiBus = 5;  // "MIDI Voice 1"
constexpr int allMidiBus = 13;   // "All MIDI Voices"

double rms (const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += (double) v * v;
    return std::sqrt (sum / (double) x.size());
}
} // namespace

TEST (MidiVoices, NoteSixtyFourSingsAtItsFrequencyOnTheFirstMidiBus)
{
    const double rate = 48000.0;
    const auto input = dktest::voiceLike (196.0, rate, (size_t) (rate * 1.5));
    PitchProcessor processor;
    const auto run = dktest::runProcessor (processor, input, rate, 512, {}, { { 0, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100) } });

    for (int c = 0; c < 2; ++c)
    {
        const double measured = dktest::yinMedian (run.channel (firstMidiBus, c), (size_t) (rate * 0.6), input.size(), rate);
        EXPECT_NEAR (dktest::centsBetween (measured, 329.63), 0.0, 5.0) << "channel " << c;
    }
    EXPECT_GT (rms (run.channel (firstMidiBus, 0)), 0.01);
    for (int b = firstMidiBus + 1; b < allMidiBus; ++b)
        EXPECT_EQ (rms (run.channel (b, 0)), 0.0) << "bus " << b;
}

TEST (MidiVoices, AllMidiVoicesIsTheSumOfTheVoices)
{
    const double rate = 44100.0;
    const auto input = dktest::voiceLike (220.0, rate, (size_t) (rate * 1.0));
    std::vector<dktest::TimedMidi> midi;
    for (int note : { 67, 60, 64 })
        midi.push_back ({ 1000, juce::MidiMessage::noteOn (1, note, (juce::uint8) 90) });
    midi.push_back ({ 30000, juce::MidiMessage::noteOff (1, 64) });

    PitchProcessor processor;
    const auto run = dktest::runProcessor (processor, input, rate, 256, {}, midi);

    for (int c = 0; c < 2; ++c)
    {
        const auto& all = run.channel (allMidiBus, c);
        double largestError = 0.0;
        for (size_t i = 0; i < all.size(); ++i)
        {
            double sum = 0.0;
            for (int b = firstMidiBus; b < allMidiBus; ++b)
                sum += run.channel (b, c)[i];
            largestError = std::max (largestError, std::abs (sum - all[i]));
        }
        EXPECT_LT (largestError, 1.0e-5) << "channel " << c;
        EXPECT_GT (rms (all), 0.01);
    }
    for (int b = firstMidiBus; b < firstMidiBus + 3; ++b)
        EXPECT_GT (rms (run.channel (b, 0)), 0.01) << "bus " << b;
}
