// SPDX-License-Identifier: GPL-3.0-or-later
// Fences a PSOLA shifter that misses its transposition, drifts from its latency, corrects towards the wrong degree, or reads outside its history.
#include "engine/pitch/PitchShifterPSOLA.h"
#include "engine/pitch/VoicePostProcess.h"
#include "support/ShifterRun.h"
#include "support/SignalMeasure.h"
#include "support/TestSignals.h"
#include "support/Yin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace
{
using NoPostParameters = dktest::NoVoicePostParameters;
using NoPost = dktest::NoVoicePost;

/** The voice chain with its two channels processed one after the other. */
class ChannelByChannelChain : public VoicePostProcess
{
public:
    void processStereo (float* left, float* right, int count, const VoicePostProcessParameters* parameters)
    {
        process (left, count, 0, parameters);
        process (right, count, 1, parameters);
    }
};

using Shifter = PitchShifterPSOLA<NoPostParameters, NoPost>;
using Records = PitchShifterPSOLAParameters<NoPostParameters>;

struct VoiceSetting
{
    float pitch = 0.0f;
    float formant = 0.0f;
    float stereo = 0.0f;
    float correctionTime = 0.05f;
    int mode = 0;
};

struct Run
{
    std::vector<std::vector<float>> mix;                 // per channel
    std::vector<std::vector<std::vector<float>>> voices; // voice, channel
};

/** The records for voice 0 alone, holding the setting as constants. */
Records recordsFor (const VoiceSetting& setting)
{
    Records records;
    auto* r = records.append();
    r->pitch.setConstant (setting.pitch);
    r->formant.setConstant (setting.formant);
    r->stereo.setConstant (setting.stereo);
    r->correctionTime.setConstant (setting.correctionTime);
    r->fine.setConstant (0.0f);
    return records;
}

/** Runs the input through the shifter block by block, the same signal on every channel, and
    keeps the mix and the outputs of the voices at indices. Before each block, beforeBlock is
    given the block's first sample, to point the records at that block's values. */
template <typename AnyShifter, typename AnyRecords, typename BeforeBlock>
Run processBlocks (AnyShifter& shifter, AnyRecords& records, const std::vector<float>& input, int block, int channels, const std::vector<int>& indices,
                   BeforeBlock&& beforeBlock)
{
    Run run;
    run.mix.assign ((size_t) channels, std::vector<float> (input.size(), 0.0f));
    run.voices.assign (indices.size(), std::vector<std::vector<float>> ((size_t) channels, std::vector<float> (input.size(), 0.0f)));
    std::vector<std::vector<float>> work ((size_t) channels, std::vector<float> ((size_t) block));
    float* blocks[AnyShifter::maxChannels] {};
    for (int c = 0; c < channels; ++c)
        blocks[c] = work[(size_t) c].data();
    for (size_t pos = 0; pos < input.size(); pos += (size_t) block)
    {
        const int n = (int) std::min ((size_t) block, input.size() - pos);
        for (int c = 0; c < channels; ++c)
            std::copy (input.begin() + (long) pos, input.begin() + (long) pos + n, blocks[c]);
        beforeBlock (pos);
        shifter.process (blocks, channels, n, records);
        for (int c = 0; c < channels; ++c)
        {
            std::copy (blocks[c], blocks[c] + n, run.mix[(size_t) c].begin() + (long) pos);
            for (size_t k = 0; k < indices.size(); ++k)
            {
                const float* out = shifter.getVoice (indices[k]).getOutput (c);
                std::copy (out, out + n, run.voices[k][(size_t) c].begin() + (long) pos);
            }
        }
    }
    return run;
}

/** Runs the shifter with only voice 0 on, over the same signal on every channel. */
Run runShifter (Shifter& shifter, const std::vector<float>& input, double rate, int block, const VoiceSetting& setting,
                int channels = 2, bool realTime = false, float correctionEnable = 0.0f, const Records* given = nullptr)
{
    shifter.setRealTime (realTime);
    shifter.prepare (channels, rate);
    for (int v = 0; v < Shifter::numVoices; ++v)
        shifter.getVoice (v).setActive (v == 0);
    auto& voice = shifter.getVoice (0);
    voice.setPitchMode (setting.mode);
    voice.setCorrectionEnable (correctionEnable);
    const auto records = given != nullptr ? *given : recordsFor (setting);

    return processBlocks (shifter, records, input, block, channels, { 0 }, [] (size_t) {});
}

double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) std::max<size_t> (1, to - from));
}

double residualDb (const std::vector<float>& output, const std::vector<float>& input, int delay, size_t from, size_t to)
{
    double err = 0.0, ref = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        const double expected = (long) i - delay >= 0 ? input[i - (size_t) delay] : 0.0;
        err += (output[i] - expected) * (output[i] - expected);
        ref += expected * expected;
    }
    return 10.0 * std::log10 (err / ref);
}
} // namespace

TEST (PitchShifterPSOLA, WindowFollowsTheSampleRate)
{
    Shifter shifter;
    const std::pair<double, int> cases[] = { { 22050.0, 1024 }, { 44100.0, 2048 }, { 48000.0, 2048 }, { 96000.0, 4096 }, { 192000.0, 8192 } };
    for (const auto& [rate, window] : cases)
    {
        shifter.prepare (2, rate);
        EXPECT_EQ (shifter.getWindowLength(), window) << rate;
    }
}

TEST (PitchShifterPSOLA, UnityReturnsTheInputDelayedByTheWindow)
{
    // Integer periods (200 samples) so every grain spans whole periods.
    for (double rate : { 44100.0, 48000.0 })
    {
        const double f0 = rate / 200.0;
        const auto input = dktest::voiceLike (f0, rate, (size_t) (rate * 1.5));
        Shifter shifter;
        const auto run = runShifter (shifter, input, rate, 512, {});
        const int w = shifter.getWindowLength();
        for (int c = 0; c < 2; ++c)
            EXPECT_LT (residualDb (run.voices[0][(size_t) c], input, w, (size_t) (rate * 0.7), input.size()), -60.0)
                << "rate " << rate << " channel " << c;
        // The shifter's own output is the sum of its voices.
        EXPECT_EQ (run.mix[0], run.voices[0][0]);
    }
}

TEST (PitchShifterPSOLA, RealTimeModeIsNotDelayed)
{
    const double rate = 44100.0;
    const auto input = dktest::voiceLike (rate / 200.0, rate, (size_t) (rate * 1.5));
    Shifter shifter;
    const auto run = runShifter (shifter, input, rate, 256, {}, 1, true);
    const auto delayed = residualDb (run.voices[0][0], input, 0, (size_t) (rate * 0.7), input.size());
    EXPECT_LT (delayed, -60.0);
}

class Transpositions : public ::testing::TestWithParam<int>
{
};

TEST_P (Transpositions, OutputPitchIsTheRatioOfTheInput)
{
    const int k = GetParam();
    const double rate = 44100.0;
    const double f0 = 196.0;
    const auto input = dktest::voiceLike (f0, rate, (size_t) (rate * 1.5));
    Shifter shifter;
    VoiceSetting setting;
    setting.pitch = (float) k;
    const auto run = runShifter (shifter, input, rate, 512, setting);
    const double measured = dktest::yinMedian (run.voices[0][0], (size_t) (rate * 0.6), input.size(), rate);
    const double expected = f0 * std::pow (2.0, k / 12.0);
    EXPECT_NEAR (dktest::centsBetween (measured, expected), 0.0, 5.0) << "k " << k << " measured " << measured;
}

INSTANTIATE_TEST_SUITE_P (Intervals, Transpositions, ::testing::Values (-12, -7, -5, 3, 4, 7, 12));

TEST (PitchShifterPSOLA, HighVoicesStayInTuneDespiteWholeSamplePeriods)
{
    // An octave above 400 Hz asks for 55.125-sample periods: rounding each one alone
    // would land 4 cents off, carrying the remainder keeps the average exact.
    const double rate = 44100.0;
    for (double f0 : { 400.0, 523.25 })
    {
        const auto input = dktest::voiceLike (f0, rate, (size_t) (rate * 1.5));
        Shifter shifter;
        VoiceSetting setting;
        setting.pitch = 12.0f;
        const auto run = runShifter (shifter, input, rate, 512, setting, 1);
        const double measured = dktest::yinMedian (run.voices[0][0], (size_t) (rate * 0.6), input.size(), rate, 4096, 512, 50.0, 2500.0);
        EXPECT_NEAR (dktest::centsBetween (measured, 2.0 * f0), 0.0, 3.0) << f0;
    }
}

TEST (PitchShifterPSOLA, FlattenSingsTheNoteWhateverTheInput)
{
    const double rate = 48000.0;
    for (double f0 : { 150.0, 233.0, 410.0 })
    {
        const auto input = dktest::voiceLike (f0, rate, (size_t) (rate * 1.5), 20.0);
        Shifter shifter;
        VoiceSetting setting;
        setting.mode = 1;
        setting.pitch = 60.0f;
        const auto run = runShifter (shifter, input, rate, 512, setting);
        const double measured = dktest::yinMedian (run.voices[0][0], (size_t) (rate * 0.6), input.size(), rate);
        EXPECT_NEAR (dktest::centsBetween (measured, 261.6256), 0.0, 5.0) << "input " << f0;
    }
}

TEST (PitchShifterPSOLA, ScaleCorrectionPullsADetunedInputToTheNearestDegree)
{
    const double rate = 44100.0;
    // 40 cents above A3 (57): chromatic correction pulls it back to 220 Hz.
    const double f0 = 220.0 * std::pow (2.0, 0.4 / 12.0);
    const auto input = dktest::voiceLike (f0, rate, (size_t) (rate * 1.5));
    Shifter shifter;
    VoiceSetting setting;
    setting.correctionTime = 0.1f;
    const auto run = runShifter (shifter, input, rate, 512, setting, 1, false, 1.0f);
    // The detected note settles after one window; correction reaches it within its time.
    const auto settled = (size_t) (rate * (2048.0 / rate * 2.0 + 0.1 + 0.05) + 2048);
    const double measured = dktest::yinMedian (run.voices[0][0], settled, input.size(), rate);
    EXPECT_NEAR (dktest::centsBetween (measured, 220.0), 0.0, 5.0) << measured;

    // Without correction the detune stays.
    Shifter plain;
    const auto uncorrected = runShifter (plain, input, rate, 512, setting, 1, false, 0.0f);
    EXPECT_NEAR (dktest::centsBetween (dktest::yinMedian (uncorrected.voices[0][0], settled, input.size(), rate), f0), 0.0, 5.0);
}

TEST (PitchShifterPSOLAVoice, ScaleCorrectionTargets)
{
    Shifter shifter;
    shifter.prepare (1, 44100.0);
    auto& voice = shifter.getVoice (0);
    voice.setCorrectionEnable (1.0f);

    // Correction values exist only after a first scheduled block.
    Records records;
    records.append();
    const std::vector<PitchMark> marks;
    voice.reset();
    voice.scheduleGrains (64, records.forVoice (0), marks, false, 4096);

    struct Case
    {
        ScaleDegrees scale;
        int key;
        float pitch;
        float target;
    };
    const Case cases[] = {
        { scaleDegrees ("Chromatic"), 0, 60.3f, -0.3f },
        { scaleDegrees ("Major"), 0, 61.0f, -1.0f },    // equally far from 0 and 2: the first wins
        { scaleDegrees ("Chromatic"), 0, 64.0f, 0.0f }, // a scale note needs no correction
        // A note just below the key is not wrapped into the octave: its offset -1 is
        // nearest to degree 0, so even a chromatic scale moves it up to the key.
        { scaleDegrees ("Chromatic"), 2, 1.0f, 1.0f },
        { scaleDegrees ("Major"), 2, 1.0f, 1.0f },
        { scaleDegrees ("Minor Pentatonic"), 9, 70.4f, -1.4f }, // 1.4 above the key: degree 0 beats 3
    };
    for (const auto& c : cases)
    {
        voice.setScale (c.scale);
        voice.setKey (c.key);
        voice.scaleCorrection (c.pitch, 0, 0.0f);
        EXPECT_NEAR (voice.getCorrectionTarget(), c.target, 1e-4f) << "pitch " << c.pitch << " key " << c.key;
    }

    // An empty degree list (an unknown scale name) corrects nothing.
    voice.setScale ({});
    EXPECT_EQ (voice.scaleCorrection (60.4f, 0, 0.0f), 0.0f);
}

TEST (PitchShifterPSOLA, OctaveUpMakesTwoGrainsPerMarkAndPeriodsNeverDropBelowSix)
{
    const double rate = 44100.0;
    const auto input = dktest::voiceLike (rate / 200.0, rate, (size_t) rate);
    Shifter shifter;
    VoiceSetting setting;
    setting.pitch = 12.0f;
    // The grains alive at the end of runs ending at every phase of a period, so some
    // run ends with both grains of one mark still playing.
    int mostPerMark = 0;
    for (size_t extra = 0; extra < 200; extra += 20)
    {
        const std::vector<float> part (input.begin(), input.end() - 200 + (long) extra);
        runShifter (shifter, part, rate, 512, setting, 1);
        EXPECT_EQ (shifter.getVoice (0).getSynthesisPeriod(), 100);
        const auto& voice = shifter.getVoice (0);
        for (int g = 0; g < voice.getNumGrains(); ++g)
        {
            int same = 0;
            for (int h = 0; h < voice.getNumGrains(); ++h)
                same += voice.getGrain (h).analysisPosition == voice.getGrain (g).analysisPosition ? 1 : 0;
            mostPerMark = std::max (mostPerMark, same);
        }
    }
    EXPECT_EQ (mostPerMark, 2);

    // The highest MIDI note asks for a period of 3.5 samples.
    Shifter high;
    setting.mode = 1;
    setting.pitch = 127.0f;
    runShifter (high, input, rate, 4096, setting, 1);
    EXPECT_EQ (high.getVoice (0).getSynthesisPeriod(), 6);
    EXPECT_LE (high.getVoice (0).getNumGrains(), Shifter::Voice::grainCapacity);
}

TEST (PitchShifterPSOLA, FormantShiftMovesTheSpectrumButNotThePitch)
{
    const double rate = 44100.0;
    const double f0 = 147.0;
    const auto input = dktest::voiceLike (f0, rate, (size_t) (rate * 1.5));

    auto centroid = [rate] (const std::vector<float>& x, size_t from) {
        // Zero crossings of the first difference rise with the spectral centroid.
        int crossings = 0;
        for (size_t i = from + 2; i < x.size(); ++i)
            if (((x[i] - x[i - 1]) >= 0.0f) != ((x[i - 1] - x[i - 2]) >= 0.0f))
                ++crossings;
        return crossings * rate / (2.0 * (double) (x.size() - from));
    };

    Shifter plain, raised;
    const auto a = runShifter (plain, input, rate, 512, {}, 1);
    VoiceSetting up;
    up.formant = 7.0f;
    const auto b = runShifter (raised, input, rate, 512, up, 1);
    const size_t from = (size_t) (rate * 0.6);
    EXPECT_GT (centroid (b.voices[0][0], from), 1.2 * centroid (a.voices[0][0], from));
    EXPECT_NEAR (dktest::centsBetween (dktest::yinMedian (b.voices[0][0], from, input.size(), rate), f0), 0.0, 5.0);
}

namespace
{
/** Lag (samples) of the best match of b against a, searched within +-maxLag. */
int bestLag (const std::vector<float>& a, const std::vector<float>& b, size_t from, int maxLag)
{
    int best = 0;
    double bestScore = -1e30;
    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        double s = 0.0;
        for (size_t i = from; i + (size_t) maxLag < a.size(); ++i)
            s += (double) a[i] * b[(size_t) ((long) i + lag)];
        if (s > bestScore)
        {
            bestScore = s;
            best = lag;
        }
    }
    return best;
}
} // namespace

TEST (PitchShifterPSOLA, StereoWidthOffsetsTheChannelsAndNegativeWidthIsAsymmetric)
{
    const double rate = 44100.0;
    const auto input = dktest::voiceLike (rate / 200.0, rate, rate);
    const size_t from = (size_t) (rate * 0.6);

    // +0.5 of a 200-sample period: offset 50; channel 0 plays 25 samples early and
    // channel 1 25 samples late, around the delayed input.
    Shifter positive;
    VoiceSetting wide;
    wide.stereo = 0.5f;
    const auto p = runShifter (positive, input, rate, 512, wide);
    const int w = positive.getWindowLength();
    std::vector<float> delayed (input.size(), 0.0f);
    std::copy (input.begin(), input.end() - w, delayed.begin() + w);
    EXPECT_EQ (bestLag (p.voices[0][0], p.voices[0][1], from, 80), 50);
    EXPECT_EQ (bestLag (delayed, p.voices[0][0], from, 90), -25);
    EXPECT_EQ (bestLag (delayed, p.voices[0][1], from, 90), 25);

    // -0.5: the gap between the channels is as wide with the sides swapped, but both
    // lag the input (channel 0 by 1.5 and channel 1 by 0.5 times the offset) instead
    // of straddling it.
    Shifter negative;
    wide.stereo = -0.5f;
    const auto q = runShifter (negative, input, rate, 512, wide);
    EXPECT_EQ (bestLag (q.voices[0][0], q.voices[0][1], from, 80), -50);
    EXPECT_EQ (bestLag (delayed, q.voices[0][1], from, 90), 25);
    EXPECT_EQ (bestLag (delayed, q.voices[0][0], from, 90), 75);
}

TEST (PitchShifterPSOLA, LowPitchWithFormantAndStereoStaysInsideTheHistory)
{
    // Long periods, the largest formant shift and full negative width reach furthest
    // back; every rate and block size must stay inside the history (run under ASan).
    for (double rate : { 22050.0, 192000.0 })
    {
        const auto input = dktest::voiceLike (45.0, rate, (size_t) (rate * 0.5));
        for (int block : { 1, 4096 })
        {
            Shifter shifter;
            VoiceSetting extreme;
            extreme.formant = 24.0f;
            extreme.stereo = -1.0f;
            extreme.pitch = -24.0f;
            const auto run = runShifter (shifter, input, rate, block, extreme);
            for (float x : run.mix[0])
                ASSERT_TRUE (std::isfinite (x));
        }
    }
}

TEST (PitchShifterPSOLA, InactiveVoicesAreSilentAndResetOnce)
{
    const double rate = 44100.0;
    const auto input = dktest::voiceLike (220.0, rate, 8192);
    Shifter shifter;
    const auto run = runShifter (shifter, input, rate, 512, {});
    auto& voice = shifter.getVoice (0);
    EXPECT_GT (voice.getNumGrains(), 0);
    voice.setActive (false);
    voice.requestReset();
    std::vector<float> block (input.begin(), input.begin() + 512);
    float* channels[] = { block.data() };
    Records records;
    records.append();
    shifter.process (channels, 1, 512, records);
    for (float x : block)
        EXPECT_EQ (x, 0.0f);
    voice.setActive (true);
    shifter.process (channels, 1, 512, records);
    EXPECT_FALSE (voice.isResetPending());
}

TEST (PitchShifterPSOLA, UnvoicedInputKeepsItsOwnPeriodWithoutFormantOrStereo)
{
    // 50 Hz lies below note 36: its marks are unvoiced, so transposition, formant and
    // stereo settings leave the grains at the input's own period, in both channels alike.
    const double rate = 44100.0;
    const auto input = dktest::voiceLike (50.0, rate, (size_t) (rate * 1.5));
    Shifter shifter;
    VoiceSetting setting;
    setting.pitch = 7.0f;
    setting.formant = 12.0f;
    setting.stereo = 1.0f;
    const auto run = runShifter (shifter, input, rate, 512, setting);
    EXPECT_LT (shifter.getDetectedNote(), 36.0f);
    const double measured = dktest::yinMedian (run.voices[0][0], (size_t) (rate * 0.6), input.size(), rate, 4096, 512, 30.0, 500.0);
    EXPECT_NEAR (dktest::centsBetween (measured, 50.0), 0.0, 5.0);
    for (size_t i = (size_t) (rate * 0.6); i < input.size(); ++i)
        ASSERT_EQ (run.voices[0][0][i], run.voices[0][1][i]) << i;
}

TEST (PitchShifterPSOLA, BlocksLongerThanTheWindowAnalyseEveryWindow)
{
    // At 22.05 kHz the window is 1024 samples: a 4096-sample block holds four of them,
    // and the tracker follows a pitch change within one block.
    const double rate = 22050.0;
    auto input = dktest::voiceLike (150.0, rate, 4096 * 4);
    const auto second = dktest::voiceLike (300.0, rate, 4096 * 4);
    std::copy (second.begin() + 4096 * 2, second.end(), input.begin() + 4096 * 2);
    Shifter shifter;
    shifter.prepare (1, rate);
    Records records;
    records.append();
    std::vector<float> block (4096);
    float* channels[] = { block.data() };
    for (int b = 0; b < 2; ++b)
    {
        std::copy (input.begin() + b * 4096, input.begin() + (b + 1) * 4096, block.begin());
        shifter.process (channels, 1, 4096, records);
    }
    EXPECT_NEAR (shifter.getTracker().getDetectedNote(), dktest::frequencyToNote (150.0), 0.1);
    std::copy (input.begin() + 2 * 4096, input.begin() + 3 * 4096, block.begin());
    shifter.process (channels, 1, 4096, records);
    EXPECT_NEAR (shifter.getTracker().getDetectedNote(), dktest::frequencyToNote (300.0), 0.1);
}

TEST (PitchShifterPSOLA, ShiftedLevelDoesNotDependOnThePhaseOfTheBlocks)
{
    // The level of a shifted steady note, measured after the shifter has settled, at
    // several leading silences and block sizes: the grains must cut every period at the
    // same phase, whatever the offset of the first mark.
    const double rate = 48000.0;
    const int offsets[] = { 0, 16, 77, 123, 300 };
    const int blocks[] = { 64, 512, 37 };
    for (double f0 : { 80.0, 150.0, 310.0, 660.0 })
    {
        const auto note = dktest::voiceLike (f0, rate, (size_t) (rate * 1.2));
        const double inputLevel = rms (note, (size_t) (rate * 0.5), note.size());
        for (float shift : { -12.0f, -7.0f, -3.0f, 4.0f, 7.0f, 12.0f })
        {
            double lowest = 1.0e9, highest = -1.0e9;
            for (size_t k = 0; k < std::size (offsets); ++k)
            {
                std::vector<float> input ((size_t) offsets[k], 0.0f);
                input.insert (input.end(), note.begin(), note.end());
                Shifter shifter;
                VoiceSetting setting;
                setting.pitch = shift;
                const auto run = runShifter (shifter, input, rate, blocks[k % std::size (blocks)], setting, 1);
                const int start = offsets[k] + shifter.getWindowLength() + (int) (rate * 0.5);
                const double level = SignalMeasure::toDb (rms (run.voices[0][0], (size_t) start, input.size()) / inputLevel);
                lowest = std::min (lowest, level);
                highest = std::max (highest, level);
            }
            EXPECT_LT (highest - lowest, 3.0) << "f0 " << f0 << " shift " << shift;
            EXPECT_LT (std::max (highest, -lowest), 3.0) << "f0 " << f0 << " shift " << shift;
        }
    }
}

TEST (PitchShifterPSOLA, AllChannelsInOneCallMatchChannelByChannel)
{
    // Handing the shifter a block's channels together lets each voice's chain filter
    // them in one pass; the mix and every voice must stay exactly what the chain gives
    // channel by channel, in and out of real-time mode.
    using ChainShifter = PitchShifterPSOLA<VoicePostProcessParameters, VoicePostProcess>;
    using ApartShifter = PitchShifterPSOLA<VoicePostProcessParameters, ChannelByChannelChain>;
    const double rate = 48000.0;
    const int length = 24000, block = 100;
    std::vector<std::vector<float>> input { dktest::voiceLike (196.0, rate, length, 30.0), dktest::voiceLike (247.0, rate, length) };
    std::vector<float> tone ((size_t) maxBlockSize, 0.3f);

    PitchShifterPSOLAParameters<VoicePostProcessParameters> records;
    const float pitches[] = { 0.0f, 4.0f, -5.0f, 7.0f };
    for (int v = 0; v < 4; ++v)
    {
        auto* r = records.append();
        r->pitch.setConstant (pitches[v]);
        r->formant.setConstant (v == 2 ? 3.0f : 0.0f);
        r->stereo.setConstant (v == 3 ? -0.6f : 0.4f * (float) v);
        r->correctionTime.setConstant (0.05f);
        r->fine.setConstant (0.0f);
        r->post.volume.setConstant (-3.0f * (float) v);
        r->post.pan.setConstant (0.3f * (float) (v - 1));
        r->post.delay.setConstant (5.0f * (float) v);
        r->post.gain.setConstant (1.0f);
        r->post.filter.control = tone.data();
    }

    for (const bool realTime : { false, true })
    {
        ChainShifter together;
        ApartShifter apart;
        const auto setUp = [realTime, rate] (auto& shifter) {
            shifter.setRealTime (realTime);
            shifter.prepare (2, rate);
            for (int v = 0; v < ChainShifter::numVoices; ++v)
                shifter.getVoice (v).setActive (v < 4);
        };
        setUp (together);
        setUp (apart);

        std::vector<std::vector<float>> mixTogether (2, std::vector<float> ((size_t) length)), mixApart = mixTogether;
        std::vector<std::vector<float>> voiceTogether = mixTogether, voiceApart = mixTogether; // voice 2
        std::vector<float> work[2] = { std::vector<float> ((size_t) block), std::vector<float> ((size_t) block) };
        for (int pos = 0, b = 0; pos < length; pos += block, ++b)
        {
            std::fill (tone.begin(), tone.end(), 0.3f + 0.1f * (float) (b % 5));
            float* channels[2] = { work[0].data(), work[1].data() };
            for (int c = 0; c < 2; ++c)
                std::copy (input[(size_t) c].begin() + pos, input[(size_t) c].begin() + pos + block, work[c].begin());
            together.process (channels, 2, block, records);
            for (int c = 0; c < 2; ++c)
            {
                std::copy (work[c].begin(), work[c].end(), mixTogether[(size_t) c].begin() + pos);
                std::copy (together.getVoice (2).getOutput (c), together.getVoice (2).getOutput (c) + block,
                           voiceTogether[(size_t) c].begin() + pos);
            }

            for (int c = 0; c < 2; ++c)
                std::copy (input[(size_t) c].begin() + pos, input[(size_t) c].begin() + pos + block, work[c].begin());
            apart.process (channels, 2, block, records);
            for (int c = 0; c < 2; ++c)
            {
                std::copy (work[c].begin(), work[c].end(), mixApart[(size_t) c].begin() + pos);
                std::copy (apart.getVoice (2).getOutput (c), apart.getVoice (2).getOutput (c) + block, voiceApart[(size_t) c].begin() + pos);
            }
        }
        ASSERT_GT (rms (mixTogether[1], (size_t) length / 2, (size_t) length), 0.01) << "the voices are silent";
        EXPECT_EQ (mixTogether, mixApart) << "real time " << realTime;
        EXPECT_EQ (voiceTogether, voiceApart) << "real time " << realTime;
    }
}

TEST (PitchShifterPSOLA, AResetLeavesNothingOfThePastToHear)
{
    // A RealTime switch resets the shifter between blocks: whatever it keeps of its history
    // afterwards, silence in must give exact silence out, at every rate and block length.
    struct Case
    {
        double rate;
        int block;
        bool realTimeBefore;
    };
    const Case cases[] = { { 48000.0, 64, true }, { 48000.0, 512, false }, { 96000.0, 100, true }, { 44100.0, 2048, true } };
    for (const auto& c : cases)
    {
        Shifter shifter;
        const auto input = dktest::voiceLike (196.0, c.rate, (size_t) c.rate);
        VoiceSetting setting;
        setting.pitch = 5.0f;
        setting.formant = 2.0f;
        setting.stereo = 0.5f;
        const auto run = runShifter (shifter, input, c.rate, c.block, setting, 2, c.realTimeBefore);
        ASSERT_GT (rms (run.mix[0], input.size() / 2, input.size()), 0.01) << "the voice is silent before the reset";

        shifter.setRealTime (! c.realTimeBefore);
        shifter.requestReset();
        const auto records = recordsFor (setting);
        std::vector<float> blocks[2] = { std::vector<float> ((size_t) c.block), std::vector<float> ((size_t) c.block) };
        float* channels[] = { blocks[0].data(), blocks[1].data() };
        for (int b = 0; b < (int) c.rate / c.block; ++b)
        {
            for (auto& block : blocks)
                std::fill (block.begin(), block.end(), 0.0f);
            shifter.process (channels, 2, c.block, records);
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto& block = blocks[ch];
                const auto loud = std::find_if (block.begin(), block.end(), [] (float x) { return x != 0.0f; });
                ASSERT_TRUE (loud == block.end()) << c.rate << " Hz, blocks of " << c.block << ": block " << b << " channel " << ch;
            }
        }
    }
}

TEST (PitchShifterPSOLA, AShiftSplitBetweenPitchAndFineWithinABlockSingsAsTheWholeShift)
{
    // A voice's shift is its pitch plus its fine tune, sample by sample; where the two
    // move within a block but their sum stands still, the voice must sing exactly what
    // the standing shift sings. Its level matching takes a standing shift as one value for
    // the block; ten semitones down, the bound on its gain depends on the shift.
    const double rate = 48000.0;
    const auto input = dktest::voiceLike (180.0, rate, (size_t) (rate * 0.6));
    for (const float shift : { -10.0f, 5.0f })
    {
        for (const int block : { 64, 300 })
        {
            Shifter standing, moving;
            VoiceSetting setting;
            setting.pitch = shift;
            auto standingRecords = recordsFor (setting);
            standingRecords.voices[0].pitch.setConstant (shift + 0.5f);
            standingRecords.voices[0].fine.setConstant (-0.5f);
            const auto expected = runShifter (standing, input, rate, block, setting, 2, false, 0.0f, &standingRecords);

            // Sums of quarters are exact: pitch[i] + fine[i] is the shift at every sample.
            std::vector<float> pitch ((size_t) maxBlockSize), fine ((size_t) maxBlockSize);
            for (size_t i = 0; i < pitch.size(); ++i)
            {
                const float part = 0.25f * (float) (i % 7);
                pitch[i] = shift + part;
                fine[i] = -part;
            }
            auto records = recordsFor (setting);
            records.voices[0].pitch.setBuffer (pitch.data());
            records.voices[0].fine.setBuffer (fine.data());
            const auto got = runShifter (moving, input, rate, block, setting, 2, false, 0.0f, &records);
            EXPECT_EQ (got.voices, expected.voices) << "shift " << shift << ", blocks of " << block;
        }
    }
}

TEST (PitchShifterPSOLA, ALevelBoundFollowsAShiftThatMovesAfterStandingStill)
{
    // A voice shifted down keeps its gain within a bound set by its shift, worked out when
    // the shift moves and kept while it stands still, block after block. A shift that
    // stands for a while and then moves, at a block's start or inside one, must be bounded
    // by where it moved to: once settled, the voice sings at the level of a voice that
    // stood there from the start.
    const double rate = 48000.0;
    const auto input = dktest::voiceLike (180.0, rate, (size_t) (rate * 1.6));
    const size_t step = 24000; // a block's start for blocks of 64, inside one for blocks of 37
    const size_t from = step + (size_t) (rate * 0.6);
    for (const auto& [before, after] : { std::pair { -3.0f, -12.0f }, std::pair { -12.0f, -3.0f } })
    {
        Shifter still;
        VoiceSetting setting;
        setting.pitch = after;
        const auto expected = runShifter (still, input, rate, 64, setting, 1);
        const double expectedLevel = rms (expected.voices[0][0], from, input.size());

        for (const int block : { 64, 37 })
        {
            Shifter moving;
            moving.setRealTime (false);
            moving.prepare (1, rate);
            for (int v = 0; v < Shifter::numVoices; ++v)
                moving.getVoice (v).setActive (v == 0);
            std::vector<float> shift (input.size());
            for (size_t i = 0; i < shift.size(); ++i)
                shift[i] = i < step ? before : after;
            auto records = recordsFor (setting);
            std::vector<float> work ((size_t) block), voice (input.size());
            float* channels[] = { work.data() };
            for (size_t pos = 0; pos < input.size(); pos += (size_t) block)
            {
                const int n = (int) std::min ((size_t) block, input.size() - pos);
                std::copy (input.begin() + (long) pos, input.begin() + (long) pos + n, work.begin());
                records.voices[0].pitch.setBuffer (shift.data() + pos);
                moving.process (channels, 1, n, records);
                std::copy (moving.getVoice (0).getOutput (0), moving.getVoice (0).getOutput (0) + n, voice.begin() + (long) pos);
            }
            const double level = rms (voice, from, input.size());
            EXPECT_NEAR (SignalMeasure::toDb (level / expectedLevel), 0.0, 0.1)
                << "shift " << before << " to " << after << ", blocks of " << block;
        }
    }
}

TEST (PitchShifterPSOLAVoice, AWindowSumKeptThroughOtherLengthsIsTheSumTakenAfresh)
{
    // A voice's grains wander between lengths that share its table slots, rising and
    // falling; each sum it hands out must be the one a voice that never held another
    // length takes for it.
    constexpr int longest = 2048;
    std::vector<float> scratch ((size_t) (2 * maxBlockSize + longest));
    const auto sineLevels = std::make_unique<KnownSineLevels>();
    const auto measures = std::make_unique<PeriodMeasures>();
    GrainWindowing wandering (scratch.data(), longest, sineLevels.get(), measures.get());
    const auto bits = [] (float v) {
        uint32_t b = 0;
        std::memcpy (&b, &v, sizeof b);
        return b;
    };
    for (const int length : { 97, 101, 97, 105, 101, 1, 5, 1, 1024, 1020, 1024, 96, 100, 96, 97 })
        for (const bool falling : { false, true })
        {
            GrainWindowing fresh (scratch.data(), longest, sineLevels.get(), measures.get());
            EXPECT_EQ (bits (wandering.windowSum (length, falling)), bits (fresh.windowSum (length, falling)))
                << "length " << length << (falling ? ", falling" : ", rising");
        }
}

TEST (PitchShifterPSOLAVoice, SineLevelFourSamplesAStepIsTheOneSampleSums)
{
    // Grains from a sample long to longer than the four-lane road takes, a fifth to an
    // octave up of periods from the shortest to the longest (whole and every remainder
    // of four), against the sums taken one sample a step.
    std::vector<float> scratch ((size_t) maxBlockSize), spare ((size_t) maxBlockSize);
    for (int period = 6; period <= 2400; period += period < 40 ? 1 : 37)
        for (const double ratio : { 2.0, 1.5, 1.26, 1.06 })
        {
            const int half = std::max (1, (int) std::lround (period / ratio) - (period % 3 == 0 ? 1 : 0));
            if (half >= period)
                continue;
            const float expected = GrainWindowing::sineLevelOneLane (period, half, scratch.data(), spare.data());
            const float actual = GrainWindowing::sineLevel (period, half, scratch.data(), spare.data());
            EXPECT_NEAR (actual, expected, 4.0e-7f * expected) << "period " << period << ", half " << half;
        }
}

namespace
{
struct LevelledVoice
{
    int index = 0;
    float pitch = 0.0f;
    int mode = 0;
    bool moving = false; // the shift steps down by whole tones every 250 samples, inside blocks too
};

using ChainShifter = PitchShifterPSOLA<VoicePostProcessParameters, VoicePostProcess>;

/** Each voice's output (voice, channel) and the mix (channel) with the given voices on; with
    the voices' chain, each voice has a tone of its own. */
template <typename AnyShifter = Shifter>
Run runVoices (const std::vector<float>& input, double rate, int block, int channels, bool realTime, const std::vector<LevelledVoice>& on)
{
    auto owned = std::make_unique<AnyShifter>();
    auto& shifter = *owned;
    shifter.setRealTime (realTime);
    shifter.prepare (channels, rate);
    typename AnyShifter::Parameters records;
    std::vector<std::vector<float>> tones;
    for (int v = 0; v < AnyShifter::numVoices; ++v)
    {
        auto* r = records.append();
        r->pitch.setConstant (0.0f);
        r->formant.setConstant (0.0f);
        r->stereo.setConstant (0.0f);
        r->correctionTime.setConstant (0.05f);
        r->fine.setConstant (0.0f);
        if constexpr (std::is_same_v<AnyShifter, ChainShifter>)
        {
            r->post.gain.setConstant (1.0f);
            r->post.filter.control = tones.emplace_back ((size_t) maxBlockSize, 0.2f + 0.04f * (float) v).data();
        }
        shifter.getVoice (v).setActive (false);
    }
    std::vector<std::vector<float>> shifts;
    for (const auto& voice : on)
    {
        shifter.getVoice (voice.index).setActive (true);
        shifter.getVoice (voice.index).setPitchMode (voice.mode);
        records.voices[(size_t) voice.index].pitch.setConstant (voice.pitch);
        auto& shift = shifts.emplace_back (input.size() + (size_t) block, voice.pitch);
        for (size_t i = 0; voice.moving && i < shift.size(); ++i)
            shift[i] = voice.pitch - 2.0f * (float) ((i / 250) % 4);
    }

    std::vector<int> indices;
    for (const auto& voice : on)
        indices.push_back (voice.index);
    return processBlocks (shifter, records, input, block, channels, indices, [&] (size_t pos) {
        for (size_t k = 0; k < on.size(); ++k)
            if (on[k].moving)
                records.voices[(size_t) on[k].index].pitch.setBuffer (shifts[k].data() + pos);
    });
}
} // namespace

TEST (PitchShifterPSOLA, VoicesLevelledTogetherGetWhatEachGetsAlone)
{
    // The voices that bring their level to the input's follow it side by side, up to four at
    // once, and their chains run two by two. Each must come out as it does alone, to the
    // bit, and the mix must add them in their order: up and down, moving shifts, a voice
    // that is not levelled among them, more voices than one pass takes, an odd voice left
    // over, blocks that are not whole passes, both modes, one channel and two, with the
    // voices' chain and without.
    const double rate = 48000.0;
    const auto input = dktest::voiceLike (175.0, rate, (size_t) (rate * 1.2), 40.0);
    struct Case
    {
        std::vector<LevelledVoice> on;
        int block;
        int channels;
        bool realTime;
        bool chain = false; // the voices' own chain rather than none
    };
    const std::vector<LevelledVoice> patch { { 0, -5.0f }, { 1, 3.0f }, { 2, 7.0f }, { 3, 12.0f } };
    const std::vector<LevelledVoice> six { { 0, -6.0f, 0, true }, { 1, -12.0f }, { 2, 64.0f, 1 }, { 3, 12.0f }, { 5, -5.0f, 0, true }, { 9, 4.0f }, { 14, 5.0f } };
    const std::vector<Case> cases { { patch, 64, 2, false, true },
                                    { patch, 67, 2, true },
                                    { six, 67, 1, false },
                                    { six, 256, 2, true },
                                    { six, 64, 2, false, true },
                                    { six, 37, 2, true, true },
                                    { { { 1, -7.0f }, { 6, 9.0f, 0, true } }, 37, 2, false } };
    for (const auto& c : cases)
    {
        const auto run = [&] (const std::vector<LevelledVoice>& on) {
            return c.chain ? runVoices<ChainShifter> (input, rate, c.block, c.channels, c.realTime, on)
                           : runVoices (input, rate, c.block, c.channels, c.realTime, on);
        };
        const auto together = run (c.on);
        std::vector<std::vector<float>> sum ((size_t) c.channels, std::vector<float> (input.size(), 0.0f));
        for (size_t k = 0; k < c.on.size(); ++k)
        {
            const auto alone = run ({ c.on[k] });
            EXPECT_EQ (together.voices[k], alone.voices[0])
                << "voice " << c.on[k].index << " of " << c.on.size() << ", blocks of " << c.block << ", realTime " << c.realTime
                << ", chain " << c.chain;
            for (int ch = 0; ch < c.channels; ++ch)
                for (size_t i = 0; i < input.size(); ++i)
                    sum[(size_t) ch][i] += alone.voices[0][(size_t) ch][i];
        }
        EXPECT_EQ (together.mix, sum) << c.on.size() << " voices, blocks of " << c.block << ", realTime " << c.realTime << ", chain "
                                      << c.chain;
    }
}

TEST (PitchShifterPSOLA, ASecondChannelLikeTheFirstSoundsAsWithAHistoryOfItsOwn)
{
    // While both channels hold the same bits, the second reads the first's history. Whatever
    // the channels do (part for a stretch or a single sample, differ only in a zero's sign, meet
    // again, go quiet), with blocks of changing lengths, a reset and blocks of one channel, the
    // mix and the voices must be what a history kept for each channel gives.
    struct Case
    {
        double rate;
        std::vector<int> blocks; // taken in turn
        bool realTime;
        bool monoStretch; // some blocks hand over the first channel alone
    };
    const std::vector<Case> cases { { 48000.0, { 64 }, false, false },
                                    { 48000.0, { 37, 1000, 64, 512, 3 }, false, true },
                                    { 44100.0, { 256, 17, 4096, 128 }, true, false },
                                    { 96000.0, { 100, 64 }, true, true } };
    for (const auto& c : cases)
    {
        const auto length = (size_t) (2.4 * c.rate);
        const auto left = dktest::voiceLike (196.0, c.rate, length, 30.0);
        const auto other = dktest::voiceLike (247.0, c.rate, length);
        // Where the right channel parts from the left: a fraction of the input's length each.
        auto right = left;
        const auto at = [&] (double f) { return (size_t) (f * (double) length); };
        std::copy (other.begin() + (long) at (0.15), other.begin() + (long) at (0.3), right.begin() + (long) at (0.15));
        right[at (0.55)] = -right[at (0.55)];
        right[at (0.55) + 1] += 1.0e-6f;
        std::vector<float> leftIn = left;
        std::fill (leftIn.begin() + (long) at (0.7), leftIn.begin() + (long) at (0.78), 0.0f);
        std::fill (right.begin() + (long) at (0.7), right.begin() + (long) at (0.78), 0.0f);
        right[at (0.74)] = -0.0f;
        std::copy (other.begin() + (long) at (0.92), other.end(), right.begin() + (long) at (0.92));
        const std::vector<float>* inputs[2] = { &leftIn, &right };

        Records records;
        for (int v = 0; v < 2; ++v)
        {
            auto* r = records.append();
            r->pitch.setConstant (v == 0 ? 4.0f : -5.0f);
            r->formant.setConstant (v == 0 ? 0.0f : 2.0f);
            r->stereo.setConstant (v == 0 ? 0.5f : -0.3f);
            r->correctionTime.setConstant (0.05f);
            r->fine.setConstant (0.0f);
        }
        const auto run = [&] (bool share) {
            Shifter shifter;
            shifter.setSharesIdenticalHistories (share);
            shifter.setRealTime (c.realTime);
            shifter.prepare (2, c.rate);
            for (int v = 0; v < Shifter::numVoices; ++v)
                shifter.getVoice (v).setActive (v < 2);
            ::Run out;
            out.mix.assign (2, std::vector<float> (length, 0.0f));
            out.voices.assign (2, std::vector<std::vector<float>> (2, std::vector<float> (length, 0.0f)));
            std::vector<float> work[2] = { std::vector<float> ((size_t) maxBlockSize), std::vector<float> ((size_t) maxBlockSize) };
            float* channels[2] = { work[0].data(), work[1].data() };
            bool resetDone = false;
            for (size_t pos = 0, b = 0; pos < length; ++b)
            {
                const int n = (int) std::min ((size_t) c.blocks[b % c.blocks.size()], length - pos);
                if (! resetDone && pos >= at (0.4))
                {
                    shifter.requestReset();
                    resetDone = true;
                }
                const int count = c.monoStretch && pos >= at (0.85) && pos < at (0.88) ? 1 : 2;
                for (int ch = 0; ch < 2; ++ch)
                    std::copy (inputs[ch]->begin() + (long) pos, inputs[ch]->begin() + (long) pos + n, work[ch].begin());
                shifter.process (channels, count, n, records);
                for (int ch = 0; ch < count; ++ch)
                {
                    std::copy (work[ch].begin(), work[ch].begin() + n, out.mix[(size_t) ch].begin() + (long) pos);
                    for (int v = 0; v < 2; ++v)
                        std::copy (shifter.getVoice (v).getOutput (ch), shifter.getVoice (v).getOutput (ch) + n,
                                   out.voices[(size_t) v][(size_t) ch].begin() + (long) pos);
                }
                pos += (size_t) n;
            }
            return out;
        };
        const auto shared = run (true);
        const auto apart = run (false);
        // The second channel must be heard where the inputs part, or the case proves nothing.
        ASSERT_GT (rms (shared.mix[1], at (0.2), at (0.3)), 0.01) << c.rate;
        ASSERT_GT (rms (shared.voices[0][1], at (0.2), at (0.3)), 0.01) << c.rate;
        // Bit for bit: the sign of a zero counts too.
        const auto firstDifference = [length] (const std::vector<float>& x, const std::vector<float>& y) {
            size_t i = 0;
            while (i < length && std::memcmp (&x[i], &y[i], sizeof (float)) == 0)
                ++i;
            return i;
        };
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (firstDifference (shared.mix[(size_t) ch], apart.mix[(size_t) ch]), length)
                << c.rate << " Hz, first block " << c.blocks[0] << ", channel " << ch;
            for (int v = 0; v < 2; ++v)
                EXPECT_EQ (firstDifference (shared.voices[(size_t) v][(size_t) ch], apart.voices[(size_t) v][(size_t) ch]), length)
                    << c.rate << " Hz, first block " << c.blocks[0] << ", voice " << v << ", channel " << ch;
        }
    }
}
