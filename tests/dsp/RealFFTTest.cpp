// SPDX-License-Identifier: GPL-3.0-or-later
// Fences a real FFT whose values, ordering or sign drift from the plain DFT it replaces.
#include "dsp/RealFFT.h"
#include "support/Chunks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
const double pi = 3.14159265358979323846;

/** Half-complex reference by the textbook sums, in double precision. */
std::vector<double> plainDft (const std::vector<float>& a)
{
    const int n = (int) a.size();
    std::vector<double> out ((size_t) n, 0.0);
    for (int k = 0; k <= n / 2; ++k)
    {
        double re = 0.0, im = 0.0;
        for (int j = 0; j < n; ++j)
        {
            const double phase = 2.0 * pi * (double) (((long long) j * k) % n) / n;
            re += a[(size_t) j] * std::cos (phase);
            im += a[(size_t) j] * std::sin (phase);
        }
        out[(size_t) k] = re;
        if (k > 0 && k < n / 2)
            out[(size_t) (n - k)] = im;
    }
    return out;
}

class RealFFTSizes : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P (RealFFTSizes, MatchesPlainDftOnNoise)
{
    const int n = GetParam();
    std::mt19937 gen ((unsigned) n);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> input ((size_t) n);
    for (auto& x : input)
        x = dist (gen);

    const auto expected = plainDft (input);
    auto data = input;
    RealFFT fft;
    fft.forward (n, data.data());

    // Float rounding grows with the length; the values themselves are ~sqrt (n).
    const double tolerance = 2e-5 * std::sqrt ((double) n) * std::log2 ((double) n);
    double worst = 0.0;
    for (int k = 0; k < n; ++k)
        worst = std::max (worst, std::abs (data[(size_t) k] - expected[(size_t) k]));
    EXPECT_LT (worst, tolerance) << "n = " << n;
}

INSTANTIATE_TEST_SUITE_P (PowersOfTwo, RealFFTSizes, ::testing::Values (64, 128, 256, 512, 1024, 2048, 4096, 8192));

TEST (RealFFT, KnownSpectraAt64)
{
    RealFFT fft;
    std::vector<float> impulse (64, 0.0f);
    impulse[0] = 1.0f;
    fft.forward (64, impulse.data());
    for (int k = 0; k < 64; ++k)
        EXPECT_NEAR (impulse[(size_t) k], k <= 32 ? 1.0f : 0.0f, 1e-6f) << k;

    std::vector<float> ones (64, 1.0f);
    fft.forward (64, ones.data());
    for (int k = 0; k < 64; ++k)
        EXPECT_NEAR (ones[(size_t) k], k == 0 ? 64.0f : 0.0f, 1e-5f) << k;

    // The sine part carries the +sin sign: one cycle of sin lands at +n/2 in data[n - 1].
    std::vector<float> sine (64);
    for (int j = 0; j < 64; ++j)
        sine[(size_t) j] = (float) std::sin (2.0 * pi * j / 64.0);
    fft.forward (64, sine.data());
    for (int k = 0; k < 64; ++k)
        EXPECT_NEAR (sine[(size_t) k], k == 63 ? 32.0f : 0.0f, 1e-4f) << k;
}

TEST (RealFFT, ShortOrOddLengthsLeaveDataAlone)
{
    RealFFT fft;
    std::vector<float> data (100, 0.25f);
    fft.forward (32, data.data());
    fft.forward (0, data.data());
    fft.forward (-4, data.data());
    fft.forward (100, data.data());
    for (float x : data)
        EXPECT_EQ (x, 0.25f);
    EXPECT_EQ (fft.getCapacity(), 0);
}

TEST (RealFFT, TablesGrowOnlyForLongerLengthsAndServeShorterOnes)
{
    RealFFT fft;
    fft.prepare (1024);
    EXPECT_EQ (fft.getCapacity(), 1024);

    std::vector<float> big (4096, 0.0f);
    big[1] = 1.0f;
    fft.forward (4096, big.data());
    EXPECT_EQ (fft.getCapacity(), 4096);

    // A shorter length after the tables grew still gives the exact DFT.
    std::vector<float> small (1024);
    for (int j = 0; j < 1024; ++j)
        small[(size_t) j] = (float) std::cos (2.0 * pi * 5.0 * j / 1024.0);
    fft.forward (1024, small.data());
    EXPECT_EQ (fft.getCapacity(), 4096);
    EXPECT_NEAR (small[5], 512.0f, 1e-2f);
    EXPECT_NEAR (small[1024 - 5], 0.0f, 1e-2f);
    EXPECT_NEAR (small[6], 0.0f, 1e-2f);

    fft.prepare (2048);
    EXPECT_EQ (fft.getCapacity(), 4096);
}

// The streamed transform of a zero-padded signal must be the plain one, bit for bit,
// however the samples arrive, including after the samples so far were silenced, and for
// each of several signals streamed one after another by the same instance (of other
// lengths, too), in half-complex order and split into real and imaginary parts.
TEST (RealFFT, StreamedPaddedTransformIsTheForwardTransformBitForBit)
{
    struct Case
    {
        int n;
        int capacity;
        std::vector<int> chunks; // pushed in turn, the last repeated
        int clearAfter;          // samples pushed before clearPadded; -1 for none
    };
    const Case cases[] = { { 64, 64, { 32 }, -1 }, { 64, 4096, { 1 }, -1 }, { 4096, 4096, { 64 }, -1 }, { 4096, 8192, { 7, 100, 1 }, -1 }, { 8192, 8192, { 1000 }, -1 }, { 4096, 4096, { 64 }, 1000 }, { 4096, 4096, { 7, 100, 1 }, 1700 }, { 16384, 16384, { 512 }, 4097 } };
    for (const auto& c : cases)
    {
        RealFFT fft;
        fft.prepare (c.capacity);
        // The signal of the case, then a shorter one, then the case's again.
        for (const int n : { c.n, std::max (64, c.n / 2), c.n })
        {
            std::mt19937 gen ((unsigned) (n + c.capacity + c.clearAfter));
            std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
            std::vector<float> signal ((size_t) n / 2);
            for (auto& x : signal)
                x = dist (gen);
            signal[0] = -0.0f;
            const int clearAfter = c.clearAfter < n / 2 ? c.clearAfter : -1;

            fft.beginPadded (n);
            int pushed = 0, turn = 0;
            while (pushed < n / 2)
            {
                const int chunk = c.chunks[(size_t) std::min (turn++, (int) c.chunks.size() - 1)];
                const int take = dktest::chunkUpTo (pushed, chunk, n / 2, clearAfter);
                fft.pushPadded (signal.data() + pushed, take);
                pushed += take;
                if (pushed == clearAfter)
                    fft.clearPadded();
            }
            EXPECT_EQ (fft.getPaddedCount(), n / 2);
            std::vector<float> streamed ((size_t) n, 1.0f);
            fft.finishPadded (streamed.data());
            std::vector<float> real ((size_t) n / 2 + 1, 1.0f), imaginary ((size_t) n / 2 + 1, 1.0f);
            fft.finishPadded (real.data(), imaginary.data());

            std::vector<float> expected ((size_t) n, 0.0f);
            for (int j = std::max (0, clearAfter); j < n / 2; ++j)
                expected[(size_t) j] = signal[(size_t) j];
            RealFFT plain;
            plain.prepare (c.capacity);
            plain.forward (n, expected.data());

            // Bitwise, so that the sign of a zero counts too.
            const auto same = [] (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; };
            int mismatches = 0;
            for (int k = 0; k < n; ++k)
                mismatches += same (streamed[(size_t) k], expected[(size_t) k]) ? 0 : 1;
            for (int k = 0; k <= n / 2; ++k)
            {
                mismatches += same (real[(size_t) k], expected[(size_t) k]) ? 0 : 1;
                const float im = k == 0 || k == n / 2 ? 0.0f : expected[(size_t) (n - k)];
                mismatches += same (imaginary[(size_t) k], im) ? 0 : 1;
            }
            EXPECT_EQ (mismatches, 0) << "n " << n << ", capacity " << c.capacity << ", clear after " << clearAfter;
        }
    }
}

TEST (RealFFT, StreamedTransformOfAnIncompleteOrUnusableSignalIsSilence)
{
    RealFFT fft;
    fft.prepare (4096);
    const std::vector<float> ones (4096, 1.0f);
    std::vector<float> out (4096, 1.0f);

    fft.beginPadded (4096);
    fft.pushPadded (ones.data(), 2047);
    fft.finishPadded (out.data());
    EXPECT_EQ (*std::max_element (out.begin(), out.end()), 0.0f);
    EXPECT_EQ (*std::min_element (out.begin(), out.end()), 0.0f);

    // Longer than the tables or not a power of two: nothing is taken, nothing written past n.
    for (int n : { 8192, 1000, 32 })
    {
        fft.beginPadded (n);
        fft.pushPadded (ones.data(), 4096);
        EXPECT_EQ (fft.getPaddedCount(), 0) << n;
    }
    // Samples beyond the signal's half are ignored.
    fft.beginPadded (128);
    fft.pushPadded (ones.data(), 4096);
    EXPECT_EQ (fft.getPaddedCount(), 64);
}
