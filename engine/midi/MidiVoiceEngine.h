// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/CodePlacement.h"
#include "core/kernel/MidiKernel.h"
#include "core/kernel/Precondition.h"
#include "core/params/PitchSlots.h"
#include "engine/midi/ArpStage.h"
#include "engine/midi/PitchPolySynth.h"

#include <array>
#include <cstring>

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
    MidiVoiceEngine (MidiKernel& owner, ParameterBufferList* buffers, ParameterList* parameters);

    /** Where the voices find their modulation targets; before the first prepare. */
    void setParameterSources (ParameterList* parameters, ParameterBufferList* buffers);

    void prepare (double sampleRate);

    /** Sizes the spread constants, the arpeggiator's triggers and the voices' block
        buffers for blocks of at most samples; before prepare. */
    void setBlockCapacity (int samples)
    {
        for (auto& block : constants)
            block.setCapacity (samples);
        arpStage.setBlockCapacity (samples);
        synth.setBlockCapacity (samples);
        // Reallocated blocks hold nothing: spread every value again.
        constantSpreads = {};
    }

    void reset();

    /** Seeds the generators of the arpeggiator clock and of each voice's sequencer, which
        draw apart from the kernel's (see RandomSource::derive). While no block runs. */
    void seedRandomSources (uint32_t seed) noexcept;

    /** Parameters read sample by sample by the voices and the arpeggiator clock. */
    static constexpr std::array<PitchSlot, 41> sampledParameters { { PitchSlot::ArpSyncRate, PitchSlot::ArpFreeRate, PitchSlot::ArpGroove, PitchSlot::ArpChance,
                                                                     PitchSlot::MidiGlide, PitchSlot::MidiAttack, PitchSlot::MidiDecay, PitchSlot::MidiSustain, PitchSlot::MidiRelease,
                                                                     PitchSlot::Lfo1SyncRate, PitchSlot::Lfo1TimeOffset, PitchSlot::Lfo1FreeRate, PitchSlot::Lfo1TimeShape,
                                                                     PitchSlot::Lfo1Smooth, PitchSlot::Lfo1Amount1, PitchSlot::Lfo1Amount2,
                                                                     PitchSlot::Lfo2SyncRate, PitchSlot::Lfo2TimeOffset, PitchSlot::Lfo2FreeRate, PitchSlot::Lfo2TimeShape,
                                                                     PitchSlot::Lfo2Smooth, PitchSlot::Lfo2Amount1, PitchSlot::Lfo2Amount2,
                                                                     PitchSlot::SequencerStepsPerBeat, PitchSlot::SequencerRandomness, PitchSlot::SequencerAmount1, PitchSlot::SequencerAmount2,
                                                                     PitchSlot::ModWheelAmount1, PitchSlot::ModWheelAmount2, PitchSlot::PressureAmount1, PitchSlot::PressureAmount2,
                                                                     PitchSlot::SlideAmount1, PitchSlot::SlideAmount2, PitchSlot::NoteOnVelocityAmount1, PitchSlot::NoteOnVelocityAmount2,
                                                                     PitchSlot::NoteOffVelocityAmount1, PitchSlot::NoteOffVelocityAmount2, PitchSlot::KeyboardAmount1,
                                                                     PitchSlot::KeyboardAmount2, PitchSlot::DispatchAmount1, PitchSlot::DispatchAmount2 } };

    /** Where the sampled parameters' values come from: read (context, index) gives a
        parameter's value as a buffer or a constant. A plain function pointer, so reading
        never allocates on the audio thread. */
    struct ParameterSource
    {
        ParameterValue (*read) (void* context, int parameterIndex) = nullptr;
        void* context = nullptr;
    };

    /** Before the first block. */
    void setParameterSource (ParameterSource source) noexcept { parameterSource = source; }

    /** Starts a block of numSamples: each sampled parameter is read from the source when
        first asked for in the block (a constant spread into a block), so a block in which
        nothing plays reads none of them. Voices then find them through their buffer lookup. */
    void refreshParameters (int numSamples) noexcept
    {
        DK_ASSERT (numSamples >= 0 && numSamples <= maxBlockSize);
        blockLength = std::clamp (numSamples, 0, maxBlockSize);
        ++blockStamp;
        buffersReady = true;
    }

    /** Makes the voices read the refreshed buffers (instead of a lookup of their own). */
    void useSampledParameters();

    /** Makes the voices read their own copies in the kernel's parameter buffers (where
        their modulation lands), and the refreshed buffers where a parameter has none. */
    void useParameterBuffers (ParameterBufferList* buffers);

    /** This block's buffer of a sampled parameter, or null. */
    float* sampledBuffer (int parameterIndex) const noexcept;

    /** Runs the arpeggiator clock and arpeggiator with this block's rate, groove and
        chance. */
    void runArpeggiator (int numSamples, int startSample)
    {
        if (! buffersReady)
        {
            runArpeggiator (numSamples, startSample, nullptr, nullptr, nullptr, nullptr);
            return;
        }
        // The clock takes the first sample of each: read straight from the source rather
        // than spread into a block it would not look further into.
        const float syncRate = blockValue (PitchSlot::ArpSyncRate), freeRate = blockValue (PitchSlot::ArpFreeRate);
        const float groove = blockValue (PitchSlot::ArpGroove), chance = blockValue (PitchSlot::ArpChance);
        runArpeggiator (numSamples, startSample, &syncRate, &freeRate, &groove, &chance);
    }

    /** Where a piece that starts at startSample (after syncToHost) must end, at most
        limit samples on, so that no arpeggiator step begins inside it; held notes that
        changed since the last piece, and restart the arpeggio, count. */
    int samplesUntilNextStep (int limit, int startSample) const noexcept
    {
        if (! arpStage.on)
            return limit;
        const bool restarts = restartPending && kernel.midiNotesChanged && ! kernel.notesState.records.empty();
        return arpStage.getClock().samplesUntilNextStep (limit, startSample, restarts);
    }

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

    /** Whether the pieces from the next on may rest: nothing sounds, plays, glides or
        modulates, and the arpeggiator is off. After a piece the whole side ran. */
    bool beginRest() noexcept;

    /** Takes a piece in which the side does not run: only what keeps time while it rests
        (the arpeggiator clock, which runs while the arpeggiator is off, and the play head
        the voices and clock follow) is kept, as a few values, for endRest. False, taking
        nothing, when this piece must run after all: it is longer than the side's resting
        buffers, or the clock would follow the host's beat. parametersStill: no parameter
        moved from where the last piece ended (no ramp target moved, no ramp moving). */
    bool restPiece (const PlayHeadValues& heard, int numSamples, int startSample, bool parametersStill) noexcept;

    /** The side wakes: the clock and the host syncs catch up with every piece taken by
        restPiece, as if each had run. Before anything else reaches the side. */
    void endRest() noexcept;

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

    /** The slot of each parameter index in sampledParameters, or -1. */
    static constexpr std::array<int8_t, PitchSlots::numSlots> slotOfIndex = [] {
        std::array<int8_t, PitchSlots::numSlots> slots {};
        for (auto& slot : slots)
            slot = -1;
        for (size_t slot = 0; slot < sampledParameters.size(); ++slot)
            slots[(size_t) PitchSlots::index (sampledParameters[slot])] = (int8_t) slot;
        return slots;
    }();

    /** A parameter's value at the first sample of the block. */
    float blockValue (PitchSlot slot) const noexcept
    {
        if (parameterSource.read == nullptr)
            return 0.0f;
        return parameterSource.read (parameterSource.context, PitchSlots::index (slot)).blockValue();
    }

    /** Reads a slot's value for the current block. */
    void readSlot (size_t slot) const noexcept;

    /** The clock's and the arpeggiator's settings for a piece, as runArpeggiator takes them. */
    void setUpClock (double syncRate, float freeRate, const float* groove, const float* chance, double tempo, bool playing) noexcept;

    /** What the clock's steps depend on while the side rests: the rates and groove at a
        piece's start and the tempo the arpeggiator stage holds. */
    struct ClockInputs
    {
        float syncRate = 0.0f, freeRate = 0.0f, groove = 0.0f;
        double tempo = 0.0;

        // By their bits: a NaN rate is as steady as any other value.
        bool sameAs (const ClockInputs& o) const noexcept
        {
            return std::memcmp (&syncRate, &o.syncRate, sizeof syncRate) == 0 && std::memcmp (&freeRate, &o.freeRate, sizeof freeRate) == 0
                   && std::memcmp (&groove, &o.groove, sizeof groove) == 0 && std::memcmp (&tempo, &o.tempo, sizeof tempo) == 0;
        }
    };

    /** A resting stretch: what its pieces leave for the clock and the host syncs. */
    struct Rest
    {
        int span = 0;     // the longest piece the side may rest over
        int syncMode = 0; // the arpeggiator's, as the stretch began
        double startTempo = 120.0;
        ClockInputs clock;
        int64_t clockSamples = 0; // run by no clock yet, all under clock's inputs
        float chance = 100.0f;
        bool inputsRead = false;     // clock and chance hold values read in this stretch
        bool lastStoodStill = false; // the last piece's parameters started where the one before ended
        HostTimeline host;           // the stretch's syncs alone
    };

    /** Runs the clock over the samples the stretch has kept for it. */
    DK_COLD void catchUpClock() noexcept;
    /** Reads the clock's rates, groove and chance for a resting piece. */
    DK_COLD void readRestInputs (ClockInputs& inputs, float& chance) noexcept;

    MidiKernel& kernel;
    Rest rest; // first: a resting piece reads this and the two members below
    ParameterSource parameterSource;
    int blockLength = 0;
    uint64_t blockStamp = 0;
    // Filled when first asked for in a block (by const look-ups of the voices).
    mutable std::array<uint64_t, sampledParameters.size()> readStamps {};
    mutable std::array<const float*, sampledParameters.size()> current {};
    mutable std::array<BlockBuffer, sampledParameters.size()> constants;
    struct Spread
    {
        float value = 0.0f;
        int length = 0;
    };
    mutable std::array<Spread, sampledParameters.size()> constantSpreads {};
    bool buffersReady = false;
    ParameterBufferList* parameterBuffers = nullptr;
    ArpStage arpStage;
    PitchPolySynth synth;
    // The clock draws for a whole piece before the arpeggiator draws for its steps, and
    // each voice renders its sequencer over the piece in turn: sharing one generator, the
    // order of their draws would follow where the host cut its blocks.
    RandomSource clockRandom;
    std::array<RandomSource, PitchPolySynth::voiceCount> sequencerRandoms;
    bool prepared = false;
    bool restartPending = true;
    bool sourceSwitched = false;
};
