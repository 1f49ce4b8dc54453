// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/CodePlacement.h"
#include "core/kernel/ProcessBlock.h"
#include "engine/pitch/PeriodEstimate.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

/** One pitch mark of the analysed input: the start of one input period. */
struct PitchMark
{
    bool voiced = false;      // the input repeats there (its estimate's voicing)
    int position = 0;         // samples from the first sample of the current block; negative in the past
    int period = 0;           // samples to the next mark, once it is placed; the counted period until then
    bool onset = false;       // the first voiced mark after unvoiced ones: the voices' grids realign to it
    float offset = 0.0f;      // where the pulse lies between samples, -0.5 .. 0.5 from position
    float exactPeriod = 0.0f; // the distance to the next mark to the sub-sample; 0: period
    PeriodEstimate estimate;  // the input's pitch there
    bool moved = false;       // placed on a pulse away from where it was counted (a new note's pulses after a pause);
                              // in real-time mode, where marks never move: the first voiced mark after a pause
    float crest = 0.0f;       // real-time mode: where a crest of the input's fundamental lies, from the mark, to the sub-sample
    float crestPeriod = 0.0f; // real-time mode: the period the crests follow at; 0: none known
    bool noisy = false;       // its period held over input whose power lies high: a consonant straight after a vowel;
                              // in real-time mode also a lag found where the input fell, that stands as no peak (PeriodEstimate::ripple)
    bool burst = false;       // noisy, and its period far louder than the one before: the consonant starts there
    float lagOffset = 0.0f;   // outside real-time mode: where a chain of the input's own periods puts the mark, from its pulse; 0: none
    int repeatMarks = 1;      // outside real-time mode: over how many marks the input repeats exactly (a cycle of unlike periods), once steady

    /** Marks are voiced only within the range of notes from this one up. */
    static constexpr float lowestVoicedNote = 36.0f;

    /** The distance the grains cut at this mark span. */
    double pitchPeriod() const noexcept { return exactPeriod > 0.0f ? (double) exactPeriod : (double) period; }

    /** The period of the input's pitch at the mark. */
    double notePeriod() const noexcept { return estimate.period > 0.0f ? (double) estimate.period : pitchPeriod(); }

    /** The tracker's note at the mark. */
    float note() const noexcept { return estimate.trackedNote; }
};

/** Real-time mode: the input's first harmonics over the period before a voiced mark, each as
    its amplitude's real and imaginary part with the phase it has at the mark. Kept beside
    the marks rather than in them: only a voice shifted up short of an octave reads them, and
    they are measured when it first does (MarkShapes). */
struct MarkShape
{
    static constexpr int harmonics = 12;
    int64_t at = std::numeric_limits<int64_t>::min(); // the mark's read position on the analysis clock
    float period = 0.0f;                              // the period the harmonics were measured over; 0: none
    std::array<float, 2 * harmonics> shape {};
    float rest = 0.0f; // the power of that period beyond those harmonics and its mean
};

/** One synthesis grain of a PSOLA voice. */
struct PSOLAGrain
{
    bool voiced = false;
    int analysisPosition = 0;  // its mark's position, relative to the current block
    int analysisPeriod = 0;    // P
    int synthesisPosition = 0; // t: where it starts in the output, relative to the current block
    int leftLength = 0;        // L: the rising half
    int rightLength = 0;       // R: the falling half
    float ratio = 1.0f;        // read speed inside the grain (formant shift)
    int stereoOffset = 0;      // samples, signed
    int played = 0;            // samples already output
    float level = 1.0f;        // gain that brings the grain's content to its period's mean power
    float offset[2] = {};      // per channel: its content's mean under its window, taken out of it
    int cutStart = -1;         // samples into the grain where its fall is cut short, or -1
    int cutLength = 0;         // how long the cut fades it out
    bool onCrest = false;      // real-time mode: read so that its window peaks one analysis period after its analysis position

    int effectiveLeft() const noexcept { return leftLength < analysisPeriod ? leftLength : analysisPeriod; }
    int effectiveRight() const noexcept { return rightLength < analysisPeriod ? rightLength : analysisPeriod; }
    /** How many samples the grain lasts, a cut included. */
    int length() const noexcept
    {
        const int whole = effectiveLeft() + effectiveRight();
        return cutStart >= 0 && cutStart + cutLength < whole ? cutStart + cutLength : whole;
    }
    bool finished() const noexcept { return played >= length(); }
};

/** Where a voice reads its channel's input history for one block. */
struct PSOLAHistoryView
{
    const float* history = nullptr; // the whole kept history of the channel
    int origin = 0;                 // history index of output sample 0
    int validLength = 0;            // history indices [0, validLength) hold input
    int firstHeard = 0;             // below it the history is the silent margin
    int64_t position = 0;           // where history index 0 lies on a clock that moves on by each block
};

/** What one PSOLA voice is asked to do for one block. Every field is a constant or a
    per-sample buffer of the block. */
template <typename PostProcessParameters>
struct PitchShifterPSOLAVoiceParameters
{
    ParameterValue pitch;          // semitones in Transpose mode, target note in Flatten mode
    ParameterValue formant;        // semitones
    ParameterValue stereo;         // width, -1 .. 1
    ParameterValue correctionTime; // seconds to reach a new scale correction
    ParameterValue fine;           // semitones added to the pitch
    PostProcessParameters post;
};

/** The records of all voices for one block, in voice order. A fixed array so building
    it on the audio thread allocates nothing; voice v reads entry v, or entry 0 when
    fewer records were given. */
template <typename PostProcessParameters>
struct PitchShifterPSOLAParameters
{
    static constexpr int capacity = 15;

    std::array<PitchShifterPSOLAVoiceParameters<PostProcessParameters>, capacity> voices {};
    int count = 0;

    void clear() noexcept { count = 0; }

    /** Appends a record; a full list ignores the rest. */
    PitchShifterPSOLAVoiceParameters<PostProcessParameters>* append() noexcept
    {
        if (count >= capacity)
            return nullptr;
        voices[(size_t) count] = {};
        return &voices[(size_t) count++];
    }

    /** Appends a record that its voice does not read (an inactive voice): left as it is. */
    void appendUnread() noexcept
    {
        if (count < capacity)
            ++count;
    }

    const PitchShifterPSOLAVoiceParameters<PostProcessParameters>& forVoice (int v) const noexcept
    {
        return voices[(size_t) (count > v ? v : 0)];
    }
};
