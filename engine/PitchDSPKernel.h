// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/CodePlacement.h"
#include "core/kernel/FilterDSPKernel.h"
#include "core/params/ParameterBufferList.h"
#include "core/params/ModulationDestination.h"
#include "core/params/PitchSlots.h"
#include "dsp/DryWet.h"
#include "dsp/EnvelopeFollower.h"
#include "dsp/Gain.h"
#include "dsp/PeakMeter.h"
#include "engine/midi/MidiVoiceEngine.h"
#include "engine/midi/NoteDispatch.h"
#include "engine/pitch/PitchShifterPSOLA.h"
#include "engine/pitch/VoicePostProcess.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

/** The pitch and harmony engine: tracks the input's pitch, renders the harmony voices
    (and the MIDI voices) with the PSOLA shifter, mixes dry and wet into the main output
    and hands every voice to its own output bus.

    Threads. process runs on the audio thread. Parameter changes arrive on any thread
    through setParameterValue; the base hands unsmoothed values to setParameter on the
    audio thread at the start of the next block and smoothed ones to their ramps, which
    bus 0 renders into the parameter buffers. So nothing process reads changes under its
    feet. Display values are relaxed atomics (see DSPKernel). */
class PitchDSPKernel : public FilterDSPKernel
{
public:
    using Shifter = PitchShifterPSOLA<VoicePostProcessParameters, VoicePostProcess>;
    using VoiceRecords = PitchShifterPSOLAParameters<VoicePostProcessParameters>;

    static constexpr int numHarmonyVoices = PitchSlots::numHarmonyVoices; // shifter voices 0..3
    static constexpr int numMidiVoices = 11;
    static constexpr int firstMidiShifterVoice = 4;

    /** A parameter the engine reads sample by sample: its index, and whether each MIDI
        voice gets a buffer of its own. */
    using ModulatedParameter = std::pair<int, bool>;

    /** The 67 parameters the engine reads through per-sample buffers, in table order. */
    static const std::vector<ModulatedParameter>& modulatedParameterTable();
    static std::vector<ModulatedParameter> copyModulatedParameterTable();

    PitchDSPKernel();
    ~PitchDSPKernel() override;

    void reset() override;
    void prepare() override;
    void process (int numSamples, int startSample, int bus) override;
    void processBuses (int numSamples, int startSample, int numBuses) override;
    void restartTimeline() override;
    void setParameter (int index, float value) override;
    int getLatencySamples() override;
    bool changesLatency (int index) const noexcept override { return index == PitchSlots::index (PitchSlot::RealTime); }
    bool acceptsMidi() const override { return true; }

    /** Outside real-time mode a channel message waits as long as the latency before it
        acts, so MIDI voices, their envelopes and the arpeggiator act on the audio the
        message belongs to; in real-time mode it acts at once. */
    void handleMidiMessage (const uint8_t* message, int64_t eventTime, int64_t samplePosition) override;
    int samplesUntilPieceEnd (int startSample) noexcept override;
    void allNotesOff() override;
    void seedRandomSources (uint32_t seed) noexcept override
    {
        wakeMidiSide();
        FilterDSPKernel::seedRandomSources (seed);
        midiVoices.seedRandomSources (seed);
    }

    Shifter& getShifter() noexcept { return *shifter; }
    bool isPrepared() const noexcept { return prepared; }

    /** The signal of shifter voice v, channel c, for the last piece processed: sample 0
        is the piece's first sample, wherever the piece lies in the host block. */
    const float* getVoiceOutput (int voice, int channel) const noexcept;

    /** The MIDI side: arpeggiator and MIDI voices. */
    MidiVoiceEngine& getMidiVoices() noexcept { return midiVoices; }

    /** Whether the MIDI side may rest through pieces in which nothing of it sounds or
        moves (it may unless told otherwise). A test runs it awake to hold its waking to. */
    void letMidiSideRest (bool may) noexcept
    {
        wakeMidiSide();
        midiSideMayRest = may;
    }

    // MIDI hooks, handed on to the MIDI voices.
    void notesChanged() override;
    void noteOnReceived (int64_t samplePosition) override;
    void noteOffReceived (int64_t samplePosition) override;
    float randomiseParameter (std::map<int, float> chosen, int index, float value) override;

    /** The spread values of new notes (DispatchMode and its counters). */
    const NoteDispatch& getDispatch() const noexcept { return dispatch; }
    void modWheelChanged() override { midiVoices.modWheelChanged(); }
    void pitchWheelChanged() override { midiVoices.pitchWheelChanged(); }
    void noteOffVelocityChanged() override { midiVoices.noteOffVelocityChanged(); }
    void notePitchBendChanged() override { midiVoices.notePitchBendChanged(); }
    void slideChanged() override { midiVoices.slideChanged(); }
    void pressureChanged() override { midiVoices.pressureChanged(); }

protected:
    /** A parameter's own action; on the audio thread, at the start of a block. */
    virtual void applyParameter (int index, float value);

    /** The MIDI sources' curves and modes; false when the index is not one of them. */
    bool applyMidiParameter (int index, float value);

    /** The engine value of a parameter for this block: its per-sample buffer (voice's
        copy for a per-voice parameter), or its held value before it ever rendered. */
    ParameterValue parameterValue (int index, int voice = 0) noexcept;

private:
    // Paths a block seldom takes, kept out of the functions every block runs through (at
    // 64 samples the code a block fetches costs more than the work it does).
    DK_COLD ParameterValue heldParameterValue (int index) noexcept;
    DK_COLD void clearMainOutputs (int n, int s) noexcept;
    DK_COLD void handOverDueMidi (int64_t upTo, int samplePosition);
    DK_COLD void silenceInput (float* copy, int n) noexcept;
    DK_OUT_OF_LINE void addToMidiSum (float* allMidi, const float* src, int n) noexcept;
    DK_COLD void silenceVoiceOutput (size_t output, int local) noexcept;
    DK_COLD void silenceMidiSum (int local) noexcept;

    /** The dry input of one channel, one latency late: a ring the input is written into
        and a block read back out of it, so a long delay costs no more than a short one. */
    struct DryDelayLine
    {
        int delay = 0;                    // the delay the last block was given
        int write = 0;                    // where the next input sample goes in the ring
        std::unique_ptr<float[]> ring;    // dryRingLength samples
        std::unique_ptr<float[]> delayed; // this block's dry samples where they wrap round the ring's end
        const float* dry = nullptr;       // this block's dry samples: in the ring itself when they lie in one run
    };
    /** The rings' length: a power of two that holds the longest latency and a block. */
    int dryRingLength = 0;
    bool dryRingsShared = false; // the second channel reads the first's ring
    int dryAlikeRun = 0;         // samples both channels have held alike, up to a ring
    DK_COLD void partDryRings() noexcept;
    DK_COLD void checkDryRingsMatch() noexcept;

    /** n samples at s in the host's buffers and at local in the kernel's own, which
        hold the piece of at most 4096 samples the processor handed over. */
    void renderMainBus (int n, int s, int local);
    void processMainBus (int n, int s);
    int midiDelay() noexcept;
    /** The real-time mode requested (not yet applied, maybe): the switch's value as
        getParameterValue reads it, from the parameter found once (the list never changes),
        as the latency and the MIDI delay ask for it several times a block. */
    bool realTimeRequested() const noexcept;
    const Parameter* realTimeParameter = nullptr;
    void releaseDueMidi (int64_t upTo, int samplePosition);
    void buildHarmonyRecords (int n);
    DK_OUT_OF_LINE void readHarmonyRecords (int n);

    /** Parameter reads a piece makes at one place, kept for the next pieces while the
        parameter buffers stand still (ParameterBufferList::getChangeStamp): most blocks
        would find the same buffers, and fetch a dozen of their entries to learn so. */
    struct KeptReads
    {
        uint64_t stamp = 0;
        bool valid = false;
    };
    bool stillHold (const KeptReads& kept) const noexcept { return kept.valid && kept.stamp == parameterBuffers.getChangeStamp(); }
    void keepReads (KeptReads& kept, bool allBuffers) const noexcept
    {
        kept.stamp = parameterBuffers.getChangeStamp();
        kept.valid = allBuffers && ! parameterBuffers.writtenInPiece();
    }
    KeptReads keptHarmonyReads, keptMainReads;
    /** The Dry/Wet and output gain reads renderMainBus keeps; out of line, as most blocks
        find them still holding. */
    DK_OUT_OF_LINE void readMainBusParameters() noexcept;
    uint32_t keptHarmonyVoices = 0; // the harmony voices on, and in Note mode, when their records were read
    ParameterValue keptMix, keptGainDb;
    void takeInput (int n, int s);
    void delayDry (int n);
    DK_COLD void silenceDryRing (DryDelayLine& line, int keep) noexcept;
    /** Once a ring's length: the block's dry samples wrap round its end. */
    DK_COLD const float* copyWrappedDry (DryDelayLine& line, int from, int n) noexcept;
    /** Once a call, over its n samples, after every piece of it rendered. */
    void writeDisplayValues (int n);
    void copyVoiceBus (int n, int s, int bus);
    /** The parameter copies hold the prepared block: a caller that skips the processor
        (which splits longer blocks) gets no more processed than they hold. */
    int samplesHeld (int numSamples) const noexcept
    {
        return std::clamp (numSamples, 0, (int) std::min<int64_t> (maxBlockSize, parameterBuffers.getCopyCapacity()));
    }
    /** Silence onto a bus that arrived silent, or a bus the kernel has no signal for:
        nothing to write. */
    bool leavesBusUntouched (int bus) const noexcept { return bus >= (int) busRenderedSilence.size() || staysSilent (bus); }
    /** A bus the kernel has a signal for (bus < 14) that arrived silent and stays so. */
    bool staysSilent (int bus) const noexcept { return outputArrivesSilent[(size_t) bus] && busRenderedSilence[(size_t) bus]; }
    /** Bit b: bus b does not stay silent (bits past the kernel's buses are set). */
    uint32_t busesNotStayingSilent() const noexcept;

    /** A slot's display values, found once so a block writes each with one store. */
    struct DisplaySlot
    {
        std::atomic<float>* values = nullptr;
        int count = 0;

        void set (int element, float value) const noexcept
        {
            if (element >= 0 && element < count)
                values[element].store (value, std::memory_order_relaxed);
        }
    };
    DisplaySlot findDisplaySlot (int index) const noexcept;
    void runEnvelope (int n);
    /** Shifter voice v on or off, as the kernel's own mask of the voices that sound. */
    void setShifterVoiceActive (int v, bool on) noexcept
    {
        shifter->getVoice (v).setActive (on);
        activeShifterVoices = on ? (activeShifterVoices | (1u << v)) : (activeShifterVoices & ~(1u << v));
    }
    bool isShifterVoiceActive (int v) const noexcept { return ((activeShifterVoices >> v) & 1u) != 0; }
    /** Reallocates the kernel's own block buffers for blocks of at most samples; prepare only. */
    void sizeBlockBuffers (int samples);

    // MIDI voices (MidiVoiceEngine): their road steps, records and display values.
    /** The play head for the piece that starts at s, as the MIDI side hears it. */
    PlayHeadValues heardPlayHead() noexcept;
    void syncMidiToHost (int s);
    /** samplesUntilPieceEnd where a message is held back or the arpeggiator runs. */
    DK_OUT_OF_LINE int pieceEndFromMidi (int startSample) noexcept;
    void renderMidiVoices (int n, int s);
    /** A piece of a resting side: nothing runs but what keeps time, unless the piece must. */
    void restMidiPiece (int n, int s);
    void wakeMidiSide() noexcept
    {
        if (midiSideRests)
            endMidiRest();
    }
    DK_COLD void endMidiRest() noexcept;
    ParameterValue midiParameterValue (int index) noexcept;
    void buildMidiRecords (int n);
    void writeMidiDisplayValues();

    // Every block buffer of the kernel's units, voices and parameters is built for the
    // shortest prepared block (prepare sizes them all to the block it is told); first,
    // so it governs every member built after it.
    ShortBlockBuffersWhileBuilding shortBlockBuffersWhileBuilding;
    ParameterBufferList parameterBuffers;
    std::unique_ptr<Shifter> shifter;
    // The voices' volume factors: the MIDI voices' volumes mostly follow one shared LFO.
    Gain::SharedFactors voiceVolumeFactors;
    // The voices' chains run one after another: their pan gains and volume factors, used up
    // within each stage's call, need one block between them rather than one a stage.
    BlockBuffer voiceChainScratch;
    Gain outputGain;
    DorvikDSP::DryWet dryWet;
    std::array<PeakMeter, 5> meters;
    std::array<DisplaySlot, 5> meterDisplays; // the harmony voices' meters, then the MIDI voices'
    DisplaySlot envelopeMeterDisplay, modWheelDisplay, midiLedDisplay, sequencerDisplay;
    std::array<DisplaySlot, 6> midiSourceDisplays; // pressure, slide, velocities, key position, dispatch
    std::array<DisplaySlot, PitchSlots::numLfos> lfoMeterDisplays;

    // The envelope follower on the dry input, a modulation source with two slots.
    bool envelopeOn = false;
    Gain envelopeGain;
    EnvelopeFollower envelopeFollower;
    std::unique_ptr<float[]> envelopeBuffer;
    std::array<ModulationSlot, 2> envelopeSlots {};
    ModulationDestinationList envelopeTargets;

    int blockBufferCapacity = 0; // samples each block buffer below holds
    std::array<std::unique_ptr<float[]>, 30> voiceOutputs;
    /** Per voice output: every sample from this index to the buffer's end is silence, so
        a voice that stays off need not be filled with it again every block. */
    std::array<int, 30> voiceOutputSilentFrom {};
    /** Per channel, bit v: voice v's output may hold sound before voiceOutputSilentFrom
        (it is above 0). */
    std::array<uint32_t, 2> voiceOutputsUnsilenced {};
    std::array<std::unique_ptr<float[]>, 2> allMidiVoices;
    /** Both channels of the MIDI voices' sum are silence from this index to the buffer's
        end: with no MIDI voice sounding, a piece finds its samples cleared already. */
    int midiSumSilentFrom = 0;
    /** Per output bus: nothing but silence was rendered for it in this call. */
    std::array<bool, 14> busRenderedSilence {};
    std::vector<DryDelayLine> dryDelayLines;
    std::array<std::unique_ptr<float[]>, maxChannelsPerBus> inputCopies;
    VoiceRecords records;

    std::array<std::unique_ptr<float[]>, numHarmonyVoices> filterControls;

    std::array<bool, numHarmonyVoices> harmonyStates {};
    /** Where the MIDI side writes the harmony voices' fine tune (moves only when prepared):
        kept here, so a block that finds the side resting reads none of its state. */
    std::array<float*, numHarmonyVoices> sharedFineTargets {};
    uint32_t activeShifterVoices = 0; // bit v: shifter voice v is active
    std::string scaleText;
    std::array<std::unique_ptr<float[]>, numMidiVoices> midiFilterControls;
    std::array<bool, numMidiVoices> midiVoiceActive {};
    std::array<bool, numMidiVoices> midiVoiceStartsAfresh {};   // this piece, silent where its note begins
    std::array<bool, numMidiVoices> midiDisplayShowsSilence {}; // a silent voice's values are written once
    /** A channel message waiting for its time (bus-0 samples since construction). */
    struct DelayedMidi
    {
        int64_t due = 0;
        int64_t eventTime = 0;
        std::array<uint8_t, 3> bytes {};
    };
    static constexpr int delayedMidiCapacity = 1024;
    std::array<DelayedMidi, delayedMidiCapacity> delayedMidi {};
    int delayedMidiFirst = 0;
    int delayedMidiCount = 0;
    int64_t midiClock = 0;
    bool midiSideRests = false;
    bool rampsStoodStill = false; // this piece: no ramp target moved, no ramp was still moving
    bool midiSideMayRest = true;

    MidiVoiceEngine midiVoices { *this, nullptr, nullptr };
    NoteDispatch dispatch { getRandom() };
    bool prepared = false;
};
