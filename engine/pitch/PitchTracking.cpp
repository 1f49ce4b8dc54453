#include "engine/pitch/PitchTracking.h"

#include "core/math/Vector.h"
#include "engine/pitch/AnalysisWindow.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr float pi = 3.14159265358979323846f;
constexpr int binsPerOctave = 48;
// Bins past the last analysed one that the threshold and the refinement may touch.
constexpr int margin = 8;
// The peak search keeps the largest excess of each tile of this many bins, so finding
// the next peak rescans only the tiles its mask changed.
constexpr int tileBins = 64;

float noteOfFrequency (double f) noexcept
{
    return f > 0.0 ? (float) (17.31234 * std::log (0.1223122 * f)) : PitchTracking::noPitch;
}

int log2Floor (int n) noexcept
{
    int r = 0;
    while ((1 << (r + 1)) <= n)
        ++r;
    return r;
}

/** The largest of len values and the first place it occurs, as DorvikDSP::vectorMaxIndex
    finds them when none is NaN; the largest is found four lanes at a time. */
void firstLargest (const float* x, int len, float* largest, int* at) noexcept
{
#if defined(__SSE2__)
    if (len >= 8)
    {
        __m128 lanes = _mm_loadu_ps (x);
        int i = 4;
        for (; i + 4 <= len; i += 4)
            lanes = _mm_max_ps (lanes, _mm_loadu_ps (x + i));
        float four[4];
        _mm_storeu_ps (four, lanes);
        float m = std::max (std::max (four[0], four[1]), std::max (four[2], four[3]));
        for (; i < len; ++i)
            m = std::max (m, x[i]);
        // Without a NaN among them the largest occurs, and its first place is the answer.
        for (int k = 0; k < len; ++k)
        {
            if (x[k] == m)
            {
                *largest = x[k];
                *at = k;
                return;
            }
        }
    }
#endif
    DorvikDSP::vectorMaxIndex (x, (DorvikDSP::VectorLength) len, largest, at);
}

/** sin (x) / y with the removable singularity near y = 0 taken as 1. */
float gainTerm (float s, float y) noexcept
{
    return (y > -0.003f && y < 0.003f) ? 1.0f : s / y;
}
} // namespace

PitchTracking::PitchTracking()
    : maskShape (128, 0.0f)
{
    reserve (4096);
}

void PitchTracking::prepare (int numChannels, double newSampleRate)
{
    ProcessBlock::prepare (numChannels, newSampleRate);
    reserve (analysisWindowLength (newSampleRate));
}

void PitchTracking::reserve (int maxWindow)
{
    if (maxWindow <= reservedWindow)
        return;
    const auto n = (size_t) maxWindow;
    fft.prepare (2 * maxWindow);
    transform.assign (2 * n, 0.0f);
    mask.assign (n + margin, 0.0f);
    power.assign (n + margin, 0.0f);
    threshold.assign (n + margin, 0.0f);
    excess.assign (n + margin, 0.0f);
    realParts.assign (n + margin + mirroredBins, 0.0f);
    imaginaryParts.assign (n + margin + mirroredBins, 0.0f);
    histogram.assign ((size_t) (binsPerOctave * (log2Floor (maxWindow) + 1)), 0.0f);
    tileExcess.assign (n / tileBins + 2, 0.0f);
    tileBin.assign (n / tileBins + 2, 0);
    reservedWindow = maxWindow;
    if (streamWindow > 0)
        startStream (streamWindow);
}

void PitchTracking::reset()
{
    fft.clearPadded();
}

void PitchTracking::process (float* samples, int count, const ProcessBlockParameters*)
{
    detectedNote = noPitch;
    numPeaks = 0;
    if (samples == nullptr || count < 64 || count > reservedWindow || (count & (count - 1)) != 0)
        return;

    std::copy (samples, samples + count, transform.begin());
    std::fill (transform.begin() + count, transform.begin() + 2 * count, 0.0f);
    fft.forward (2 * count, transform.data());
    analyseTransform (count);
}

void PitchTracking::startStream (int windowLength) noexcept
{
    const bool usable = windowLength >= 64 && windowLength <= reservedWindow && (windowLength & (windowLength - 1)) == 0;
    streamWindow = usable ? windowLength : 0;
    fft.beginPadded (2 * streamWindow);
}

void PitchTracking::push (const float* samples, int count) noexcept
{
    fft.pushPadded (samples, count);
}

void PitchTracking::analyseStream() noexcept
{
    detectedNote = noPitch;
    numPeaks = 0;
    if (streamWindow > 0 && fft.getPaddedCount() >= streamWindow)
    {
        fft.finishPadded (transform.data());
        analyseTransform (streamWindow);
    }
    fft.beginPadded (2 * streamWindow);
}

void PitchTracking::analyseTransform (int n)
{
    numPeaks = findPeaks (n, maxPeaks, 1000000.0f, sampleRate);
    const float f = estimatePitch (numPeaks, n, sampleRate, 6.0f, 0.5f);
    detectedNote = noteOfFrequency (f);
}

int PitchTracking::findPeaks (int n, int peakLimit, float highestFrequency, double rate)
{
    // transform holds the 2n-point spectrum of the window zero-padded to 2n.
    const float oneOverN = 1.0f / (float) n;
    const float bin = 0.5f * (float) rate * oneOverN; // Hz per bin of the 2n-point transform
    const int m = std::min ((int) (highestFrequency / bin), n - 4);

    std::fill (mask.begin(), mask.begin() + n, 0.0f);

    float* const r = re();
    float* const i = im();
    for (int k = 0; k < n; ++k)
        r[k] = transform[(size_t) k];
    for (int k = 1; k <= n - 2; ++k)
        i[k] = transform[(size_t) (2 * n - k)];
    i[0] = 0.0f;
    i[n - 1] = 0.0f;
    for (int k = 1; k <= mirroredBins; ++k)
    {
        r[-k] = r[k];
        i[-k] = -i[k];
    }

    // Differences of neighbouring bins of the zero-padded transform are the spectrum
    // of the input under a half-sine window.
    double total = 0.0;
    for (int k = 0; k < m; ++k)
    {
        const float a = r[k + 1] - r[k - 1];
        const float c = i[k + 1] - i[k - 1];
        power[(size_t) k] = a * a + c * c;
        if (k >= 2)
            total += power[(size_t) k];
    }
    power[(size_t) m] = 0.0f;
    power[(size_t) m + 1] = 0.0f;

    // Thresholds from the neighbours two bins away and the mask, then each bin's excess
    // above its threshold. Only the mask changes from one peak to the next, and only
    // around the peak, so only that stretch is worked out again, and only the tiles
    // it touches look for their largest excess again.
    const int numTiles = m > 2 ? (m - 2 + tileBins - 1) / tileBins : 0;
    const auto updateExcess = [&] (int from, int to) {
        const auto len = (DorvikDSP::VectorLength) (to - from);
        if (to - from <= 0)
            return;
        float* t = threshold.data() + from;
        float* e = excess.data() + from;
        DorvikDSP::vectorAdd (power.data() + from - 2, power.data() + from + 2, t, len);
        DorvikDSP::vectorMultiplyConstant (t, 0.6f, t, len);
        DorvikDSP::vectorMaxEvery (t, mask.data() + from, t, len);
        DorvikDSP::vectorMaxEvery (power.data() + from, t, e, len);
        DorvikDSP::vectorSubtract (t, e, e, len); // e - t

        for (int tile = (from - 2) / tileBins; tile <= (to - 3) / tileBins; ++tile)
        {
            const int start = 2 + tile * tileBins;
            const int end = std::min (m, start + tileBins);
            int at = 0;
            firstLargest (excess.data() + start, end - start, &tileExcess[(size_t) tile], &at);
            tileBin[(size_t) tile] = start + at;
        }
    };
    updateExcess (2, m);

    int count = 0;
    while (count < peakLimit)
    {
        // The candidate is the first largest excess: the first of the tiles that hold
        // the largest, at the first place it holds it.
        int candidate = -1;
        if (numTiles > 0)
        {
            float bestExcess = tileExcess[0];
            int best = tileBin[0];
            for (int tile = 1; tile < numTiles; ++tile)
            {
                if (tileExcess[(size_t) tile] > bestExcess)
                {
                    bestExcess = tileExcess[(size_t) tile];
                    best = tileBin[(size_t) tile];
                }
            }
            if (bestExcess > 0.0f)
                candidate = best;
        }

        if (total <= 0.0 || candidate < 0)
            break;
        const int p = candidate;
        const float peakPower = power[(size_t) p];
        if ((double) peakPower < 1e-10 * total)
            break;

        // The mask around the peak: the peak's power falling off with the fourth power
        // of the distance, twice the power on the peak and its neighbours.
        const int lo = std::max (2, p - 50), hi = std::min (m, p + 50);
        float* shape = maskShape.data();
        // The fall-off over the whole stretch first (one straight loop the compiler runs
        // four bins at a time), then the peak and its neighbours.
        for (int k = lo; k < hi; ++k)
        {
            const float d = (float) (k - p);
            shape[k - lo] = peakPower / (d * d * d * d + 1.0f);
        }
        for (int k = std::max (lo, p - 1); k <= std::min (hi - 1, p + 1); ++k)
            shape[k - lo] = 2.0f * peakPower;
        if (hi > lo)
        {
            DorvikDSP::vectorMaxEvery (mask.data() + lo, shape, mask.data() + lo, (DorvikDSP::VectorLength) (hi - lo));
            updateExcess (lo, hi);
        }

        const float wr = r[p + 1] - r[p - 1];
        const float wi = i[p + 1] - i[p - 1];
        const float wp = wr * wr + wi * wi;
        float detune = ((r[p + 1] * r[p + 1] - r[p - 1] * r[p - 1]) + (i[p + 1] * i[p + 1] - i[p - 1] * i[p - 1])) / (2.0f * wp);
        detune = std::isfinite (detune) ? std::clamp (detune, -0.5f, 0.5f) : 0.0f;
        const float x = pi * detune;
        const float s = std::sin (x);
        const float c = std::cos (x);
        const float u = gainTerm (c, x + 0.5f * pi);
        const float v = -gainTerm (c, x - 0.5f * pi);
        const float k = 1.0f / (u + v);

        auto& peak = peaks[(size_t) count++];
        peak = Peak {};
        peak.frequency = ((float) p + 2.0f * detune) * bin;
        peak.amplitude = k * std::sqrt (wp) * oneOverN;
        peak.real = k * (c * wr - s * wi) * oneOverN;
        peak.imaginary = k * (c * wi + s * wr) * oneOverN;
    }

    refinePeaks (n, count, bin);
    refinePeaks (n, count, bin);

    for (int j = 0; j < count; ++j)
    {
        auto& peak = peaks[(size_t) j];
        peak.pitch = peak.frequency > 0.0f ? noteOfFrequency (peak.frequency) : noPitch;
        peak.level = peak.amplitude > 0.0f ? std::max (0.0f, std::log (peak.amplitude) * (10.0f / std::log (10.0f)) + 100.0f) : 0.0f;
    }
    return count;
}

void PitchTracking::refinePeaks (int n, int count, float bin)
{
    if (count < 1)
        return;

    const float binsPerHz = 1.0f / bin;
    const float phasePerBin = ((float) n - 0.5f) / (float) n;
    const float oneOverN = 1.0f / (float) n;
    const float* const r = re();
    const float* const im = this->im();

    // Ascending frequency; insertion sort keeps equal peaks in order and needs no memory.
    for (int j = 0; j < count; ++j)
        order[(size_t) j] = j;
    for (int j = 1; j < count; ++j)
        for (int k = j; k > 0 && peaks[(size_t) order[(size_t) k - 1]].frequency > peaks[(size_t) order[(size_t) k]].frequency; --k)
            std::swap (order[(size_t) k - 1], order[(size_t) k]);

    // The lowest peak's mirror below 0 Hz leaks into it like a neighbour.
    Peak mirror = peaks[(size_t) order[0]];
    mirror.frequency = -mirror.frequency;
    mirror.imaginary = -mirror.imaginary;

    for (int j = 0; j < count; ++j)
    {
        auto& peak = peaks[(size_t) order[(size_t) j]];
        const int q = (int) (peak.frequency * binsPerHz + 0.5f);
        // The read spans q - 2 .. q + 2: both ends must lie inside the analysed bins.
        if (q < 0 || q + 2 > n - 1)
            continue;

        float a[3], b[3];
        for (int t = 0; t < 3; ++t)
        {
            a[t] = r[q + 2 * t - 2];
            b[t] = im[q + 2 * t - 2];
        }

        const Peak* neighbours[2] = { j == 0 ? &mirror : &peaks[(size_t) order[(size_t) j - 1]],
                                      j + 1 < count ? &peaks[(size_t) order[(size_t) j + 1]] : nullptr };
        for (const Peak* other : neighbours)
        {
            if (other == nullptr)
                continue;
            const float nr = (float) n * other->real;
            const float ni = (float) n * other->imaginary;
            for (int t = 0; t < 3; ++t)
            {
                const float theta = 0.5f * pi * ((float) (q + 2 * t - 2) - binsPerHz * other->frequency);
                const float sx = gainTerm (std::sin (theta), theta);
                const float phi = theta * phasePerBin;
                const float cp = std::cos (phi), sp = std::sin (phi);
                a[t] -= sx * (cp * nr - sp * ni);
                b[t] -= sx * (sp * nr + cp * ni);
            }
        }

        const float wr = 0.5f * a[1] - 0.25f * (a[0] + a[2]);
        const float wi = 0.5f * b[1] - 0.25f * (b[0] + b[2]);
        const float wp = wr * wr + wi * wi;
        float detune = ((a[1] - 0.5f * (a[0] + a[2])) * 0.5f * (a[0] - a[2]) + (b[1] - 0.5f * (b[0] + b[2])) * 0.5f * (b[0] - b[2])) / (4.0f * wp);
        detune = std::isfinite (detune) ? std::clamp (detune, -0.5f, 0.5f) : 0.0f;
        const float x = pi * detune;
        const float s = std::sin (x);
        const float c = std::cos (x);
        const float g = 0.5f * gainTerm (s, x) - 0.25f * (gainTerm (s, x + pi) + gainTerm (s, x - pi));
        const float k = oneOverN / g;

        peak.frequency = ((float) q + 2.0f * detune) * bin;
        peak.amplitude = std::sqrt (wp) * k;
        peak.real = (c * wr - s * wi) * k;
        peak.imaginary = (c * wi + s * wr) * k;
    }
}

float PitchTracking::estimatePitch (int count, int n, double rate, float harmonicsWeight, float loudnessExponent)
{
    const float bin = 0.5f * (float) rate / (float) n;
    const int numBins = binsPerOctave * log2Floor (n);
    std::fill (histogram.begin(), histogram.begin() + numBins, 0.0f);
    if (count < 1)
        return 0.0f;

    for (int j = 0; j < count; ++j)
    {
        peaks[(size_t) j].salience = peaks[(size_t) j].level;
        peaks[(size_t) j].taken = 0.0f;
    }

    std::array<int, 12> chosen {};
    int numChosen = 0;
    while (numChosen < (int) chosen.size())
    {
        int best = -1;
        float bestSalience = -1e20f;
        for (int j = 0; j < count; ++j)
            if (peaks[(size_t) j].taken == 0.0f && peaks[(size_t) j].salience > bestSalience)
            {
                bestSalience = peaks[(size_t) j].salience;
                best = j;
            }
        if (best < 0)
            break;
        peaks[(size_t) best].taken = 1.0f;
        chosen[(size_t) numChosen++] = best;
    }

    const float toBins = (float) binsPerOctave / std::log (2.0f);
    float total = 0.0f;
    for (int c = 0; c < numChosen; ++c)
    {
        const auto& peak = peaks[(size_t) chosen[(size_t) c]];
        const float loudness = std::pow (peak.amplitude, loudnessExponent);
        // A peak refined to or below 0 Hz has no place on the grid.
        if (peak.frequency > 0.0f)
        {
            const float index = std::log (peak.frequency / (2.0f * bin)) * toBins;
            for (int h = 0; h < 16; ++h)
            {
                const float s = index - (float) binsPerOctave * std::log2 ((float) (h + 1));
                int lo = (int) (s - 0.5f);
                const int hi = lo + 2;
                if (hi < 0)
                    break;
                if (hi >= numBins)
                    continue;
                lo = std::max (lo, 0);
                const float weight = loudness * harmonicsWeight / (harmonicsWeight + (float) h);
                for (int b = lo; b <= hi; ++b)
                    histogram[(size_t) b] += weight;
            }
        }
        total += loudness;
    }

    int bestBin = 0;
    for (int b = 1; b < numBins; ++b)
        if (histogram[(size_t) b] > histogram[(size_t) bestBin])
            bestBin = b;
    if (0.4f * total > histogram[(size_t) bestBin])
        return 0.0f;

    float best = (float) bestBin;
    if (bestBin > 0 && bestBin < numBins - 1)
    {
        const float below = histogram[(size_t) bestBin - 1], centre = histogram[(size_t) bestBin], above = histogram[(size_t) bestBin + 1];
        best += (above - below) / (above + centre + below);
    }
    float f = 2.0f * bin * std::exp (best * std::log (2.0f) / (float) binsPerOctave);

    float weightSum = 0.0f, weighted = 0.0f;
    for (int c = 0; c < numChosen; ++c)
    {
        const auto& peak = peaks[(size_t) chosen[(size_t) c]];
        const float ratio = peak.frequency / f;
        const int k = (int) (ratio + 0.5f);
        if (k >= 1 && k <= 16 && ratio - (float) k > -0.015f * (float) k && ratio - (float) k < 0.015f * (float) k)
        {
            const float weight = (float) k * peak.amplitude;
            weightSum += weight;
            weighted += weight * peak.frequency / (float) k;
        }
    }
    if (weightSum > 0.0f)
        f = weighted / weightSum;
    return std::isfinite (f) ? f : 0.0f;
}
