// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/pitch/PitchTracking.h"

#include "core/math/MathHelpers.h"
#include "core/math/Vector.h"
#include "engine/pitch/AnalysisWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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
// A peak within this share of a subharmonic's frequency, or within this many of the
// transform's bins, sounds at it: the histogram's bins are a quarter semitone wide, a voice's
// vibrato moves its peaks within a window, and a low note has few bins to lie on.
constexpr float soundingRange = 0.03f;
constexpr float soundingBins = 1.5f;
// A fundamental sounds where a peak within this many dB of the loudest lies near it: a sung
// vowel's lies 17.5 dB under its 2nd harmonic where that leads.
constexpr float soundingLevelRange = 20.0f;
// The harmonics that tell a note whose fundamental is missing from two notes meeting: the
// peaks within this many dB of the loudest, each within this share of a whole harmonic.
constexpr float loudHarmonicRange = 15.0f;
constexpr float harmonicRange = 0.02f;

float noteOfFrequency (double f) noexcept
{
    return f > 0.0 ? (float) (17.31234 * std::log (0.1223122 * f)) : PitchTracking::noPitch;
}

/** Where the first 16 harmonics lie above the fundamental, in histogram bins. */
struct HarmonicOffsets
{
    HarmonicOffsets() noexcept
    {
        for (int h = 0; h < 16; ++h)
            bins[(size_t) h] = (float) binsPerOctave * std::log2 ((float) (h + 1));
    }
    std::array<float, 16> bins {};
};
const HarmonicOffsets harmonicOffsets;

/** sin (x) / y with the removable singularity near y = 0 taken as 1. */
float gainTerm (float s, float y) noexcept
{
    return (y > -0.003f && y < 0.003f) ? 1.0f : s / y;
}
} // namespace

PitchTracking::PitchTracking()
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
    mask.assign (n + margin, 0.0f);
    power.assign (n + margin, 0.0f);
    excess.assign (n + margin, 0.0f);
    realParts.assign (n + margin + mirroredBins, 0.0f);
    imaginaryParts.assign (n + margin + mirroredBins, 0.0f);
    histogram.assign ((size_t) (binsPerOctave * (DorvikDSP::log2Floor (maxWindow) + 1)), 0.0f);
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

    // The streamed window's transform, handed the whole window at once; the stream
    // then starts its window again.
    fft.beginPadded (2 * count);
    fft.pushPadded (samples, count);
    fft.finishPadded (re(), im());
    analyseTransform (count);
    fft.beginPadded (2 * streamWindow);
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
        fft.finishPadded (re(), im());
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
    // re and im hold the 2n-point spectrum of the window zero-padded to 2n, bins 0 .. n - 1.
    const float oneOverN = 1.0f / (float) n;
    const float bin = 0.5f * (float) rate * oneOverN; // Hz per bin of the 2n-point transform
    const int m = std::min ((int) (highestFrequency / bin), n - 4);

    float* const r = re();
    float* const i = im();
    i[0] = 0.0f;
    i[n - 1] = 0.0f;
    for (int k = 1; k <= mirroredBins; ++k)
    {
        r[-k] = r[k];
        i[-k] = -i[k];
    }

    // Differences of neighbouring bins of the zero-padded transform are the spectrum
    // of the input under a half-sine window.
    float* const pw = power.data();
    double total = 0.0;
    {
        int k = 0;
#if defined(__SSE2__)
        for (; k + 4 <= m; k += 4)
        {
            const __m128 a = _mm_sub_ps (_mm_loadu_ps (r + k + 1), _mm_loadu_ps (r + k - 1));
            const __m128 c = _mm_sub_ps (_mm_loadu_ps (i + k + 1), _mm_loadu_ps (i + k - 1));
            _mm_storeu_ps (pw + k, _mm_add_ps (_mm_mul_ps (a, a), _mm_mul_ps (c, c)));
        }
#endif
        for (; k < m; ++k)
        {
            const float a = r[k + 1] - r[k - 1];
            const float c = i[k + 1] - i[k - 1];
            pw[k] = a * a + c * c;
        }
        // Summed one bin after another in bin order (four to a turn of the loop), so the
        // sum, and the silence threshold taken from it, do not depend on vector width.
        // Where there are vectors, the four are widened together, then added one by one.
        k = 2;
#if defined(__SSE2__)
        {
            __m128d sum = _mm_set_sd (total); // the low lane
            for (; k + 4 <= m; k += 4)
            {
                const __m128 four = _mm_loadu_ps (pw + k);
                const __m128d low = _mm_cvtps_pd (four), high = _mm_cvtps_pd (_mm_movehl_ps (four, four));
                sum = _mm_add_sd (sum, low);
                sum = _mm_add_sd (sum, _mm_unpackhi_pd (low, low));
                sum = _mm_add_sd (sum, high);
                sum = _mm_add_sd (sum, _mm_unpackhi_pd (high, high));
            }
            total = _mm_cvtsd_f64 (sum);
        }
#endif
        for (; k + 4 <= m; k += 4)
        {
            total += pw[k];
            total += pw[k + 1];
            total += pw[k + 2];
            total += pw[k + 3];
        }
        for (; k < m; ++k)
            total += pw[k];
    }
    pw[m] = 0.0f;
    pw[m + 1] = 0.0f;

    // Thresholds from the neighbours two bins away and the mask, then each bin's excess
    // above its threshold. Only the mask changes from one peak to the next, and only
    // around the peak, so only that stretch is worked out again, and only the tiles
    // it touches look for their largest excess again.
    float* const maskBins = mask.data();
    float* const ex = excess.data();
    const int numTiles = m > 2 ? (m - 2 + tileBins - 1) / tileBins : 0;
    // One bin: the threshold is the larger of 0.6 times the neighbours and the mask; the
    // excess is the power's rise above it (0 below it).
    const auto excessAt = [pw, maskBins, ex] (int b) {
        float t = (pw[b - 2] + pw[b + 2]) * 0.6f;
        t = t < maskBins[b] ? maskBins[b] : t;
        ex[b] = (pw[b] < t ? t : pw[b]) - t;
    };
    const auto updateTiles = [&] (int from, int to) {
        for (int tile = (from - 2) / tileBins; tile <= (to - 3) / tileBins; ++tile)
        {
            const int start = 2 + tile * tileBins;
            const int end = std::min (m, start + tileBins);
            int at = 0;
            DorvikDSP::vectorMaxIndex (ex + start, (DorvikDSP::VectorLength) (end - start), &tileExcess[(size_t) tile], &at);
            tileBin[(size_t) tile] = start + at;
        }
    };

    // With no peak yet the mask is zero: it starts here, and the threshold is the
    // neighbours' alone (the larger of a power sum, never negative, and 0 is that sum).
    {
        int b = 2;
#if defined(__SSE2__)
        const __m128 factor = _mm_set1_ps (0.6f);
        for (; b + 4 <= m; b += 4)
        {
            _mm_storeu_ps (maskBins + b, _mm_setzero_ps());
            const __m128 t = _mm_max_ps (_mm_setzero_ps(), _mm_mul_ps (_mm_add_ps (_mm_loadu_ps (pw + b - 2), _mm_loadu_ps (pw + b + 2)), factor));
            const __m128 p = _mm_loadu_ps (pw + b);
            _mm_storeu_ps (ex + b, _mm_sub_ps (_mm_max_ps (t, p), t));
        }
#endif
        for (; b < m; ++b)
        {
            maskBins[b] = 0.0f;
            excessAt (b);
        }
        if (m > 2)
            updateTiles (2, m);
    }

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
        // of the distance, twice the power on the peak and its neighbours; where it
        // rises above the mask so far, the threshold and the excess change.
        const int lo = std::max (2, p - 50), hi = std::min (m, p + 50);
        const auto maskAt = [p, peakPower] (int b) {
            const float d = (float) (b - p);
            return b >= p - 1 && b <= p + 1 ? 2.0f * peakPower : peakPower / (d * d * d * d + 1.0f);
        };
        int b = lo;
#if defined(__SSE2__)
        {
            const __m128 factor = _mm_set1_ps (0.6f);
            const __m128 power4 = _mm_set1_ps (peakPower);
            const __m128 twice = _mm_set1_ps (2.0f * peakPower);
            const __m128 one = _mm_set1_ps (1.0f);
            const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
            __m128 d = _mm_setr_ps ((float) (b - p), (float) (b - p + 1), (float) (b - p + 2), (float) (b - p + 3));
            for (; b + 4 <= hi; b += 4, d = _mm_add_ps (d, _mm_set1_ps (4.0f)))
            {
                const __m128 fall = _mm_div_ps (power4, _mm_add_ps (_mm_mul_ps (_mm_mul_ps (_mm_mul_ps (d, d), d), d), one));
                const __m128 near = _mm_cmple_ps (_mm_and_ps (d, magnitude), one);
                const __m128 shape = _mm_or_ps (_mm_and_ps (near, twice), _mm_andnot_ps (near, fall));
                const __m128 maskNow = _mm_max_ps (shape, _mm_loadu_ps (maskBins + b));
                _mm_storeu_ps (maskBins + b, maskNow);
                const __m128 t = _mm_max_ps (maskNow, _mm_mul_ps (_mm_add_ps (_mm_loadu_ps (pw + b - 2), _mm_loadu_ps (pw + b + 2)), factor));
                const __m128 power = _mm_loadu_ps (pw + b);
                _mm_storeu_ps (ex + b, _mm_sub_ps (_mm_max_ps (t, power), t));
            }
        }
#endif
        for (; b < hi; ++b)
        {
            const float shape = maskAt (b);
            maskBins[b] = maskBins[b] < shape ? shape : maskBins[b];
            excessAt (b);
        }
        if (hi > lo)
            updateTiles (lo, hi);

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
        // A peak whose neighbours' leakage took all of its bins (a harmonic of an exactly steady
        // tone) has no power left to place it by: it stays on its bin.
        float detune = wp > 0.0f ? ((a[1] - 0.5f * (a[0] + a[2])) * 0.5f * (a[0] - a[2]) + (b[1] - 0.5f * (b[0] + b[2])) * 0.5f * (b[0] - b[2])) / (4.0f * wp)
                                 : 0.0f;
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

bool PitchTracking::twoNotesMeetAt (int count, float frequency, float bin) const noexcept
{
    float loudest = 0.0f;
    for (int j = 0; j < count; ++j)
        loudest = std::max (loudest, peaks[(size_t) j].level);
    // A low note's peak lies as far off as its few bins allow: a choir's D2 sounded 9 % sharp
    // of the subharmonic its harmonics agreed on.
    const float range = std::max (soundingRange * frequency, soundingBins * bin);
    // The harmonics (2nd to 16th) at which a loud peak sounds, a bit each.
    uint32_t sounding = 0;
    for (int j = 0; j < count; ++j)
    {
        const auto& peak = peaks[(size_t) j];
        if (peak.level >= loudest - soundingLevelRange && std::abs (peak.frequency - frequency) < range)
            return false;
        const int k = (int) DorvikDSP::roundToLong (peak.frequency / frequency);
        if (peak.level >= loudest - loudHarmonicRange && k >= 2 && k <= 16
            && std::abs (peak.frequency - (float) k * frequency) < harmonicRange * (float) k * frequency)
            sounding |= 1u << k;
    }
    // Two notes meeting sound no more than three harmonics in a row of their common
    // subharmonic (a fifth apart: its 2nd, 3rd and 4th); a note whose fundamental is
    // missing sounds more.
    return (sounding & sounding >> 1 & sounding >> 2 & sounding >> 3) == 0;
}

int PitchTracking::strongestBinNear (float frequency, float bin, int numBins, float& value) const noexcept
{
    const int centre = (int) (std::log (frequency / (2.0f * bin)) * ((float) binsPerOctave / std::log (2.0f)) + 0.5f);
    value = -1.0f;
    int at = -1;
    for (int b = std::max (0, centre - 1); b <= std::min (numBins - 1, centre + 1); ++b)
        if (histogram[(size_t) b] > value)
        {
            value = histogram[(size_t) b];
            at = b;
        }
    return at;
}

int PitchTracking::loudestFundamentalBin (int count, int numChosen, const int* chosen, float bin, int numBins, int votedBin, float total) const noexcept
{
    int loudest = -1;
    for (int c = 0; c < numChosen; ++c)
    {
        const auto& peak = peaks[(size_t) chosen[c]];
        if (peak.frequency > 0.0f && (loudest < 0 || peak.amplitude > peaks[(size_t) loudest].amplitude))
            loudest = chosen[c];
    }
    if (loudest < 0)
        return -1;
    const float frequency = peaks[(size_t) loudest].frequency;
    for (int j = 0; j < count; ++j)
        if (peaks[(size_t) j].frequency > 0.0f && peaks[(size_t) j].frequency < (1.0f - soundingRange) * frequency)
            return -1;

    float value = -1.0f;
    const int at = strongestBinNear (frequency, bin, numBins, value);
    // Where it is the voted subharmonic itself that fell short, only one note sounds and it
    // is not clear (a glide, a word trailing off): no pitch, as before.
    return at >= 0 && std::abs (at - votedBin) > 1 && 3.0f * value >= total ? at : -1;
}

float PitchTracking::estimatePitch (int count, int n, double rate, float harmonicsWeight, float loudnessExponent)
{
    const float bin = 0.5f * (float) rate / (float) n;
    const int numBins = binsPerOctave * DorvikDSP::log2Floor (n);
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

    float* const bins = histogram.data();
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
                const float s = index - harmonicOffsets.bins[(size_t) h];
                const int lo = (int) (s - 0.5f);
                const int hi = lo + 2;
                if (hi < 0)
                    break;
                if (hi >= numBins)
                    continue;
                const float weight = loudness * harmonicsWeight / (harmonicsWeight + (float) h);
                if (lo >= 0)
                {
                    bins[lo] += weight;
                    bins[lo + 1] += weight;
                    bins[lo + 2] += weight;
                }
                else
                {
                    for (int b = 0; b <= hi; ++b)
                        bins[b] += weight;
                }
            }
        }
        total += loudness;
    }

    int bestBin = 0;
    float bestValue = bins[0];
    for (int b = 1; b < numBins; ++b)
        if (bins[b] > bestValue)
        {
            bestValue = bins[b];
            bestBin = b;
        }
    // A subharmonic on which the peaks agree, at which nothing sounds, and whose loud
    // harmonics all belong to two higher ones, is where two notes meet rather than a note:
    // while the last note's release sounds under the next, the two share a far lower common
    // subharmonic (a G5 under a C6 read as C4, an A4 under an E5 as A3), and the marks
    // followed two to four of the new note's periods for a window. The pitch is then the
    // best of the subharmonics at which a peak sounds (or none, where no such one holds
    // enough of the peaks: the marks keep the last note). A tone whose fundamental is
    // missing keeps it: its harmonics run on from one to the next.
    if (twoNotesMeetAt (count, 2.0f * bin * std::exp ((float) bestBin * std::log (2.0f) / (float) binsPerOctave), bin))
    {
        float soundingValue = -1.0f;
        int soundingBin = bestBin;
        for (int c = 0; c < numChosen; ++c)
        {
            const auto& peak = peaks[(size_t) chosen[(size_t) c]];
            if (! (peak.frequency > 0.0f))
                continue;
            float value = -1.0f;
            const int at = strongestBinNear (peak.frequency, bin, numBins, value);
            if (value > soundingValue)
            {
                soundingValue = value;
                soundingBin = at;
            }
        }
        bestBin = soundingBin;
    }
    // No subharmonic holding enough of the peaks is where two notes sound about as loud: the
    // last note's release under the next one's onset (a sampled voice's E3 under its F2). Said
    // as no pitch, the marks kept the old note for a window more, and a corrected voice went
    // to the scale note under the old one's subharmonic. Where the loudest peak is also the
    // lowest, nothing it could be a harmonic of sounds: it is the fundamental of one of the
    // two, and its note is taken where it holds a third of the peaks.
    if (0.4f * total > histogram[(size_t) bestBin])
    {
        bestBin = loudestFundamentalBin (count, numChosen, chosen.data(), bin, numBins, bestBin, total);
        if (bestBin < 0)
            return 0.0f;
    }

    float best = (float) bestBin;
    if (bestBin > 0 && bestBin < numBins - 1)
    {
        const float below = histogram[(size_t) bestBin - 1], centre = histogram[(size_t) bestBin], above = histogram[(size_t) bestBin + 1];
        // A sounding subharmonic taken where two notes meet can lie where no peak's weight
        // fell at all (peaks too faint to weigh anything): nothing there holds a pitch.
        if (! (above + centre + below > 0.0f))
            return 0.0f;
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
