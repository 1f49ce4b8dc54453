// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/midi/MonoSynth.h"

#include "core/kernel/WideLoops.h"

#include <algorithm>
#include <cstring>

// Starts on note 60, the same pitch that lastPitch starts on.
MonoSynth::MonoSynth()
{
    currentNote.note = 60;
}

void MonoSynth::setVoiceIndex (int64_t index, ParameterBufferList* list)
{
    voiceIndex = index;
    parameterBuffers = list;
}

// Resizing may move or wipe any buffer, so every record of what a buffer already holds is reset
// here. These are expressionTaken, the three HeldFills and each StepSignal's known. Left as they
// were, the next block could skip writing a value into a fresh buffer that does not hold it.
void MonoSynth::setBlockCapacity (int samples)
{
    for (auto& source : sources)
        source.setCapacity (samples);
    noteBend.setCapacity (samples);
    expressionTaken = {};
    for (auto* fill : { &noteOnVelocityFill, &keyPositionFill, &dispatchFill })
        fill->forget();
    gate.buffer.setCapacity (samples);
    velocity.buffer.setCapacity (samples);
    gate.known.forget();
    velocity.known.forget();
    pitch.setCapacity (samples);
    trigger.setCapacity (samples);
    glide.setCapacity ((uint64_t) samples);
}

void MonoSynth::applyVelocitySensitivity (float sensitivity, const float* input, float* output, int numSamples) noexcept
{
    // Worked numbers, with input as velocity / 127. At sensitivity 50, x is 63.5, and an input of
    // 0.5 gives (0.5 * 63.5 + 63.5) / 127 = 0.75. Outputs run from x / 127 (at input 0) up to 1.
    const auto x = (float) (127.0 - (double) sensitivity * 1.27);
    const float reciprocal = 1.0f / 127.0f;
    for (int i = 0; i < numSamples; ++i)
        output[i] = (input[i] * (127.0f - x) + x) * reciprocal;
}

void MonoSynth::sensitiveVelocity (float sensitivity, float* output, HeldFill& fill, int count) const noexcept
{
    // When the velocity signal is known to hold one value over the first count samples, the sum is
    // done once. fill.fill then writes it only if output does not hold it already.
    if (velocity.known.holds (velocity.held, count))
    {
        // The same sum on the one value the block holds.
        float value = 0.0f;
        applyVelocitySensitivity (sensitivity, &velocity.held, &value, 1);
        fill.fill (output, count, value);
        return;
    }
    applyVelocitySensitivity (sensitivity, velocity.buffer.data(), output, count);
    // Output now holds per-sample values, so its fill no longer knows a single value.
    fill.forget();
}

// Changes must come in rising sample order; processNoteEvents makes them so. Each change
// overwrites from its sample to the block's end. Example: held 0, changes {1 at 10} and {0 at 20},
// 32 samples: 0–9 hold 0, 10–19 hold 1, 20–31 hold 0. held ends as 0 and carries into the next
// block.
void MonoSynth::fillStepBuffer (StepSignal& signal, const Change* changes, int numChanges, int numSamples) noexcept
{
    float* out = signal.buffer.data();
    if (numChanges == 0)
    {
        // No change: the buffer is rewritten only if it is not known to hold held over the block.
        signal.known.fill (out, numSamples, signal.held);
        return;
    }
    std::fill (out, out + numSamples, signal.held);
    for (int c = 0; c < numChanges; ++c)
    {
        const int from = std::clamp (changes[c].sample, 0, numSamples);
        std::fill (out + from, out + numSamples, changes[c].value);
        signal.held = changes[c].value;
    }
    signal.known.forget();
}

void MonoSynth::queueNoteEvents (const NoteRecord* events, int count)
{
    if (count <= 0)
        return;
    // The current note and channel follow the last event even when a full queue drops it.
    currentNote = events[count - 1];
    currentChannel = events[count - 1].channel;
    // A full queue drops the surplus rather than growing on the audio thread.
    for (int k = 0; k < count && numQueued < maxQueuedEvents; ++k)
        queue[(size_t) numQueued++] = events[k];
}

void MonoSynth::fillExpression (int channel, int from, int numSamples) noexcept
{
    const int length = numSamples - from;
    // With no expression block, or nothing from the start sample on, the sources keep what they
    // hold.
    if (expression == nullptr || length <= 0)
        return;

    auto copy = [&] (ChannelExpression::Kind kind, float* destination) {
        const float* values = expression->get (channel, kind);
        // A channel without data for a kind reads as zeros.
        if (values != nullptr)
            std::memcpy (destination + from, values, sizeof (float) * (size_t) length);
        else
            std::fill (destination + from, destination + numSamples, 0.0f);
    };
    // The channel's block unchanged since this voice took all of it: the copies hold it.
    const uint32_t renders = expression->renderCount (channel);
    const auto& taken = expressionTaken;
    // The five copies are skipped only from the block start, for the same channel and render
    // count, and within the length last taken.
    if (! (from == 0 && taken.channel == channel && taken.renderCount == renders && numSamples <= taken.length))
    {
        copy (ChannelExpression::noteOffVelocity, sources[noteOffVelocitySource].data());
        copy (ChannelExpression::pressure, sources[pressureSource].data());
        copy (ChannelExpression::slide, sources[slideSource].data());
        copy (ChannelExpression::pitchBend, noteBend.data());
        copy (ChannelExpression::controller75, sources[controller75Source].data());
        // Only a start-of-block copy with real pressure data is recorded. Zeros or a mid-block
        // copy leave nothing recorded, so the next block copies again.
        const bool whole = from == 0 && expression->get (channel, ChannelExpression::pressure) != nullptr;
        expressionTaken = whole ? ExpressionTaken { channel, renders, numSamples } : ExpressionTaken {};
    }

    // Velocity, key and dispatch hold over a note: written from the start, they are
    // written only when they change.
    if (from == 0)
    {
        sensitiveVelocity (velocitySensitivity, sources[noteOnVelocitySource].data(), noteOnVelocityFill, length);
        keyPositionFill.fill (sources[keyPositionSource].data(), numSamples, keyPosition);
        dispatchFill.fill (sources[dispatchSource].data(), numSamples, dispatchValue);
        return;
    }
    applyVelocitySensitivity (velocitySensitivity, velocity.buffer.data(), sources[noteOnVelocitySource].data() + from, length);
    // From an event on, the buffers no longer hold one value from their start, so their fills are
    // forgotten.
    std::fill (sources[keyPositionSource].data() + from, sources[keyPositionSource].data() + numSamples, keyPosition);
    std::fill (sources[dispatchSource].data() + from, sources[dispatchSource].data() + numSamples, dispatchValue);
    for (auto* fill : { &noteOnVelocityFill, &keyPositionFill, &dispatchFill })
        fill->forget();
}

namespace
{
// Pitch is the glide value plus the per-note bend, sample by sample. The __restrict promises that
// out does not overlap the inputs.
DK_WIDE_LOOPS void addBend (float* __restrict out, const float* values, const float* bend, int length) noexcept
{
    for (int i = 0; i < length; ++i)
        out[i] = values[i] + bend[i];
}
} // namespace

void MonoSynth::renderGlide (int length, int offset)
{
    // Length is clamped to the room left after offset, so a stretch never runs past the block
    // buffers.
    length = std::clamp (length, 0, getBlockCapacity() - offset);
    int64_t glideSamples = 0;
    if (glideOn && glideTime != nullptr)
        glideSamples = std::max<int64_t> (0, (int64_t) ((double) glideTime[0] * sampleRate * 0.001));

    // A posted target takes its ramp time here even for an empty stretch, so a note at sample 0
    // still starts its glide.
    glide.applyPendingTarget ((uint64_t) glideSamples);
    if (length == 0)
        return;

    bool changed = false;
    const float* values = glide.render ((uint64_t) length, changed);
    addBend (pitch.data() + offset, values, noteBend.data() + offset, length);
    // Kept without the bend; length is at least 1 past the early return.
    lastPitch = values[length - 1];
}

void MonoSynth::processNoteEvents (int numSamples)
{
    if (! active)
        return;
    numSamples = std::clamp (numSamples, 0, getBlockCapacity());

    // The current channel's expression fills the whole block first; each event below rewrites from
    // its own sample.
    fillExpression (currentChannel, 0, numSamples);

    int numGateChanges = 0;
    int numVelocityChanges = 0;
    int previous = 0;
    int consumed = 0;

    for (; consumed < numQueued; ++consumed)
    {
        const auto& event = queue[(size_t) consumed];
        // The queue is in offset order: the first event past the block ends this block's events.
        if (event.sampleOffset >= numSamples)
            break;

        // Events never run backwards in time within a block.
        const int at = std::max (event.sampleOffset, previous);
        const bool noteOn = event.velocity != 0;
        float v = (float) event.velocity / 127.0f;
        if (noteOn)
        {
            keyPosition = event.keyPosition;
            dispatchValue = event.dispatchValue;
        }
        else
        {
            // A note-off keeps the last velocity, so the velocity signal does not drop at release.
            v = lastVelocity;
        }

        fillExpression (event.channel, at, numSamples);

        gateChanges[(size_t) numGateChanges++] = { noteOn ? 1.0f : 0.0f, at };
        // A record seen again with the same order, such as a held note handed over once more, does
        // not fire a new trigger.
        if (noteOn && event.order != lastOrder)
        {
            trigger.data()[at] = 1.0f;
            lastOrder = event.order;
        }
        velocityChanges[(size_t) numVelocityChanges++] = { v, at };

        // The glide is rendered up to the event before the new target is posted, so the ramp
        // begins at the event's sample.
        renderGlide (at - previous, previous);
        if ((float) event.note != glide.getPendingTarget())
            glide.postTarget ((float) event.note);

        lastVelocity = v;
        previous = at;
    }

    // Later events wait for their block.
    const int left = numQueued - consumed;
    for (int k = 0; k < left; ++k)
    {
        queue[(size_t) k] = queue[(size_t) (consumed + k)];
        // Example: in a 64-sample block, an event at 100 moves to 36 for the next block.
        queue[(size_t) k].sampleOffset -= numSamples;
    }
    numQueued = left;

    if (numSamples - previous != 0)
        renderGlide (numSamples - previous, previous);

    // Gate and velocity become step buffers from their changes; held carries each one's last value
    // into the next block.
    fillStepBuffer (gate, gateChanges.data(), numGateChanges, numSamples);
    fillStepBuffer (velocity, velocityChanges.data(), numVelocityChanges, numSamples);
}
