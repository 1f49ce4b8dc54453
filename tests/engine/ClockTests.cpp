// SPDX-License-Identifier: GPL-3.0-or-later
// Fences clock faults: wrong step spacing or swing, steps while the transport is stopped, double or lost steps when a block is cut into pieces, and division by zero on "off" or a zero tempo.

#include "engine/modulation/SyncStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// At this rate and the default 120 bpm a beat is 24000 samples, so a sixteenth step is 6000
// samples and a 250 ms free-running period is 12000.
constexpr double rate = 48000.0;

/** Drives a stage the way the engine does: the play head once per host block, the clock
    once per piece of it, and collects the absolute sample positions of the triggers. */
struct HostRun
{
    SyncStage stage;
    double tempo = 120.0;
    bool playing = true;
    double startPosition = 0.0;
    // Pieces starting before this absolute sample get a null trigger buffer; a piece that
    // straddles it stays unheard as a whole, since only its start is compared.
    int64_t heardFrom = 0; // before it the clock is given no triggers to fill

    HostRun() { stage.prepare (rate); }

    // Cuts must be given in ascending order: out-of-order cuts would make a piece length negative.
    // Cuts at 0 or at or past hostBlock are dropped, so an empty list gives one piece per host
    // block.
    std::vector<int64_t> run (int64_t totalSamples, int hostBlock, std::vector<int> cuts = {})
    {
        std::vector<int64_t> found;
        std::vector<float> triggers ((size_t) hostBlock);
        // Each call starts from startPosition and from sample 0, so triggers from an earlier call
        // are not carried over, but the stage keeps its state between calls.
        double position = startPosition;
        for (int64_t blockStart = 0; blockStart < totalSamples; blockStart += hostBlock)
        {
            PlayHeadValues values;
            values.tempo = tempo;
            values.isPlaying = playing;
            values.ppqPosition = position;

            std::vector<int> edges { 0 };
            for (int cut : cuts)
                if (cut > 0 && cut < hostBlock)
                    edges.push_back (cut);
            edges.push_back (hostBlock);

            for (size_t e = 0; e + 1 < edges.size(); ++e)
            {
                // Every piece of a block is synced with the same play-head values, the block's
                // start position, so the clock must tell a later piece from a new block by the
                // offset passed to process.
                stage.syncToHost (values);
                const int n = edges[e + 1] - edges[e];
                const bool heard = blockStart + edges[e] >= heardFrom;
                stage.getClock().process (heard ? triggers.data() : nullptr, n, edges[e]);
                for (int i = 0; heard && i < n; ++i)
                    if (triggers[(size_t) i] > 0.0f && blockStart + edges[e] + i < totalSamples)
                        found.push_back (blockStart + edges[e] + i);
            }
            if (playing)
                position += (double) hostBlock * (tempo > 0.0 ? tempo : 120.0) / 60.0 / rate;
        }
        return found;
    }
};

// Returns one gap fewer than positions, and none for fewer than two.
std::vector<int64_t> gapsOf (const std::vector<int64_t>& positions)
{
    std::vector<int64_t> gaps;
    for (size_t i = 1; i < positions.size(); ++i)
        gaps.push_back (positions[i] - positions[i - 1]);
    return gaps;
}
} // namespace

TEST (Clock, FreeRunningStepsFollowThePeriod)
{
    HostRun host;
    host.stage.getClock().setHostLocked (false);
    host.stage.getClock().setPeriod (250.0f);

    // Six periods of 12000 samples fit in 72000; the seventh step would fall at 72000, outside the
    // run.
    const auto triggers = host.run (12000 * 6, 512);
    ASSERT_EQ (triggers.size(), 6u);
    EXPECT_EQ (triggers.front(), 0);
    for (auto gap : gapsOf (triggers))
        EXPECT_EQ (gap, 12000);
}

TEST (Clock, FreeRunningGrooveAlternatesLongAndShortSteps)
{
    HostRun host;
    host.stage.getClock().setHostLocked (false);
    host.stage.getClock().setPeriod (250.0f);
    host.stage.getClock().setGroove (0.5);

    // A groove of 0.5 lengthens the first step of each pair by half a period and shortens the
    // second by as much: 12000 plus or minus 6000 gives gaps of 18000 and 6000.
    const auto gaps = gapsOf (host.run (12000 * 8, 256));
    ASSERT_EQ (gaps.size(), 7u);
    for (size_t i = 0; i < gaps.size(); ++i)
        EXPECT_EQ (gaps[i], i % 2 == 0 ? 18000 : 6000) << "gap " << i;
}

TEST (Clock, FreeRunningFullGrooveKeepsRunning)
{
    // A groove of +1 makes every second step zero samples long; the clock must not stall.
    HostRun host;
    host.stage.getClock().setHostLocked (false);
    // At 100 ms a pair of steps is 9600 samples, so a second holds five pairs even with
    // zero-length second steps.
    host.stage.getClock().setPeriod (100.0f);
    host.stage.getClock().setGroove (1.0);

    const auto triggers = host.run (48000, 512);
    EXPECT_GE (triggers.size(), 4u);
    EXPECT_GT (triggers.back(), 24000);
}

TEST (Clock, HostLockedStepsOnTheSixteenthGrid)
{
    HostRun host;
    // Blocks of 480 do not divide the 6000-sample step evenly, so steps fall inside blocks, not
    // only at their starts.
    const auto triggers = host.run (6000 * 10, 480);
    ASSERT_EQ (triggers.size(), 10u);
    for (size_t i = 0; i < triggers.size(); ++i)
        EXPECT_EQ (triggers[i], (int64_t) i * 6000);
}

TEST (Clock, HostLockedGrooveDelaysOddStepsIntoTheirStep)
{
    HostRun host;
    host.stage.getClock().setGroove (0.5);
    // In host-locked mode a groove of 0.5 moves each odd sixteenth half a step, 3000 samples,
    // later, while even ones stay on the grid.
    const auto triggers = host.run (6000 * 8, 512);
    ASSERT_EQ (triggers.size(), 8u);
    for (size_t i = 0; i < triggers.size(); ++i)
        EXPECT_EQ (triggers[i], (int64_t) i * 6000 + (i % 2 == 1 ? 3000 : 0)) << "step " << i;
}

TEST (Clock, HostLockedNegativeGrooveChangesNothing)
{
    HostRun host;
    host.stage.getClock().setGroove (-0.5);
    const auto triggers = host.run (6000 * 4, 512);
    ASSERT_EQ (triggers.size(), 4u);
    EXPECT_EQ (triggers[1], 6000);
    EXPECT_EQ (triggers[3], 18000);
}

TEST (Clock, HostLockedSilentWhileTransportStopped)
{
    HostRun host;
    host.playing = false;
    EXPECT_TRUE (host.run (48000, 512).empty());
}

TEST (Clock, HostLockedStartsAgainWhenTransportStarts)
{
    HostRun host;
    host.playing = false;
    // Samples processed while stopped must leave no pending step behind for the restart.
    host.run (4096, 512);
    host.playing = true;
    host.startPosition = 1.0; // one beat in: a step starts right at the first sample
    // Blocks of 500 make steps at 6000 and 12000 fall at block starts, after the position jumped
    // from the stopped run.
    const auto triggers = host.run (6000 * 3, 500);
    ASSERT_EQ (triggers.size(), 3u);
    EXPECT_EQ (triggers[0], 0);
    EXPECT_EQ (triggers[1], 6000);
}

TEST (Clock, SplitBlocksGiveTheSameTriggersAsWholeBlocks)
{
    struct Case
    {
        bool hostLocked;
        double groove;
    };
    for (auto c : { Case { true, 0.0 }, Case { true, 0.5 }, Case { false, 0.0 }, Case { false, 0.3 } })
    {
        HostRun whole, split;
        for (auto* host : { &whole, &split })
        {
            host->stage.getClock().setHostLocked (c.hostLocked);
            host->stage.getClock().setGroove (c.groove);
            // 125 ms is 6000 samples, so free-running steps land on the same spacing as
            // host-locked sixteenths.
            host->stage.getClock().setPeriod (125.0f);
        }
        const auto expected = whole.run (6000 * 12, 1024);
        // These cuts split each 1024-sample block into pieces of 1, 99, 1, 416, 483 and 24
        // samples, including single-sample pieces on both sides of a cut.
        const auto actual = split.run (6000 * 12, 1024, { 1, 100, 101, 517, 1000 });
        EXPECT_EQ (actual, expected) << "host-locked " << c.hostLocked << " groove " << c.groove;
        EXPECT_FALSE (expected.empty());
    }
}

TEST (Clock, AClockNobodyListensToKeepsItsStepsAndDraws)
{
    // The arpeggiator's clock runs unheard while the arpeggiator is off: switched on, it
    // must step where a clock heard all along steps, with the same chance draws behind it.
    struct Case
    {
        bool hostLocked;
        double groove;
        int hostBlock;
    };
    for (auto c : { Case { false, 0.3, 64 }, Case { false, 0.0, 1000 }, Case { true, 0.5, 64 }, Case { true, 0.0, 333 } })
    {
        // Both sources share one seed, so the two clocks draw the same numbers as long as the
        // unheard one keeps drawing for each step.
        RandomSource heardDraws (99), unheardDraws (99);
        HostRun heard, unheard;
        // 6000 times 7 plus 17 puts the switch-on just past a host-locked step, not on a block
        // boundary.
        unheard.heardFrom = 6000 * 7 + 17;
        for (auto* host : { &heard, &unheard })
        {
            auto& clock = host->stage.getClock();
            clock.setHostLocked (c.hostLocked);
            clock.setGroove (c.groove);
            clock.setPeriod (110.0f);
            clock.setChance (60.0);
        }
        heard.stage.getClock().setRandomSource (heardDraws);
        unheard.stage.getClock().setRandomSource (unheardDraws);
        auto expected = heard.run (6000 * 40, c.hostBlock);
        const auto actual = unheard.run (6000 * 40, c.hostBlock);
        // Rounds heardFrom up to a block start, since a whole block starting before it stays
        // unheard: with blocks of 64, 42017 becomes 42048; with 1000, 43000; with 333, 42291.
        const int64_t firstHeard = (unheard.heardFrom + c.hostBlock - 1) / c.hostBlock * c.hostBlock;
        // Triggers come out in ascending order, which lower_bound needs.
        expected.erase (expected.begin(), std::lower_bound (expected.begin(), expected.end(), firstHeard));
        EXPECT_EQ (actual, expected) << "host-locked " << c.hostLocked << " groove " << c.groove << " block " << c.hostBlock;
        EXPECT_GT (expected.size(), 10u);
    }
}

TEST (Clock, LookAheadFindsTheStepTheCallWouldFire)
{
    // Asked where the next step begins, the clock answers what the call itself then fires,
    // from any start inside a host block, as often as it is asked, and again after the
    // piece it ended has run.
    struct Case
    {
        bool hostLocked;
        double groove;
    };
    for (auto c : { Case { true, 0.0 }, Case { true, 0.5 }, Case { false, 0.0 }, Case { false, 0.3 } })
    {
        SyncStage stage;
        stage.prepare (rate);
        auto& clock = stage.getClock();
        clock.setHostLocked (c.hostLocked);
        clock.setGroove (c.groove);
        // 35 ms is 1680 samples, while 16 steps per beat at 120 bpm is 1500, so the two modes step
        // at different spacings within the 4096-sample blocks.
        clock.setPeriod (35.0f);
        clock.setStepsPerBeat (16.0);
        PlayHeadValues values;
        values.tempo = 120.0;
        values.isPlaying = true;

        constexpr int hostBlock = 4096;
        std::vector<float> triggers (hostBlock);
        int steps = 0;
        for (int block = 0; block < 6; ++block)
        {
            // At 120 bpm a beat is 24000 samples, so block b starts at b times 4096 times 2 over
            // 48000 beats.
            values.ppqPosition = block * hostBlock * 2.0 / rate;
            for (int start = 0; start < hostBlock;)
            {
                stage.syncToHost (values);
                const int limit = hostBlock - start;
                const int answer = clock.samplesUntilNextStep (limit, start);
                EXPECT_EQ (clock.samplesUntilNextStep (limit, start), answer);
                // A limit below the answer must cap the answer at that limit; max keeps the limit
                // at least one sample when the answer is 1.
                const int shorter = std::max (1, answer / 2);
                EXPECT_EQ (clock.samplesUntilNextStep (shorter, start), std::min (answer, shorter));

                // The copy runs the piece without advancing the real clock, so the answer can be
                // checked against what process fires.
                auto copy = clock;
                copy.process (triggers.data(), limit, start);
                int expected = limit;
                // Index 0 is skipped: a step there belongs to the start of this piece, not the
                // next step.
                for (int i = 1; i < limit; ++i)
                    if (triggers[(size_t) i] > 0.0f)
                    {
                        expected = i;
                        break;
                    }
                ASSERT_EQ (answer, expected) << "host-locked " << c.hostLocked << " groove " << c.groove << " block " << block
                                             << " start " << start;

                clock.process (triggers.data(), answer, start);
                // Each piece after the first begins where the previous answer pointed, so its
                // first sample carries the step.
                steps += triggers[0] > 0.0f ? 1 : 0;
                start += answer;
            }
        }
        EXPECT_GT (steps, 10) << "host-locked " << c.hostLocked << " groove " << c.groove;
    }
}

TEST (Clock, StepsPerBeatOffEmitsNothing)
{
    for (bool locked : { true, false })
    {
        HostRun host;
        host.stage.getClock().setHostLocked (locked);
        // Zero steps per beat means off: both modes must emit nothing rather than divide by zero.
        host.stage.getClock().setStepsPerBeat (0.0);
        EXPECT_TRUE (host.run (48000, 512).empty()) << "host-locked " << locked;
    }
}

TEST (Clock, ZeroOrNegativeHostTempoKeepsTheLastValidTempo)
{
    HostRun host;
    host.run (6000, 512); // establishes 120 bpm
    for (double badTempo : { 0.0, -30.0 })
    {
        host.tempo = badTempo;
        // Default play-head values are synced first, before a bad tempo arrives with a playing
        // transport.
        host.stage.syncToHost ({});
        PlayHeadValues values;
        values.tempo = badTempo;
        values.isPlaying = true;
        host.stage.syncToHost (values);
        EXPECT_EQ (host.stage.getTempo(), 120.0);
        EXPECT_EQ (host.stage.getClock().getTempo(), 120.0);
    }

    HostRun zeroTempo;
    zeroTempo.tempo = 0.0;
    // With no valid tempo ever seen, steps still fall every 6000 samples, as at 120 bpm; the run's
    // own position also advances as 120 bpm here.
    const auto triggers = zeroTempo.run (6000 * 4, 512);
    ASSERT_EQ (triggers.size(), 4u);
    EXPECT_EQ (triggers[3], 18000);
}

TEST (Clock, ChanceDropsSteps)
{
    RandomSource random (1234);
    Clock clock;
    clock.setRandomSource (random);

    clock.setChance (100.0);
    for (int i = 0; i < 1000; ++i)
        EXPECT_TRUE (clock.passesChance());

    clock.setChance (0.0);
    int passed = 0;
    for (int i = 0; i < 10000; ++i)
        passed += clock.passesChance() ? 1 : 0;
    EXPECT_LT (passed, 60); // about one in 1001

    clock.setChance (50.0);
    passed = 0;
    for (int i = 0; i < 10000; ++i)
        passed += clock.passesChance() ? 1 : 0;
    // Half the draws should pass; 400 either side of 5000 allows for spread over 10000 draws.
    EXPECT_NEAR (passed, 5000, 400);
}
