// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the vector primitives, the parameter conversions and the ramps on one
// 512-sample block. The "per_sample" counter is the time per element.

#include "core/math/LinearRamp.h"
#include "core/math/MathHelpers.h"
#include "core/math/Vector.h"
#include "core/params/ParameterBufferList.h"
#include "core/params/PitchParameterList.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace DorvikDSP;

namespace
{
// Every benchmark here processes this many elements per iteration, and perSample multiplies the
// iteration count by it, so changing it rescales both the items processed and the per_sample
// figure.
constexpr VectorLength blockLength = 512;

// Each runBlock call builds its own Blocks, so every benchmark starts from the same inputs and
// from a zeroed dst.
struct Blocks
{
    Blocks()
    {
        for (VectorLength i = 0; i < blockLength; ++i)
        {
            a[i] = 0.5f * std::sin (0.05f * (float) i);
            // For i from 0 to 511 this runs from 0.25 to about 1.248, whereas a swings within plus
            // or minus 0.5 and is zero at i = 0.
            b[i] = 0.25f + (float) i / (float) blockLength; // positive, for logs and powers
        }
    }

    std::vector<float> a = std::vector<float> (blockLength);
    std::vector<float> b = std::vector<float> (blockLength);
    // dst is the buffer the operations write and the one runBlock hands to DoNotOptimize, so
    // results stored anywhere else are not guarded that way.
    std::vector<float> dst = std::vector<float> (blockLength);
};

// Turns the run into a time per element: the counter holds iterations times 512 elements, kIsRate
// divides that by the elapsed time, and kInvert flips elements per second into seconds per
// element. For example, 1000 iterations in 1 ms give 512000 elements per 0.001 s, so about 1.95 ns
// per sample.
void perSample (benchmark::State& state)
{
    state.SetItemsProcessed ((int64_t) state.iterations() * blockLength);
    state.counters["per_sample"] = benchmark::Counter ((double) state.iterations() * blockLength,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <typename Operation>
void runBlock (benchmark::State& state, Operation operation)
{
    Blocks blocks;
    for (auto _ : state)
    {
        operation (blocks);
        benchmark::DoNotOptimize (blocks.dst.data());
        // DoNotOptimize on dst together with ClobberMemory makes the writes observable, so the
        // compiler cannot drop the operation as dead code.
        benchmark::ClobberMemory();
    }
    // Called after the loop, when iterations() holds the final count.
    perSample (state);
}

void BM_vectorAdd (benchmark::State& s)
{
    runBlock (s, [] (Blocks& x) { vectorAdd (x.a.data(), x.b.data(), x.dst.data(), blockLength); });
}
void BM_vectorSubtract (benchmark::State& s)
{
    runBlock (s, [] (Blocks& x) { vectorSubtract (x.a.data(), x.b.data(), x.dst.data(), blockLength); });
}
void BM_vectorMultiply (benchmark::State& s)
{
    runBlock (s, [] (Blocks& x) { vectorMultiply (x.a.data(), x.b.data(), x.dst.data(), blockLength); });
}
void BM_vectorDivide (benchmark::State& s)
{
    runBlock (s, [] (Blocks& x) { vectorDivide (x.b.data(), x.a.data(), x.dst.data(), blockLength); });
}
void BM_vectorMultiplyConstant (benchmark::State& s)
{
    runBlock (s, [] (Blocks& x) { vectorMultiplyConstant (x.a.data(), 0.7f, x.dst.data(), blockLength); });
}
void BM_vectorAddConstantInPlace (benchmark::State& s)
{
    // This works in place on dst, and nothing resets dst between iterations, so each pass adds
    // onto the previous pass's result.
    runBlock (s, [] (Blocks& x) { vectorAddConstantInPlace (1e-9f, x.dst.data(), blockLength); });
}
void BM_constantDivideByVector (benchmark::State& s)
{
    runBlock (s, [] (Blocks& x) { constantDivideByVector (x.b.data(), 1000.0f, x.dst.data(), blockLength); });
}
void BM_vectorSet (benchmark::State& s)
{
    runBlock (s, [] (Blocks& x) { vectorSet (0.5f, x.dst.data(), blockLength); });
}
void BM_vectorSlope (benchmark::State& s)
{
    runBlock (s, [] (Blocks& x) { vectorSlope (x.dst.data(), blockLength, 0.0f, 0.001f); });
}
void BM_clampToLevel (benchmark::State& s)
{
    runBlock (s, [] (Blocks& x) { clampToLevel (x.a.data(), x.dst.data(), blockLength, 0.0f, clampBelow); });
}
void BM_vectorMaxEvery (benchmark::State& s)
{
    runBlock (s, [] (Blocks& x) { vectorMaxEvery (x.a.data(), x.b.data(), x.dst.data(), blockLength); });
}
void BM_vectorMinMax (benchmark::State& s)
{
    runBlock (s, [] (Blocks& x) {
        // The two scalar results land in dst[0] and dst[1], so the same DoNotOptimize on dst
        // covers them.
        vectorMinMax (x.a.data(), blockLength, &x.dst[0], &x.dst[1]);
    });
}
void BM_vectorMaxAbs (benchmark::State& s)
{
    runBlock (s, [] (Blocks& x) { vectorMaxAbs (x.a.data(), blockLength, &x.dst[0]); });
}
void BM_vectorAbs (benchmark::State& s)
{
    runBlock (s, [] (Blocks& x) { vectorAbs (x.a.data(), x.dst.data(), blockLength); });
}
void BM_vectorSqrt (benchmark::State& s)
{
    runBlock (s, [] (Blocks& x) { vectorSqrt (x.b.data(), x.dst.data(), blockLength); });
}
void BM_vectorExp (benchmark::State& s)
{
    runBlock (s, [] (Blocks& x) { vectorExp (x.a.data(), x.dst.data(), blockLength); });
}
void BM_vectorLn (benchmark::State& s)
{
    runBlock (s, [] (Blocks& x) { vectorLn (x.b.data(), x.dst.data(), blockLength); });
}
void BM_vectorLog10 (benchmark::State& s)
{
    runBlock (s, [] (Blocks& x) { vectorLog10 (x.b.data(), x.dst.data(), blockLength); });
}
void BM_vectorSin (benchmark::State& s)
{
    runBlock (s, [] (Blocks& x) { vectorSin (x.a.data(), x.dst.data(), blockLength); });
}
void BM_vectorTanh (benchmark::State& s)
{
    runBlock (s, [] (Blocks& x) { vectorTanh (x.a.data(), x.dst.data(), blockLength); });
}
void BM_vectorRound (benchmark::State& s)
{
    runBlock (s, [] (Blocks& x) { vectorRound (x.a.data(), x.dst.data(), blockLength); });
}
void BM_vectorFrac (benchmark::State& s)
{
    runBlock (s, [] (Blocks& x) { vectorFrac (x.a.data(), x.dst.data(), blockLength); });
}
void BM_vectorPowCube (benchmark::State& s)
{
    runBlock (s, [] (Blocks& x) { vectorPow (x.b.data(), powerThreeBuffer, x.dst.data(), blockLength); });
}
void BM_vectorPowCubeRoot (benchmark::State& s)
{
    runBlock (s, [] (Blocks& x) { vectorPow (x.b.data(), powerOneThirdBuffer, x.dst.data(), blockLength); });
}
void BM_mtofBuffer (benchmark::State& s)
{
    runBlock (s, [] (Blocks& x) {
        // The conversion works on dst in place, so b is copied in first; otherwise each iteration
        // would convert its own earlier output. The copy is timed too.
        std::copy (x.b.begin(), x.b.end(), x.dst.begin());
        mtofBuffer (x.dst.data(), blockLength);
    });
}
void BM_interpolateTable (benchmark::State& s)
{
    // Positions run from 0 to 63 times 511/512, about 62.88, so every one stays below the 64-entry
    // table's last index.
    std::vector<float> positions (blockLength), table (64);
    for (VectorLength i = 0; i < blockLength; ++i)
        positions[i] = 63.0f * (float) i / (float) blockLength;
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = std::sin ((float) i);
    // positions and table are captured by reference; they stay in scope until runBlock returns.
    runBlock (s, [&] (Blocks& x) { interpolateTable (positions.data(), table.data(), 64, x.dst.data(), blockLength); });
}
void BM_msToStep (benchmark::State& s)
{
    runBlock (s, [] (Blocks& x) { msToStep (x.b.data(), x.dst.data(), blockLength, 48000.0); });
}

void BM_biquadCascade (benchmark::State& s)
{
    // Twelve coefficients for the two sections passed as 2 below, six per section.
    const float taps[] = { 0.2f, 0.4f, 0.2f, 1.0f, -0.5f, 0.3f, 0.1f, 0.2f, 0.1f, 1.0f, -0.9f, 0.25f };
    int size = 0;
    // The size is queried first so that work can be allocated before biquadInit places the filter
    // state in it. work has to outlive every call through state, which it does because it stays in
    // scope across runBlock.
    biquadGetStateSize (2, &size);
    std::vector<uint8_t> work ((size_t) size);
    IirState* state = nullptr;
    biquadInit (&state, taps, 2, nullptr, work.data());
    // The filter state carries over between iterations, so each block continues from the previous
    // block's output.
    runBlock (s, [&] (Blocks& x) { iirFilter (x.a.data(), x.dst.data(), blockLength, state); });
}

void BM_cubeToPlain (benchmark::State& s)
{
    runBlock (s, [] (Blocks& x) {
        // As with mtofBuffer, b is copied first because the conversion runs in place on dst.
        std::copy (x.b.begin(), x.b.end(), x.dst.begin());
        cubeToPlain (2.0f, 4000.0f, x.dst.data(), (int) blockLength);
    });
}

void BM_rampMoving (benchmark::State& state)
{
    LinearRamp ramp (0.0f);
    float target = 1.0f;
    for (auto _ : state)
    {
        // Whenever the ramp has no steps left, target flips between 0 and 1 and a new ramp is set,
        // so the ramp is kept in motion rather than left settled.
        if (ramp.getRemaining() == 0)
        {
            target = 1.0f - target;
            ramp.setTarget (target, 48000);
        }
        bool changed = false;
        benchmark::DoNotOptimize (ramp.render (blockLength, changed));
    }
    perSample (state);
}

void BM_rampSteady (benchmark::State& state)
{
    // No target is ever set, as the counterpart of BM_rampMoving.
    LinearRamp ramp (0.5f);
    for (auto _ : state)
    {
        bool changed = false;
        benchmark::DoNotOptimize (ramp.render (blockLength, changed));
    }
    perSample (state);
}

/** Every smoothed parameter of the product rendered and published, as the engine does per block. */
void BM_renderAllParameterRamps (benchmark::State& state)
{
    PitchParameterList list;
    ParameterBufferList buffers;
    buffers.reserveFor (list);
    int k = 0;
    for (auto _ : state)
    {
        // k modulo 189 cycles through indices 0 to 188, one parameter per iteration; for example,
        // the iteration with k = 189 uses index 0 again. The index is not checked against the
        // list's size.
        auto* p = list.getParameters()[(size_t) (k++ % 189)];
        // Parameters without a ramp are skipped, but every parameter's ramps are still rendered
        // below.
        if (auto* ramp = p->getRamp())
            ramp->setTarget (p->maximum * p->scale, 2000);
        buffers.renderRamps (list, blockLength);
    }
    // per_sample here divides by 512 per block, not by the number of parameters rendered in it.
    perSample (state);
}
} // namespace

// No iteration count or unit is given, so the library picks how many iterations each of these
// runs.
BENCHMARK (BM_vectorAdd);
BENCHMARK (BM_vectorSubtract);
BENCHMARK (BM_vectorMultiply);
BENCHMARK (BM_vectorDivide);
BENCHMARK (BM_vectorMultiplyConstant);
BENCHMARK (BM_vectorAddConstantInPlace);
BENCHMARK (BM_constantDivideByVector);
BENCHMARK (BM_vectorSet);
BENCHMARK (BM_vectorSlope);
BENCHMARK (BM_clampToLevel);
BENCHMARK (BM_vectorMaxEvery);
BENCHMARK (BM_vectorMinMax);
BENCHMARK (BM_vectorMaxAbs);
BENCHMARK (BM_vectorAbs);
BENCHMARK (BM_vectorSqrt);
BENCHMARK (BM_vectorExp);
BENCHMARK (BM_vectorLn);
BENCHMARK (BM_vectorLog10);
BENCHMARK (BM_vectorSin);
BENCHMARK (BM_vectorTanh);
BENCHMARK (BM_vectorRound);
BENCHMARK (BM_vectorFrac);
BENCHMARK (BM_vectorPowCube);
BENCHMARK (BM_vectorPowCubeRoot);
BENCHMARK (BM_mtofBuffer);
BENCHMARK (BM_interpolateTable);
BENCHMARK (BM_msToStep);
BENCHMARK (BM_biquadCascade);
BENCHMARK (BM_cubeToPlain);
BENCHMARK (BM_rampMoving);
BENCHMARK (BM_rampSteady);
BENCHMARK (BM_renderAllParameterRamps);
