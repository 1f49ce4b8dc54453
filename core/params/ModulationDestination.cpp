// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/params/ModulationDestination.h"

#include "core/kernel/ProcessBlock.h"
#include "core/math/MathHelpers.h"
#include "core/params/Parameter.h"
#include "core/params/ParameterBufferList.h"
#include "core/kernel/WideLoops.h"

#include <cmath>
#include <cstring>
#if DK_AVX_AT_RUN_TIME
#include <immintrin.h>
#endif

using namespace DorvikDSP;

// Fields not set here keep the ModulationDestination defaults; bindModulationDestination later
// overwrites the range and depth scale of a matched entry.
void addModulationDestination (ModulationDestinationList& list, std::string name, float depthScale, float minimum, float maximum)
{
    ModulationDestination d;
    d.name = std::move (name);
    d.depthScale = depthScale;
    d.minimum = minimum;
    d.maximum = maximum;
    list.push_back (std::move (d));
}

// Relies on the entry just appended being list.back(), so the flag lands on the new destination.
void addBipolarModulationDestination (ModulationDestinationList& list, std::string name, float depthScale, float minimum, float maximum)
{
    addModulationDestination (list, std::move (name), depthScale, minimum, maximum);
    list.back().bipolar = true;
}

// A destination's position in this list is the index a ModulationSlot stores, so inserting an
// entry earlier shifts every later index. Source 0 ends after DryWet with 52 entries, and higher
// sources append the LFO, envelope and sequencer groups.
ModulationDestinationList makeModulationDestinations (int source)
{
    ModulationDestinationList list;
    // 73 is the longest list: 52 fixed entries, 14 for two LFOs, 5 envelope and 2 sequencer
    // entries.
    list.reserve (73);
    addModulationDestination (list, "None", 0.0f, 0.0f, 1.0f);
    for (const char* name : { "QuantizeSpeed", "MidiGlide" })
        addModulationDestination (list, name, 1.0f, 0.0f, 1.0f);
    addBipolarModulationDestination (list, "MidiFine", 0.01f, -1.0f, 1.0f);
    for (const char* name : { "MidiFormant", "MidiVolume", "MidiStereo", "MidiFilter", "MidiDelay", "MidiPan",
                              "MidiAttack", "MidiDecay", "MidiSustain", "MidiRelease" })
        addModulationDestination (list, name, 1.0f, 0.0f, 1.0f);

    for (int v = 1; v <= 4; ++v)
    {
        const std::string voice = "Voice" + std::to_string (v);
        for (const char* property : { "Pitch", "Note", "Fine", "Formant", "Volume", "Stereo", "Filter", "Delay", "Pan" })
        {
            // Only Fine is bipolar per voice, with the same 0.01 depth and -1..1 range as
            // MidiFine; the other eight properties are unipolar 0..1.
            if (std::string (property) == "Fine")
                addBipolarModulationDestination (list, voice + property, 0.01f, -1.0f, 1.0f);
            else
                addModulationDestination (list, voice + property, 1.0f, 0.0f, 1.0f);
        }
    }
    addModulationDestination (list, "OutputGain", 1.0f, 0.0f, 1.0f);
    addModulationDestination (list, "DryWet", 1.0f, 0.0f, 1.0f);

    for (int lfo = 1; lfo <= 2; ++lfo)
    {
        // Source 0 adds no LFO group, source 1 only Lfo1, and any source of 2 or more adds both.
        if (source < lfo)
            break;
        const std::string prefix = "Lfo" + std::to_string (lfo);
        for (const char* property : { "FreeRate", "SyncRate", "TimeOffset", "TimeShape", "Smooth", "Amount1", "Amount2" })
            addModulationDestination (list, prefix + property, 1.0f, 0.0f, 1.0f);
    }
    // The envelope and sequencer groups depend only on source reaching these thresholds, so they
    // come after the LFO groups in every list that has them.
    if (source >= envelopeDestinations + 1)
        for (const char* name : { "EnvelopeGain", "EnvelopeAttack", "EnvelopeRelease", "EnvelopeAmount1", "EnvelopeAmount2" })
            addModulationDestination (list, name, 1.0f, 0.0f, 1.0f);
    if (source >= midiSourceDestinations)
        for (const char* name : { "SequencerAmount1", "SequencerAmount2" })
            addModulationDestination (list, name, 1.0f, 0.0f, 1.0f);
    return list;
}

const ModulationDestinationList& getModulationDestinations (int source)
{
    // Built once, on the first call, as a function-local static; every later call returns a
    // reference into the same array, so all callers share one list per source.
    static const std::array<ModulationDestinationList, numModulationSources> lists {
        makeModulationDestinations (0), makeModulationDestinations (1), makeModulationDestinations (2),
        makeModulationDestinations (3), makeModulationDestinations (4)
    };
    // An out-of-range source picks the nearest list: -1 gives list 0 and 9 gives the last.
    return lists[(size_t) std::clamp (source, 0, (int) numModulationSources - 1)];
}

void bindModulationDestination (ModulationDestinationList& list, Parameter& p, const std::string& name)
{
    // An empty name falls back to the parameter id; only the first destination with that name is
    // bound, and no match leaves the list unchanged.
    const std::string& wanted = name.empty() ? p.id : name;
    for (auto& d : list)
    {
        if (d.name != wanted)
            continue;

        d.boundParameter = &p;
        d.maximum = p.maximum;
        d.minimum = p.minimum;
        if (p.type == ParameterType::integer)
        {
            // An integer target's depth is its range width, e.g. 0..12 gives 12 before
            // modulationDepthFactor.
            float depth = std::fabs (d.maximum - d.minimum);
            if (p.hasValueList())
            {
                // With a value list the range becomes its first and last entries, ordered so
                // minimum is not above maximum, and the depth is the number of steps between
                // entries: {1, 2, 4, 8} gives range 1..8 and depth 3.
                d.minimum = p.valueList.front();
                d.maximum = p.valueList.back();
                if (d.minimum > d.maximum)
                    std::swap (d.minimum, d.maximum);
                depth = (float) p.valueList.size() - 1.0f;
            }
            d.depthScale = depth * modulationDepthFactor;
            d.stepped = true;
        }
        else
        {
            // A continuous target's range is taken in scaled units, and its converters are copied
            // so apply can move it in normalised space.
            d.maximum = p.maximum * p.scale;
            d.minimum = p.minimum * p.scale;
            d.depthScale = std::fabs (d.maximum - d.minimum) * modulationDepthFactor;
            d.toPlain = p.toPlain;
            d.toNormalised = p.toNormalised;
        }
        return;
    }
}

namespace
{
bool sameBits (float a, float b) noexcept
{
    // Bitwise equality: +0 and -0 differ, and two NaNs match only when their bits do.
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

bool sameSamples (const float* a, const float* b, int64_t n) noexcept
{
    return std::memcmp (a, b, sizeof (float) * (size_t) n) == 0;
}

// The slot's sample loops: each sample alone, in the same steps, so the wide build's
// eight at a time give the same bits as four.
DK_WIDE_LOOPS void addScaled (float* t, const float* source, const float* amount, float k, VectorLength len) noexcept
{
    // The grouping (source * k) * amount is kept as written; float products do not reassociate, so
    // regrouping would change the last bits.
    for (VectorLength i = 0; i < len; ++i)
        t[i] += (source[i] * k) * amount[i];
}

DK_WIDE_LOOPS void addScaledBipolar (float* t, const float* source, const float* amount, float k, VectorLength len) noexcept
{
    // Subtracting 0.5 centres the source on zero; apply passes k already doubled, so a source of
    // 0.75 with an undoubled k of 0.01 adds (0.25 * 0.02) * amount = 0.005 * amount.
    for (VectorLength i = 0; i < len; ++i)
        t[i] += ((source[i] + -0.5f) * k) * amount[i];
}

DK_WIDE_LOOPS void clampInto (float* t, float lo, float hi, VectorLength len) noexcept
{
    for (VectorLength i = 0; i < len; ++i)
    {
        // The lower bound is applied first, so if lo exceeds hi the sample ends at hi; a NaN fails
        // both comparisons and passes through.
        const float v = t[i] < lo ? lo : t[i];
        t[i] = v > hi ? hi : v;
    }
}
#if DK_AVX_AT_RUN_TIME
// A voice's recall compares three short buffers by their bits: one pass over all three,
// eight samples a step, costs less than three library compares. n is a whole number of
// eights.
__attribute__ ((target ("avx"))) bool sameThreeWide (const float* a0, const float* b0, const float* a1, const float* b1,
                                                     const float* a2, const float* b2, int64_t n) noexcept
{
    __m256 differ = _mm256_setzero_ps();
    for (int64_t i = 0; i < n; i += 8)
    {
        // XOR leaves a set bit wherever a pair differs; the OR below gathers every difference
        // across all three pairs and all steps.
        const __m256 d0 = _mm256_xor_ps (_mm256_loadu_ps (a0 + i), _mm256_loadu_ps (b0 + i));
        const __m256 d1 = _mm256_xor_ps (_mm256_loadu_ps (a1 + i), _mm256_loadu_ps (b1 + i));
        const __m256 d2 = _mm256_xor_ps (_mm256_loadu_ps (a2 + i), _mm256_loadu_ps (b2 + i));
        differ = _mm256_or_ps (differ, _mm256_or_ps (d0, _mm256_or_ps (d1, d2)));
    }
    const __m256i bits = _mm256_castps_si256 (differ);
    // testz of the accumulator with itself is nonzero only when no bit was ever set, that is when
    // all three pairs are bit-identical.
    return _mm256_testz_si256 (bits, bits) != 0;
}

// Read once when the file's statics are initialised, not on each compare.
const bool wideCompare = processorHasAvx();
#endif

bool sameThree (const float* a0, const float* b0, const float* a1, const float* b1, const float* a2, const float* b2, int64_t n) noexcept
{
#if DK_AVX_AT_RUN_TIME
    // Any other n, e.g. 100, takes three library compares, stopping at the first pair that
    // differs.
    if (wideCompare && n % 8 == 0)
        return sameThreeWide (a0, b0, a1, b1, a2, b2, n);
#endif
    return sameSamples (a0, b0, n) && sameSamples (a1, b1, n) && sameSamples (a2, b2, n);
}
} // namespace

void ModulationMemo::setCapacity (int samples)
{
    for (auto* b : { &before, &source, &amount, &after })
        b->setCapacity (samples);
    // A zero count matches no n in recall (apply never passes n of zero or less), so nothing kept
    // before the capacity change is replayed.
    count = pending = 0;
}

bool ModulationMemo::recall (const Shape& shape, int64_t n, float* target, const float* sourceSamples,
                             const float* amountSamples) const noexcept
{
    // Every fact is compared by its bits: a zero of the other sign is another input.
    if (n != count || ! sameBits (shape.k, kept.k) || ! sameBits (shape.minimum, kept.minimum)
        || ! sameBits (shape.maximum, kept.maximum) || shape.toPlain != kept.toPlain || shape.toNormalised != kept.toNormalised
        || shape.bothBipolar != kept.bothBipolar || shape.noteTarget != kept.noteTarget
        || shape.frequencyTarget != kept.frequencyTarget || shape.stepped != kept.stepped)
        return false;
    // The target is compared along with the inputs because the result depends on what the buffer
    // already held before this slot added to it.
    if (! sameThree (target, before.data(), sourceSamples, source.data(), amountSamples, amount.data(), n))
        return false;
    // On a hit the kept output replaces the target in one copy, skipping the whole conversion and
    // addition pipeline.
    std::memcpy (target, after.data(), sizeof (float) * (size_t) n);
    return true;
}

void ModulationMemo::keepInputs (const Shape& shape, int64_t n, const float* target, const float* sourceSamples,
                                 const float* amountSamples) noexcept
{
    // Count is cleared first so a memo whose result is never kept cannot pair new inputs with a
    // stale output; pending holds n until keepResult.
    count = 0;
    pending = n;
    kept = shape;
    const auto bytes = sizeof (float) * (size_t) n;
    std::memcpy (before.data(), target, bytes);
    std::memcpy (source.data(), sourceSamples, bytes);
    std::memcpy (amount.data(), amountSamples, bytes);
}

void ModulationMemo::keepResult (const float* target) noexcept
{
    // Must follow keepInputs for the same call; copying pending samples and then setting count
    // makes the kept inputs and output live for recall.
    std::memcpy (after.data(), target, sizeof (float) * (size_t) pending);
    count = pending;
}

void ModulationSlot::apply (int64_t count, const float* source, ModulationDestinationList& destinations,
                            bool bipolarSource, float factor, ModulationMemo* memo) const
{
    // A slot with no valid destination or no amount buffer returns without touching any target.
    if (count <= 0 || destinationIndex < 0 || destinationIndex >= (int) destinations.size() || amount == nullptr)
        return;

    auto& d = destinations[(size_t) destinationIndex];
    const auto len = (VectorLength) count;

    if (d.directBuffer == nullptr && (d.parameterBuffers == nullptr || d.boundParameter == nullptr))
        return;
    // amount[0] is a cheap first test; isConstantBuffer is only asked when the first sample is
    // already zero.
    if (amount[0] == 0.0f && isConstantBuffer (amount, count))
        return;
    const bool bothBipolar = bipolarSource && d.bipolar;
    // A bipolar source on a bipolar destination still adds when the source is zero, since zero
    // becomes -0.5 before scaling.
    if (! bothBipolar && source[0] == 0.0f && isConstantBuffer (source, count))
        return;

    // Only a slot that adds something asks for the target as a writer, so a target
    // nothing moved keeps its snapshot into the next block.
    float* t = d.directBuffer;
    // For a parameter target, the buffer is looked up by the destination's voice and the bound
    // parameter's index.
    if (t == nullptr)
        t = d.parameterBuffers->getBuffer ((uint64_t) d.voice, (uint64_t) d.boundParameter->index);
    if (t == nullptr)
        return;

    // A normalised target is moved in percent of its range.
    float k = d.toNormalised != nullptr ? 0.01f : factor * d.depthScale;
    // The k above ignores factor for a normalised target; otherwise a Fine destination with
    // depthScale 0.01 and factor 1 gets k = 0.01.
    Parameter* p = d.boundParameter;
    const bool valueListTarget = d.stepped && p != nullptr && p->hasValueList();

    // A value-list target's search keeps where it last stopped in the parameter, so its
    // result is not kept for another voice.
    const bool memoUsable = memo != nullptr && ! valueListTarget && count <= memo->getCapacity();
    // The shape holds every non-sample input that changes the output, so recall needs only it plus
    // the three buffers.
    const ModulationMemo::Shape shape { k, d.minimum, d.maximum, d.toPlain, d.toNormalised,
                                        bothBipolar, d.noteTarget, d.frequencyTarget, d.stepped };
    if (memoUsable)
    {
        if (memo->recall (shape, count, t, source, amount))
            return;
        memo->keepInputs (shape, count, t, source, amount);
    }

    // The addition happens in the other domain: a note target goes through mtofBuffer before it
    // and ftomBuffer after, a frequency target the reverse, and toNormalised and toPlain wrap it
    // the same way.
    if (d.noteTarget)
        mtofBuffer (t, len);
    else if (d.frequencyTarget)
        ftomBuffer (t, len);

    if (d.toNormalised != nullptr)
        d.toNormalised (d.minimum, d.maximum, t, (int) count);
    if (valueListTarget)
    {
        for (VectorLength i = 0; i < len; ++i)
        {
            // Each sample becomes the index of its nearest entry, searching from where the
            // previous sample stopped, so t now holds positions into the value list.
            p->lastNearestIndex = p->nearestValueIndex (t[i], p->lastNearestIndex);
            t[i] = p->lastNearestIndex;
        }
    }

    // One pass: each sample goes through the same steps in the same order as it would
    // in a pass a step, so it comes out the same to the bit.
    if (bothBipolar)
    {
        // Centring turns a source running 0..1 into -0.5..0.5; doubling k turns that back into a
        // full -k..k swing.
        k *= 2.0f;
        addScaledBipolar (t, source, amount, k, len);
    }
    else
    {
        addScaled (t, source, amount, k, len);
    }

    if (d.toPlain != nullptr)
        d.toPlain (d.minimum, d.maximum, t, (int) count);
    if (d.noteTarget)
        ftomBuffer (t, len);
    else if (d.frequencyTarget)
        mtofBuffer (t, len);

    if (d.stepped)
    {
        // Stepped targets land on whole numbers; for a value list these are positions.
        vectorRound (t, t, len);
        if (valueListTarget)
        {
            const float last = (float) p->valueList.size() - 1.0f;
            // Positions are clamped to 0..size-1 so interpolateTable never reads outside the list;
            // with {1, 2, 4, 8}, 4.2 rounds to 4, clamps to 3 and reads 8.
            clampToLevelInPlace (t, len, 0.0f, clampBelow);
            clampToLevelInPlace (t, len, last, clampAbove);
            vectorRound (t, t, len);
            // The table read at whole positions is the entry itself.
            interpolateTable (t, p->valueList.data(), (int) p->valueList.size(), t, len);
        }
    }

    // The final clamp uses the bound range, which for a value list is its first and last entries
    // in ascending order.
    clampInto (t, d.minimum, d.maximum, len);
    // The result is kept only after the final clamp, so a later recall reproduces the finished
    // samples.
    if (memoUsable)
        memo->keepResult (t);
}
