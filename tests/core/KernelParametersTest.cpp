// SPDX-License-Identifier: GPL-3.0-or-later
// Fences parameter values that reach the engine torn, unclamped, non-finite or on the wrong thread, ramps shorter than a control block, and randomisation that touches protected parameters.
#include "core/kernel/DSPKernel.h"
#include "core/params/ParameterBufferList.h"
#include "core/params/PitchParameterList.h"
#include "core/params/PitchSlots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

namespace
{
// A kernel that records every setParameter call, counts the calls made on the thread that built
// it, and counts resets, so the tests can see what reaches the engine and on which thread.
class TestKernel : public DSPKernel
{
public:
    TestKernel()
    {
        setParameterList (new PitchParameterList());
        // The ramp length equals the control block, so a change posted with length 0 is expected
        // to glide over 881 samples.
        controlBlock = 881;
        getParameterList()->rampLength = controlBlock;
    }

    void reset() override { ++resets; }
    void setParameter (int index, float value) override
    {
        received.emplace_back (index, value);
        // The tests call runBlock on the constructing thread, so only calls delivered by a block
        // count here.
        audioThreadCalls += std::this_thread::get_id() == audioThread ? 1 : 0;
    }

    // One 64-sample block with both other arguments 0; it is where posted parameter changes are
    // taken up.
    void runBlock() { process (64, 0, 0); }

    /** Renders a parameter's ramp the way the engine does and returns sample n of it. */
    std::vector<float> renderRamp (int index, int len)
    {
        // Each call advances the ramp by len samples, so the tests join successive calls into one
        // continuous ramp. The changed flag is discarded.
        bool changed = false;
        const float* b = getParameterList()->getParameter (index)->getRamp()->render ((uint64_t) len, changed);
        return std::vector<float> (b, b + len);
    }

    // The cast holds because the constructor installed a PitchParameterList and a second list is
    // ignored.
    PitchParameterList& list() { return *static_cast<PitchParameterList*> (getParameterList()); }

    std::vector<std::pair<int, float>> received;
    int resets = 0;
    int audioThreadCalls = 0;
    std::thread::id audioThread = std::this_thread::get_id();
};

// Slot indices resolved at compile time, so the tests follow any reordering of PitchSlots.
constexpr int dryWet = PitchSlots::index (PitchSlot::DryWet);
constexpr int outputGain = PitchSlots::index (PitchSlot::OutputGain);
constexpr int realTime = PitchSlots::index (PitchSlot::RealTime);
constexpr int scale = PitchSlots::index (PitchSlot::Scale);
constexpr int arpRepeat = PitchSlots::index (PitchSlot::ArpRepeat);
constexpr int voice1Pitch = PitchSlots::index (PitchSlot::Voice1Pitch);
constexpr int voice1Pan = PitchSlots::index (PitchSlot::Voice1Pan);
constexpr int voice2Pan = PitchSlots::index (PitchSlot::Voice2Pan);
constexpr int midiVolume = PitchSlots::index (PitchSlot::MidiVolume);
constexpr int curve = PitchSlots::index (PitchSlot::ModWheelCurve);
constexpr int lfo1SyncRate = PitchSlots::index (PitchSlot::Lfo1SyncRate);
constexpr int stepsPerBeat = PitchSlots::index (PitchSlot::SequencerStepsPerBeat);
constexpr int quantizeSpeed = PitchSlots::index (PitchSlot::QuantizeSpeed);

TEST (KernelParameters, ChangeReachesItsTargetAfterExactlyOneControlBlock)
{
    TestKernel kernel;
    kernel.setParameterValue (dryWet, 50.0f, 0);
    kernel.runBlock();

    // In blocks of 64 from the old value at sample 0: sample 881 is the target, the one
    // before is not.
    std::vector<float> all;
    // 882 samples in blocks of 64: thirteen full blocks make 832, and a last block of 50 makes
    // 882. Sample 0 is the old value 0, and sample 881 is 881 steps later.
    for (int done = 0; done < 882;)
    {
        const int n = std::min (64, 882 - done);
        const auto block = kernel.renderRamp (dryWet, n);
        all.insert (all.end(), block.begin(), block.end());
        done += n;
    }
    EXPECT_EQ (all[0], 0.0f);
    EXPECT_EQ (all[881], 50.0f);
    EXPECT_LT (all[880], 50.0f);
    // The ramp has finished, so the next render starts at the target.
    EXPECT_EQ (kernel.renderRamp (dryWet, 64)[0], 50.0f);
}

TEST (KernelParameters, LongerRampLengthsAreKept)
{
    TestKernel kernel;
    // A requested length of 2000, longer than the 881-sample control block, must not be shortened.
    kernel.setParameterValue (outputGain, 10.0f, 2000);
    kernel.runBlock();
    EXPECT_EQ (kernel.getParameterList()->getParameter (outputGain)->getRamp()->getRemaining(), 2000u);
}

TEST (KernelParameters, ValueReadsBackAtOnceAsRequested)
{
    TestKernel kernel;
    kernel.setParameterValue (dryWet, 30.0f, 0);
    EXPECT_EQ (kernel.getParameterValue (dryWet), 30.0f);
    // The reported value is the plain one requested; only the held smoothing value is scaled, 120
    // × 0.001 = 0.12.
    kernel.setParameterValue (quantizeSpeed, 120.0f, 0); // scaled by 0.001 for the engine
    EXPECT_FLOAT_EQ (kernel.getParameterValue (quantizeSpeed), 120.0f);
    EXPECT_FLOAT_EQ (kernel.getParameterList()->getParameter (quantizeSpeed)->smoothing.getHeldValue(), 0.12f);
    kernel.setParameterValue (curve, 0.5f, 0);
    EXPECT_EQ (kernel.getParameterValue (curve), 0.5f);
}

TEST (KernelParameters, ValueListParametersStoreTheIndexAndRampToTheEntry)
{
    TestKernel kernel;
    // The plain value 7.6 is reported back unchanged, while the ramp heads for the list entry at
    // the rounded index.
    kernel.setParameterValue (stepsPerBeat, 7.6f, 0);
    EXPECT_FLOAT_EQ (kernel.getParameterValue (stepsPerBeat), 7.6f);
    kernel.runBlock();
    auto* ramp = kernel.getParameterList()->getParameter (stepsPerBeat)->getRamp();
    EXPECT_EQ (ramp->getEndValue(), 4.0f); // entry 8

    // 99 is clamped to the last index, 20, whose entry is 1/64.
    kernel.setParameterValue (lfo1SyncRate, 99.0f, 0); // held inside the list
    EXPECT_EQ (kernel.getParameterValue (lfo1SyncRate), 20.0f);
    kernel.runBlock();
    EXPECT_FLOAT_EQ (kernel.getParameterList()->getParameter (lfo1SyncRate)->getRamp()->getEndValue(), 1.0f / 64.0f);
}

TEST (KernelParameters, NonFiniteValuesAreRejected)
{
    TestKernel kernel;
    // Finite values are set and delivered first, so a rejected value can be told from a never-set
    // one.
    kernel.setParameterValue (dryWet, 40.0f, 0);
    kernel.setParameterValue (scale, 3.0f, 0);
    kernel.runBlock();
    kernel.received.clear();

    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity() })
    {
        kernel.setParameterValue (dryWet, bad, 0);
        kernel.setParameterValue (scale, bad, 0);
        kernel.setParameterValue (stepsPerBeat, bad, 0);
    }
    kernel.runBlock();
    EXPECT_EQ (kernel.getParameterValue (dryWet), 40.0f);
    EXPECT_EQ (kernel.getParameterValue (scale), 3.0f);
    // None of the nine non-finite requests reaches setParameter, and neither the reported values
    // nor the ramp's end value change.
    EXPECT_TRUE (kernel.received.empty());
    EXPECT_EQ (kernel.getParameterList()->getParameter (dryWet)->getRamp()->getEndValue(), 40.0f);
}

TEST (KernelParameters, OutOfRangeValuesAreClampedAndIntegersRounded)
{
    TestKernel kernel;
    // The maximum is 100, so 250 becomes 100. Integer slots round half away from zero: 3.4 gives
    // 3, and -2.5 gives -3.
    kernel.setParameterValue (dryWet, 250.0f, 0);
    EXPECT_EQ (kernel.getParameterValue (dryWet), 100.0f);
    kernel.setParameterValue (voice1Pitch, 3.4f, 0);
    EXPECT_EQ (kernel.getParameterValue (voice1Pitch), 3.0f);
    kernel.setParameterValue (voice1Pitch, -2.5f, 0);
    EXPECT_EQ (kernel.getParameterValue (voice1Pitch), -3.0f);

    kernel.setParameterValue (scale, 42.0f, 0); // a choice of 7
    kernel.setParameterValue (arpRepeat, 2.6f, 0);
    kernel.setParameterValue (realTime, 0.7f, 0);
    kernel.setParameterValue (curve, -5.0f, 0);
    kernel.runBlock();
    // Scale's seven choices run from 0 to 6, so 42 gives 6; 2.6 rounds to 3; the on/off value 0.7
    // gives 1; the curve clamps up to -0.98. Each check uses the first delivery for its slot.
    const std::vector<std::pair<int, float>> expected { { scale, 6.0f }, { arpRepeat, 3.0f }, { realTime, 1.0f }, { curve, -0.98f } };
    for (const auto& e : expected)
    {
        const auto found = std::find_if (kernel.received.begin(), kernel.received.end(), [&] (auto& r) { return r.first == e.first; });
        ASSERT_NE (found, kernel.received.end()) << e.first;
        EXPECT_FLOAT_EQ (found->second, e.second) << e.first;
    }
}

TEST (KernelParameters, UnsmoothedValuesReachSetParameterOnTheAudioThreadAtTheNextBlock)
{
    TestKernel kernel;
    kernel.runBlock();
    kernel.received.clear();
    kernel.audioThreadCalls = 0;

    // Both values are posted from a second thread, and only the later one is expected to reach the
    // engine.
    std::thread editor ([&] {
        kernel.setParameterValue (scale, 2.0f, 0);
        kernel.setParameterValue (scale, 4.0f, 0); // the latest wins
    });
    editor.join();
    EXPECT_TRUE (kernel.received.empty()); // nothing happens on the editor's thread

    kernel.runBlock();
    ASSERT_EQ (kernel.received.size(), 1u);
    EXPECT_EQ (kernel.received[0], std::make_pair (scale, 4.0f));
    // Delivered during the block on the kernel's own thread, exactly once.
    EXPECT_EQ (kernel.audioThreadCalls, 1);

    kernel.runBlock(); // delivered once
    EXPECT_EQ (kernel.received.size(), 1u);

    kernel.process (64, 0, 1); // other buses pick up nothing
    kernel.setParameterValue (scale, 5.0f, 0);
    kernel.process (64, 0, 1);
    EXPECT_EQ (kernel.received.size(), 1u);
}

TEST (KernelParameters, TargetsPostedFromAnotherThreadAreTakenWholeAtTheNextBlock)
{
    TestKernel kernel;
    std::atomic<bool> done { false };
    std::thread automation ([&] {
        // Each post pairs the value -20 + 0.02·i with the length 1000 + i. Posting i = 2000 ends
        // at 20 with length 3000.
        for (int i = 0; i <= 2000; ++i)
            kernel.setParameterValue (outputGain, -20.0f + 0.02f * (float) i, (uint64_t) (1000 + i));
        done = true;
    });
    auto* ramp = kernel.getParameterList()->getParameter (outputGain)->getRamp();
    float previous = ramp->getEndValue();
    while (! done.load())
    {
        kernel.runBlock();
        // Just adopted: the target and its length were posted together.
        if (ramp->getEndValue() != previous)
        {
            // Right after adoption, remaining is the posted length, so i = remaining − 1000
            // recovers the value posted with it. A torn pair would break this match.
            EXPECT_NEAR (ramp->getEndValue(), -20.0f + 0.02f * ((float) ramp->getRemaining() - 1000.0f), 1e-3f);
            previous = ramp->getEndValue();
        }
        kernel.renderRamp (outputGain, 64);
    }
    automation.join();
    kernel.runBlock();
    EXPECT_NEAR (ramp->getEndValue(), 20.0f, 1e-4f);
    EXPECT_LE (ramp->getRemaining(), 3000u);
}

TEST (KernelParameters, TwoThreadsSettingOneParameterLeaveTheReportedValueAndTheRampTogether)
{
    // Round after round two threads set one parameter to different values at the same
    // moment; once both are done, the value read back must be the one the ramp heads for.
    TestKernel kernel;
    auto* list = kernel.getParameterList();
    for (int index : { voice1Pitch, lfo1SyncRate })
    {
        auto* p = list->getParameter (index);
        constexpr int rounds = 20000;
        // go releases both setters into a round; done counts finished calls, so each round ends
        // after 2·(round + 1) calls in total.
        std::atomic<int> go { -1 }, done { 0 };
        auto setter = [&] (float base) {
            for (int round = 0; round < rounds; ++round)
            {
                while (go.load() != round)
                {
                }
                // One setter posts 1, 2 or 3 and the other 6, 7 or 8, so the two calls of a round
                // always disagree.
                kernel.setParameterValue (index, base + (float) (round % 3), 0);
                done.fetch_add (1);
            }
        };
        std::thread a (setter, 1.0f), b (setter, 6.0f);
        int mismatches = 0;
        for (int round = 0; round < rounds; ++round)
        {
            go = round;
            while (done.load() != 2 * (round + 1))
            {
            }
            const float reported = kernel.getParameterValue (index);
            // For a value-list slot, the engine target is the entry at the rounded reported index;
            // otherwise it is the reported value times scale.
            const float expectedTarget = p->hasValueList() ? p->valueList[(size_t) std::round (reported)] : reported * p->scale;
            mismatches += p->getRamp()->getPendingTarget() != expectedTarget ? 1 : 0;
        }
        a.join();
        b.join();
        EXPECT_EQ (mismatches, 0) << p->id;
    }
}

TEST (KernelParameters, SettlingJumpsEveryRampToItsTarget)
{
    TestKernel kernel;
    // Every slot is set to its default with a full control-block ramp, so without settling the
    // first samples would still be mid-glide.
    for (auto* p : kernel.getParameterList()->getParameters())
        kernel.setParameterValue (p->index, p->defaultValue, kernel.controlBlock);
    kernel.settleParameterRamps();
    EXPECT_EQ (kernel.renderRamp (dryWet, 8)[0], 100.0f);
    EXPECT_EQ (kernel.renderRamp (stepsPerBeat, 8)[0], 1.0f);
    EXPECT_EQ (kernel.renderRamp (lfo1SyncRate, 8)[0], 0.5f);
    // The first rendered sample of each slot is already its default's engine value, including the
    // list entries for the two list slots.
    EXPECT_EQ (kernel.renderRamp (53, 8)[0], 0.0625f);
}

TEST (KernelParameters, IndicesOutsideTheListOrDisplaySlotsAreRejected)
{
    TestKernel kernel;
    // An index equal to numSlots is one past the last slot. Display-only slots such as a meter are
    // refused as well.
    EXPECT_THROW (kernel.setParameterValue (PitchSlots::numSlots, 1.0f, 0), std::out_of_range);
    EXPECT_THROW (kernel.setParameterValue (PitchSlots::index (PitchSlot::Voice1Meter), 1.0f, 0), std::out_of_range);
    EXPECT_THROW (kernel.getParameterValue (-1), std::out_of_range);
}

TEST (KernelParameters, SecondListIsIgnored)
{
    TestKernel kernel;
    auto* first = kernel.getParameterList();
    auto second = std::make_unique<PitchParameterList>();
    // The test keeps ownership of the second list through its unique_ptr, because the kernel does
    // not take it.
    kernel.setParameterList (second.get());
    EXPECT_EQ (kernel.getParameterList(), first);
}

TEST (KernelParameters, BindingConnectsDestinationChoicesToTheirParameters)
{
    TestKernel kernel;
    auto& list = kernel.list();
    const auto& lfo1 = list.getDestinationList (lfo1Destinations);
    for (const auto& d : lfo1)
    {
        // A destination whose name matches a parameter must be bound to that parameter; any other
        // destination stays unbound.
        const int index = list.findIndex (d.name);
        if (index >= 0 && list.getParameter (index) != nullptr)
        {
            EXPECT_EQ (d.boundParameter, list.getParameter (index)) << d.name;
        }
        else
        {
            EXPECT_EQ (d.boundParameter, nullptr) << d.name;
        }
    }
    // Only display slots carry display values: the meter has them, the RealTime setting has none.
    EXPECT_NE (kernel.getDisplayValues (PitchSlots::index (PitchSlot::Voice1Meter)), nullptr);
    EXPECT_EQ (kernel.getDisplayValues (PitchSlots::index (PitchSlot::RealTime)), nullptr);
}

TEST (KernelParameters, RandomValuesFollowTheRulesAndSpareExclusions)
{
    TestKernel kernel;
    // A fixed seed makes the 20 rounds repeatable.
    kernel.getRandomiseSource().setSeed (1234);
    const auto excluded = kernel.getParameterList()->getRandomiseExclusions();

    for (int round = 0; round < 20; ++round)
    {
        const auto values = kernel.randomParameterValues();
        EXPECT_TRUE (kernel.resetRequested.load());
        // The test expects one value for every parameter except the exclusions: 189 − 43 = 146.
        EXPECT_EQ (values.size(), 189u - 43u);
        for (const auto& [p, v] : values)
        {
            EXPECT_EQ (std::find (excluded.begin(), excluded.end(), p->index), excluded.end()) << p->id;
            EXPECT_GE (v, p->minimum) << p->id;
            EXPECT_LE (v, p->maximum) << p->id;
            if (p->type == ParameterType::integer || p->type == ParameterType::onOff)
            {
                EXPECT_EQ (v, std::round (v)) << p->id;
            }
            if (p->type == ParameterType::onOff)
            {
                EXPECT_TRUE (v == 0.0f || v == 1.0f);
            }
        }
    }

    // The same seed draws the same values.
    TestKernel again;
    // Both kernels are reseeded with 77, so the draws already made on the first kernel do not
    // affect the comparison.
    again.getRandomiseSource().setSeed (77);
    kernel.getRandomiseSource().setSeed (77);
    const auto a = kernel.randomParameterValues();
    const auto b = again.randomParameterValues();
    ASSERT_EQ (a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ (a[i].second, b[i].second);
}

TEST (KernelParameters, FeedbackWritesNormalisedValuesAndMarksModulatedTargets)
{
    TestKernel kernel;
    ParameterBufferList buffers;
    buffers.reserveFor (*kernel.getParameterList());
    // Gives midiVolume per-voice copies, which the kernel then keeps in step with the ramp.
    buffers.giveCopies (midiVolume, true);

    kernel.setParameterValue (dryWet, 25.0f, 0);
    kernel.setParameterValue (midiVolume, -15.0f, 0);                                     // square-root mapping
    kernel.setParameterValue (PitchSlots::index (PitchSlot::Lfo1Destination1), 22.0f, 0); // -> "Voice1Pan"
    kernel.settleParameterRamps();
    kernel.runBlock();
    buffers.renderRamps (*kernel.getParameterList(), 64);

    kernel.setFeedbackRows ({ dryWet, midiVolume });
    kernel.editorOpen = false;
    // With the editor closed, no display value is written (dryWet stays 0) and no target is marked
    // as modulated.
    kernel.updateParameterFeedback (buffers);
    EXPECT_EQ (kernel.getDisplayValues (dryWet)[0].load(), 0.0f);
    EXPECT_FALSE (kernel.getChangedFlag (voice1Pan));

    kernel.editorOpen = true;
    kernel.updateParameterFeedback (buffers);
    // dryWet 25 on a 0 to 100 range normalises to 0.25.
    EXPECT_FLOAT_EQ (kernel.getDisplayValues (dryWet)[0].load(), 0.25f);
    EXPECT_FLOAT_EQ (kernel.getDisplayValues (midiVolume)[0].load(), 0.5625f); // ((-15 + 60) / 60)^2
    // Destination value 22 selects Voice1Pan, so only that slot is marked; the neighbouring
    // Voice2Pan is not.
    EXPECT_TRUE (kernel.getChangedFlag (voice1Pan));
    EXPECT_FALSE (kernel.getChangedFlag (voice2Pan));

    kernel.setParameterValue (PitchSlots::index (PitchSlot::Lfo1Destination1), 0.0f, 0); // "None" marks nothing
    kernel.runBlock();
    kernel.updateParameterFeedback (buffers);
    EXPECT_FALSE (kernel.getChangedFlag (voice1Pan));
}

TEST (KernelParameters, FeedbackShowsEveryRowsBufferAfterEachBlockWhateverMovedIt)
{
    // Glides posted from another thread, a modulation source writing voice 0's copy while
    // its destination is chosen, and changes made while the editor is closed: after each
    // block with the editor open, every row shows its buffer's first sample, normalised.
    constexpr int pan = PitchSlots::index (PitchSlot::Voice1Pan);
    constexpr int destination = PitchSlots::index (PitchSlot::Lfo1Destination1);
    constexpr float panDestination = 22.0f;
    ASSERT_EQ (pan, 86);

    TestKernel kernel;
    kernel.editorOpen = true; // until block 32
    ParameterBufferList buffers;
    buffers.reserveFor (*kernel.getParameterList());
    buffers.giveCopies (pan, true);
    buffers.giveCopies (midiVolume, true);
    kernel.setFeedbackRows ({ dryWet, pan, midiVolume });
    kernel.settleParameterRamps();

    // Each post runs on a fresh thread with a 300-sample ramp, so the kernel picks it up only at
    // the next block.
    const auto post = [&kernel] (int index, float value) {
        std::thread poster ([&kernel, index, value] { kernel.setParameterValue (index, value, 300); });
        poster.join();
    };
    struct Step
    {
        int block;
        std::function<void()> act;
    };
    const std::vector<Step> steps = {
        { 3, [&] { post (dryWet, 70.0f); } },
        { 4, [&] { post (midiVolume, -30.0f); } },
        { 22, [&] { kernel.setParameterValue (destination, panDestination, 0); } },
        { 28, [&] { kernel.setParameterValue (destination, 0.0f, 0); } },
        { 32, [&] { kernel.editorOpen = false; } },
        { 33, [&] { post (dryWet, 10.0f); } },
        { 35, [&] { kernel.setParameterValue (destination, panDestination, 0); } },
        { 37, [&] { kernel.setParameterValue (destination, 0.0f, 0); } },
        { 60, [&] { kernel.editorOpen = true; } },
    };

    std::vector<float> shownPan;
    for (int block = 0; block < 64; ++block)
    {
        for (const auto& step : steps)
            if (step.block == block)
                step.act();
        kernel.runBlock();
        // Ramps are re-rendered into the buffers only when the kernel reports that a target moved.
        buffers.renderRamps (*kernel.getParameterList(), 64, kernel.takeRampTargetsMoved());
        // The source writes only while its destination is chosen.
        if (kernel.getParameterValue (destination) == panDestination)
            std::fill (buffers.getBuffer (0, pan), buffers.getBuffer (0, pan) + 64, 0.9f * (float) (block % 5) - 2.0f);
        kernel.updateParameterFeedback (buffers);

        if (! kernel.editorOpen)
            continue;
        for (int row : { dryWet, pan, midiVolume })
        {
            const auto* p = kernel.getParameterList()->getParameter (row);
            // Expected display: voice 0's first sample divided by the engine scale, clamped to the
            // range, then normalised.
            const float plain = std::clamp (buffers.readBuffer (0, (uint64_t) row)[0] / p->scale, p->minimum, p->maximum);
            ASSERT_FLOAT_EQ (kernel.getDisplayValues (row)[0].load(), p->toNormalisedValue (plain)) << "slot " << row << ", block " << block;
        }
        // Pan is chosen as the destination from block 22 until block 28. The choices at blocks 35
        // and 37 fall while the editor is closed and are not checked.
        EXPECT_EQ (kernel.getChangedFlag (pan), block >= 22 && block < 28) << block;
        shownPan.push_back (kernel.getDisplayValues (pan)[0].load());
    }
    // The rows did move: the glides and the modulation reached the display.
    EXPECT_NE (shownPan[23], shownPan[24]);
    EXPECT_NE (kernel.getDisplayValues (dryWet)[0].load(), 0.0f);
}

TEST (KernelParameters, RampsPostedBetweenIdleBlocksReachTheirBuffersWholeAndOnTime)
{
    TestKernel kernel;
    ParameterBufferList buffers;
    buffers.reserveFor (*kernel.getParameterList());
    buffers.giveCopies (midiVolume, true);
    auto block = [&] {
        kernel.runBlock();
        buffers.renderRamps (*kernel.getParameterList(), 64, kernel.takeRampTargetsMoved());
    };
    block();
    block();
    // Two idle blocks post nothing, so the flag stays clear and the buffers are not re-rendered.
    EXPECT_FALSE (kernel.takeRampTargetsMoved()); // nothing posted: no ramp can have moved

    // A glide posted from another thread runs across blocks that post nothing.
    std::thread poster ([&] { kernel.setParameterValue (dryWet, 50.0f, 0); });
    poster.join();
    std::vector<float> glide;
    // 15 blocks give 960 samples, more than the 882-sample glide of a length-0 post.
    for (int b = 0; b < 15; ++b)
    {
        block();
        const float* s = buffers.readBuffer (0, dryWet);
        glide.insert (glide.end(), s, s + 64);
    }
    EXPECT_EQ (glide[0], 0.0f);
    EXPECT_LT (glide[880], 50.0f);
    EXPECT_EQ (glide[881], 50.0f);
    EXPECT_EQ (glide.back(), 50.0f);
    // Rises at every sample up to the target, so no block repeats or skips part of the ramp.
    for (size_t i = 1; i < 882; ++i)
        ASSERT_GT (glide[i], glide[i - 1]) << i;

    // A modulated copy of a resting ramp starts from the ramp's value again next block.
    kernel.setParameterValue (midiVolume, -15.0f, 0);
    for (int b = 0; b < 15; ++b)
        block();
    const float resting = buffers.readBuffer (0, midiVolume)[0];
    // Disturbs voice 2's copy at sample 5; the next block must restore the resting value even
    // though no target moved.
    buffers.getBuffer (2, midiVolume)[5] += 3.0f;
    block();
    EXPECT_EQ (buffers.readBuffer (2, midiVolume)[5], resting);

    // Posting the value already held moves nothing; a new one jumps the next block.
    kernel.setParameterValue (dryWet, 50.0f, 0);
    block();
    // Sample 63 is the block's last, so it shows whether any movement started within the block.
    EXPECT_EQ (buffers.readBuffer (0, dryWet)[63], 50.0f);
    kernel.setParameterValue (dryWet, 20.0f, 0);
    block();
    EXPECT_LT (buffers.readBuffer (0, dryWet)[63], 50.0f);
}
} // namespace
