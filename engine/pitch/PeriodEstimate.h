// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/CodePlacement.h"
#include "core/math/MathHelpers.h"
#include "engine/pitch/FirstHarmonic.h"
#include "engine/pitch/FourLanes.h"
#include "engine/pitch/LogDistance.h"
#include "engine/pitch/PeriodLikeness.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

/** What the analysis knows of the input's pitch at one pitch mark. Every rule of the shifter
    reads it: the marks are spaced by it, the voices take the singer's pitch from it for their
    correction and their grains' spacing, and a grain is cut as voiced only where it says the
    input repeats. */
struct PeriodEstimate
{
    /** Where the period came from, the plainest case first. */
    enum class Source : uint8_t
    {
        tracker,  // counted at the tracker's note: the input does not repeat there (nothing was measured)
        followed, // the input's repeating lag near the last mark's
        anchored, // the input's repeating lag near the tracker's period
        searched, // the input's repeating lag over the whole range: a new note the tracker has not reached
        held,     // the last lag measured, carried over a period where nothing repeats
        silent,   // the input is silent there
        pulses    // the distance between the pulses the marks lie on (about a lag found near the last)
    };

    float period = 0.0f;      // the input's period at the mark, samples
    float likeness = 0.0f;    // how alike the input is to itself a period on: 1 for an exact repeat
    float trackedNote = 0.0f; // the tracker's note at the mark (a window's mean), MIDI
    bool voiced = false;
    bool ripple = false; // real-time mode: found over the whole range, after a tenfold fall, as no peak of its own (see PitchMark::noisy)
    Source source = Source::tracker;
};

/** Tells how the input repeats at a mark, from the tracker's note and the input around the
    mark. The tracker's note is where every estimate starts (the marks are counted at it when
    nothing else is known), but it is a window's mean and reaches a new note a window late, so
    the input's own repeating lag decides where it is clear. The rules, in the order they apply,
    each with the fault it mends:

    1. Silence is no note: the tracker reports the last note's decay through a pause.
    2. Followed: the lag at which the input repeats best near the last mark's period, and on
       past the search's edge while it keeps rising. Within a note the tracker's mean misses the
       singer's vibrato, glides and jitter, and grains spaced at it drift against their content:
       a harmony of a low "oo" sang 20 to 30 cents flat for whole notes.
    3. Anchored: the same near the tracker's period, where the followed lag no longer repeats
       well or the tracker has moved away from it: a lag followed through a note change ends
       on whatever peak lies nearest.
    4. Searched: over the whole range, where neither repeats: a note after a rest or a leap
       that the tracker has not reached was counted at the last note's period for a window.
    5. The shortest alike: of the lag found and its half and third, the shortest that repeats
       as well (followed), or about as well (anchored, searched), is the period. A lag of two
       or three periods repeats too (the tracker reads an octave or a twelfth low at a note
       change, and below the voiced range). Never an absolute threshold: a vowel whose 2nd or
       3rd harmonic leads repeats nearly as well at a part of its period, and a rule that took
       a part wherever it repeated "well enough" put every harmony an octave off on such notes.
       A lag followed steadily is asked only where it loses its fundamental, or where it has
       had none for a few marks and a part repeats as well (in real time, only a half that
       has a fundamental of its own).
    6. Held: where nothing repeats but the input is not silent, the last lag goes on for a mark
       or two: a note beating against the last one's release repeats at no lag for a period.
    Nothing else moves an estimate. The likeness is the normalised cross-correlation of one
    period (the reference) with the stretch a lag on. */
class PeriodEstimator
{
public:
    /** The reference stretch [start, start + length) of history x, whose lags look forwards
        (the next period) or backwards (the last); x is readable over [0, readable). */
    struct Stretch
    {
        const float* x = nullptr;
        int start = 0;
        int length = 0;
        bool backwards = false;
        int readable = 0;
    };

    /** What is known before the mark: the last mark's period (0: none), and the tracker's. */
    struct Prior
    {
        float lastPeriod = 0.0f;
        int heldMarks = 0; // marks in a row whose period was held
        double trackerPeriod = 0.0;
        float trackedNote = 0.0f;
        bool readsAhead = false; // outside real-time mode: the mark's grains are cut around it, from input beyond it too
    };

    /** Sizes the search for periods from shortest to longest samples; allocates. */
    void prepare (int shortest, int longest)
    {
        shortestPeriod = std::max (2, shortest);
        longestPeriod = std::max (shortestPeriod + 2, longest);
        // A tracker's note below the range is checked at its own period, up to two and a half
        // times the longest.
        longestLag = (5 * longestPeriod) / 2 + 2;
        likeness.prepare (longestLag + lanesBeyond);
        measureSpacing = (5 * longestPeriod) / 7;
    }

    int getLongestPeriod() const noexcept { return longestPeriod; }

    /** What an estimate carries on to the next: kept before one that may be asked again. */
    struct Follow
    {
        bool continuing;
        float fundamental, share, lag, unmeasured, partlessLag;
        int withoutFundamental;
    };
    Follow follow() const noexcept
    {
        return { continuing, followedFundamental, followedShare, followedLag, unmeasured, partlessLag, withoutFundamental };
    }
    void restore (const Follow& f) noexcept
    {
        continuing = f.continuing;
        followedFundamental = f.fundamental;
        followedShare = f.share;
        followedLag = f.lag;
        unmeasured = f.unmeasured;
        partlessLag = f.partlessLag;
        withoutFundamental = f.withoutFundamental;
    }

    /** The estimate at a mark: near is the reference stretch of the searches near the last
        period and the tracker's, whole that of the search over the whole range (the same
        where the mark does not continue from the last). */
    PeriodEstimate estimate (const Stretch& near, const Stretch& whole, const Prior& prior) noexcept
    {
        PeriodEstimate e;
        e.trackedNote = prior.trackedNote;
        rippled = false;
        continuing = prior.lastPeriod > 0.0f;
        if (! continuing)
        {
            // A new follow: its first steady lag is asked at once.
            followedFundamental = 0.0f;
            followedShare = 0.0f;
            unmeasured = (float) measureSpacing;
            withoutFundamental = 0;
        }
        e.period = (float) std::clamp (prior.trackerPeriod, (double) shortestPeriod, (double) longestPeriod);
        // The tracker's period, brought into the range: a note below it is read as the
        // sub-harmonic of a note within it.
        double tracked = prior.trackerPeriod;
        while (tracked > (double) longestPeriod)
            tracked *= 0.5;
        // No period is taken beyond a little over twice the tracker's: the marks are placed
        // ahead of the voices by a lead counted from the tracker's notes (see the marks).
        longestNow = std::min (longestPeriod, (int) std::ceil (longestShare * tracked));
        // Nor shorter than two octaves above the tracker's note (less a semitone, for a note
        // drawn sharp): the tracker reads an octave, a twelfth or two octaves low, no more, and
        // within one period of a low note a formant rings, whose few cycles repeat nearly as
        // well as the whole period (a first note of E2 took such a part for its period).
        shortestNow = std::max (shortestPeriod, (int) std::floor (shortestShare * prior.trackerPeriod));

        const bool sameStretch = near.start == whole.start && near.length == whole.length && near.backwards == whole.backwards;
        const bool nearHeard = begin (near);
        if (! nearHeard && (sameStretch || ! begin (whole)))
        {
            e.source = PeriodEstimate::Source::silent;
            return e;
        }

        Peak best;
        auto source = PeriodEstimate::Source::followed;
        bool trackerAway = true;
        if (nearHeard)
        {
            if (prior.lastPeriod > 0.0f)
                best = peakNear (prior.lastPeriod);
            trackerAway = ! withinSemitone (tracked, best.lag);
            if (best.likeness < steadyLikeness || trackerAway)
            {
                const Peak anchored = peakNear ((float) tracked);
                if (preferred (anchored, best))
                {
                    best = anchored;
                    source = PeriodEstimate::Source::anchored;
                }
            }
        }
        if (best.likeness < steadyLikeness)
        {
            const bool switched = ! sameStretch && nearHeard;
            if (sameStretch || begin (whole))
            {
                // Over so many lags the best of noise repeats fairly well by chance (a breath or
                // a consonant was taken for a note an octave or two below the voice, and every
                // voice cut it into grains of that note, far under the input's level): a note
                // found there must repeat as a steady one does.
                // Outside real-time mode, neither is a lag over which the input fades more than
                // a note does, nor one that repeats less well than a steady note and, longer than
                // the reference, not over a whole lag too: in the low-frequency noise of a stop
                // after a spoken vowel, a reference of one short period repeated lags of 550 to
                // 680 samples at 0.72 to 0.79 by chance, and every voice shifted up cut the
                // consonant into grains of about 70 Hz that read up to half such a period from
                // their place, up to 15 dB under the input.
                // Nor, where a voiced stretch would start, is a lag that repeats less well than a
                // steady note and is no peak of its own: a ripple on the likeness falling away
                // from lag 0. The noise of a stop's closure, 40 dB under the vowel before it,
                // holds a low rumble that repeats at every short lag; at the first lag searched
                // it still repeated at 0.72, and every voice cut the closure and the burst after
                // it into grains of about 650 Hz (an octave down left the burst's first 10 ms
                // 20 dB under the input).
                // Nor, within a voiced stretch outside real-time mode where the lag near the last
                // period still repeats, is a lag more than an octave below both the last period
                // and the tracker's and no multiple of either: two notes meeting (a sampled E3
                // rising under the G3's release) repeat by chance at some 2.4 of the new note's
                // periods, and the marks spaced so left a fourth down without a pitch for 35 ms.
                // A leap down that far is taken once nothing near the last period repeats; where
                // nothing did, refusing it too held a low choir's marks and lost their grid.
                // Where the lag near still holds the last period, a lag some whole number of it
                // away is that voice gliding on (a spoken vowel's three periods): refused, the
                // marks kept the last period while the syllable moved on. Where the lag near
                // had slid off it, a sampled "ah" changing note repeated by chance at 2.8 and 3.1 of it.
                // A lag near that has slid off the last period is a voice moving on, and counts as
                // still repeating at less than a steady note does: a sung G3 gliding down into a
                // D3 under its own release repeated near at 0.46 while the two met by chance at
                // 2.9 of the G3's periods (0.95), and the grains of that one long mark, which
                // repeats at neither note, cancelled each other: a fifth up 9 dB under the input.
                // A lag near that still holds the last period and repeats that little is a note
                // fading as the next, lower one starts (a choir's C6 leaping down): the leap is it.
                const Peak searched = searchWhole();
                const bool nearHolds = withinSemitone (best.lag, prior.lastPeriod);
                const bool nearRepeats = best.likeness >= repeatingLikeness || (! nearHolds && best.likeness > slidRepeating);
                if (searched.likeness >= foundLikeness && searched.likeness > best.likeness && (continuing || standsAsPeak (searched))
                    && ! (prior.readsAhead && (fadesWithin (searched.lag) || ! repeatsOverWholeLag (searched)))
                    && ! (prior.readsAhead && continuing && nearRepeats
                          && fallsApart (searched.lag, prior.lastPeriod, nearHolds ? glideShare : multipleShare)
                          && fallsApart (searched.lag, (float) tracked, multipleShare)))
                {
                    best = searched;
                    source = PeriodEstimate::Source::searched;
                    // In real time, where a mark reads nothing after itself, such a lag within a
                    // voiced stretch over input that has fallen as a vowel stopping short does
                    // (a stop's closure) is kept, so the marks keep their places, but cut
                    // without pitch where it stands as no peak: the closure after a spoken
                    // vowel, 16 dB under the period before, repeated at 109 samples at 0.80 on
                    // its rumble, and the grains cut at that period read the burst that began
                    // under them from up to a period before, an octave down 7.5 dB under the
                    // input. However well it repeats, a note's period stands out of the
                    // likeness; a rumble's ripple does not.
                    rippled = ! prior.readsAhead && continuing && fellFromPeriodBefore() && ! standsAsPeak (searched, true);
                }
                else if (switched)
                {
                    begin (near); // the parts below are those of the lag near
                }
            }
        }
        // A lag followed from the last mark's, where it repeats well and the tracker agrees
        // with it, is no multiple of the period (it would have been found one at the start of
        // the note or when the tracker moved), unless it lost the fundamental it had: a leap up
        // an octave repeats at the lag followed too, and the tracker agrees with it until it
        // leaves the last note a window later, so under the last note's release every voice
        // stayed an octave off for 90 ms. A voice whose period never had much of a fundamental
        // keeps its lag: its part repeats nearly as well all along, and was taken mid-note.
        const bool steadilyFollowed = source == PeriodEstimate::Source::followed && best.likeness >= steadyLikeness && ! trackerAway;
        const bool lostFundamental = steadilyFollowed && best.likeness >= steadyWhole && fundamentalLost (best.lag);
        if (best.likeness >= repeatingLikeness && (! steadilyFollowed || lostFundamental))
        {
            const Peak whole = best;
            best = shortestAlike (best);
            // Only for a part that repeats as a steady note's: where a note's fundamental fades
            // before the next begins, the part repeats no better, and was left again a mark on.
            if (steadilyFollowed && best.likeness < steadyWhole)
                best = whole;
        }
        else if (steadilyFollowed)
        {
            // Nor where a part of it repeats as well and the lag has had no fundamental for a
            // few marks in a row: a sampled voice whose periods alternate a little repeats at
            // two of them with none, the tracker read its F5 an octave low, and a lag of two
            // periods anchored at the tracker's while its half still repeated worse was
            // followed for the whole note, every voice an octave off for 60 ms once the half
            // repeated as well. A low "ah" whose second harmonic leads repeats nearly as well at
            // its half too, but its fundamental, a few per cent of the power, comes and goes
            // from one mark to the next: taken at the marks where it did not show, its harmonies
            // jumped an octave up. In real time the same F5 sang an octave off for 90 ms. There
            // the lag is measured over the last periods alone, and a recorded A3 "ah" with
            // almost all its power in the third harmonic went without a fundamental for 14 to
            // 28 marks at its own period while its third, or its half, repeated as well: taken,
            // its harmonies sang a twelfth or an octave up, 2 to 4 points more of the frames
            // off. So in real time only a half is taken, and only where it has a fundamental of
            // its own (see partFundamental).
            withoutFundamental = followedWithoutFundamental (best.lag) ? withoutFundamental + 1 : 0;
            if (withoutFundamental >= marksWithoutFundamental)
                best = partRepeatingAsWell (best, prior.readsAhead);
            else if (prior.readsAhead)
                best = lowerNoteBeginning (best);
        }
        else
        {
            withoutFundamental = 0;
        }
        // A tracker's note below the voiced range is read as the sub-harmonic of the note
        // found within it only where it is one: where the input has no fundamental at the
        // tracker's period (a note really sung that low has, and a half or a third of its
        // period repeats too where its formants lift the even or the third harmonics).
        if (prior.trackerPeriod > (double) longestPeriod && source != PeriodEstimate::Source::followed && best.likeness >= repeatingLikeness)
        {
            Peak whole { (float) prior.trackerPeriod, -2.0f };
            const int lo = (int) std::floor (0.98 * prior.trackerPeriod), hi = (int) std::ceil (1.02 * prior.trackerPeriod);
            for (int l = lo; l <= hi; ++l)
                whole.likeness = std::max (whole.likeness, at (l));
            if (whole.likeness >= repeatingLikeness && multipleOf (whole.lag, best.lag) && ! isPartOf (best, whole))
                best.likeness = -1.0f;
        }

        // A lag over which the input has faded by more than a note fades is the end of a sound,
        // not a repeat: the tail of a vowel stopping short, of a burst dying away, is alike to
        // what came before at some lag, and such a mark was cut as voiced over a consonant.
        // Outside real-time mode only: in real time the voices cut a held consonant without
        // pitch already (see PitchMark::noisy), and refusing such lags there lost elsewhere (a
        // spoken burst an octave down 6 dB lower, a melody's notes settling later).
        if (prior.readsAhead && best.likeness >= repeatingLikeness && fadesWithin (best.lag))
            best.likeness = -1.0f;
        if (best.likeness >= repeatingLikeness)
        {
            e.period = best.lag;
            e.likeness = best.likeness;
            e.voiced = true;
            e.source = source;
            e.ripple = rippled;
        }
        else if (prior.lastPeriod > 0.0f && prior.heldMarks < longestHold)
        {
            e.period = prior.lastPeriod;
            e.likeness = std::max (0.0f, best.likeness);
            e.voiced = true;
            e.source = PeriodEstimate::Source::held;
        }
        else
        {
            e.likeness = std::max (0.0f, best.likeness);
            e.source = PeriodEstimate::Source::tracker;
        }
        return e;
    }

    /** Below this likeness nothing repeats: the mark is not voiced. */
    static constexpr float repeatingLikeness = 0.5f;
    /** From this likeness on, a lag found over the whole range is a note. */
    static constexpr float foundLikeness = 0.7f;
    /** A lag near the last period that has slid off it (a glide, two notes meeting) still
        repeats from this likeness on. */
    static constexpr float slidRepeating = 0.4f;
    /** From this likeness on, a lag found near the last period or the tracker's is taken
        without a search over the whole range. */
    static constexpr float steadyLikeness = 0.8f;
    /** A part of a lag is its period where it repeats at least this share as well as the lag
        (unless the lag is a steady note's with a fundamental of its own). */
    static constexpr float partShare = 0.9f;
    /** Below this share of its power at its own frequency a lag has no fundamental: a sung
        vowel's fundamental holds 1.7 % of it where its 2nd harmonic leads by 17.5 dB; a sampled
        voice whose periods alternate a little holds up to 0.6 % at twice its period. */
    static constexpr float noFundamental = 0.01f;
    /** A lag over which the input's power falls by more than this (10 dB) is no note's period:
        a sung note's release falls less than 2 dB over its longest period, the tail of a
        spoken vowel or a burst 12 to 17 dB. */
    static constexpr double fadedPower = 10.0;
    /** Over a whole lag, a note found over the whole range repeats at least this well: where a
        reference shorter than the lag repeated by chance in the noise after a spoken vowel,
        the whole lag repeated at 0.08 to 0.16; the lags of sung notes found so mostly repeat
        at 0.5 or more, and the few under 0.2 were several periods taken at a note change. */
    static constexpr float wholeLagLikeness = 0.2f;
    /** How far under a weak peak found over the whole range the likeness must fall over the
        half lag before it: a note's falls below 0 there, the ripples on the rumble of a stop's
        closure by under 0.1. */
    static constexpr float peakDip = 0.25f;
    /** A steadily followed lag is a multiple of the period where a part repeats as well once
        it has had no fundamental for so many marks in a row: an alternating voice has none for
        whole notes, while a sampled "oo" at F4 went without one for three marks and its grains
        switched to the half period mid-note (a chord of MIDI voices peaked 1 dB higher). */
    static constexpr int marksWithoutFundamental = 8;
    /** In real time, a half taken for a lag without a fundamental holds at least this share
        of its power at its own frequency: a sampled F5 whose periods alternate held 54 to
        96 % at its period, a recorded A3 "ah" 0.7 to 7 % at its half. */
    static constexpr float partFundamental = 0.25f;
    /** A lag that repeats at least this well is a steady note's: only there is its fundamental
        asked (a note change mixes two notes, and the lag of the two has a "fundamental" too). */
    static constexpr float steadyWhole = 0.95f;
    /** A lag with a fundamental is the period rather than a part of it only where it repeats
        at least this much better than the part. */
    static constexpr float wholeMargin = 0.02f;
    /** A lag followed has lost its fundamental where its share falls below noFundamental and
        below this share of the highest it had in the same follow: a fundamental near the
        threshold wavers across it within a note. */
    static constexpr float lostShare = 0.25f;
    /** Below this share of the highest, a follow's fundamental is fading: it is asked at
        every mark. */
    static constexpr float fadingShare = 0.5f;
    /** A lag followed that repeats at least this well still holds the last note (see
        lowerNoteBeginning): at a note change where the lag followed repeats less, the search
        over the whole range runs anyway. */
    static constexpr float heldLastNote = 0.9f;
    /** Twice a lag followed repeats at least this much better where a note an octave lower
        has begun (0.935 against 0.972 on the sampled F2)... */
    static constexpr float doubleMargin = 0.03f;
    /** ...holds at least this share of its power at its own frequency, before and after the
        mark (the F2 4 and 2 %)... */
    static constexpr float newNoteFundamental = 0.02f;
    /** ...and the input over that double after the mark holds at least this many times the
        power it held before it (the F2 1.6). */
    static constexpr double newNoteRise = 1.5;

private:
    struct Peak
    {
        float lag = 0.0f;
        float likeness = -2.0f;
    };

    /** Within this (a natural logarithm: half a semitone) of the last period, the input's lag
        is looked for first; past an edge it is followed up to climbRange (four semitones). */
    static constexpr double followRange = 0.03;
    /** Beyond this (a natural logarithm: a semitone) the tracker's period is away from the
        lag followed: a vibrato's swing lies within it. */
    static constexpr double trackerRange = 0.06;
    static inline const LogDistance<double, false> semitone { trackerRange };
    static constexpr double climbRange = 0.23;
    /** How far (a share of the ratio) a lag of whole periods lies from a whole number of them:
        a sung note's within multipleShare; a spoken syllable glides, and where the lag near
        still held its last period, three of its periods lay 6 % off three times that one. */
    static constexpr float multipleShare = 0.04f;
    static constexpr float glideShare = 0.08f;
    /** The longest and the shortest period taken, as a share of the tracker's. */
    static constexpr double longestShare = 3.2;
    static constexpr double shortestShare = 0.25 * 0.9438743126816935;
    static constexpr int longestHold = 2;
    static constexpr int lanesBeyond = PeriodLikeness::lanes + 2;

    bool begin (const Stretch& s) noexcept
    {
        // The lags a search may read, within the history.
        const int room = s.backwards ? s.start : s.readable - (s.start + s.length);
        highest = std::min (room - 1, longestLag);
        if (s.length < 2 || std::min (highest, longestNow) < shortestNow + 2 || s.start < 0 || s.start + s.length > s.readable)
            return false;
        likeness.begin (s.x + s.start, s.length, highest, s.backwards);
        if (! ((double) likeness.getReferencePower() > silentPower * (double) s.length))
            return false;
        current = s;
        return true;
    }

    float at (int lag) noexcept { return lag >= 1 && lag <= highest ? likeness (lag) : -2.0f; }

    /** The longest lag a peak may lie at in the estimate under way. */
    int peakLimit() const noexcept { return std::min (highest - 1, longestNow); }

    /** The highest local maximum of the likeness within followRange of lag, followed on past
        either edge while it rises (up to climbRange), refined between lags by a parabola. */
    Peak peakNear (float lag) noexcept
    {
        const int lo = std::max (shortestNow, (int) std::floor ((double) lag * std::exp (-followRange)));
        const int hi = std::min (peakLimit(), (int) std::ceil ((double) lag * std::exp (followRange)));
        // No period is longer than the longest: past it, a search would read beyond what a
        // mark is allowed to.
        Peak best = peakWithin (lo, hi);
        const float atLo = at (lo), atHi = at (hi);
        const float rangeBest = best.likeness;
        if (atHi >= rangeBest && at (hi + 1) > atHi)
            best = climb (hi, +1, std::min (peakLimit(), (int) std::ceil ((double) lag * std::exp (climbRange))), best);
        if (atLo >= rangeBest && at (lo - 1) > atLo)
            best = climb (lo, -1, std::max (shortestNow, (int) std::floor ((double) lag * std::exp (-climbRange))), best);
        return best;
    }

    Peak peakWithin (int lo, int hi) noexcept
    {
        Peak best;
        if (hi < lo)
            return best;
        // Lanes from the first lag read on, so a short range takes as few as it can.
        for (int l = lo - 1; l <= hi + 1; l += PeriodLikeness::lanes)
            likeness.cover (l);
        float before = at (lo - 1), here = at (lo);
        for (int l = lo; l <= hi; ++l)
        {
            const float after = at (l + 1);
            if (here >= before && here >= after && here > best.likeness)
                best = refined (l, before, here, after);
            before = here;
            here = after;
        }
        return best;
    }

    Peak climb (int edge, int step, int limit, Peak best) noexcept
    {
        for (int l = edge + step; step > 0 ? l <= limit : l >= limit; l += step)
        {
            const float here = at (l), next = at (l + step);
            if (next <= here)
            {
                if (here > best.likeness)
                    best = refined (l, at (l - 1), here, at (l + 1));
                return best;
            }
        }
        return best;
    }

    static Peak refined (int lag, float before, float here, float after) noexcept
    {
        const float curvature = before - 2.0f * here + after;
        const float shift = curvature < 0.0f ? std::clamp (0.5f * (before - after) / curvature, -0.5f, 0.5f) : 0.0f;
        return { (float) lag + shift, here };
    }

    /** The peak within 4 % of a part of lag (a half, a third), or none where that part is
        shorter than any lag searched now. */
    std::optional<Peak> peakNearPart (float lag, int divisor) noexcept
    {
        const float part = lag / (float) divisor;
        if (part < (float) shortestNow)
            return std::nullopt;
        const int lo = std::max (shortestNow, (int) std::floor (part * 0.96f));
        const int hi = std::min (peakLimit(), (int) std::ceil (part * 1.04f));
        return peakWithin (lo, hi);
    }

    /** The period of the lag found, which may be two, three or four of the input's: the
        lag itself where it has a fundamental of its own, else the part of it (a half or a
        third, and their halves and thirds) that repeats nearly as well. */
    Peak shortestAlike (Peak best) noexcept
    {
        for (bool changed = true; changed;)
        {
            changed = false;
            for (int divisor : { 3, 2 })
            {
                const auto found = peakNearPart (best.lag, divisor);
                if (found && isPartOf (*found, best))
                {
                    best = *found;
                    changed = true;
                    break;
                }
            }
        }
        return best;
    }

    /** Whether a steadily followed lag has no fundamental at this mark, and the same lag
        (within a semitone) was followed at the last. */
    bool followedWithoutFundamental (float lag) noexcept
    {
        const bool sameLag = withinSemitone (lag, partlessLag);
        partlessLag = lag;
        return fundamentalShare ((int) DorvikDSP::roundToLong (lag)) < noFundamental && (sameLag || withoutFundamental == 0);
    }

    /** A half or a third of a lag that repeats as well as it (within wholeMargin); else the
        lag. In real time (readsAhead false) only a half with a fundamental of its own. */
    Peak partRepeatingAsWell (const Peak& whole, bool readsAhead) noexcept
    {
        for (int divisor : { 2, 3 })
        {
            if (! readsAhead && divisor != 2)
                break;
            const auto found = peakNearPart (whole.lag, divisor);
            if (found && found->likeness >= repeatingLikeness && found->likeness + wholeMargin > whole.likeness
                && (readsAhead || fundamentalShare ((int) DorvikDSP::roundToLong (found->lag)) >= partFundamental))
                return *found;
        }
        return whole;
    }

    /** Whether a, found near the tracker's period, is the period rather than b, found near
        the last mark's: where one is a part of the other, the part where the whole has no
        fundamental, else the whole; otherwise the one more alike. */
    bool preferred (const Peak& a, const Peak& b) noexcept
    {
        if (! (a.lag > 0.0f) || a.likeness < repeatingLikeness)
            return false;
        if (! (b.lag > 0.0f) || b.likeness < repeatingLikeness)
            return true;
        const bool aShorter = a.lag < b.lag;
        const Peak& shorter = aShorter ? a : b;
        const Peak& longer = aShorter ? b : a;
        if (multipleOf (longer.lag, shorter.lag))
            return isPartOf (shorter, longer) == aShorter;
        return a.likeness > b.likeness;
    }

    /** Whether lag lies more than an octave and a semitone below reference (a longer lag)
        and at no whole number of times it, within share of the ratio. */
    static bool fallsApart (float lag, float reference, float share) noexcept
    {
        if (! (reference > 0.0f && (double) lag > 2.0 * std::exp (trackerRange) * (double) reference))
            return false;
        const float ratio = lag / reference;
        return std::abs (ratio - DorvikDSP::roundHalfAway (ratio)) >= share * ratio;
    }

    /** Whether two lags (or periods) lie within trackerRange, about a semitone, of each other;
        never where either is none. */
    static bool withinSemitone (double lag, double other) noexcept
    {
        return lag > 0.0 && other > 0.0 && semitone.within (lag / other);
    }

    /** Whether longer lies at a whole number of times shorter (two or more). */
    static bool multipleOf (float longer, float shorter) noexcept
    {
        if (! (shorter > 0.0f && longer > shorter * 1.5f))
            return false;
        const float ratio = longer / shorter;
        return std::abs (ratio - DorvikDSP::roundHalfAway (ratio)) < 0.04f * ratio;
    }

    /** Whether part, at about a whole part of whole, is the input's period rather than whole.
        A lag of two, three or four periods repeats as well as one (the tracker reads an
        octave, a twelfth or two octaves low at a note change, and below the voiced range),
        and single periods of a sung voice are often a little less alike than runs of them, so
        how alike the two are cannot tell them apart: a vowel whose 2nd or 3rd harmonic leads
        repeats nearly as well at a part of its period, and a rule that took a part wherever
        it repeated well enough put every harmony of such a note an octave off. What tells
        them apart is whether the whole lag has a fundamental of its own: a wave that repeats
        at a part of the lag has nothing at the lag's own frequency. */
    bool isPartOf (const Peak& part, const Peak& whole) noexcept
    {
        if (part.likeness < repeatingLikeness || part.likeness < partShare * whole.likeness)
            return false;
        if (part.likeness + wholeMargin > whole.likeness || (continuing && whole.likeness < steadyWhole))
            return true;
        return fundamentalShare ((int) DorvikDSP::roundToLong (whole.lag)) < noFundamental;
    }

    /** Whether the lag followed has lost the fundamental it had earlier in the same follow
        (a note that leapt up to a part of it, whose wave repeats at the lag without one). It
        is asked once marks have covered measureSpacing samples since it last was, so a high
        note's marks are not all measured, but at every mark while the fundamental fades (a
        leap is heard a few periods sooner); a lag a semitone or more from the last one asked
        is another note's, whose history starts anew. */
    bool fundamentalLost (float lag) noexcept
    {
        unmeasured += lag;
        if (unmeasured < (float) measureSpacing && ! (followedShare < fadingShare * followedFundamental && followedShare < 2.0f * noFundamental))
            return false;
        unmeasured = 0.0f;
        followedShare = fundamentalShare ((int) DorvikDSP::roundToLong (lag));
        if (! withinSemitone (lag, followedLag))
            followedFundamental = 0.0f;
        followedFundamental = std::max (followedFundamental, followedShare);
        followedLag = lag;
        return followedShare < noFundamental && followedFundamental >= noFundamental && followedShare < lostShare * followedFundamental;
    }

    /** The share of the power of the lag samples at the reference's end that lies at the
        lag's own frequency (its first harmonic): 1 for a sine of that period, 0 for a wave
        that repeats at a part of it. Out of line: the estimate asks it from several rules,
        and each copy inlined took the whole loop's code lines. */
    DK_OUT_OF_LINE float fundamentalShare (int lag) const noexcept
    {
        const int end = current.start + current.length;
        if (lag < 2 || end - lag < 0)
            return 1.0f;
        return firstHarmonicShare (current.x + end - lag, lag);
    }

    /** The share of the power of the n samples at x (less their mean) that lies at their
        first harmonic. */
    float firstHarmonicShare (const float* x, int n) const noexcept
    {
        const FirstHarmonic h (x, n, turns.of (n));
        const double ac = h.power - h.sum * h.sum / (double) n;
        return ac > 0.0 ? (float) (2.0 * h.magnitudeSquared() / ((double) n * ac)) : 1.0f;
    }

    /** Outside real-time mode, at a lag followed steadily from the period ending at the last
        mark: twice the lag, where a note an octave lower has begun under the last one. Its
        second harmonic lies at the last note's pitch, and where it leads, the lag followed
        still repeats nearly as well as the last note did: neither it nor the tracker, which
        hears that harmonic too, moves, so no search runs. On a sampled voice whose E3 releases
        under an F2 the lag followed repeated at 0.89 to 0.97 for four marks into the F2, and
        a fourth down sang an octave high, then without a pitch, until it fell under 0.8. Such
        a lag is taken only where the double repeats clearly better, has a fundamental of its
        own over the lag both before and after the mark, and the input after the mark holds
        far more power than before it: a note beginning. A voice whose periods alternate a
        little also repeats better at two of them, with a small fundamental there: about 120
        steady marks of the sampled and spoken voices do so by 0.02 with 1 % or more before the
        mark; 74 of them hold under 2 % after it, 24 grow by 1.5 or more, and only the F2's
        passes every condition (with 0.85 for the lag followed, a spoken vowel's start did too). */
    Peak lowerNoteBeginning (const Peak& followed) noexcept
    {
        const int end = current.start + current.length;
        if (followed.likeness < heldLastNote || current.backwards)
            return followed;
        const float twice = 2.0f * followed.lag;
        const int lo = (int) std::floor (twice * 0.97f), hi = std::min (peakLimit(), (int) std::ceil (twice * 1.03f));
        // The search over the double costs far more than the rise, and on a held note the
        // rise fails at whatever lag it would find: asked of the range first, no search runs
        // there. A refined peak rounds to within a lag of the range.
        if (! mayRiseOver (end, lo - 1, hi + 1))
            return followed;
        const Peak doubled = peakWithin (lo, hi);
        const int lag = (int) DorvikDSP::roundToLong (doubled.lag);
        if (doubled.likeness < followed.likeness + doubleMargin || lag < 2 || end - lag < 0 || end + lag > current.readable)
            return followed;
        const bool fundamentalBothSides = fundamentalShare (lag) >= newNoteFundamental && firstHarmonicShare (current.x + end, lag) >= newNoteFundamental;
        const bool rising = (double) powerOf (current.x + end, lag) >= newNoteRise * (double) powerOf (current.x + end - lag, lag);
        return fundamentalBothSides && rising ? doubled : followed;
    }

    /** False only where no lag from shortest to longest can pass lowerNoteBeginning's rise:
        the power after end over any of them is at most that over the longest, the power
        before it at least that over the shortest. Both that rise and this bound sum squares
        in floats, in different orders: each such sum of n squares lies within
        (1 + 2^-24)^(n + 7) - 1 of the exact sum whatever the order (the terms being
        positive), plus 2^-126 an operation where they underflow or are flushed to zero. The
        margins below are four times that, so the double arithmetic here rounds within them. So
        where this says false, the rise computed at any such lag fails, and lowerNoteBeginning
        keeps the lag followed whatever the search finds. Where the sums are huge (an
        overflow) or not numbers, it says true. */
    bool mayRiseOver (int end, int shortest, int longest) const noexcept
    {
        const int after = std::min (longest, current.readable - end);
        if (shortest < 1 || end - shortest < 0 || after < 1 || longest > (1 << 20))
            return true;
        const double afterPower = (double) roughPowerOf (current.x + end, after);
        const double beforePower = (double) roughPowerOf (current.x + end - shortest, shortest);
        const double terms = (double) std::max (after, shortest) + 17.0;
        const double relative = terms * 0x1p-22, absolute = terms * 0x1p-124;
        if (! (afterPower < 0x1p100))
            return true;
        const double mostAfter = (afterPower + absolute) * (1.0 + relative) / (1.0 - relative) + absolute;
        const double leastBefore = (beforePower - absolute) * (1.0 - relative) / (1.0 + relative) - absolute;
        return ! (mostAfter < newNoteRise * leastBefore);
    }

    /** Whether the input fades within lag samples by more than a note does: the stretch of
        the reference lag samples before the later of the two holds more than fadedPower times
        its power. */
    bool fadesWithin (float lag) const noexcept
    {
        const int l = (int) DorvikDSP::roundToLong (lag);
        const double referencePower = (double) likeness.getReferencePower();
        const double otherPower = (double) powerOf (current.x + current.start + (current.backwards ? -l : l), current.length);
        return current.backwards ? otherPower > fadedPower * referencePower : referencePower > fadedPower * otherPower;
    }

    /** Whether the power of the backwards reference lies more than fadedPower under that of
        the stretch of its length before it (where that has been read). */
    bool fellFromPeriodBefore() const noexcept
    {
        const int before = current.start - current.length;
        return current.backwards && before >= 0
               && (double) powerOf (current.x + before, current.length) > fadedPower * (double) likeness.getReferencePower();
    }

    /** The power of n samples, summed four lanes at a time: it is only held against a bound,
        and it is asked at every mark. Out of line, as roughPowerOf: each copy inlined in the
        estimate took its own code lines. */
    DK_OUT_OF_LINE static float powerOf (const float* x, int n) noexcept
    {
        FourLanes lanes = FourLanes::all (0.0f);
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            const FourLanes v = FourLanes::load (x + i);
            lanes = lanes + v * v;
        }
        float sum = lanes.sum();
        for (; i < n; ++i)
            sum += x[i] * x[i];
        return sum;
    }

    /** powerOf in sixteen lanes, which may differ from it in the last bits: only for a bound
        that allows for any order of the additions. */
    DK_OUT_OF_LINE static float roughPowerOf (const float* x, int n) noexcept
    {
        FourLanes a = FourLanes::all (0.0f), b = a, c = a, d = a;
        int i = 0;
        for (; i + 16 <= n; i += 16)
        {
            const FourLanes va = FourLanes::load (x + i), vb = FourLanes::load (x + i + 4);
            const FourLanes vc = FourLanes::load (x + i + 8), vd = FourLanes::load (x + i + 12);
            a = a + va * va;
            b = b + vb * vb;
            c = c + vc * vc;
            d = d + vd * vd;
        }
        for (; i + 4 <= n; i += 4)
        {
            const FourLanes v = FourLanes::load (x + i);
            a = a + v * v;
        }
        float sum = ((a + b) + (c + d)).sum();
        for (; i < n; ++i)
            sum += x[i] * x[i];
        return sum;
    }

    /** Whether a peak found over the whole range repeats as a note does beyond the reference:
        one that repeats as a steady note's or lies within the reference does; a longer one
        only where the whole lag at the reference's far end repeats the lag beside it. */
    bool repeatsOverWholeLag (const Peak& found) const noexcept
    {
        const int l = (int) DorvikDSP::roundToLong (found.lag);
        if (found.likeness >= steadyLikeness || l <= current.length)
            return true;
        const int first = current.backwards ? current.start + current.length - l : current.start;
        const int other = current.backwards ? first - l : first + l;
        if (std::min (first, other) < 0 || std::max (first, other) + l > current.readable)
            return true; // not all read: nothing tells
        double both = 0.0, power = 0.0, otherPower = 0.0;
        for (int i = 0; i < l; ++i)
        {
            const double a = (double) current.x[first + i], b = (double) current.x[other + i];
            both += a * b;
            power += a * a;
            otherPower += b * b;
        }
        return power > 0.0 && otherPower > 0.0 && both >= (double) wholeLagLikeness * std::sqrt (power * otherPower);
    }

    /** Whether a peak found over the whole range stands out of the likeness around it: one
        that repeats as a steady note's does; a weaker one only where the likeness falls well
        under it somewhere over the half lag before it. Over the half period before a note's
        period the likeness of any wave without an offset sums to about 0, so it dips far
        under the peak; a ripple on the fall from lag 0 of a sound whose own period lies
        beyond the range (a rumble) does not. evenSteady: asked of a peak however well it
        repeats (a rumble's ripple reached 0.80). */
    bool standsAsPeak (const Peak& found, bool evenSteady = false) noexcept
    {
        if (found.likeness >= steadyLikeness && ! evenSteady)
            return true;
        const int lag = (int) DorvikDSP::roundToLong (found.lag);
        for (int l = std::max (1, lag / 2); l < lag; ++l)
            if (at (l) <= found.likeness - peakDip)
                return true;
        return false;
    }

    /** Over the whole range: the shortest peak that repeats nearly as well as the highest
        (at a note change the input need not repeat at a whole number of the new note's periods
        yet), unless the highest is a steady note's own period. */
    Peak searchWhole() noexcept
    {
        const int lo = shortestNow, hi = peakLimit();
        const Peak highestPeak = peakWithin (lo, hi);
        if (highestPeak.likeness < repeatingLikeness)
            return highestPeak;
        float before = at (lo - 1), here = at (lo);
        for (int l = lo; l <= hi && (float) l < highestPeak.lag - 1.0f; ++l)
        {
            const float after = at (l + 1);
            if (here >= before && here >= after && here >= partShare * highestPeak.likeness)
            {
                const Peak found = refined (l, before, here, after);
                if (isPartOf (found, highestPeak))
                    return found;
            }
            before = here;
            here = after;
        }
        return highestPeak;
    }

    static constexpr double silentPower = 1.0e-9;

    PeriodLikeness likeness;
    int shortestPeriod = 2;
    int longestPeriod = 675;
    int longestNow = 675;    // the longest period the estimate under way may take
    int longestLag = 1700;   // the longest lag ever read
    int shortestNow = 2;     // the shortest period the estimate under way may take
    Stretch current;         // the reference stretch of the search under way
    bool continuing = false; // the estimate follows on from the last mark's within a voiced stretch
    bool rippled = false;    // the estimate under way took a lag that stands as no peak (real time)
    int highest = 0;
    float followedFundamental = 0.0f; // the highest fundamental share of the follow under way
    float followedShare = 0.0f;       // its share when it was last measured
    float followedLag = 1.0f;         // the lag followed then
    float unmeasured = 0.0f;          // samples the marks have covered since
    float partlessLag = 1.0f;         // the lag last followed steadily
    int withoutFundamental = 0;       // steadily followed marks in a row whose lag had no fundamental
    int measureSpacing = 482;
    mutable FirstHarmonic::Turns turns; // the lags' first harmonics mostly repeat from mark to mark
};
