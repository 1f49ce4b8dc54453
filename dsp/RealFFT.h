#pragma once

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

private:
    void buildTables (int length);
    void complexTransform (float* z, int size) const noexcept;

    int capacity = 0;
    std::vector<float> twiddles; // cos, sin pairs of e^(-2 pi i k / capacity), k < capacity / 2
    std::vector<float> work;     // the interleaved complex copy of the input
};
