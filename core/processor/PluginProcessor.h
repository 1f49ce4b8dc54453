// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/DSPKernel.h"
#include "core/processor/EditorMidiQueue.h"
#include "core/processor/EditorMidiSink.h"
#include "core/processor/MidiSplit.h"
#include "presets/PresetDownloadQueue.h"
#include "presets/PresetManager.h"
#include "presets/UpdateCheck.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <future>
#include <map>
#include <string>
#include <vector>

/** The product-independent base of the processor chain.

    Owns the kernel, the parameter state with its undo manager, the preset manager, the
    settings file, the start-up tasks and the download queue, and answers the host.
    Threads: construction and the timer run on the message thread, processBlock on the
    host's audio thread; destruction may run on any thread (see ARCHITECTURE.md). */
class PluginProcessor : public juce::AudioProcessor,
                        public PresetManagerDelegate,
                        public EditorMidiSink
{
public:
    PluginProcessor (DSPKernel* kernel, std::string productIdentifier, PresetManager* presetManager,
                     const BusesProperties& buses);
    ~PluginProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "Dorvik Kalune"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool supportsMPE() const override { return false; }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "None"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    virtual bool reportsMidiToDelegate() const { return false; }
    virtual void randomiseParameters();
    virtual void handleMidiMessages (const MidiEventRef* events, int numEvents);
    virtual void processSubBlock (juce::AudioBuffer<float>& buffer, uint64_t numSamples, int64_t startSample) = 0;
    virtual void renderMidiOutput (juce::MidiBuffer& output);

    //==============================================================================
    // PresetManagerDelegate
    void applyPresetState (juce::ValueTree state) override;
    void storeFavourites (juce::String text) override;
    void restoreFavourites() override;
    ParameterList* getParameterList() override;
    juce::ValueTree copyCurrentState() override;

    /** A host parameter changed (automation, the editor, a preset, randomisation), on the
        thread that changed it: the slot's value goes to the kernel. Each host parameter's
        listener carries its slot index, so no id is looked up on the way. */
    void parameterChanged (int index, float newValue);
    /** Every 16 ms on the message thread: queues the exact value of every switch a host
        set between off and on, then sends the pending host changes as gestures. */
    void timerCallback();

    //==============================================================================
    DSPKernel& getKernel() noexcept { return *kernel; }
    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameterState; }
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }
    PresetManager& getPresetManager() noexcept { return *presetManager; }
    const std::string& getProductIdentifier() const noexcept { return productIdentifier; }
    /** Null when the settings path holds something other than a regular file, or a file this
        process cannot read. */
    juce::PropertiesFile* getSettingsFile() noexcept { return settingsFile.get(); }
    PresetDownloadQueue& getDownloadQueue() noexcept { return downloadQueue; }

    /** The current plain value of a parameter by index. */
    float getParameterValue (int index) const;

    /** MIDI from the editor's keyboard and wheels. Message thread only: the message is
        queued and reaches the kernel at sample 0 of the next block, ahead of the host's
        MIDI of that block. Returns false when the queue is full. */
    bool sendEditorMidi (const juce::MidiMessage& message, int64_t eventTime) override;

    /** The event time of a message at a position: 0.1 ms ticks since construction. */
    int64_t eventTimeFor (int64_t samplePosition) const;

    // Editor state: a newly opened editor looks like the last one.
    int editorPageIndex = 2;
    bool editorSizeStored = false;
    float editorWidth = -1.0f;
    float editorHeight = -1.0f;

    /** Asks the maker's update service for the newest version and the notice; runs as a
        start-up task and ends early when the processor goes away. */
    void checkForUpdates();
    /** The update check's answers; empty until it has them. Any thread. */
    juce::String getLatestVersion() const { return updateCheck.getLatestVersion(); }
    juce::String getUpdateNotice() const { return updateCheck.getUpdateNotice(); }
    const OnlineSettings& getOnlineSettings() const noexcept { return onlineSettings; }

protected:
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    void registerParameterListeners();
    std::unique_ptr<juce::PropertiesFile> createSettingsFile();
    /** Tells the host the kernel's latency when it differs from the one it knows. */
    void updateLatency();
    /** Queues the exact value of every switch that a host set between off and on. */
    void queueSwitchResends();

    /** Hands one host parameter's changes on with its slot index. */
    struct SlotListener : juce::AudioProcessorValueTreeState::Listener
    {
        SlotListener (PluginProcessor& owner, int slotIndex) : processor (owner), index (slotIndex) {}
        void parameterChanged (const juce::String&, float newValue) override { processor.parameterChanged (index, newValue); }

        PluginProcessor& processor;
        const int index;
    };

    std::unique_ptr<DSPKernel> kernel;
    juce::UndoManager undoManager;
    std::vector<std::unique_ptr<SlotListener>> slotListeners; // outlive the parameter state
    juce::AudioProcessorValueTreeState parameterState;
    std::unique_ptr<PresetManager> presetManager;
    std::string productIdentifier;
    std::map<int, float> pendingHostChanges;
    std::vector<std::pair<int, juce::AudioProcessorParameter*>> switchParameters;
    std::unique_ptr<juce::PropertiesFile> settingsFile;
    OnlineSettings onlineSettings;
    UpdateCheck updateCheck;
    std::vector<std::future<void>> startupTasks;
    double constructionTime = 0.0;
    PresetDownloadQueue downloadQueue;
    DetachableTimer hostTimer { [this] { timerCallback(); } };

private:
    bool transportWasPlaying = false;
    bool wasRenderingOffline = false;
    bool timelineAwaitsSound = false; // the transport started or a render began; no sound yet
    /** Set by prepareToPlay: the first block then starts every parameter at the value last
        set, rather than gliding from an earlier one (a render or bounce sets its values
        before it plays). */
    std::atomic<bool> settleRampsOnNextBlock { true };
    MidiSplitter midiSplitter;
    EditorMidiQueue editorMidi;
    std::array<EditorMidiQueue::Message, EditorMidiQueue::capacity> editorMidiStorage {};
    std::array<MidiEventRef, EditorMidiQueue::capacity> editorMidiEvents {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
