// SPDX-License-Identifier: GPL-3.0-or-later
// Fences a voice effect chain with the wrong pan law, a lost or doubled delay, gain that does not act twice as the engine intends, or a tone filter that rings on after a reset.
#include "engine/pitch/VoicePostProcess.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace
{
struct Settings
{
    float volumeDb = 0.0f;
    float pan = 0.0f;
    float delayMs = 0.0f;
    float gain = 1.0f;
    std::optional<float> tone; // the chain's tone filter stays out while unset
    bool buffers = false;      // every value as a per-sample buffer instead of a constant
};

/** The chain's record for settings, with the per-sample buffers it points into. */
struct ChainRecord
{
    explicit ChainRecord (const Settings& s)
        : volume ((size_t) maxBlockSize, s.volumeDb), pan ((size_t) maxBlockSize, s.pan), delay ((size_t) maxBlockSize, s.delayMs),
          gain ((size_t) maxBlockSize, s.gain), tone ((size_t) maxBlockSize, s.tone.value_or (0.0f))
    {
        if (s.tone)
            p.filter.control = tone.data();
        if (s.buffers)
        {
            p.volume.setBuffer (volume.data());
            p.pan.setBuffer (pan.data());
            p.delay.setBuffer (delay.data());
            p.gain.setBuffer (gain.data());
        }
        else
        {
            p.volume.setConstant (s.volumeDb);
            p.pan.setConstant (s.pan);
            p.delay.setConstant (s.delayMs);
            p.gain.setConstant (s.gain);
        }
    }

    ChainRecord (const ChainRecord&) = delete;
    ChainRecord& operator= (const ChainRecord&) = delete;

    std::vector<float> volume, pan, delay, gain, tone;
    VoicePostProcessParameters p;
};

/** Runs both channels of a signal through the chain in blocks; returns the channels. */
std::vector<std::vector<float>> runChain (const std::vector<float>& input, double rate, int block, const Settings& s)
{
    VoicePostProcess chain;
    chain.prepare (2, rate);
    chain.reset();
    const ChainRecord record (s);
    const auto& p = record.p;

    std::vector<std::vector<float>> out (2, input);
    for (size_t pos = 0; pos < input.size(); pos += (size_t) block)
    {
        const int n = (int) std::min ((size_t) block, input.size() - pos);
        for (int c = 0; c < 2; ++c)
            chain.process (out[(size_t) c].data() + pos, n, c, &p);
    }
    return out;
}

/** Output sample i against input sample i - delay: the common factor, or NaN when the
    two are not proportional. */
double factorAgainst (const std::vector<float>& out, const std::vector<float>& in, int delay)
{
    double num = 0.0, den = 0.0;
    for (size_t i = (size_t) delay; i < in.size(); ++i)
    {
        num += (double) out[i] * in[i - (size_t) delay];
        den += (double) in[i - (size_t) delay] * in[i - (size_t) delay];
    }
    const double k = num / den;
    double err = 0.0;
    for (size_t i = (size_t) delay; i < in.size(); ++i)
        err = std::max (err, std::abs (out[i] - k * in[i - (size_t) delay]));
    return err < 1e-4 ? k : std::nan ("");
}
/** The settings a table's case sets out. */
template <typename Case>
Settings settingsOf (const Case& c)
{
    Settings s;
    s.volumeDb = c.volumeDb;
    s.pan = c.pan;
    s.delayMs = c.delayMs;
    s.tone = c.tone;
    s.buffers = c.buffers;
    return s;
}
} // namespace

TEST (VoicePostProcess, NeutralSettingsStillDelayByTheShortestDelay)
{
    const auto input = dktest::voiceLike (220.0, 44100.0, 6000);
    for (bool buffers : { false, true })
    {
        Settings s;
        s.buffers = buffers;
        const auto out = runChain (input, 44100.0, 512, s);
        EXPECT_NEAR (factorAgainst (out[0], input, 129), 1.0, 1e-4) << buffers;
        EXPECT_NEAR (factorAgainst (out[1], input, 129), 1.0, 1e-4) << buffers;
    }
}

TEST (VoicePostProcess, DelayInMilliseconds)
{
    const auto input = dktest::voiceLike (220.0, 48000.0, 12000);
    Settings s;
    s.delayMs = 100.0f;
    const auto out = runChain (input, 48000.0, 512, s);
    EXPECT_NEAR (factorAgainst (out[0], input, 4865), 1.0, 1e-4);
}

// The Delay parameters reach 200 ms, and the chain keeps no more than that: the longest
// setting must still delay by all of it, at every rate and as a constant or a buffer.
TEST (VoicePostProcess, TheLongestDelayIsHeldWhole)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const bool buffers : { false, true })
        {
            const int expected = (int) std::lround (0.2 * rate) + 65;
            const auto input = dktest::voiceLike (220.0, rate, expected + 4000);
            Settings s;
            s.delayMs = 200.0f;
            s.buffers = buffers;
            const auto out = runChain (input, rate, 512, s);
            EXPECT_NEAR (factorAgainst (out[0], input, expected), 1.0, 1e-3) << rate << (buffers ? " buffers" : " constant");
            EXPECT_NEAR (factorAgainst (out[1], input, expected), 1.0, 1e-3) << rate << (buffers ? " buffers" : " constant");
        }
}

TEST (VoicePostProcess, BlockSizesGiveTheSameSignal)
{
    const auto input = dktest::voiceLike (180.0, 44100.0, 5000);
    Settings s;
    s.delayMs = 3.3f;
    s.pan = 0.25f;
    s.volumeDb = -3.0f;
    const auto reference = runChain (input, 44100.0, 4096, s);
    for (int block : { 1, 37, 64, 100, 511 })
    {
        const auto out = runChain (input, 44100.0, block, s);
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR (out[0][i], reference[0][i], 1e-5f) << "block " << block << " sample " << i;
    }
}

TEST (VoicePostProcess, PanIsABalanceLaw)
{
    const auto input = dktest::voiceLike (220.0, 44100.0, 4000);
    struct Case
    {
        float pan;
        double left, right;
    };
    const Case cases[] = { { 0.0f, 1.0, 1.0 }, { 0.5f, 0.5, 1.0 }, { -0.5f, 1.0, 0.5 }, { 1.0f, 0.0, 1.0 }, { -1.0f, 1.0, 0.0 } };
    for (const auto& c : cases)
        for (bool buffers : { false, true })
        {
            Settings s;
            s.pan = c.pan;
            s.buffers = buffers;
            const auto out = runChain (input, 44100.0, 256, s);
            EXPECT_NEAR (factorAgainst (out[0], input, 129), c.left, 1e-4) << c.pan << " " << buffers;
            EXPECT_NEAR (factorAgainst (out[1], input, 129), c.right, 1e-4) << c.pan << " " << buffers;
        }
}

TEST (VoicePostProcess, VolumeInDecibels)
{
    const auto input = dktest::voiceLike (220.0, 44100.0, 4000);
    for (bool buffers : { false, true })
    {
        Settings s;
        s.volumeDb = -12.0f;
        s.buffers = buffers;
        const auto out = runChain (input, 44100.0, 256, s);
        EXPECT_NEAR (factorAgainst (out[0], input, 129), std::pow (10.0, -12.0 / 20.0), 1e-4) << buffers;
    }
}

TEST (VoicePostProcess, GainActsTwice)
{
    // Intended: the gain is applied before the delay and again at the end, so a
    // steady gain g scales the voice by g squared.
    const auto input = dktest::voiceLike (220.0, 44100.0, 4000);
    for (bool buffers : { false, true })
    {
        Settings s;
        s.gain = 0.5f;
        s.buffers = buffers;
        const auto out = runChain (input, 44100.0, 256, s);
        EXPECT_NEAR (factorAgainst (out[0], input, 129), 0.25, 1e-4) << buffers;
    }
}

TEST (VoicePostProcess, ResetLeavesNothingToHear)
{
    // A voice switched off and on again must not bring back the tail of its last note:
    // after a reset, silence in gives exact silence out, whatever the tone and delay.
    struct Case
    {
        float tone;
        float delayMs;
    };
    const Case cases[] = { { 0.1f, 0.0f }, { 0.3f, 0.0f }, { 0.5f, 0.0f }, { 0.9f, 0.0f }, { 0.3f, 40.0f } };
    const double rate = 48000.0;
    const auto input = dktest::voiceLike (220.0, rate, 4800);

    for (const auto& c : cases)
    {
        VoicePostProcess chain;
        chain.prepare (2, rate);
        chain.reset();
        Settings s;
        s.delayMs = c.delayMs;
        s.tone = c.tone;
        const ChainRecord record (s);
        const auto& p = record.p;

        std::vector<std::vector<float>> driven (2, input);
        for (size_t pos = 0; pos < input.size(); pos += 480)
            for (int ch = 0; ch < 2; ++ch)
                chain.process (driven[(size_t) ch].data() + pos, 480, ch, &p);
        ASSERT_GT (*std::max_element (driven[0].begin(), driven[0].end()), 0.01f) << "the tone filter let something through";

        chain.reset();

        for (int ch = 0; ch < 2; ++ch)
        {
            std::vector<float> silence (input.size(), 0.0f);
            for (size_t pos = 0; pos < silence.size(); pos += 480)
                chain.process (silence.data() + pos, 480, ch, &p);
            const auto loud = std::find_if (silence.begin(), silence.end(), [] (float v) { return v != 0.0f; });
            EXPECT_TRUE (loud == silence.end()) << "tone " << c.tone << ", delay " << c.delayMs << " ms, channel " << ch
                                                << ": " << *loud << " at " << (loud - silence.begin()) << " after the reset";
        }
    }
}

TEST (VoicePostProcess, BothChannelsInOneCallMatchChannelByChannel)
{
    // The two channels share one filter pass and one set of volume factors: each must
    // come out exactly as when processed alone, through moving tone settings, delays,
    // pans and volumes, a volume (and a pan) moving within the block with a gain besides
    // (a MIDI voice's envelope), and blocks longer than the chain was sized for.
    struct Case
    {
        float tone, delayMs, pan, volumeDb;
        bool buffers;
        bool volumeMoves = false, panMoves = false;
        int capacity = maxBlockSize;
        float gain = 1.0f;
    };
    const Case cases[] = { { 0.5f, 0.0f, 0.0f, 0.0f, false },
                           { 0.3f, 20.0f, -0.5f, -6.0f, false },
                           { 0.9f, 7.3f, 0.7f, 0.0f, true },
                           { 0.1f, 0.0f, 1.0f, -12.0f, true },
                           { 0.5f, 0.0f, 0.3f, -3.0f, true, true },
                           { 0.6f, 3.0f, -0.2f, -9.0f, true, true, true },
                           { 0.4f, 0.0f, 0.0f, -6.0f, true, true, false, 32 },
                           { 0.4f, 0.0f, 0.5f, -2.0f, true, true, true, 48 },
                           { 0.5f, 0.0f, 0.3f, -3.0f, true, true, false, maxBlockSize, 0.7f },
                           { 0.5f, 0.0f, 0.0f, -3.0f, true, true, false, maxBlockSize, 0.7f } };
    const double rate = 48000.0;
    const auto left = dktest::voiceLike (220.0, rate, 4800);
    auto right = dktest::voiceLike (330.0, rate, 4800);
    for (auto& x : right)
        x *= -0.5f;

    for (const auto& c : cases)
    {
        VoicePostProcess stereo, single;
        for (auto* chain : { &stereo, &single })
        {
            chain->setBlockCapacity (c.capacity);
            chain->prepare (2, rate);
            chain->reset();
        }
        auto s = settingsOf (c);
        s.gain = c.gain;
        ChainRecord record (s);
        auto& p = record.p;

        std::vector<std::vector<float>> together { left, right }, apart { left, right };
        for (size_t pos = 0, block = 0; pos < left.size(); pos += 100, ++block)
        {
            std::fill (record.tone.begin(), record.tone.end(), c.tone + 0.05f * (float) (block % 4));
            for (int i = 0; i < 100; ++i)
            {
                if (c.volumeMoves)
                    record.volume[(size_t) i] = c.volumeDb - 0.05f * (float) i + 0.5f * (float) (block % 3);
                if (c.panMoves)
                    record.pan[(size_t) i] = std::clamp (c.pan + 0.01f * (float) i - 0.5f, -1.0f, 1.0f);
            }
            stereo.processStereo (together[0].data() + pos, together[1].data() + pos, 100, &p);
            for (int ch = 0; ch < 2; ++ch)
                single.process (apart[(size_t) ch].data() + pos, 100, ch, &p);
        }
        EXPECT_EQ (together, apart) << "tone " << c.tone << ", delay " << c.delayMs << ", pan " << c.pan << ", volume "
                                    << c.volumeDb << (c.volumeMoves ? " moving" : "") << ", capacity " << c.capacity << ", gain "
                                    << c.gain;
    }
}

TEST (VoicePostProcess, TwoChainsInOneCallMatchEachChainAlone)
{
    // Two voices' chains run their tone filters side by side: each chain must come out
    // exactly as when run alone, block after block, with its own tone moving between
    // blocks, its own delay, pan and volume, at any block length, and where only one of
    // the two has a filter that runs in wide lanes, or a tone at all.
    struct Chain
    {
        std::optional<float> tone;
        float delayMs, pan, volumeDb;
        bool buffers;
        bool wide = true;
    };
    const std::pair<Chain, Chain> pairs[] = { { { 0.5f, 0.0f, 0.0f, 0.0f, false }, { 0.3f, 0.0f, 0.0f, -6.0f, true } },
                                              { { 0.9f, 7.3f, 0.7f, 0.0f, true }, { 0.1f, 20.0f, -0.5f, -12.0f, false } },
                                              { { 0.4f, 0.0f, 0.2f, -3.0f, true }, { 0.6f, 0.0f, 0.0f, 0.0f, true, false } },
                                              { { std::nullopt, 0.0f, 0.0f, 0.0f, false }, { 0.7f, 3.0f, 0.0f, -2.0f, true } } };
    const double rate = 48000.0;
    const auto first = dktest::voiceLike (220.0, rate, 4800);
    const auto second = dktest::voiceLike (147.0, rate, 4800, 30.0);
    for (const auto& [a, b] : pairs)
        for (const int block : { 1, 37, 64, 100 })
        {
            VoicePostProcess paired[2], alone[2];
            std::unique_ptr<ChainRecord> records[2];
            std::vector<std::vector<float>> together[2], apart[2];
            for (int k = 0; k < 2; ++k)
            {
                const Chain& c = k == 0 ? a : b;
                for (auto* chain : { &paired[k], &alone[k] })
                {
                    chain->getFilter().setWideWhereAvailable (c.wide);
                    chain->prepare (2, rate);
                    chain->reset();
                }
                records[k] = std::make_unique<ChainRecord> (settingsOf (c));
                const auto& x = k == 0 ? first : second;
                std::vector<float> other (x.size());
                for (size_t i = 0; i < x.size(); ++i)
                    other[i] = -0.5f * x[(i + 31) % x.size()];
                together[k] = apart[k] = { x, other };
            }
            for (size_t pos = 0, n = 0; pos < first.size(); pos += n)
            {
                n = std::min ((size_t) block, first.size() - pos);
                for (int k = 0; k < 2; ++k)
                {
                    const Chain& c = k == 0 ? a : b;
                    std::fill (records[k]->tone.begin(), records[k]->tone.end(), c.tone.value_or (0.0f) + 0.05f * (float) ((pos / 300) % 4));
                    alone[k].processStereo (apart[k][0].data() + pos, apart[k][1].data() + pos, (int) n, &records[k]->p);
                }
                VoicePostProcess::processStereoPair (paired[0], paired[1], together[0][0].data() + pos, together[0][1].data() + pos,
                                                     together[1][0].data() + pos, together[1][1].data() + pos, (int) n, &records[0]->p,
                                                     &records[1]->p);
            }
            for (int k = 0; k < 2; ++k)
                EXPECT_EQ (together[k], apart[k]) << "chain " << k << ", tones " << a.tone.value_or (-1.0f) << " and "
                                                  << b.tone.value_or (-1.0f) << ", blocks of " << block;
        }
}

TEST (VoicePostProcess, ChainsSharingOneScratchMatchChainsWithTheirOwn)
{
    // Voices' chains run one after another and may work out their pan gains and volume
    // factors in one block between them: each must come out exactly as a chain with its
    // own, with both moving within the block, stereo, channel by channel, in pairs, and in
    // blocks longer than the scratch (cut into pieces of its length).
    struct Chain
    {
        float pan, volumeDb, panSlope, volumeSlope;
    };
    const Chain chains[] = { { -0.6f, -3.0f, 0.01f, -0.04f }, { 0.4f, -9.0f, -0.008f, 0.03f }, { 0.0f, 0.0f, 0.005f, 0.0f } };
    constexpr int numChains = 3;
    const double rate = 48000.0;
    std::vector<float> inputs[numChains];
    for (int k = 0; k < numChains; ++k)
        inputs[k] = dktest::voiceLike (150.0 + 70.0 * k, rate, 4800, 20.0);

    for (const int capacity : { maxBlockSize, 48 })
        for (const int road : { 0, 1, 2 }) // stereo, channel by channel, two in one call
        {
            BlockBuffer scratch;
            VoicePostProcess shared[numChains], own[numChains];
            std::unique_ptr<ChainRecord> records[numChains];
            std::vector<std::vector<float>> sharedOut[numChains], ownOut[numChains];
            for (int k = 0; k < numChains; ++k)
            {
                shared[k].getVolumeAndPan().useScratch (&scratch);
                for (auto* chain : { &shared[k], &own[k] })
                {
                    chain->setBlockCapacity (capacity);
                    chain->prepare (2, rate);
                    chain->reset();
                }
                Settings s;
                s.buffers = true;
                records[k] = std::make_unique<ChainRecord> (s);
                std::vector<float> other (inputs[k].size());
                for (size_t i = 0; i < other.size(); ++i)
                    other[i] = -0.5f * inputs[k][(i + 17) % other.size()];
                sharedOut[k] = ownOut[k] = { inputs[k], other };
            }
            const int block = 100;
            for (size_t pos = 0, b = 0; pos + block <= inputs[0].size(); pos += block, ++b)
            {
                for (int k = 0; k < numChains; ++k)
                    for (int i = 0; i < block; ++i)
                    {
                        const auto& c = chains[k];
                        records[k]->pan[(size_t) i] = std::clamp (c.pan + c.panSlope * (float) (i + (int) b % 5), -1.0f, 1.0f);
                        records[k]->volume[(size_t) i] = c.volumeDb + c.volumeSlope * (float) i;
                    }
                auto run = [&] (VoicePostProcess* set, std::vector<std::vector<float>>* out) {
                    if (road == 2)
                        VoicePostProcess::processStereoPair (set[0], set[1], out[0][0].data() + pos, out[0][1].data() + pos,
                                                             out[1][0].data() + pos, out[1][1].data() + pos, block, &records[0]->p,
                                                             &records[1]->p);
                    for (int k = road == 2 ? 2 : 0; k < numChains; ++k)
                    {
                        if (road == 1)
                            for (int ch = 0; ch < 2; ++ch)
                                set[k].process (out[k][(size_t) ch].data() + pos, block, ch, &records[k]->p);
                        else
                            set[k].processStereo (out[k][0].data() + pos, out[k][1].data() + pos, block, &records[k]->p);
                    }
                };
                run (shared, sharedOut);
                run (own, ownOut);
            }
            for (int k = 0; k < numChains; ++k)
                EXPECT_EQ (sharedOut[k], ownOut[k]) << "chain " << k << ", capacity " << capacity << ", road " << road;
        }
}
