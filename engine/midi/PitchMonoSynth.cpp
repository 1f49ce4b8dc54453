// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/midi/PitchMonoSynth.h"

#include <algorithm>
#include <cstring>

PitchMonoSynth::PitchMonoSynth()
{
    // Until the first amplitude render, the pitch copy reads as note 60.
    std::fill (pitchCopy.data(), pitchCopy.data() + pitchCopy.capacity, 60.0f);
    sequencerStage.getSequencer().bipolar = true;
    // Routes the three sequencer slots of the pitch parameters to the stage's own settings.
    sequencerStage.parameterMap = { { PitchSlots::index (PitchSlot::SequencerState), CurveSequencerStage::stateSetting },
                                    { PitchSlots::index (PitchSlot::SequencerRandomness), CurveSequencerStage::randomnessSetting },
                                    { PitchSlots::index (PitchSlot::SequencerLength), CurveSequencerStage::lengthSetting } };
    envelope.squareOutput = true;
    envelope.skipDamping = false;
    envelope.triggerStarts = false;
    envelope.attackPerSample = true;
    // Starting in release keeps a fresh voice silent until its gate opens.
    envelope.stage = DorvikDSP::ADSR::release;
    for (auto& lfo : lfos)
    {
        lfo.smoothOn = true;
        lfo.filterOn = true;
    }
}

void PitchMonoSynth::setSharedSequencerState (SharedSequencerState* state) noexcept
{
    sharedSequencer = state;
    // A null state leaves the sequencer without a shared step counter.
    sequencerStage.getSequencer().setSharedStepCounter (state != nullptr ? &state->stepCounter : nullptr);
}

void PitchMonoSynth::setBlockCapacity (int samples)
{
    MonoSynth::setBlockCapacity (samples);
    // The capacity before resizing is taken from amplitude. The pitch copy is refilled with 60
    // only when its capacity changes, so a same-size call keeps its contents.
    const int previous = (int) amplitude.capacity;
    for (auto* b : { &amplitude, &pitchCopy, &sequencerOutput, &velocityAmplitude })
        b->setCapacity (samples);
    velocityAmplitudeFill.forget();
    // The idle sequencer's silence must be written again into the resized buffer.
    sequencerSilent = 0;
    for (auto& output : lfoOutputs)
        output.setCapacity (samples);
    if (pitchCopy.capacity != previous)
        std::fill (pitchCopy.data(), pitchCopy.data() + pitchCopy.capacity, 60.0f);

    // Bound modulation destinations write to the fine buffer; they follow it.
    const float* oldFine = fine.data();
    fine.setCapacity (samples);
    // Modulation destinations hold the fine buffer's address. If resizing moved it, they are
    // repointed; otherwise they would write to the old memory.
    if (fine.data() != oldFine)
        modulation.moveDirectBuffer (oldFine, fine.data());

    sequencerStage.setBlockCapacity (samples);
    for (auto& lfo : lfos)
        lfo.setBlockCapacity (samples);
}

void PitchMonoSynth::setSharedFineBuffers (std::array<float*, 4> shared) noexcept
{
    // A slot set for the first time (still null) moves nothing; only a changed, earlier address is
    // repointed.
    for (size_t k = 0; k < shared.size(); ++k)
        if (sharedFine[k] != nullptr && sharedFine[k] != shared[k])
            modulation.moveDirectBuffer (sharedFine[k], shared[k]);
    sharedFine = shared;
}

void PitchMonoSynth::prepare (int numChannels, double newSampleRate)
{
    MonoSynth::prepare (numChannels, newSampleRate);
    envelope.prepare (1, newSampleRate);
    for (auto& lfo : lfos)
        lfo.prepare (1, newSampleRate);
    sequencerStage.prepare (newSampleRate);
    // Targets are resolved once. This needs the fine buffer and the parameter buffers already set.
    if (! modulation.areTargetsResolved())
        resolveModulationTargets();
    // A silent voice clears its buffers now rather than in the first block.
    isActive();
}

void PitchMonoSynth::reset()
{
    envelope.reset();
    const int capacity = getBlockCapacity();
    std::fill (amplitude.data(), amplitude.data() + capacity, 0.0f);
    numQueued = 0;
    // Buffers are zeroed over the whole capacity. held is zeroed and known forgotten, so the next
    // fillStepBuffer writes the buffers again.
    std::fill (pitch.data(), pitch.data() + capacity, 0.0f);
    std::fill (trigger.data(), trigger.data() + capacity, 0.0f);
    std::fill (gate.buffer.data(), gate.buffer.data() + capacity, 0.0f);
    std::fill (velocity.buffer.data(), velocity.buffer.data() + capacity, 0.0f);
    gate.held = 0.0f;
    velocity.held = 0.0f;
    gate.known.forget();
    velocity.known.forget();
    currentNote.velocity = 0;
}

void PitchMonoSynth::syncToHost (const PlayHeadValues& values, int, int startSample)
{
    hostStartSample = startSample;
    // Only a positive tempo moves the tempo phase; a host reporting 0 keeps the last one.
    for (auto& lfo : lfos)
    {
        auto& phasor = lfo.tempoPhasor;
        if (values.tempo > 0.0)
            phasor.beatsPerSecond = values.tempo / 60.0;
        phasor.playing = values.isPlaying;
        // Host position in beats at this block's start sample. Example: 120 BPM gives 2 beats per
        // second; at 48000 Hz with startSample 24000, that is 1 beat plus the song position. A
        // negative song position counts as 0.
        phasor.hostPosition = phasor.beatsPerSecond / sampleRate * (double) startSample + std::max (values.ppqPosition, 0.0);
    }
}

void PitchMonoSynth::catchUpWithHost (const HostTimeline& host) noexcept
{
    // Same generation: this voice already followed the host up to now.
    if (hostGeneration == host.generation)
        return;
    // The blocks this voice sat out may have ended on a tempo of 0: the LFOs take the
    // last positive one, as they would have had they followed every block.
    auto values = host.values;
    values.tempo = host.positiveTempo;
    syncToHost (values, 0, host.startSample);
    // The sequencer gets the reported values, and whether the host stopped or started since this
    // voice's generation. That generation is updated only afterwards, so these queries see the old
    // one.
    sequencerStage.catchUpWithHost (host.values, host.validTempo, host.stoppedSince (hostGeneration),
                                    host.startedSince (hostGeneration));
    hostGeneration = host.generation;
}

void PitchMonoSynth::renderLfo (int numSamples, int k)
{
    numSamples = std::clamp (numSamples, 0, getBlockCapacity());
    const auto p = lfoParameters (k);
    // k picks both the LFO and its output buffer; numSamples is clamped to the block capacity.
    lfos[(size_t) k].process (lfoOutputs[(size_t) k].data(), numSamples, 0, &p);
}

void PitchMonoSynth::renderLfoPair (int numSamples)
{
    numSamples = std::clamp (numSamples, 0, getBlockCapacity());
    const auto first = lfoParameters (0), second = lfoParameters (1);
    // Both LFOs render in one call, each with its own parameters.
    DorvikDSP::Lfo2::processPair (lfos[0], lfos[1], lfoOutputs[0].data(), lfoOutputs[1].data(), numSamples, 0, first, second);
}

DorvikDSP::Lfo2Parameters PitchMonoSynth::lfoParameters (int k) noexcept
{
    DorvikDSP::Lfo2Parameters p;
    // Each rate gets a constant, then the buffer of LFO k's slot. The trigger is the voice's
    // note-on trigger buffer; scale and offset stay 0.
    p.freeRate.setConstant (1.0f);
    p.freeRate.setBuffer (parameterBuffer (PitchSlots::lfo (k, PitchSlot::Lfo1FreeRate)));
    p.syncRate.setConstant (0.5f);
    p.syncRate.setBuffer (parameterBuffer (PitchSlots::lfo (k, PitchSlot::Lfo1SyncRate)));
    p.timeOffset.setBuffer (parameterBuffer (PitchSlots::lfo (k, PitchSlot::Lfo1TimeOffset)));
    p.trigger = trigger.data();
    p.scale.setConstant (0.0f);
    p.offset.setConstant (0.0f);
    p.timeShape.setBuffer (parameterBuffer (PitchSlots::lfo (k, PitchSlot::Lfo1TimeShape)));
    p.smooth.setBuffer (parameterBuffer (PitchSlots::lfo (k, PitchSlot::Lfo1Smooth)));
    return p;
}

bool PitchMonoSynth::isSilent()
{
    // Silent only when the envelope level is exactly 0.
    return envelope.getLevel() == 0.0f;
}

void PitchMonoSynth::forceRelease()
{
    // Moves the envelope to release at once, whatever the gate holds.
    envelope.stage = DorvikDSP::ADSR::release;
}

void PitchMonoSynth::renderAmplitude (int numSamples)
{
    // An inactive voice leaves its amplitude and pitch copy as they were.
    if (! voiceActive)
        return;
    numSamples = std::clamp (numSamples, 0, getBlockCapacity());

    // Velocity passes through the amplitude's own sensitivity. Its fill lets a held velocity skip
    // rewriting the buffer.
    sensitiveVelocity (amplitudeVelocitySensitivity, velocityAmplitude.data(), velocityAmplitudeFill, numSamples);

    DorvikDSP::ADSRParameters times;
    auto bind = [this] (ParameterValue& value, int64_t index, float fallback) {
        value.setConstant (fallback);
        value.setBuffer (parameterBuffer (index));
    };
    bind (times.attackMs, PitchSlots::index (PitchSlot::MidiAttack), 0.0f);
    bind (times.decayMs, PitchSlots::index (PitchSlot::MidiDecay), 0.0f);
    bind (times.sustain, PitchSlots::index (PitchSlot::MidiSustain), 1.0f);
    bind (times.releaseMs, PitchSlots::index (PitchSlot::MidiRelease), 0.0f);

    // What the block's gate and velocity are known to hold spares the envelope a look at them.
    envelope.inputsHeldOver = std::min (gate.known.over, velocityAmplitudeFill.over);
    envelope.process (amplitude.data(), numSamples, gate.buffer.data(), velocityAmplitude.data(), trigger.data(), &times);
    // The pitch copy takes this block's pitch after the envelope has run.
    std::memcpy (pitchCopy.data(), pitch.data(), sizeof (float) * (size_t) numSamples);
}

void PitchMonoSynth::renderSequencer (int numSamples)
{
    numSamples = std::clamp (numSamples, 0, getBlockCapacity());
    float* out = sequencerOutput.data();
    // An idle sequencer's silence is written once, not every block.
    if (! sequencerStage.on && sequencerSilent >= numSamples)
        return;
    std::fill (out, out + numSamples, 0.0f);
    sequencerSilent = sequencerStage.on ? 0 : numSamples;
    if (! sequencerStage.on)
        return;

    // The stage zeroes its output argument; the voice renders into the same buffer after.
    const float* stepsPerBeat = parameterBuffer (PitchSlots::index (PitchSlot::SequencerStepsPerBeat));
    sequencerStage.process (out, numSamples, hostStartSample, stepsPerBeat);

    auto& sequencer = sequencerStage.getSequencer();
    const float* levels = sequencerStage.getLevels();
    const float* randomness = parameterBuffer (PitchSlots::index (PitchSlot::SequencerRandomness));

    // Host-locked: the stage's own triggers step the sequence.
    if (sequencerStage.hostLocked == 1)
    {
        sequencer.render (sequencerStage.getTriggers(), levels, randomness, out, numSamples);
        return;
    }

    if (sequencerStage.getMotionMode() != 3)
    {
        // Other motion modes than 3 step on the voice's note-on triggers.
        sequencer.render (trigger.data(), levels, randomness, out, numSamples);
        return;
    }

    // Note Reset: the sequence starts again wherever the gate rises.
    const float* gateValues = gate.buffer.data();
    int from = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        // A rise needs the gate exactly at 1 after a closed gate. previousGate lasts across
        // blocks, so a rise at sample 0 counts. Example, rises at 10 and 40 in 64 samples: render
        // 0–9, restart, render 10–39, restart, render 40–63.
        const bool rises = gateValues[i] == 1.0f && ! sequencerStage.previousGate;
        sequencerStage.previousGate = gateValues[i] != 0.0f;
        if (! rises)
            continue;
        if (i > from)
            sequencer.render (trigger.data() + from, levels + from, randomness != nullptr ? randomness + from : nullptr, out + from, i - from);
        sequencer.restart();
        from = i;
    }
    if (numSamples > from)
        sequencer.render (trigger.data() + from, levels + from, randomness != nullptr ? randomness + from : nullptr, out + from, numSamples - from);
}

void PitchMonoSynth::resolveModulationTargets()
{
    // Binds the modulation targets to this voice's fine buffer and the four shared ones.
    modulation.resolveTargets (parameterList, parameterBuffers, voiceIndex, fine.data(), sharedFine);
}

void PitchMonoSynth::applyMidiModulation (int numSamples)
{
    numSamples = std::clamp (numSamples, 0, getBlockCapacity());
    // The fine buffer is zeroed first each block; the MIDI sources and then the sequencer apply
    // onto it.
    std::fill (fine.data(), fine.data() + numSamples, 0.0f);
    // Only the voice whose index matches the leading voice passes leading on.
    const bool leading = leadingVoice == voiceIndex;
    std::array<const float*, VoiceModulation::numMidiSources> midiSources {};
    midiSources[MidiSourceSlots::modWheel] = modWheel;
    midiSources[MidiSourceSlots::keyboard] = getSource (keyPositionSource);
    midiSources[MidiSourceSlots::slide] = getSource (slideSource);
    midiSources[MidiSourceSlots::pressure] = getSource (pressureSource);
    midiSources[MidiSourceSlots::noteOnVelocity] = getSource (noteOnVelocitySource);
    midiSources[MidiSourceSlots::noteOffVelocity] = getSource (noteOffVelocitySource);
    midiSources[MidiSourceSlots::dispatch] = getSource (dispatchSource);
    modulation.applyMidiSources (numSamples, midiSources, buffers, voiceIndex, leading);
    modulation.applySequencer (numSamples, getSequencerOutput(), buffers, voiceIndex, leading);
}

void PitchMonoSynth::applyLfoModulation (int numSamples, int k, std::array<ModulationMemo, 2>* memos)
{
    numSamples = std::clamp (numSamples, 0, getBlockCapacity());
    // LFO k's output modulates with the same leading-voice test; memos passes straight through.
    modulation.applyLfo (numSamples, k, lfoOutputs[(size_t) k].data(), buffers, voiceIndex, leadingVoice == voiceIndex, memos);
}
