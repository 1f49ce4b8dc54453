// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/CodePlacement.h"
#include "core/kernel/Precondition.h"
#include "core/math/WideVector.h"
#include "engine/pitch/PSOLATypes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/** A transposing voice's output level: what its grains made, brought back to the power of
    the input they were cut from by a gain followed sample by sample (see matchInputLevel).
    Apart from the voice: it runs once a block's grains are all added, on the voice's output
    alone, and of the grains it knows only the bound the last one placed sets on each
    sample; a shifter runs up to four voices' stages side by side (matchInputLevels). */
template <typename Parameters>
class VoiceLevelStage
{
public:
    using Outputs = std::vector<std::unique_ptr<float[]>>;

    static constexpr float highestLevelGain = 1.1f; // +0.8 dB

    /** All the voice's: outputs, its channels, levelled in place; scratch, maxBlockSize
        floats free once its grains are rendered; and where its grain placement leaves, for
        each block, whether any sample takes a bound of its own and each sample's bound (see
        levelAims). */
    VoiceLevelStage (const Outputs& voiceOutputs, float* scratch, const bool& blockTakesUnlike,
                     const std::unique_ptr<float[]>& blockUnlikeBounds) noexcept
        : outputs (voiceOutputs), windowValues (scratch), unlikeInBlock (blockTakesUnlike), unlikeBounds (blockUnlikeBounds)
    {
    }

    // A copy would still level the first voice's buffers.
    VoiceLevelStage (const VoiceLevelStage&) = delete;
    VoiceLevelStage& operator= (const VoiceLevelStage&) = delete;

    void prepare (double newSampleRate) noexcept
    {
        powerCoefficient = (float) (1.0 - std::exp (-1.0 / (0.02 * newSampleRate)));
        gainCoefficient = (float) (1.0 - std::exp (-1.0 / (0.01 * newSampleRate)));
        meanCoefficient = (float) (1.0 - std::exp (-1.0 / (0.05 * newSampleRate)));
    }

    void reset() noexcept
    {
        inputPower = 0.0f;
        outputPower = 0.0f;
        inputMean = 0.0f;
        outputMean = 0.0f;
        shedOffsets = {};
        levelGain = 1.0f;
    }

    /** Overlap-add keeps a voice's level only where neighbouring grains carry the same
        wave: where their content differs in phase (every shift, on a real voice whose
        periods are not copies of one another) the crossfades add powers rather than
        amplitudes and lose up to 1.25 dB, and an octave up cancels the input's
        fundamental between grains half a period apart (3 dB on a voice that is mostly
        fundamental). The voice is brought back to the power of the input it is cut from,
        both followed over a few periods; the gain moves slowly and within bounds, so it
        levels a note without shaping its waveform. A voice shifted down is turned up
        only as far as its peaks stay within an octave down's: its grains lie further apart
        than they are long, and the gain that fills those gaps (sqrt (spacing / period))
        already lifts its peaks, by 3 dB an octave down. Transposing voices only: a
        voice that sings a fixed note (the MIDI voices) has its level shaped on purpose,
        by its envelope and its expression.
        Sample by sample on state that runs across blocks: the host's block size does
        not change it. */
    void matchInputLevel (const PSOLAHistoryView& source, int n, int numChannels, const Parameters& parameters, bool realTime) noexcept
    {
        const float* x = source.history + source.origin;
        const float* y = outputs[0].get();
        float* gains = windowValues; // free once the grains are rendered
        // The recursions run sample by sample; what each sample's gain aims at depends on
        // the powers alone, so it is worked out between them, several samples at a time.
        // Every value is what the one-pass loop computed.
        constexpr int chunk = levelChunk;
        // Each sample's two powers side by side, as the followers hold them: stored as one pair.
        float powers[2 * chunk], wanted[chunk], steps[chunk];
        const bool shiftSettled = isShiftSettled (parameters, n);
        for (int done = 0; done < n; done += chunk)
        {
            const int count = std::min (chunk, n - done);
            followPowers (x + done, y + done, count, powers);
            levelAims (parameters, done, count, shiftSettled, wanted);
            levelSteps (powers, count, gainCoefficient, wanted, steps);
            // In a local: written through gains, a member would be stored and read back at
            // every sample, for all the compiler knows the gains might overwrite it.
            float gain = levelGain;
            // Rolled: each step waits on the last, so the loop's count and jump run beside
            // the chain for nothing, while four copies took lines of code every block fetches.
#pragma GCC unroll 1
            for (int i = 0; i < count; ++i)
            {
                gain += steps[i] * (wanted[i] - gain);
                gains[done + i] = gain;
            }
            levelGain = gain;
        }
        applyLevelGains (gains, 0, n, numChannels, parameters, sheddingOver (parameters, realTime, shiftSettled));
    }

    /** matchInputLevel for one to four voices, each rendered this block and levelled, all
        reading one input (source, channel 0's). Their followers and gains run side by side,
        a voice a lane, each lane taking its voice's own steps in their order, so every
        value is the one its own call works out; the sample-by-sample recursions, which
        wait on each step's result, then wait once for all of them. */
    static void matchInputLevels (VoiceLevelStage* const* voices, const Parameters* const* parameters, int count,
                                  const PSOLAHistoryView& source, int n, int numChannels, bool realTime) noexcept
    {
        DK_ASSERT (count >= 1 && count <= 4);
        if (count == 1)
        {
            voices[0]->matchInputLevel (source, n, std::min (numChannels, (int) voices[0]->outputs.size()), *parameters[0], realTime);
            return;
        }
#if defined(__SSE2__)
        constexpr int chunk = levelChunk;
        float wanted[4][chunk], gains[4][chunk];
        // Lanes beyond count follow the first voice again; what they work out is dropped.
        VoiceLevelStage* lane[4];
        const float* aims[4];
        for (int j = 0; j < 4; ++j)
        {
            lane[j] = voices[j < count ? j : 0];
            aims[j] = wanted[j < count ? j : 0];
        }
        const auto lanes = [&lane] (float VoiceLevelStage::*member) {
            return _mm_setr_ps (lane[0]->*member, lane[1]->*member, lane[2]->*member, lane[3]->*member);
        };
        __m128 inputMean = lanes (&VoiceLevelStage::inputMean), outputMean = lanes (&VoiceLevelStage::outputMean);
        __m128 inputPower = lanes (&VoiceLevelStage::inputPower), outputPower = lanes (&VoiceLevelStage::outputPower);
        __m128 gain = lanes (&VoiceLevelStage::levelGain);
        const __m128 meanStep = lanes (&VoiceLevelStage::meanCoefficient);
        const __m128 powerStep = lanes (&VoiceLevelStage::powerCoefficient);
        const __m128 gainStep = lanes (&VoiceLevelStage::gainCoefficient);
        const __m128 lowest = _mm_set1_ps (lowestLevelGain), silent = _mm_set1_ps (silentPower), one = _mm_set1_ps (1.0f);
        // followPowers, levelSteps and the gain's step, in their operations and order.
        const auto step = [&] (float xi, __m128 y, __m128 aim) {
            const __m128 x = _mm_set1_ps (xi);
            inputMean = _mm_add_ps (inputMean, _mm_mul_ps (meanStep, _mm_sub_ps (x, inputMean)));
            outputMean = _mm_add_ps (outputMean, _mm_mul_ps (meanStep, _mm_sub_ps (y, outputMean)));
            const __m128 dx = _mm_sub_ps (x, inputMean), dy = _mm_sub_ps (y, outputMean);
            inputPower = _mm_add_ps (inputPower, _mm_mul_ps (powerStep, _mm_sub_ps (_mm_mul_ps (dx, dx), inputPower)));
            outputPower = _mm_add_ps (outputPower, _mm_mul_ps (powerStep, _mm_sub_ps (_mm_mul_ps (dy, dy), outputPower)));
            const __m128 level = _mm_sqrt_ps (_mm_div_ps (inputPower, outputPower));
            const __m128 bounded = _mm_min_ps (aim, _mm_max_ps (lowest, level));
            const __m128 heard = _mm_and_ps (_mm_cmpgt_ps (inputPower, silent), _mm_cmpgt_ps (outputPower, silent));
            const __m128 target = _mm_or_ps (_mm_and_ps (heard, bounded), _mm_andnot_ps (heard, one));
            gain = _mm_add_ps (gain, _mm_mul_ps (_mm_and_ps (heard, gainStep), _mm_sub_ps (target, gain)));
            return gain;
        };
        bool settled[4] {};
        Shedding sheds[4] {};
        for (int j = 0; j < count; ++j)
        {
            settled[j] = lane[j]->isShiftSettled (*parameters[j], n);
            sheds[j] = sheddingOver (*parameters[j], realTime, settled[j]);
        }
        const float* x = source.history + source.origin;
        for (int done = 0; done < n; done += chunk)
        {
            const int m = std::min (chunk, n - done);
            for (int j = 0; j < count; ++j)
                lane[j]->levelAims (*parameters[j], done, m, settled[j], wanted[j]);
            const float* y[4];
            for (int j = 0; j < 4; ++j)
                y[j] = lane[j]->outputs[0].get() + done;
            int i = 0;
            // Four samples of the four voices a pass, turned from a voice a row to a sample
            // a row and back.
            for (; i + 4 <= m; i += 4)
            {
                __m128 y0 = _mm_loadu_ps (y[0] + i), y1 = _mm_loadu_ps (y[1] + i), y2 = _mm_loadu_ps (y[2] + i), y3 = _mm_loadu_ps (y[3] + i);
                _MM_TRANSPOSE4_PS (y0, y1, y2, y3);
                __m128 a0 = _mm_loadu_ps (aims[0] + i), a1 = _mm_loadu_ps (aims[1] + i), a2 = _mm_loadu_ps (aims[2] + i),
                       a3 = _mm_loadu_ps (aims[3] + i);
                _MM_TRANSPOSE4_PS (a0, a1, a2, a3);
                const float* xs = x + done + i;
                __m128 g0 = step (xs[0], y0, a0);
                __m128 g1 = step (xs[1], y1, a1);
                __m128 g2 = step (xs[2], y2, a2);
                __m128 g3 = step (xs[3], y3, a3);
                _MM_TRANSPOSE4_PS (g0, g1, g2, g3);
                _mm_storeu_ps (gains[0] + i, g0);
                _mm_storeu_ps (gains[1] + i, g1);
                _mm_storeu_ps (gains[2] + i, g2);
                _mm_storeu_ps (gains[3] + i, g3);
            }
            for (; i < m; ++i)
            {
                float g[4];
                _mm_storeu_ps (g, step (x[done + i], _mm_setr_ps (y[0][i], y[1][i], y[2][i], y[3][i]),
                                        _mm_setr_ps (aims[0][i], aims[1][i], aims[2][i], aims[3][i])));
                for (int j = 0; j < 4; ++j)
                    gains[j][i] = g[j];
            }
            for (int j = 0; j < count; ++j)
                lane[j]->applyLevelGains (gains[j], done, m, std::min (numChannels, (int) lane[j]->outputs.size()), *parameters[j], sheds[j]);
        }
        float kept[5][4];
        _mm_storeu_ps (kept[0], inputMean);
        _mm_storeu_ps (kept[1], outputMean);
        _mm_storeu_ps (kept[2], inputPower);
        _mm_storeu_ps (kept[3], outputPower);
        _mm_storeu_ps (kept[4], gain);
        for (int j = 0; j < count; ++j)
        {
            lane[j]->inputMean = kept[0][j];
            lane[j]->outputMean = kept[1][j];
            lane[j]->inputPower = kept[2][j];
            lane[j]->outputPower = kept[3][j];
            lane[j]->levelGain = kept[4][j];
        }
#else
        for (int j = 0; j < count; ++j)
            voices[j]->matchInputLevel (source, n, std::min (numChannels, (int) voices[j]->outputs.size()), *parameters[j], realTime);
#endif
    }

private:
    /** The samples a level's recursion takes at a time. */
    static constexpr int levelChunk = 64;

    /** An up-shifted grain is shorter than its period and carries an offset; a voice that
        is not shifted up has none to shed, and at unity stays the input itself. */
    static bool shedsOffset (const Parameters& parameters, int i) noexcept
    {
        return parameters.pitch.sampleValue (i) + parameters.fine.sampleValue (i) > 0.5f;
    }

    enum class Shedding
    {
        none,
        all,
        bySample
    };

    /** Which of a block's samples shed their offset. Each sample goes by its own shift: going
        by a block's first sample, a shift moving across the bound began or ended the shedding
        where the host's block began, up to a block late (50 dB under the voice's peak apart
        between blocks of 1024 and of 64). */
    static Shedding sheddingOver (const Parameters& parameters, bool realTime, bool shiftSettled) noexcept
    {
        if (! realTime)
            return Shedding::none;
        if (! shiftSettled)
            return Shedding::bySample;
        return shedsOffset (parameters, 0) ? Shedding::all : Shedding::none;
    }

    /** The shift mostly stands still over a block: then every sample has one bound. */
    static bool isShiftSettled (const Parameters& parameters, int n) noexcept
    {
        return parameters.pitch.isConstantOver (n) && parameters.fine.isConstantOver (n);
    }

    /** A shift down bounds the gain: the bound moves only with the shift, and is kept
        from block to block, as a shift mostly stands still for many. */
    float levelBoundFor (float shift) noexcept
    {
        if (DK_SELDOM (! (shift == levelBoundShift)))
        {
            levelBoundShift = shift;
            levelBound = shift < 0.0f ? std::clamp (std::exp2 ((12.0f + shift) / 24.0f), 1.0f, highestLevelGain) : highestLevelGain;
        }
        return levelBound;
    }

    /** The highest gain each of count samples from done may take. */
    void levelAims (const Parameters& parameters, int done, int count, bool shiftSettled, float* wanted) noexcept
    {
        if (shiftSettled)
            std::fill (wanted, wanted + count, levelBoundFor (parameters.pitch.sampleValue (0) + parameters.fine.sampleValue (0)));
        else
            levelBoundsBySample (parameters, done, count, wanted);
        // Grains cut where the input repeats poorly at the mark's period (two notes meeting, a
        // choir whose voices drift apart) carry unlike waves, and an up-shifted voice overlaps
        // more of them the higher it goes: their powers add, not their amplitudes, and it lost
        // more than the bound above makes up (a sampled choir's "ah" a fifth up 4 to 6 dB
        // under the input for 10 ms at a time, 18 times). A shift down keeps its own bound,
        // which keeps its peaks. Each sample takes the bound of the last grain placed before
        // it, so the host's block size does not change it.
        if (unlikeInBlock)
            raiseToUnlikeBounds (parameters, done, count, shiftSettled, wanted);
    }

    /** levelAims' bounds where the shift moves within the block: each sample's own. */
    DK_OUT_OF_LINE void levelBoundsBySample (const Parameters& parameters, int done, int count, float* wanted) noexcept
    {
        for (int i = 0; i < count; ++i)
            wanted[i] = levelBoundFor (parameters.pitch.sampleValue (done + i) + parameters.fine.sampleValue (done + i));
    }

    /** levelAims for a block some of whose samples take the bound of a grain cut from
        unlike periods. */
    DK_OUT_OF_LINE void raiseToUnlikeBounds (const Parameters& parameters, int done, int count, bool shiftSettled, float* wanted) const noexcept
    {
        const float* unlike = unlikeBounds.get() + done;
        if (! shiftSettled)
        {
            for (int i = 0; i < count; ++i)
                if (parameters.pitch.sampleValue (done + i) + parameters.fine.sampleValue (done + i) >= unlikeLowestShift)
                    wanted[i] = std::max (wanted[i], unlike[i]);
        }
        else if (parameters.pitch.sampleValue (0) + parameters.fine.sampleValue (0) >= unlikeLowestShift)
            for (int i = 0; i < count; ++i)
                wanted[i] = std::max (wanted[i], unlike[i]);
    }

    /** The level's gains onto count samples from "from" of each channel. */
    void applyLevelGains (const float* gains, int from, int count, int numChannels, const Parameters& parameters, Shedding shedding) noexcept
    {
        if (numChannels == 2 && shedding == Shedding::none)
        {
            DorvikDSP::wide::multiplyPair (outputs[0].get() + from, outputs[1].get() + from, gains, count);
            return;
        }
        for (int c = 0; c < numChannels; ++c)
        {
            float* out = outputs[(size_t) c].get() + from;
            if (shedding == Shedding::none)
                DorvikDSP::wide::multiply (out, gains, count);
            else
                shedOffset (out, gains, from, count, c, parameters, shedding == Shedding::all);
        }
    }

    /** A real-time grain cannot read ahead to shed its offset (see contentOffset): the
        offset is followed over 50 ms and taken out as it goes, so the gain above does not
        raise it with the wave. Where the shift moves within the block (not everySample),
        only the samples whose shift sheds take these steps; elsewhere the follower holds, as
        it does over a block that sheds nothing. */
    DK_OUT_OF_LINE void shedOffset (float* out, const float* gains, int from, int count, int c, const Parameters& parameters,
                                    bool everySample) noexcept
    {
        float offset = shedOffsets[(size_t) std::min (c, 1)];
        const float coefficient = meanCoefficient;
        for (int i = 0; i < count; ++i)
        {
            if (everySample || shedsOffset (parameters, from + i))
            {
                offset += coefficient * (out[i] - offset);
                out[i] = (out[i] - offset) * gains[i];
            }
            else
                out[i] *= gains[i];
        }
        shedOffsets[(size_t) std::min (c, 1)] = offset;
    }

    /** The input's and the voice's powers after each of count samples, without their
        offsets (as a high-pass anywhere later in the chain plays them): the two followers
        take the same steps, side by side, and each sample's pair is kept side by side in
        powers (input first). */
    void followPowers (const float* x, const float* y, int count, float* powers) noexcept
    {
#if defined(__SSE2__)
        __m128 mean = _mm_setr_ps (inputMean, outputMean, 0.0f, 0.0f);
        __m128 power = _mm_setr_ps (inputPower, outputPower, 0.0f, 0.0f);
        const __m128 meanStep = _mm_set1_ps (meanCoefficient), powerStep = _mm_set1_ps (powerCoefficient);
        // Rolled for the same reason as the gain's steps.
#pragma GCC unroll 1
        for (int i = 0; i < count; ++i)
        {
            const __m128 v = _mm_unpacklo_ps (_mm_load_ss (x + i), _mm_load_ss (y + i));
            mean = _mm_add_ps (mean, _mm_mul_ps (meanStep, _mm_sub_ps (v, mean)));
            const __m128 d = _mm_sub_ps (v, mean);
            power = _mm_add_ps (power, _mm_mul_ps (powerStep, _mm_sub_ps (_mm_mul_ps (d, d), power)));
            _mm_storel_pi (reinterpret_cast<__m64*> (powers + 2 * i), power);
        }
        float kept[4];
        _mm_storeu_ps (kept, mean);
        inputMean = kept[0];
        outputMean = kept[1];
        _mm_storeu_ps (kept, power);
        inputPower = kept[0];
        outputPower = kept[1];
#else
        for (int i = 0; i < count; ++i)
        {
            inputMean += meanCoefficient * (x[i] - inputMean);
            outputMean += meanCoefficient * (y[i] - outputMean);
            const float xi = x[i] - inputMean, yi = y[i] - outputMean;
            inputPower += powerCoefficient * (xi * xi - inputPower);
            outputPower += powerCoefficient * (yi * yi - outputPower);
            powers[2 * i] = inputPower;
            powers[2 * i + 1] = outputPower;
        }
#endif
    }

    /** What each sample's gain aims at and how far it steps: the gain that brings the
        output's power to the input's, within the bounds (the highest given in wanted,
        replaced by the aim), stepped towards by coefficient. Where either power is silent
        the gain holds: it steps by nothing towards a finite aim, which leaves it as it
        was to the bit, so the recursion that follows runs without a branch and the choice
        is made four samples at a time. */
    static void levelSteps (const float* powers, int count, float coefficient, float* wanted, float* steps) noexcept
    {
        int i = 0;
#if defined(__SSE2__)
        // The value comes second to max and min, so a NaN stays one, as in std::clamp.
        const __m128 lowest = _mm_set1_ps (lowestLevelGain), silent = _mm_set1_ps (silentPower);
        const __m128 one = _mm_set1_ps (1.0f), step = _mm_set1_ps (coefficient);
        // Rolled: a block runs this once, and sixteen copies of it cost more in code
        // fetched than the loop's count costs in instructions.
#pragma GCC unroll 1
        for (; i + 4 <= count; i += 4)
        {
            const __m128 early = _mm_loadu_ps (powers + 2 * i), late = _mm_loadu_ps (powers + 2 * i + 4);
            const __m128 input = _mm_shuffle_ps (early, late, _MM_SHUFFLE (2, 0, 2, 0));
            const __m128 output = _mm_shuffle_ps (early, late, _MM_SHUFFLE (3, 1, 3, 1));
            const __m128 level = _mm_sqrt_ps (_mm_div_ps (input, output));
            const __m128 aim = _mm_min_ps (_mm_loadu_ps (wanted + i), _mm_max_ps (lowest, level));
            const __m128 heard = _mm_and_ps (_mm_cmpgt_ps (input, silent), _mm_cmpgt_ps (output, silent));
            _mm_storeu_ps (wanted + i, _mm_or_ps (_mm_and_ps (heard, aim), _mm_andnot_ps (heard, one)));
            _mm_storeu_ps (steps + i, _mm_and_ps (heard, step));
        }
#endif
        // A block's length is mostly a multiple of four: the rest is taken apart.
        if (DK_SELDOM (i < count))
            levelStepsFrom (i, powers, count, coefficient, wanted, steps);
    }

    /** levelSteps one sample at a time, from sample i on. */
    DK_OUT_OF_LINE static void levelStepsFrom (int i, const float* powers, int count, float coefficient, float* wanted, float* steps) noexcept
    {
        for (; i < count; ++i)
        {
            const float input = powers[2 * i], output = powers[2 * i + 1];
            const bool heard = input > silentPower && output > silentPower;
            steps[i] = heard ? coefficient : 0.0f;
            wanted[i] = heard ? std::clamp (std::sqrt (input / output), lowestLevelGain, wanted[i]) : 1.0f;
        }
    }

    const Outputs& outputs;
    float* windowValues;                            // the voice's grain windows: the gains, once its grains are rendered
    static constexpr float silentPower = 1.0e-8f;   // below -80 dBFS the gain stays where it is
    static constexpr float lowestLevelGain = 0.84f; // -1.5 dB
    float powerCoefficient = 0.001f;                // about 20 ms, set by prepare
    float gainCoefficient = 0.002f;                 // about 10 ms, set by prepare
    float meanCoefficient = 0.0004f;                // about 50 ms, set by prepare
    float inputMean = 0.0f;
    float outputMean = 0.0f;
    float inputPower = 0.0f;
    float outputPower = 0.0f;
    float levelGain = 1.0f;
    float levelBoundShift = std::numeric_limits<float>::quiet_NaN(); // the shift levelBound was worked out for
    float levelBound = highestLevelGain;
    static constexpr float unlikeLowestShift = 1.0f; // semitones: from here up a voice's grains overlap more than at unity
    const bool& unlikeInBlock;                       // whether any of the block's samples takes a bound of its own
    const std::unique_ptr<float[]>& unlikeBounds;    // per sample of the block, the bound the last grain placed set
    std::array<float, 2> shedOffsets {};             // real-time mode: each channel's offset, followed and taken out
};
