// SPDX-License-Identifier: GPL-3.0-or-later
// Fences MIDI voices that sing off pitch, land on the wrong bus, or an "All MIDI Voices" bus that is not the sum of the voices.
#include "support/ProcessorRun.h"
#include "support/TestSignals.h"
#include "support/Yin.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int firstMidiBus = 5; // "MIDI Voice 1"
constexpr int allMidiBus = 13;  // "All MIDI Voices"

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

TEST (MidiVoices, AllMidiVoicesFallsSilentWithTheVoices)
{
    // Once every voice has ended, the sum must be silence, though blocks without a voice
    // sounding no longer clear it: hosts that cut blocks anywhere, and ones that send more
    // than they announce.
    const double rate = 44100.0;
    const auto input = dktest::voiceLike (220.0, rate, (size_t) (rate * 2.0));
    std::vector<dktest::TimedMidi> midi;
    for (int note : { 67, 60 })
    {
        midi.push_back ({ 1000, juce::MidiMessage::noteOn (1, note, (juce::uint8) 90) });
        midi.push_back ({ 9000, juce::MidiMessage::noteOff (1, note) });
    }
    const auto tail = (size_t) (rate * 0.5);
    const std::pair<int, int> blocksSentAndAnnounced[] = { { 64, 64 }, { 37, 37 }, { 700, 64 } };
    for (const auto& [block, announced] : blocksSentAndAnnounced)
    {
        PitchProcessor processor;
        const auto run = dktest::runProcessor (processor, input, rate, block, {}, midi, announced);
        for (int c = 0; c < 2; ++c)
        {
            const auto& all = run.channel (allMidiBus, c);
            float voicesAtEnd = 0.0f, allAtEnd = 0.0f;
            double largestError = 0.0;
            for (size_t i = 0; i < all.size(); ++i)
            {
                double sum = 0.0;
                for (int b = firstMidiBus; b < allMidiBus; ++b)
                {
                    sum += run.channel (b, c)[i];
                    if (i >= all.size() - tail)
                        voicesAtEnd = std::max (voicesAtEnd, std::abs (run.channel (b, c)[i]));
                }
                largestError = std::max (largestError, std::abs (sum - all[i]));
                if (i >= all.size() - tail)
                    allAtEnd = std::max (allAtEnd, std::abs (all[i]));
            }
            ASSERT_EQ (voicesAtEnd, 0.0f) << "block " << block << " channel " << c << ": the voices have not ended";
            EXPECT_EQ (allAtEnd, 0.0f) << "block " << block << " channel " << c;
            EXPECT_LT (largestError, 1.0e-5) << "block " << block << " channel " << c;
            EXPECT_GT (rms (all), 0.001) << "block " << block << " channel " << c;
        }
    }
}

TEST (MidiVoices, NotesActOnTheAudioTheyBelongTo)
{
    // A host that compensates the reported latency shifts the output back by it: a
    // note drawn at t must then start and end its voice at t (plus the envelope's own
    // times) in both latency modes, so the voice must act one latency after the note.
    const double rate = 48000.0;
    const auto input = dktest::voiceLike (196.0, rate, (size_t) (rate * 1.5));
    const long on = 20000, off = 45000;
    const std::vector<dktest::TimedMidi> midi { { (size_t) on, juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100) },
                                                { (size_t) off, juce::MidiMessage::noteOff (1, 62) } };
    long starts[2] {}, ends[2] {};
    for (int rt : { 0, 1 })
    {
        PitchProcessor processor;
        const auto run = dktest::runProcessor (processor, input, rate, 512, { { 2, (float) rt } }, midi);
        const auto& voice = run.channel (firstMidiBus, 0);

        // The level over 960 samples around each sample (several periods of the voice),
        // against the held note's average.
        const int half = 480;
        std::vector<double> level (voice.size(), 0.0);
        for (size_t i = half; i + half < voice.size(); ++i)
        {
            double sum = 0.0;
            for (size_t k = i - half; k < i + half; ++k)
                sum += (double) voice[k] * voice[k];
            level[i] = std::sqrt (sum / (2 * half));
        }
        double held = 0.0;
        for (long i = on + 8000; i < off - 4000; ++i)
            held += level[(size_t) (i + run.latency)] / (double) (off - on - 12000);
        ASSERT_GT (held, 0.01);
        long first = -1, last = -1;
        for (size_t i = 0; i < level.size(); ++i)
            if (level[i] > 0.5 * held)
            {
                first = first < 0 ? (long) i : first;
                last = (long) i;
            }
        // Where the host places them once it has compensated the latency.
        starts[rt] = first - run.latency;
        ends[rt] = last - run.latency;
        EXPECT_GE (starts[rt], on) << "real time " << rt;
        EXPECT_LT (starts[rt], on + (long) (0.01 * rate)) << "real time " << rt;
        EXPECT_GE (ends[rt], off) << "real time " << rt;
        EXPECT_LT (ends[rt], off + (long) (0.1 * rate)) << "real time " << rt;
    }
    // The voice begins on the first mark after the gate opens, up to a period later.
    EXPECT_NEAR ((double) starts[0], (double) starts[1], rate / 196.0);
    EXPECT_NEAR ((double) ends[0], (double) ends[1], 64.0);
}
