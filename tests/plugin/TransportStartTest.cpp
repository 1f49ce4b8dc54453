// SPDX-License-Identifier: GPL-3.0-or-later
// Fences bounces that differ with how long the engine ran before the transport started or with how the host tells a render's start (the output from the first sound on must depend only on the audio, the parameters and the transport), and a singer cut off where the host's position jumps while it rolls.
#include "core/params/PitchSlots.h"
#include "support/HostTransport.h"
#include "support/Melody.h"
#include "support/ProcessorRun.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

namespace
{
constexpr double rate = 48000.0;

/** The processor at 48 kHz in blocks of one length, Voice 2 on at -5 and the slots given set,
    with a host transport it tells (or none), keeping every output channel of what it plays. */
struct Run
{
    Run (int blockSize, std::initializer_list<std::pair<PitchSlot, float>> slots, bool toldTransport = true) : block (blockSize)
    {
        processor.setPlayHead (toldTransport ? &transport : nullptr);
        processor.setRateAndBufferSizeDetails (rate, block);
        processor.prepareToPlay (rate, block);
        dktest::setPlainValue (processor, PitchSlots::index (PitchSlot::Voice2State), 1.0f);
        dktest::setPlainValue (processor, PitchSlots::index (PitchSlot::Voice2Pitch), -5.0f);
        for (const auto& [slot, value] : slots)
            dktest::setPlainValue (processor, PitchSlots::index (slot), value);
        buffer.setSize (std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), block);
    }

    ~Run() { processor.setPlayHead (nullptr); }

    /** The engine runs in real time with the transport stopped and silence in, as a stopped
        track plays. */
    void idle (double seconds)
    {
        for (int64_t done = 0; done < (int64_t) (seconds * rate); done += block)
        {
            buffer.clear();
            midi.clear();
            processor.processBlock (buffer, midi);
        }
    }

    /** Plays input[at, at + block) with the MIDI events put in midi, and keeps every output
        channel there. */
    void play (const std::vector<float>& input, int64_t at)
    {
        if (out.empty())
            out.assign ((size_t) processor.getTotalNumOutputChannels(), std::vector<float> (input.size(), 0.0f));
        buffer.clear();
        for (int c = 0; c < processor.getTotalNumInputChannels(); ++c)
            buffer.copyFrom (c, 0, input.data() + at, block);
        processor.processBlock (buffer, midi);
        midi.clear();
        for (size_t c = 0; c < out.size(); ++c)
            std::copy (buffer.getReadPointer ((int) c), buffer.getReadPointer ((int) c) + block, out[c].begin() + at);
    }

    const int block;
    PitchProcessor processor;
    dktest::StartableTransport transport;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::vector<std::vector<float>> out; // every output channel, the buses in turn
};

std::vector<float> sungMelody (double seconds)
{
    dktest::MelodyOptions options;
    options.jitterPercent = 0.0;
    auto melody = dktest::makeMelody (options).samples;
    melody.resize ((size_t) (rate * seconds));
    return melody;
}

/** The worst sample difference of got[offset + i] from want[i] over length samples, in dB of
    want's peak; nothing where want is silent. */
std::optional<double> worstDifferenceDb (const std::vector<float>& want, const std::vector<float>& got, size_t offset, size_t length)
{
    float peak = 0.0f, worst = 0.0f;
    for (size_t i = 0; i < length && offset + i < got.size(); ++i)
    {
        peak = std::max (peak, std::abs (want[i]));
        worst = std::max (worst, std::abs (want[i] - got[offset + i]));
    }
    if (peak == 0.0f)
        return std::nullopt;
    return worst > 0.0f ? 20.0 * std::log10 (worst / peak) : -300.0;
}

/** How a host begins a render, and how much silence comes before the voice in it. */
struct RenderStart
{
    const char* name;
    bool offline;        // rendered with the host's offline flag set from the render's first block
    bool toldTransport;  // a position every block; otherwise none at all
    int64_t silence;     // samples before the voice begins
    int repeatedAtStart; // blocks for which the rolling transport first tells position 0
};

using Notes = std::vector<std::pair<int64_t, juce::MidiMessage>>;

/** Every output channel of one render of the voice after silence: the engine first runs in
    real time with the transport stopped for idleSeconds, then the render begins as start says,
    the transport (when told) rolling from the render's first block, or, offline, only from the
    block where the voice begins; the notes play at their places in the voice. Voice 2 on at
    -5, correction of every voice; nothing random. */
std::vector<std::vector<float>> render (const RenderStart& start, int block, const std::vector<float>& voice, double idleSeconds = 0.3,
                                        const Notes& notes = {})
{
    Run run (block, { { PitchSlot::TuneCorrection, 31.0f } }, start.toldTransport);
    run.idle (idleSeconds);
    std::vector<float> input ((size_t) start.silence, 0.0f);
    input.insert (input.end(), voice.begin(), voice.end());
    run.processor.setNonRealtime (start.offline);
    const int64_t rollsFrom = start.offline ? start.silence / block * block : 0;
    for (int64_t at = 0; at + block <= (int64_t) input.size(); at += block)
    {
        run.transport.playing = at >= rollsFrom;
        run.transport.position = std::max<int64_t> (0, at - rollsFrom - (int64_t) start.repeatedAtStart * block);
        for (const auto& [place, message] : notes)
            if (place + start.silence >= at && place + start.silence < at + block)
                run.midi.addEvent (message, (int) (place + start.silence - at));
        run.play (input, at);
    }
    return run.out;
}

const RenderStart transportStartsWithTheVoice { "TransportStartsWithTheVoice", false, true, 0, 0 };

class TransportStart : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P (TransportStart, BouncesAreTheSameWhateverTimeTheEngineRanBefore)
{
    const int block = GetParam();
    const auto melody = sungMelody (2.5);
    // MIDI voices too, the notes at fixed transport positions.
    const Notes notes = {
        { 12000, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100) },
        { 40000, juce::MidiMessage::noteOff (1, 64) },
        { 50000, juce::MidiMessage::noteOn (1, 67, (juce::uint8) 90) },
        { 90000, juce::MidiMessage::noteOff (1, 67) },
    };
    const auto first = render (transportStartsWithTheVoice, block, melody, 0.3, notes);
    const auto second = render (transportStartsWithTheVoice, block, melody, 0.75, notes);
    ASSERT_EQ (first.size(), second.size());

    for (size_t c = 0; c < first.size(); ++c)
    {
        // Below -60 dB of the peak: the same bounce, not a near one.
        if (const auto worst = worstDifferenceDb (first[c], second[c], 0, first[c].size()))
        {
            EXPECT_LT (*worst, -60.0) << "output channel " << c << ": worst difference " << *worst << " dB of the peak";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Blocks, TransportStart, ::testing::Values (256, 1024));

namespace
{
/** The host's position at each block while it rolls, from the block's index and length. */
using Positions = std::function<int64_t (int64_t blockIndex, int block)>;

/** Every output channel of a steady sung tone, Voice 2 on at -5, the transport rolling from the
    first block at the positions given. */
std::vector<std::vector<float>> rollOver (const std::vector<float>& input, int block, bool realTime, const Positions& positions)
{
    Run run (block, { { PitchSlot::RealTime, realTime ? 1.0f : 0.0f } });
    run.transport.playing = true;
    for (int64_t k = 0; (k + 1) * block <= (int64_t) input.size(); ++k)
    {
        run.transport.position = positions (k, block);
        run.play (input, k * block);
    }
    return run.out;
}

struct HostPositions
{
    const char* name;
    Positions positions;
};

/** Hosts whose position, while the transport rolls, does not move on by one block each block.
    Each departs from rolling on only after half a second, once the voices have settled. */
const HostPositions hostsThatDoNotRollOn[] = {
    // A loop of 0.4 s from 0.5 s: the position jumps back at each pass.
    { "LoopPasses", [] (int64_t k, int block) { const int64_t p = k * block; return p < 24000 ? p : 24000 + (p - 24000) % 19200; } },
    // A locate ahead while rolling.
    { "JumpAhead", [] (int64_t k, int block) { const int64_t p = k * block; return p < 24000 ? p : p + 96000; } },
    // Varispeed: the position runs a quarter faster than the audio.
    { "Varispeed", [] (int64_t k, int block) { const int64_t p = k * block; return p < 24000 ? p : 24000 + (p - 24000) * 5 / 4; } },
    // Each position told twice, as a host pre-rolling before a punch does.
    { "Repeated", [] (int64_t k, int block) { const int64_t p = k * block; return p < 24000 ? p : 24000 + (p - 24000) / (2 * block) * block; } },
};

struct RollCase
{
    int block;
    bool realTime;
};

class TransportWhileRolling : public ::testing::TestWithParam<RollCase>
{
};

double frameDb (const std::vector<float>& x, size_t start, size_t length)
{
    double sum = 0.0;
    for (size_t i = start; i < start + length; ++i)
        sum += (double) x[i] * x[i];
    return sum > 0.0 ? 10.0 * std::log10 (sum / (double) length) : -300.0;
}
} // namespace

TEST_P (TransportWhileRolling, APositionThatDoesNotRollOnChangesNoOutput)
{
    const auto [block, realTime] = GetParam();
    const auto tone = dktest::voiceLike (220.0, rate, (size_t) (rate * 2.0));
    const auto reference = rollOver (tone, block, realTime, [] (int64_t k, int b) { return k * b; });
    // The main mix and the harmony voice (Voice 2's bus, output channels 4 and 5) are heard.
    ASSERT_GT (frameDb (reference[0], 48000, 4800), -40.0);
    ASSERT_GT (frameDb (reference[4], 48000, 4800), -40.0);

    constexpr size_t frame = 480; // 10 ms
    for (const auto& host : hostsThatDoNotRollOn)
    {
        const auto heard = rollOver (tone, block, realTime, host.positions);
        for (size_t c = 0; c < reference.size(); ++c)
        {
            const auto& want = reference[c];
            const size_t end = want.size() / (size_t) block * (size_t) block;
            double worst = 0.0, worstWanted = 0.0, worstHeard = 0.0;
            size_t worstAt = 0;
            for (size_t at = 24000; at + frame <= end; at += frame)
            {
                const double wanted = frameDb (want, at, frame);
                if (wanted < -60.0) // a bus the patch leaves silent
                    continue;
                const double level = frameDb (heard[c], at, frame);
                if (std::abs (level - wanted) > worst)
                {
                    worst = std::abs (level - wanted);
                    worstAt = at;
                    worstWanted = wanted;
                    worstHeard = level;
                }
            }
            // Within 1 dB of the run that rolls on, every 10 ms: no hole, no jump in level.
            EXPECT_LT (worst, 1.0) << host.name << ", output channel " << c << ": the 10 ms at " << 1000.0 * (double) worstAt / rate
                                   << " ms are at " << worstHeard << " dB, rolling on at " << worstWanted << " dB";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (BlocksAndModes, TransportWhileRolling,
                          ::testing::Values (RollCase { 64, false }, RollCase { 128, false }, RollCase { 1024, false }, RollCase { 4096, false },
                                             RollCase { 64, true }, RollCase { 512, true }, RollCase { 4096, true }),
                          [] (const auto& info) {
                              return std::to_string (info.param.block) + (info.param.realTime ? "RealTime" : "Analysis");
                          });

namespace
{
class RenderStarts : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P (RenderStarts, EveryWayOfStartingARenderGivesTheSameVoice)
{
    const int block = GetParam();
    const auto voice = sungMelody (2.0);

    const auto reference = render (transportStartsWithTheVoice, block, voice);
    const RenderStart starts[] = {
        // As Ardour exports through an LV2 on an audio track: offline, no position ever.
        { "OfflineToldNothing", true, false, 94 * (int64_t) block, 0 },
        // As Ardour exports through a VST3: offline, the transport stopped through a silent
        // stretch, then rolling from 0 with position 0 told for the first three blocks.
        { "OfflineTransportStartsLater", true, true, 94 * (int64_t) block, 3 },
        // Offline, the voice beginning inside a block.
        { "OfflineVoiceWithinABlock", true, false, 12345, 0 },
        // The transport rolling from a point in the silence before the voice.
        { "TransportStartsInTheSilence", false, true, 17761, 0 },
    };
    const size_t length = (voice.size() - (size_t) block) / (size_t) block * (size_t) block;
    for (const auto& start : starts)
    {
        const auto heard = render (start, block, voice);
        for (size_t c = 0; c < reference.size(); ++c)
        {
            // Below -60 dB of the peak: the same render, not a near one.
            if (const auto worst = worstDifferenceDb (reference[c], heard[c], (size_t) start.silence, length))
            {
                EXPECT_LT (*worst, -60.0) << start.name << ", output channel " << c << ": worst difference " << *worst << " dB of the peak";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Blocks, RenderStarts, ::testing::Values (128, 1024));
