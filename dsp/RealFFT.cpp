// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/RealFFT.h"

#include "core/math/MathHelpers.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define DK_REALFFT_WIDE 1
#endif
#endif

namespace
{
bool isPowerOfTwo (int n) noexcept
{
    return n > 0 && (n & (n - 1)) == 0;
}

} // namespace

void RealFFT::prepare (int maxLength)
{
    if (maxLength >= 64 && DorvikDSP::floorPowerOfTwo ((unsigned int) maxLength) > capacity)
        buildTables (DorvikDSP::floorPowerOfTwo ((unsigned int) maxLength));
}

std::shared_ptr<const RealFFT::Tables> RealFFT::makeTables (int length)
{
    auto tables = std::make_shared<Tables>();
    auto& stageTwiddles = tables->stageTwiddles;
    auto& stageOffsets = tables->stageOffsets;
    auto& splitTwiddles = tables->splitTwiddles;
    auto& splitOffsets = tables->splitOffsets;
    auto& reversed = tables->reversed;
    // Twiddles in double precision so the larger lengths stay accurate to float rounding;
    // every table below takes its values from these, so they agree to the last bit.
    std::vector<float> twiddles ((size_t) length, 0.0f); // cos, sin pairs, k < length / 2
    const double step = -2.0 * (4.0 * std::atan (1.0)) / (double) length;
    for (int k = 0; k < length / 2; ++k)
    {
        twiddles[(size_t) (2 * k)] = (float) std::cos (step * k);
        twiddles[(size_t) (2 * k + 1)] = (float) std::sin (step * k);
    }
    // Stages of len 4 .. length / 2 (the complex transform is half the real length), in
    // blocks of four butterflies: cos k, cos k, .. cos k+3, cos k+3, then -sin k, sin k,
    // .. -sin k+3, sin k+3. Two butterflies at a time read half of each run.
    size_t stageFloats = 0;
    for (int len = 4; len <= length / 2; len <<= 1)
        stageFloats += (size_t) std::max (16, 2 * len);
    stageTwiddles.assign (stageFloats, 0.0f);
    size_t offset = 0;
    for (int s = 2, len = 4; len <= length / 2; ++s, len <<= 1)
    {
        stageOffsets[(size_t) s] = (int) offset;
        const int stride = length / len;
        for (int k = 0; k < len / 2; ++k)
        {
            float* t = stageTwiddles.data() + offset + (size_t) (4 * (k & ~3));
            const float wr = twiddles[(size_t) (2 * k * stride)];
            const float wi = twiddles[(size_t) (2 * k * stride + 1)];
            t[2 * (k & 3)] = wr;
            t[2 * (k & 3) + 1] = wr;
            t[8 + 2 * (k & 3)] = -wi;
            t[8 + 2 * (k & 3) + 1] = wi;
        }
        offset += (size_t) std::max (16, 2 * len);
    }

    // e^(-2 pi i k / len) for k < len / 2 and every length len up to this one, cos and
    // sin each in a run of its own: the split's twiddles, and the scalar butterflies'.
    splitTwiddles.assign ((size_t) (2 * length), 0.0f);
    offset = 0;
    for (int bits = 1, len = 2; len <= length; ++bits, len <<= 1)
    {
        splitOffsets[(size_t) bits] = (int) offset;
        const int stride = length / len;
        for (int k = 0; k < len / 2; ++k)
        {
            splitTwiddles[offset + (size_t) k] = twiddles[(size_t) (2 * k * stride)];
            splitTwiddles[offset + (size_t) (len / 2 + k)] = twiddles[(size_t) (2 * k * stride + 1)];
        }
        offset += (size_t) len;
    }

    const int half = length / 2;
    const int bits = DorvikDSP::log2Floor (half);
    reversed.assign ((size_t) half, 0);
    for (int i = 0; i < half; ++i)
    {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);
        reversed[(size_t) i] = r;
    }
    return tables;
}

std::shared_ptr<const RealFFT::Tables> RealFFT::sharedTables (int length)
{
    // The tables of a length are the same numbers in every instance: one copy per process,
    // built by the first instance that prepares for it (never on the audio thread).
    static std::mutex lock;
    static std::map<int, std::shared_ptr<const Tables>> built;
    const std::lock_guard<std::mutex> hold (lock);
    auto& tables = built[length];
    if (tables == nullptr)
        tables = makeTables (length);
    return tables;
}

void RealFFT::buildTables (int length)
{
    tables = sharedTables (length);
#if DK_REALFFT_WIDE
    wide = __builtin_cpu_supports ("avx") != 0;
#endif
    work.assign ((size_t) length, 0.0f);
    padded.assign ((size_t) length, 0.0f);
    staged.assign ((size_t) (3 * length / 8), 0.0f);
    capacity = length;
    paddedLength = 0;
    paddedCount = 0;
}

void RealFFT::complexTransform (float* z, int size) const noexcept
{
    // Bit-reversal permutation.
    for (int i = 1, j = 0; i < size; ++i)
    {
        int bit = size >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j |= bit;
        if (i < j)
        {
            std::swap (z[2 * i], z[2 * j]);
            std::swap (z[2 * i + 1], z[2 * j + 1]);
        }
    }

    // Iterative radix-2 butterflies; the table serves every smaller size by stride.
    for (int stage = 1; (1 << stage) <= size; ++stage)
        for (int i = 0; i < size; i += 1 << stage)
            butterflies (z, i, stage);
}

namespace
{
/** The split's arithmetic for one bin or a vector of them, in the scalar loop's order:
    E = (Z[k] + conj Z[half - k]) / 2, O = -i / 2 (Z[k] - conj Z[half - k]), X = E + W O.
    Every width runs the very same operations, so the values agree to the last bit. */
template <typename V>
inline void splitBins (const V& zr, const V& zi, const V& cr, const V& ci, const V& wr, const V& wi, V& xr,
                       V& xi) noexcept
{
    const V er = 0.5f * (zr + cr), ei = 0.5f * (zi + ci);
    const V orr = 0.5f * (zi - ci), oi = -0.5f * (zr - cr);
    xr = er + (wr * orr - wi * oi);
    xi = ei + (wr * oi + wi * orr);
}
} // namespace

#if defined(__SSE2__)
namespace
{
/** Two butterflies on the values at a and b with the scalar loop's very operations, so
    the values are the same to the last bit: b * (-sin) added is b * sin subtracted.
    cosines and sines are the pair's laid-out twiddles. */
inline void butterflyPair (float* a, float* b, const float* cosines, const float* sines) noexcept
{
    const __m128 av = _mm_loadu_ps (a);
    const __m128 bv = _mm_loadu_ps (b);
    const __m128 swapped = _mm_shuffle_ps (bv, bv, _MM_SHUFFLE (2, 3, 0, 1));
    const __m128 v = _mm_add_ps (_mm_mul_ps (bv, _mm_loadu_ps (cosines)), _mm_mul_ps (swapped, _mm_loadu_ps (sines)));
    _mm_storeu_ps (b, _mm_sub_ps (av, v));
    _mm_storeu_ps (a, _mm_add_ps (av, v));
}

/** One group's half butterflies (half 2 or a multiple of 4) on the values from a and b,
    two at a time; t is the stage's twiddles in blocks of four butterflies. */
inline void groupButterflies (float* a, float* b, const float* t, int half) noexcept
{
    if (half == 2)
    {
        butterflyPair (a, b, t, t + 8);
        return;
    }
    for (int k = 0; k < half; k += 4, t += 16)
    {
        butterflyPair (a + 2 * k, b + 2 * k, t, t + 8);
        butterflyPair (a + 2 * k + 4, b + 2 * k + 4, t + 4, t + 12);
    }
}

/** The second stage of the streamed transform for the lines of residues first .. last - 1:
    the line's two groups, residues r and r + Q/4, lie side by side (see beginPadded). */
inline void secondStageLines (float* z, int first, int last, const int* reversed, int shift, const float* t) noexcept
{
    for (int r = first; r < last; ++r)
    {
        float* a = z + 2 * ((reversed[r] >> shift) << 2);
        butterflyPair (a, a + 4, t, t + 8);
        butterflyPair (a + 8, a + 12, t, t + 8);
    }
}

/** The groups of one stage of the streamed transform: residues first .. last - 1, each
    at its residue reversed over the bits above the stage (reversed over bits bits). */
inline void stageGroups (float* z, int stage, int first, int last, const int* reversed, int shift, const float* t) noexcept
{
    const int half = 1 << (stage - 1);
    for (int r = first; r < last; ++r)
    {
        float* a = z + 2 * ((reversed[r] >> shift) << stage);
        groupButterflies (a, a + 2 * half, t, half);
    }
}

#if DK_REALFFT_WIDE
/** The real and imaginary twiddles of four butterflies, each twice. */
struct WideTwiddles
{
    __m256 real, imaginary;
};

/** stageGroups four butterflies at a time (half >= 4), the same operations in the same
    order per value; twiddles (k) gives the real and imaginary twiddles of butterflies
    k .. k + 3, each twice, as the stage's table lays them out. */
template <typename Twiddles>
__attribute__ ((target ("avx"), always_inline)) inline void butterfliesWide (float* z, int stage, int first, int last, const int* reversed,
                                                                             int shift, const Twiddles& twiddles) noexcept
{
    const int half = 1 << (stage - 1);
    for (int r = first; r < last; ++r)
    {
        float* a = z + 2 * ((reversed[r] >> shift) << stage);
        float* b = a + 2 * half;
        for (int k = 0; k < half; k += 4)
        {
            const __m256 av = _mm256_loadu_ps (a + 2 * k);
            const __m256 bv = _mm256_loadu_ps (b + 2 * k);
            const __m256 swapped = _mm256_permute_ps (bv, _MM_SHUFFLE (2, 3, 0, 1));
            const auto w = twiddles (k);
            const __m256 v = _mm256_add_ps (_mm256_mul_ps (bv, w.real), _mm256_mul_ps (swapped, w.imaginary));
            _mm256_storeu_ps (b + 2 * k, _mm256_sub_ps (av, v));
            _mm256_storeu_ps (a + 2 * k, _mm256_add_ps (av, v));
        }
    }
}

/** A stage's own table: four twiddles' real parts twice each, then their imaginary parts. */
struct StageTable
{
    const float* t;
    __attribute__ ((target ("avx"), always_inline)) WideTwiddles operator() (int k) const noexcept
    {
        return { _mm256_loadu_ps (t + 4 * k), _mm256_loadu_ps (t + 4 * k + 8) };
    }
};

__attribute__ ((target ("avx"))) void stageGroupsWide (float* z, int stage, int first, int last, const int* reversed, int shift,
                                                       const float* t) noexcept
{
    butterfliesWide (z, stage, first, last, reversed, shift, StageTable { t });
}

/** Twiddles k .. k + 3 of a stage, each twice, as the stage's table lays them out, from every
    stride-th value of a run of the split's. */
template <int stride>
__attribute__ ((target ("avx"), always_inline)) inline __m256 twiceEach (const float* from, int k) noexcept
{
    if constexpr (stride == 2)
        return _mm256_permute_ps (_mm256_loadu_ps (from + 2 * k), _MM_SHUFFLE (2, 2, 0, 0));
    else
    {
        const __m256 low = _mm256_loadu_ps (from + 4 * k), high = _mm256_loadu_ps (from + 4 * k + 8);
        return _mm256_shuffle_ps (_mm256_permute2f128_ps (low, high, 0x20), _mm256_permute2f128_ps (low, high, 0x31),
                                  _MM_SHUFFLE (0, 0, 0, 0));
    }
}

/** The twiddles of one of the last two stages of a transform of n / 2 complex values, read
    from the split's cosines and sines for n (every stride-th of them: 2 for the last stage, 4
    for the one before) instead of from the stage's own table: the same values, as both tables
    take them from one list, but the split reads those lines straight after, where the stage's
    table was further lines of its own. */
template <int stride>
struct SplitTable
{
    static_assert (stride == 2 || stride == 4, "the last stage or the one before");
    const float* cosines;
    const float* sines;
    __attribute__ ((target ("avx"), always_inline)) WideTwiddles operator() (int k) const noexcept
    {
        const __m256 oddSines = _mm256_setr_ps (-0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f);
        return { twiceEach<stride> (cosines, k), _mm256_xor_ps (twiceEach<stride> (sines, k), oddSines) };
    }
};

template <int stride>
__attribute__ ((target ("avx"))) void stageGroupsWideSplit (float* z, int stage, int first, int last, const int* reversed, int shift,
                                                            const float* cosines, const float* sines) noexcept
{
    butterfliesWide (z, stage, first, last, reversed, shift, SplitTable<stride> { cosines, sines });
}

/** The split into real and imaginary arrays for bins k .. while eight more fit below
    half, each lane doing the scalar loop's very operations; returns the next bin. */
__attribute__ ((target ("avx"))) int splitWide (const float* z, int half, int k, const float* cosines, const float* sines, float* real,
                                                float* imaginary) noexcept
{
    const __m256 signs = _mm256_set1_ps (-0.0f);
    for (; k + 7 < half; k += 8)
    {
        // Bins k .. k + 7, real and imaginary parts apart.
        const __m256 lo = _mm256_loadu_ps (z + 2 * k), hi = _mm256_loadu_ps (z + 2 * k + 8);
        const __m256 first = _mm256_permute2f128_ps (lo, hi, 0x20), second = _mm256_permute2f128_ps (lo, hi, 0x31);
        const __m256 zr = _mm256_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0));
        const __m256 zi = _mm256_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1));
        // Bins half - k - 7 .. half - k, turned round to run with k.
        const __m256 mlo = _mm256_loadu_ps (z + 2 * (half - k - 7)), mhi = _mm256_loadu_ps (z + 2 * (half - k - 7) + 8);
        const __m256 mfirst = _mm256_permute2f128_ps (mlo, mhi, 0x20), msecond = _mm256_permute2f128_ps (mlo, mhi, 0x31);
        const __m256 mr = _mm256_shuffle_ps (mfirst, msecond, _MM_SHUFFLE (2, 0, 2, 0));
        const __m256 mi = _mm256_shuffle_ps (mfirst, msecond, _MM_SHUFFLE (3, 1, 3, 1));
        const __m256 mrTurned = _mm256_permute_ps (mr, _MM_SHUFFLE (0, 1, 2, 3));
        const __m256 miTurned = _mm256_permute_ps (mi, _MM_SHUFFLE (0, 1, 2, 3));
        const __m256 cr = _mm256_permute2f128_ps (mrTurned, mrTurned, 0x01);
        const __m256 ci = _mm256_xor_ps (_mm256_permute2f128_ps (miTurned, miTurned, 0x01), signs);
        const __m256 wr = _mm256_loadu_ps (cosines + k);
        const __m256 wi = _mm256_loadu_ps (sines + k);
        __m256 xr, xi;
        splitBins (zr, zi, cr, ci, wr, wi, xr, xi);
        _mm256_storeu_ps (real + k, xr);
        _mm256_storeu_ps (imaginary + k, _mm256_xor_ps (xi, signs));
    }
    return k;
}
#endif
} // namespace
#endif

void RealFFT::butterflies (float* z, int start, int stage) const noexcept
{
    // One group of a stage: len / 2 butterflies on the len = 2^stage values from start.
    const int len = 1 << stage;
    const int half = len / 2;
    float* a = z + 2 * start;
    float* b = z + 2 * (start + half);
#if defined(__SSE2__)
    if (half >= 2)
    {
        groupButterflies (a, b, tables->stageTwiddles.data() + tables->stageOffsets[(size_t) stage], half);
        return;
    }
#endif
    const float* const cosines = tables->splitTwiddles.data() + tables->splitOffsets[(size_t) stage];
    const float* const sines = cosines + half;
    for (int k = 0; k < half; ++k)
    {
        const float wr = cosines[k];
        const float wi = sines[k];
        const float vr = b[2 * k] * wr - b[2 * k + 1] * wi;
        const float vi = b[2 * k] * wi + b[2 * k + 1] * wr;
        b[2 * k] = a[2 * k] - vr;
        b[2 * k + 1] = a[2 * k + 1] - vi;
        a[2 * k] += vr;
        a[2 * k + 1] += vi;
    }
}

void RealFFT::forward (int n, float* data)
{
    if (data == nullptr || n < 64 || ! isPowerOfTwo (n))
        return;
    if (capacity < n)
        buildTables (n);

    // The real input as n / 2 complex values: even samples real, odd samples imaginary.
    const int half = n / 2;
    float* z = work.data();
    for (int i = 0; i < n; ++i)
        z[i] = data[i];
    complexTransform (z, half);
    splitRealSpectrum<true> (z, n, data, data);
}

template <bool halfComplex>
void RealFFT::splitRealSpectrum (const float* z, int n, float* real, float* imaginary) const noexcept
{
    // Split the packed transform into the spectrum of the real sequence. Half-complex
    // order puts I[k] at imaginary[n - k]; otherwise it goes to imaginary[k].
    const int half = n / 2;
    const float* const cosines = tables->splitTwiddles.data() + tables->splitOffsets[(size_t) DorvikDSP::log2Floor (n)];
    const float* const sines = cosines + half;
    real[0] = z[0] + z[1];
    real[half] = z[0] - z[1];
    if constexpr (! halfComplex)
    {
        imaginary[0] = 0.0f;
        imaginary[half] = 0.0f;
    }
    int k = 1;
#if DK_REALFFT_WIDE
    if constexpr (! halfComplex)
        if (wide)
            k = splitWide (z, half, k, cosines, sines, real, imaginary);
#endif
#if defined(__SSE2__)
    // Four bins at a time, each lane doing the scalar loop's very operations in its
    // order, so the values are the same to the last bit.
    const __m128 signs = _mm_set1_ps (-0.0f);
    for (; k + 3 < half; k += 4)
    {
        const __m128 lo = _mm_loadu_ps (z + 2 * k), hi = _mm_loadu_ps (z + 2 * k + 4);
        const __m128 zr = _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0));
        const __m128 zi = _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1));
        // Bins half - k - 3 .. half - k, turned round to run with k.
        const __m128 mlo = _mm_loadu_ps (z + 2 * (half - k - 3)), mhi = _mm_loadu_ps (z + 2 * (half - k - 3) + 4);
        const __m128 mr = _mm_shuffle_ps (mlo, mhi, _MM_SHUFFLE (2, 0, 2, 0));
        const __m128 mi = _mm_shuffle_ps (mlo, mhi, _MM_SHUFFLE (3, 1, 3, 1));
        const __m128 cr = _mm_shuffle_ps (mr, mr, _MM_SHUFFLE (0, 1, 2, 3));
        const __m128 ci = _mm_xor_ps (_mm_shuffle_ps (mi, mi, _MM_SHUFFLE (0, 1, 2, 3)), signs);
        const __m128 wr = _mm_loadu_ps (cosines + k);
        const __m128 wi = _mm_loadu_ps (sines + k);
        __m128 xr, xi;
        splitBins (zr, zi, cr, ci, wr, wi, xr, xi);
        _mm_storeu_ps (real + k, xr);
        if constexpr (halfComplex)
            // imaginary[n - k - j] = -xi[j]: turned round again for bins n - k - 3 .. n - k.
            _mm_storeu_ps (imaginary + n - k - 3, _mm_xor_ps (_mm_shuffle_ps (xi, xi, _MM_SHUFFLE (0, 1, 2, 3)), signs));
        else
            _mm_storeu_ps (imaginary + k, _mm_xor_ps (xi, signs));
    }
#endif
    for (; k < half; ++k)
    {
        const float zr = z[2 * k], zi = z[2 * k + 1];
        const float cr = z[2 * (half - k)], ci = -z[2 * (half - k) + 1]; // conj (Z[half - k])
        float xr, xi;
        splitBins (zr, zi, cr, ci, cosines[k], sines[k], xr, xi);
        real[k] = xr;
        imaginary[halfComplex ? n - k : k] = -xi;
    }
}

// The streamed transform. The input is packed as for forward: complex value i holds
// samples 2i and 2i + 1, and only the first quarter of the n / 2 values is non-zero.
// Stored in bit-reversed order, a group of 2^s values at stage s holds the inputs of one
// residue r modulo M = (n / 2) >> s, and its last non-zero input is Q - M + r, with Q
// the number of non-zero inputs: when input i completes, stage s can run group
// r = i - (Q - M) as soon as i >= Q - M, and every stage it needs ran before.
// The first stage pairs each input with a zero, so it is done as the values are
// stored, and every value of the signal is written before it is read: nothing needs
// clearing between signals.
// Stored as they arrive, the inputs would each land in a cache line of their own: the
// eight slots of a line hold inputs r, r + Q/4, r + Q/2 and r + 3Q/4 (r < Q/4) with their
// zero partners, so every line would be fetched four times in a signal, a quarter of the
// signal apart. The inputs before 3Q/4 are kept in time order instead, and each line is
// written whole when its last input arrives; the second stage, which pairs r with r + Q/2
// and r + Q/4 with r + 3Q/4, waits for that too.
void RealFFT::beginPadded (int n) noexcept
{
    paddedCount = 0;
    paddedLength = (n >= 64 && n <= capacity && isPowerOfTwo (n)) ? n : 0;
    paddedBits = DorvikDSP::log2Floor (paddedLength / 2);
    // The table reverses log2 (capacity / 2) bits; a shorter transform drops the surplus.
    paddedShift = paddedLength > 0 ? DorvikDSP::log2Floor (capacity) - DorvikDSP::log2Floor (paddedLength) : 0;
}

void RealFFT::clearPadded() noexcept
{
    // Silence so far: zeros transform to zeros at every stage.
    if (paddedLength > 0)
    {
        std::fill (padded.data(), padded.data() + paddedLength, 0.0f);
        std::fill (staged.begin(), staged.begin() + 3 * paddedLength / 8, 0.0f);
    }
}

void RealFFT::pushPadded (const float* samples, int count) noexcept
{
    if (paddedLength == 0 || samples == nullptr)
        return;
    const int total = paddedLength / 2;
    count = std::min (count, total - paddedCount);
    if (count <= 0)
        return;
    const int q = paddedLength / 4;
    const int keptSamples = 3 * q / 2; // the samples of the inputs before 3Q/4
    int sample = paddedCount;
    int j = 0;
    if (sample < keptSamples)
    {
        j = std::min (count, keptSamples - sample);
        std::copy (samples, samples + j, staged.data() + sample);
        sample += j;
    }
    if (j < count)
        writeLines (samples + j, sample, count - j);
    const int completeBefore = paddedCount / 2;
    paddedCount += count;
    completeInputs (completeBefore, paddedCount / 2);
}

namespace
{
/** The first stage's butterfly of two samples and their zero partners, with the twiddle 1:
    the product is +0, so the pair becomes x + 0 and x - 0 (which is x). x + 0 differs from
    x only for -0, and is kept so the values stay those of the full stage. */
inline void storeFirstStage (float* pair, const float* two) noexcept
{
#if defined(__SSE2__)
    // Two floats at any alignment: the 64-bit integer load is the unaligned one.
    const __m128 zeros = _mm_setr_ps (0.0f, 0.0f, -0.0f, -0.0f);
    const __m128 x = _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (two)));
    _mm_storeu_ps (pair, _mm_add_ps (_mm_movelh_ps (x, x), zeros));
#else
    pair[0] = two[0] + 0.0f;
    pair[1] = two[1] + 0.0f;
    pair[2] = two[0];
    pair[3] = two[1];
#endif
}
} // namespace

void RealFFT::writeLines (const float* samples, int sample, int count) noexcept
{
    // Inputs from 3Q/4 on: input c completes the line of r = c - 3Q/4, whose slots hold, in
    // order, r, r + Q/2, r + Q/4 and c, each beside its zero partner. The kept inputs are
    // written whenever a sample of c is (again, if c arrives in two pushes: the same values).
    const int q = paddedLength / 4;
    float* const z = padded.data();
    const float* const kept = staged.data();
    const int* const slots = tables->reversed.data();
    const int shift = paddedShift;
    const auto lineOf = [&] (int input) {
        const int r = input - 3 * q / 4;
        float* line = z + 2 * (slots[r] >> shift);
        storeFirstStage (line, kept + 2 * r);
        storeFirstStage (line + 4, kept + 2 * (r + q / 2));
        storeFirstStage (line + 8, kept + 2 * (r + q / 4));
        return line + 12;
    };
    int j = 0;
    if ((sample & 1) != 0)
    {
        float* pair = lineOf (sample / 2);
        pair[1] = samples[0] + 0.0f;
        pair[3] = samples[0];
        ++sample;
        ++j;
    }
    for (; j + 1 < count; j += 2, sample += 2)
        storeFirstStage (lineOf (sample / 2), samples + j);
    if (j < count)
    {
        float* pair = lineOf (sample / 2);
        pair[0] = samples[j] + 0.0f;
        pair[2] = samples[j];
    }
}

void RealFFT::completeInputs (int from, int to) noexcept
{
    // Stage by stage, the groups whose last input is among inputs from .. to - 1; the
    // groups of one stage are independent, and each needs only earlier stages. The second
    // stage's groups wait for the line they share (see above): input c completes
    // groups c - 3Q/4 and c - Q/2.
    const int half = paddedLength / 2;
    const int q = half / 2;
    float* z = padded.data();
    for (int s = 2; s <= paddedBits; ++s)
    {
        const int m = half >> s;
        const int ready = s == 2 ? q - m / 2 : q - m;
        const int first = std::max (from, ready) - ready;
        const int last = to - ready;
        if (last <= 0)
            break;
        // A group's place: its residue reversed over the bits that remain above the stage.
        const int shift = paddedShift + s;
        const float* const t = tables->stageTwiddles.data() + tables->stageOffsets[(size_t) s];
#if DK_REALFFT_WIDE
        if (wide && s >= 3)
        {
            if (s >= paddedBits - 1 && s >= 4)
            {
                const float* const cosines = tables->splitTwiddles.data() + tables->splitOffsets[(size_t) paddedBits + 1];
                const float* const sines = cosines + half;
                if (s == paddedBits)
                    stageGroupsWideSplit<2> (z, s, first, last, tables->reversed.data(), shift, cosines, sines);
                else
                    stageGroupsWideSplit<4> (z, s, first, last, tables->reversed.data(), shift, cosines, sines);
            }
            else
                stageGroupsWide (z, s, first, last, tables->reversed.data(), shift, t);
            continue;
        }
#endif
#if defined(__SSE2__)
        if (s == 2)
            secondStageLines (z, first, last, tables->reversed.data(), shift, t);
        else
            stageGroups (z, s, first, last, tables->reversed.data(), shift, t);
#else
        for (int r = first; r < last; ++r)
            butterflies (z, (tables->reversed[(size_t) r] >> shift) << s, s);
        for (int r = first + m / 2; s == 2 && r < last + m / 2; ++r)
            butterflies (z, (tables->reversed[(size_t) r] >> shift) << s, s);
#endif
    }
}

void RealFFT::finishPadded (float* data) noexcept
{
    if (data == nullptr)
        return;
    if (paddedLength == 0 || paddedCount < paddedLength / 2)
    {
        std::fill (data, data + std::max (paddedLength, 0), 0.0f);
        return;
    }
    splitRealSpectrum<true> (padded.data(), paddedLength, data, data);
}

void RealFFT::finishPadded (float* real, float* imaginary) noexcept
{
    if (real == nullptr || imaginary == nullptr)
        return;
    const int half = paddedLength / 2;
    if (paddedLength == 0 || paddedCount < half)
    {
        std::fill (real, real + half + 1, 0.0f);
        std::fill (imaginary, imaginary + half + 1, 0.0f);
        return;
    }
    splitRealSpectrum<false> (padded.data(), paddedLength, real, imaginary);
}
