// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/CodePlacement.h"
#include "core/kernel/Precondition.h"
#include "core/kernel/WideLoops.h"
#include "engine/pitch/FourLanes.h"
#include "engine/pitch/GrainWindow.h"
#include "engine/pitch/PSOLATypes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/** A fixed table of 2^bits entries found by a pair of numbers: the entry a pair maps to
    may hold another pair, which the caller checks; nothing is ever allocated. */
template <typename Entry, int bits>
struct PairKeyedTable
{
    std::array<Entry, (size_t) 1 << bits> entries {};

    Entry& at (int64_t first, int second) noexcept
    {
        uint32_t h = (uint32_t) first * 0x9e3779b1u ^ (uint32_t) second * 0x85ebca77u;
        h = (h ^ (h >> 15)) * 0x2c1b3c6du;
        return entries[h >> (32 - bits)];
    }

    void clear() noexcept { entries.fill ({}); }
};

/** sineLevel's values for the (period, half) pairs of the grains cut lately, shared by
    the voices of one shifter: a voice's grains follow the input's period from period to
    period, so a note uses a few hundred pairs, and the voices singing it overlap. */
struct KnownSineLevelEntry
{
    int period = 0, half = 0;
    float level = 1.0f;
};
using KnownSineLevels = PairKeyedTable<KnownSineLevelEntry, 11>;

/** What an input period around one pitch mark measures, kept for the voices of one shifter:
    every voice shifted up weighs its grains cut at that mark by the same period (its mean,
    power and peak, and how alike it is to the period before), so it is measured once. Only
    periods read wholly from heard input are kept, since input that slid into the silent
    margin reads as silence afterwards. */
struct PeriodMeasure
{
    int64_t pulse = -1; // the input sample the period centres on
    int period = 0;
    float mean = 0.0f, power = 0.0f, peak = 0.0f;
    bool alikeKnown = false;
    float alike = 0.0f;
};
using PeriodMeasures = PairKeyedTable<PeriodMeasure, 6>;

/** The windows a voice's grains are cut by, and the level each grain is given: the tables of
    the window's halves and their sums, the level an up-shifted grain's content is raised or
    lowered to (and the most a sine loses to grains of its length, which bounds it), and the
    windowed adding of a grain into the voice's output. Apart from the voice: all of it
    follows from a grain's lengths and the input under it, never from where the voice placed
    the grain or how it reads it, and a voice that never sounds never asks for it. */
class GrainWindowing
{
public:
    /** scratch: the voice's (see PitchShifterPSOLAVoice), where a grain's interpolated input,
        its window times its gain (grainWindow leaves it there for the voice to add) and the
        shape an up-shifted grain's content is weighed by are worked out; longestShape: the
        samples that shape may take. sineLevels and measures are the shifter's, shared by its
        voices. */
    GrainWindowing (float* scratch, int longestShape, KnownSineLevels* sineLevels, PeriodMeasures* measures)
        : knownSineLevels (sineLevels), periodMeasures (measures), positions (scratch), windowValues (scratch + maxBlockSize),
          shapeValues (scratch + 2 * maxBlockSize), shapeCapacity (longestShape),
          windowTables (new float[(size_t) (windowSlots * 2 * tabledWindow)])
    {
        // The tables are left unwritten until a grain of their length asks for them
        // (tabledLengths says none is held): a voice that never sounds, as most MIDI voices
        // in a session, then costs the instance no memory for them.
    }

    /** An up-shifted grain's window before its gain, as its content is weighed: rising over
        left samples, then falling over as many (its fall may still stretch to meet a grain
        that comes later, in this block or in the next, as the host cut them). */
    struct GrainShape
    {
        int left = 1;
        float perLeft = 1.0f;
        const float* rise = nullptr; // the rise's left values; null where it is neither tabled nor fits the scratch
        const float* fall = nullptr; // the fall's, null with the rise
        bool tabled = false;         // both read from the voice's tables

        float at (int i) const noexcept
        {
            if (rise != nullptr)
                return i < left ? rise[i] : fall[i - left];
            return i < left ? GrainWindow::half ((float) i * perLeft) : GrainWindow::half (1.0f - (float) (i - left) * perLeft);
        }
    };

private:
    struct GrainWeighing
    {
        float energy = 0.0f, overlap = 0.0f, peak = 0.0f;
    };

    /** The sums contentLevel weighs a grain by: g (i) = fall (|i|) (pulse[i] - mean) for i in
        (-half, half), with mean the window's mean of the samples; its energy, its overlap
        g (i) g (i + half) with the same grain half samples on, and the peak of the two's sum.
        Sample pulse + m (m = 1 .. half - 1) meets pulse + m - half, on the other side, in the
        overlap: the two go side by side, four m at a time. */
    DK_WIDE_LOOPS static GrainWeighing weighGrain (const float* pulse, const float* fall, int half) noexcept
    {
        const float* early = pulse - half; // early[m]: g (m - half)
        const int steps = (half - 1) / 4;
        FourLanes sums = FourLanes::all (0.0f), weights = sums;
        int s = 0;
#if DK_EIGHT_LANES
        // Two steps at a time, their halves taken into the sums in the steps' order.
        for (; s + 2 <= steps; s += 2)
        {
            const int m = 1 + 4 * s;
            const EightLanes earlyWindow = EightLanes::loadReversed (fall + half - m - 7), lateWindow = EightLanes::load (fall + m);
            const EightLanes products = earlyWindow * EightLanes::load (early + m) + lateWindow * EightLanes::load (pulse + m);
            const EightLanes both = earlyWindow + lateWindow;
            sums = sums + products.low();
            sums = sums + products.high();
            weights = weights + both.low();
            weights = weights + both.high();
        }
#endif
        for (; s < steps; ++s)
        {
            const int m = 1 + 4 * s;
            const FourLanes earlyWindow = FourLanes::loadReversed (fall + half - m - 3), lateWindow = FourLanes::load (fall + m);
            sums = sums + (earlyWindow * FourLanes::load (early + m) + lateWindow * FourLanes::load (pulse + m));
            weights = weights + (earlyWindow + lateWindow);
        }
        float sum = sums.sum(), weight = weights.sum();
        for (int m = 1 + 4 * steps; m < half; ++m)
        {
            sum += fall[half - m] * early[m] + fall[m] * pulse[m];
            weight += fall[half - m] + fall[m];
        }
        sum += fall[0] * pulse[0];
        weight += fall[0];
        const float mean = weight > 0.0f ? sum / weight : 0.0f;

        const FourLanes means = FourLanes::all (mean);
        FourLanes energies = FourLanes::all (0.0f), overlaps = energies, peaks = energies;
        s = 0;
#if DK_EIGHT_LANES
        for (const EightLanes eightMeans = EightLanes::all (mean); s + 2 <= steps; s += 2)
        {
            const int m = 1 + 4 * s;
            const EightLanes g = EightLanes::loadReversed (fall + half - m - 7) * (EightLanes::load (early + m) - eightMeans);
            const EightLanes next = EightLanes::load (fall + m) * (EightLanes::load (pulse + m) - eightMeans);
            const EightLanes energy = g * g + next * next, overlap = g * next, both = g + next;
            energies = energies + energy.low();
            energies = energies + energy.high();
            overlaps = overlaps + overlap.low();
            overlaps = overlaps + overlap.high();
            peaks = max (peaks, abs (both.low()));
            peaks = max (peaks, abs (both.high()));
        }
#endif
        for (; s < steps; ++s)
        {
            const int m = 1 + 4 * s;
            const FourLanes g = FourLanes::loadReversed (fall + half - m - 3) * (FourLanes::load (early + m) - means);
            const FourLanes next = FourLanes::load (fall + m) * (FourLanes::load (pulse + m) - means);
            energies = energies + (g * g + next * next);
            overlaps = overlaps + g * next;
            peaks = max (peaks, abs (g + next));
        }
        GrainWeighing weighed { energies.sum(), overlaps.sum(), peaks.highest() };
        for (int m = 1 + 4 * steps; m < half; ++m)
        {
            const float g = fall[half - m] * (early[m] - mean), next = fall[m] * (pulse[m] - mean);
            weighed.energy += g * g + next * next;
            weighed.overlap += g * next;
            weighed.peak = std::max (weighed.peak, std::abs (g + next));
        }
        const float centre = fall[0] * (pulse[0] - mean);
        weighed.energy += centre * centre;
        weighed.peak = std::max (weighed.peak, std::abs (centre));
        return weighed;
    }

public:
    /** An up-shifted grain is shorter than its input period and centred on the pulse, where
        most of a voice's energy lies, so its window passes more than the period's mean
        power (or less, where the pulse is narrow and the grain catches its edges). And its
        neighbours, a synthesis period away, overlap it: where their content is in phase
        they add, where it is not they cancel. On a smooth wave (a sung "oo", nearly a sine)
        an octave up's grain holds little more than the crest, and all its neighbour adds is
        the same crest: what is left, once the offset (see contentOffset) is out, is the
        wave at the new pitch at half the input's amplitude. So the grain is scaled to the
        period's mean power from what the overlap-add of grains like it makes: their own
        power and twice their overlap with the next, a synthesis period on; both without
        the offset the grain sheds. Outside real-time mode only: the grain reads ahead of
        its mark, which real-time mode cannot; a level taken from the input's last period
        instead held the last note's into the next one's first grains, whose attacks rose
        by 4 to 6 dB. */
    float contentLevel (const PSOLAGrain& grain, const PSOLAHistoryView& source, const GrainShape& shape) noexcept
    {
        const int period = grain.analysisPeriod;
        const int half = grain.leftLength; // the synthesis period too: a grain rises over it
        if (! grain.voiced || half >= period || half < 1 || grain.ratio != 1.0f)
            return 1.0f;
        const int pulse = source.origin + grain.analysisPosition + period; // where the grain's window peaks
        const int first = std::min (pulse - period / 2, pulse - half + 1);
        const int end = std::max (pulse - period / 2 + period, pulse + half);
        if (first < 0 || end > source.validLength)
            return 1.0f;
        const float* x = source.history;
        PeriodMeasure unkept;
        const bool keep = pulse - period / 2 - period >= source.firstHeard;
        auto& measured = keep ? periodMeasures->at (source.position + pulse, period) : unkept;
        if (! keep || measured.pulse != source.position + pulse || measured.period != period)
        {
            float periodSum = 0.0f, periodSquares = 0.0f, periodPeak = 0.0f;
            for (int i = pulse - period / 2; i < pulse - period / 2 + period; ++i)
            {
                periodSum += x[i];
                periodSquares += x[i] * x[i];
                periodPeak = std::max (periodPeak, std::abs (x[i]));
            }
            const float periodMean = periodSum / (float) period;
            measured = { source.position + pulse, period, periodMean, periodSquares / (float) period - periodMean * periodMean, periodPeak };
        }
        const float periodMean = measured.mean, periodPower = measured.power, periodPeak = measured.peak;

        // The window is the same either side of the pulse: the shape's fall. Every grain
        // that lies within the history has its shape worked out.
        DK_ASSERT (shape.left == half);
        if (shape.fall == nullptr)
            return 1.0f;
        const GrainWeighing weighed = weighGrain (x + pulse, shape.fall, half);
        const float energy = weighed.energy, overlap = weighed.overlap, peak = weighed.peak;
        const float made = (energy + 2.0f * overlap) / (float) half;
        if (! (made > 1.0e-12f && periodPower > 1.0e-12f))
            return 1.0f;
        // Nor is it raised past the input's own peak, nor where the wave does not repeat
        // (a note's onset, a vowel changing, a rough "ah"): there its neighbours, cut from
        // other periods, are not like it and the overlap says little; raised all the same,
        // the sharp "ah"'s octave up peaked 3.4 dB over its input and lost its pitch on
        // more frames. The raise fades out as the period and the one before it differ.
        // The bounds below only ever lower a raise, so a grain that needs none is done here.
        const float level = std::sqrt (periodPower / made);
        if (level <= 1.0f)
            return std::max (level, 0.5f);
        float highest = std::min (knownSineLevel (period, half), peak > 1.0e-9f ? std::max (1.0f, periodPeak / peak) : 1.0f);
        const int before = pulse - period / 2 - period;
        if (before >= 0)
        {
            if (! measured.alikeKnown)
            {
                float cross = 0.0f, earlier = 0.0f;
                for (int i = pulse - period / 2; i < pulse - period / 2 + period; ++i)
                {
                    cross += (x[i] - periodMean) * (x[i - period] - periodMean);
                    earlier += (x[i - period] - periodMean) * (x[i - period] - periodMean);
                }
                measured.alike = cross / std::sqrt (std::max (1.0e-20f, periodPower * (float) period * earlier));
                measured.alikeKnown = true;
            }
            highest = 1.0f + (highest - 1.0f) * std::clamp ((measured.alike - 0.6f) / 0.3f, 0.0f, 1.0f);
        }
        return std::clamp (level, 0.5f, highest);
    }

private:
    /** sineLevel, kept for the (period, half) pairs the voices' grains used: it sums a
        cosine every sample of the grain, which cost more than all the rest of the voice. */
    float knownSineLevel (int period, int half) noexcept
    {
        auto& known = knownSineLevels->at (period, half);
        if (known.period != period || known.half != half)
            known = { period, half, sineLevel (period, half, windowValues, positions) };
        return known.level;
    }

public:
    /** The sum of the window's rise (or fall) over length samples (1 .. 1024) that an
        up-shifted grain's offset is weighed by, as the voice keeps it beside its tables. */
    float windowSum (int length, bool falling) noexcept
    {
        return windowHalf (length, falling) != nullptr ? tabledSum (length, falling) : 0.0f;
    }

    /** The level contentLevel gives a pure sine of the period, cut into grains half long:
        the most any wave loses to the grains, as a sine has all its energy where a grain
        shorter than the period passes least of it (an octave up: 6 dB, a fifth 2.5, a
        major third 0.9). No grain is raised beyond it, where a grain's neighbours differ
        from it (an onset, a vowel changing) and its overlap with its own copy says little.
        scratch and spare: maxBlockSize floats each, overwritten. */
    static float sineLevel (int period, int half, float* scratch, float* spare) noexcept
    {
#if defined(__SSE2__)
        // Every voice's first grains at each new period ask for a level: four samples a
        // step took a third of the one-sample sums' time. The sums run in another order,
        // so a level may differ from those sums' in its last bit, no more.
        if (half >= 1 && 2 * (2 * half + 2) <= maxBlockSize)
            return sineLevelFourLanes (2.0 * 3.14159265358979 / (double) period, half, scratch, spare);
#endif
        return sineLevelOneLane (period, half, scratch, spare);
    }

    /** sineLevel one sample a step: each window value and cosine in turn. */
    static float sineLevelOneLane (int period, int half, float* scratch, float* spare) noexcept
    {
        const double step = 2.0 * 3.14159265358979 / (double) period;
        const double perHalf = 1.0 / (double) half;
        const auto windowAt = [perHalf] (int i) { return GrainWindow::half ((float) (1.0 - (double) i * perHalf)); };
        // The sums below ask for each of the window's values five times over: they are
        // worked out once, into the scratch (maxBlockSize samples) where they fit.
        if (half <= maxBlockSize)
        {
            for (int i = 0; i < half; ++i)
                scratch[i] = windowAt (i);
            // The spare scratch (maxBlockSize floats, as bytes) keeps the cosines of the
            // first pass for the second where they fit.
            unsigned char* kept = 2 * half <= maxBlockSize / 2 ? reinterpret_cast<unsigned char*> (spare) : nullptr;
            return sineLevelFrom (
                step, half, [scratch] (int i) { return (double) scratch[std::abs (i)]; }, kept);
        }
        return sineLevelFrom (
            step, half, [windowAt] (int i) { return (double) windowAt (std::abs (i)); }, nullptr);
    }

private:
#if defined(__SSE2__)
    /** sineLevel's sums four samples a step, in two pairs of lanes: the window's values
        and the cosines of the 2 half - 1 samples of a grain (from 1 - half to half - 1)
        are laid out once as doubles (scratch and spare hold 2 half + 2 each), the
        cosines turned four samples at a time from the first four's. The overlap with the
        grain half samples on reads the cosines laid out for those samples. */
    static float sineLevelFourLanes (double step, int half, float* scratch, float* spare) noexcept
    {
        const int count = 2 * half - 1;
        const int padded = (count + 3) & ~3;
        double* window = reinterpret_cast<double*> (scratch);
        double* cosines = reinterpret_cast<double*> (spare);
        const double perHalf = 1.0 / (double) half;
        // Sample i sits at i + half - 1; the padding weighs nothing.
        int i = 0;
#if DK_GRAIN_WINDOW_FOUR
        // Four window values a step: the polynomial a sample was half this level's cost.
        for (GrainWindow::FourDoubles at { 0.0, 1.0, 2.0, 3.0 }; i + 4 <= half; i += 4, at += 4.0)
        {
            const __m128 values = (__m128) GrainWindow::halfOfFourFromDoubles (at, perHalf);
            const __m128d low = _mm_cvtps_pd (values), high = _mm_cvtps_pd (_mm_movehl_ps (values, values));
            _mm_storeu_pd (window + half - 1 + i, low);
            _mm_storeu_pd (window + half + 1 + i, high);
            _mm_storeu_pd (window + half - 2 - i, _mm_shuffle_pd (low, low, 1));
            _mm_storeu_pd (window + half - 4 - i, _mm_shuffle_pd (high, high, 1));
        }
#endif
        for (; i < half; ++i)
        {
            const __m128d value = _mm_set_sd ((double) GrainWindow::half ((float) (1.0 - (double) i * perHalf)));
            _mm_store_sd (window + half - 1 + i, value);
            _mm_store_sd (window + half - 1 - i, value);
        }
        for (int k = count; k < padded; ++k)
            _mm_store_sd (window + k, _mm_setzero_pd());

        const double start = step * (double) (1 - half);
        __m128d cosLow = _mm_setr_pd (std::cos (start), std::cos (start + step));
        __m128d cosHigh = _mm_setr_pd (std::cos (start + 2.0 * step), std::cos (start + 3.0 * step));
        __m128d sinLow = _mm_setr_pd (std::sin (start), std::sin (start + step));
        __m128d sinHigh = _mm_setr_pd (std::sin (start + 2.0 * step), std::sin (start + 3.0 * step));
        const __m128d turnCos = _mm_set1_pd (std::cos (4.0 * step)), turnSin = _mm_set1_pd (std::sin (4.0 * step));
        const auto turn = [&turnCos, &turnSin] (__m128d& cosine, __m128d& sine) {
            const __m128d turned = _mm_sub_pd (_mm_mul_pd (cosine, turnCos), _mm_mul_pd (sine, turnSin));
            sine = _mm_add_pd (_mm_mul_pd (sine, turnCos), _mm_mul_pd (cosine, turnSin));
            cosine = turned;
        };
        __m128d sums[2] = { _mm_setzero_pd(), _mm_setzero_pd() }, weights[2] = { _mm_setzero_pd(), _mm_setzero_pd() };
        for (int k = 0; k < padded; k += 4)
        {
            _mm_storeu_pd (cosines + k, cosLow);
            _mm_storeu_pd (cosines + k + 2, cosHigh);
            const __m128d low = _mm_loadu_pd (window + k), high = _mm_loadu_pd (window + k + 2);
            sums[0] = _mm_add_pd (sums[0], _mm_mul_pd (low, cosLow));
            sums[1] = _mm_add_pd (sums[1], _mm_mul_pd (high, cosHigh));
            weights[0] = _mm_add_pd (weights[0], low);
            weights[1] = _mm_add_pd (weights[1], high);
            turn (cosLow, sinLow);
            turn (cosHigh, sinHigh);
        }
        const auto total = [] (const __m128d (&lanes)[2]) {
            const __m128d both = _mm_add_pd (lanes[0], lanes[1]);
            return _mm_cvtsd_f64 (_mm_add_sd (both, _mm_unpackhi_pd (both, both)));
        };
        const double mean = total (sums) / total (weights);
        const __m128d means = _mm_set1_pd (mean);

        // g (k) = window (k) (cosine (k) - mean) over the whole grain, its overlap with
        // g (k + half) over the samples before the peak (k < half - 1).
        __m128d energies[2] = { _mm_setzero_pd(), _mm_setzero_pd() }, overlaps[2] = { _mm_setzero_pd(), _mm_setzero_pd() };
        const int early = half - 1;
        int k = 0;
        for (; k + 4 <= early; k += 4)
            for (int pair = 0; pair < 2; ++pair)
            {
                const int at = k + 2 * pair;
                const __m128d g = _mm_mul_pd (_mm_loadu_pd (window + at), _mm_sub_pd (_mm_loadu_pd (cosines + at), means));
                const __m128d later = _mm_mul_pd (_mm_loadu_pd (window + at + half), _mm_sub_pd (_mm_loadu_pd (cosines + at + half), means));
                energies[pair] = _mm_add_pd (energies[pair], _mm_mul_pd (g, g));
                overlaps[pair] = _mm_add_pd (overlaps[pair], _mm_mul_pd (g, later));
            }
        double overlap = total (overlaps);
        for (int rest = k; rest < early; ++rest)
        {
            const double g = _mm_cvtsd_f64 (_mm_load_sd (window + rest)) * (_mm_cvtsd_f64 (_mm_load_sd (cosines + rest)) - mean);
            const double later = _mm_cvtsd_f64 (_mm_load_sd (window + rest + half))
                                 * (_mm_cvtsd_f64 (_mm_load_sd (cosines + rest + half)) - mean);
            overlap += g * later;
        }
        for (; k < padded; k += 4)
            for (int pair = 0; pair < 2; ++pair)
            {
                const int at = k + 2 * pair;
                const __m128d g = _mm_mul_pd (_mm_loadu_pd (window + at), _mm_sub_pd (_mm_loadu_pd (cosines + at), means));
                energies[pair] = _mm_add_pd (energies[pair], _mm_mul_pd (g, g));
            }
        const double energy = total (energies);
        const double made = (energy + 2.0 * overlap) / (double) half;
        return made > 1.0e-12 ? (float) std::clamp (std::sqrt (0.5 / made), 1.0, 2.0) : 2.0f;
    }
#endif

    /** sineLevel's sums, with window (i) the window's value i samples from its peak. With
        kept (room for 2 half doubles), the second pass reads the cosines the first turned
        out instead of turning them again: the same values, each from the same turns of the
        same start. */
    template <typename Window>
    static float sineLevelFrom (double step, int half, Window window, unsigned char* kept) noexcept
    {
        // The cosines turn by one rotation a sample rather than being computed anew: a
        // cosine a sample cost more than all the rest of the voice.
        const double turnCos = std::cos (step), turnSin = std::sin (step);
        auto turn = [turnCos, turnSin] (double& cosine, double& sine) {
            const double turned = cosine * turnCos - sine * turnSin;
            sine = sine * turnCos + cosine * turnSin;
            cosine = turned;
        };
        const double start = step * (double) (1 - half);
        double sum = 0.0, weights = 0.0;
        double cosine = std::cos (start), sine = std::sin (start);
        // The cosine of sample i is kept at i + half - 1; the one after the last as well.
        const auto keep = [kept] (int at, double value) { std::memcpy (kept + sizeof (double) * (size_t) at, &value, sizeof value); };
        for (int i = 1 - half; i < half; ++i)
        {
            if (kept != nullptr)
                keep (i + half - 1, cosine);
            sum += window (i) * cosine;
            weights += window (i);
            turn (cosine, sine);
        }
        if (kept != nullptr)
            keep (2 * half - 1, cosine);
        const double mean = sum / weights;
        double energy = 0.0, overlap = 0.0;
        cosine = std::cos (start);
        sine = std::sin (start);
        const auto moveOn = [&] (int i) {
            if (kept != nullptr)
                std::memcpy (&cosine, kept + sizeof (double) * (size_t) (i + half), sizeof cosine);
            else
                turn (cosine, sine);
        };
        double later = std::cos (step), laterSine = std::sin (step); // half samples on
        for (int i = 1 - half; i < 0; ++i)
        {
            const double g = window (i) * (cosine - mean);
            energy += g * g;
            overlap += g * window (i + half) * (later - mean);
            turn (later, laterSine);
            moveOn (i);
        }
        for (int i = 0; i < half; ++i)
        {
            const double g = window (i) * (cosine - mean);
            energy += g * g;
            moveOn (i);
        }
        const double made = (energy + 2.0 * overlap) / (double) half;
        return made > 1.0e-12 ? (float) std::clamp (std::sqrt (0.5 / made), 1.0, 2.0) : 2.0f;
    }

    /** The window's rise over length samples, or its fall, as GrainWindow::half gives each
        value, from the voice's tables; null for a window longer than tabledWindow. A voice's
        grains follow its period, which mostly moves by a sample or none from one grain to
        the next: a few lengths serve most of its grains. The rises and the falls have slots
        of their own, as a grain mostly rises while the one before it falls. */
    const float* windowHalf (int length, bool falling) noexcept
    {
        if (length > tabledWindow)
            return nullptr;
        const int slot = (falling ? windowSlots : 0) + length % windowSlots;
        float* values = windowTables.get() + (size_t) slot * tabledWindow;
        if (DK_SELDOM (tabledLengths[(size_t) slot] != length))
        {
            fillWindowHalf (values, length, falling);
            tabledLengths[(size_t) slot] = length;
        }
        return values;
    }

    /** dotProduct's sum of a tabled half's values (windowHalf has just handed them out),
        kept beside its table: every up-shifted grain that sheds an offset weighs by it, and
        a voice's grains mostly keep their length. A half's values follow from its length
        alone, so a sum kept for a length stays true when its slot is refilled. */
    float tabledSum (int length, bool falling) noexcept
    {
        const int slot = (falling ? windowSlots : 0) + length % windowSlots;
        if (summedLengths[(size_t) slot] != length)
        {
            tabledSums[(size_t) slot] = dotProduct (windowTables.get() + (size_t) slot * tabledWindow, nullptr, length);
            summedLengths[(size_t) slot] = length;
        }
        return tabledSums[(size_t) slot];
    }

    /** Out of line: a new length is seldom, and inlined this loop kept windowHalf, asked
        twice a grain, from being inlined itself. */
    DK_OUT_OF_LINE static void fillWindowHalf (float* values, int length, bool falling) noexcept
    {
        const float perLength = 1.0f / (float) length;
        if (falling)
            for (int i = 0; i < length; ++i)
                values[i] = GrainWindow::half (1.0f - (float) i * perLength);
        else
            for (int i = 0; i < length; ++i)
                values[i] = GrainWindow::half ((float) i * perLength);
    }

    /** The factor a grain's window is scaled by: its level, and for a down-shifted grain
        the mean power its gaps lose. A down-shifted grain is at most two input periods long
        but its neighbours are further apart than one period, so the windows leave gaps;
        making up their mean power keeps the voice as loud as its input. */
    static float windowGain (const PSOLAGrain& grain) noexcept
    {
        const int period = grain.analysisPeriod;
        return (grain.leftLength > period ? std::sqrt ((float) grain.leftLength / (float) period) : 1.0f) * grain.level;
    }

public:
    /** A stereo pair's overlap-add with the window read from the tables as it goes, for a
        grain whose window halves are both tabled and which is not cut short: grainWindow's
        products without the pass through windowValues. False, with nothing added, for
        any other grain. */
    bool addTabledPair (const PSOLAGrain& grain, int count, int left, int right, float* out0, float* out1, const float* src0,
                        const float* src1) noexcept
    {
        const int first = grain.played;
        const int rising = std::clamp (left - first, 0, count);
        if (DK_SELDOM (grain.cutStart >= 0 || (rising > 0 && left > tabledWindow) || (count > rising && right > tabledWindow)))
            return false;
        const float gain = windowGain (grain);
        if (rising > 0)
            addTablePair (out0, out1, src0, src1, windowHalf (left, false) + first, gain, rising, grain.offset[0], grain.offset[1]);
        if (count > rising)
            addTablePair (out0 + rising, out1 + rising, src0 + rising, src1 + rising, windowHalf (right, true) + (first - left) + rising,
                          gain, count - rising, grain.offset[0], grain.offset[1]);
        return true;
    }

private:
    /** addWindowedPair with the window's values table[i] * gain, as grainWindow forms them.
        Rolled: a grain's halves are a period long or less, and the last few samples the
        vector steps leave, unrolled, took a third of the code lines every grain fetches. */
    DK_WIDE_LOOPS static void addTablePair (float* __restrict dst0, float* __restrict dst1, const float* src0, const float* src1,
                                            const float* table, float gain, int count, float offset0, float offset1) noexcept
    {
#pragma GCC unroll 1
        for (int i = 0; i < count; ++i)
        {
            const float w = table[i] * gain;
            dst0[i] += (src0[i] - offset0) * w;
            dst1[i] += (src1[i] - offset1) * w;
        }
    }

public:
    /** The grain's window, times its gain, for its next count samples, into windowValues. */
    DK_WIDE_LOOPS void grainWindow (const PSOLAGrain& grain, int count, int left, int right) noexcept
    {
        float* window = windowValues;
        const float gain = windowGain (grain);

        // The window rises over left samples and falls over right samples.
        const int first = grain.played;
        const int rising = std::clamp (left - first, 0, count);
        if (const float* rise = rising > 0 ? windowHalf (left, false) : nullptr)
            for (int i = 0; i < rising; ++i)
                window[i] = rise[first + i] * gain;
        else
        {
            const float perLeft = 1.0f / (float) left;
            for (int i = 0; i < rising; ++i)
                window[i] = GrainWindow::half ((float) (first + i) * perLeft) * gain;
        }

        const int fallen = first - left; // sample i lies fallen + i into the falling half
        if (const float* fall = count > rising ? windowHalf (right, true) : nullptr)
            for (int i = rising; i < count; ++i)
                window[i] = fall[fallen + i] * gain;
        else
        {
            const float perRight = 1.0f / (float) right;
            for (int i = rising; i < count; ++i)
                window[i] = GrainWindow::half (1.0f - (float) (fallen + i) * perRight) * gain;
        }

        if (grain.cutStart >= 0)
        {
            const float perCut = 1.0f / (float) std::max (1, grain.cutLength);
            for (int i = std::max (0, grain.cutStart - first); i < count; ++i)
                window[i] *= GrainWindow::half (std::max (0.0f, 1.0f - (float) (first + i - grain.cutStart) * perCut));
        }
    }

    DK_WIDE_LOOPS static void addWindowed (float* dst, const float* src, const float* window, int count, float offset) noexcept
    {
        for (int i = 0; i < count; ++i)
            dst[i] += (src[i] - offset) * window[i];
    }

    /** addWindowed on two channels at once: each sample takes the same steps. */
    DK_WIDE_LOOPS static void addWindowedPair (float* __restrict dst0, float* __restrict dst1, const float* src0, const float* src1,
                                               const float* window, int count, float offset0, float offset1) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            const float w = window[i];
            dst0[i] += (src0[i] - offset0) * w;
            dst1[i] += (src1[i] - offset1) * w;
        }
    }

    /** How much of its offset an up-shifted grain sheds. The offset grows with the shift
        up (a sine's is 3 % of its amplitude a semitone up, 13 % a major third, half an
        octave): a grain shifted by less than half a semitone carries whatever the input
        has, as its level does (see contentLevel), and the share taken out grows to the
        whole by a semitone and a quarter up. */
    static float offsetShare (const PSOLAGrain& grain) noexcept
    {
        if (! grain.voiced)
            return 0.0f;
        return std::clamp ((0.97f - (float) grain.leftLength / (float) std::max (1, grain.analysisPeriod)) / 0.04f, 0.0f, 1.0f);
    }

    /** The shape for a grain rising over left samples: the voice's table, or the shape
        scratch where it fits there; it fits for every grain that lies within the history. */
    GrainShape grainShape (int left) noexcept
    {
        GrainShape shape;
        shape.left = left;
        shape.perLeft = 1.0f / (float) left;
        shape.rise = windowHalf (left, false);
        shape.fall = windowHalf (left, true);
        shape.tabled = shape.rise != nullptr;
        if (shape.rise == nullptr && 2 * left <= shapeCapacity)
        {
            fillWindowHalf (shapeValues, left, false);
            fillWindowHalf (shapeValues + left, left, true);
            shape.rise = shapeValues;
            shape.fall = shapeValues + left;
        }
        return shape;
    }

    float shapeWeights (const GrainShape& shape) noexcept
    {
        const int left = shape.left;
        if (shape.tabled)
            return tabledSum (left, false) + tabledSum (left, true);
        if (shape.rise != nullptr)
            return dotProduct (shape.rise, nullptr, left) + dotProduct (shape.fall, nullptr, left);
        // Each half in four lanes as dotProduct runs them, so the weights do not depend on
        // the path.
        const auto half = [&shape, left] (int from) {
            float lanes[4] = {};
            int i = 0;
            for (; i + 4 <= left; i += 4)
                for (int l = 0; l < 4; ++l)
                    lanes[l] += shape.at (from + i + l);
            float sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
            for (; i < left; ++i)
                sum += shape.at (from + i);
            return sum;
        };
        return half (0) + half (left);
    }

    /** a[0] b[0] + ... + a[count - 1] b[count - 1] (b null: the sum of a), four samples at a
        time: in four lanes, added up in pairs, then the last few samples in order. */
    DK_WIDE_LOOPS static float dotProduct (const float* a, const float* b, int count) noexcept
    {
        FourLanes sums = FourLanes::all (0.0f);
        int i = 0;
#if DK_EIGHT_LANES
        // Two four-sample steps at a time, each half into the sums in the steps' order.
        for (; i + 8 <= count; i += 8)
        {
            const EightLanes terms = b != nullptr ? EightLanes::load (a + i) * EightLanes::load (b + i) : EightLanes::load (a + i);
            sums = sums + terms.low();
            sums = sums + terms.high();
        }
#endif
        for (; i + 4 <= count; i += 4)
            sums = sums + (b != nullptr ? FourLanes::load (a + i) * FourLanes::load (b + i) : FourLanes::load (a + i));
        float sum = sums.sum();
        for (; i < count; ++i)
            sum += b != nullptr ? a[i] * b[i] : a[i];
        return sum;
    }

private:
    KnownSineLevels* knownSineLevels = nullptr;
    PeriodMeasures* periodMeasures = nullptr;
    float* positions = nullptr;               // a grain's interpolated input; sineLevel's spare room between grains
    float* windowValues = nullptr;            // a grain's window, times its gain
    float* shapeValues = nullptr;             // an up-shifted grain's window before its gain, as its content is weighed
    int shapeCapacity = 0;                    // samples shapeValues holds
    static constexpr int tabledWindow = 1024; // the longest window tabled: a period of 47 Hz at 48 kHz
    static constexpr int windowSlots = 4;
    std::array<int, 2 * windowSlots> tabledLengths {}; // the length each slot of windowTables holds, 0: none
    std::array<int, 2 * windowSlots> summedLengths {}; // the length each slot's sum was taken for, 0: none
    std::array<float, 2 * windowSlots> tabledSums {};
    std::unique_ptr<float[]> windowTables; // per slot a window's rise, or for the second half of them its fall
};
