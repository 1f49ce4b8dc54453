// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/params/PitchSlots.h"
#include "dsp/ADSR.h"
#include "dsp/Lfo2.h"
#include "engine/modulation/CurveSequencerStage.h"
#include "engine/midi/MonoSynth.h"
#include "engine/modulation/VoiceModulation.h"
#include "engine/modulation/VoiceBufferLookup.h"

#include <array>
#include <cmath>
#include <cstdint>

/** The sequencer state all voices share: the step counter of the trigger-driven motion
    mode and the block that carries voice 0's sequencer output to the others. */
struct SharedSequencerState
{
    int stepCounter = -1;
    BlockBuffer output;
};

/** The host's play head as the voices follow it: the latest values, and what happened
    since a voice last caught up. Voices catch up only before they run what follows the
    host (their LFOs and sequencer), so a voice that runs neither costs nothing per block. */
struct HostTimeline
{
    PlayHeadValues values;
    int startSample = 0;
    uint64_t generation = 0;
    uint64_t lastStop = 0;      // generation of the latest sync with the transport stopped
    uint64_t lastStart = 0;     // generation of the latest start of the transport
    double positiveTempo = 0.0; // the latest tempo above 0 (0: none yet)
    double validTempo = 0.0;    // the latest finite tempo above 0 (0: none yet)

    void sync (const PlayHeadValues& latest, int start) noexcept
    {
        const bool wasPlaying = values.isPlaying;
        ++generation;
        values = latest;
        startSample = start;
        if (latest.tempo > 0.0)
            positiveTempo = latest.tempo;
        if (std::isfinite (latest.tempo) && latest.tempo > 0.0)
            validTempo = latest.tempo;
        if (! latest.isPlaying)
            lastStop = generation;
        else if (! wasPlaying)
            lastStart = generation;
    }

    /** Whether a sync after generation seen found the transport stopped, or starting. */
    bool stoppedSince (uint64_t seen) const noexcept { return lastStop > seen; }
    bool startedSince (uint64_t seen) const noexcept { return lastStart > seen; }

    /** A timeline that follows a stretch nobody else follows, from the transport as it
        stood before: what its syncs leave is what catchUp takes. */
    static HostTimeline stretch (bool playing) noexcept
    {
        HostTimeline timeline;
        timeline.values.isPlaying = playing;
        return timeline;
    }

    /** Leaves this timeline as the syncs a stretch's timeline took would have, one by one:
        the voices compare generations, so the whole stretch counts as one. */
    void catchUp (const HostTimeline& taken) noexcept
    {
        if (taken.generation == 0)
            return;
        ++generation;
        values = taken.values;
        startSample = taken.startSample;
        if (taken.positiveTempo > 0.0)
            positiveTempo = taken.positiveTempo;
        if (taken.validTempo > 0.0)
            validTempo = taken.validTempo;
        if (taken.stoppedSince (0))
            lastStop = generation;
        if (taken.startedSince (0))
            lastStart = generation;
    }
};

/** One of the eleven MIDI voices of the pitch engine: note handling plus the amplitude
    envelope and the motion sequencer. Its pitch and amplitude drive one pitch-shifted copy
    of the input. */
class PitchMonoSynth final : public MonoSynth
{
public:
    static constexpr int numLfos = PitchSlots::numLfos;

    PitchMonoSynth();

    void prepare (int numChannels, double newSampleRate) override;
    void setBlockCapacity (int samples) override;
    void reset() override;
    bool isSilent() override;
    void renderAmplitude (int numSamples) override;
    bool isActive() override
    {
        const bool inactive = currentNote.velocity == 0 && envelope.getLevel() == 0.0f && gate.buffer.data()[0] == 0.0f
                              && numQueued == 0;
        if (inactive && voiceActive)
            reset();
        voiceActive = ! inactive;
        return voiceActive;
    }
    void forceRelease() override;
    void syncToHost (const PlayHeadValues& values, int hostFlags, int startSample) override;

    void renderSequencer (int numSamples);

    /** Takes what the host did since this voice last followed it, as the syncs it
        skipped would have. */
    void catchUpWithHost (const HostTimeline& host) noexcept;

    /** Runs LFO k (0 or 1) into its output buffer, retriggered by the voice's note-ons. */
    void renderLfo (int numSamples, int k);
    /** Both LFOs, each as renderLfo runs it. */
    void renderLfoPair (int numSamples);

    DorvikDSP::Lfo2& getLfo (int k) noexcept { return lfos[(size_t) k]; }
    float* getLfoOutput (int k) noexcept { return lfoOutputs[(size_t) k].data(); }

    void setBufferLookup (VoiceBufferLookup lookup) noexcept { buffers = lookup; }

    /** The kernel's parameters, by which modulation targets are found. */
    void setParameterList (ParameterList* list) noexcept { parameterList = list; }

    /** The owner's smoothed mod wheel of the block. */
    void setModWheelBuffer (const float* values) noexcept { modWheel = values; }

    /** Binds the modulation targets; the first prepare does it. */
    void resolveModulationTargets();

    /** The MIDI sources and the sequencer (of the previous block) onto their targets. */
    void applyMidiModulation (int numSamples);

    /** LFO k's two slots onto their targets. */
    void applyLfoModulation (int numSamples, int k, std::array<ModulationMemo, 2>* memos = nullptr);

    VoiceModulation& getModulation() noexcept { return modulation; }
    void setSharedSequencerState (SharedSequencerState* state) noexcept;
    /** The harmony voices' fine-tune targets; destinations bound to the previous ones follow. */
    void setSharedFineBuffers (std::array<float*, 4> shared) noexcept;
    void setLeadingVoice (int64_t voice) noexcept { leadingVoice = voice; }
    /** Whether this voice leads (and so writes the shared targets) in its modulation. */
    bool isLeadingVoice() const noexcept { return leadingVoice == voiceIndex; }

    /** This voice's buffer of a parameter for the current block, or null. */
    float* parameterBuffer (int64_t parameterIndex) const noexcept { return buffers.get (voiceIndex, parameterIndex); }

    CurveSequencerStage& getSequencerStage() noexcept { return sequencerStage; }
    DorvikDSP::ADSR& getEnvelope() noexcept { return envelope; }

    const float* getAmplitude() const noexcept { return amplitude.data(); }
    const float* getPitchCopy() const noexcept { return pitchCopy.data(); }
    float* getFine() noexcept { return fine.data(); }
    /** The sequencer block this voice's modulation reads: its own, or the shared one
        (voice 0's of the previous block) while the motion mode shares voice 0's. */
    float* getSequencerOutput() noexcept { return readsSharedSequencer && sharedSequencer != nullptr ? sharedSequencer->output.data() : sequencerOutput.data(); }
    void readSharedSequencer (bool shared) noexcept { readsSharedSequencer = shared; }
    /** True while this voice's own sequencer block holds silence over numSamples. */
    bool isSequencerSilentOver (int numSamples) const noexcept { return sequencerSilent >= numSamples; }
    int sequencerSilentSpan() const noexcept { return sequencerSilent; }
    bool isVoiceActive() const noexcept { return voiceActive; }

    /** Sensitivity of the amplitude to the velocity, 0..100 (0: every note at full level). */
    float amplitudeVelocitySensitivity = 0.0f;

private:
    DorvikDSP::Lfo2Parameters lfoParameters (int k) noexcept;

    bool voiceActive = true;
    BlockBuffer amplitude, pitchCopy, fine, sequencerOutput, velocityAmplitude;
    HeldFill velocityAmplitudeFill;
    int sequencerSilent = 0; // samples of sequencerOutput known to hold 0
    std::array<float*, 4> sharedFine {};
    CurveSequencerStage sequencerStage;
    SharedSequencerState* sharedSequencer = nullptr;
    bool readsSharedSequencer = false;
    int64_t leadingVoice = 0;
    int hostStartSample = 0;
    uint64_t hostGeneration = 0;
    DorvikDSP::ADSR envelope;
    VoiceBufferLookup buffers;
    VoiceModulation modulation;
    ParameterList* parameterList = nullptr;
    const float* modWheel = nullptr;
    std::array<DorvikDSP::Lfo2, numLfos> lfos;
    std::array<BlockBuffer, numLfos> lfoOutputs;
};
