// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/midi/MidiVoiceEngine.h"

#include "core/kernel/MidiCurve.h"
#include "core/params/ParameterBufferList.h"
#include "engine/midi/MidiSourceSlots.h"

#include <algorithm>
#include <cmath>

// Drives the MIDI side of the pitch engine: setParameter sends each parameter index to the
// arpeggiator stage, the sequencer steps, the LFOs, the MIDI source destinations or a single
// switch. It returns false for an index that none of them own. The sampled parameters are read
// lazily: refreshParameters bumps blockStamp, and the first sampledBuffer call for a slot in that
// block reads it from parameterSource, spreading a constant into a kept buffer. Held notes go
// through the arpeggiator when it is on, and then into the synth's voice assignment. While nothing
// sounds, beginRest, then restPiece for each piece, then endRest collect the clock's samples and
// the host syncs, then replay them all at once.
MidiVoiceEngine::MidiVoiceEngine (MidiKernel& owner, ParameterBufferList* buffers, ParameterList* parameters)
    : kernel (owner), synth (buffers, parameters)
{
    arpStage.mapDefaultParameters();
    arpStage.getArpeggiator().getOutput().clearAllOnAcknowledge = false;
    // The clock draws from its own generator and the arpeggiator from the kernel's, so how the
    // host cuts its blocks does not change the order of their draws.
    arpStage.getClock().setRandomSource (clockRandom);
    arpStage.getArpeggiator().setRandomSource (owner.getRandom());
    for (int i = 0; i < PitchPolySynth::voiceCount; ++i)
        synth.getVoice (i).getSequencerStage().getSequencer().setRandomSource (sequencerRandoms[(size_t) i]);
    // Gives every generator a defined state until the kernel seeds them again.
    seedRandomSources (1);
}

void MidiVoiceEngine::seedRandomSources (uint32_t seed) noexcept
{
    // Each generator derives its seed from one shared seed and its own stream number: 2 for the
    // clock and 16 + i for voice i's sequencer, so voice 3 uses derive (seed, 19).
    clockRandom.setSeed (RandomSource::derive (seed, 2));
    for (size_t i = 0; i < sequencerRandoms.size(); ++i)
        sequencerRandoms[i].setSeed (RandomSource::derive (seed, 16 + (uint32_t) i));
}

float* MidiVoiceEngine::sampledBuffer (int parameterIndex) const noexcept
{
    // Null before the first refreshParameters, for an index out of range, or for a parameter that
    // is not sampled (slotOfIndex holds -1).
    if (! buffersReady || parameterIndex < 0 || parameterIndex >= PitchSlots::numSlots)
        return nullptr;
    const int slot = slotOfIndex[(size_t) parameterIndex];
    if (slot < 0)
        return nullptr;
    // Only the first request for a slot in a block reads it. readStamps start at 0 and blockStamp
    // is at least 1 after a refresh, so the first block always reads.
    if (readStamps[(size_t) slot] != blockStamp)
        readSlot ((size_t) slot);
    return const_cast<float*> (current[(size_t) slot]);
}

void MidiVoiceEngine::readSlot (size_t slot) const noexcept
{
    // Stamped before reading, so a slot with no source is not read again in this block.
    readStamps[slot] = blockStamp;
    ParameterValue value;
    if (parameterSource.read != nullptr)
        value = parameterSource.read (parameterSource.context, PitchSlots::index (sampledParameters[slot]));
    // A buffer from the source is pointed at as it is, without being copied.
    if (value.useBuffer && value.buffer != nullptr)
    {
        current[slot] = value.buffer;
        return;
    }
    // A held value is spread once; the block keeps it until it changes.
    float* block = constants[slot].data();
    auto& spread = constantSpreads[slot];
    // The spread is capped at the buffer's capacity: with a block of 512 and a capacity of 256,
    // only 256 samples are filled.
    const auto length = (int) std::min<int64_t> (blockLength, constants[slot].capacity);
    // Refills when the last spread was shorter than this block or held another value. A NaN value
    // never equals itself, so a NaN is spread again in every block.
    if (spread.length < length || ! (spread.value == value.value))
    {
        std::fill (block, block + length, value.value);
        spread = { value.value, length };
    }
    current[slot] = block;
}

void MidiVoiceEngine::useParameterBuffers (ParameterBufferList* buffers)
{
    parameterBuffers = buffers;
    // The voice's own buffer in parameterBuffers wins, and the sampled block is the fallback.
    // parameterBuffers is dereferenced here, so it must not be null while voices render.
    synth.setBufferLookup ({ [] (void* context, int64_t voice, int64_t index) -> float* {
                                auto* self = static_cast<MidiVoiceEngine*> (context);
                                // Voices only read their parameters; modulation writes through its own road.
                                if (const float* own = self->parameterBuffers->readBuffer ((uint64_t) voice, (uint64_t) index))
                                    return const_cast<float*> (own);
                                return self->sampledBuffer ((int) index);
                            },
                             this });
}

void MidiVoiceEngine::useSampledParameters()
{
    // The voice index is ignored: every voice reads the same sampled blocks.
    synth.setBufferLookup ({ [] (void* context, int64_t, int64_t index) -> float* {
                                return static_cast<MidiVoiceEngine*> (context)->sampledBuffer ((int) index);
                            },
                             this });
}

void MidiVoiceEngine::setParameterSources (ParameterList* parameters, ParameterBufferList* buffers)
{
    for (int i = 0; i < PitchPolySynth::voiceCount; ++i)
    {
        auto& voice = synth.getVoice (i);
        voice.setVoiceIndex (i, buffers);
        voice.setParameterList (parameters);
    }
}

void MidiVoiceEngine::prepare (double sampleRate)
{
    arpStage.prepare (sampleRate);
    synth.prepare (1, sampleRate);
    // Until prepare has run, notesChanged does nothing.
    prepared = true;
}

void MidiVoiceEngine::reset()
{
    synth.reset();
}

bool MidiVoiceEngine::setParameter (int index, float value)
{
    // lround rounds halves away from zero, so 0.4 gives 0 (off) and 0.5 gives 1 (on).
    const auto whole = (int) std::lround (value);
    const bool on = whole != 0;

    // The arpeggiator's own settings are checked first, before the ranges below.
    if (arpStage.settingKindOf (index) >= 0)
    {
        arpStage.setParameter (index, value);
        return true;
    }

    const int firstStep = PitchSlots::stepCurve (0);
    if (index >= firstStep && index <= PitchSlots::stepValue (PitchSlots::numSequencerSteps - 1))
    {
        // Step parameters come in pairs. For example, firstStep + 5 gives step 2, and the index is
        // that step's curve only if it equals stepCurve (2).
        const int step = (index - firstStep) / 2;
        if (index == PitchSlots::stepCurve (step))
            synth.setSequencerStepCurve (step, whole);
        else
            synth.setSequencerStepValue (step, value);
        return true;
    }

    using S = PitchSlot;
    for (int k = 0; k < PitchMonoSynth::numLfos; ++k)
    {
        // LFO k's parameters lie where the first LFO's do, one stride further per LFO.
        switch (PitchSlots::at (index - k * PitchSlots::lfoStride))
        {
            case S::Lfo1State: synth.setLfoState (k, on); return true;
            case S::Lfo1SyncMode: synth.setLfoSyncMode (k, whole); return true;
            // The parameter forbids triplets, so the synth is told the opposite.
            case S::Lfo1NoTriplets: synth.setLfoAllowTriplets (k, ! on); return true;
            case S::Lfo1Retrigger: synth.setLfoRetrigger (k, on); return true;
            case S::Lfo1Waveform: synth.setLfoWaveform (k, whole); return true;
            case S::Lfo1Destination1: synth.setLfoDestination (k, 0, whole); return true;
            case S::Lfo1Destination2: synth.setLfoDestination (k, 1, whole); return true;
            default: break;
        }
    }

    // MIDI source destinations: two per source.
    if (const int slot = MidiSourceSlots::slotForIndex (index); slot >= 0)
    {
        // Slots 0 to 6 are the sources' first destinations and 7 to 13 their second ones.
        synth.setMidiSourceDestination (slot, whole);
        return true;
    }

    switch (PitchSlots::at (index))
    {
        case S::SequencerDestination1: synth.setSequencerDestination (0, whole); return true;
        case S::SequencerDestination2: synth.setSequencerDestination (1, whole); return true;
        case S::ArpState:
            // Only a real change of state switches the note source, and turning it off stops the
            // arpeggiator's notes.
            if (on != arpStage.on)
            {
                arpStage.on = on;
                // The voices change their note source: whatever the old source played must
                // end, so the next assignment runs whether or not the new source changed.
                sourceSwitched = true;
                if (! on)
                    arpStage.getArpeggiator().stopAll();
            }
            // Set even when the state stays the same, so the notes run through the note road
            // again.
            kernel.midiNotesChanged = true;
            return true;
        case S::MidiPolyMode:
            synth.setPolyMode (on);
            return true;
        case S::MidiVelocity:
            synth.setVelocitySensitivity (value);
            return true;
        case S::SequencerMotionMode:
            synth.setSequencerMotionMode (whole);
            return true;
        case S::SequencerLoopMode:
            synth.setSequencerLoopMode (on);
            return true;
        case S::SequencerState:
        case S::SequencerLength:
        case S::SequencerRandomness:
            synth.setSequencerParameter (index, value);
            return true;
        default:
            return false;
    }
}

bool MidiVoiceEngine::notesChanged()
{
    if (! prepared)
        return false;

    auto& held = kernel.notesState;
    auto& arp = arpStage.getArpeggiator();
    if (arpStage.on)
    {
        // The arpeggiator reads the held notes directly. Its output takes their curves and
        // dispatch function before the sequence is rebuilt from them.
        arp.setInput (&held);
        auto& output = arp.getOutput();
        output.keyCurve = held.keyCurve;
        output.dispatchCurve = held.dispatchCurve;
        output.dispatchValueFunction = held.dispatchValueFunction;
        arp.buildSequence();
        // restartPending starts as true and is set again whenever every note is released, so the
        // first notes after silence restart the arpeggio.
        if (restartPending)
        {
            arpStage.restartArpeggio();
            restartPending = false;
        }
    }

    // When on, the voices follow the arpeggiator's output, otherwise the held notes.
    NotesState& source = arpStage.on ? static_cast<NotesState&> (arp.getOutput()) : held;
    if (sourceSwitched)
    {
        source.changed = true;
        sourceSwitched = false;
    }
    synth.assignNotes (source);

    if (held.records.empty())
    {
        restartPending = true;
        return true;
    }
    return false;
}

void MidiVoiceEngine::syncToHost (const PlayHeadValues& values, int startSample)
{
    synth.syncToHost (values, 0, startSample);
    arpStage.syncToHost (values);
}

void MidiVoiceEngine::runArpeggiator (int numSamples, int startSample, const float* syncRate, const float* freeRate,
                                      const float* groove, const float* chance)
{
    auto& clock = arpStage.getClock();
    auto& arp = arpStage.getArpeggiator();
    // A negative count becomes 0, and a count above the synth's block capacity is cut to it.
    numSamples = std::clamp (numSamples, 0, synth.getBlockCapacity());

    // The stage's tempo is the host's last valid one, never 0.
    setUpClock (syncRate != nullptr ? (double) syncRate[0] : 1.0, freeRate != nullptr ? freeRate[0] : 250.0f, groove, chance,
                arpStage.getTempo(), arpStage.isPlaying());

    // The clock runs while the arpeggiator is off, so its steps fall where they would once
    // it is switched on; only its triggers, which nobody reads then, are not written.
    clock.process (arpStage.on ? arpStage.getTriggers() : nullptr, numSamples, startSample);

    if (arpStage.on)
    {
        // The arpeggiator steps on the triggers the clock just wrote, then its output is
        // reassigned to the voices.
        arp.process (arpStage.getTriggers(), numSamples);
        synth.assignNotes (arp.getOutput());
    }
}

void MidiVoiceEngine::setUpClock (double rate, float free, const float* groove, const float* chance, double tempo, bool playing) noexcept
{
    auto& clock = arpStage.getClock();
    auto& arp = arpStage.getArpeggiator();
    // A rate of 0 or less is no grid at all: the clock then stays silent.
    const double stepsPerBeat = rate > 0.0 ? 0.25 / rate : 0.0;
    // In milliseconds: at 120 BPM and a rate of 0.25 this is 60 / 120 * 1000 * 4 * 0.25 = 500.
    const auto syncedPeriod = (float) (60.0 / tempo * 1000.0 * 4.0 * rate);

    bool hostLocked = false;
    // Free mode keeps the free rate as the period, and the clock is not locked to the host.
    float period = free;
    if (arpStage.syncMode == ArpStage::tempoSync)
    {
        period = syncedPeriod;
    }
    else if (arpStage.syncMode == ArpStage::beatSync)
    {
        period = syncedPeriod;
        // Beat sync locks the clock to the host only while the host plays.
        hostLocked = playing;
    }

    clock.setHostLocked (hostLocked);
    clock.setPeriod (period);
    clock.setStepsPerBeat (stepsPerBeat);
    arp.hostLocked = hostLocked;
    arp.freePeriod = period;
    arp.stepsPerBeat = stepsPerBeat;
    if (chance != nullptr)
        arp.chance = std::clamp ((double) chance[0], 0.0, 100.0);
    if (groove != nullptr)
        clock.setGroove ((double) ((groove[0] - 50.0f) * 2.0f / 100.0f));
}

bool MidiVoiceEngine::beginRest() noexcept
{
    // No rest while the arpeggiator is on or before the first refreshParameters.
    if (arpStage.on || ! buffersReady)
        return false;
    const int span = synth.restingSpan();
    if (span <= 0)
        return false;
    rest = {};
    rest.span = span;
    rest.syncMode = arpStage.syncMode;
    rest.startTempo = arpStage.getTempo();
    // The stretch's host timeline starts from the stage's current playing state.
    rest.host = HostTimeline::stretch (arpStage.isPlaying());
    return true;
}

bool MidiVoiceEngine::restPiece (const PlayHeadValues& heard, int numSamples, int startSample, bool parametersStill) noexcept
{
    // Following the host's beat, the clock takes each piece's position from the host, which
    // may jump anywhere: no sum of pieces stands for it.
    if (numSamples > rest.span || (rest.syncMode == ArpStage::beatSync && heard.isPlaying))
        return false;

    rest.host.sync (heard, startSample);

    // The clock's steps over pieces of one setting are those of one run over them all.
    // A run is kept to a second or so, so that waking never runs a long one at once.
    // A piece's first values are those of the piece before when neither piece had a ramp
    // move into it: the last piece's then began where the one before it ended, and so
    // does this one.
    ClockInputs inputs = rest.clock;
    float chance = rest.chance;
    // Parameters are read again unless this piece and the last one both stood still and this
    // stretch has already read them.
    if (DK_SELDOM (! (parametersStill && rest.lastStoodStill && rest.inputsRead)))
        readRestInputs (inputs, chance);
    rest.lastStoodStill = parametersStill;
    // Without a valid tempo from the host during the stretch, the tempo from when the stretch
    // began is used.
    inputs.tempo = rest.host.validTempo > 0.0 ? rest.host.validTempo : rest.startTempo;
    constexpr int64_t longestRun = 1 << 16;
    // Samples already kept run under their own inputs before new inputs take over. For example,
    // 65000 kept samples plus a piece of 1024 would pass 65536, so they run first.
    if (rest.clockSamples > 0 && (! inputs.sameAs (rest.clock) || rest.clockSamples + numSamples > longestRun))
        catchUpClock();
    rest.clock = inputs;
    rest.chance = chance;
    rest.clockSamples += numSamples;
    return true;
}

// Out of line: a resting piece whose parameters stood still, nearly every one, skips it.
void MidiVoiceEngine::readRestInputs (ClockInputs& inputs, float& chance) noexcept
{
    inputs.syncRate = blockValue (PitchSlot::ArpSyncRate);
    inputs.freeRate = blockValue (PitchSlot::ArpFreeRate);
    inputs.groove = blockValue (PitchSlot::ArpGroove);
    chance = blockValue (PitchSlot::ArpChance);
    rest.inputsRead = true;
}

void MidiVoiceEngine::catchUpClock() noexcept
{
    // Played with playing false, so the clock is never host-locked here; restPiece has already
    // refused beat-sync pieces while the host plays.
    setUpClock ((double) rest.clock.syncRate, rest.clock.freeRate, &rest.clock.groove, &rest.chance, rest.clock.tempo, false);
    // A single run over every kept sample, writing no triggers.
    arpStage.getClock().process (nullptr, (int) rest.clockSamples, 0);
    rest.clockSamples = 0;
}

void MidiVoiceEngine::endRest() noexcept
{
    if (rest.clockSamples > 0)
        catchUpClock();
    // Only a stretch that took at least one host sync hands it on.
    if (const auto& taken = rest.host; taken.generation > 0)
    {
        synth.catchUpWithHost (taken);
        arpStage.catchUpWithHost (taken.values, taken.validTempo, taken.stoppedSince (0), taken.startedSince (0));
        // The arpeggiator takes the tempo the stage now holds after catching up.
        arpStage.getArpeggiator().tempo = arpStage.getTempo();
    }
    // Clears the stretch so the next beginRest starts from nothing.
    rest = {};
}

void MidiVoiceEngine::renderAmplitudes (int numSamples)
{
    // Visits the set bits of the awake mask from the lowest up: a mask of 0b1010 visits voices 1
    // and 3.
    for (uint32_t awake = synth.awakeVoices(); awake != 0; awake &= awake - 1u)
        if (auto& voice = synth.getVoice (__builtin_ctz (awake)); voice.isVoiceActive())
            voice.renderAmplitude (numSamples);
}

void MidiVoiceEngine::modWheelChanged()
{
    synth.modWheelRamp.postTarget (MidiCurve::skew (kernel.modWheel, kernel.modWheelCurve));
}

void MidiVoiceEngine::pitchWheelChanged()
{
    synth.pitchWheelRamp.postTarget (kernel.pitchWheel);
}

void MidiVoiceEngine::postExpression (ChannelExpression::Kind kind, const MidiKernel::ChannelValues& values, float curve)
{
    auto& expression = synth.getChannelExpression();
    // Every channel gets a new target, including channels whose value did not change.
    for (int c = 0; c < MidiKernel::numChannels; ++c)
        expression.getRamp (c, kind).postTarget (MidiCurve::skew (values[(size_t) c], curve));
}

void MidiVoiceEngine::noteOffVelocityChanged()
{
    postExpression (ChannelExpression::noteOffVelocity, kernel.noteOffVelocity, kernel.noteOffVelocityCurve);
}

void MidiVoiceEngine::notePitchBendChanged()
{
    // Pitch bend is passed with a curve of 0, unlike the other kinds, which use the kernel's
    // curve.
    postExpression (ChannelExpression::pitchBend, kernel.notePitchBend, 0.0f);
}

void MidiVoiceEngine::slideChanged()
{
    postExpression (ChannelExpression::slide, kernel.slide, kernel.slideCurve);
}

void MidiVoiceEngine::pressureChanged()
{
    postExpression (ChannelExpression::pressure, kernel.pressure, kernel.pressureCurve);
}
