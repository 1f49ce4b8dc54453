// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/midi/PitchPolySynth.h"

#include <algorithm>
#include <cstring>

// Binds every voice to what the poly synth shares: the parameter list, the shared sequencer state,
// the four shared fine-tune targets and the mod wheel block, with voice 0 as the first leading
// voice.
PitchPolySynth::PitchPolySynth (ParameterBufferList* list, ParameterList* parameters)
    : PolySynth<PitchMonoSynth> (list), parameterList (parameters)
{
    matchingRule = matchByOrder;
    for (auto& v : voices)
        v->setParameterList (parameters);
    // setBlockCapacity hands these pointers out again after it resizes the buffers, so voices
    // never keep pointers taken before a resize.
    const std::array<float*, 4> fine { sharedFine[0].data(), sharedFine[1].data(), sharedFine[2].data(), sharedFine[3].data() };
    for (auto& v : voices)
    {
        v->setSharedSequencerState (&sharedSequencer);
        v->setSharedFineBuffers (fine);
        v->setLeadingVoice (0);
        v->setModWheelBuffer (modWheelBuffer.data());
    }
}

void PitchPolySynth::setBlockCapacity (int samples)
{
    PolySynth<PitchMonoSynth>::setBlockCapacity (samples);
    for (auto& fine : sharedFine)
        fine.setCapacity (samples);
    // After a resize the shared blocks are not known to hold zeros, so every silent span restarts
    // at 0 and the next render clears or copies them in full.
    sharedFineSilent = 0;
    sharedSequencer.output.setCapacity (samples);
    sharedSequencerSilent = 0;
    // With nothing counted as taken, the next render takes both wheels again, whether or not their
    // ramps moved.
    modWheelTaken = pitchBendTaken = 0;
    for (auto& state : lfoStates)
    {
        state.output.setCapacity (samples);
        for (auto& memo : state.memos)
            memo.setCapacity (samples);
    }
    const std::array<float*, 4> fine { sharedFine[0].data(), sharedFine[1].data(), sharedFine[2].data(), sharedFine[3].data() };
    for (auto& v : voices)
    {
        v->setSharedFineBuffers (fine);
        v->setModWheelBuffer (modWheelBuffer.data());
    }
}

void PitchPolySynth::setBufferLookup (VoiceBufferLookup lookup) noexcept
{
    for (auto& v : voices)
        v->setBufferLookup (lookup);
}

// The host flags are ignored; only the shared timeline advances here, and each voice catches up
// with it lazily, just before it runs an LFO or sequencer.
void PitchPolySynth::syncToHost (const PlayHeadValues& values, int, int startSample)
{
    host.sync (values, startSample);
}

void PitchPolySynth::render (int numSamples)
{
    // Every buffer below holds at most getBlockCapacity() samples, so a longer or negative request
    // is clamped, and 0 renders nothing.
    numSamples = std::clamp (numSamples, 0, getBlockCapacity());
    // A wheel at rest leaves its ramp's samples as they were: the blocks taken from it
    // already hold them, over as many samples as were taken.
    bool changed = false;
    // A new wheel target glides over 20 ms worth of samples: 960 at 48 kHz.
    modWheelRamp.applyPendingTarget ((uint64_t) (sampleRate * 0.02));
    const float* mod = modWheelRamp.render ((uint64_t) numSamples, changed);
    if (changed || numSamples > modWheelTaken)
        takeModWheel (mod, numSamples);

    changed = false;
    // The pitch wheel glides over 45 ms: 2160 samples at 48 kHz.
    pitchWheelRamp.applyPendingTarget ((uint64_t) (sampleRate * 0.045));
    const float* wheel = pitchWheelRamp.render ((uint64_t) numSamples, changed);
    // pitchBend holds the wheel times the range, so a changed range also forces a retake even when
    // the wheel rests.
    if (changed || numSamples > pitchBendTaken || ! (pitchBendRange == pitchBendTakenRange))
        takePitchBend (wheel, numSamples);

    // renderNotes reads the glide time from voice 0's buffer of the glide parameter for the block.
    glideBuffer = voices[0]->parameterBuffer (PitchSlots::index (PitchSlot::MidiGlide));
    renderNotes (numSamples);

    // A negative latestVoice keeps the previous leading voice.
    if (latestVoice >= 0)
        leadingVoice = latestVoice;

    // Only modulation writes the shared fine-tune targets: where none ran since they were
    // cleared, they still hold silence.
    if (sharedFineWritten || numSamples > sharedFineSilent)
        clearSharedFine (numSamples);

    // In the beat-following motion modes every voice reads voice 0's sequencer of the
    // previous block where it lies in the shared block, which is refreshed only after all
    // voices applied theirs: no voice needs a copy of its own.
    const bool shared = motionMode < 2;
    // Each voice learns a new leading voice after its own modulation, as before it.
    const bool leaderChanged = leadingVoice != voicesLeadingVoice;
    // Recorded before the loop, so leaderChanged is true for exactly one block per change and each
    // voice is told once.
    voicesLeadingVoice = leadingVoice;
    // A voice asleep (inactive, see isAwake) that neither leads, nor runs the shared
    // sequencer, nor feeds an LFO read by silent voices has nothing to do here, and its
    // state is not touched.
    const bool sleepersIdle = ! leaderChanged && shared && ! (lfoReadsSilentVoices && lfoRunsEveryVoice);
    // Example: awake voices 2 and 5, leading voice 3: the mask is 0b100100 | 1 | 0b1000 =
    // 0b101101, visiting voices 0, 2, 3 and 5. Outside the shared modes sleepersIdle is false, so
    // every voice is visited.
    const uint32_t visited = sleepersIdle ? (awakeVoices() | 1u | (1u << leadingVoice)) : allVoices;
    for (uint32_t visit = visited; visit != 0; visit &= visit - 1u)
    {
        // The lowest set bit picks the voice and the loop step clears it, so voices run in
        // ascending order and voice 0 always runs first.
        const int i = __builtin_ctz (visit);
        auto& v = *voices[(size_t) i];
        if (! isUnheard (i))
        {
            // Any voice's modulation may write the shared targets, so one run marks them written
            // and the next block clears them.
            v.applyMidiModulation (numSamples);
            sharedFineWritten = true;
        }
        if (leaderChanged)
            v.setLeadingVoice (leadingVoice);
        // In the shared modes only voice 0 runs its sequencer; the others read the copy refreshed
        // below.
        if (! shared || i == 0)
        {
            if (v.getSequencerStage().on)
                v.catchUpWithHost (host);
            v.renderSequencer (numSamples);
        }
    }
    if (shared)
    {
        // Voice 0's silence need not be copied again over a copy of it.
        const bool silent = voices[0]->isSequencerSilentOver (numSamples);
        // The copy is skipped only when voice 0 is silent and the shared block already holds zeros
        // over at least numSamples.
        if (! silent || sharedSequencerSilent < numSamples)
            std::memcpy (sharedSequencer.output.data(), voices[0]->getSequencerOutput(), sizeof (float) * (size_t) numSamples);
        // Example: voice 0 silent, shared block silent over 64, a 32-sample block: the span stays
        // 64. Any sound from voice 0 resets it to 0.
        sharedSequencerSilent = silent ? std::max (sharedSequencerSilent, numSamples) : 0;
    }
    // Voices are told only when the mode flips between shared and free.
    if (shared != voicesReadSharedSequencer)
        tellSharedSequencer (shared);
}

// Any awake voice, running LFO, written shared target, free motion mode, pending leader, mode or
// glide change, or running sequencer of voice 0 makes the span 0.
int PitchPolySynth::restingSpan() noexcept
{
    // The motion modes that do not share voice 0's sequencer visit every voice each block.
    if (awake != 0 || lfoReadsSilentVoices || sharedFineWritten || motionMode >= 2 || ! voicesReadSharedSequencer
        || leadingVoice != voicesLeadingVoice || glideBuffer != voicesGlideBuffer)
        return 0;
    auto& first = *voices[0];
    if (first.getSequencerStage().on || ! isUnheard (0) || ! isUnheard (leadingVoice))
        return 0;
    if (! modWheelRamp.isResting() || ! pitchWheelRamp.isResting() || ! (pitchBendRange == pitchBendTakenRange))
        return 0;
    // Otherwise the span is the shortest stretch over which every block is known to stay as it is,
    // e.g. wheel 64, bend 64, fine 32, sequencers 64 and expression 128 give 32.
    return std::max (0, std::min ({ modWheelTaken, pitchBendTaken, sharedFineSilent, sharedSequencerSilent, first.sequencerSilentSpan(),
                                    channelExpression.restingLength() }));
}

void PitchPolySynth::takeModWheel (const float* mod, int numSamples) noexcept
{
    // The ramp's samples are copied so that later blocks may reuse them while the ramp rests.
    std::memcpy (modWheelBuffer.data(), mod, sizeof (float) * (size_t) numSamples);
    modWheelTaken = numSamples;
}

void PitchPolySynth::takePitchBend (const float* wheel, int numSamples) noexcept
{
    // Example: wheel 0.5 with a range of 2 gives a bend of 1.0.
    for (int i = 0; i < numSamples; ++i)
        pitchBend.data()[i] = wheel[i] * pitchBendRange;
    pitchBendTaken = numSamples;
    pitchBendTakenRange = pitchBendRange;
}

void PitchPolySynth::clearSharedFine (int numSamples) noexcept
{
    // All four targets are zeroed over the block, which also makes that span known to be silent.
    for (auto& fine : sharedFine)
        std::fill (fine.data(), fine.data() + numSamples, 0.0f);
    sharedFineSilent = numSamples;
    sharedFineWritten = false;
}

void PitchPolySynth::tellSharedSequencer (bool shared) noexcept
{
    // Voice 0 is never told, so it keeps reading its own block, which is the one copied into the
    // shared block.
    for (int i = 1; i < voiceCount; ++i)
        voices[(size_t) i]->readSharedSequencer (shared);
    voicesReadSharedSequencer = shared;
}

void PitchPolySynth::setSequencerMotionMode (int mode)
{
    // Each stage takes motion and loop mode together, so either setter passes the other's stored
    // value.
    motionMode = mode;
    for (auto& v : voices)
        v->getSequencerStage().setModes (motionMode, loopMode);
}

void PitchPolySynth::setSequencerLoopMode (bool on)
{
    loopMode = on;
    for (auto& v : voices)
        v->getSequencerStage().setModes (motionMode, loopMode);
}

void PitchPolySynth::setSequencerStepValue (int step, float value)
{
    for (auto& v : voices)
        v->getSequencerStage().setStepValue (step, value);
}

void PitchPolySynth::setSequencerStepCurve (int step, int curve)
{
    for (auto& v : voices)
        v->getSequencerStage().setStepCurve (step, curve);
}

void PitchPolySynth::setSequencerParameter (int64_t parameterIndex, float value)
{
    for (auto& v : voices)
        v->getSequencerStage().setParameter (parameterIndex, value);
}

void PitchPolySynth::setVelocitySensitivity (float percent)
{
    for (auto& v : voices)
        v->amplitudeVelocitySensitivity = percent;
}

void PitchPolySynth::lfoSettingsChanged() noexcept
{
    lfoReadsSilentVoices = false;
    lfoRunsEveryVoice = false;
    for (const auto& state : lfoStates)
    {
        // Any LFO that is on makes a silent voice's targets possibly read; one that is on with
        // per-voice retrigger runs in every voice.
        lfoReadsSilentVoices = lfoReadsSilentVoices || state.on;
        lfoRunsEveryVoice = lfoRunsEveryVoice || (state.on && state.perVoiceRetrigger);
    }
}

PitchMonoSynth& PitchPolySynth::displayedSequencerVoice() noexcept
{
    // Matches render: the modes below 2 share voice 0's sequencer, the others show the leading
    // voice's own.
    return motionMode <= 1 ? *voices[0] : *voices[(size_t) leadingVoice];
}

float PitchPolySynth::sequencerValue()
{
    return displayedSequencerVoice().getSequencerStage().getSequencer().getLastOutput();
}

double PitchPolySynth::sequencerPosition()
{
    auto& sequencer = displayedSequencerVoice().getSequencerStage().getSequencer();
    // Example: step 3 at phase 0.25 reads as 3.25.
    return (double) sequencer.getCurrentStep() + sequencer.getPhase();
}

void PitchPolySynth::renderLfos (int numSamples)
{
    numSamples = std::clamp (numSamples, 0, getBlockCapacity());
    const auto bytes = sizeof (float) * (size_t) numSamples;
    // With no LFO on, only the meters are reset; no voice is visited.
    if (! lfoReadsSilentVoices)
    {
        for (auto& state : lfoStates)
            state.meter = 0.0f;
        return;
    }
    // A result is kept for the voices of one block only.
    for (auto& state : lfoStates)
        for (auto& memo : state.memos)
            memo.forget();
    static_assert (PitchMonoSynth::numLfos == 2, "the LFOs render as a pair");
    // A voice runs LFO k itself when it is on and either retriggers per voice or the voice is
    // voice 0, which feeds the shared output.
    const auto rendersOwn = [this] (int i, int k) {
        const auto& state = lfoStates[(size_t) k];
        return state.on && (state.perVoiceRetrigger || i == 0);
    };
    for (int i = 0; i < voiceCount; ++i)
    {
        auto& v = *voices[(size_t) i];
        const bool unheard = isUnheard (i);
        // A voice running both LFOs runs them side by side, unless LFO 2 modulates LFO 1's
        // settings: then LFO 1 must wait for that modulation, as below.
        const bool paired = ! lfo2ModulatesLfo1 && rendersOwn (i, 0) && rendersOwn (i, 1);
        if (paired)
        {
            v.catchUpWithHost (host);
            v.renderLfoPair (numSamples);
        }
        // LFO 2 goes first, so its modulation of LFO 1's settings is applied before LFO 1 renders.
        for (int k = PitchMonoSynth::numLfos - 1; k >= 0; --k)
        {
            auto& state = lfoStates[(size_t) k];
            if (! state.on)
            {
                state.meter = 0.0f;
                continue;
            }
            // Only a voice about to render its own LFO needs the host's tempo and transport first.
            if (state.perVoiceRetrigger || i == 0)
                v.catchUpWithHost (host);
            if (state.perVoiceRetrigger)
            {
                if (! paired)
                    v.renderLfo (numSamples, k);
            }
            else if (i == 0)
            {
                if (! paired)
                    v.renderLfo (numSamples, k);
                // Voice 0 publishes its output for the voices that do not run their own.
                std::memcpy (state.output.data(), v.getLfoOutput (k), bytes);
            }
            else if (! unheard || i == leadingVoice)
            {
                // The leading voice's LFO is the one shown, silent or not.
                std::memcpy (v.getLfoOutput (k), state.output.data(), bytes);
            }
            else
            {
                // An unheard voice that does not lead neither copies nor applies the shared
                // output.
                continue;
            }
            // The meter takes the first sample of the block's output.
            if (i == leadingVoice)
                state.meter = v.getLfoOutput (k)[0];
            if (! unheard)
            {
                // The memos let later voices reuse a slot's result computed for an earlier voice
                // in this block.
                v.applyLfoModulation (numSamples, k, &state.memos);
                sharedFineWritten = true;
            }
        }
    }
}

void PitchPolySynth::setLfoState (int k, bool on)
{
    if (! on)
        for (auto& v : voices)
        {
            v->getLfo (k).reset();
            // The whole capacity is zeroed, not just one block, so any later read finds silence.
            std::fill (v->getLfoOutput (k), v->getLfoOutput (k) + getBlockCapacity(), 0.0f);
        }
    lfoStates[(size_t) k].on = on;
    lfoSettingsChanged();
}

void PitchPolySynth::setLfoSyncMode (int k, int mode)
{
    for (auto& v : voices)
        v->getLfo (k).syncMode = mode;
}

void PitchPolySynth::setLfoAllowTriplets (int k, bool allow)
{
    for (auto& v : voices)
        v->getLfo (k).allowTriplets = allow;
}

void PitchPolySynth::setLfoRetrigger (int k, bool on)
{
    lfoStates[(size_t) k].perVoiceRetrigger = on;
    lfoSettingsChanged();
    for (auto& v : voices)
    {
        // Both phasors take the setting, so retriggering holds in free and tempo-synced modes
        // alike.
        v->getLfo (k).freePhasor.setRetrigger (on);
        v->getLfo (k).tempoPhasor.setRetrigger (on);
    }
}

void PitchPolySynth::setLfoWaveform (int k, int waveform)
{
    // Waveforms 0, 5 and any unlisted value keep shape 0; 5 differs only in selecting the random
    // wave mode below.
    int shape = 0;
    switch (waveform)
    {
        case 1: shape = 2; break;
        case 2: shape = 3; break;
        case 3: shape = 6; break;
        case 4: shape = 4; break;
        default: break;
    }
    for (auto& v : voices)
    {
        auto& lfo = v->getLfo (k);
        lfo.oscillator.shape = shape;
        lfo.waveMode = waveform == 5 ? DorvikDSP::Lfo2::randomWave : DorvikDSP::Lfo2::oscillatorWave;
    }
}

void PitchPolySynth::setMidiSourceDestination (int slot, int destination)
{
    for (auto& v : voices)
        v->getModulation().setMidiSourceDestination (slot, destination);
}

void PitchPolySynth::setLfoDestination (int k, int slot, int destination)
{
    for (auto& v : voices)
        v->getModulation().setLfoDestination (k, slot, destination);
    // Only LFO 2's two slots are tracked, to decide in renderLfos whether LFO 1 must wait for LFO
    // 2.
    if (k == 1 && slot >= 0 && slot < 2)
    {
        const auto& targets = voices[0]->getModulation().getDestinations (lfo2Destinations);
        // Destination 0 and indices out of range never count; a destination counts when its name
        // starts with "Lfo1".
        lfo2Targets[(size_t) slot] = destination > 0 && destination < (int) targets.size()
                                     && targets[(size_t) destination].name.compare (0, 4, "Lfo1") == 0;
        lfo2ModulatesLfo1 = lfo2Targets[0] || lfo2Targets[1];
    }
}

void PitchPolySynth::setSequencerDestination (int slot, int destination)
{
    for (auto& v : voices)
        v->getModulation().setSequencerDestination (slot, destination);
}
