// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/math/Vector.h"

#include <array>
#include <memory>
#include <new>
#include <vector>

/** Unscaled forward DFT of real samples, in place, in half-complex order.

    For a power-of-two length n >= 64, with R[k] = sum a[j] cos (2 pi j k / n) and
    I[k] = sum a[j] sin (2 pi j k / n), the result is data[0] = R[0],
    data[n / 2] = R[n / 2], data[k] = R[k] and data[n - k] = I[k] for 0 < k < n / 2.
    Note the sign of I: it is the negative of the imaginary part of the usual
    e^(-i...) transform.

    The tables and the working copy grow to the largest length seen. Call prepare
    with the largest length before real-time use: a longer length on the audio
    thread would allocate. One instance serves one thread. */
class RealFFT
{
public:
    RealFFT() = default;

    /** Builds the tables and the working copy for lengths up to maxLength. */
    void prepare (int maxLength);

    /** Transforms n samples in place. Lengths below 64 leave the data unchanged;
        n must be a power of two. */
    void forward (int n, float* data);

    /** The largest length the tables were built for; 0 when none. */
    int getCapacity() const noexcept { return capacity; }

    /** The transform of n / 2 samples zero-padded to n, worked out while the samples
        arrive: each butterfly runs as soon as every sample it depends on is in, so
        only what depends on the last samples is left for finishPadded. The result is
        the very same as forward (n, ...) on the padded samples, bit for bit.

        beginPadded starts a signal (n a power of two, 64 .. the capacity; other lengths
        take no samples and finish as silence); pushPadded appends samples in time
        order (beyond n / 2 they are ignored); clearPadded makes the samples so far
        silence; finishPadded writes the n values in the order forward gives, as soon
        as n / 2 samples are in (before that, it writes silence). Never allocates, and
        nothing is cleared between signals: the first stage is done as samples arrive. */
    void beginPadded (int n) noexcept;
    void pushPadded (const float* samples, int count) noexcept;
    void clearPadded() noexcept;
    void finishPadded (float* data) noexcept;

    /** finishPadded with the spectrum in two arrays of n / 2 + 1 values each, in bin
        order: real[k] = R[k] and imaginary[k] = I[k] (0 at bins 0 and n / 2). */
    void finishPadded (float* real, float* imaginary) noexcept;

    /** How many samples of the padded signal are in. */
    int getPaddedCount() const noexcept { return paddedCount; }

private:
    /** The twiddles and the bit reversal of one length: the same in every instance. */
    struct Tables
    {
        // e^(-2 pi i k / len) per stage of len 4 and up, laid out for four butterflies at a
        // time: cos k, cos k, .. cos k+3, cos k+3, then -sin k, sin k, .. -sin k+3, sin k+3.
        std::vector<float> stageTwiddles;
        std::array<int, 32> stageOffsets {};
        // cos k then sin k, k < len / 2, of e^(-2 pi i k / len) for each length len, at log2 len.
        std::vector<float> splitTwiddles;
        std::array<int, 32> splitOffsets {};
        std::vector<int> reversed; // bit reversal over log2 (length / 2) bits
    };
    static std::shared_ptr<const Tables> makeTables (int length);
    static std::shared_ptr<const Tables> sharedTables (int length);

    void buildTables (int length);
    void complexTransform (float* z, int size) const noexcept;
    void butterflies (float* z, int start, int stage) const noexcept;
    template <bool halfComplex>
    void splitRealSpectrum (const float* z, int n, float* real, float* imaginary) const noexcept;
    void completeInputs (int from, int to) noexcept;
    void writeLines (const float* samples, int sample, int count) noexcept;

    int capacity = 0;
    std::shared_ptr<const Tables> tables; // for the capacity
    bool wide = false;                    // the processor runs eight-float vectors
    /** Storage that starts on a cache line: a stage's groups, each at a multiple of its
        own length, then touch no more lines than they fill, wherever the heap happened to
        place the buffer (a few bytes more allocated before it had moved 8 lines a block). */
    template <typename T>
    struct LineAligned
    {
        using value_type = T;
        LineAligned() = default;
        template <typename U>
        LineAligned (const LineAligned<U>&) noexcept
        {
        }
        T* allocate (size_t n)
        {
            if (auto* block = DorvikDSP::alignedMalloc ((int64_t) (n * sizeof (T))))
                return static_cast<T*> (block);
            throw std::bad_alloc();
        }
        void deallocate (T* block, size_t) noexcept { DorvikDSP::alignedFree (block); }
        template <typename U>
        bool operator== (const LineAligned<U>&) const noexcept
        {
            return true;
        }
        template <typename U>
        bool operator!= (const LineAligned<U>&) const noexcept
        {
            return false;
        }
    };

    std::vector<float, LineAligned<float>> work; // the interleaved complex copy of the input
    // the streamed signal, complex, in bit-reversed order; it starts on a cache line, so that a
    // line holds eight whole slots (see pushPadded)
    std::vector<float, LineAligned<float>> padded;
    std::vector<float> staged; // its samples in time order, until their line is written
    int paddedLength = 0;      // n of the streamed transform; 0 when none
    int paddedBits = 0;        // log2 (n / 2)
    int paddedShift = 0;       // log2 (capacity / n)
    int paddedCount = 0;
};
