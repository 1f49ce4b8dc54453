// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/DSPKernel.h"
#include "core/kernel/NotesState.h"
#include "core/kernel/ProcessBlock.h"
#include "core/math/LinearRamp.h"
#include "engine/midi/ExpressionBlock.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

class ParameterBufferList;

/** What a buffer is known to hold from its start: one value (by its bits) over so many
    samples, 0 while nothing is known. A held note writes the same value every block; a
    voice that knows its buffer holds it already need not write it again. */
struct HeldFill
{
    float value = 0.0f;
    int over = 0;

    bool holds (float v, int count) const noexcept { return over >= count && std::memcmp (&value, &v, sizeof (float)) == 0; }

    /** The first count samples of buffer take v, unless they hold it already. */
    void fill (float* buffer, int count, float v) noexcept
    {
        if (holds (v, count))
            return;
        std::fill (buffer, buffer + count, v);
        value = v;
        over = count;
    }

    /** The buffer was written otherwise. */
    void forget() noexcept { over = 0; }
};

/** A value that holds between changes and is written as one sample buffer per block. */
struct StepSignal
{
    float held = 0.0f;
    BlockBuffer buffer;
    /** What the buffer is known to hold from its start: a block without a change that finds
        it holding held leaves it be. */
    HeldFill known;
};

/** One MIDI voice's note handling: turns the note events handed to it into per-sample
    gate, velocity, pitch (with glide and per-note bend) and note-on trigger, plus the
    MIDI performance source buffers. Produces no audio.

    A new note glides from the previous pitch to the note over the glide time, starting at
    its event; the glide starts at note 0, so the first note of a voice glides up from the
    bottom unless the glide time is 0. */
class MonoSynth : public ProcessBlock
{
public:
    static constexpr int maxQueuedEvents = 256;

    enum Source
    {
        noteOnVelocitySource = 0,
        noteOffVelocitySource,
        keyPositionSource,
        pressureSource,
        slideSource,
        dispatchSource,
        controller75Source,
        numSources
    };

    MonoSynth();

    virtual void setVoiceIndex (int64_t index, ParameterBufferList* list);

    /** Sizes the block buffers for blocks of at most samples (1..maxBlockSize), as long
        as the host's blocks rather than the longest any host may send; before prepare,
        never on the audio thread. Longer blocks are clamped to it. */
    virtual void setBlockCapacity (int samples);
    int getBlockCapacity() const noexcept { return (int) pitch.capacity; }
    virtual bool isSilent() = 0;
    virtual void renderAmplitude (int numSamples) = 0;
    virtual void syncToHost (const PlayHeadValues&, int /*hostFlags*/, int /*startSample*/) {}
    virtual void polyModeChanged() {}
    virtual bool isActive() = 0;
    virtual void forceRelease() {}

    /** The current note becomes the last event; the events join the queue. */
    void queueNoteEvents (const NoteRecord* events, int count);

    /** Plays the queued events that fall into this block into the output buffers;
        later events stay queued, their offsets moved on by the block. */
    void processNoteEvents (int numSamples);

    /** Pitch for a stretch without events. */
    void renderGlide (int length, int offset);

    /** (input * (127 - x) + x) / 127 with x = 127 - 1.27 * sensitivity: at 100 the input
        passes, at 0 everything is 1. */
    static void applyVelocitySensitivity (float sensitivity, const float* input, float* output, int numSamples) noexcept;

    void setExpression (const ExpressionBlock* block) noexcept { expression = block; }
    void setGlideBuffer (const float* milliseconds) noexcept { glideTime = milliseconds; }

    int64_t getVoiceIndex() const noexcept { return voiceIndex; }
    int getNumQueued() const noexcept { return numQueued; }

    const float* getGate() const noexcept { return gate.buffer.data(); }
    const float* getVelocity() const noexcept { return velocity.buffer.data(); }
    const float* getPitch() const noexcept { return pitch.data(); }
    float* getPitch() noexcept { return pitch.data(); }
    const float* getTrigger() const noexcept { return trigger.data(); }
    float* getTrigger() noexcept { return trigger.data(); }
    const float* getSource (Source s) const noexcept { return sources[(size_t) s].data(); }
    float getLastPitch() const noexcept { return lastPitch; }

    NoteRecord currentNote;
    uint32_t releaseStamp = 0;
    int64_t lastOrder = 0;
    bool active = true;
    bool glideOn = true;
    int currentChannel = 0;
    float velocitySensitivity = 100.0f;

protected:
    struct Change
    {
        float value;
        int sample;
    };

    static void fillStepBuffer (StepSignal& signal, const Change* changes, int numChanges, int numSamples) noexcept;
    /** The velocity buffer's first count samples through the sensitivity into output, whose
        fill is what it is known to hold: a velocity held over them makes one value. */
    void sensitiveVelocity (float sensitivity, float* output, HeldFill& fill, int count) const noexcept;
    void fillExpression (int channel, int from, int numSamples) noexcept;

    ParameterBufferList* parameterBuffers = nullptr;
    int64_t voiceIndex = 0;
    float keyPosition = 0.0f;
    float dispatchValue = 0.0f;
    float lastVelocity = 0.0f;

    std::array<NoteRecord, maxQueuedEvents> queue {};
    int numQueued = 0;

    std::array<BlockBuffer, numSources> sources;
    HeldFill noteOnVelocityFill, keyPositionFill, dispatchFill;
    BlockBuffer noteBend;
    StepSignal gate, velocity;
    BlockBuffer pitch, trigger;

    const ExpressionBlock* expression = nullptr;
    /** The channel block this voice's expression sources last took whole, and over how many
        samples (0: none since they were written otherwise). Each voice lies apart in memory,
        and a channel at rest would otherwise be copied again by every voice every block. */
    struct ExpressionTaken
    {
        int channel = -1;
        uint32_t renderCount = 0;
        int length = 0;
    } expressionTaken;
    const float* glideTime = nullptr;
    float lastPitch = 60.0f;
    LinearRamp glide { 0.0f, (uint64_t) blockBufferStartCapacity };

    std::array<Change, maxQueuedEvents> gateChanges {}, velocityChanges {};
};
