// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/midi/PitchMonoSynth.h"
#include "engine/midi/PolySynth.h"

#include <array>

class ParameterList;

/** What the voices share of one LFO: whether it runs, the leading voice's value for the
    display, voice 0's output for voices that do not run their own, and whether every
    voice runs its own (retriggered by its notes). */
struct SharedLfoState
{
    bool on = false;
    float meter = 0.0f;
    BlockBuffer output;
    bool perVoiceRetrigger = false;
    /** Its two slots' last results, which the voices after the first mostly take as they are. */
    std::array<ModulationMemo, 2> memos;
};

/** The engine's eleven MIDI voices: note assignment, the smoothed wheels, the leading
    voice (the one of the most recent note), the shared fine-tune targets of the harmony
    voices, and the motion sequencers, which share voice 0's output in the beat-following
    motion modes. MIDI voice i drives pitch-shifted voice 4 + i. */
class PitchPolySynth : public PolySynth<PitchMonoSynth>
{
public:
    PitchPolySynth (ParameterBufferList* list, ParameterList* parameters);

    void syncToHost (const PlayHeadValues& values, int hostFlags, int startSample) override;
    /** Takes the syncs of a stretch in which the voices were not rendered (see HostTimeline::catchUp). */
    void catchUpWithHost (const HostTimeline& taken) noexcept { host.catchUp (taken); }
    void render (int numSamples) override;

    /** The longest piece over which render and renderLfos would leave every voice, buffer
        and clock as they are (no voice sounds, no wheel or expression glides, nothing
        modulates or sequences), so that such pieces need not run: 0 when one would not. */
    int restingSpan() noexcept;
    void setBlockCapacity (int samples) override;

    /** Where every voice finds its parameter buffers. */
    void setBufferLookup (VoiceBufferLookup lookup) noexcept;

    /** The LFOs of every voice (k = 0 for LFO 1); voice 0's is shared unless each voice
        retriggers its own. */
    void renderLfos (int numSamples);

    /** Modulation destinations of every voice (destination indices of the source's list). */
    void setMidiSourceDestination (int slot, int destination);
    void setLfoDestination (int k, int slot, int destination);
    void setSequencerDestination (int slot, int destination);

    /** LFO k on or off; off resets every voice's LFO k and zeroes its output. */
    void setLfoState (int k, bool on);
    void setLfoSyncMode (int k, int mode);
    void setLfoAllowTriplets (int k, bool allow);
    void setLfoRetrigger (int k, bool on);
    /** 1 triangle-like shapes ... 5 random; anything else the default shape. */
    void setLfoWaveform (int k, int waveform);
    float getLfoMeter (int k) const noexcept { return lfoStates[(size_t) k].meter; }

    void setSequencerMotionMode (int mode);
    void setSequencerLoopMode (bool on);
    int getSequencerMotionMode() const noexcept { return motionMode; }

    /** Sets a step of every voice's motion sequencer. */
    void setSequencerStepValue (int step, float value);
    void setSequencerStepCurve (int step, int curve);

    /** Applies a sequencer stage parameter (state, randomness, length) to every voice. */
    void setSequencerParameter (int64_t parameterIndex, float value);

    /** The amplitude sensitivity to velocity of every voice (0..100). */
    void setVelocitySensitivity (float percent);

    /** The displayed sequencer: voice 0's in the beat-following modes, else the leading
        voice's. Its current output, and its step plus the phase within the step. */
    float sequencerValue();
    double sequencerPosition();

    int getLeadingVoice() const noexcept { return leadingVoice; }
    float* getSharedFine (int harmonyVoice) noexcept { return sharedFine[(size_t) harmonyVoice].data(); }

private:
    PitchMonoSynth& displayedSequencerVoice() noexcept;

    // What a block does only when a wheel moved, modulation ran or the motion mode
    // changed: out of render's way, which most blocks run through idle.
    DK_COLD void takeModWheel (const float* mod, int numSamples) noexcept;
    DK_COLD void takePitchBend (const float* wheel, int numSamples) noexcept;
    DK_OUT_OF_LINE void clearSharedFine (int numSamples) noexcept;
    DK_COLD void tellSharedSequencer (bool shared) noexcept;

    /** True for a silent voice whose modulation nothing reads: it may skip that work,
        since modulation keeps no state from block to block. */
    bool isUnheard (int i) noexcept
    {
        // A silent voice's own targets are read by nothing but its own LFOs, which run only
        // for voice 0 (whose LFOs the others share) or when every voice retriggers its own.
        // A voice that starts a note is active from the first block of the note, before its
        // modulation.
        auto& v = *voices[(size_t) i];
        if (v.isVoiceActive())
            return false;
        if (lfoReadsSilentVoices && (lfoRunsEveryVoice || i == 0))
            return false;
        // A silent leading voice matters only where it reaches beyond itself: a shared
        // target, or its own sequencer, which runs in the free motion modes and reads the
        // voice's own targets.
        return ! (v.isLeadingVoice()
                  && (v.getModulation().writesSharedTargets() || (motionMode >= 2 && v.getSequencerStage().on)));
    }

    /** Sums up the LFOs' states for isUnheard: whether one runs, and whether one runs in
        every voice. */
    void lfoSettingsChanged() noexcept;

    ParameterList* parameterList = nullptr;
    std::array<BlockBuffer, 4> sharedFine;
    int sharedFineSilent = 0;       // samples from the start of each shared fine target known to be 0
    bool sharedFineWritten = false; // modulation ran since they were cleared
    int leadingVoice = 0;
    /** What every voice was last told, so a block tells them only a change: each voice is
        a cache line or more apart, and a 64-sample block would otherwise reach all eleven. */
    int voicesLeadingVoice = 0;
    bool voicesReadSharedSequencer = false;
    int motionMode = 0;
    bool loopMode = true;
    SharedSequencerState sharedSequencer;
    int sharedSequencerSilent = 0; // samples of the shared sequencer block known to hold 0
    int modWheelTaken = 0;         // samples of the wheels' blocks taken from their resting ramps
    int pitchBendTaken = 0;
    float pitchBendTakenRange = 0.0f;
    HostTimeline host;
    std::array<SharedLfoState, PitchMonoSynth::numLfos> lfoStates;
    bool lfoReadsSilentVoices = false;
    bool lfoRunsEveryVoice = false;
    /** Whether each of LFO 2's slots targets one of LFO 1's settings. */
    std::array<bool, 2> lfo2Targets {};
    bool lfo2ModulatesLfo1 = false;
};
