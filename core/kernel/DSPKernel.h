// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/ProcessBlock.h"
#include "core/math/RandomSource.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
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
    /** The first sound after the host's transport started or an offline render began,
        before the piece that begins there: a kernel whose output would otherwise depend
        on how long it ran before begins its timeline again. Audio thread. */
    virtual void restartTimeline() {}
    virtual void process (int numSamples, int startSample, int bus);
    /** Processes buses 0 to numBuses - 1 of one piece, each with process, in turn. A kernel
        whose later buses only take copies of what bus 0 rendered may do them in one pass:
        a host block at 64 samples would otherwise pay every bus's call for each piece. */
    virtual void processBuses (int numSamples, int startSample, int numBuses);
    virtual void handleMidiMessage (const uint8_t* message, int64_t eventTime, int64_t samplePosition);
    virtual void setParameter (int index, float value) = 0;
    virtual int getLatencySamples() { return 0; }
    /** Samples from the next one processed, in a call that starts at startSample of the
        host block, until the kernel acts on its own: a message it holds back falls due, or
        an arpeggiator step begins (at least 1; the largest int when nothing is due).
        Audio thread: the processor ends its piece there, as it does at the notes it hands
        over at once, so that every call runs under one set of held notes, a step always
        begins a call and the MIDI voices' buffers show the whole call. */
    virtual int samplesUntilPieceEnd (int startSample) noexcept
    {
        (void) startSample;
        return std::numeric_limits<int>::max();
    }
    /** True for a slot whose value getLatencySamples reads: only a change of one of
        these is worth asking the latency again at once (any thread). */
    virtual bool changesLatency (int) const noexcept { return false; }
    virtual void setParameterValue (int index, float plainValue, uint64_t rampLength);

    /** Binds the kernel to its list (once; later calls are ignored and the list passed
        is not taken over). Creates the display arrays and binds the list's
        destination-choice parameters to the parameters they name. */
    void setParameterList (ParameterList* list);
    ParameterList* getParameterList() const noexcept { return parameterList.get(); }
    /** The last plain value requested for a parameter (not the ramp's position). */
    float getParameterValue (int index) const;
    /** getParameterValue of a parameter already found. */
    static float valueOf (const Parameter& p) noexcept;
    std::vector<std::pair<Parameter*, float>> randomParameterValues();

    /** Moves every ramp straight to its requested value, with no glide. For the
        concrete kernel's constructor after it pushed the defaults (no block runs yet). */
    void settleParameterRamps();

    /** The slots whose display shows the value their parameter's buffer holds (slots
        without display values are left out). Before any audio runs. */
    void setFeedbackRows (const std::vector<int>& slots);

    /** Shows each feedback row's value (voice 0's, with its modulation) and marks the
        parameters that a modulation source's chosen destination binds. Audio thread,
        once a block after its buffers were rendered; only rows that may have moved since
        the last call are looked at. */
    void updateParameterFeedback (ParameterBufferList& buffers);

    /** True once after a block began by starting posted ramp targets: only then can a
        resting ramp have moved. Audio thread. */
    bool takeRampTargetsMoved() noexcept { return std::exchange (rampTargetsMoved, false); }

    /** Display values of a slot (null when the slot has none); read by the editor. */
    std::atomic<float>* getDisplayValues (int index) const;
    bool getChangedFlag (int index) const;

    /** The per-instance generator behind the engine's random choices (audio thread). */
    RandomSource& getRandom() noexcept { return random; }

    /** Seeds every generator of the instance from one seed, each stream its own (see
        RandomSource::derive). The processor draws the seed once, when it is built; a test
        sets one to make two instances choose alike. Call it while no block runs and no
        randomisation is under way. */
    virtual void seedRandomSources (uint32_t seed) noexcept
    {
        random.setSeed (RandomSource::derive (seed, 0));
        randomiseRandom.setSeed (RandomSource::derive (seed, 1));
    }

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
    /** The longest block process is ever handed (at most maxBlockSize); set by the
        processor before prepare, so block storage can be sized to what the host asks. */
    int maximumBlock = maxBlockSize;

    /** Set while an editor shows the display values: without one no block writes them. */
    std::atomic<bool> editorOpen { false };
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

    /** Set by every post to a smoothed parameter's ramp, so a block whose controls stood
        still skips looking at every ramp for a pending target. */
    std::atomic<uint32_t> rampTargetsPosted { 1 };
    bool rampTargetsMoved = true;

    std::unique_ptr<ParameterList> parameterList;
    std::vector<std::unique_ptr<std::atomic<float>[]>> displayValues;
    std::vector<int> displayValueCounts;
    std::unique_ptr<std::atomic<bool>[]> changedFlags;
    RandomSource random;
    RandomSource randomiseRandom { 2 };

private:
    void showFeedbackRow (ParameterBufferList& buffers, int index, const Parameter& p);
    void markChosenDestinations();

    std::unique_ptr<float[]> feedbackSamples; // the value each feedback row last showed (audio thread)
    std::vector<std::pair<int, Parameter*>> feedbackRows;
    std::vector<Parameter*> rowParameters; // by slot: the row's parameter, or null for a slot that is no row
    /** The parameters that choose a modulation destination, and the slots their choices
        mark now (with the scratch for the next marks; each as long as the choosers). */
    std::vector<Parameter*> destinationChoosers;
    std::vector<int> markedSlots, nextMarkedSlots;
    size_t markedCount = 0;
    /** A block began by handing the engine new values or ramp targets since the last
        feedback (audio thread). */
    bool feedbackStale = true;
    /** A ramp was still gliding at the last feedback: the next one reads every row. */
    bool rampsWereMoving = true;
};
