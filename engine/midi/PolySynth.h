// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/CodePlacement.h"
#include "core/kernel/DSPKernel.h"
#include "core/kernel/NotesState.h"
#include "core/kernel/ProcessBlock.h"
#include "core/math/LinearRamp.h"
#include "dsp/ChannelExpression.h"
#include "engine/midi/ExpressionBlock.h"
#include "engine/midi/ReleaseCounter.h"

#include <algorithm>
#include <array>
#include <memory>

class ParameterBufferList;

/** Eleven voices and the assignment of held notes to them, in poly or mono mode, with
    voice stealing that keeps three voices free for new notes. Also smooths the mod wheel
    and pitch wheel and owns the per-channel expression ramps. */
template <typename Voice>
class PolySynth : public ProcessBlock
{
public:
    static constexpr int voiceCount = 11;

    /** How a held note finds the voice that already plays it. */
    enum MatchingRule
    {
        matchByNote = 0,
        matchByOrder = 1
    };

    explicit PolySynth (ParameterBufferList* list)
        : parameterBuffers (list)
    {
        for (int i = 0; i < voiceCount; ++i)
        {
            voices[(size_t) i] = std::make_unique<Voice>();
            voices[(size_t) i]->setVoiceIndex (i, list);
        }
    }

    void prepare (int numChannels, double newSampleRate) override
    {
        ProcessBlock::prepare (numChannels, newSampleRate);
        for (auto& v : voices)
        {
            v->prepare (numChannels, newSampleRate);
            v->setExpression (&expressionBlock);
        }
        channelExpression.setSampleRate (newSampleRate);
        awake = allVoices;
    }

    void reset() override
    {
        for (auto& v : voices)
            v->reset();
        awake = allVoices;
    }

    /** False for a voice known to be silent and inactive until it is given a note: a
        block need not look at it (each voice lies apart in memory). */
    bool isAwake (int index) const noexcept { return ((awake >> index) & 1u) != 0; }
    /** Bit i: isAwake (i). */
    uint32_t awakeVoices() const noexcept { return awake; }

    /** Sizes every block buffer, the voices' too, for blocks of at most samples; before
        prepare, never on the audio thread. */
    virtual void setBlockCapacity (int samples)
    {
        pitchBend.setCapacity (samples);
        modWheelBuffer.setCapacity (samples);
        modWheelRamp.setCapacity ((uint64_t) samples);
        pitchWheelRamp.setCapacity ((uint64_t) samples);
        channelExpression.setBlockCapacity (samples);
        for (auto& v : voices)
            v->setBlockCapacity (samples);
    }

    int getBlockCapacity() const noexcept { return (int) pitchBend.capacity; }

    virtual void syncToHost (const PlayHeadValues& values, int hostFlags, int startSample)
    {
        for (auto& v : voices)
            v->syncToHost (values, hostFlags, startSample);
    }

    /** The note handling of every voice for one block. */
    virtual void render (int numSamples) { renderNotes (numSamples); }

    /** Hands the held notes to the voices; nothing unless they changed. */
    void assignNotes (NotesState& notes)
    {
        if (! notes.changed)
            return;

        if (polyMode)
            assignPoly (notes);
        else
            assignMono (notes);
        // Any voice may have been given a note: each is looked at once more.
        awake = allVoices;

        int latest = -1;
        int64_t latestOrder = 0;
        for (int i = 0; i < voiceCount; ++i)
        {
            const auto& note = voices[(size_t) i]->currentNote;
            if (note.velocity != 0 && note.order > latestOrder)
            {
                latestOrder = note.order;
                latest = i;
            }
        }
        if (latest >= 0)
            latestVoice = latest;

        notes.clearChanged();
    }

    /** Switches between poly and mono; leaving poly ends the notes of every voice but
        the first. */
    void setPolyMode (bool on)
    {
        if (on == polyMode)
            return;
        polyMode = on;
        awake = allVoices;
        for (int i = 1; i < voiceCount; ++i)
            if (voices[(size_t) i]->currentNote.velocity > 0)
                endNote (*voices[(size_t) i]);
        for (auto& v : voices)
            v->polyModeChanged();
    }

    Voice& getVoice (int index) noexcept { return *voices[(size_t) index]; }
    int getLatestVoice() const noexcept { return latestVoice; }
    ChannelExpression& getChannelExpression() noexcept { return channelExpression; }
    const float* getModWheel() const noexcept { return modWheelBuffer.data(); }
    const float* getPitchBend() const noexcept { return pitchBend.data(); }

    LinearRamp modWheelRamp { 0.0f, (uint64_t) blockBufferStartCapacity };
    LinearRamp pitchWheelRamp { 0.0f, (uint64_t) blockBufferStartCapacity };
    bool polyMode = true;
    float pitchBendRange = 2.0f;
    int matchingRule = matchByNote;

protected:
    /** Every voice: its active check, then its note events and the pitch wheel. */
    void renderNotes (int numSamples)
    {
        expressionBlock.render (channelExpression, numSamples);
        // Told only when it moves: the voices lie apart in memory, and most blocks change nothing.
        if (glideBuffer != voicesGlideBuffer)
            tellGlideBuffer();
        // A voice found inactive stays so until it is given a note (assignNotes wakes
        // every voice): its state is not read again until then, nor is it looked at.
        for (uint32_t visit = awake; visit != 0; visit &= visit - 1u)
        {
            const int k = __builtin_ctz (visit);
            auto& v = voices[(size_t) k];
            v->active = v->isActive();
            // A silent voice's trigger is all zeros already: falling silent clears it.
            if (! v->active)
            {
                awake &= ~(1u << k);
                continue;
            }
            renderActiveVoice (*v, numSamples);
        }
    }

    DK_COLD void tellGlideBuffer() noexcept
    {
        voicesGlideBuffer = glideBuffer;
        for (auto& v : voices)
            v->setGlideBuffer (glideBuffer);
    }

    // Only a voice that plays gets here: its work stays out of the loop most blocks
    // run through without one.
    DK_OUT_OF_LINE void renderActiveVoice (Voice& v, int numSamples)
    {
        std::fill (v.getTrigger(), v.getTrigger() + numSamples, 0.0f);
        v.processNoteEvents (numSamples);
        float* pitch = v.getPitch();
        const float* bend = pitchBend.data();
        for (int i = 0; i < numSamples; ++i)
            pitch[i] += bend[i];
    }

    /** The voice lets its note go: a note-off copy of its note joins its queue. */
    static void endNote (Voice& voice)
    {
        voice.currentNote.velocity = 0;
        auto off = voice.currentNote;
        voice.queueNoteEvents (&off, 1);
        voice.releaseStamp = takeReleaseStamp();
    }

    void assignMono (NotesState& notes)
    {
        auto& voice = *voices[0];
        if (hasNoteOffEvents (notes))
        {
            queueEventsInOrder (voice, notes);
            return;
        }

        if (! notes.records.empty())
        {
            const int note = notes.records.back().note;
            const int count = collectRecords (notes, note);
            voice.queueNoteEvents (scratch.data(), count);
            return;
        }

        NoteRecord off;
        off.note = notes.lastNote;
        off.velocity = 0;
        off.channel = notes.lastChannel;
        voice.queueNoteEvents (&off, 1);
    }

    void assignPoly (NotesState& notes)
    {
        std::array<bool, voiceCount> served {};

        for (int note : notes.held)
        {
            const int count = collectRecords (notes, note);
            if (count == 0)
                continue;

            int chosen = -1;
            for (int i = 0; i < voiceCount && chosen < 0; ++i)
            {
                const auto& v = *voices[(size_t) i];
                if (matchingRule == matchByNote ? v.currentNote.note == note
                                                : (matchingRule == matchByOrder && v.lastOrder == scratch[0].order))
                    chosen = i;
            }
            for (int i = 0; i < voiceCount && chosen < 0; ++i)
                if (! served[(size_t) i] && voices[(size_t) i]->isSilent())
                    chosen = i;
            if (chosen < 0)
            {
                for (int i = 0; i < voiceCount; ++i)
                    if (! served[(size_t) i] && (chosen < 0 || voices[(size_t) i]->releaseStamp < voices[(size_t) chosen]->releaseStamp))
                        chosen = i;
            }
            if (chosen < 0 || served[(size_t) chosen])
                continue;

            voices[(size_t) chosen]->queueNoteEvents (scratch.data(), count);
            served[(size_t) chosen] = true;
        }

        // A voice's age is that of the newest note it was given: a voice that has just
        // taken over a new note has not played it yet, and must not be stolen for it.
        auto ageOf = [] (const Voice& v) { return std::max (v.lastOrder, v.currentNote.order); };
        int sounding = 0;
        int oldest = -1;
        for (int i = 0; i < voiceCount; ++i)
        {
            auto& v = *voices[(size_t) i];
            if (v.isSilent())
                continue;
            ++sounding;
            if (oldest < 0 || ageOf (v) < ageOf (*voices[(size_t) oldest]))
                oldest = i;
        }
        if (sounding >= voiceCount - 3 && oldest >= 0)
        {
            auto& v = *voices[(size_t) oldest];
            if (v.currentNote.velocity != 0)
                endNote (v);
            v.forceRelease();
            notes.noteOff (v.currentNote.note, true);
        }

        for (int i = 0; i < voiceCount; ++i)
            if (! served[(size_t) i] && voices[(size_t) i]->currentNote.velocity != 0)
                endNote (*voices[(size_t) i]);
    }

    static bool hasNoteOffEvents (const NotesState& notes) noexcept
    {
        return std::any_of (notes.records.begin(), notes.records.end(), [] (const NoteRecord& r) { return r.velocity == 0; });
    }

    /** An event list (the arpeggiator's output) in mono: the one voice plays every new
        note of the list in turn, so several steps inside one block all sound. Notes it
        has been given before (still sounding from an earlier block) are not played
        again, and a note-off only ends the note that sounds at that moment: at a gate of
        100 % the previous note ends at the very sample where the next one has already
        taken the voice. */
    void queueEventsInOrder (Voice& voice, const NotesState& notes) noexcept
    {
        int count = 0;
        int sounding = voice.currentNote.velocity != 0 ? voice.currentNote.note : -1;
        const auto given = std::max (voice.lastOrder, voice.currentNote.order);
        for (const auto& r : notes.records)
        {
            if (r.velocity != 0 ? r.order <= given : r.note != sounding)
                continue;
            if (count < (int) scratch.size())
                scratch[(size_t) count++] = r;
            sounding = r.velocity != 0 ? r.note : -1;
        }
        voice.queueNoteEvents (scratch.data(), count);
    }

    /** Copies the records of one note into the scratch list; returns their number. */
    int collectRecords (const NotesState& notes, int note) noexcept
    {
        int count = 0;
        for (const auto& r : notes.records)
            if (r.note == note && count < (int) scratch.size())
                scratch[(size_t) count++] = r;
        return count;
    }

    static constexpr uint32_t allVoices = (1u << voiceCount) - 1u;
    uint32_t awake = allVoices; // bit i: voice i may be active
    ParameterBufferList* parameterBuffers = nullptr;
    ChannelExpression channelExpression;
    ExpressionBlock expressionBlock;
    BlockBuffer pitchBend, modWheelBuffer;
    std::array<std::unique_ptr<Voice>, voiceCount> voices;
    int latestVoice = -1;
    const float* glideBuffer = nullptr;
    const float* voicesGlideBuffer = nullptr; // what every voice was last given
    std::array<NoteRecord, NotesState::maxRecords> scratch {};
};
