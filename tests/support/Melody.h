// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A sung melody for the voices' tests and benchmarks: a harmonic voice-like tone under a
// formant envelope, held notes joined by glides or separated by rests, with vibrato and
// a common detune; it knows the pitch it sang at every sample and where each note settles.

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <cstddef>
#include <vector>

namespace dktest
{
struct MelodyOptions
{
    double sampleRate = 48000.0;
    double detuneCents = 35.0;  // every note sung this far from its written pitch
    double vibratoCents = 20.0; // depth either side
    double vibratoHz = 5.5;
    double jitterPercent = 0.3; // each period's length varies at random by up to this much
    float amplitude = 0.3f;
};

struct MelodyNote
{
    double writtenNote = 0.0; // MIDI note, in tune
    size_t start = 0;         // the glide's start, or the onset after a rest
    size_t settled = 0;       // the glide's end, or the onset
    size_t end = 0;           // the next glide's start, or the start of the release
    bool afterSilence = false;

    /** The frequency sung, detune included, vibrato left out. */
    double sungHz (const MelodyOptions& options) const
    {
        return 440.0 * std::pow (2.0, (writtenNote - 69.0 + options.detuneCents / 100.0) / 12.0);
    }
};

struct Melody
{
    MelodyOptions options;
    std::vector<float> samples;
    std::vector<double> pitchHz; // the fundamental sung at every sample, 0 in rests
    std::vector<MelodyNote> notes;
};

/** One phrase: the notes sung legato, each held for its duration (glide included). */
struct MelodyPhraseNote
{
    int note;
    double seconds;
    double glideSeconds; // the glide into this note from the one before; unused for the first
};

/** Phrases of notes from G2 (98 Hz) to C5 (523 Hz), all in C major, held 300 to 700 ms,
    joined by glides of 30 to 80 ms, with rests between phrases. */
inline std::vector<std::vector<MelodyPhraseNote>> defaultPhrases()
{
    return {
        { { 57, 0.50, 0.0 }, { 59, 0.35, 0.04 }, { 60, 0.45, 0.03 }, { 64, 0.60, 0.08 }, { 62, 0.40, 0.05 } },
        { { 43, 0.70, 0.0 }, { 45, 0.45, 0.06 }, { 48, 0.55, 0.07 }, { 50, 0.30, 0.03 } },
        { { 67, 0.40, 0.0 }, { 69, 0.50, 0.05 }, { 72, 0.65, 0.08 }, { 71, 0.35, 0.04 }, { 65, 0.55, 0.08 } },
        { { 52, 0.60, 0.0 }, { 55, 0.30, 0.05 }, { 53, 0.45, 0.03 }, { 47, 0.70, 0.07 }, { 50, 0.40, 0.06 } },
    };
}

/** The response at frequency f of two vowel formants (700 and 1200 Hz) over a floor: a
    harmonic near a formant turns its phase as the pitch moves, so the waveform's shape,
    and which of its peaks is highest, changes through a glide or a vibrato as a voice's does. */
inline std::complex<double> formantResponse (double f)
{
    const std::complex<double> j (0.0, 1.0);
    return 0.3 + 1.0 / (1.0 + j * (f - 700.0) / 150.0) + 0.5 / (1.0 + j * (f - 1200.0) / 200.0);
}

/** The melody's voice, one sample at a time at the pitch asked for: harmonics up to 5 kHz
    under the formant envelope, each period's length varied at random by up to jitterPercent. */
class VoiceSource
{
public:
    VoiceSource (double sampleRate, double jitterPercent, unsigned seed)
        : rate (sampleRate), random (seed), spread (-jitterPercent / 100.0, jitterPercent / 100.0)
    {
    }

    /** A silence: the next sound starts its cycle afresh. */
    void rest() { phase = 0.0; }

    /** The next sample at fundamental f0; i counts the samples, for when to follow the pitch. */
    double next (double f0, size_t i)
    {
        constexpr double twoPi = 6.283185307179586;
        // The formant weights follow the pitch every 32 samples: fast enough for a glide.
        const int numHarmonics = std::max (1, (int) (std::min (5000.0, 0.45 * rate) / f0));
        if (i % 32 == 0 || weights.size() != (size_t) numHarmonics + 1)
        {
            weights.assign ((size_t) numHarmonics + 1, 0.0);
            phases.assign ((size_t) numHarmonics + 1, 0.0);
            double norm = 0.0;
            for (int k = 1; k <= numHarmonics; ++k)
            {
                const auto response = formantResponse (f0 * k);
                norm += weights[(size_t) k] = std::abs (response) / std::sqrt ((double) k);
                phases[(size_t) k] = std::arg (response);
            }
            for (auto& w : weights)
                w /= norm / 3.0;
        }
        double s = 0.0;
        for (int k = 1; k <= numHarmonics; ++k)
            s += weights[(size_t) k] * std::sin (k * phase + phases[(size_t) k]);
        const double before = phase;
        phase += twoPi * f0 * (1.0 + jitter) / rate;
        if (std::floor (phase / twoPi) != std::floor (before / twoPi))
            jitter = spread (random);
        if (phase > twoPi * 1000.0)
            phase -= twoPi * 1000.0;
        return s;
    }

private:
    double rate;
    std::mt19937 random;
    std::uniform_real_distribution<double> spread;
    std::vector<double> weights, phases;
    double phase = 0.0, jitter = 0.0;
};

inline Melody makeMelody (const MelodyOptions& options = {}, const std::vector<std::vector<MelodyPhraseNote>>& phrases = defaultPhrases(),
                          double restSeconds = 0.25)
{
    Melody melody;
    melody.options = options;
    const double rate = options.sampleRate;
    const auto at = [rate] (double seconds) { return (size_t) std::lround (seconds * rate); };
    const size_t attack = at (0.02), release = at (0.03), rest = at (restSeconds);

    // The sung note (detune included, vibrato not) and the level of every sample.
    std::vector<double> notePath;
    std::vector<float> level;
    for (const auto& phrase : phrases)
    {
        notePath.insert (notePath.end(), rest, 0.0);
        level.insert (level.end(), rest, 0.0f);
        const size_t phraseStart = notePath.size();
        for (size_t k = 0; k < phrase.size(); ++k)
        {
            const auto& note = phrase[k];
            const double sung = note.note + options.detuneCents / 100.0;
            const size_t start = notePath.size();
            const size_t glide = k == 0 ? 0 : at (note.glideSeconds);
            const size_t length = at (note.seconds);
            const double from = k == 0 ? sung : notePath.back();
            for (size_t i = 0; i < length; ++i)
            {
                // A smooth (raised-cosine) glide, then the held note.
                const double u = i < glide ? 0.5 - 0.5 * std::cos (3.141592653589793 * (double) i / (double) glide) : 1.0;
                notePath.push_back (from + (sung - from) * u);
            }
            level.insert (level.end(), length, options.amplitude * (float) (k % 2 == 0 ? 1.0 : 0.8));
            MelodyNote written;
            written.writtenNote = note.note;
            written.start = start;
            written.settled = start + glide;
            written.end = start + length;
            written.afterSilence = k == 0;
            melody.notes.push_back (written);
        }
        // Level changes between notes take 10 ms; attack and release shape the phrase.
        const size_t phraseEnd = notePath.size();
        melody.notes.back().end = phraseEnd - release;
        std::vector<float> smoothed (level.begin() + (long) phraseStart, level.end());
        const size_t smoothing = at (0.01);
        float held = smoothed.front();
        for (auto& x : smoothed)
        {
            held += (x - held) / (float) smoothing;
            x = held;
        }
        for (size_t i = 0; i < smoothed.size(); ++i)
        {
            const size_t fromEnd = smoothed.size() - i;
            const double ramp = std::min ({ 1.0, (double) i / (double) attack, (double) fromEnd / (double) release });
            level[phraseStart + i] = smoothed[i] * (float) (ramp * ramp);
        }
    }
    notePath.insert (notePath.end(), rest, 0.0);
    level.insert (level.end(), rest, 0.0f);

    const size_t length = notePath.size();
    melody.samples.assign (length, 0.0f);
    melody.pitchHz.assign (length, 0.0);
    VoiceSource voice (rate, options.jitterPercent, 11);
    for (size_t i = 0; i < length; ++i)
    {
        if (level[i] <= 0.0f)
        {
            voice.rest();
            continue;
        }
        const double vibrato = options.vibratoCents / 100.0 * std::sin (6.283185307179586 * options.vibratoHz * (double) i / rate);
        const double f0 = 440.0 * std::pow (2.0, (notePath[i] + vibrato - 69.0) / 12.0);
        melody.pitchHz[i] = f0;
        melody.samples[i] = level[i] * (float) voice.next (f0, i);
    }
    return melody;
}

/** Notes from 82 to 659 Hz, each once after a rest and once after a legato step of a
    third or fourth: for how soon a voice settles on a new note. */
inline Melody makeSettlingMelody (const MelodyOptions& options = {})
{
    std::vector<std::vector<MelodyPhraseNote>> phrases;
    int k = 0;
    for (int note : { 40, 45, 50, 55, 60, 64, 69, 72, 76 })
    {
        phrases.push_back ({ { note, 0.4, 0.0 } });
        phrases.push_back ({ { note + (k++ % 2 == 0 ? -4 : 3), 0.4, 0.0 }, { note, 0.4, 0.05 } });
    }
    return makeMelody (options, phrases, 0.2);
}

/** Held vowels with a vibrato of 40 cents either side, sung detuneCents off their notes. */
inline Melody makeVibratoVowels (double detuneCents)
{
    MelodyOptions options;
    options.detuneCents = detuneCents;
    options.vibratoCents = 40.0;
    std::vector<std::vector<MelodyPhraseNote>> phrases;
    for (int note : { 45, 52, 57, 64, 69 })
        phrases.push_back ({ { note, 0.9, 0.0 } });
    return makeMelody (options, phrases, 0.2);
}
} // namespace dktest
