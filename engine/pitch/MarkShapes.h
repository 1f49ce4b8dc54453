// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/pitch/PSOLATypes.h"
#include "engine/pitch/PitchMarks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/** Real-time mode: the harmonics of the period before a voiced mark (see MarkShape), for the
    voices of one shifter. A real-time grain reads from its mark on, wherever the count left
    the mark in the period; how loud the grains make a voice shifted up depends on where that
    is, and the harmonics tell the voice by how much (PitchShifterPSOLAVoice::shapeLift).

    They are measured the first time a voice asks for a mark's, from the input the mark was
    placed on, which the history still holds as it was: the marks a voice cuts grains at lie
    within a period of its block. Most marks are never asked for (no voice is shifted up short
    of an octave), and the voices that are ask for the same marks, so the last few are kept.
    Kept apart from the marks, they cost the analysis and the voices outside real-time mode
    nothing. */
class MarkShapes
{
public:
    explicit MarkShapes (const PitchMarkAnalysis& markAnalysis) noexcept : analysis (markAnalysis) {}

    /** The harmonics for mark, one of this block's marks, or null where none are measured:
        an unvoiced or noisy mark, one placed outside real-time mode, or a period too short. */
    const MarkShape* at (const PitchMark& mark) noexcept
    {
        if (! placedForRealTime (mark))
            return nullptr;
        const int64_t position = analysis.getClock() + (int64_t) mark.position;
        auto found = std::find_if (shapes.begin(), shapes.end(), [position] (const MarkShape& s) { return s.at == position; });
        if (found == shapes.end())
        {
            found = shapes.begin() + (std::ptrdiff_t) next;
            next = (next + 1) % shapes.size();
            found->at = position;
            measure (*found, analysis.getInput(), mark.position, mark.estimate.period);
        }
        return found->period > 0.0f ? &*found : nullptr;
    }

    /** Whether at would find harmonics for mark, without measuring them. */
    bool measures (const PitchMark& mark) const noexcept
    {
        int length = 0;
        return placedForRealTime (mark) && periodBefore (analysis.getInput(), mark.position, mark.estimate.period, length) != nullptr;
    }

    /** With the marks cleared: every mark placed from now on is measured when asked for. */
    void forget() noexcept
    {
        shapes.fill ({});
        next = 0;
        realTimeMarksFrom = std::numeric_limits<int64_t>::min();
    }

    /** Real-time mode starts with the next block: only the marks placed from then on are
        measured (the marks placed before were not placed for it). */
    void startRealTime() noexcept
    {
        const auto& marks = analysis.getMarks();
        realTimeMarksFrom = marks.empty() ? std::numeric_limits<int64_t>::min() : analysis.getClock() + (int64_t) marks.back().position + 1;
    }

private:
    /** A voiced mark, not noisy, placed since real-time mode started. */
    bool placedForRealTime (const PitchMark& mark) const noexcept
    {
        return mark.voiced && ! mark.noisy && analysis.getClock() + (int64_t) mark.position >= realTimeMarksFrom;
    }

    /** The period before read position end, length samples, or null where the history does
        not hold it whole or it is too short for the harmonics. */
    static const float* periodBefore (const PitchMarkAnalysis::InputView& input, int end, float period, int& length) noexcept
    {
        length = (int) DorvikDSP::roundToLong (period);
        const int last = input.origin + end;
        return length > 2 * MarkShape::harmonics && last - length >= 0 && last <= input.size ? input.history + last - length : nullptr;
    }

    /** The first harmonics of the period before read position end, by Goertzel's recurrence,
        all of them in one pass over the period. */
    static void measure (MarkShape& shape, const PitchMarkAnalysis::InputView& input, int end, float period) noexcept
    {
        constexpr int harmonics = MarkShape::harmonics;
        shape.period = 0.0f;
        int length = 0;
        const float* x = periodBefore (input, end, period, length);
        if (x == nullptr)
            return;
        const double step = 2.0 * 3.14159265358979 / (double) length;
        alignas (16) double coefficient[harmonics], latest[harmonics] {}, before[harmonics] {};
        for (int h = 0; h < harmonics; ++h)
            coefficient[h] = 2.0 * std::cos (step * (double) (h + 1));
        double sum = 0.0, squares = 0.0;
#if defined(__SSE2__)
        // Two harmonics a register, each lane the same steps as one at a time: the states of
        // all twelve then stay in registers instead of going through memory every sample.
        constexpr int pairs = harmonics / 2;
        __m128d c[pairs], l[pairs], b[pairs];
        for (int k = 0; k < pairs; ++k)
        {
            c[k] = _mm_load_pd (coefficient + 2 * k);
            l[k] = _mm_setzero_pd();
            b[k] = _mm_setzero_pd();
        }
        for (int n = 0; n < length; ++n)
        {
            const double v = (double) x[n];
            sum += v;
            squares += v * v;
            const __m128d vv = _mm_set1_pd (v);
            for (int k = 0; k < pairs; ++k)
            {
                const __m128d following = _mm_sub_pd (_mm_add_pd (vv, _mm_mul_pd (c[k], l[k])), b[k]);
                b[k] = l[k];
                l[k] = following;
            }
        }
        for (int k = 0; k < pairs; ++k)
        {
            _mm_store_pd (latest + 2 * k, l[k]);
            _mm_store_pd (before + 2 * k, b[k]);
        }
#else
        for (int n = 0; n < length; ++n)
        {
            const double v = (double) x[n];
            sum += v;
            squares += v * v;
            for (int h = 0; h < harmonics; ++h)
            {
                const double following = v + coefficient[h] * latest[h] - before[h];
                before[h] = latest[h];
                latest[h] = following;
            }
        }
#endif
        // As FirstHarmonic: the recurrence's last output turned back by the bin's step, so the
        // sum's phase is that of the period's first sample, which over whole cycles is the
        // mark's.
        const double scale = 2.0 / (double) length;
        const double mean = sum / (double) length;
        double rest = squares / (double) length - mean * mean;
        for (int h = 0; h < harmonics; ++h)
        {
            const double c = std::cos (step * (double) (h + 1)), s = std::sin (step * (double) (h + 1));
            const double yRe = latest[h] - c * before[h], yIm = s * before[h];
            const double re = scale * (yRe * c - yIm * s), im = scale * (yRe * s + yIm * c);
            shape.shape[(size_t) (2 * h)] = (float) re;
            shape.shape[(size_t) (2 * h + 1)] = (float) im;
            rest -= 0.5 * (re * re + im * im);
        }
        shape.rest = (float) std::max (0.0, rest);
        shape.period = (float) length;
    }

    const PitchMarkAnalysis& analysis;
    std::array<MarkShape, 4> shapes {};
    size_t next = 0;                                                 // the entry measured over next
    int64_t realTimeMarksFrom = std::numeric_limits<int64_t>::min(); // the first read position real-time marks were placed from
};
