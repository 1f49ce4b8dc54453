#pragma once

#include "core/kernel/NotesState.h"
#include "core/kernel/ProcessBlock.h"
#include "core/kernel/RandomSource.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Parameter;
class ParameterList;
class ParameterBufferList;

/** Host timing copied into the kernel before each host block. */
struct PlayHeadValues
{
    double tempo = 120.0;
    double timeSigNumerator = 4.0;
    int timeSigDenominator = 4;
    double ppqPosition = 0.0;
    bool isPlaying = false;
    double timeInSamples = 0.0;
    double loopStart = 0.0;
    double loopEnd = 0.0;
};

/** The abstract audio engine that the processor drives.

    Threads: process, handleMidiMessage and setParameter (for unsmoothed parameters)
    run on the audio thread; setParameterValue on whichever thread changes a parameter;
    randomParameterValues on the message thread. Display values and flags are relaxed
    atomics written by the audio thread and polled by the editor. */
class DSPKernel
{
public:
    DSPKernel();
    virtual ~DSPKernel();

    virtual void reset() = 0;
    virtual float randomiseParameter (std::map<int, float> chosen, int index, float value);
    virtual std::string mapParameterName (std::string name);
    virtual void prepare() {}
    virtual void allNotesOff() {}
    virtual void process (int numSamples, int startSample, int bus);
    virtual void handleMidiMessage (const uint8_t* message, int64_t eventTime, int64_t samplePosition);
    virtual void setParameter (int index, float value) = 0;
    virtual int getLatencySamples() { return 0; }
    virtual void setParameterValue (int index, float plainValue, uint64_t rampLength);

    /** Binds the kernel to its list (once; later calls are ignored and the list passed
        is not taken over). Creates the display arrays and binds the list's
        destination-choice parameters to the parameters they name. */
    void setParameterList (ParameterList* list);
    ParameterList* getParameterList() const noexcept { return parameterList.get(); }
    /** The last plain value requested for a parameter (not the ramp's position). */
    float getParameterValue (int index) const;
    std::vector<std::pair<Parameter*, float>> randomParameterValues();

    /** Moves every ramp straight to its requested value, with no glide. For the
        concrete kernel's constructor after it pushed the defaults (no block runs yet). */
    void settleParameterRamps();
    void updateParameterFeedback (ParameterBufferList& buffers, const std::vector<std::pair<int, bool>>& rows);

    /** Display values of a slot (null when the slot has none); read by the editor. */
    std::atomic<float>* getDisplayValues (int index) const;
    bool getChangedFlag (int index) const;

    /** The per-instance generator behind the engine's random choices (audio thread). */
    RandomSource& getRandom() noexcept { return random; }

    /** The generator of parameter randomisation, which runs on the message thread:
        kept apart from the audio thread's so the two threads never share its state. */
    RandomSource& getRandomiseSource() noexcept { return randomiseRandom; }

    PlayHeadValues playHead;
    float* const* mainOutputChannels = nullptr;
    float halfSampleRateReciprocal = 1.0f / 22050.0f;
    float halfSampleRate = 22050.0f;
    /** Written when the host prepares, read by whichever thread changes a parameter. */
    std::atomic<uint64_t> controlBlock { 0 };
    double sampleRate = 44100.0;
    int channelCount = 2;

    std::atomic<bool> editorOpen { true };
    bool listBound = false;
    bool defaultsPushed = false;
    std::atomic<bool> resetRequested { false };

protected:
    /** Hands a smoothed parameter's value to its ramp and its reported value; one
        thread at a time. */
    void postSmoothedValue (Parameter& p, float plainValue, uint64_t rampLength);

    /** Runs the pending reset; for bus 0 it then hands posted unsmoothed values to
        setParameter and starts posted ramp targets. Every concrete process operation
        begins with this. */
    void beginProcess (int bus);

    /** Unsmoothed values waiting for the audio thread, one flag per slot; anyValuePending
        saves the scan when nothing changed. */
    std::unique_ptr<std::atomic<bool>[]> pendingValues;
    std::atomic<bool> anyValuePending { false };

    /** The latest request of each smoothed parameter (value bits, length), and whether a
        thread is posting it. */
    std::unique_ptr<std::atomic<uint64_t>[]> requests;
    std::unique_ptr<std::atomic<bool>[]> posting;

    std::unique_ptr<ParameterList> parameterList;
    std::vector<std::unique_ptr<std::atomic<float>[]>> displayValues;
    std::vector<int> displayValueCounts;
    std::unique_ptr<std::atomic<bool>[]> changedFlags;
    std::unique_ptr<float[]> feedbackSamples; // the value each feedback row last showed (audio thread)
    RandomSource random;
    RandomSource randomiseRandom { 2 };
};

/** A kernel that takes MIDI: decodes each short message into the held notes, the
    per-channel expression values, the wheels and two more controllers, and tells its
    subclass about every change through the hooks below (which do nothing here).

    Audio thread only: the processor hands every message, including those of the
    editor's keyboard, to handleMidiMessage before the sub-block's process. */
class MidiKernel : public DSPKernel
{
public:
    /** Packed output message: status | data1 << 8 | data2 << 16 | (int64) position << 32. */
    using PackedMidi = uint64_t;
    static constexpr int maxMidiOutput = 512;
    static constexpr int numChannels = 16;
    using ChannelValues = std::array<float, numChannels>;

    MidiKernel();

    void prepare() override;
    void allNotesOff() override;
    void process (int numSamples, int startSample, int bus) override;
    void handleMidiMessage (const uint8_t* message, int64_t eventTime, int64_t samplePosition) override;

    virtual void noteOnReceived (int64_t /*samplePosition*/) {}
    virtual void noteOffReceived (int64_t /*samplePosition*/) {}
    virtual void noteOffVelocityChanged() {}
    virtual void pitchWheelChanged() {}
    virtual void notePitchBendChanged() {}
    virtual void slideChanged() {}
    virtual void pressureChanged() {}
    virtual void controller75Changed() {}
    virtual void modWheelChanged() {}
    virtual void controller113Changed() {}
    virtual void controller114Changed() {}
    virtual void notesChanged() {}
    virtual bool acceptsMidi() const { return true; }

    /** Moves the kernel's produced MIDI into out (emptying the kernel's list);
        returns the number of messages moved. Audio thread only. */
    int takeMidiOutput (PackedMidi* out, int capacity) noexcept;

    NotesState notesState;

    float pitchWheel = 0.0f;       ///< -1 .. +1 (channel 1 pitch bend, most significant byte)
    float modWheel = 0.0f;         ///< 0 .. 1
    float controller113 = 0.0f;    ///< -1 .. +1
    float controller114 = 0.0f;    ///< -1 .. +1
    bool midiNotesChanged = false; ///< set by note messages, sustain and ArpState

    ChannelValues noteOffVelocity {}; ///< 0 .. 1
    ChannelValues notePitchBend {};   ///< semitones, -48 .. +48 (channels 2-16)
    ChannelValues pressure {};        ///< 0 .. 1
    ChannelValues slide {};           ///< 0 .. 1, or -1 .. +1 in relative mode
    ChannelValues controller75 {};    ///< -1 .. +1
    ChannelValues slideAtNoteOn {};   ///< 0 .. 1
    ChannelValues lastRawSlide {};    ///< 0 .. 1

    float modWheelCurve = 0.0f;
    float keyboardCurve = 0.0f;
    float noteOnVelocityCurve = 0.0f;
    float noteOffVelocityCurve = 0.0f;
    float slideCurve = 0.0f;
    float pressureCurve = 0.0f;
    float dispatchCurve = 0.0f;
    bool slideMode = false; ///< relative slide

protected:
    /** The note hooks that follow a change of the held notes, once per block on bus 0;
        every MIDI kernel's process runs this after beginProcess. */
    void dispatchNoteChanges (int bus);

    /** Appends a message to the output list; drops it when the list is full. */
    void addMidiOutput (PackedMidi message) noexcept;

    std::array<PackedMidi, maxMidiOutput> midiOutput {};
    int numMidiOutput = 0;

private:
    void clearHeldNotes();
    void handleNoteOn (int channel, int note, int velocity, int64_t samplePosition);
    void handleController (int channel, int number, int value);
};

/** Adds the per-bus channel lists that the processor refills before each sub-block. */
class FilterDSPKernel : public MidiKernel
{
public:
    static constexpr int maxBuses = 16;
    static constexpr int maxChannelsPerBus = 2;
    using ChannelList = std::array<float*, maxChannelsPerBus>;

    bool acceptsMidi() const override { return false; }

    void setChannelLists (const ChannelList* inputs, int numInputs, const ChannelList* outputs, int numOutputs) noexcept;

    std::array<ChannelList, maxBuses> inputChannels {};
    std::array<ChannelList, maxBuses> outputChannels {};
    int numInputBuses = 0;
    int numOutputBuses = 0;
};
