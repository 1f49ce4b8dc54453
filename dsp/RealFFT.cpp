#include "dsp/RealFFT.h"

#include <cmath>
#include <utility>

namespace
{
bool isPowerOfTwo (int n) noexcept
{
    return n > 0 && (n & (n - 1)) == 0;
}

int largestPowerOfTwoAtMost (int n) noexcept
{
    int m = 1;
    while (m <= n / 2)
        m *= 2;
    return m;
}
} // namespace

void RealFFT::prepare (int maxLength)
{
    if (maxLength >= 64 && largestPowerOfTwoAtMost (maxLength) > capacity)
        buildTables (largestPowerOfTwoAtMost (maxLength));
}

void RealFFT::buildTables (int length)
{
    // Twiddles in double precision so the larger lengths stay accurate to float rounding.
    twiddles.assign ((size_t) length, 0.0f);
    const double step = -2.0 * (4.0 * std::atan (1.0)) / (double) length;
    for (int k = 0; k < length / 2; ++k)
    {
        twiddles[(size_t) (2 * k)] = (float) std::cos (step * k);
        twiddles[(size_t) (2 * k + 1)] = (float) std::sin (step * k);
    }
    work.assign ((size_t) length, 0.0f);
    capacity = length;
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
    for (int len = 2; len <= size; len <<= 1)
    {
        const int half = len / 2;
        const int stride = capacity / len;
        for (int i = 0; i < size; i += len)
        {
            for (int k = 0; k < half; ++k)
            {
                const float wr = twiddles[(size_t) (2 * k * stride)];
                const float wi = twiddles[(size_t) (2 * k * stride + 1)];
                float* a = z + 2 * (i + k);
                float* b = z + 2 * (i + k + half);
                const float vr = b[0] * wr - b[1] * wi;
                const float vi = b[0] * wi + b[1] * wr;
                b[0] = a[0] - vr;
                b[1] = a[1] - vi;
                a[0] += vr;
                a[1] += vi;
            }
        }
    }
}

void RealFFT::forward (int n, float* data)
{
    if (n < 1 || data == nullptr)
        return;
    const int m = largestPowerOfTwoAtMost (n);
    if (m < 64 || ! isPowerOfTwo (n))
        return;
    if (capacity < m)
        buildTables (m);

    // The real input as n / 2 complex values: even samples real, odd samples imaginary.
    const int half = n / 2;
    float* z = work.data();
    for (int i = 0; i < n; ++i)
        z[i] = data[i];
    complexTransform (z, half);

    // Split the packed transform into the spectrum of the real sequence.
    const int stride = capacity / n;
    data[0] = z[0] + z[1];
    data[half] = z[0] - z[1];
    for (int k = 1; k < half; ++k)
    {
        const float zr = z[2 * k], zi = z[2 * k + 1];
        const float cr = z[2 * (half - k)], ci = -z[2 * (half - k) + 1]; // conj (Z[half - k])
        const float er = 0.5f * (zr + cr), ei = 0.5f * (zi + ci);
        // O = -i / 2 (Z[k] - conj Z[half - k])
        const float dr = zr - cr, di = zi - ci;
        const float orr = 0.5f * di, oi = -0.5f * dr;
        const float wr = twiddles[(size_t) (2 * k * stride)];
        const float wi = twiddles[(size_t) (2 * k * stride + 1)];
        const float xr = er + (wr * orr - wi * oi);
        const float xi = ei + (wr * oi + wi * orr);
        data[k] = xr;
        data[n - k] = -xi;
    }
}
