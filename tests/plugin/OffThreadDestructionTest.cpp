// SPDX-License-Identifier: GPL-3.0-or-later
// Fences a processor destroyed on a thread other than the message thread (as a plug-in wrapper with its own message thread does) freeing what a timer callback under way still uses.
#include "core/params/PitchSlots.h"
#include "core/processor/PitchProcessor.h"
#include "engine/PitchDSPKernel.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
std::atomic<bool> kernelGone { false };

class FlaggingKernel : public PitchDSPKernel
{
public:
    ~FlaggingKernel() override { kernelGone = true; }
};

/** The product's chain around a kernel that reports its end, with a way to queue a host change. */
class QueueingProcessor : public EffectProcessor
{
public:
    QueueingProcessor()
        : EffectProcessor (new FlaggingKernel(), "test", new PresetManager ("ptprs", nullptr, 0, "Default", new PresetParser()),
                           PitchProcessor::createBuses())
    {
    }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void queueHostChange (int index, float plainValue) { pendingHostChanges[index] = plainValue; }
};

/** A host's listener that takes its time over a change the processor's timer sends. */
struct SlowListener : public juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override
    {
        entered = true;
        for (int i = 0; i < 50 && ! kernelGone.load(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        goneDuringCallback = kernelGone.load();
        left = true;
    }
    void parameterGestureChanged (int, bool) override {}

    std::atomic<bool> entered { false }, left { false }, goneDuringCallback { false };
};
} // namespace

TEST (OffThreadDestruction, TheProcessorWaitsForItsTimerBeforeFreeingWhatTheCallbackUses)
{
    SlowListener slow;
    auto* processor = new QueueingProcessor();
    processor->getParameterState().getParameter ("OutputGain")->addListener (&slow);
    processor->queueHostChange (PitchSlots::index (PitchSlot::OutputGain), -6.0f);

    std::atomic<bool> deleted { false };
    std::thread destroyer ([&] {
        while (! slow.entered.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        delete processor;
        deleted = true;
    });
    // The 16 ms timer sends the change on this (the message) thread, through the slow listener.
    dktest::pumpMessagesUntil (deleted, 10000);
    destroyer.join();

    EXPECT_TRUE (slow.left.load());
    EXPECT_FALSE (slow.goneDuringCallback.load());
    dktest::pumpMessages (50);
}

TEST (OffThreadDestruction, ProcessorsComeAndGoOnOtherThreadsWhileTimersRun)
{
    for (int round = 0; round < 4; ++round)
    {
        auto processor = std::make_unique<PitchProcessor>();
        std::atomic<bool> deleted { false };
        processor->getPresetManager().rescanPending = true;

        std::thread destroyer ([&] {
            std::this_thread::sleep_for (std::chrono::milliseconds (40 + 30 * round));
            processor.reset();
            deleted = true;
        });
        dktest::pumpMessagesUntil (deleted, 10000);
        destroyer.join();
        dktest::pumpMessages (100);
    }
}
