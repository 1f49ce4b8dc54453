// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/CodePlacement.h"
#include "core/kernel/WideLoops.h"
#include "core/math/MathHelpers.h"
#include "engine/pitch/FirstHarmonic.h"
#include "engine/pitch/LogDistance.h"
#include "engine/pitch/PSOLATypes.h"
#include "engine/pitch/PeriodEstimate.h"
#include "engine/pitch/PitchShifterPSOLARamp.h"
#include "engine/pitch/PitchTracking.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

/** Where the voices of the shifter cut their grains: one pitch mark per period of the input,
    each with its PeriodEstimate. The analysis side of the shifter (the synthesis side is the
    voices').

    Every W input samples the tracker analyses the last window, and its note becomes the target
    of a 15 ms note ramp; the marks are counted one period apart along that ramp, and each
    mark's period is the one its estimate gives (see PeriodEstimator, where every rule that
    moves a period away from the tracker's lives).
    - Outside real-time mode the voices read input W samples old, so a mark may look ahead: a
      mark that continues a voiced stretch is placed one of the input's own periods after the
      last (the lag at which the period ending at the last mark repeats), so every grain cuts
      the wave at the same phase. That phase is held by drawing each mark a little towards the
      fundamental's crest on a smooth wave, or onto the pulse nearest its place on any other
      (a grain shorter than the period cut away from a sawtooth's pulse holds hardly any of its
      harmonics). The first mark of a voiced stretch locks onto the pulse.
    - In real-time mode nothing beyond the block has arrived: marks stay where they are
      counted, at the input's period measured over the periods just before them and steadied
      over a few, and carry a chain of the input's crests for the grains cut around them.

    Block independence: every decision sits on an absolute sample clock. A detected note takes
    effect where its window ended (plus a fixed lead), a mark is placed only once everything
    it reads has arrived, it reads nothing beyond a reach fixed by its own period, and it is
    never placed again. So the host's block size does not change the marks.

    The marks live in a pool reserved in prepare; nothing is allocated while processing. */
class PitchMarkAnalysis
{
public:
    /** Where the analysis reads channel 0's input: history[origin + p] is the sample at read
        position p of the block (0 is the block's first sample as the voices read it), and
        everything before history[available] has arrived. */
    struct InputView
    {
        const float* history = nullptr;
        int origin = 0;
        int available = 0;
        int size = 0; // history indices [0, size) are readable
    };

    void prepare (double newSampleRate, int newWindow)
    {
        sampleRate = newSampleRate;
        window = newWindow;
        windowFill = 0;
        tracker.prepare (1, sampleRate);
        tracker.reserve (window);
        tracker.startStream (window);

        // Marks reach from 2W before the block to W after it, one per period; the shortest
        // period is that of the highest note the tracker accepts.
        const double shortestPeriod = std::max (1.0, std::floor (sampleRate / (double) DorvikDSP::mtof (highestTrackedNote)));
        const auto markCapacity = (size_t) ((4.0 * window + maxBlockSize) / shortestPeriod) + 16;
        longestMarkPeriod = std::max (2, (int) std::ceil (sampleRate / (double) DorvikDSP::mtof (lowestVoicedNote)));
        if (marks.capacity() < markCapacity)
            marks.reserve (markCapacity);
        estimator.prepare ((int) shortestPeriod, longestMarkPeriod);
        keptLeadPeriods = {};
        wideSums = wideSumsAvailable();
    }

    void reset() noexcept
    {
        tracker.reset();
        marks.clear();
        heldMarks = 0;
        cycleMarks = 0;
        steadyPeriod = 0.0f;
        crestGlide = {};
        crestPeriod = 0.0f;
        crestDrift = 0.0;
        measuredMarks = 0;
        markPeriod = std::min (std::max (1, markPeriod), longestMarkPeriod);
        // The note persists; changes still queued settle at once.
        if (numNoteChanges > 0)
            noteRamp.jumpTo (noteChanges[(size_t) numNoteChanges - 1].note);
        numNoteChanges = 0;
    }

    /** As after a reset, with the analysis windows counted from this sample and no note
        detected yet: what follows depends on the input from here on. */
    void restartTimeline() noexcept
    {
        reset();
        windowFill = 0;
        tracker.startStream (window);
        noteRamp.jumpTo (initialNote);
        latestNote = initialNote;
        recentNotes = filledWith (initialNote);
        markPeriod = initialMarkPeriod;
        periodFraction = 0.0f;
    }

    /** Takes channel 0's next n input samples: runs the tracker over every window they
        complete, then places the marks that the input now allows. readDelay: how old the
        input is that the voices read (0 in real-time mode). */
    void analyse (const float* samples, int n, const InputView& view, bool isRealTime, int delay)
    {
        realTime = isRealTime;
        readDelay = delay;
        input = view;
        // Every W samples a window is complete and analysed; wrapOffset tells where in the
        // block that window ended.
        int done = 0;
        while (done < n && window > 0)
        {
            const int chunk = std::min (n - done, window - windowFill);
            tracker.push (samples + done, chunk);
            done += chunk;
            windowFill += chunk;
            if (windowFill == window)
            {
                windowFill = 0;
                wrapOffset = done;
                onWindowComplete();
            }
        }
        placeMarks (n);
    }

    /** Moves the marks on by the block, once the voices have placed their grains on them.
        Every mark kept is final, ahead of the block or not. */
    void endBlock (int n) noexcept
    {
        for (auto& mark : marks)
            mark.position -= n;
        // The marks lie in the order they were placed, each after the last: the first is the
        // only one that can have fallen behind alone.
        if (! marks.empty() && marks.front().position < -2 * window)
            dropMarksBehind();
        if (crestPeriod > 0.0f)
            crest -= (double) n;
        clock += n;
    }

    const std::vector<PitchMark>& getMarks() const noexcept { return marks; }
    /** Where this block's analysis reads channel 0's input. */
    const InputView& getInput() const noexcept { return input; }
    /** The read position of the block's first sample, counted since construction. */
    int64_t getClock() const noexcept { return clock; }
    /** The latest note the tracker found, fractional MIDI note. */
    float getDetectedNote() const noexcept { return latestNote; }
    PitchTracking& getTracker() noexcept { return tracker; }
    /** How far beyond its block a mark is placed, at most: the voices' look-ahead. */
    int getLongestMarkPeriod() const noexcept { return longestMarkPeriod; }

    /** x[0 .. period - 1] against y, a lag before it, and a sample either side of that lag:
        the sums of x[i] y[i + 1], x[i] y[i] and x[i] y[i - 1], and the power of y[0 .. period - 1]. */
    struct SumsAround
    {
        double shorter = 0.0, middle = 0.0, longer = 0.0, power = 0.0;
    };

    /** Whether this processor can take sumsAround's wide path. */
    static bool wideSumsAvailable() noexcept
    {
#if DK_PERIOD_LIKENESS_AVX
        return processorHasAvx();
#else
        return false;
#endif
    }

    /** SumsAround, each sum adding its products one after another; with wide (only where
        wideSumsAvailable), in one register's four lanes, the same to the last bit: a float
        times a float is exact in a double and each lane adds in the same order. Reads
        y[-1 .. period]. */
    static SumsAround sumsAround (const float* x, const float* y, int period, bool wide) noexcept
    {
#if DK_PERIOD_LIKENESS_AVX
        if (wide && period >= 2)
            return sumsAroundWide (x, y, period);
#else
        (void) wide;
#endif
        SumsAround s;
        for (int i = 0; i < period; ++i)
        {
            const double a = (double) x[i];
            s.shorter += a * (double) y[i + 1];
            s.middle += a * (double) y[i];
            s.longer += a * (double) y[i - 1];
            s.power += (double) y[i] * (double) y[i];
        }
        return s;
    }

private:
    static constexpr float lowestTrackedNote = 20.0f;
    static constexpr float initialNote = 57.0f;
    static constexpr int initialMarkPeriod = 200;
    static constexpr float highestTrackedNote = 96.0f;
    static constexpr float lowestVoicedNote = PitchMark::lowestVoicedNote;

    void onWindowComplete()
    {
        // The tracker was handed the window's samples as they came: it has done most of
        // the transform already, and this block only finishes it.
        tracker.analyseStream();
        const float note = tracker.getDetectedNote();
        if (! (note > lowestTrackedNote && note < highestTrackedNote) || note == latestNote)
            return;
        // The note takes effect beyond every mark counted so far, so no mark is placed
        // again. The last placement followed two of the notes accepted since it (at most
        // one per window in a block), so the lead of each such pair is enough; taken over
        // all of them, it does not depend on where the host's blocks fell.
        const int pairs = std::min ((int) recentNotes.size() - 1, maxBlockSize / std::max (1, window) + 1);
        int lead = 0;
        for (int k = 0; k < pairs; ++k)
            lead = std::max (lead, leadFor (recentNotes[(size_t) k], recentNotes[(size_t) k + 1]));
        int64_t position = clock + wrapOffset + lead;
        if (numNoteChanges > 0)
            position = std::max (position, noteChanges[(size_t) numNoteChanges - 1].position + 1);
        std::move_backward (recentNotes.begin(), recentNotes.end() - 1, recentNotes.end());
        recentNotes[0] = note;
        latestNote = note;
        if (numNoteChanges == (int) noteChanges.size())
        {
            // Cannot happen with blocks of at most maxBlockSize; keep the newest.
            std::move (noteChanges.begin() + 1, noteChanges.end(), noteChanges.begin());
            --numNoteChanges;
        }
        noteChanges[(size_t) numNoteChanges++] = { position, note };
    }

    static std::array<float, 32> filledWith (float value) noexcept
    {
        std::array<float, 32> values {};
        values.fill (value);
        return values;
    }

    /** The marks behind the past the voices read: a run at the start, as the marks lie in
        order. Out of line: most blocks drop none. */
    DK_OUT_OF_LINE void dropMarksBehind() noexcept
    {
        auto kept = marks.begin();
        while (kept != marks.end() && kept->position < -2 * window)
            ++kept;
        marks.erase (marks.begin(), kept);
    }

    /** A note's period in samples, unrounded. */
    double periodOf (float note) const noexcept { return sampleRate / (double) DorvikDSP::mtof (note); }

    /** A voiced note's mark period, or the lowest voiced note's for a lower one. */
    int markPeriodOf (float note) const noexcept { return markPeriodAt (voicedFrequency (note)); }

    static float voicedFrequency (float note) noexcept { return DorvikDSP::mtof (std::max (note, lowestVoicedNote)); }

    /** Out of line: the lead asks it twice a block, and each copy inlined took a few lines of
        code. */
    DK_OUT_OF_LINE int markPeriodAt (float frequency) const noexcept
    {
        const double period = sampleRate / (double) frequency;
        return std::isfinite (period) ? std::clamp ((int) std::ceil (period) + 1, 1, longestMarkPeriod + 1) : longestMarkPeriod + 1;
    }

    /** Outside real-time mode marks are placed this far beyond the block, so the grains that
        look ahead to the next mark find it placed: a grain takes the mark nearest it and reads
        the distance to the one after, a period and a half on, where a period may be up to 2.2
        of the tracker's (see PeriodEstimator); three and a half periods of the notes the marks
        now follow. A detected note takes effect at least this far beyond where its
        window ended, past every mark already placed; the shorter the lead, the sooner a new
        note reaches the audio of the window it was found in. Within what a mark may read. */
    int noteLead() noexcept
    {
        if (realTime)
            return 0;
        const auto periodOfNote = [this] (float note) { return leadPeriodOf (note); };
        return leadBetween (keptLeadPeriods[0](recentNotes[0], periodOfNote), keptLeadPeriods[1](recentNotes[1], periodOfNote));
    }

    /** A note's mark period for the lead, worked out only when the note moves. */
    DK_COLD int leadPeriodOf (float note) const noexcept { return markPeriodOf (note); }

    int leadFor (float note, float previous) const noexcept
    {
        if (realTime)
            return 0;
        return leadBetween (markPeriodOf (note), markPeriodOf (previous));
    }

    int leadBetween (int markPeriod, int previousMarkPeriod) const noexcept
    {
        const int wanted = 29 * std::max (markPeriod, previousMarkPeriod) / 5 + 2;
        return std::max (0, std::min (wanted, readDelay - heldReach() - 1));
    }

    /** How far beyond a mark the input is read: outside real-time mode half the longest
        period, in it nothing. Every mark waits until that much has arrived. */
    int heldReach() const noexcept { return realTime ? 0 : longestMarkPeriod / 2; }

    /** The detected note at an absolute position; positions must not go backwards. */
    float noteAt (int64_t position) noexcept
    {
        int used = 0;
        while (used < numNoteChanges && noteChanges[(size_t) used].position <= position)
        {
            const auto& change = noteChanges[(size_t) used++];
            noteRamp.glideTo (change.note, change.position, (int64_t) (sampleRate * (double) 0.015f));
        }
        if (used > 0)
        {
            std::move (noteChanges.begin() + used, noteChanges.begin() + numNoteChanges, noteChanges.begin());
            numNoteChanges -= used;
        }
        return noteRamp.valueAt (position);
    }

    float at (int p) const noexcept { return input.history[std::clamp (input.origin + p, 0, input.size - 1)]; }

    /** The highest sample of the input in [centre - radius, centre + radius] (read positions),
        and where between samples the peak lies. Out of line: a mark may look for two pulses,
        and each copy inlined took its own code lines. */
    DK_OUT_OF_LINE int pulseNear (int centre, int radius, float& offset) const noexcept
    {
        // Outwards from the centre, so a flat stretch (silence) keeps the counted place.
        int best = centre;
        float highest = at (centre);
        for (int d = 1; d <= radius; ++d)
            for (int p : { centre - d, centre + d })
                if (at (p) > highest)
                {
                    highest = at (p);
                    best = p;
                }
        // A parabola through the peak and its neighbours: marks sit on whole samples, but
        // their periods keep the fraction, so a voice's pitch does not jitter by the rounding
        // of every pulse.
        const float a = at (best - 1), b = at (best), c = at (best + 1);
        const float curvature = a - 2.0f * b + c;
        offset = curvature < 0.0f ? std::clamp (0.5f * (a - c) / curvature, -0.5f, 0.5f) : 0.0f;
        return best;
    }

    /** Where, from read position at (offset between samples), the nearest crest of the
        fundamental lies, measured over the period before it: that period's first harmonic,
        for a period of the given length; share is the fundamental's share of the period's
        power (1 for a sine). */
    float fundamentalCrest (int atPosition, int period, float offset, float& share, bool crestWanted = true) const noexcept
    {
        share = 0.0f;
        const int end = input.origin + atPosition;
        if (end - period < 0 || end > input.size || period < 2)
            return 0.0f;
        const FirstHarmonic h (input.history + end - period, period, turns.of (period));
        const double step = 2.0 * 3.14159265358979 / (double) period;
        share = h.power > 0.0 ? (float) (2.0 * h.magnitudeSquared() / ((double) period * h.power)) : 0.0f;
        if (! crestWanted || ! (h.magnitudeSquared() > 0.0))
            return 0.0f;
        // The phase of its cosine at the mark (offset between samples), turned into where its
        // crest lies from there. A mark on a whole sample is not turned: cos 0 is 1, and
        // sin (+-0) is that zero.
        const double angle = step * (double) offset;
        const bool turned = offset != 0.0f;
        const double turnRe = turned ? std::cos (angle) : 1.0, turnIm = turned ? std::sin (angle) : angle;
        const double c = turnRe * h.re - turnIm * h.im, s = -(turnRe * h.im + turnIm * h.re);
        return (float) (std::atan2 (s, c) / step);
    }

    /** The fundamental's share of the power of the period of the given length before read
        position atPosition, as fundamentalCrest gives it, without the crest. */
    float fundamentalShareBefore (int atPosition, int period) const noexcept
    {
        float share = 0.0f;
        fundamentalCrest (atPosition, period, 0.0f, share, false);
        return share;
    }

    /** The reference stretch of a mark's estimate: one period of length samples ending at
        read position end, whose lags look forwards or backwards, reading no further than
        reach beyond end (forwards) or lags back to longest (backwards). */
    PeriodEstimator::Stretch stretchAt (int end, int length, bool backwards, int reach) const noexcept
    {
        PeriodEstimator::Stretch s;
        s.x = input.history;
        s.length = std::max (2, length);
        s.start = input.origin + end - s.length;
        s.backwards = backwards;
        s.readable = std::min (input.size, input.origin + end + reach);
        return s;
    }

    /** Whether the next mark, counted at read position candidate, may be placed in a block of
        n samples with marks placed up to limit: everything it reads must have arrived (in
        real-time mode it reads only the input before it). */
    bool markDue (int candidate, int n, int limit) const noexcept
    {
        return candidate < limit && (realTime || candidate + heldReach() + 1 < n + readDelay);
    }

    /** Most blocks place no mark: they ask only whether the next one is due, and the
        placement's long body (and its frame) stays out of their code lines. */
    DK_OUT_OF_LINE void placeMarks (int n)
    {
        const int limit = n + noteLead();
        if (marks.size() < marks.capacity() && markDue ((marks.empty() ? -window : marks.back().position) + std::max (1, markPeriod), n, limit))
            placeDueMarks (n, limit);
    }

    DK_OUT_OF_LINE void placeDueMarks (int n, int limit)
    {
        const int available = n + readDelay;
        const int reach = heldReach();
        while (marks.size() < marks.capacity())
        {
            const bool first = marks.empty();
            const int last = first ? -window : marks.back().position;
            const bool lastVoiced = ! first && marks.back().voiced;
            const int candidate = last + std::max (1, markPeriod);
            if (! markDue (candidate, n, limit))
                break;

            const float tracked = noteAt (clock + candidate);
            PeriodEstimator::Prior prior;
            prior.lastPeriod = lastVoiced ? marks.back().estimate.period : 0.0f;
            prior.heldMarks = lastVoiced ? heldMarks : 0;
            prior.trackerPeriod = sampleRate / (double) keptTrackedFrequency (tracked, DorvikDSP::mtof);
            // The voices choose their scale note from the note the ramp heads for: a note still
            // gliding from the last one passes the notes between, and a voice that took one of
            // them held it (a note drifting 45 cents flat of its own settled 50 ms late).
            prior.trackedNote = noteRamp.to;
            prior.readsAhead = ! realTime;
            const int trackerLength = (int) DorvikDSP::roundToLong (std::clamp (prior.trackerPeriod, 2.0, (double) longestMarkPeriod));

            // Outside real-time mode a mark that continues a voiced stretch is found a lag on
            // from the period ending at the last mark, and a new note the tracker has not
            // reached is looked for in the input up to half the longest period beyond it. A mark
            // that may begin a voiced stretch reads the period that ends half a period after it:
            // it locks onto the highest pulse within half a period either side, and that pulse
            // must lie where the note already repeats (a tone starting after silence had its
            // first sample taken for its pulse, and every grain after it cut a sample early).
            // In real-time mode every mark reads the period that ends at it.
            const bool continuing = lastVoiced && ! realTime;
            if (! lastVoiced)
            {
                smoothStretch = false;
                stretchPulses = 0;
                rivalPeriods = 0;
            }
            const int length = prior.lastPeriod > 0.0f ? (int) DorvikDSP::roundToLong (prior.lastPeriod) : trackerLength;
            const auto near = continuing ? stretchAt (last, length, false, std::max (1, markPeriod) + reach)
                                         : stretchAt (candidate + (realTime ? 0 : length / 2), length, true, 0);
            const auto whole = continuing ? stretchAt (candidate + reach, length, true, 0) : near;
            const auto follow = estimator.follow();
            PeriodEstimate estimate = estimator.estimate (near, whole, prior);
            // A period found far longer than the one the mark was counted at (a note falling an
            // octave or more) puts the pulse searched for beyond the input waited for: the mark
            // waits on until that has arrived too, and is estimated again then. Read at once, the
            // search took in whatever the host's block had brought so far.
            if (continuing && estimate.voiced)
            {
                const int rounded = (int) DorvikDSP::roundToLong (estimate.period + marks.back().offset);
                if (last + rounded + std::max (1, rounded / 4) + rounded / edgeClimbDivisor + 1 >= available)
                {
                    estimator.restore (follow);
                    break;
                }
            }
            heldMarks = estimate.source == PeriodEstimate::Source::held ? heldMarks + 1 : 0;
            const bool voiced = estimate.voiced;
            readLimit = candidate + reach;

            int position = candidate;
            float offset = 0.0f;
            if (voiced && ! realTime)
            {
                periodHeld = estimate.source == PeriodEstimate::Source::held;
                if (continuing)
                    position = placeAfter (last, marks.back().offset, estimate.period, prior.trackerPeriod, offset);
                else
                    position = pulseNear (candidate, std::max (1, length / 2), offset);
                if (position <= last)
                {
                    position = last + 1;
                    offset = 0.0f;
                }
            }

            // The next mark is counted a period on: the estimate's where the input repeats,
            // else the tracker's (unvoiced marks keep no longer a period than the lowest
            // voiced note's, so the marks placed ahead always cover the grains that look
            // ahead to them).
            if (realTime && voiced)
            {
                steadyPeriod = steadied (steadyPeriod, estimate.period);
                crestGlide.follow (estimate.period);
            }
            else if (realTime)
            {
                steadyPeriod = 0.0f;
                crestGlide = {};
            }
            const double counted = realTime && voiced ? (double) steadyPeriod : voiced ? (double) estimate.period
                                                                                       : periodOf (std::max (tracked, lowestVoicedNote));
            const double exact = counted + (double) periodFraction;
            if (std::isfinite (exact))
            {
                markPeriod = std::clamp ((int) DorvikDSP::roundHalfAway (exact), 1, longestMarkPeriod);
                periodFraction = (float) std::clamp (exact - (double) markPeriod, -0.5, 0.5);
            }

            // The first voiced mark after an unvoiced stretch is an onset the voices' grids
            // realign to (it locked onto the pulses); within a voiced stretch the grid keeps
            // its own spacing. A mark counted at a period other than the tracker's note (a
            // new note the tracker has not reached) has moved from where the note would put
            // it: the voices choose their scale note again once the tracker comes to rest.
            // Real-time marks never move; the first voiced one after an unvoiced stretch is
            // where a new note's pulses begin, and is flagged as one that moved onto them.
            const bool offTracker = movedApart.beyond ((double) estimate.period / prior.trackerPeriod);
            const bool moved = voiced && (! lastVoiced || (! realTime && offTracker));
            const bool onset = voiced && ! lastVoiced && ! realTime;
            if (! first && ! realTime)
            {
                // A mark's period is its distance to the next mark, set once the next is
                // placed: at unity the grains then follow the marks period by period, and the
                // output is the input however the pulses wander. The input's own period there
                // is the lag measured from it, or where the marks lie on the input's pulses,
                // the distance between them: a grain cut from one pulse to the next is a
                // period of the input however the pulse wandered, and a voice sings its note
                // from grains spaced at that period's share.
                auto& previous = marks.back();
                previous.period = position - last;
                previous.exactPeriod = (float) previous.period + offset - previous.offset;
                if (continuing && voiced)
                {
                    previous.estimate = estimate;
                    if (! smoothStretch)
                    {
                        previous.estimate.period = previous.exactPeriod;
                        previous.estimate.source = PeriodEstimate::Source::pulses;
                    }
                }
            }

            // Outside real-time mode the marks sit on pulses, and a low choir's pulses move
            // between its peaks by up to a quarter period while the wave itself repeats at its
            // lag. A voice shifted down skips marks, so each of its grains sat wherever its own
            // mark had moved (see PitchMark::lagOffset): beside the pulse chain runs a chain
            // of the input's own periods, each place one measured lag on from the last and
            // drawn a little towards the pulse, so it cannot wander off. It starts only once
            // the lag has held for a few marks and rests where the two lie far apart: at a
            // note's start the lags jump, and a chain on them took a sung "oo" 100 cents flat
            // a fourth down. A smooth wave's marks follow its lag already.
            const bool steadyLag = continuing && voiced && lastLag > 0.0f && samePeriod.within (estimate.period / lastLag);
            steadyLags = steadyLag ? steadyLags + 1 : 0;
            lastLag = continuing && voiced ? estimate.period : 0.0f;
            float lagOffset = 0.0f;
            if (steadyLags > steadyLagsToChain && ! smoothStretch)
            {
                const auto& previous = marks.back();
                const float apart = (float) (last - position) + previous.offset + previous.lagOffset - offset + estimate.period;
                lagOffset = (1.0f - lagChainPull) * apart;
                if (std::abs (lagOffset) > estimate.period / lagChainReachDivisor)
                    lagOffset = 0.0f;
            }

            // A sampled voice played far from its recorded pitch may hold a cycle of periods of
            // unlike length and shape that repeats exactly only as a whole (a high "oo" in
            // fours, its periods 64, 64, 58, 58 samples long), while one period on it repeats
            // a little less well. The marks follow each period, and a voice that skips marks
            // takes them by turns from the cycle's unlike places (see PitchMark::repeatMarks).
            // A synthetic tone repeats at every lag alike, a note in a vibrato or a choir's
            // drifting peaks at none: a cycle counts only where it stands clearly above a
            // single period, for several marks in a row.
            const int cycle = continuing && voiced ? repeatCycleAt (position, (int) DorvikDSP::roundToLong (estimate.period)) : 1;
            cycleMarks = cycle > 1 ? cycleMarks + 1 : 0;
            PitchMark mark;
            mark.repeatMarks = cycleMarks >= steadyCycleMarks ? cycle : 1;
            mark.lagOffset = lagOffset;
            mark.voiced = voiced;
            mark.position = position;
            mark.period = markPeriod;
            mark.onset = onset;
            mark.offset = offset;
            mark.estimate = estimate;
            mark.moved = moved;
            mark.noisy = (estimate.source == PeriodEstimate::Source::held && brightness (candidate, length) >= noisyBrightness) || estimate.ripple;
            mark.burst = mark.noisy && power (candidate, length) >= burstRise * power (candidate - length, length);
            if (realTime)
            {
                followCrests (candidate, voiced ? crestGlide.period : 0.0f, estimate.source == PeriodEstimate::Source::held);
                if (voiced && crestPeriod > 0.0f && measuredMarks >= measuredMarksToCentre)
                {
                    mark.crest = (float) (crest - (double) candidate);
                    mark.crestPeriod = (float) ((double) crestPeriod + crestDrift);
                }
            }
            marks.push_back (mark);
        }
    }

    /** Outside real-time mode, at a mark placed at read position end that continues a voiced
        stretch: over how many of the last marks the period before it (period samples long)
        repeats exactly, where that is 2 to 4 marks rather than 1 (see PitchMark::repeatMarks);
        else 1. Each lag is the distance back to that mark, within a sample either way. */
    int repeatCycleAt (int end, int period) const noexcept
    {
        if (marks.size() < (size_t) longestCycle)
            return 1;
        const int oldest = marks[marks.size() - (size_t) longestCycle].position;
        if (period < 2 || input.origin + oldest - period - 1 < 0 || input.origin + end > input.size)
            return 1;
        for (int j = 1; j <= longestCycle; ++j)
            if (! marks[marks.size() - (size_t) j].voiced)
                return 1;
        const float* x = input.history + input.origin + end - period;
        double own = 0.0;
        for (int i = 0; i < period; ++i)
            own += (double) x[i] * (double) x[i];
        if (! (own > 0.0))
            return 1;
        double likeness[longestCycle + 1] {};
        for (int j = 1; j <= longestCycle; ++j)
        {
            // The lag and a sample either side in one pass; the two side stretches' power
            // differs from the middle one's by a sample at each end.
            const int lag = end - marks[marks.size() - (size_t) j].position;
            const float* y = x - lag;
            const auto [shorter, middle, longer, power] = sumsAround (x, y, period, wideSums);
            const double shorterPower = power - (double) y[0] * (double) y[0] + (double) y[period] * (double) y[period];
            const double longerPower = power + (double) y[-1] * (double) y[-1] - (double) y[period - 1] * (double) y[period - 1];
            double best = -1.0;
            for (const auto& [both, other] : { std::pair { shorter, shorterPower }, std::pair { middle, power }, std::pair { longer, longerPower } })
                if (other > 0.0)
                    best = std::max (best, both / std::sqrt (own * other));
            likeness[j] = best;
            // No cycle can repeat better by the margin asked than a period that already repeats
            // this well: a steady tone stops here, after a quarter of the work.
            if (j == 1 && likeness[1] > 1.0 - cycleGain)
                return 1;
        }
        double leastMiss = 1.0 - likeness[1];
        for (int j = 2; j <= longestCycle; ++j)
            leastMiss = std::min (leastMiss, 1.0 - likeness[j]);
        // The shortest cycle that repeats about as well as the best, far better than one period.
        for (int j = 2; j <= longestCycle; ++j)
        {
            const double miss = 1.0 - likeness[j];
            if (likeness[j] >= cycleLikeness && likeness[j] >= likeness[1] + cycleGain && cycleMissRatio * miss <= 1.0 - likeness[1]
                && miss <= 2.0 * leastMiss)
                return j;
        }
        return 1;
    }

#if DK_PERIOD_LIKENESS_AVX
    /** sumsAround in AVX registers, for period >= 2: the four chains take one addition a
        sample between them where they took four. The lanes read y[i - 1] .. y[i + 2] at once,
        so the power's lane runs two samples ahead of the others and starts from the first two
        squares; the other lanes finish the last two samples alone. */
    __attribute__ ((target ("avx"))) static SumsAround sumsAroundWide (const float* x, const float* y, int period) noexcept
    {
        const double head = (double) y[0] * (double) y[0];
        __m256d sums = _mm256_set_pd (head + (double) y[1] * (double) y[1], 0.0, 0.0, 0.0);
        int i = 0;
#pragma GCC unroll 4
        for (; i + 2 < period; ++i)
        {
            const __m256d around = _mm256_cvtps_pd (_mm_loadu_ps (y + i - 1));
            const __m256d a = _mm256_cvtps_pd (_mm_broadcast_ss (x + i));
            sums = _mm256_add_pd (sums, _mm256_mul_pd (around, _mm256_blend_pd (a, around, 0x8)));
        }
        alignas (32) double lanes[4];
        _mm256_store_pd (lanes, sums);
        SumsAround s { lanes[2], lanes[1], lanes[0], lanes[3] };
        for (; i < period; ++i)
        {
            const double a = (double) x[i];
            s.shorter += a * (double) y[i + 1];
            s.middle += a * (double) y[i];
            s.longer += a * (double) y[i - 1];
        }
        return s;
    }
#endif

    /** How high the power of the length samples before read position end lies: the power of
        their steps from sample to sample against their own, 4 sin^2 (pi f / rate) for a sine
        of f (white noise: 2). */
    float brightness (int end, int length) const noexcept
    {
        const int last = input.origin + end;
        const int first = std::max (1, last - std::max (2, length));
        if (last > input.size)
            return 0.0f;
        float power = 0.0f, steps = 0.0f;
        for (int i = first; i < last; ++i)
        {
            const float d = input.history[i] - input.history[i - 1];
            power += input.history[i] * input.history[i];
            steps += d * d;
        }
        return power > 1.0e-12f ? steps / power : 0.0f;
    }

    /** The power of the length samples before read position end (0 where they have not all
        arrived or lie before the history). */
    float power (int end, int length) const noexcept
    {
        const int last = input.origin + end;
        const int first = last - std::max (1, length);
        if (first < 0 || last > input.size)
            return 0.0f;
        float sum = 0.0f;
        for (int i = first; i < last; ++i)
            sum += input.history[i] * input.history[i];
        return sum;
    }

    /** Outside real-time mode: where the mark after last lies, the input's period on from it,
        drawn towards the fundamental's crest on a smooth wave, or onto the pulse nearest that
        place on any other. */
    int placeAfter (int last, float lastOffset, float period, double trackerPeriod, float& offset) noexcept
    {
        const float predicted = period + lastOffset;
        const int rounded = (int) DorvikDSP::roundToLong (predicted);
        // Once smooth, a voiced stretch stays so: a mark moving back from the fundamental's
        // crest onto the pulse would jump within a note, and the voices' grains with it. So it
        // is asked only where the period found agrees with the tracker's note: a stretch that
        // began on a part taken for a period (a formant's few cycles, at an onset the tracker
        // misread) was smooth, and held the marks of a vowel whose 6th harmonic leads at its
        // fundamental's crest, which it barely has: they walked towards it for a fifth of a second.
        if (! smoothStretch && samePeriodExact.within ((double) period / trackerPeriod))
        {
            smoothStretch = fundamentalShareBefore (last + rounded, std::max (2, rounded)) >= smoothShare;
        }
        if (! smoothStretch)
            return pulseAfter (last + rounded, rounded, predicted - (float) rounded, offset);
        // The lag keeps the spacing at the pitch; the fundamental's crest holds the phase.
        // Drawn part of the way towards it at every period, the marks settle on it and stay:
        // unlike the highest sample, it does not jump between the crests of a smooth wave.
        const float step = std::max (1.0f, period / 48.0f);
        float share = 0.0f;
        const float pull = crestPull * fundamentalCrest (last + rounded, std::max (2, rounded), predicted - (float) rounded, share);
        const float exact = predicted + std::clamp (pull, -step, step);
        const int whole = (int) DorvikDSP::roundToLong (exact);
        offset = exact - (float) whole;
        return last + whole;
    }

    /** Outside real-time mode, on a wave that is not smooth: the pulse a period on from the
        last mark. A low "ah" has several peaks a period of like height that take turns being
        highest; a mark on the highest within a quarter period jumped between them, and every
        such jump was a jump of pitch and phase in every voice (an octave up of a low sampled
        "ah" was a third of its frames more than 50 cents off). So the chain stays on the peak
        where the period puts it, and a higher peak further off takes the mark only once it
        has won several periods in a row at the same distance from the chain: a chain that
        settled beside its real pulse moves onto it once and for all, peaks taking turns do
        not. Over a stretch's first marks the highest decides, unless the peak where the period
        puts the mark is about as high (freePulseTie): a low "ah" at its onset has peaks of like
        height a sixth of a period apart that take turns being highest, and marks on the highest
        jumped between them at every turn. Only that peak may keep the mark: taking whichever
        like peak lay nearest the period's place, anywhere short of the highest, moved the marks
        of speech and of a sung "ah" at their onsets, and their consonants came out quieter.
        Where the held place is no peak of its own, where a far stronger pulse lies at the
        search's edge, and for a rival that won, the grains decide (peakHoldsTheGrain); a move they refuse leaves the mark on
        the held peak, or where the period puts it if the held place is none. Where nothing
        repeats at the mark and the estimate only carries the last period over, that period is
        no guide to hold to (a recorded "ah" changing note left marks a stale period apart, off
        the pulses, until its estimate gave up: an unvoiced mark, the voices' grids realigned
        and a peak 4.8 dB over the input's an octave down), so the highest decides there.
        fraction: where between samples that place lies. */
    int pulseAfter (int centre, int period, float fraction, float& offset) noexcept
    {
        const int radius = std::max (1, period / 4);
        const int highest = pulseNear (centre, radius, offset);
        float heldOffset = 0.0f;
        const int heldRadius = std::max (1, period / heldPulseDivisor);
        const int held = pulseNear (centre, heldRadius, heldOffset);
        ++stretchPulses;
        // A pulse whose rising side only just enters the search counts by its top (a settled
        // chain on a ripple of a synthetic voice, its pulse seven times as high, came to it
        // a period late and an octave up lost 3 to 4 dB); the mark stays where the search
        // found it (placed on the top, a sharp "oo" a fourth down wandered).
        int top = highest;
        if (std::abs (highest - centre) == radius)
        {
            const int step = highest > centre ? 1 : -1;
            while (std::abs (top - highest) < period / edgeClimbDivisor && at (top + step) > at (top))
                top += step;
        }
        const bool heldIsPeak = std::abs (held - centre) < heldRadius && at (held) > 0.0f;
        if (stretchPulses <= freePulses && ! periodHeld && heldIsPeak && at (held) >= freePulseTie * at (highest))
        {
            rivalPeriods = 0;
            offset = heldOffset;
            return held;
        }
        if (highest == held || stretchPulses <= freePulses)
        {
            rivalPeriods = 0;
            return highest;
        }
        if (! heldIsPeak || at (top) > edgePulseRatio * at (held))
        {
            rivalPeriods = 0;
            if (periodHeld || peakHoldsTheGrain (centre, period, highest))
                return highest;
            if (! heldIsPeak)
            {
                offset = fraction;
                return centre;
            }
            offset = heldOffset;
            return held;
        }
        const int lead = highest - held;
        const bool sameRival = rivalPeriods > 0 && std::abs (lead - rivalLead) <= std::max (1, period / heldPulseDivisor);
        rivalPeriods = sameRival ? rivalPeriods + 1 : 1;
        rivalLead = lead;
        if (rivalPeriods >= rivalPeriodsToMove && (periodHeld || peakHoldsTheGrain (centre, period, highest)))
        {
            rivalPeriods = 0;
            return highest;
        }
        offset = heldOffset;
        return held;
    }

    /** Outside real-time mode, once a chain has found its pulse: whether a peak away from the
        place the period puts the next mark (centre, one period after the last mark) should take
        it. A choir's peaks drift against the period and fade, and a chain moved onto whichever
        stood highest jumped by a sixth to a quarter of a period, a jump of pitch in every voice
        (an octave up of a low sampled "ah", 18 % of its frames more than 50 cents off, against
        1 % with marks a period apart). Height cannot tell those peaks from the pulse of a voice
        whose chain settled beside it, but the grain can: the peak takes the mark where the
        period around it holds far more of the wave's energy than the period's own place (a
        synthetic voice's pulse, a chain on one of its ripples), or where it repeats the last
        mark's period better than that place does (the input's period has moved, not a peak). */
    DK_OUT_OF_LINE bool peakHoldsTheGrain (int centre, int period, int peak) const noexcept
    {
        // Around a mark: the period whose last quarter follows it, read no further than the
        // mark may read.
        const int half = std::max (1, period / 2);
        const int before = 3 * half / 2;
        const int after = std::clamp (readLimit + 1 - std::max (peak, centre), 0, half / 2);
        const auto energyAround = [this, half, after] (int mark) {
            const int width = half / 2;
            double sum = 0.0;
            for (int i = -width; i <= after; ++i)
            {
                const double weight = 0.5 + 0.5 * std::cos (3.14159265358979 * (double) i / (double) (width + 1));
                sum += weight * (double) at (mark + i) * (double) at (mark + i);
            }
            return sum;
        };
        if (energyAround (peak) > heldGrainEnergyRatio * energyAround (centre))
            return true;
        const int last = centre - period;
        const auto likeness = [this, last, before, after] (int mark) {
            double both = 0.0, lastPower = 0.0, markPower = 0.0;
            for (int i = -before; i < after; ++i)
            {
                const double a = (double) at (last + i), b = (double) at (mark + i);
                both += a * b;
                lastPower += a * a;
                markPower += b * b;
            }
            return lastPower > 0.0 && markPower > 0.0 ? both / std::sqrt (lastPower * markPower) : 0.0;
        };
        return likeness (peak) > likeness (centre);
    }

    /** Real-time mode: the period the next mark is counted at, the estimate steadied over a
        few marks. Real-time grains are read from their marks on, so wherever the marks'
        spacing differs from the input's period the grains' content slides against them and
        wraps round a whole period now and then; a period measured alone wanders with the
        voice's jitter, and a voice shifted down, whose grains skip marks, took that wandering
        into its pitch. Steadied, it changes at once only where the note does. The chain of
        crests steadies its own period so too (CrestGlide). */
    static float steadied (float followed, float measured) noexcept
    {
        if (followed > 0.0f && samePeriod.within (measured / followed))
            return followed + steadyShare * (measured - followed);
        return measured;
    }

    /** Real-time mode: the period the chain of crests, and so an octave up's grains, are
        spaced at. An octave up's grain holds little more than one crest, so its spacing
        alone sets its pitch: at the marks' steadied period, which trails a glide by about
        four marks, a spoken syllable's octave up ran a quarter to a whole semitone behind it
        for as long as it moved. While the periods measured scatter about it the period is
        steadied as the marks' is; once they lie on the same side of it for two marks in a
        row the voice is gliding, and each period is taken as measured. */
    struct CrestGlide
    {
        float period = 0.0f;
        int run = 0; // marks in a row whose period lay above (positive) or below (negative) the one followed

        void follow (float measured) noexcept
        {
            const bool sameNote = period > 0.0f && samePeriod.within (measured / period);
            const int side = sameNote ? (measured > period ? 1 : 0) - (measured < period ? 1 : 0) : 0;
            run = side == 0 ? 0 : run * side > 0 ? run + side
                                                 : side;
            period = std::abs (run) >= glideMarks ? measured : steadied (period, measured);
        }
    };

    /** Real-time mode: follows the crests of the input's fundamental as a chain one steady
        period apart: each crest found draws the chain part of the way to it, so the chain
        neither jumps with one period's reading nor drifts from the crests. On a smooth wave,
        whose fundamental carries most of its power, the crest is the fundamental's, measured
        over the period before the mark (the highest sample wanders between the crests of an
        "oo"); on any other wave, its pulse, where its harmonics gather (a grain shorter than
        the period cut away from the pulse holds hardly any of them). A voice shifted an
        octave up or more cuts its grains around the chain's crests, and spaces them as the
        chain moves: by its period and its drift (see crestDrift). held: the mark's period is
        the last one carried over, nothing repeating there. Out of line: outside real-time mode
        it never runs, and inlined it spread the placement over more code lines. */
    DK_OUT_OF_LINE void followCrests (int atPosition, float period, bool held) noexcept
    {
        if (! (period > 0.0f))
        {
            crestPeriod = 0.0f;
            measuredMarks = 0;
            return;
        }
        const int whole = std::max (2, (int) DorvikDSP::roundToLong (period));
        float share = 0.0f;
        double found = (double) atPosition + (double) fundamentalCrest (atPosition, whole, 0.0f, share);
        const bool continues = crestPeriod > 0.0f && samePeriod.within (period / crestPeriod);
        if (share < smoothShare)
        {
            float offset = 0.0f;
            const int radius = std::max (1, whole / 2);
            const int highest = pulseNear (atPosition - radius - 2, radius, offset);
            found = (double) highest + (double) offset;
            // A voice's first periods may hold two peaks of about one height that take turns
            // being the highest: at a spoken onset two peaks a fifth of a period apart did, and
            // the chain leapt between them, starting again or drawn 10 to 20 samples a mark, so
            // an octave up's grains, cut around it, held no pitch for 15 ms. There the peak
            // where the chain puts its crest keeps it while it stays about as high. Held so
            // through whole notes, it took sampled voices' sung notes off more often.
            if (continues && measuredMarks < heldCrestMarks)
                found = heldCrestPulse (atPosition, whole, (double) period + crestDrift, at (highest), found);
        }
        ++measuredMarks;
        if (continues)
        {
            const double spacing = (double) period + crestDrift;
            const double periods = DorvikDSP::roundHalfAway ((found - crest) / spacing);
            const double predicted = crest + periods * spacing;
            const double error = found - predicted;
            if (periods >= 1.0 && std::abs (error) < 0.25 * (double) period)
            {
                crest = predicted + crestChainPull * error;
                crestPeriod = period;
                // The crests of a spoken glide move on further each period than the period
                // measured before them: the chain, drawn after them mark by mark, moved a few
                // samples more a period than its grains were spaced, and an octave up sang
                // 50 to 90 cents off its glide. Only a smooth wave's crest is measured closely
                // enough to learn from, and only while the voice glides: a held note's crest
                // wanders about its place, and a drift learnt there roughened a sung "oo".
                const bool smooth = share >= smoothShare;
                crestDrift = ! smooth                                  ? 0.0
                             : std::abs (crestGlide.run) >= glideMarks ? crestDrift + crestDriftShare * crestChainPull * error / periods
                                                                       : crestDriftFade * crestDrift;
                return;
            }
            // Where nothing repeats at the mark, a crest found far off the chain says nothing
            // of where the crests lie: where a sung note starts under the last one's release,
            // the input repeats at neither note's period, the highest peak of the period before
            // the mark was a low one between the swells of the two notes' beat, and an octave
            // up's grains, cut around the chain started there, lay in the beat's troughs and
            // fell 11 dB under the input for 10 ms. The chain carries on until a mark measures
            // a period again.
            if (held)
                return;
        }
        crest = found;
        crestPeriod = period;
        crestDrift = 0.0;
    }

    /** Real-time mode, on a wave that is no smooth one: where the chain, spaced as given,
        puts its latest crest whose surroundings (a share of a period either side, see
        heldCrestReachDivisor) have arrived by the mark at atPosition, the highest peak there
        if it is at least heldCrestTie as high as the period's highest (of the given height,
        found at found); else found. */
    double heldCrestPulse (int atPosition, int whole, double spacing, float highest, double found) const noexcept
    {
        const int reach = std::max (1, whole / heldCrestReachDivisor);
        const double place = crest + std::floor (((double) (atPosition - 2 - reach) - crest) / spacing) * spacing;
        if (! (place > crest + 0.5 * spacing))
            return found;
        float offset = 0.0f;
        const int peak = pulseNear ((int) DorvikDSP::roundToLong (place), reach, offset);
        return at (peak) >= heldCrestTie * highest ? (double) peak + (double) offset : found;
    }

    /** A mark off a smooth wave stays on the peak within this share of a period (1/32) of
        where the period puts it, and a rival is the same one while its distance from the
        chain stays within it. */
    static constexpr int heldPulseDivisor = 32;
    /** So many periods in a row a rival must win before the chain moves onto it: peaks of a
        low "ah" taking turns win two or three. */
    static constexpr int rivalPeriodsToMove = 6;
    /** A voiced stretch's first marks follow the highest pulse: its chain has not found its
        pulse yet (held from its first mark, a sharp "oo" a fourth down wandered; held from its
        ninth, a chord of fixed notes on an "ooh" melody peaked 2.6 dB over the input). */
    static constexpr int freePulses = 12;
    /** Over a stretch's first marks a peak at least this share of the highest's height
        counts as about as high: a low "ah"'s peaks taking turns differ by 2 to 3 %, a
        synthetic voice's pulse stands seven times over its ripples. */
    static constexpr float freePulseTie = 0.95f;
    /** A pulse at the search's edge is judged by its top, at most this share of a period
        (1/8) further. */
    static constexpr int edgeClimbDivisor = 8;
    /** A pulse so many times as high as the held peak takes the mark at once: a synthetic
        voice's pulse stands seven times over its ripples, a low "ah"'s rivals 1.7 to 3, and
        a rough sampled "ah" at A4 whose lag wanders held its chain on a peak of a third of its
        pulse's height until a fifth up of the note fell 1.9 dB. */
    static constexpr float edgePulseRatio = 2.5f;
    /** A peak whose half period around it holds so many times the energy of the period's own
        place takes the mark whatever the grains' likeness says: a synthetic voice's pulse
        holds twenty times that of the ripples a chain settled on, a choir's drifting peaks up
        to ten times that of a faded one. */
    static constexpr double heldGrainEnergyRatio = 12.0;
    /** The chain of the input's own periods starts once the lag has held for more marks than
        this. */
    static constexpr int steadyLagsToChain = 3;
    /** How far each place of the chain of periods is drawn towards its pulse. */
    static constexpr float lagChainPull = 0.2f;
    /** A place of the chain of periods further than this share of a period (1/8) from its
        pulse lets the chain start again on the pulse: the wave has changed, not a peak. */
    static constexpr float lagChainReachDivisor = 8.0f;
    /** The longest cycle of unlike periods looked for, in marks. */
    static constexpr int longestCycle = 4;
    /** A cycle repeats at least this well (the normalised correlation of a period with the
        one a cycle before)... */
    static constexpr double cycleLikeness = 0.95;
    /** ...at least this much better than the period with the one before it... */
    static constexpr double cycleGain = 0.004;
    /** ...and misses an exact repeat by at most this share of what one period misses by: a
        high sampled "oo" repeats at 0.998 over its cycle of four and 0.96 to 0.99 over one. */
    static constexpr double cycleMissRatio = 3.0;
    /** So many marks in a row must find a cycle before the voices keep to one: a voice whose
        periods change quickly finds one now and then by chance, and a voice an octave down
        that kept to it for a mark or two lost the note for 80 ms. */
    static constexpr int steadyCycleMarks = 5;
    /** Within this distance (a natural logarithm, about a semitone) a period measured is
        taken for the same note's. */
    static constexpr float samePeriodRange = 0.06f;
    /** How far each period measured moves the steady period real-time marks are counted at. */
    static constexpr float steadyShare = 0.25f;
    /** So many periods in a row measured on the same side of the one followed make a glide
        for the chain of crests. A steady note's jitter does so now and then, and the chain
        then follows that jitter for a mark or two; waiting for three left the spoken
        syllables' octave up 1 to 9 points more of its frames off. */
    static constexpr int glideMarks = 2;
    /** How far each crest found draws the chain of crests. */
    static constexpr double crestChainPull = 0.2;
    /** While the voice glides, so much of each move that draws the chain to a crest is kept
        on in its drift... */
    static constexpr double crestDriftShare = 0.4;
    /** ...and once it no longer glides, the drift keeps this share of itself a mark. */
    static constexpr double crestDriftFade = 0.7;
    /** Over a voiced stretch's first so many marks the chain keeps to a peak about as high
        as the highest (see heldCrestPulse)... */
    static constexpr int heldCrestMarks = 12;
    /** ...found within this share of a period (1/12) of where the chain puts its crest: the
        spoken onset's two peaks lie a fifth of a period apart, so a search this wide finds
        one of them only, and wide enough to keep up with the onset's falling pitch... */
    static constexpr int heldCrestReachDivisor = 12;
    /** ...and at least this share of the highest's height. */
    static constexpr float heldCrestTie = 0.8f;
    /** So many marks in a row with a period measured before grains are cut around the
        chain's crests: a note's first periods, or a breath, give the chain too little. */
    static constexpr int measuredMarksToCentre = 4;
    /** A mark whose period lies further than this from the tracker's (a natural logarithm,
        a sixteenth) is counted at a note the tracker has not reached. */
    static constexpr double movedRange = 0.06;
    /** samePeriodRange and movedRange on ratios of periods, in floats and in doubles. */
    static inline const LogDistance<float, true> samePeriod { samePeriodRange };
    static inline const LogDistance<double, true> samePeriodExact { (double) samePeriodRange };
    static inline const LogDistance<double, false> movedApart { movedRange };
    /** From this brightness on (that of a sine of 2.4 kHz at 48 kHz), the input under a held
        mark is a consonant rather than a note changing, whose power lies far lower. */
    static constexpr float noisyBrightness = 0.1f;
    /** A noisy mark whose period holds this many times the power of the one before it is a
        burst: the consonant starts there. */
    static constexpr float burstRise = 4.0f;
    /** How far each mark moves from the input's period towards the fundamental's crest. */
    static constexpr float crestPull = 0.1f;
    /** From this share of a period's power in its fundamental on, the wave is smooth enough
        for its marks to be held at the fundamental's crest (a sawtooth's share is 0.61). */
    static constexpr float smoothShare = 0.8f;

    struct NoteChange
    {
        int64_t position = 0;
        float note = 0.0f;
    };

    double sampleRate = 44100.0;
    int window = 4096;
    bool realTime = false;
    int readDelay = 0;
    InputView input;
    PitchTracking tracker;
    PeriodEstimator estimator;
    int windowFill = 0; // input samples of the window being gathered
    TimedRamp noteRamp { initialNote };
    float latestNote = initialNote;
    std::array<float, 32> recentNotes = filledWith (initialNote); // the notes accepted, latest first
    // The notes behind the marks' lead and the tracker's period move only when a note is
    // accepted or glides: each block would otherwise convert them again. The lead's mark
    // periods depend on the sample rate too, and are forgotten in prepare.
    std::array<DorvikDSP::KeptConversion<float, int>, 2> keptLeadPeriods;
    DorvikDSP::KeptConversion<float, float> keptTrackedFrequency;
    std::array<NoteChange, 16> noteChanges {};
    int numNoteChanges = 0;
    int wrapOffset = 0;
    int64_t clock = 0; // read position of the block's first sample, counted since construction
    int longestMarkPeriod = 675;
    int markPeriod = initialMarkPeriod;
    float periodFraction = 0.0f;
    int heldMarks = 0;          // marks in a row whose period was held
    bool smoothStretch = false; // the voiced stretch's marks are held at the fundamental's crest
    int stretchPulses = 0;      // marks of the voiced stretch placed on pulses
    int rivalPeriods = 0;       // periods in a row a higher peak beside the held chain won
    int rivalLead = 0;          // that peak's distance from the chain
    bool periodHeld = false;    // outside real-time mode: the mark being placed carries the last period over, nothing repeating
    int readLimit = 0;          // outside real-time mode: the last read position the mark being placed may read
    float lastLag = 0.0f;       // outside real-time mode: the lag the last mark of a voiced stretch was found at; 0: none
    int steadyLags = 0;         // outside real-time mode: marks in a row whose lag stayed near the last one's
    int cycleMarks = 0;         // outside real-time mode: marks in a row that found a cycle of unlike periods
    bool wideSums = false;      // the cycle search sums in AVX registers (the same sums)
    std::vector<PitchMark> marks;
    float steadyPeriod = 0.0f;          // real-time mode: the period the marks are counted at; 0: the tracker's
    CrestGlide crestGlide;              // real-time mode: the period the chain of crests is spaced at
    double crest = 0.0;                 // real-time mode: the latest crest of the chain, a position as the marks'
    float crestPeriod = 0.0f;           // real-time mode: the chain's period; 0: no chain
    double crestDrift = 0.0;            // real-time mode: how much further than its period the chain moves a period
    int measuredMarks = 0;              // real-time mode: marks in a row with a period measured
    mutable FirstHarmonic::Turns turns; // the periods' first harmonics mostly repeat from mark to mark
};
