// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The recorded-voice fixtures of tests/data/voices (sampled sung melodies and spoken
// words; see the README there): read as a Melody, so the melody measures apply to them.

#include "dsp/RealFFT.h"
#include "support/Melody.h"
#include "support/PitchFrames.h"
#include "support/Yin.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace dktest
{
inline std::string voiceFixturePath (const std::string& name)
{
    const char* data = std::getenv ("DK_TEST_DATA");
#ifdef DK_TEST_DATA_DIR
    const std::string folder = data != nullptr ? data : DK_TEST_DATA_DIR;
#else
    const std::string folder = data != nullptr ? data : "tests/data";
#endif
    return folder + "/voices/" + name;
}

/** A mono 16-bit PCM WAV file's samples and rate; throws when it is not one. */
inline std::vector<float> readMonoWav (const std::string& path, double& sampleRate)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        throw std::runtime_error ("cannot open " + path);
    const std::string bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    auto u32 = [&] (size_t at) { return (uint32_t) (uint8_t) bytes[at] | (uint32_t) (uint8_t) bytes[at + 1] << 8 | (uint32_t) (uint8_t) bytes[at + 2] << 16 | (uint32_t) (uint8_t) bytes[at + 3] << 24; };
    auto u16 = [&] (size_t at) { return (uint16_t) ((uint8_t) bytes[at] | (uint8_t) bytes[at + 1] << 8); };
    if (bytes.size() < 12 || bytes.compare (0, 4, "RIFF") != 0 || bytes.compare (8, 4, "WAVE") != 0)
        throw std::runtime_error (path + " is not a WAV file");
    bool formatSeen = false;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const std::string id = bytes.substr (at, 4);
        const size_t size = u32 (at + 4), body = at + 8;
        if (body + size > bytes.size())
            break;
        if (id == "fmt ")
        {
            if (size < 16 || u16 (body) != 1 || u16 (body + 2) != 1 || u16 (body + 14) != 16)
                throw std::runtime_error (path + " is not mono 16-bit PCM");
            sampleRate = (double) u32 (body + 4);
            formatSeen = true;
        }
        else if (id == "data" && formatSeen)
        {
            std::vector<float> samples (size / 2);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = (float) (int16_t) u16 (body + 2 * i) / 32768.0f;
            return samples;
        }
        at = body + size + (size & 1);
    }
    throw std::runtime_error (path + " has no sample data");
}

/** A sampled-voice melody: its samples, and its notes as notes.csv lists them (the
    written note in tune; the pitch sung is the note bent by its cents). A note settles
    attackSeconds after its start, when the sampled voice's own attack has passed. */
inline Melody loadVoiceMelody (const std::string& file, double attackSeconds = 0.08)
{
    Melody melody;
    melody.samples = readMonoWav (voiceFixturePath (file), melody.options.sampleRate);
    melody.pitchHz.assign (melody.samples.size(), 0.0);
    melody.options.detuneCents = 0.0;
    melody.options.vibratoCents = 0.0;
    std::ifstream notes (voiceFixturePath ("notes.csv"));
    std::string line;
    std::getline (notes, line); // the header
    const double rate = melody.options.sampleRate;
    while (std::getline (notes, line))
    {
        std::stringstream fields (line);
        std::string name, start, end, note, cents;
        if (! (std::getline (fields, name, ',') && std::getline (fields, start, ',') && std::getline (fields, end, ',')
               && std::getline (fields, note, ',') && std::getline (fields, cents, ','))
            || name != file)
            continue;
        MelodyNote n;
        n.writtenNote = std::stod (note);
        n.start = (size_t) (std::stod (start) * rate);
        n.settled = n.start + (size_t) (attackSeconds * rate);
        n.end = std::min ((size_t) (std::stod (end) * rate), melody.samples.size());
        n.afterSilence = melody.notes.empty();
        const double hz = 440.0 * std::pow (2.0, (n.writtenNote + std::stod (cents) / 100.0 - 69.0) / 12.0);
        std::fill (melody.pitchHz.begin() + (long) n.start, melody.pitchHz.begin() + (long) n.end, hz);
        melody.notes.push_back (n);
    }
    if (melody.notes.empty())
        throw std::runtime_error ("notes.csv lists no note of " + file);
    return melody;
}

/** A spoken fixture's samples (no notes). */
inline std::vector<float> loadSpeech (const std::string& file, double& sampleRate)
{
    return readMonoWav (voiceFixturePath (file), sampleRate);
}
} // namespace dktest

namespace dktest
{
/** A harmony voice's pitch against the input's own pitch track shifted by the interval:
    per 5 ms frame where the input has a clear pitch, the voice's distance from that pitch
    shifted, cents. A frame where the voice has no clear pitch within half an octave of it
    (an octave off, or noise) counts as 1200 cents off. */
struct HarmonyFigures
{
    int frames = 0;
    int offBy50 = 0;          // frames more than 50 cents off
    int within10 = 0;         // frames within 10 cents
    int nearInput = 0;        // frames within 50 cents of the unshifted input pitch
    int nearInputPairs = 0;   // two consecutive such frames
    double medianCents = 0.0; // median absolute error

    double offShare() const { return frames > 0 ? (double) offBy50 / frames : 0.0; }
    double withinShare() const { return frames > 0 ? (double) within10 / frames : 0.0; }
};

inline void addHarmonyFrame (HarmonyFigures& figures, std::vector<double>& errors, bool& lastNearInput, const std::vector<float>& output,
                             size_t at, double rate, double inputHz, double shift)
{
    const double target = inputHz * std::pow (2.0, shift / 12.0);
    const double f = framePitch (output, at, rate, target * 0.7, target * 1.42, 0.6);
    const double cents = f > 0.0 ? std::abs (centsBetween (f, target)) : 1200.0;
    ++figures.frames;
    figures.offBy50 += cents > 50.0 ? 1 : 0;
    figures.within10 += cents <= 10.0 ? 1 : 0;
    errors.push_back (cents);
    // Falling back to the input's own pitch: the voice heard at the sung note.
    const double g = framePitch (output, at, rate, inputHz * 0.9, inputHz * 1.1, 0.6);
    const bool nearInput = g > 0.0 && std::abs (centsBetween (g, inputHz)) <= 50.0 && (f <= 0.0 || cents > 50.0);
    figures.nearInput += nearInput ? 1 : 0;
    figures.nearInputPairs += nearInput && lastNearInput ? 1 : 0;
    lastNearInput = nearInput;
}

/** Over a sampled melody's notes (the input's pitch searched near each written note). */
inline HarmonyFigures harmonyFigures (const std::vector<float>& output, const Melody& melody, int latency, double shift)
{
    const double rate = melody.options.sampleRate;
    const auto hop = (size_t) (0.005 * rate);
    HarmonyFigures figures;
    std::vector<double> errors;
    bool lastNearInput = false;
    for (const auto& note : melody.notes)
    {
        const double nominal = 440.0 * std::pow (2.0, (note.writtenNote - 69.0) / 12.0);
        for (size_t c = note.start; c < note.end; c += hop)
        {
            const double inputHz = framePitch (melody.samples, c, rate, nominal * 0.8, nominal * 1.25);
            if (inputHz > 0.0)
                addHarmonyFrame (figures, errors, lastNearInput, output, c + (size_t) latency, rate, inputHz, shift);
        }
    }
    figures.medianCents = median (errors);
    return figures;
}

/** Over speech: voiced frames are those where two estimators (the frame pitch and YIN)
    agree on the input within 30 cents. */
inline HarmonyFigures speechHarmonyFigures (const std::vector<float>& output, const std::vector<float>& input, double rate, int latency,
                                            double shift)
{
    const auto hop = (size_t) (0.005 * rate);
    const int yinLength = (int) (0.04 * rate);
    HarmonyFigures figures;
    std::vector<double> errors;
    bool lastNearInput = false;
    for (size_t c = (size_t) yinLength; c + (size_t) yinLength < input.size(); c += hop)
    {
        const double a = framePitch (input, c, rate, 70.0, 400.0);
        const double b = yinFrame (input.data() + c - (size_t) yinLength / 2, yinLength, rate, 70.0, 400.0);
        if (a > 0.0 && b > 0.0 && std::abs (centsBetween (a, b)) <= 30.0)
            addHarmonyFrame (figures, errors, lastNearInput, output, c + (size_t) latency, rate, a, shift);
        else
            lastNearInput = false;
    }
    figures.medianCents = median (errors);
    return figures;
}
} // namespace dktest

namespace dktest
{
/** How rough a voice is: per note, over its core (100 ms after the onset to 50 ms before
    the end) under one Hann window, the spectral energy between 0.5 f0 and 8 kHz further than
    max (8 Hz, 1.5 % of the harmonic's frequency) from every harmonic of the note's expected
    f0, against all the energy in that range, dB; the median over the notes. The expected
    f0: the written note when corrected, else the input's own pitch over the core shifted
    by the interval. */
inline double roughnessDb (const std::vector<float>& output, const Melody& melody, int latency, double shift, bool corrected)
{
    const double rate = melody.options.sampleRate;
    std::vector<double> figures;
    RealFFT transform;
    for (const auto& note : melody.notes)
    {
        const size_t from = note.start + (size_t) (0.1 * rate), to = note.end - (size_t) (0.05 * rate);
        if (to <= from + (size_t) (0.05 * rate) || to + (size_t) latency > output.size())
            continue;
        const double nominal = 440.0 * std::pow (2.0, (note.writtenNote - 69.0) / 12.0);
        double f0 = nominal * std::pow (2.0, shift / 12.0);
        if (! corrected)
        {
            std::vector<double> track;
            for (size_t c = from; c < to; c += (size_t) (0.005 * rate))
                if (const double f = framePitch (melody.samples, c, rate, nominal * 0.8, nominal * 1.25); f > 0.0)
                    track.push_back (f);
            if (track.empty())
                continue;
            f0 = median (track) * std::pow (2.0, shift / 12.0);
        }
        const size_t length = to - from;
        size_t n = 1;
        while (n < 4 * length)
            n <<= 1;
        std::vector<float> spectrum (n, 0.0f);
        for (size_t i = 0; i < length; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos (2.0 * 3.141592653589793 * (double) i / (double) (length - 1));
            spectrum[i] = (float) (w * output[from + i + (size_t) latency]);
        }
        transform.prepare ((int) n);
        transform.forward ((int) n, spectrum.data());
        double all = 0.0, between = 0.0;
        for (size_t k = 0; k <= n / 2; ++k)
        {
            const double f = (double) k * rate / (double) n;
            if (f < 0.5 * f0 || f > 8000.0)
                continue;
            // Half-complex order: the imaginary part of bin k lies at n - k (none at 0 and n / 2).
            const double re = spectrum[k], im = k > 0 && k < n / 2 ? spectrum[n - k] : 0.0;
            const double power = re * re + im * im;
            all += power;
            const double harmonic = std::max (1.0, std::round (f / f0)) * f0;
            if (std::abs (f - harmonic) > std::max (8.0, 0.015 * harmonic))
                between += power;
        }
        if (all > 0.0)
            figures.push_back (10.0 * std::log10 (std::max (between, 1.0e-30) / all));
    }
    return median (figures);
}

/** How a voice's level rises over the input's, note by note. */
struct LevelRise
{
    int over = 0;            // 5 ms frames more than 3 dB above the input's same frame
    double worstPeak = -1e9; // the highest note peak over the input's note peak, dB
    float peak = 0.0f;
};

inline LevelRise levelRise (const std::vector<float>& output, const dktest::Melody& m, int latency)
{
    LevelRise r;
    const size_t frame = (size_t) (0.005 * m.options.sampleRate);
    for (const auto& note : m.notes)
    {
        float inPeak = 0.0f, outPeak = 0.0f;
        for (size_t i = note.start; i < note.end; ++i)
        {
            inPeak = std::max (inPeak, std::abs (m.samples[i]));
            if (i + (size_t) latency < output.size())
                outPeak = std::max (outPeak, std::abs (output[i + (size_t) latency]));
        }
        r.worstPeak = std::max (r.worstPeak, 20.0 * std::log10 (outPeak / inPeak));
        for (size_t f = note.start; f + frame <= note.end; f += frame)
        {
            double in = 0.0, out = 0.0;
            for (size_t i = f; i < f + frame; ++i)
            {
                in += (double) m.samples[i] * m.samples[i];
                const size_t j = i + (size_t) latency;
                out += j < output.size() ? (double) output[j] * output[j] : 0.0;
            }
            if (in > 1e-8 * (double) frame && out > 2.0 * in)
                ++r.over;
        }
    }
    for (float x : output)
        r.peak = std::max (r.peak, std::abs (x));
    return r;
}

} // namespace dktest
