// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/CodePlacement.h"
#include "core/kernel/Precondition.h"
#include "core/math/MathHelpers.h"
#include "core/math/WideVector.h"
#include "core/kernel/WideLoops.h"
#include "engine/pitch/GrainWindowing.h"
#include "engine/pitch/PSOLATypes.h"
#include "engine/pitch/MarkShapes.h"
#include "engine/pitch/PitchShifterPSOLARamp.h"
#include "engine/pitch/ScaleTable.h"
#include "engine/pitch/VoiceLevelStage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/** One voice of the PSOLA shifter: places synthesis grains at its own period against
    the shifter's pitch marks, optionally corrects its pitch towards a scale, renders
    the grains per channel from the input history with a sin^2 window (resampled for
    formant shift, offset between channels for stereo width), overlap-adds them and
    runs its post-processing.

    Grains live in a fixed pool reserved at construction: the audio thread never
    allocates for them. */
/** Whether a voice sounds and whether a reset waits for it: the two things the shifter asks
    of every voice each block. The shifter keeps all voices' switches side by side, so a
    block with most voices off reads one line for them instead of each voice's state. */
struct PSOLAVoiceSwitches
{
    bool active = true;
    bool resetPending = true;
};

template <typename PostProcessParameters, typename PostProcess>
class PitchShifterPSOLAVoice : public ProcessBlock
{
public:
    using Parameters = PitchShifterPSOLAVoiceParameters<PostProcessParameters>;
    using LevelStage = VoiceLevelStage<Parameters>;

    /** The shortest synthesis period; it bounds how many grains a block can start. */
    static constexpr int minimumPeriod = 6;
    static constexpr int grainCapacity = maxBlockSize / minimumPeriod + 16;

    /** scratch: 2 * maxBlockSize + longestShape samples the voices share, as they render
        one at a time; longestShape: the longest window the voices weigh a grain's content by,
        rise and fall (a grain wholly inside the history they read). sineLevels and measures
        are the shifter's, shared by its voices too, and so is where it keeps the voice's
        switches. */
    PitchShifterPSOLAVoice (int index, float* scratch, int longestShape, KnownSineLevels* sineLevels, PeriodMeasures* measures,
                            PSOLAVoiceSwitches* voiceSwitches)
        : voiceIndex (index), switches (voiceSwitches), level (outputs, scratch + maxBlockSize, unlikeInBlock, unlikeBounds),
          positions (scratch), windowValues (scratch + maxBlockSize), windowing (scratch, longestShape, sineLevels, measures)
    {
        grains.reserve ((size_t) grainCapacity);
        scale.reserve (16);
        for (int i = 0; i < 12; ++i)
            scale.push_back ((float) i);
    }

    void prepare (int numChannels, double newSampleRate) override
    {
        ProcessBlock::prepare (numChannels, newSampleRate);
        postProcess.prepare (numChannels, newSampleRate);
        level.prepare (newSampleRate);
        outputs.resize ((size_t) std::max (numChannels, 0));
        for (auto& buffer : outputs)
            if (buffer == nullptr)
                buffer.reset (new float[(size_t) blockCapacity]());
        if (unlikeBoundCapacity != blockCapacity)
        {
            unlikeBounds.reset (new float[(size_t) blockCapacity]());
            unlikeBoundCapacity = blockCapacity;
        }
        switches->resetPending = true;
    }

    /** The longest block the voice renders, before prepare; not on the audio thread. */
    void setBlockCapacity (int samples)
    {
        samples = std::clamp (samples, 1, maxBlockSize);
        postProcess.setBlockCapacity (samples);
        if (samples != blockCapacity)
            outputs.clear(); // prepare gives them the new length
        blockCapacity = samples;
    }

    void reset() override
    {
        postProcess.reset();
        synthesisPosition = 0;
        hasPrevious = false;
        lastGrainLeftGaps = false;
        lastGrainCutsNoise = false;
        lifting = false;
        shapeGain = 1.0;
        liftedMark = noGrainMark;
        startsFresh = true;
        periodFraction = 0.0f;
        holdingNote = false;
        choiceUnconfirmed = false;
        choosingNote = false;
        lastOnset = std::numeric_limits<int64_t>::min() / 2;
        lastGrainMark = noGrainMark;
        awaitingPitchUntil = 0;
        grains.clear();
        level.reset();
        unlikeBound = highestLevelGain;
        wandering.end();
        steadyLoss.end();
        switches->resetPending = false;
    }

    /** As after a reset, with no correction under way and the pitch state of a new
        voice: the shifter's timeline begins again (a host's transport start). */
    void restartTimeline()
    {
        reset();
        correction.jumpTo (0.0f);
        correctionTarget = 0.0f;
        heldNote = 0.0f;
        steadyInput = 0.0f;
        markNote = 0.0f;
        periodsAgree = false;
        periodCapped = false;
        synthesisPeriod = 200;
    }

    /** Places this block's grains against the marks; called once per block before any
        channel is rendered. blockClock is the absolute position of the block's first
        sample, the clock the correction glides run on. */
    void scheduleGrains (int n, const Parameters& parameters, const std::vector<PitchMark>& marks, bool realTime, int twoW,
                         int64_t blockClock = 0)
    {
        if (! (switches->active && enabled))
            return;
        clock = blockClock;

        if (! grains.empty() && grains.back().finished())
            hasPrevious = false;
        // Finished grains leave the pool, the rest keep their order: a plain loop, as the
        // library's find and move, unrolled, took several lines of code every block fetches.
        size_t kept = 0;
        for (size_t i = 0; i < grains.size(); ++i)
            if (! grains[i].finished())
            {
                if (kept != i)
                    grains[kept] = grains[i];
                ++kept;
            }
        grains.erase (grains.begin() + (std::ptrdiff_t) kept, grains.end());

        int boundsFilled = 0;
        unlikeInBlock = unlikeBound != highestLevelGain;
        scheduledFrom = grains.data() + grains.size();
        int t = synthesisPosition;
        if (DK_SELDOM (startsFresh && ! marks.empty()))
            t = alignedStart (t, n, marks);
        else
            t = nextGrainPosition (-1, t + 1, n, marks); // an onset the last block could not see yet

        while (t < n)
            t = marks.empty() ? nextGrainPosition (t, std::max (1, synthesisPeriod), n, marks)
                              : placeGrain (t, n, parameters, marks, realTime, twoW, boundsFilled);
        if (unlikeInBlock)
            fillUnlikeBounds (boundsFilled, n);
        synthesisPosition = t - n;
        awaitingPitchUntil = std::max (0, awaitingPitchUntil - n);
    }

private:
    /** Places the grain at t against the marks (not empty); returns where the next one may
        go. Out of line: a block places a grain only every few blocks, so the path every block
        runs stays short. */
    DK_OUT_OF_LINE int placeGrain (int t, int n, const Parameters& parameters, const std::vector<PitchMark>& marks, bool realTime, int twoW,
                                   int& boundsFilled)
    {
        double cyclePeriod = 0.0;
        const PitchMark& mark = keepToCycle (chooseMark (t, marks, realTime), t, marks, realTime, parameters, cyclePeriod);
        if (DK_SELDOM (mark.onset && mark.position > t))
        {
            // The grid realigns to this onset when it comes: a grain cut from it
            // now as well would sound twice, a few samples apart.
            return mark.position;
        }
        if (DK_SELDOM (t < awaitingPitchUntil) && mark.voiced && ! hasPeriod (parameters, mark, t, twoW))
        {
            return nextGrainPosition (t, std::max (1, std::min (mark.period, awaitingPitchUntil - t)), n, marks);
        }
        if (! mark.voiced)
        {
            holdingNote = false; // a note after a pause chooses its scale note afresh
            choiceUnconfirmed = false;
        }
        if (mark.voiced && mark.moved)
            noteMovedMark (mark, t);
        markNote = mark.note();
        // A real-time grain of an octave up or more is cut around a crest of the
        // input's fundamental (placeOnCrest), so its spacing alone sets its pitch:
        // that spacing is counted from the period the crests follow at.
        const bool onCrest = realTime && cutsOnCrest (parameters, mark, t);
        // A voice shifted down far enough to skip marks cuts its grains on the chain of
        // the input's own periods (PitchMark::lagOffset), spaced as that chain is: cut
        // where each skipped-to mark had moved between a choir's peaks, and spaced by
        // that one mark's distance to the next, an octave down of a sampled D2 "ah" was
        // half of its frames more than 50 cents off. A voice that takes every mark evens
        // such moves out over the grains it cuts.
        double cutPeriod = onCrest ? (double) mark.crestPeriod : mark.pitchPeriod();
        double inputPeriod = onCrest ? (double) mark.crestPeriod : mark.notePeriod();
        int cutAt = mark.position;
        if (! realTime && mark.voiced)
        {
            const float nextLag = &mark + 1 < marks.data() + marks.size() && (&mark + 1)->voiced ? (&mark + 1)->lagOffset : 0.0f;
            if ((mark.lagOffset != 0.0f || nextLag != 0.0f) && skipsMarks (parameters, mark, t))
            {
                cutPeriod = inputPeriod = mark.pitchPeriod() + (double) (nextLag - mark.lagOffset);
                cutAt = mark.position + (int) DorvikDSP::roundToLong (mark.lagOffset);
            }
            if (DK_SELDOM (cyclePeriod > 0.0))
                cutPeriod = inputPeriod = cyclePeriod;
        }
        synthesisPeriod = mark.voiced ? targetPeriod (parameters, cutPeriod, inputPeriod, t, twoW) : std::max (1, mark.period);
        // Every voice cuts a consonant held at the vowel's period (see PitchMark::noisy)
        // as the input with no pitch, at its own place and period. Cut at the held
        // period, a voice shifted down far enough to leave gaps between its grains read
        // the burst from up to a period before and faded it out where its grains met;
        // in real-time mode, where grains read from up to a period before their place,
        // an octave up delayed a burst straight after a closure out of its 10 ms frame,
        // 24 dB under the input. Outside real-time mode a grain is read around the pulse
        // that ends its mark's period, and a held period may be that of a stop's
        // closure, up to 15 ms: an octave up's grains moved a burst half such a period
        // early, and left its frame 13 dB under the input.
        const bool leavesGaps = 4 * synthesisPeriod > 5 * mark.period;
        const bool pitched = mark.voiced && ! mark.noisy;
        if (! pitched)
            synthesisPeriod = std::max (1, mark.period);
        // Where the grid realigns to a burst (see PitchMark::burst; in real time, to any
        // noisy mark), the grain rises at once and the grains still sounding fade out as
        // fast: rising over a whole period from a mark that lies on the burst, it faded
        // in the burst's first 10 ms, an octave down 10 dB under the input in real time.
        // A real-time mark reads nothing after itself, so a burst that starts at it is
        // no burst there: an octave down rose over such a mark's whole period while its
        // voiced grain before read the burst 7 ms late, 8 dB under the input. The next
        // grain follows as soon as it has risen.
        const bool realigned =
            ! pitched && t == mark.position && ((lastGrainLeftGaps && (mark.burst || (realTime && mark.noisy))) || lastGrainCutsNoise);
        const int rise = realigned ? std::min (std::max (1, (int) (realignedRiseSeconds * sampleRate)), synthesisPeriod) : 0;
        createGrain (pitched, cutAt, t, mark.period, synthesisPeriod, parameters, twoW, onCrest && pitched ? &mark : nullptr,
                     rise);
        // Outside real-time mode only: there the same lift took a sampled "oo"'s attacks
        // over the input more often (an octave up's frames 3 dB over, 54 to 60 of them).
        // Until a grain takes the lift the block's bounds are all the plain one, which
        // the level stage then reads nowhere: they are written only from then on.
        float bound = ! realTime && pitched && mark.estimate.likeness < unlikeLikeness ? unlikeLevelGain : highestLevelGain;
        if (realTime)
            bound = std::max (bound, realTimeBound (mark, t, pitched, onCrest));
        if (unlikeInBlock || bound != highestLevelGain)
        {
            boundsFilled = fillUnlikeBounds (boundsFilled, t);
            unlikeInBlock = true;
        }
        unlikeBound = bound;
        lastGrainMark = pitched ? clock + mark.position : noGrainMark;
        const int step = rise > 0 ? rise : synthesisPeriod;
        lastGrainLeftGaps = pitched && leavesGaps;
        lastGrainCutsNoise = pitched && realTime && ! leavesGaps;
        startsFresh = false;
        if (DK_SELDOM (pitched && periodCapped))
        {
            // A pitch with no usable period (a MIDI voice's note 0 before its first
            // note) would keep the next grain two windows away, and a note starting
            // meanwhile would wait for it: until then the voice looks again every
            // input period, and places its next grain as soon as the pitch has one.
            awaitingPitchUntil = t + synthesisPeriod;
            return nextGrainPosition (t, std::max (1, std::min (mark.period, synthesisPeriod)), n, marks);
        }
        return nextGrainPosition (t, std::max (1, step), n, marks);
    }

    /** The marks locked onto a new note's pulses after a stretch without (a pause): the
        detected note there may still be the last note's, held through the pause, and the
        marks with it, so this is no grid onset. Within a note the marks move onto another
        pulse now and then, which is no new note. */
    DK_COLD void noteMovedMark (const PitchMark& mark, int t) noexcept
    {
        if (clock + t - lastOnset > (int64_t) (choiceWaitSeconds * sampleRate))
        {
            choosingNote = true;
            staleNote = mark.note();
            choosingSince = clock + t;
        }
        lastOnset = clock + t;
    }

    /** Real-time mode: the highest bound the grain just placed at t from mark sets, beyond
        the plain one. */
    DK_OUT_OF_LINE float realTimeBound (const PitchMark& mark, int t, bool pitched, bool onCrest) noexcept
    {
        const bool cut = pitched && ! grains.empty() && grains.back().synthesisPosition == t;
        const float bound = wanderingCrestBound (mark, cut && onCrest && liftsOnCrest (mark, grains.back()));
        return std::max (bound, windowLossBound (mark, cut && ! onCrest ? &grains.back() : nullptr));
    }

public:
    /** Real-time mode: the bound the level may rise to from a grain cut around a crest at
        mark, one the lift takes where the mark is steady (liftable; any other grain ends a
        run). Such a grain goes unlifted where its mark's period repeats under
        steadyCrestLikeness, and keeps what a one-period grain leaves of the wave: a sampled
        synth voice whose wave changes every period (its marks repeating at 0.8 to 0.96 for a
        whole note) held its low notes 2 to 5 dB under the input, past what the plain bound
        makes up. From the second such mark in a row the level stage may make up a sine's
        loss. A note change's marks repeat as poorly, but lock onto the period the two notes
        share, a multiple of the note the tracker still holds: a run counts only marks within
        wanderingPeriodShare of it, or the room raised the attacks after it, where the lift
        takes over from the level while the level's gain still falls. The tracker may lag a
        leap up, so a shorter period still counts. */
    float wanderingCrestBound (const PitchMark& mark, bool liftable) noexcept
    {
        const bool wanders = liftable && mark.estimate.likeness < steadyCrestLikeness && mark.estimate.likeness >= wanderingLikeness
                             && (double) mark.period * (double) DorvikDSP::mtof (mark.note()) <= wanderingPeriodShare * sampleRate;
        if (! wanders)
        {
            wandering.end();
            return highestLevelGain;
        }
        wandering.add (clock + mark.position);
        return wandering.count >= 2 ? wanderingLevelGain : highestLevelGain;
    }

    /** Real-time mode: the bound the level may rise to from a grain shifted up short of an
        octave and lifted by shapeLift. The lift brings such a grain only as far as the best
        place in the period: its window, shorter than the input's period, still weighs the
        input's harmonics into the voice's with less than their whole weight, and a voice led
        by its fundamental keeps less than the input's power wherever it is read (a sine a
        fifth up 0.744 of its amplitude, -2.57 dB; the recorded "oo"s' fifths up held notes
        down to -1.55 dB, the plain bound's +0.8 dB made up). What the grains make at the best
        place against the input's own power, worked out from the mark's harmonics, is what the
        level may make up there. A voice whose harmonics the window gathers to the input's
        power or more keeps the plain bound. Only from the second mark in a row that repeats at
        steadyCrestLikeness or better: where a note begins, one period's harmonics say little
        of the next, and the room took a sampled choir's fourths up at their attacks up to
        2.15 dB over the note's input peak (1.90 without it). */
    float windowLossBound (const PitchMark& mark, const PSOLAGrain* grain) noexcept
    {
        const MarkShape* shape = grain != nullptr && mark.estimate.likeness >= steadyCrestLikeness ? liftsByShape (mark, *grain) : nullptr;
        if (shape == nullptr)
        {
            steadyLoss.end();
            return highestLevelGain;
        }
        if (steadyLoss.add (clock + mark.position))
        {
            double room = 1.0;
            liftAt (*shape, grain->leftLength, grain->leftLength, nullptr, &room);
            markLoss = (float) std::clamp (room, (double) highestLevelGain, (double) wanderingLevelGain);
        }
        return steadyLoss.count >= 2 ? markLoss : highestLevelGain;
    }

    /** The bound the level may rise to, as set by the last grain placed, over [from, to) of
        the block; returns where it stopped. */
    int fillUnlikeBounds (int from, int to) noexcept
    {
        to = std::clamp (to, from, unlikeBoundCapacity);
        std::fill (unlikeBounds.get() + from, unlikeBounds.get() + to, unlikeBound);
        return to;
    }

    /** Renders channels 0 .. numChannels - 1 of this block into the voice's output
        buffers, post-processes them (a stereo chain both in one call) and adds each to
        its out, a source and an out per channel. */
    void processChannels (const PSOLAHistoryView* sources, float* const* outs, int n, int numChannels, const Parameters& parameters,
                          bool realTime, int readLimit, int margin)
    {
        if (! renderForBlock (sources, n, numChannels, realTime, readLimit, margin))
            return;
        if (levelsToInput())
            level.matchInputLevel (sources[0], n, std::min (numChannels, (int) outputs.size()), parameters, realTime);
        finishChannels (outs, n, numChannels, parameters);
    }

    /** processChannels in its three steps, for a shifter that levels several voices at
        once between them. The first runs a waiting reset and renders the grains: false
        when the voice does not sound this block, and nothing else is to be run for it. */
    bool renderForBlock (const PSOLAHistoryView* sources, int n, int numChannels, bool realTime, int readLimit, int margin)
    {
        if (switches->resetPending)
            runWaitingReset();
        // Channels beyond the prepared ones have no buffer and no chain state.
        numChannels = std::min (numChannels, (int) outputs.size());
        if (! (switches->active && enabled) || numChannels <= 0)
            return false;
        renderChannels (sources, n, numChannels, realTime, readLimit, margin);
        return true;
    }

    /** Whether the rendered voice is brought to the input's level (matchInputLevel). */
    bool levelsToInput() const noexcept { return pitchMode == 0; }

    /** A reset waits seldom: kept apart from the block's path. */
    DK_COLD void runWaitingReset() { reset(); }

    /** The last step: the chain, and the voice added to outs. */
    void finishChannels (float* const* outs, int n, int numChannels, const Parameters& parameters)
    {
        numChannels = std::min (numChannels, (int) outputs.size());
        // The record itself, not a copy: the chain only reads it.
        const auto* post = &parameters.post;
        if (numChannels == 2 && channelCount == 2)
        {
            postProcess.processStereo (outputs[0].get(), outputs[1].get(), n, post);
            addTo (outs, n, numChannels);
        }
        else
            finishEachChannel (outs, n, numChannels, post);
    }

    /** finishChannels a channel at a time. */
    DK_OUT_OF_LINE void finishEachChannel (float* const* outs, int n, int numChannels, const PostProcessParameters* post)
    {
        for (int c = 0; c < numChannels; ++c)
            postProcess.process (outputs[(size_t) c].get(), n, c, post);
        addTo (outs, n, numChannels);
    }

    /** finishChannels of two voices, the first's add first: where both chains take a
        stereo pair and have a paired form, the two run it together. */
    static void finishPair (PitchShifterPSOLAVoice& first, PitchShifterPSOLAVoice& second, float* const* outs, int n, int numChannels,
                            const Parameters& firstParameters, const Parameters& secondParameters)
    {
        if constexpr (PairsChains<PostProcess>::value)
        {
            if (first.takesStereoPair (numChannels) && second.takesStereoPair (numChannels))
            {
                PostProcess::processStereoPair (first.postProcess, second.postProcess, first.outputs[0].get(), first.outputs[1].get(),
                                                second.outputs[0].get(), second.outputs[1].get(), n, &firstParameters.post,
                                                &secondParameters.post);
                first.addTo (outs, n, 2);
                second.addTo (outs, n, 2);
                return;
            }
        }
        first.finishChannels (outs, n, numChannels, firstParameters);
        second.finishChannels (outs, n, numChannels, secondParameters);
    }

private:
    /** Whether a chain has processStereoPair. */
    template <typename Chain, typename = void>
    struct PairsChains : std::false_type
    {
    };
    template <typename Chain>
    struct PairsChains<Chain, std::void_t<decltype (&Chain::processStereoPair)>> : std::true_type
    {
    };

    /** Whether finishChannels runs the chain on a stereo pair in one call. */
    bool takesStereoPair (int numChannels) const noexcept { return std::min (numChannels, (int) outputs.size()) == 2 && channelCount == 2; }

    /** Adds the chain's output to outs. */
    void addTo (float* const* outs, int n, int numChannels) noexcept
    {
        // A stereo pair in one call, unless the host hands one buffer for both.
        if (numChannels == 2 && outs[0] != outs[1])
            DorvikDSP::wide::addPair (outs[0], outs[1], outputs[0].get(), outputs[1].get(), n);
        else
            addEachChannel (outs, n, numChannels);
    }

    /** addTo a channel at a time. */
    DK_OUT_OF_LINE void addEachChannel (float* const* outs, int n, int numChannels) noexcept
    {
        for (int c = 0; c < numChannels; ++c)
            DorvikDSP::wide::add (outs[c], outputs[(size_t) c].get(), n);
    }

public:
    /** The post-processed signal of channel c for the last block; null beyond the
        prepared channels. */
    const float* getOutput (int channel) const noexcept
    {
        return channel >= 0 && channel < (int) outputs.size() ? outputs[(size_t) channel].get() : nullptr;
    }

    // Settings the kernel writes between blocks.
    void setActive (bool shouldBeActive) noexcept { switches->active = shouldBeActive; }
    bool isActive() const noexcept { return switches->active; }
    bool isEnabled() const noexcept { return enabled; }
    void setPitchMode (int mode) noexcept { pitchMode = mode; }
    int getPitchMode() const noexcept { return pitchMode; }
    void setKey (int newKey) noexcept { key = newKey; }
    int getKey() const noexcept { return key; }
    void setScale (const ScaleDegrees& degrees) { scale = degrees; }
    const ScaleDegrees& getScale() const noexcept { return scale; }
    void setCorrectionEnable (float enable) noexcept { correctionEnable = enable; }
    float getCorrectionEnable() const noexcept { return correctionEnable; }
    void requestReset() noexcept { switches->resetPending = true; }
    bool isResetPending() const noexcept { return switches->resetPending; }

    int getIndex() const noexcept { return voiceIndex; }
    /** The shifter's harmonics of its marks, which real-time lifts read; without them no
        grain is lifted. */
    void setMarkShapes (MarkShapes* shapes) noexcept { markShapes = shapes; }

    /** Whether the last grain placed was lifted: liftGrains then has to run once more
        outside real-time mode, to end the lift. */
    bool isLifting() const noexcept { return lifting; }

    /** Real-time mode: lifts the grains the last scheduleGrains placed, in turn, where
        liftsByShape finds a grain is lifted (a pitched grain not cut around a crest is read
        from its mark's position; one cut around a crest was cut at the last mark before its
        place). Apart from placing them, so that placing them costs a voice outside real-time
        mode nothing more; there only the first block after real time runs it (isLifting), to
        end the lift. */
    DK_OUT_OF_LINE void liftGrains (const std::vector<PitchMark>& marks, bool realTime) noexcept
    {
        // The pool never moves: it is reserved whole at construction.
        for (size_t i = (size_t) (scheduledFrom - grains.data()); i < grains.size(); ++i)
        {
            auto& grain = grains[i];
            const MarkShape* shape = nullptr;
            if (realTime && grain.voiced && grain.onCrest && ! marks.empty())
            {
                auto mark = std::upper_bound (marks.begin(), marks.end(), grain.synthesisPosition,
                                              [] (int position, const PitchMark& m) { return position < m.position; });
                if (mark != marks.begin())
                    --mark;
                if (! (mark->estimate.likeness >= steadyCrestLikeness))
                {
                    // Left as it is, so its harmonics are not needed; the lift of the grains
                    // after follows from here.
                    lifting = liftsOnCrest (*mark, grain);
                    if (lifting)
                        shapeGain = 1.0;
                    continue;
                }
                if ((shape = liftsByShape (*mark, grain)) != nullptr)
                {
                    grain.level = shapeLift (*mark, *shape, grain);
                    // The lift raises the wave, not the offset the harmonics make at the crest:
                    // that is left as it was to the offset followed after. The mark's harmonics
                    // are channel 0's; a source on both inputs is the usual case.
                    grain.offset[0] = grain.offset[1] = (float) (markOffset * (1.0 - 1.0 / (double) grain.level));
                }
            }
            else if (realTime && grain.voiced)
            {
                const auto mark = std::lower_bound (marks.begin(), marks.end(), grain.analysisPosition,
                                                    [] (const PitchMark& m, int position) { return m.position < position; });
                if (mark != marks.end() && mark->position == grain.analysisPosition)
                    if ((shape = liftsByShape (*mark, grain)) != nullptr)
                        grain.level = shapeLift (*mark, *shape, grain);
            }
            lifting = shape != nullptr;
        }
    }
    int getNumGrains() const noexcept { return (int) grains.size(); }
    const PSOLAGrain& getGrain (int i) const noexcept { return grains[(size_t) i]; }
    int getSynthesisPeriod() const noexcept { return synthesisPeriod; }
    float getCorrectionTarget() const noexcept { return correctionTarget; }
    PostProcess& getPostProcess() noexcept { return postProcess; }
    /** What brings the rendered voice to the input's level (levelsToInput). */
    LevelStage& getLevelStage() noexcept { return level; }

    /** Semitones towards the scale note the voice is corrected to, for a (fractional)
        note; also posts that distance as the correction target. decisionPitch (the pitch
        steadied over a few periods; pitch itself when left out) chooses the scale note,
        pitch alone sets the distance. Public for inspection. */
    float scaleCorrection (float pitch, int t, float correctionSeconds, float decisionPitch = std::numeric_limits<float>::quiet_NaN())
    {
        if (! (correctionEnable > 0.0f) || scale.empty() || ! (std::abs (pitch) < 1.0e6f))
            return 0.0f;
        if (! (std::abs (decisionPitch) < 1.0e6f))
            decisionPitch = pitch;

        // The note held stays until the pitch comes clearly nearer another scale note: a
        // vibrato or a period's jitter around the midpoint between two notes would
        // otherwise flip the target from grain to grain, and the output would land
        // between the two instead of on either.
        const float nearest = nearestScaleNote (decisionPitch);
        if (! holdingNote || ! isScaleNote (heldNote) || std::abs (decisionPitch - nearest) + noteHysteresis < std::abs (decisionPitch - heldNote))
        {
            heldNote = nearest;
            holdingNote = true;
        }

        // Every change of the target starts a new glide of the correction time from where
        // the correction stands: a glide restarted each period towards where the pitch now
        // is lags it like a first-order filter with the correction time as its time
        // constant, so a slow speed lets a vibrato through and a fast one flattens it. The
        // glides run on the absolute clock, so a grain's correction is the same however
        // the host cut the blocks before it.
        const int64_t now = clock + t;
        const float target = heldNote - pitch;
        if (target != correctionTarget)
        {
            correctionTarget = target;
            const double length = std::max (0.0, (double) correctionSeconds * sampleRate);
            correction.glideTo (target, now, (int64_t) std::min (length, 1.0e12));
        }
        return correction.valueAt (now) * correctionEnable;
    }

private:
    /** How much nearer another scale note the pitch must come before the voice leaves the
        note it is corrected to, semitones: a vibrato of up to 60 cents around a note's
        midpoint with the next stays on its note. */
    static constexpr float noteHysteresis = 0.25f;

    /** How long a new note waits for the detected note to come to rest before the periods'
        choice stands: the tracker's window, the lead of its note and the note's glide. */
    static constexpr double choiceWaitSeconds = 0.15;

    /** From this many semitones under the input's pitch on (a period 1.25 times the input's) a
        voice's grains skip marks. */
    static constexpr float skipsMarksSemitones = -3.86f;

    /** Whether the voice's pitch at t lies far enough under the input's at the mark for its
        grains to skip marks (before any scale correction, which moves it by less than a
        semitone; a fixed note is weighed against the tracker's). */
    bool skipsMarks (const Parameters& parameters, const PitchMark& mark, int t) const noexcept
    {
        const float semitones = parameters.pitch.sampleValue (t) + parameters.fine.sampleValue (t);
        if (pitchMode == 0)
            return semitones < skipsMarksSemitones;
        return pitchMode == 1 && semitones - mark.note() < skipsMarksSemitones;
    }

    /** How many periods after a new note's choice its steadied periods must point to
        another scale note, in a row, to overrule the detected note it came from. */
    static constexpr int periodsToOverruleChoice = 2;

    /** The scale note nearest a (fractional) note. A note just below the key is not
        wrapped into the octave: its offset -1 is nearest to degree 0. */
    DK_OUT_OF_LINE float nearestScaleNote (float pitch) const noexcept
    {
        const float r = std::round (pitch);
        const float d = (float) ((int64_t) (r - (float) key) % 12);
        const float x = pitch - r + d;
        float nearest = scale.front();
        for (float degree : scale)
            if (std::abs (degree - x) < std::abs (nearest - x))
                nearest = degree;
        return r - d + nearest;
    }

    bool isScaleNote (float note) const noexcept
    {
        const auto offset = (float) (((int64_t) std::round (note - (float) key) % 12 + 12) % 12);
        return std::find (scale.begin(), scale.end(), offset) != scale.end();
    }

    /** A voice that starts afresh (after a reset) begins at a mark, so its grid of grains and the
        input's periods line up: at unity transposition the output is then the input,
        delayed by the shifter's latency and nothing else. */
    static int alignedStart (int t, int n, const std::vector<PitchMark>& marks) noexcept
    {
        // A mark beyond this block postpones the first grain into a later block. Every
        // mark inside the block is already placed, so a voice that finds none waits for
        // the next block: the grid does not depend on how the host cuts its blocks.
        for (const auto& mark : marks)
            if (mark.position >= t)
                return mark.position;
        return std::max (t, n);
    }

    /** The next grain comes one synthesis period on, or earlier at a voicing onset
        within this block: the marks jumped onto the pulses there, and the grid follows
        them, so at unity the output stays the input with no offset. Likewise where the
        pitch ends after grains that left gaps between them (a voice shifted down): the
        grain that passes the input there starts at the first mark without a pitch, rising
        as the last pitched grain falls. Waiting a whole synthesis period for it, an octave
        down left a gap where the two met, and a consonant's burst straight after a vowel
        fell up to 33 dB under the input in real time. In real time a voice whose grains
        overlap starts that grain at the first noisy mark. */
    int nextGrainPosition (int t, int period, int n, const std::vector<PitchMark>& marks) const noexcept
    {
        const int next = t + period;
        auto after = std::upper_bound (marks.begin(), marks.end(), t, [] (int position, const PitchMark& m) { return position < m.position; });
        for (; after != marks.end() && after->position < next && after->position < n; ++after)
            if (after->onset || (lastGrainLeftGaps && after != marks.begin() && ! carriesPitch (*after) && carriesPitch (*(after - 1)))
                || (lastGrainCutsNoise && after != marks.begin() && after->voiced && after->noisy && carriesPitch (*(after - 1))))
                return after->position;
        return next;
    }

    /** Whether a voice that leaves gaps between its grains cuts the mark's grain with a
        pitch. */
    static bool carriesPitch (const PitchMark& mark) noexcept
    {
        return mark.voiced && ! mark.noisy;
    }

    /** Outside real-time mode, for a voice whose grains skip marks: where the input repeats
        exactly only over a cycle of unlike periods (PitchMark::repeatMarks), the mark whole
        cycles on from the last grain's that lies nearest t, in place of chosen. Taking every
        other mark of a high sampled "oo" that repeats in fours, an octave down cut grains of
        two shapes by turns and sang a further octave low for up to 80 ms, a fourth down a
        twelfth low. Each grain is then read up to half a cycle from its place, and spaced by
        the cycle's mean period (cyclePeriod; 0 where the voice keeps chosen): the cycle's
        places all lie on periods of one length. */
    const PitchMark& keepToCycle (const PitchMark& chosen, int t, const std::vector<PitchMark>& marks, bool realTime,
                                  const Parameters& parameters, double& cyclePeriod) const noexcept
    {
        if (realTime || ! chosen.voiced || chosen.repeatMarks < 2 || lastGrainMark == noGrainMark || ! skipsMarks (parameters, chosen, t))
            return chosen;
        return markOfCycle (chosen, t, marks, cyclePeriod);
    }

    /** keepToCycle for a voice that keeps to a cycle there. */
    DK_OUT_OF_LINE const PitchMark& markOfCycle (const PitchMark& chosen, int t, const std::vector<PitchMark>& marks,
                                                 double& cyclePeriod) const noexcept
    {
        const int cycle = chosen.repeatMarks;
        const auto lastGrain = std::lower_bound (marks.begin(), marks.end(), lastGrainMark - clock,
                                                 [] (const PitchMark& m, int64_t position) { return (int64_t) m.position < position; });
        if (lastGrain == marks.end() || clock + lastGrain->position != lastGrainMark)
            return chosen;
        const auto from = (size_t) (lastGrain - marks.begin());
        const auto at = (size_t) (&chosen - marks.data());
        size_t best = at;
        int nearest = std::numeric_limits<int>::max();
        for (size_t i = from; i < marks.size(); i += (size_t) cycle)
        {
            if (std::abs (marks[i].position - t) >= nearest)
                break;
            nearest = std::abs (marks[i].position - t);
            best = i;
        }
        // Not across a pause or a consonant: the grid starts afresh after it.
        for (size_t i = std::min (at, best); i <= std::max (at, best); ++i)
            if (! marks[i].voiced)
                return chosen;
        // The cycle that ends at the mark: those ahead may not all be placed yet, and how far
        // they are depends on where the host's blocks end.
        if (best >= (size_t) cycle)
        {
            const auto& a = marks[best - (size_t) cycle];
            const auto& b = marks[best];
            cyclePeriod = ((double) (b.position - a.position) + (double) (b.offset - a.offset)) / (double) cycle;
        }
        return marks[best];
    }

    const PitchMark& chooseMark (int t, const std::vector<PitchMark>& marks, bool realTime) const noexcept
    {
        size_t chosen = 0;
        for (size_t i = 0; i < marks.size(); ++i)
        {
            if (marks[i].position <= t)
                chosen = i;
            else
                break;
        }
        if (! realTime && chosen + 1 < marks.size())
        {
            const auto& next = marks[chosen + 1];
            if (std::abs (next.position - t) < std::abs (t - marks[chosen].position))
                ++chosen;
        }
        return marks[chosen];
    }

    /** The synthesis period for a grain cut at marks markPeriod apart from an input whose
        own period there is inputPeriod: a grain's content runs at the input's pitch, so
        where the marks' period differs from it the spacing makes up the difference. */
    int targetPeriod (const Parameters& parameters, double markPeriod, double inputPeriod, int t, int twoW)
    {
        const float fine = parameters.fine.sampleValue (t);
        const float pitch = parameters.pitch.sampleValue (t);
        const float correctionSeconds = parameters.correctionTime.sampleValue (t);
        double period = 0.0;
        if (pitchMode == 1)
            period = fixedNotePeriod (pitch, fine, correctionSeconds, markPeriod, inputPeriod, t);
        else if (pitchMode == 0)
        {
            const float inputNote = DorvikDSP::ftom ((float) (sampleRate / std::max (1.0, inputPeriod)));
            // One period's length wanders with the voice's jitter and the pulse it was
            // measured between; the scale note is chosen from a pitch steadied over a few.
            // A period also follows every swing of a vibrato, so a note is chosen afresh
            // from the detected note (a window's mean) once the periods agree with it: a
            // choice made in a swing before the tracker caught up is not held.
            steadyInput = holdingNote && std::abs (steadyInput - inputNote) < 1.0f ? 0.5f * (steadyInput + inputNote) : inputNote;
            const bool agrees = std::abs (inputNote - markNote) < 0.75f;
            float decision = steadyInput;
            if (agrees && (! periodsAgree || ! holdingNote))
            {
                holdingNote = false;
                decision = markNote;
                choiceUnconfirmed = choosingNote && markNote == staleNote && nearestScaleNote (markNote + pitch) != nearestScaleNote (steadyInput + pitch);
                periodsAgainstChoice = 0;
                if (std::abs (markNote - staleNote) >= 0.75f)
                    choosingNote = false; // the detected note came from another note to this one
            }
            else if (DK_SELDOM (choiceUnconfirmed && holdingNote))
            {
                // The detected note the marks locked onto a new note with may be one its
                // periods do not bear out: the last note's, held through the pause, or one
                // read from a window that held little of this note (the silence before it
                // and its attack; one read 8 cents sharp of a note sung 44 cents sharp, past
                // the midpoint). A scale note chosen from it was held until the next window
                // came, 40 ms on. It stands only until the steadied periods have pointed to
                // their own note for three periods in a row: a note's first period or two
                // stray too far to overrule it alone (a low "oo" began 90 cents flat of the
                // note it settled on). A detected note that comes later was read from a
                // window that held the note, and stands: a vibrato's periods swing past the
                // midpoint for longer than that.
                if (nearestScaleNote (steadyInput + pitch) == heldNote)
                    choiceUnconfirmed = false;
                else if (++periodsAgainstChoice >= periodsToOverruleChoice)
                {
                    holdingNote = false;
                    choiceUnconfirmed = false;
                }
            }
            // After a pause the detected note may still be the last note's, held through
            // the pause: where the two notes lie within a semitone of each other it agrees
            // with the new note's periods, and a note chosen from it, and held, would stay a
            // semitone off for as long as the singer stays near the midpoint. So such a note
            // is chosen again once its own detected note has come to rest.
            if (DK_SELDOM (choosingNote))
            {
                const bool arrived = agrees && markNote == previousMarkNote && markNote != staleNote;
                // Taken only where the periods point to the same note: a detected note that
                // caught a vibrato's swing past the midpoint is not.
                if (arrived && nearestScaleNote (markNote + pitch) == nearestScaleNote (steadyInput + pitch))
                {
                    holdingNote = false;
                    decision = markNote;
                }
                if (arrived || clock + t - choosingSince > (int64_t) (choiceWaitSeconds * sampleRate))
                    choosingNote = false;
            }
            previousMarkNote = markNote;
            periodsAgree = agrees;
            // A voiced mark whose detected note lies below the voiced range was counted while
            // the tracker read a sub-harmonic of the note held (or glided up from one): its
            // note says nothing of the pitch there, and a smooth wave's single periods stray
            // by more than half a semitone at an onset, so a scale note chosen from them came
            // out a semitone off for a window (a low "oo" sung 30 cents sharp went 60 to 100
            // cents sharp). The voice keeps the input's own pitch there, as it did when such
            // marks were unvoiced, until the tracker's note reaches the voiced range.
            const bool noteUnmeasured = markNote < PitchMark::lowestVoicedNote;
            const float c = noteUnmeasured ? 0.0f : scaleCorrection (inputNote + pitch, t, correctionSeconds, decision + pitch);
            period = periodFor (c + pitch + fine, markPeriod, inputPeriod);
        }
        // A note with no frequency would give an endless period; no grain is ever
        // further apart than the history the shifter keeps.
        periodCapped = ! fitsHistory (period, twoW);
        if (DK_SELDOM (periodCapped))
            period = (double) twoW;
        period = std::max ((double) minimumPeriod, period);

        // Whole-sample periods alone would put a voice up to half a sample per period
        // out of tune (16 cents at 800 Hz); the remainder carries to the next grain, as
        // the marks carry theirs.
        const double carried = period + (double) periodFraction;
        const int rounded = std::max (minimumPeriod, (int) DorvikDSP::roundHalfAway (carried));
        periodFraction = (float) std::clamp (carried - (double) rounded, -0.5, 0.5);
        return rounded;
    }

    /** targetPeriod's unrounded period for a voice that sings a fixed note (Flatten mode). */
    DK_OUT_OF_LINE double fixedNotePeriod (float pitch, float fine, float correctionSeconds, double markPeriod, double inputPeriod, int t)
    {
        const float c = scaleCorrection (pitch, t, correctionSeconds);
        return periodFor (c + pitch + fine, markPeriod, inputPeriod);
    }

    /** The synthesis period for a pitch (the target note in Flatten mode, the shift in
        Transpose mode, in semitones with any correction and fine tune), unrounded. */
    double periodFor (float semitones, double markPeriod, double inputPeriod) const noexcept
    {
        if (pitchMode == 1)
            return sampleRate / (double) keptNoteFrequency (semitones, DorvikDSP::mtof) * markPeriod / std::max (1.0, inputPeriod);
        if (pitchMode == 0)
            return markPeriod / keptShiftRatio (semitones, semitonesAsRatio);
        return 0.0;
    }

    /** A shift or formant in semitones as a ratio, in double: the grains' periods carry
        their fractions. */
    static double semitonesAsRatio (float semitones) noexcept { return std::pow (2.0, (double) semitones / 12.0); }

    /** Whether the voice's pitch at t gives a grain period the history can hold, before
        any scale correction (which moves it by less than a semitone); no state changes. */
    bool hasPeriod (const Parameters& parameters, const PitchMark& mark, int t, int twoW) const noexcept
    {
        return fitsHistory (periodFor (parameters.pitch.sampleValue (t) + parameters.fine.sampleValue (t), mark.pitchPeriod(), mark.notePeriod()), twoW);
    }

    /** No grain is ever further apart than the history the shifter keeps. */
    static bool fitsHistory (double period, int twoW) noexcept { return std::isfinite (period) && period <= (double) twoW; }

    /** Real-time mode: whether the transposing voice's grain at t is cut around a crest
        of the input's fundamental (or its pulse). A grain an octave up or more lasts no
        longer than the input's period and holds at most one crest; read from its mark on,
        it peaked wherever the counted mark fell in the period, and where that lay between
        two crests (of a sung "oo"; of a sawtooth, between its pulses) it carried little of
        the wave: notes fell by 5 to 12 dB for as long as the marks stayed there. A longer
        grain holds a crest whatever its phase, and keeps its content's own pitch from
        period to period, which the crests' steadied spacing only approaches: it is left as
        it is. So are the voices that sing a fixed note. */
    bool cutsOnCrest (const Parameters& parameters, const PitchMark& mark, int t) const noexcept
    {
        if (pitchMode != 0 || ! (mark.voiced && mark.crestPeriod > 0.0f))
            return false;
        const float semitones = parameters.pitch.sampleValue (t) + parameters.fine.sampleValue (t);
        return periodFor (semitones, mark.pitchPeriod(), mark.notePeriod()) <= octaveUpShare * mark.pitchPeriod();
    }

    /** Real-time mode: the harmonics by which shapeLift lifts the grain just cut at mark, or
        null where it is not lifted. It is lifted where it is a transposing voice's pitched
        grain read at the speed it plays, shifted up by more than a tone (an octave up or more
        is cut around a crest, see cutsOnCrest), from a mark whose harmonics can be measured.
        Only then are they asked for: most voices never need them. */
    const MarkShape* liftsByShape (const PitchMark& mark, const PSOLAGrain& grain) const noexcept
    {
        const int period = grain.leftLength;
        const bool shiftedUp = grain.onCrest || (10 * period < 9 * mark.period && (double) period > octaveUpShare * mark.pitchPeriod());
        const bool lifts = pitchMode == 0 && grain.ratio == 1.0f && shiftedUp;
        return lifts && markShapes != nullptr ? markShapes->at (mark) : nullptr;
    }
    /** Whether liftsByShape would find harmonics for a grain cut around a crest at mark,
        without measuring them. */
    bool liftsOnCrest (const PitchMark& mark, const PSOLAGrain& grain) const noexcept
    {
        return pitchMode == 0 && grain.ratio == 1.0f && grain.onCrest && markShapes != nullptr && markShapes->measures (mark);
    }

    /** Real-time mode: the gain for a grain shifted up, period samples apart from the next,
        read from its mark on. Such a grain is shorter than the input's period, and its
        window weighs the input's harmonics into the voice's: at a fifth up the voice's
        fundamental gathers the input's first and second harmonics with like weight, by
        their phases at the window's peak. Where the count left the mark in the period
        decides that phase, and a held note came out anywhere from the input's level to
        6.6 dB under it (8.7 dB on a pulse-like voice). Moving the read to a better place
        moved the pitch of every grain with it (a rough voice's best place jumps from period
        to period: the sampled synth voice's fifth went 11 to 17 % of its frames more than
        50 cents off), so the grain is read where it is and lifted instead: by what the
        overlap-add of grains like it, worked out from the mark's harmonics, makes at the
        best place in the period against what it makes at its own, followed from grain to
        grain. A grain's content and pitch are as they were.
        An octave up's grain is cut around a crest and spans one period: the voice's harmonic
        m gathers the input's 2m with the window's whole weight and 2m - 1 and 2m + 1 with
        half, so a sine keeps half its amplitude and a voice whose fundamental leads loses up
        to 6 dB, more where harmonics cancel. Its place is the crest, which no other place
        beats for every voice, so such a grain is lifted by what the grains make there against
        the input's own power over the period. The offset the harmonics make there (half the
        crest's height on a sine) is kept out of the lift: raised with the wave, it outran the
        offset followed after at each note's start, and a sampled "oo"'s frames there rose 5
        to 8 dB over the input's; taken out whole from the harmonics of the period before, it
        moved a spoken octave up off its pitch (19 to 27 % of its frames). */
    float shapeLift (const PitchMark& mark, const MarkShape& shape, const PSOLAGrain& grain) noexcept
    {
        // A mark's grains lie within a sample of one spacing, and those cut around a crest
        // whole crest periods apart: the lift is worked out once for them.
        if (clock + mark.position != liftedMark)
        {
            liftedMark = clock + mark.position;
            const int period = grain.leftLength;
            markOffset = 0.0;
            markLift = grain.onCrest ? liftAt (shape, period, grain.analysisPosition + grain.analysisPeriod - mark.position, &markOffset)
                                     : liftAt (shape, period, period);
        }
        // An octave up's lift falls at once: where the harmonics stop cancelling at the crest
        // (a choir's second harmonic drifting against its first) a lift followed down from
        // 12 dB kept raising grains that no longer needed it, and a sampled "ah" held 6 dB
        // over the input for 10 ms. Too little lift is only a dip the level stage then eases.
        const bool falls = grain.onCrest && markLift < shapeGain;
        shapeGain = lifting && ! falls ? shapeGain + shapeLiftPull * (markLift - shapeGain) : markLift;
        return (float) shapeGain;
    }

    /** shapeLift's lift for a grain at mark, spaced period samples from the next, whose window
        peaks peak samples after the mark, before it is followed: against what the grains make
        at the best place in the period, or with offset given, against the input's power, with
        the offset they make at their place. With room given, that best place's power against
        the input's is left there too, as the gain that would bring it to the input's. */
    static double liftAt (const MarkShape& mark, int period, int peak, double* offset = nullptr, double* room = nullptr) noexcept
    {
        constexpr int harmonics = MarkShape::harmonics;
        constexpr double pi = 3.14159265358979;
        const double inputPeriod = (double) mark.period;
        const double spacing = (double) period;
        // The harmonics at the window's peak, and each one's weight in the voice's harmonics:
        // the sin^2 window over two synthesis periods passes harmonic h into the voice's
        // harmonic m by sin (pi u) / (pi u (1 - u^2)), u = 2 (h spacing / inputPeriod - m),
        // which is negligible from |u| = 2 on. sin (pi u) is the same for every m: the turn's
        // sine.
        const double angle = 2.0 * pi * spacing / inputPeriod;
        const double turnRe = std::cos (angle), turnIm = std::sin (angle);
        const double peakAngle = 2.0 * pi * (double) peak / inputPeriod;
        const double peakRe = std::cos (peakAngle), peakIm = std::sin (peakAngle);
        double re[harmonics], im[harmonics], weight[harmonics][2];
        int firstVoiced[harmonics];
        double wRe = 1.0, wIm = 0.0, pRe = 1.0, pIm = 0.0;
        double power = 2.0 * (double) mark.rest, made0 = 0.0;
        const auto passed = [&wIm] (double u) {
            if (std::abs (u) >= 2.0)
                return 0.0;
            if (std::abs (u) < 1.0e-6)
                return 1.0;
            if (std::abs (std::abs (u) - 1.0) < 1.0e-6)
                return 0.5;
            return wIm / (pi * u * (1.0 - u * u));
        };
        for (int h = 0; h < harmonics; ++h)
        {
            const double nextRe = wRe * turnRe - wIm * turnIm;
            wIm = wRe * turnIm + wIm * turnRe;
            wRe = nextRe;
            const double nextPeakRe = pRe * peakRe - pIm * peakIm;
            pIm = pRe * peakIm + pIm * peakRe;
            pRe = nextPeakRe;
            const double xRe = (double) mark.shape[(size_t) (2 * h)], xIm = (double) mark.shape[(size_t) (2 * h + 1)];
            re[h] = xRe * pRe - xIm * pIm;
            im[h] = xRe * pIm + xIm * pRe;
            power += xRe * xRe + xIm * xIm;
            const double place = (double) (h + 1) * spacing / inputPeriod;
            firstVoiced[h] = std::max (1, (int) std::floor (place));
            for (int j = 0; j < 2; ++j)
                weight[h][j] = passed (2.0 * (place - (double) (firstVoiced[h] + j)));
            // The voice's harmonic 0, its offset: a harmonic less than one of the voice's up
            // lands there as its value at the window's peak, weighed as any other.
            made0 += re[h] * passed (2.0 * place);
        }
        // The harmonics beyond those measured land in the voice's at whatever phase: their
        // power counts alike wherever the grain is read, weighed as the measured ones' are
        // on average.
        double weights = 0.0;
        for (int h = 0; h < harmonics; ++h)
            weights += weight[h][0] * weight[h][0] + weight[h][1] * weight[h][1];
        const double rest = 2.0 * (double) mark.rest * weights / harmonics;
        // Read back by a share s of a period, harmonic h + 1 turns by -(h + 1) 2 pi s, and the
        // power made is a sum over the pairs of harmonics that meet in one of the voice's:
        // terms[d] e^(-i d 2 pi s) from the pairs d harmonics apart. Only near harmonics meet.
        double termRe[harmonics] {}, termIm[harmonics] {};
        const int meeting = std::min (harmonics - 1, std::max (nearestMeeting, (int) std::ceil (2.0 * inputPeriod / spacing)));
        for (int h = 0; h < harmonics; ++h)
            for (int g = std::max (0, h - meeting); g <= h; ++g)
            {
                double shared = 0.0;
                for (int j = 0; j < 2; ++j)
                    for (int i = 0; i < 2; ++i)
                        if (firstVoiced[h] + j == firstVoiced[g] + i)
                            shared += weight[h][j] * weight[g][i];
                if (shared != 0.0)
                {
                    termRe[h - g] += shared * (re[h] * re[g] + im[h] * im[g]);
                    termIm[h - g] += shared * (im[h] * re[g] - re[h] * im[g]);
                }
            }
        int reach = 0;
        for (int d = 1; d < harmonics; ++d)
            if (termRe[d] != 0.0 || termIm[d] != 0.0)
                reach = d;
        if (offset != nullptr)
        {
            *offset = made0;
            double made = rest + termRe[0];
            for (int d = 1; d <= reach; ++d)
                made += 2.0 * termRe[d];
            return made > 0.0 ? std::min (std::sqrt (power / made), highestShapeLift) : 1.0;
        }
        constexpr int placesInPeriod = 32;
        const double stepRe = std::cos (2.0 * pi / placesInPeriod), stepIm = -std::sin (2.0 * pi / placesInPeriod);
        double placeRe = 1.0, placeIm = 0.0; // e^(-i 2 pi s)
        double own = 0.0, best = 0.0;
        for (int k = 0; k < placesInPeriod; ++k)
        {
            double made = rest + termRe[0];
            double turnRe = 1.0, turnIm = 0.0;
            for (int d = 1; d <= reach; ++d)
            {
                const double nextRe = turnRe * placeRe - turnIm * placeIm;
                turnIm = turnRe * placeIm + turnIm * placeRe;
                turnRe = nextRe;
                made += 2.0 * (termRe[d] * turnRe - termIm[d] * turnIm);
            }
            if (k == 0)
                own = made;
            best = std::max (best, made);
            const double nextRe = placeRe * stepRe - placeIm * stepIm;
            placeIm = placeRe * stepIm + placeIm * stepRe;
            placeRe = nextRe;
        }
        if (room != nullptr)
            *room = best > 0.0 ? std::sqrt (power / best) : 1.0;
        return own > 0.0 ? std::min (std::sqrt (best / own), highestShapeLift) : 1.0;
    }

    /** The most shapeLift raises a grain by (12 dB): a pulse-like wave read half a period
        from its pulse keeps 8 to 10 dB less than at it, but a place where the harmonics all
        but cancel is no reason to raise whatever is left without bound. */
    static constexpr double highestShapeLift = 4.0;
    /** Harmonics further apart than this never meet in one of the voice's short of an octave
        up: a voice shifted up takes each harmonic into the two of its own nearest it, and those
        lie less than twice the input's period over the spacing apart. */
    static constexpr int nearestMeeting = 3;
    /** How far each grain's lift moves the one followed: one period's harmonics wander with
        the voice's jitter, and a gain that followed them from grain to grain (0.3 a grain)
        shaped the wave: a spoken syllable's fifth up lost 2 to 5 points of its frames within
        10 cents. */
    static constexpr double shapeLiftPull = 0.1;
    /** A grain cut around a crest is lifted only where its mark's period repeats at least this
        well. Where a note changes the marks jump between periods two and three times the new
        one's, and the lift carried on from the last note raised a sampled "oo"'s frames there
        5 dB over the input's. */
    static constexpr float steadyCrestLikeness = 0.97f;

    /** A voice whose synthesis period is at most this share of its marks' period sings
        an octave or more above its input (fine tuning and correction aside). */
    static constexpr double octaveUpShare = 0.55;

    /** How fast a grain the grid realigned to at a consonant rises, and the grains before it
        fade: a crossfade short enough to pass a burst from its start, long enough not to click. */
    static constexpr double realignedRiseSeconds = 0.0015;

    /** Reads the real-time grain at t so that its window peaks on a crest of the input's
        fundamental: the latest crest of the mark's chain, carried on at the chain's
        period, whose grain has all arrived by the time each of its samples is played. */
    static void placeOnCrest (PSOLAGrain& grain, const PitchMark& mark, int t) noexcept
    {
        const double period = (double) mark.crestPeriod;
        grain.analysisPeriod = std::max (1, (int) DorvikDSP::roundToLong (period));
        const int left = std::max (1, grain.effectiveLeft());
        // A formant shift up reads faster than the output plays: the read starts as much
        // earlier as it gains over two periods (the most a grain lasts).
        const int gained = (int) std::ceil (std::max (grain.ratio - 1.0f, 0.0f) * 2.0f * (float) grain.analysisPeriod);
        const double latest = (double) (t - gained) + (double) DorvikDSP::roundToLong ((float) left * grain.ratio);
        const double crest = (double) mark.position + (double) mark.crest;
        const double centre = crest + std::floor ((latest - crest) / period) * period;
        grain.analysisPosition = (int) std::floor (centre) - grain.analysisPeriod;
        grain.onCrest = true;
    }

    /** rise: an unpitched grain's rise where it is shorter than its period, over which every
        grain still sounding at t fades out; 0: none. */
    void createGrain (bool voiced, int markPosition, int t, int markPeriod, int period, const Parameters& parameters, int twoW,
                      const PitchMark* crestMark = nullptr, int rise = 0)
    {
        if (DK_SELDOM ((int) grains.size() >= grainCapacity))
            return;

        PSOLAGrain grain;
        grain.voiced = voiced;
        grain.analysisPosition = markPosition;
        grain.analysisPeriod = std::max (1, markPeriod);
        grain.synthesisPosition = t;
        if (voiced)
        {
            grain.leftLength = period;
            grain.rightLength = period;
            const double formantRatio = keptFormantRatio (parameters.formant.sampleValue (t), semitonesAsRatio);
            grain.ratio = (float) std::min (formantRatio, (double) twoW / (2.0 * grain.analysisPeriod));
            grain.stereoOffset = (int) DorvikDSP::roundHalfAway ((float) markPeriod * parameters.stereo.sampleValue (t) * 0.5f);
        }
        else
        {
            // Where the input does not repeat there is no pitch to move: the grain passes the
            // very input its place in the output stands for. Cut at its mark instead, it kept
            // whatever distance the voiced grains before had left between the voice's grid and
            // the marks (up to a period, either way), and a consonant's burst after a note
            // came out up to a period early or late, its 10 ms frames up to 7 dB under or over
            // the input's.
            grain.analysisPosition = t;
            grain.leftLength = rise > 0 ? std::min (rise, grain.analysisPeriod) : grain.analysisPeriod;
            grain.rightLength = grain.analysisPeriod;
            grain.ratio = 1.0f;
            grain.stereoOffset = 0;
        }
        if (! std::isfinite (grain.ratio) || grain.ratio <= 0.0f)
            grain.ratio = 1.0f;
        if (crestMark != nullptr)
            placeOnCrest (grain, *crestMark, t);

        // The previous grain's fall stretches to meet this one's rise, unless its fall has
        // already begun by t: then it keeps the fall it began with, whether or not that
        // part was played yet, so a grain does not depend on how the host cuts its blocks.
        // A grain that rises at once fades out every grain still sounding as fast (one whose fall
        // is cut short already keeps its cut); no block has played any of them from t on.
        if (rise > 0)
        {
            for (auto& sounding : grains)
            {
                const int at = t - sounding.synthesisPosition;
                if (at < sounding.length() && sounding.cutStart < 0)
                {
                    sounding.cutStart = std::max (0, at);
                    sounding.cutLength = grain.leftLength;
                }
            }
        }
        else if (hasPrevious && ! grains.empty())
        {
            auto& previous = grains.back();
            const int fall = previous.synthesisPosition + previous.effectiveLeft();
            if (fall >= t)
                previous.rightLength = grain.leftLength;
            else if (fall + previous.effectiveRight() > t + grain.effectiveLeft() && previous.cutStart < 0)
            {
                // A fall that would outlast this grain's rise (a long grain of the last
                // note before short ones of a higher one) added to grains whose windows
                // already make up the whole: the input's level came out up to twice over.
                // It fades out as this grain rises; no block has played it from t on, so
                // the cut does not depend on how the host cut its blocks.
                previous.cutStart = t - previous.synthesisPosition;
                previous.cutLength = std::max (1, grain.effectiveLeft());
            }
        }
        grains.push_back (grain);
        hasPrevious = true;
    }

    /** Renders channels 0 .. numChannels - 1 of the grains into their output buffers: a
        grain's window is the same in every channel, so it is worked out once. The last
        prepared channel advances the grains; a call without it leaves them in place. */
    void renderChannels (const PSOLAHistoryView* sources, int n, int numChannels, bool realTime, int readLimit, int margin)
    {
        for (int c = 0; c < numChannels; ++c)
            std::fill (outputs[(size_t) c].get(), outputs[(size_t) c].get() + n, 0.0f);

        const bool lastChannel = numChannels == channelCount;
        for (auto& grain : grains)
        {
            const int left = std::max (1, grain.effectiveLeft());
            const int right = std::max (1, grain.effectiveRight());
            const int count = grainCount (grain, n, left, right);
            if (count > 0)
            {
                if (grain.played == 0 && ! realTime && grain.voiced && grain.leftLength < grain.analysisPeriod)
                    weighNewGrain (grain, sources, numChannels, margin, left);
                // Most grains are a stereo pair read as whole samples under a tabled window
                // that no cut shortens: that path alone stays here, every other is apart.
                const float* pair[2] = {};
                const int offset = std::max (grain.synthesisPosition, 0);
                const bool whole = numChannels == 2 && wholeSamplePair (grain, sources, count, realTime, readLimit, margin, left, right, pair);
                if (DK_SELDOM (! (whole
                                  && windowing.addTabledPair (grain, count, left, right, outputs[0].get() + offset, outputs[1].get() + offset, pair[0],
                                                              pair[1]))))
                    addGrain (grain, sources, count, numChannels, realTime, readLimit, margin, left, right, whole, pair);
            }

            if (lastChannel)
                advance (grain, n, count);
        }
    }

    /** An up-shifted grain's content is weighed by its window, the same in every channel
        and for its level and offset: worked out once, as the grain starts. */
    DK_OUT_OF_LINE void weighNewGrain (PSOLAGrain& grain, const PSOLAHistoryView* sources, int numChannels, int margin, int left) noexcept
    {
        const auto shape = windowing.grainShape (left);
        grain.level = windowing.contentLevel (grain, sources[0], shape);
        if (const float share = GrainWindowing::offsetShare (grain); share > 0.0f)
        {
            const float weights = windowing.shapeWeights (shape);
            for (int c = 0; c < std::min (numChannels, 2); ++c)
                grain.offset[c] = contentOffset (grain, sources[c], c, margin, share, shape, weights);
        }
    }

    /** Adds the grain's next count samples to each channel's output, whatever it reads
        and however its window is made. whole: a stereo pair read as whole samples (pair),
        which the tabled window could not take, as renderChannels found. */
    DK_OUT_OF_LINE void addGrain (PSOLAGrain& grain, const PSOLAHistoryView* sources, int count, int numChannels, bool realTime, int readLimit,
                                  int margin, int left, int right, bool whole, const float* const (&pair)[2]) noexcept
    {
        const int offset = std::max (grain.synthesisPosition, 0);
        bool windowed = false;
        const auto window = [&] {
            if (! windowed)
                windowing.grainWindow (grain, count, left, right);
            windowed = true;
            return windowValues;
        };
        int c = 0;
        if (numChannels == 2)
        {
            // A stereo pair in one pass, unless both would be read into the one
            // positions scratch.
            const float* first = whole ? pair[0] : grainSource (grain, sources[0], count, 0, realTime, readLimit, margin, left, right);
            if (first != positions)
            {
                const float* second = whole ? pair[1] : grainSource (grain, sources[1], count, 1, realTime, readLimit, margin, left, right);
                float* out0 = outputs[0].get() + offset;
                float* out1 = outputs[1].get() + offset;
                if (whole || ! windowing.addTabledPair (grain, count, left, right, out0, out1, first, second))
                    GrainWindowing::addWindowedPair (out0, out1, first, second, window(), count, grain.offset[0], grain.offset[1]);
                c = 2;
            }
            else
            {
                GrainWindowing::addWindowed (outputs[0].get() + offset, first, window(), count, grain.offset[0]);
                c = 1;
            }
        }
        for (; c < numChannels; ++c)
            GrainWindowing::addWindowed (outputs[(size_t) c].get() + offset,
                                         grainSource (grain, sources[c], count, c, realTime, readLimit, margin, left, right), window(), count,
                                         grain.offset[std::min (c, 1)]);
    }

    /** How many of the block's samples the grain still adds to. */
    static int grainCount (const PSOLAGrain& grain, int n, int left, int right) noexcept
    {
        int count = std::max (0, std::min (n, std::min (left + right, grain.length()) - grain.played));
        if (grain.synthesisPosition > 0)
            count = std::min (count, n - grain.synthesisPosition);
        return count;
    }

    static void advance (PSOLAGrain& grain, int n, int count) noexcept
    {
        grain.analysisPosition -= n;
        grain.synthesisPosition -= n;
        grain.played += std::max (0, count);
    }

    /** How far a channel reads a grain with this stereo offset from the other, by its
        side: round (side |offset|). Most grains have none, and need no rounding. */
    static int stereoShiftOf (float side, int stereoOffset) noexcept
    {
        return stereoOffset == 0 ? 0 : roundedStereoShift (side, stereoOffset);
    }

    DK_OUT_OF_LINE static int roundedStereoShift (float side, int stereoOffset) noexcept
    {
        return (int) DorvikDSP::roundHalfAwayInline (side * (float) std::abs (stereoOffset));
    }

    /** The input samples a grain's left output samples read at the ratio: lround (left
        ratio). Unshifted formants (most grains) read as many as they play. */
    static int readLength (int left, float ratio) noexcept { return ratio == 1.0f ? left : (int) DorvikDSP::roundToLongInline ((float) left * ratio); }

    /** Whether readSpeed reads a formant-shifted grain at the speed it plays: one whose
        reach back the margin cannot hold. */
    DK_OUT_OF_LINE static bool readsUnshifted (const PSOLAGrain& grain, int margin) noexcept
    {
        float ratio;
        int shift;
        readSpeed (grain, margin, ratio, shift);
        return ratio == 1.0f;
    }

    /** The formant ratio the grain is read at and the samples it reaches back for it. */
    static void readSpeed (const PSOLAGrain& grain, int margin, float& ratio, int& shift) noexcept
    {
        ratio = grain.ratio;
        shift = ratio > 1.0f ? (int) std::ceil ((ratio - 1.0f) * 2.0f * (float) grain.analysisPeriod) : 0;
        if (shift > margin / 2)
        {
            ratio = 1.0f;
            shift = 0;
        }
    }

    /** An up-shifted grain is shorter than its input period and centred on the pulse: on a
        smooth wave (a sung "oo", nearly a sine) it holds little more than the crest, and
        carries the crest's sign as an offset. Overlap-added, those offsets made a level
        that followed the notes (an octave up of a sine is half offset) and that no one
        hears once a high-pass takes it out, while it thumped at every note change. The
        grain's content, weighed by its window, has its mean taken out (share of it, see
        offsetShare), so a grain adds no offset. Outside real-time mode only: the grain
        reads ahead of its mark, which real-time mode cannot; an offset taken from the
        input's last period instead threw the sharp "ah"'s octave up off its pitch. */
    float contentOffset (const PSOLAGrain& grain, const PSOLAHistoryView& source, int channel, int margin, float share,
                         const GrainWindowing::GrainShape& shape, float weights) const noexcept
    {
        const int left = shape.left;
        float ratio;
        int shift;
        readSpeed (grain, margin, ratio, shift);
        const float side = (grain.stereoOffset >= 0 ? (float) channel : (float) (channelCount - channel)) - 0.5f;
        const int stereoShift = stereoShiftOf (side, grain.stereoOffset);
        const int centring = grain.analysisPeriod - readLength (left, ratio);
        const int start = std::max (grain.analysisPosition + centring - stereoShift, -margin);
        const int right = left;
        const int length = std::abs (stereoShift) + shift + left + right;
        const int whole = left + right;
        const int lastRead = std::min ((int) std::ceil ((float) (whole - 1) * ratio) + 1, length - 1);
        const int base = source.origin + start;
        if (base < 0 || base + lastRead >= source.validLength)
            return 0.0f;
        float sum = 0.0f;
        const float* x = source.history + base;
        if (ratio == 1.0f && shape.rise != nullptr)
        {
            // Unshifted formants read whole samples, all within the grain's length.
            sum = GrainWindowing::dotProduct (shape.rise, x, left) + GrainWindowing::dotProduct (shape.fall, x + left, left);
        }
        else
        {
            for (int i = 0; i < whole; ++i)
            {
                const float w = shape.at (i);
                const float pos = std::min ((float) i * ratio, (float) (length - 1));
                const int at = (int) pos;
                const float frac = pos - (float) at;
                sum += w * (frac > 0.0f ? x[at] + frac * (x[at + 1] - x[at]) : x[at]);
            }
        }
        return weights > 0.0f ? share * sum / weights : 0.0f;
    }

    /** The history index channel c's reading of the grain starts from (its own progress
        not counted), and in length the samples it may read. */
    int readBase (const PSOLAGrain& grain, const PSOLAHistoryView& source, int channel, bool realTime, int margin, int left, int right,
                  float ratio, int shift, int& length) const noexcept
    {
        float side = grain.stereoOffset >= 0 ? (float) channel : (float) (channelCount - channel);
        if (! realTime)
            side -= 0.5f;
        const int stereoShift = stereoShiftOf (side, grain.stereoOffset);

        // Outside real-time mode the grain is read so that its window peaks on the pulse
        // that ends its mark's period (where a unity grain peaks anyway): a shorter,
        // up-shifted grain then catches the pulse instead of the quiet part between two.
        // In real-time mode only a grain placed on a crest that has arrived is (see
        // placeOnCrest); any other reads from its mark on.
        const int centring = realTime && ! grain.onCrest ? -shift : grain.analysisPeriod - readLength (left, ratio);
        const int start = std::max (grain.analysisPosition + centring - stereoShift, -margin);
        length = std::abs (stereoShift) + shift + left + right;
        return source.origin + start;
    }

    /** grainSource for channels 0 and 1 where both read whole samples inside their
        history (the usual stereo grain): the reading speed is worked out once. False, with
        nothing read, where either channel would be interpolated. */
    bool wholeSamplePair (const PSOLAGrain& grain, const PSOLAHistoryView* sources, int count, bool realTime, int readLimit, int margin,
                          int left, int right, const float* (&pair)[2]) const noexcept
    {
        // Only a grain read at the speed it plays: it reaches back for nothing.
        if (DK_SELDOM (grain.ratio != 1.0f) && ! readsUnshifted (grain, margin))
            return false;
        const int first = grain.played;
        const int lastRead = first + count - 1;
        if (lastRead > readLimit)
            return false;
        for (int c = 0; c < 2; ++c)
        {
            // A grain without a stereo offset reads both channels alike: where they share
            // one history (a mono source on both inputs), the second reads what the first does.
            if (c == 1 && grain.stereoOffset == 0 && sources[1].history == sources[0].history && sources[1].origin == sources[0].origin
                && sources[1].validLength == sources[0].validLength)
            {
                pair[1] = pair[0];
                break;
            }
            int length = 0;
            const int base = readBase (grain, sources[c], c, realTime, margin, left, right, 1.0f, 0, length);
            if (! (lastRead <= length - 1 && base + first >= 0 && base + lastRead <= std::max (0, sources[c].validLength - 1)))
                return false;
            pair[c] = sources[c].history + base + first;
        }
        return true;
    }

    /** The grain's next count samples of channel c's input, before the window: the
        history itself where the grain reads whole samples inside it, else interpolated
        into the positions scratch. */
    const float* grainSource (const PSOLAGrain& grain, const PSOLAHistoryView& source, int count, int channel, bool realTime, int readLimit,
                              int margin, int left, int right) const noexcept
    {
        float ratio;
        int shift;
        readSpeed (grain, margin, ratio, shift);
        int length = 0;
        const int base = readBase (grain, source, channel, realTime, margin, left, right, ratio, shift, length);

        // Read positions inside the grain, then the interpolated source. Every history
        // index is clamped into the kept history, whatever the grain's reach.
        const int lastIndex = std::max (0, source.validLength - 1);
        const int first = grain.played;
        const int lastRead = first + count - 1;
        if (ratio == 1.0f && lastRead <= readLimit && lastRead <= length - 1 && base + first >= 0 && base + lastRead <= lastIndex)
        {
            // Unshifted formants read whole samples that all lie inside the history:
            // the source is the history itself.
            return source.history + base + first;
        }

        for (int i = 0; i < count; ++i)
        {
            float pos = (float) (first + i) * ratio;
            pos = std::clamp (pos, 0.0f, (float) readLimit);
            pos = std::min (pos, (float) (length - 1));
            const int whole = (int) pos;
            const float frac = pos - (float) whole;
            const int i0 = std::clamp (base + whole, 0, lastIndex);
            const int i1 = std::clamp (base + std::min (whole + 1, length - 1), 0, lastIndex);
            positions[i] = source.history[i0] + frac * (source.history[i1] - source.history[i0]);
        }
        return positions;
    }

    int voiceIndex = 0;
    PSOLAVoiceSwitches* switches;
    bool enabled = true;
    int synthesisPosition = 0;
    int pitchMode = 0;
    ScaleDegrees scale;
    int key = 0;
    float correctionEnable = 0.0f;
    // A pitch, fine tune or formant that did not move is not converted again for each grain.
    // Mutable: what they keep is their conversion's own result, which no caller can tell apart.
    mutable DorvikDSP::KeptConversion<float, double> keptShiftRatio;
    mutable DorvikDSP::KeptConversion<float, float> keptNoteFrequency;
    DorvikDSP::KeptConversion<float, double> keptFormantRatio;
    std::vector<PSOLAGrain> grains;
    int synthesisPeriod = 200;
    float periodFraction = 0.0f;
    bool hasPrevious = false;
    bool lastGrainLeftGaps = false;  // the last grain was pitched and spaced further apart than its period
    bool lastGrainCutsNoise = false; // real-time mode: the last grain was pitched, and overlaps the next
    bool startsFresh = true;
    bool periodCapped = false;     // the last voiced grain's pitch gave no usable period
    int awaitingPitchUntil = 0;    // until then (next block's samples) a pitch with a period places a grain at once
    TimedRamp correction { 0.0f }; // semitones added to the pitch, gliding towards the target
    float correctionTarget = 0.0f;
    float heldNote = 0.0f; // the scale note the voice is corrected to
    bool holdingNote = false;
    float steadyInput = 0.0f;
    float markNote = 0.0f; // the detected note at the mark the grain is cut at
    bool periodsAgree = false;
    bool choiceUnconfirmed = false; // a new note's scale note came from its detected note while its periods pointed to another
    int periodsAgainstChoice = 0;   // periods since, in a row, that still point to another
    bool choosingNote = false;      // the note is still to be chosen from the detected note, once it comes to rest
    float staleNote = 0.0f;         // the detected note when the marks locked onto a new note
    float previousMarkNote = 0.0f;
    int64_t choosingSince = 0;
    int64_t lastOnset = std::numeric_limits<int64_t>::min() / 2;
    static constexpr int64_t noGrainMark = std::numeric_limits<int64_t>::min() / 2;
    int64_t lastGrainMark = noGrainMark; // outside real-time mode: where the last pitched grain's mark lay, on the block clock
    int64_t clock = 0;
    static constexpr float highestLevelGain = LevelStage::highestLevelGain;
    LevelStage level;
    static constexpr float unlikeLikeness = 0.9f;   // a mark repeating less well than this is cut from unlike periods
    static constexpr float unlikeLevelGain = 1.26f; // +2 dB: the bound where it is, for an up-shifted voice
    float unlikeBound = highestLevelGain;           // as set by the last grain placed
    bool unlikeInBlock = false;                     // whether any of the block's samples takes a bound of its own
    std::unique_ptr<float[]> unlikeBounds;          // per sample of the block, the bound the last grain placed set
    int unlikeBoundCapacity = 0;

    static constexpr float wanderingLikeness = 0.8f;    // real-time mode: under this a crest's mark counts as no note's
    static constexpr double wanderingPeriodShare = 1.2; // of the tracked note's period, the longest a wandering mark's
    static constexpr float wanderingLevelGain = 2.0f;   // +6 dB: what a one-period grain around a crest loses of a sine

    /** Marks in a row that meet a rule, each counted once however many grains it cuts. */
    struct MarkRun
    {
        int64_t last = noGrainMark; // the last mark counted, on the block clock
        int count = 0;

        void end() noexcept
        {
            last = noGrainMark;
            count = 0;
        }

        /** Counts the mark at (block clock) if it is not the last one counted; says whether it was new. */
        bool add (int64_t at) noexcept
        {
            if (at == last)
                return false;
            last = at;
            ++count;
            return true;
        }
    };
    MarkRun wandering;                 // real-time mode: crest marks in a row that wander about their note
    MarkRun steadyLoss;                // real-time mode: steady marks in a row whose grains windowLossBound bounds
    float markLoss = highestLevelGain; // the bound windowLossBound gives at steadyLoss's last mark

    float* positions = nullptr;    // a grain's interpolated input
    float* windowValues = nullptr; // a grain's window, times its gain, as windowing leaves it
    GrainWindowing windowing;
    std::vector<std::unique_ptr<float[]>> outputs;
    int blockCapacity = maxBlockSize; // samples each output holds
    PostProcess postProcess;
    // Real-time mode's lift, after all else: the voices outside it never reach these.
    MarkShapes* markShapes = nullptr;          // the shifter's
    const PSOLAGrain* scheduledFrom = nullptr; // the first of the grains the last scheduleGrains placed
    bool lifting = false;                      // real-time mode: the last grain was lifted by shapeLift
    double shapeGain = 1.0;                    // real-time mode: the lift followed from grain to grain
    int64_t liftedMark = noGrainMark;          // real-time mode: the mark (on the block clock) markLift was worked out for
    double markLift = 1.0;
    double markOffset = 0.0; // real-time mode: the offset of the grains cut around a crest at that mark
};
