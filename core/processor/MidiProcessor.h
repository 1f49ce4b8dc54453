// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/MidiKernel.h"
#include "core/processor/MidiProcessorDelegate.h"
#include "core/processor/PerformanceMarks.h"
#include "core/processor/PluginProcessor.h"

#include <atomic>

/** Adds MIDI reporting to the editor's performance strip and MIDI output. */
class MidiProcessor : public PluginProcessor
{
public:
    using PluginProcessor::PluginProcessor;
    ~MidiProcessor() override;

    bool supportsMPE() const override { return true; }
    bool reportsMidiToDelegate() const override { return true; }
    void handleMidiMessages (const MidiEventRef* events, int numEvents) override;
    void processSubBlock (juce::AudioBuffer<float>& buffer, uint64_t numSamples, int64_t startSample) override;
    void renderMidiOutput (juce::MidiBuffer& output) override;

    virtual void setXYMidiX (float, int) {}
    virtual void setXYMidiY (float, int) {}
    virtual bool rendersToMainOutput() const { return false; }

    /** Message thread. Returns only once no report to the previous delegate is under way,
        so the editor may delete it right after clearing it. */
    void setMidiDelegate (MidiProcessorDelegate* delegate);
    MidiProcessorDelegate* getMidiDelegate() const noexcept { return midiDelegate.load(); }

    /** What the editor's strip shows, kept here so the audio thread never reaches into the
        editor; the editor's timer polls it. */
    PerformanceMarks& getPerformanceMarks() noexcept { return performanceMarks; }

private:
    template <typename Fn>
    void reportToDelegate (Fn&& fn);

    // Looked up once, after the base has taken the kernel: its type never changes.
    MidiKernel* const midiKernel = dynamic_cast<MidiKernel*> (kernel.get());
    PerformanceMarks performanceMarks;
    std::atomic<MidiProcessorDelegate*> midiDelegate { nullptr };
    std::atomic<int> reportsInFlight { 0 };
    float* mainOutputChannels[2] = { nullptr, nullptr };
    MidiKernel::PackedMidi outputScratch[MidiKernel::maxMidiOutput] {};
};
