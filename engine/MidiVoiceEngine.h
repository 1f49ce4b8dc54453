#pragma once

#include "core/kernel/DSPKernel.h"
#include "engine/ArpStage.h"
#include "engine/PitchPolySynth.h"

class ParameterBufferList;
class ParameterList;

/** The MIDI side of the pitch engine, as the kernel drives it: the arpeggiator stage and
    the eleven MIDI voices, the note road from the held notes through the arpeggiator into
    voice assignment, the parameters that configure them and the MIDI expression hooks.

    The kernel owns one and calls it from its block road and its MIDI hooks; everything
    here runs on the audio thread (the kernel applies parameter changes there). */
class MidiVoiceEngine
{
public:
    /** Parameter indices handled here. */
    enum Index
    {
        arpState = 51,
        arpSyncRate = 53,
        arpFreeRate = 54,
        arpGroove = 55,
        arpChance = 56,
        midiPolyMode = 66,
        midiVelocity = 78,
        lfo1State = 123,
        lfo1SyncMode = 124,
        lfo1NoTriplets = 125,
        lfo1Retrigger = 126,
        lfo1Waveform = 130,
        lfoStride = 15,
        sequencerMotionMode = 164,
        sequencerLoopMode = 165,
        firstSequencerStep = 170, // SequencerStep01Curve; the value follows, then step 2 ...
        lastSequencerStep = 201
    };

    MidiVoiceEngine (MidiKernel& owner, ParameterBufferList* buffers, ParameterList* parameters);

    void prepare (double sampleRate);
    void reset();

    /** Applies one of the MIDI side's parameters; false when the index is not one of them. */
    bool setParameter (int index, float value);

    /** The held notes changed: they reach the arpeggiator (when on) and the voices.
        Returns true when no note is held any more. */
    bool notesChanged();

    /** Takes the play head for a sub-block that starts at startSample. */
    void syncToHost (const PlayHeadValues& values, int startSample);

    /** Sets up and runs the arpeggiator clock for one sub-block, then the arpeggiator
        itself when it is on. The rate, groove and chance buffers may be null. */
    void runArpeggiator (int numSamples, int startSample, const float* syncRate, const float* freeRate,
                         const float* groove, const float* chance);

    /** Note handling, modulation and sequencers of every voice. */
    void renderVoices (int numSamples) { synth.render (numSamples); }

    /** The LFOs of every voice. */
    void renderLfos (int numSamples) { synth.renderLfos (numSamples); }

    /** The amplitude envelope of every active voice. */
    void renderAmplitudes (int numSamples);

    // MIDI hooks of the kernel.
    void modWheelChanged();
    void pitchWheelChanged();
    void noteOffVelocityChanged();
    void notePitchBendChanged();
    void slideChanged();
    void pressureChanged();

    PitchPolySynth& getSynth() noexcept { return synth; }
    ArpStage& getArpStage() noexcept { return arpStage; }
    bool isPrepared() const noexcept { return prepared; }

private:
    void postExpression (ChannelExpression::Kind kind, const MidiKernel::ChannelValues& values, float curve);

    MidiKernel& kernel;
    ArpStage arpStage;
    PitchPolySynth synth;
    bool prepared = false;
    bool restartPending = true;
    bool sourceSwitched = false;
};
