// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/Precondition.h"
#include "core/math/MathHelpers.h"
#include "engine/pitch/AnalysisWindow.h"
#include "engine/pitch/LagProducts.h"
#include "engine/pitch/PeriodLikeness.h"
#include "engine/pitch/PitchShifterPSOLARamp.h"
#include "engine/pitch/PitchShifterPSOLAVoice.h"
#include "engine/pitch/PitchTracking.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

/** Turns one input signal into fifteen pitch-shifted copies by pitch-synchronous
    overlap-add. Voices 0-3 are the harmony voices, 4-14 the MIDI voices.

    Analysis (channel 0 only): every W input samples the tracker analyses the last
    window and its note becomes the target of a 15 ms note ramp; pitch marks are counted
    one period apart along that ramp. Outside real-time mode each voiced mark is moved
    onto the waveform's pulse nearest its counted place, so grains cut every period at
    the same phase and a voice's level does not depend on where the first mark fell.
    Synthesis: each voice places its grains against the marks and renders them from the
    channel's input history.

    Block independence. Every decision sits on an absolute sample clock: a detected note
    takes effect at the sample where its window ended (plus a fixed lead), a mark is
    placed only once everything it depends on is known and is never placed again, and
    the voices' correction glides run on the same clock. So the host's block size does
    not change the output.

    Outside real-time mode the voices read input about W samples old, so the analysis of
    a window applies to the very samples it was computed from. The voices' own chain
    delays them further (setVoiceChainDelay); the shifter reads that much more recent
    input so that a voice leaves the chain exactly W samples late.

    Marks live in a pool reserved in prepare, the history and the tracker's arrays
    are sized there too: process never allocates. */
template <typename PostProcessParameters, typename PostProcess>
class PitchShifterPSOLA : public ProcessBlock
{
public:
    using Voice = PitchShifterPSOLAVoice<PostProcessParameters, PostProcess>;
    using Parameters = PitchShifterPSOLAParameters<PostProcessParameters>;

    static constexpr int numVoices = 15;
    /** The most channels one process() call takes. */
    static constexpr int maxChannels = 2;
    static constexpr int historyMargin = 4096;
    static constexpr int historyLength = 24576;
    static constexpr int maxWindow = (historyLength - historyMargin - maxBlockSize) / 2;

    PitchShifterPSOLA()
        : voiceScratch (new float[2 * maxBlockSize]())
    {
        for (int i = 0; i < numVoices; ++i)
            voices[(size_t) i] = std::make_unique<Voice> (i, voiceScratch.get());
    }

    PitchShifterPSOLA (const PitchShifterPSOLA&) = delete;
    PitchShifterPSOLA& operator= (const PitchShifterPSOLA&) = delete;

    /** The longest block process is handed, before prepare; not on the audio thread. */
    void setBlockCapacity (int samples)
    {
        blockCapacity = std::clamp (samples, 1, maxBlockSize);
        for (auto& voice : voices)
            voice->setBlockCapacity (blockCapacity);
    }

    void prepare (int numChannels, double newSampleRate) override
    {
        ProcessBlock::prepare (numChannels, newSampleRate);
        // The history holds 2W + one block behind its margin; beyond that W stops growing.
        window = std::min (analysisWindowLength (newSampleRate), maxWindow);
        windowFill = 0;

        tracker.prepare (1, newSampleRate);
        tracker.reserve (window);
        tracker.startStream (window);
        for (auto& voice : voices)
            voice->prepare (numChannels, newSampleRate);

        while ((int) histories.size() < numChannels)
            histories.emplace_back();

        // Marks reach from 2W before the block to W after it, one per period; the
        // shortest period is that of the highest note the tracker accepts.
        const double shortestPeriod = std::max (1.0, std::floor (newSampleRate / (double) DorvikDSP::mtof (highestTrackedNote)));
        const auto markCapacity = (size_t) ((4.0 * window + maxBlockSize) / shortestPeriod) + 16;
        longestMarkPeriod = std::max (2, (int) std::ceil (newSampleRate / (double) DorvikDSP::mtof (lowestVoicedNote)));
        if (marks.capacity() < markCapacity)
            marks.reserve (markCapacity);
        // A mark's search reaches a quarter period beyond the longest, and one lag more.
        likenesses.prepare (longestMarkPeriod + longestMarkPeriod / 4 + 2);

        // Cleared here rather than in the first block: the history and every voice's
        // chain are megabytes, too much to clear within one block's deadline.
        reset();
    }

    void reset() override
    {
        tracker.reset();
        for (auto& voice : voices)
            voice->reset();
        for (auto& history : histories)
            history.clear (window);
        marks.clear();
        pulseLocked = false;
        steadyPeriod = 0.0f;
        crestPeriod = 0.0f;
        measuredMarks = 0;
        markPeriod = std::min (std::max (1, markPeriod), longestMarkPeriod);
        // The note persists; changes still queued settle at once.
        if (numNoteChanges > 0)
            noteRamp.jumpTo (noteChanges[(size_t) numNoteChanges - 1].note);
        numNoteChanges = 0;
        resetPending = false;
    }

    /** Begins the timeline again, as at a host's transport start: as after a reset, and
        with the analysis windows counted from this sample, no note detected yet and no
        correction under way, so what follows depends on the input from here on, not on
        how long the shifter ran before (a bounce repeats whenever the engine started). */
    void restartTimeline()
    {
        reset();
        windowFill = 0;
        tracker.startStream (window);
        noteRamp.jumpTo (initialNote);
        latestNote = initialNote;
        recentNotes = filledWith (initialNote);
        markPeriod = initialMarkPeriod;
        periodFraction = 0.0f;
        for (auto& voice : voices)
            voice->restartTimeline();
    }

    /** Replaces the n samples of channels 0 .. numChannels - 1 of one block by the sum
        of all active voices; channel 0 is the one analysed. */
    void process (float* const* channels, int numChannels, int n, const Parameters& parameters)
    {
        resetIfPending();
        DK_ASSERT (numChannels >= 0 && numChannels <= maxChannels && numChannels <= (int) histories.size() && n <= maxBlockSize);
        numChannels = std::min (numChannels, std::min ((int) histories.size(), maxChannels));
        if (numChannels <= 0 || n <= 0)
            return;
        n = std::min (n, blockCapacity);

        float* history[maxChannels] {};
        for (int c = 0; c < numChannels; ++c)
            history[c] = writeHistory (c, channels[c], n);

        analyseInput (channels[0], n, parameters);

        const int readOffset = 2 * window - readDelay();
        PSOLAHistoryView views[maxChannels];
        for (int c = 0; c < numChannels; ++c)
        {
            std::fill (channels[c], channels[c] + n, 0.0f);
            views[c] = { history[c], historyMargin + readOffset, historyMargin + 2 * window + n };
        }
        for (auto& voice : voices)
            voice->processChannels (views, channels, n, numChannels, parameters.forVoice (voice->getIndex()), realTime, n + 2 * window,
                                    readOffset + historyMargin);

        for (int c = 0; c < numChannels; ++c)
            histories[(size_t) c].endBlock (history[c] + historyMargin + 2 * window, n);
    }

    Voice& getVoice (int i) noexcept { return *voices[(size_t) i]; }
    const Voice& getVoice (int i) const noexcept { return *voices[(size_t) i]; }

    void setRealTime (bool shouldBeRealTime) noexcept { realTime = shouldBeRealTime; }
    bool isRealTime() const noexcept { return realTime; }
    void requestReset() noexcept { resetPending = true; }

    /** Runs an asked-for reset now rather than in the next block (between blocks only). */
    void resetIfPending()
    {
        if (resetPending)
            reset();
    }

    /** The analysis window W. */
    int getWindowLength() const noexcept { return window; }

    /** How many samples the voices' own chain delays them after the shifter; outside
        real-time mode the voices read that much more recent input to make up for it. */
    void setVoiceChainDelay (int samples) noexcept { voiceChainDelay = std::max (0, samples); }

    /** How old the input is that the voices read: 0 in real-time mode, else W less the
        voice chain's delay (at least 0). */
    int readDelay() const noexcept { return realTime ? 0 : std::max (0, window - voiceChainDelay); }

    /** How late a voice leaves its chain behind the input: W outside real-time mode
        (when the chain's delay is below W), else the chain's delay. */
    int getVoiceLatency() const noexcept { return readDelay() + voiceChainDelay; }

    /** The pitch of the input as the marks follow it, fractional MIDI note: the latest
        note the tracker found. */
    float getDetectedNote() const noexcept { return latestNote; }

    const std::vector<PitchMark>& getMarks() const noexcept { return marks; }
    PitchTracking& getTracker() noexcept { return tracker; }

private:
    /** Adds a block of input to the channel's history; returns the history's view. */
    float* writeHistory (int channel, const float* samples, int n) noexcept
    {
        auto& kept = histories[(size_t) channel];
        float* history = kept.beginBlock (window);
        std::copy (samples, samples + n, history + historyMargin + 2 * window);
        kept.markEnd (n, window);
        return history;
    }

    static constexpr float lowestTrackedNote = 20.0f;
    static constexpr float initialNote = 57.0f;
    static constexpr int initialMarkPeriod = 200;
    static constexpr float highestTrackedNote = 96.0f;
    static constexpr float lowestVoicedNote = PitchMark::lowestVoicedNote;

    void analyseInput (const float* samples, int n, const Parameters& parameters)
    {
        // The tracker takes the input as it comes; every W samples a window is complete
        // and analysed, wrapOffset telling where in the block that window ended.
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

        placePitchMarks (n);

        for (auto& voice : voices)
            voice->scheduleGrains (n, parameters.forVoice (voice->getIndex()), marks, realTime, 2 * window, clock);

        // Every mark kept is final, ahead of the block or not: marks are placed only once
        // their note and the input around them are known, and never placed again.
        for (auto& mark : marks)
            mark.position -= n;
        if (pulseLocked)
            pulse -= n;
        if (crestPeriod > 0.0f)
            crest -= (double) n;
        marks.erase (std::remove_if (marks.begin(), marks.end(), [this] (const PitchMark& m) { return m.position < -2 * window; }),
                     marks.end());
        clock += n;
    }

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

    /** A note's period in samples, unrounded; the lowest voiced note's for a lower one. */
    double voicedPeriodOf (float note) const noexcept { return sampleRate / (double) DorvikDSP::mtof (std::max (note, lowestVoicedNote)); }

    /** A voiced note's mark period, or the lowest voiced note's for a lower one. */
    int markPeriodOf (float note) const noexcept
    {
        const double period = voicedPeriodOf (note);
        return std::isfinite (period) ? std::clamp ((int) std::ceil (period) + 1, 1, longestMarkPeriod + 1) : longestMarkPeriod + 1;
    }

    /** Outside real-time mode marks are placed this far beyond the block, so the grains
        that look ahead to the next mark find it placed: two and a half periods of the
        notes the marks now follow (a mark may move a quarter period back onto its pulse).
        A detected note takes effect at least this far beyond where its window ended (in
        the voices' read positions), past every mark already placed; the shorter the lead,
        the sooner a new note reaches the audio of the window it was found in. Within what
        the history holds. */
    int noteLead() const noexcept { return leadFor (recentNotes[0], recentNotes[1]); }

    int leadFor (float note, float previous) const noexcept
    {
        if (realTime)
            return 0;
        const int wanted = 5 * std::max (markPeriodOf (note), markPeriodOf (previous)) / 2 + 2;
        return std::max (0, std::min (wanted, readDelay() - longestMarkPeriod / 2 - 1));
    }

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

    /** The highest sample of channel 0's input in [centre - radius, centre + radius], in
        read positions of the current block, and where between samples the peak lies. */
    int pulseNear (int centre, int radius, float& offset) const noexcept
    {
        const float* history = histories[0].live();
        const int origin = historyMargin + 2 * window - readDelay();
        auto at = [&] (int p) { return history[std::clamp (origin + p, 0, historyLength - 1)]; };
        // Outwards from the centre, so a flat stretch (silence) keeps the counted place.
        int best = centre;
        float highest = at (centre);
        for (int d = 1; d <= radius; ++d)
        {
            for (int p : { centre - d, centre + d })
            {
                if (at (p) > highest)
                {
                    highest = at (p);
                    best = p;
                }
            }
        }
        // A parabola through the peak and its neighbours: marks sit on whole samples,
        // but their periods keep the fraction, so a voice's pitch does not jitter by the
        // rounding of every pulse.
        const float a = at (best - 1), b = at (best), c = at (best + 1);
        const float curvature = a - 2.0f * b + c;
        offset = curvature < 0.0f ? std::clamp (0.5f * (a - c) / curvature, -0.5f, 0.5f) : 0.0f;
        return best;
    }

    /** Where the input's period that begins at the mark at last (offset between samples)
        repeats, within radius of candidate: the lag at which the period ending there is
        most like the period ending at last. A smooth wave's crest wanders from period to
        period, and marks put on it spaced the grains by the wandering rather than by the
        pitch (a harmony of a low "oo" sang 20 to 30 cents flat for whole notes); a period
        compared with the one before it keeps the spacing at the pitch, as the pitch
        estimators hear it. Where no lag repeats the input the last period measured goes on
        when it lies within the range, else the mark goes to the crest.
        Reads no later input than the crest search, or half a period beyond the counted
        place where the likeness climbs past the range. */
    int periodOn (int last, float lastOffset, float lastLag, int candidate, int radius, double notePeriod, float& offset, float& lag) const noexcept
    {
        const float* history = histories[0].live();
        const int origin = historyMargin + 2 * window - readDelay();
        const int length = std::max (2, candidate - last);
        const int shortest = std::max (length / 2, candidate - last - radius);
        const int longest = candidate - last + radius;
        const int from = origin + last - length; // the period ending at the last mark
        if (from < 0 || origin + last + std::max (longest, length * 3 / 2) + 1 > historyLength || shortest < 2)
            return pulseNear (candidate, radius, offset);
        likenesses.begin (history + from, length, longest + 1);

        // Normalised cross-correlation at every lag of the search, one beyond each end
        // for the parabola.
        auto likeness = [this] (int lag) { return likenesses (lag); };
        int best = -1;
        float bestLikeness = repeatingLikeness, before = likeness (shortest - 1), here = likeness (shortest);
        float bestBefore = 0.0f, bestAfter = 0.0f;
        const float belowRange = before, rangeStart = here;
        for (int lag = shortest; lag <= longest; ++lag)
        {
            const float after = likeness (lag + 1);
            if (here > bestLikeness && here >= before && here >= after)
            {
                best = lag;
                bestLikeness = here;
                bestBefore = before;
                bestAfter = after;
            }
            before = here;
            here = after;
        }
        // A new note's period may lie beyond the range while the counted period is still the
        // last note's (the tracker lags a note change by up to two windows, and a smooth wave
        // repeats well enough at a fourth off for the held note to keep it): where the range
        // is most alike at an end and the likeness still rises past it, it is followed up to
        // its peak. Not where the range holds a better peak: a counted period of three of the
        // input's would climb on to four.
        // Below the range the lag is a part of the counted period, and the mark's own note
        // bounds the parts the wave can have: the held input repeats at that note's period, so
        // its period lies at most two octaves above (the tracker's sub-harmonics). Within a
        // single period of a low note a formant rings, and a lag of a few of its cycles
        // repeats nearly as well as the whole period: a first note of E2 took such a part,
        // and its marks spent a quarter of a second drifting back onto the crest.
        const int shortestPeriod = std::max ((int) std::floor (sampleRate / (double) DorvikDSP::mtof (highestTrackedNote)),
                                             (int) std::floor (notePeriod * shortestPartOfNote));
        const float rangeBest = best >= 0 ? bestLikeness : -1.0f;
        if (before >= rangeBest)
            climbBeyondRange (likeness, longest, before, here, +1, length * 3 / 2, best, bestLikeness, bestBefore, bestAfter);
        if (rangeStart >= rangeBest)
            climbBeyondRange (likeness, shortest, rangeStart, belowRange, -1, std::max (length * 2 / 3, std::max (2, shortestPeriod)), best,
                              bestLikeness, bestBefore, bestAfter);
        if (best < 0)
        {
            // A note that beats against the last one's release (or a sample's loop seam)
            // repeats at no lag for a period or two: the period measured last goes on where
            // the counted one agrees with it, where the crest spaced one grain a third off.
            // Where they disagree (speech gliding away from it) the crest decides.
            if (! (lastLag >= (float) shortest && lastLag <= (float) longest))
                return pulseNear (candidate, radius, offset);
            lag = lastLag;
            const float exact = lastLag + lastOffset;
            const int whole = (int) std::lround (exact);
            offset = exact - (float) whole;
            return last + whole;
        }

        // The counted period may be two, three or four of the input's (the tracker's octave,
        // twelfth or two octaves below a new note, until it catches up): where the input
        // repeats nearly as well at a part of the lag found, that is its period. A sung
        // voice's single periods are less alike than a run of them (three periods repeated at
        // 0.88 where one did at 0.86); a smooth wave, the only one counted here, comes
        // nowhere near at a half, a third or a quarter of its period.
        for (int divisor : { 4, 3, 2 })
        {
            const int sub = (best + divisor / 2) / divisor;
            if (sub - 2 < std::max (2, shortestPeriod))
                continue;
            int found = -1;
            float foundLikeness = std::max (repeatingLikeness, bestLikeness - subPeriodMargin);
            for (int lag = sub - 1; lag <= sub + 1; ++lag)
            {
                const float l = likeness (lag);
                if (l > foundLikeness && l >= likeness (lag - 1) && l >= likeness (lag + 1))
                {
                    found = lag;
                    foundLikeness = l;
                }
            }
            if (found > 0)
            {
                best = found;
                bestLikeness = foundLikeness;
                bestBefore = likeness (found - 1);
                bestAfter = likeness (found + 1);
                break;
            }
        }
        const float curvature = bestBefore - 2.0f * bestLikeness + bestAfter;
        const float shift = curvature < 0.0f ? std::clamp (0.5f * (bestBefore - bestAfter) / curvature, -0.5f, 0.5f) : 0.0f;
        // The lag keeps the spacing at the pitch; the fundamental's crest holds the phase.
        // Drawn part of the way towards it at every period, the marks settle on it and stay:
        // unlike the highest sample, it does not jump between the crests of a smooth wave.
        lag = (float) best + shift;
        const float predicted = lag + lastOffset;
        const float step = std::max (1.0f, (float) best / 48.0f);
        float share = 0.0f;
        const float exact = predicted + std::clamp (crestPull * fundamentalCrest (origin + last + (int) std::lround (predicted), best, predicted - std::round (predicted), share), -step, step);
        const int whole = (int) std::lround (exact);
        offset = exact - (float) whole;
        return last + whole;
    }

    /** Follows the likeness on from the edge of periodOn's range (its likeness atEdge, the
        next lag's beyond) in steps of step while it rises, up to limit: a peak found there
        that is more alike than the best so far becomes the best. */
    template <typename Likeness>
    static void climbBeyondRange (const Likeness& likeness, int edge, float atEdge, float beyond, int step, int limit, int& best, float& bestLikeness,
                                  float& bestBefore, float& bestAfter) noexcept
    {
        if (! (beyond > atEdge))
            return;
        float previous = atEdge, value = beyond;
        for (int lag = edge + step; step > 0 ? lag < limit : lag > limit; lag += step)
        {
            const float next = likeness (lag + step);
            if (next <= value)
            {
                if (value > std::max (bestLikeness, newPeriodLikeness))
                {
                    best = lag;
                    bestLikeness = value;
                    bestBefore = step > 0 ? previous : next;
                    bestAfter = step > 0 ? next : previous;
                }
                return;
            }
            previous = value;
            value = next;
        }
    }

    /** Where, from a mark at history index at (offset between samples), the nearest crest
        of the fundamental lies, measured over the period before the mark: that period's
        first harmonic, for a period of the given length. */
    float fundamentalCrest (int at, int period, float offset, float& share) const noexcept
    {
        const float* history = histories[0].live();
        share = 0.0f;
        if (at - period < 0 || at > historyLength || period < 2)
            return 0.0f;
        const double step = 2.0 * 3.14159265358979 / (double) period;
        // The cosine and sine turn by one rotation a sample rather than being computed anew.
        const double turnCos = std::cos (step), turnSin = std::sin (step);
        double cosine = std::cos (step * (-(double) period - (double) offset));
        double sine = std::sin (step * (-(double) period - (double) offset));
        double c = 0.0, s = 0.0, power = 0.0;
        for (int i = -period; i < 0; ++i)
        {
            const double x = (double) history[at + i];
            c += x * cosine;
            s += x * sine;
            power += x * x;
            const double turned = cosine * turnCos - sine * turnSin;
            sine = sine * turnCos + cosine * turnSin;
            cosine = turned;
        }
        // The fundamental's share of the period's power: 1 for a sine.
        share = power > 0.0 ? (float) (2.0 * (c * c + s * s) / ((double) period * power)) : 0.0f;
        return c * c + s * s > 0.0 ? (float) (std::atan2 (s, c) / step) : 0.0f;
    }

    /** Below this likeness no lag is taken for the input's period. */
    static constexpr float repeatingLikeness = 0.5f;
    /** The shortest part of the mark's note's period periodOn takes below its range: a quarter
        (two octaves), less a semitone for a note drawn sharp. */
    static constexpr double shortestPartOfNote = 0.25 * 0.9438743126816935;
    /** A part of the lag found at most this much less alike than the lag is the period. */
    static constexpr float subPeriodMargin = 0.05f;
    /** At least this likeness beyond periodOn's range makes a lag there the period: a new
        note's periods repeat closely, two notes beating against each other do not. */
    static constexpr float newPeriodLikeness = 0.9f;
    /** How far each mark moves from the input's period towards the fundamental's crest. */
    static constexpr float crestPull = 0.1f;
    /** From this share of a period's power in its fundamental on, the wave is smooth enough
        for its marks to be counted by its periods and held at the fundamental's crest (a
        sawtooth's share is 0.61). */
    static constexpr float smoothShare = 0.8f;

    void placePitchMarks (int n)
    {
        // A mark is placed once its note and the input around it are known, and is never
        // placed again: outside real-time mode up to noteLead beyond the block, in it up
        // to the block's end. Real-time mode has no input beyond the block to find the
        // pulse in, so its marks stay where they are counted.
        const int available = n + readDelay();
        const int limit = n + noteLead();
        while (marks.size() < marks.capacity())
        {
            const bool first = marks.empty();
            const int last = first ? -window : marks.back().position;
            const bool lastVoiced = ! first && marks.back().voiced;
            const int period = std::max (1, markPeriod);
            const int candidate = last + period;
            if (candidate >= limit)
                break;

            // The held input overrules the detected note where the two plainly differ: a
            // stretch of silence is no note however the tracker reports the last one's
            // decay, and a new note is counted at its own period from its first marks on.
            // The mark keeps the detected note: the voices choose their scale note from it
            // once it has come to rest, as a period or two measured near the midpoint
            // between two notes could fall either way.
            const float tracked = noteAt (clock + candidate);
            float held = tracked >= lowestVoicedNote ? heldNote (candidate, tracked) : tracked;
            // A note below the voiced range may be the tracker's fault as well (a window of a
            // sung D3 read two octaves or a twelfth low): the held input decides there too,
            // from the note the ramp heads for, so a mark within its glide is read as the
            // window's. The grains had copied the input unshifted for a whole window.
            if (tracked < lowestVoicedNote && tracked > lowestTrackedNote && ! realTime)
                held = noteRamp.to >= lowestVoicedNote ? heldNote (candidate, noteRamp.to) : subharmonicOf (candidate, noteRamp.to);
            const bool voiced = held > 0.0f && (tracked >= lowestVoicedNote || held >= lowestVoicedNote);
            const float note = voiced ? held : tracked;
            int position = candidate;
            float offset = 0.0f;
            float lag = 0.0f; // the input's period measured from the last mark, where it was
            if (voiced && ! realTime)
            {
                // After an unvoiced stretch the search spans a whole period, so the
                // marks lock onto the pulse; then each mark lies one of the input's own
                // periods after the last, a quarter either side of the counted place.
                const int radius = lastVoiced ? period / 4 : period / 2;
                // The search reads one sample beyond its reach, which may follow the input's
                // period up to half a period past the counted place.
                if (candidate + period / 2 + 1 >= available)
                    break;
                // A wave with more than its fundamental keeps to its pulse: a grain shorter
                // than the input's period (a voice shifted far up) cut around a sawtooth's
                // ramp rather than its pulse holds hardly any of its harmonics, and such a
                // voice went quiet.
                // Once smooth, a voiced stretch stays so: a mark moving back from the
                // fundamental's crest onto the pulse would jump within a note, and the
                // voices' grains with it.
                if (! (lastVoiced && smoothStretch))
                {
                    float share = 0.0f;
                    fundamentalCrest (historyMargin + 2 * window - readDelay() + candidate, period, 0.0f, share);
                    smoothStretch = share >= smoothShare;
                }
                const float lastLag = marks.size() >= 2 && marks[marks.size() - 2].voiced ? marks[marks.size() - 2].inputPeriod : 0.0f;
                position = lastVoiced && smoothStretch ? periodOn (last, marks.back().offset, lastLag, candidate, radius, voicedPeriodOf (note), offset, lag)
                                                       : pulseNear (candidate, radius, offset);
                if (position <= last)
                {
                    position = last + 1;
                    offset = 0.0f;
                }
            }

            // Unvoiced marks keep no longer a period than the lowest voiced note's, so
            // the marks placed ahead always cover the grains that look ahead to them.
            const double exact = voicedPeriodOf (note) + (double) periodFraction;
            if (std::isfinite (exact))
            {
                markPeriod = std::clamp ((int) std::round (exact), 1, longestMarkPeriod);
                periodFraction = (float) std::clamp (exact - (double) markPeriod, -0.5, 0.5);
            }

            // A mark's period is its distance to the next mark, set once the next is
            // placed: at unity the grains then follow the marks period by period, and
            // the output is the input however the pulses wander. A mark that locked on
            // after an unvoiced stretch is an onset the voices' grids realign to. Inside a
            // voiced stretch the grid keeps its own spacing: a mark moving onto another
            // pulse there (a smooth wave's crest wanders from period to period) put a
            // second grain a few samples after one already sounding, and the two added
            // up to twice the input's level.
            // Real-time marks never move; the first voiced one after an unvoiced stretch is
            // where a new note's pulses begin, and is flagged as one that moved onto them,
            // though the grid keeps its own spacing.
            const bool moved = realTime ? voiced && ! lastVoiced
                                        : position - candidate > std::max (2, period / 16) || candidate - position > std::max (2, period / 16);
            const bool onset = moved && ! lastVoiced && ! realTime;
            if (! first && ! realTime)
            {
                auto& previous = marks.back();
                previous.period = position - last;
                previous.exactPeriod = (float) previous.period + offset - previous.offset;
                // The spacing also carries the marks' pull towards the fundamental's crest,
                // which is no pitch: the input's own period is the lag.
                previous.inputPeriod = lag;
            }
            // Real-time marks stay where they are counted, at the input's own period as far
            // as it has arrived (countAtInputPeriod), else at the tracker's; the voices take
            // the singer's pitch from the input already arrived, else the grains' content
            // would drift against their spacing and carry the difference into every voice:
            // from the lag at which the last two periods repeat best, or where that lies
            // beyond a semitone, from the distance between its pulses (a low voice has
            // several crests a period, and that distance alone wandered by half a semitone
            // from period to period). They also carry a chain of the input's crests
            // (followCrests), for the voices whose grains are cut around them.
            float inputPeriod = 0.0f;
            if (realTime && voiced)
            {
                inputPeriod = followPulses (candidate, period);
                const float repeated = repeatingPeriod (candidate, voicedPeriodOf (note));
                if (repeated > 0.0f)
                    inputPeriod = repeated;
                countAtInputPeriod (inputPeriod);
                followCrests (candidate, inputPeriod);
            }
            else if (realTime)
            {
                pulseLocked = false;
                steadyPeriod = 0.0f;
                crestPeriod = 0.0f;
                measuredMarks = 0;
            }
            const bool crestKnown = realTime && voiced && crestPeriod > 0.0f && measuredMarks >= measuredMarksToCentre;
            marks.push_back ({ voiced, position, markPeriod, onset, offset, 0.0f, inputPeriod, tracked, moved,
                               crestKnown ? (float) (crest - (double) candidate) : 0.0f, crestKnown ? crestPeriod : 0.0f });
        }
    }

    /** How unlike each other the input's period of lag samples ending reach samples after
        position is to the one before it: 0 for a wave that repeats exactly at that lag, 1
        for unrelated ones, 2 for one that flips sign. -1 where the stretch is silent. */
    float periodMismatch (int position, int lag) const noexcept
    {
        const int end = heldEnd (position);
        if (lag < 2 || end - 2 * lag < 0 || end > historyLength)
            return 1.0f;
        const float* history = histories[0].live();
        double power = 0.0;
        for (int i = end - 2 * lag; i < end; ++i)
            power += (double) history[i] * (double) history[i];
        return mismatchAt (end, lag, power);
    }

    /** periodMismatch at two lags at once: each period's power is still summed from its
        own start in order, as alone, but the two additions run side by side. */
    void periodMismatches (int position, int lagA, int lagB, float& a, float& b) const noexcept
    {
        const int end = heldEnd (position);
        const int longer = std::max (lagA, lagB), shorter = std::min (lagA, lagB);
        if (shorter < 2 || end - 2 * longer < 0 || end > historyLength)
        {
            a = periodMismatch (position, lagA);
            b = periodMismatch (position, lagB);
            return;
        }
        const float* history = histories[0].live();
        double longerPower = 0.0, shorterPower = 0.0;
        int i = end - 2 * longer;
        for (; i < end - 2 * shorter; ++i)
            longerPower += (double) history[i] * (double) history[i];
        for (; i < end; ++i)
        {
            const double square = (double) history[i] * (double) history[i];
            longerPower += square;
            shorterPower += square;
        }
        a = mismatchAt (end, lagA, lagA == longer ? longerPower : shorterPower);
        b = mismatchAt (end, lagB, lagB == longer ? longerPower : shorterPower);
    }

    /** Where the input read for a mark's period ends, a history index. */
    int heldEnd (int position) const noexcept { return historyMargin + 2 * window - readDelay() + position + heldReach(); }

    /** periodMismatch at a lag, given the power of the 2 lag samples before end: the
        squared difference of the two periods is their power less twice their product, so
        only the product is summed (LagProducts). */
    float mismatchAt (int end, int lag, double power) const noexcept { return mismatchOf (LagProducts::at (histories[0].live(), end, lag), lag, power); }

    /** mismatchAt from the product of the two periods. */
    static float mismatchOf (double product, int lag, double power) noexcept
    {
        if (! (power > 1.0e-9 * (double) lag))
            return -1.0f;
        return (float) std::max (0.0, (power - 2.0 * product) / power);
    }

    /** Real-time mode: the lag within a semitone of period at which the input before
        position repeats best, to a fraction of a sample; 0 where the best lies at the
        range's edge or the input does not repeat there. */
    float repeatingPeriod (int position, double period) const noexcept
    {
        const int lo = (int) std::floor (period / 1.06), hi = (int) std::ceil (period * 1.06);
        const int end = heldEnd (position);
        if (lo < 3 || end - 2 * hi < 0 || end > historyLength)
            return 0.0f;
        const float* history = histories[0].live();
        double power = 0.0;
        for (int i = end - 2 * (lo - 1); i < end; ++i)
            power += (double) history[i] * (double) history[i];
        int best = -1;
        float bestMismatch = steadyMismatch;
        LagProducts products;
        products.begin (history, end, hi);
        for (int k = lo; k <= hi; ++k)
        {
            const float older = history[end - 2 * k], old = history[end - 2 * k + 1];
            power += (double) older * (double) older + (double) old * (double) old;
            const float d = mismatchOf (products (k), k, power);
            if (d >= 0.0f && d < bestMismatch)
            {
                bestMismatch = d;
                best = k;
            }
        }
        if (best <= lo || best >= hi)
            return 0.0f;
        float a = 0.0f, c = 0.0f;
        periodMismatches (position, best - 1, best + 1, a, c);
        const float curvature = a - 2.0f * bestMismatch + c;
        const float shift = curvature > 0.0f ? std::clamp (0.5f * (a - c) / curvature, -0.5f, 0.5f) : 0.0f;
        return (float) best + shift;
    }

    /** How far beyond a mark the input is read to measure its period: every mark lies at
        least this far before the end of the input held, whatever the note lead. Real-time
        mode holds no input beyond the block: its marks are measured on the input before
        them, which has all arrived however the host cuts its blocks. */
    int heldReach() const noexcept { return realTime ? 0 : longestMarkPeriod / 2; }

    /** The note of the held input just after a mark (in real-time mode, just before it),
        where it plainly differs from the detected note there. The tracker reports a
        window's note a window after its start, and through a pause it reports the last
        note's decay: the marks of a new note were counted at that stale period until the
        tracker caught up, and every voice cut the new note at the wrong spacing (a harmony
        stayed on the last note, or fell an octave). The held input's own period takes over
        there. Within a note the detected note repeats the input at its period, and stays.
        0 where the held input is silent. */
    float heldNote (int position, float note) const noexcept
    {
        if (! realTime && readDelay() < longestMarkPeriod + heldReach())
            return note;
        const double tracked = voicedPeriodOf (note);
        const int lag = (int) std::lround (tracked);
        const int half = (int) std::lround (0.5 * tracked);
        float atTracked = 0.0f, atHalf = 0.0f;
        periodMismatches (position, lag, half, atTracked, atHalf);
        if (atTracked < 0.0f)
            return 0.0f;
        const bool octaveLow = note + 12.0f < highestTrackedNote && atHalf < steadyMismatch;
        if (atTracked < steadyMismatch && ! octaveLow)
            return note;

        // The shortest lag at which the input repeats: the first dip below the threshold,
        // followed down to its bottom.
        const int shortest = std::max (2, (int) std::floor (sampleRate / (double) DorvikDSP::mtof (highestTrackedNote)));
        // The stretch read grows by two samples a lag: its power is kept as it grows, so
        // each lag costs one product a sample.
        const int longest = std::min (longestMarkPeriod, (int) std::ceil (2.2 * tracked));
        const int end = heldEnd (position);
        if (end - 2 * longest < 0 || end > historyLength)
            return note;
        const float* history = histories[0].live();
        double power = 0.0;
        for (int i = end - 2 * shortest; i < end; ++i)
            power += (double) history[i] * (double) history[i];
        // A smooth wave hardly changes over a few samples: the mismatch starts low and
        // first rises, and that start is no period (it gave notes above 90 at the onsets
        // of a low "oo"). Real-time mode has its own guard below, for the stretch it reads
        // holds less of the note.
        LagProducts products;
        products.begin (history, end, longest);
        float previous = mismatchOf (products (shortest), shortest, power);
        bool rose = realTime || previous > 0.5f;
        for (int k = shortest + 1; k <= longest; ++k)
        {
            const float older = history[end - 2 * k], old = history[end - 2 * k + 1];
            power += (double) older * (double) older + (double) old * (double) old;
            const float d = mismatchOf (products (k), k, power);
            // Real-time mode reads the input just before the mark, which at an onset may
            // hold little more than the note's first ramp: a ramp resembles itself at any
            // short lag. A period of the input repeats at twice the lag too; checked only
            // for a period more than an octave above the detected note's, as a longer
            // stretch would reach back into the pause.
            if (rose && previous < foundMismatch && d >= previous
                && ! (realTime && 2 * (k - 1) < lag && periodMismatch (position, 2 * (k - 1)) >= foundMismatch))
            {
                const float before = periodMismatch (position, k - 2);
                const float curvature = before - 2.0f * previous + d;
                const float shift = curvature > 0.0f ? std::clamp (0.5f * (before - d) / curvature, -0.5f, 0.5f) : 0.0f;
                const float found = DorvikDSP::ftom ((float) (sampleRate / ((double) (k - 1) + (double) shift)));
                return std::abs (found - note) > 0.5f ? found : note;
            }
            rose = rose || d > 0.5f;
            previous = d;
        }
        return note;
    }

    /** The note a mark is counted at where the tracker's note lies below the voiced range:
        read as the tracker's sub-harmonic, the highest of the notes two octaves, a twelfth
        and an octave up at whose period the held input repeats about as well as at the
        tracker's (a sung note repeats at both; a note really sung below the range repeats
        at its own period far better than at a part of it); else the tracker's note, which
        leaves the mark unvoiced. */
    float subharmonicOf (int position, float tracked) const noexcept
    {
        const float atTracked = periodMismatch (position, (int) std::lround (sampleRate / (double) DorvikDSP::mtof (tracked)));
        if (atTracked < 0.0f)
            return tracked;
        for (float interval : { 24.0f, 19.0f, 12.0f })
        {
            const float note = tracked + interval;
            if (note < lowestVoicedNote)
                continue;
            const float atNote = periodMismatch (position, (int) std::lround (voicedPeriodOf (note)));
            if (atNote >= 0.0f && atNote < steadyMismatch && atNote <= atTracked + subharmonicMargin)
                return heldNote (position, note);
        }
        return tracked;
    }

    /** How much less alike a sung note's single periods may be than its runs of two to four
        (0.11 to 0.46 against 0.02 to 0.08 on a sung D3); a note sung below the range is
        unlike itself at a part of its period (1.0 and more). */
    static constexpr float subharmonicMargin = 0.4f;

    /** Below this mismatch the input repeats at the detected note's period: a real
        voice's periods differ by more than a synthetic vowel's, and a vibrato's swing
        takes them further from the detected note, which is a window's mean; only a
        period of another note lies beyond it. */
    static constexpr float steadyMismatch = 0.8f;
    /** Below this a lag is taken for the input's own period. */
    static constexpr float foundMismatch = 0.2f;

    /** Real-time mode: moves the chain of the input's pulses on as far as the input
        before upTo allows, a period of about period apart, and returns the latest
        distance between two of them (0 while there is none, or when it strays so far
        from period that a pulse was missed). Only input before upTo is read, so the
        chain does not depend on how the host cuts its blocks. */
    float followPulses (int upTo, int period) noexcept
    {
        // A search reads one sample beyond its reach (to place the pulse between samples),
        // which must still come before upTo.
        if (! pulseLocked)
        {
            // Locks on to the highest pulse of the last period.
            const int radius = std::max (1, period / 2);
            pulse = pulseNear (upTo - radius - 2, radius, pulseOffset);
            pulseLocked = true;
            pulsePeriod = 0.0f;
        }
        const int radius = std::max (1, period / 4);
        while (pulse + period + radius + 2 <= upTo)
        {
            float offset = 0.0f;
            const int found = pulseNear (pulse + period, radius, offset);
            pulsePeriod = (float) (found - pulse) + offset - pulseOffset;
            pulse = std::max (found, pulse + 1);
            pulseOffset = offset;
        }
        const bool plausible = pulsePeriod > 0.75f * (float) period && pulsePeriod < 1.25f * (float) period;
        return plausible ? pulsePeriod : 0.0f;
    }

    /** Real-time mode: the next mark is counted at the input's own period, steadied over a
        few, rather than at the tracker's note. Real-time grains are read from their marks
        on, so wherever the marks' spacing differs from the input's period the grains'
        content slides against them and wraps round a whole period now and then; counted
        at the tracker's note, a window's mean that reaches a new note a window late, they
        slid a period every few marks after each note change and within a vibrato, and a
        harmony had no clear pitch there (syllables of speech most of all). A period
        measured alone wanders with the voice's jitter, and a voice shifted down, whose
        grains skip marks, took that wandering into its pitch: steadied, it changes at
        once only where the note does. */
    void countAtInputPeriod (float inputPeriod) noexcept
    {
        if (! (inputPeriod > 0.0f))
        {
            steadyPeriod = 0.0f;
            return;
        }
        if (steadyPeriod > 0.0f && std::abs (std::log (inputPeriod / steadyPeriod)) < samePeriodRange)
            steadyPeriod += steadyShare * (inputPeriod - steadyPeriod);
        else
            steadyPeriod = inputPeriod;
        const double exact = (double) steadyPeriod + (double) periodFraction;
        markPeriod = std::clamp ((int) std::round (exact), 1, longestMarkPeriod);
        periodFraction = (float) std::clamp (exact - (double) markPeriod, -0.5, 0.5);
    }

    /** Real-time mode: follows the crests of the input's fundamental as a chain one
        steady period apart: each crest found draws the chain part of the way to it and
        corrects its period a little, so the chain neither jumps with one period's reading
        nor drifts from the crests. On a smooth wave, whose fundamental carries most of its
        power, the crest is the fundamental's, measured over the period before the mark (the
        highest sample wanders between the crests of an "oo"); on any other wave, its pulse,
        where its harmonics gather (a grain shorter than the period cut away from the pulse
        holds hardly any of them). A voice shifted an octave up or more cuts its grains around the
        chain's crests (see the voice's placeOnCrest). */
    void followCrests (int at, float inputPeriod) noexcept
    {
        if (! (inputPeriod > 0.0f))
        {
            crestPeriod = 0.0f;
            measuredMarks = 0;
            return;
        }
        float share = 0.0f;
        const int period = std::max (2, (int) std::lround (crestPeriod > 0.0f ? crestPeriod : inputPeriod));
        double found = (double) at + (double) fundamentalCrest (historyMargin + 2 * window + at, period, 0.0f, share);
        if (share < smoothShare)
            found = (double) pulse + (double) pulseOffset;
        ++measuredMarks;
        if (crestPeriod > 0.0f && std::abs (std::log (inputPeriod / crestPeriod)) < samePeriodRange)
        {
            const double periods = std::round ((found - crest) / (double) crestPeriod);
            const double predicted = crest + periods * (double) crestPeriod;
            const double error = found - predicted;
            if (periods >= 1.0 && std::abs (error) < 0.25 * (double) crestPeriod)
            {
                crest = predicted + crestChainPull * error;
                crestPeriod += (float) (crestChainTurn * error / periods);
                return;
            }
        }
        crest = found;
        crestPeriod = inputPeriod;
    }

    /** Within this distance (a natural logarithm, about a semitone) a period measured is
        taken for the same note's. */
    static constexpr float samePeriodRange = 0.06f;
    /** How far each period measured moves the steady period the marks are counted at. */
    static constexpr float steadyShare = 0.25f;
    /** How far each crest found draws the chain of crests, and how much of the distance
        left goes into the chain's period. */
    static constexpr double crestChainPull = 0.2;
    static constexpr double crestChainTurn = 0.1;
    /** So many marks in a row with a period measured before grains are cut around the
        chain's crests: a note's first periods, or a breath, give the chain too little to
        settle on. */
    static constexpr int measuredMarksToCentre = 4;

    struct NoteChange
    {
        int64_t position = 0;
        float note = 0.0f;
    };

    std::array<std::unique_ptr<Voice>, numVoices> voices;
    bool realTime = false;
    int window = 4096;
    PitchTracking tracker;
    int windowFill = 0; // input samples of the window being gathered
    TimedRamp noteRamp { initialNote };
    float latestNote = initialNote;
    std::array<float, 32> recentNotes = filledWith (initialNote); // the notes accepted, latest first
    std::array<NoteChange, 16> noteChanges {};
    int numNoteChanges = 0;
    int wrapOffset = 0;
    int64_t clock = 0; // read position of the block's first sample, counted since construction
    int voiceChainDelay = 0;
    int longestMarkPeriod = 675;
    /** One channel's input history as the voices read it: the margin (silence), 2W
        samples of the past, the block, then what earlier, longer blocks left beyond it.
        The view slides along a longer buffer instead of the past being moved back every
        block; only when the view reaches the buffer's end are the 2W samples moved to
        its start. */
    class History
    {
    public:
        static constexpr int slack = 2 * maxBlockSize;
        static constexpr int capacity = historyLength + slack;

        History()
            : samples (new float[(size_t) capacity]()),
              lastBlock (new float[(size_t) maxBlockSize + 1]())
        {
        }

        /** Silences the history for a window of W. Only the margin and the 2W samples of
            the past are read before a block writes them: the rest stays as it is, so a
            reset (a RealTime switch) clears a few pages rather than the whole buffer. */
        void clear (int window) noexcept
        {
            std::fill (samples.get(), samples.get() + std::min (capacity, historyMargin + 2 * window), 0.0f);
            std::fill (lastBlock.get(), lastBlock.get() + maxBlockSize + 1, 0.0f);
            offset = 0;
        }

        float* live() const noexcept { return samples.get() + offset; }

        /** The view the next block is written into and read from. */
        float* beginBlock (int window) noexcept
        {
            if (offset + historyLength > capacity)
            {
                float* s = samples.get();
                std::memmove (s + historyMargin, s + offset + historyMargin, sizeof (float) * (size_t) (2 * window));
                std::fill (s, s + historyMargin, 0.0f);
                offset = 0;
            }
            return live();
        }

        /** The sample just past the block holds what the last block long enough to reach
            it wrote there, as if the block had always been written at one place. */
        void markEnd (int n, int window) noexcept
        {
            const int end = historyMargin + 2 * window + n;
            if (end < historyLength)
                live()[end] = lastBlock[(size_t) n];
        }

        /** Slides the view on by n: the oldest n samples of the past join the margin. */
        void endBlock (const float* block, int n) noexcept
        {
            float* v = live();
            std::copy (block, block + n, lastBlock.get());
            std::fill (v + historyMargin, v + historyMargin + n, 0.0f);
            offset += n;
        }

    private:
        std::unique_ptr<float[]> samples;
        std::unique_ptr<float[]> lastBlock; // the latest sample written at each place past 2W
        int offset = 0;
    };

    std::vector<History> histories;
    int markPeriod = initialMarkPeriod;
    float periodFraction = 0.0f;
    bool smoothStretch = false; // the voiced stretch's marks are counted by its periods
    std::vector<PitchMark> marks;
    /** The lags of the latest mark's period search, kept while it runs. */
    mutable PeriodLikeness likenesses;
    int pulse = 0; // real-time mode: the latest pulse of the input found, a position as the marks'
    float pulseOffset = 0.0f;
    float pulsePeriod = 0.0f;
    bool pulseLocked = false;
    float steadyPeriod = 0.0f; // real-time mode: the input's period the marks are counted at; 0: none (the tracker's)
    double crest = 0.0;        // real-time mode: the latest crest of the chain, a position as the marks'
    float crestPeriod = 0.0f;  // real-time mode: the chain's period; 0: no chain
    int measuredMarks = 0;     // real-time mode: marks in a row with a period measured
    std::unique_ptr<float[]> voiceScratch;
    int blockCapacity = maxBlockSize;
    bool resetPending = true;
};
