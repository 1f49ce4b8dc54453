// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

/** The first harmonic of a stretch of samples (the component that makes one cycle over the
    stretch), by Goertzel's recurrence: a multiply and two adds a sample, where turning a
    cosine and a sine along with every sample cost five times as much at every mark. */
struct FirstHarmonic
{
    double re = 0.0, im = 0.0; // the stretch's DFT at its first bin, sum x[n] e^(-2 pi j n / length)
    double power = 0.0;        // the sum of the squares
    double sum = 0.0;          // the sum of the samples

    /** The cosine and sine of one sample's step round a cycle of some length. */
    struct Turn
    {
        double c = 1.0, s = 0.0;
    };

    /** No turn below two samples: such a stretch has no harmonic to build. */
    static Turn turnOf (int length) noexcept
    {
        if (length < 2)
            return {};
        const double step = 2.0 * 3.14159265358979 / (double) length;
        return { std::cos (step), std::sin (step) };
    }

    /** The turns of the lengths asked lately. A mark's period mostly repeats, or moves by a
        sample, from one mark to the next: the pair for a length asked again is kept instead
        of taken from the library once more. */
    class Turns
    {
    public:
        Turn of (int length) noexcept
        {
            auto& kept = kepts[(size_t) length & (slots - 1)];
            if (kept.length != length)
            {
                kept.turn = turnOf (length);
                kept.length = length;
            }
            return kept.turn;
        }

    private:
        static constexpr size_t slots = 8;
        struct Kept
        {
            int length = 0; // 0: none
            Turn turn;
        };
        std::array<Kept, slots> kepts {};
    };

    FirstHarmonic (const float* x, int length) noexcept : FirstHarmonic (x, length, turnOf (length)) {}

    /** With the turn of this length already known. */
    FirstHarmonic (const float* x, int length, Turn turn) noexcept
    {
        if (length < 2)
            return;
        const double c = turn.c, s = turn.s, coefficient = 2.0 * c;
        double last = 0.0, beforeLast = 0.0;
        // Two samples a turn: the recurrence's two values take turns as the newer, so neither
        // is moved, and each turn leaves them in their places.
        int n = 0;
        for (; n + 2 <= length; n += 2)
        {
            const double v = (double) x[n], w = (double) x[n + 1];
            beforeLast = v + coefficient * last - beforeLast;
            power += v * v;
            sum += v;
            last = w + coefficient * beforeLast - last;
            power += w * w;
            sum += w;
        }
        if (n < length)
        {
            const double v = (double) x[n];
            const double next = v + coefficient * last - beforeLast;
            beforeLast = last;
            last = next;
            power += v * v;
            sum += v;
        }
        // y = s[N-1] - e^(-j step) s[N-2] is the DFT turned on by e^(j step (N-1)), which over
        // a whole cycle is a turn back by one step.
        const double yRe = last - c * beforeLast, yIm = s * beforeLast;
        re = yRe * c - yIm * s;
        im = yRe * s + yIm * c;
    }

    double magnitudeSquared() const noexcept { return re * re + im * im; }
};
