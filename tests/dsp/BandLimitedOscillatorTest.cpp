// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the oscillator's band-limited mode: aliasing far below the plain shapes', no level jumps
// where the tables hand over, one shared copy of the tables.
#include "dsp/BandLimitedTables.h"
#include "dsp/Oscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <thread>
#include <vector>

using namespace DorvikDSP;

namespace
{
constexpr double rate = 48000.0;

/** count samples of a shape from the oscillator's own phasor at a constant frequency. */
std::vector<float> render (int shape, bool bandLimited, float frequency, int count, int skip = 4800)
{
    Oscillator osc;
    osc.prepare (1, rate);
    osc.shape = shape;
    osc.setBandLimited (bandLimited);
    OscillatorParameters p;
    p.externalPhase = false;
    p.frequency.setConstant (frequency);
    std::vector<float> out ((size_t) (skip + count));
    for (int start = 0; start < (int) out.size(); start += 512)
    {
        const auto n = std::min (512, (int) out.size() - start);
        osc.process (out.data() + start, n, 0, &p);
    }
    return { out.begin() + skip, out.end() };
}

double power (const std::vector<float>& x, double frequency)
{
    std::complex<double> sum;
    for (size_t i = 0; i < x.size(); ++i)
        sum += (double) x[i] * std::polar (1.0, -2.0 * 3.14159265358979 * frequency * (double) i / rate);
    return std::norm (sum) / ((double) x.size() * (double) x.size());
}

/** A 5 kHz wave at 48 kHz repeats every 48 samples: all of its energy, aliases included, lies
    on multiples of 1 kHz. Those that are not multiples of 5 kHz are aliases. */
double aliasToSignalDb (const std::vector<float>& x)
{
    double alias = 0.0, signal = 0.0;
    for (int k = 1; k < 24; ++k)
        (k % 5 == 0 ? signal : alias) += power (x, 1000.0 * k);
    return 10.0 * std::log10 (alias / signal);
}

double rms (const std::vector<float>& x)
{
    double s = 0.0;
    for (auto v : x)
        s += (double) v * v;
    return std::sqrt (s / (double) x.size());
}
} // namespace

TEST (BandLimitedOscillator, AliasesAtLeastFortyDecibelsBelowThePlainShapes)
{
    for (auto shape : { (int) Oscillator::risingSaw, (int) Oscillator::square, (int) Oscillator::triangle })
    {
        const auto plain = aliasToSignalDb (render (shape, false, 5000.0f, 4800));
        const auto limited = aliasToSignalDb (render (shape, true, 5000.0f, 4800));
        EXPECT_LT (limited, plain - 40.0) << "shape " << shape << ": plain " << plain << " dB, band-limited " << limited << " dB";
    }
}

TEST (BandLimitedOscillator, KeepsTheFundamentalAndTheShape)
{
    // At 5 kHz only harmonics below the Nyquist frequency are left, at their plain levels.
    for (auto shape : { (int) Oscillator::risingSaw, (int) Oscillator::square })
    {
        const auto plain = render (shape, false, 5000.0f, 4800);
        const auto limited = render (shape, true, 5000.0f, 4800);
        EXPECT_NEAR (10.0 * std::log10 (power (limited, 5000.0) / power (plain, 5000.0)), 0.0, 0.5) << shape;
    }

    // Low notes keep nearly all their harmonics and follow the plain wave, polarity included.
    for (auto shape : { (int) Oscillator::risingSaw, (int) Oscillator::square, (int) Oscillator::fallingRamp, (int) Oscillator::triangle })
    {
        const auto plain = render (shape, false, 93.75f, 4096, 0);
        const auto limited = render (shape, true, 93.75f, 4096, 0);
        double dot = 0.0;
        for (size_t i = 0; i < plain.size(); ++i)
            dot += (double) plain[i] * limited[i];
        EXPECT_GT (dot / (rms (plain) * rms (limited) * (double) plain.size()), 0.98) << shape;
    }
}

TEST (BandLimitedOscillator, LevelIsContinuousWhereTheTablesHandOver)
{
    const auto& tables = BandLimitedTables::get();
    for (int level : { 1, 100, 367, 600, 700, 733 })
    {
        const auto f = BandLimitedTables::levelFrequency (level);
        for (auto wave : { BandLimitedTables::sawWave, BandLimitedTables::triangleWave })
            for (float phase = 0.0f; phase < 1.0f; phase += 0.0371f)
                EXPECT_NEAR (tables.read (wave, phase, f * (1.0 - 1.0e-9)), tables.read (wave, phase, f * (1.0 + 1.0e-9)), 1.0e-4f)
                    << "level " << level << " phase " << phase;

        // Fewer harmonics as the frequency rises, never more.
        EXPECT_LE (BandLimitedTables::harmonicsOfLevel (level), BandLimitedTables::harmonicsOfLevel (level - 1));
        EXPECT_LT ((double) BandLimitedTables::harmonicsOfLevel (level) * BandLimitedTables::levelFrequency (level + 1), 0.5);
    }

    // A slow sweep: the level of consecutive cycles moves smoothly.
    Oscillator osc;
    osc.prepare (1, rate);
    osc.shape = Oscillator::risingSaw;
    osc.setBandLimited (true);
    OscillatorParameters p;
    p.externalPhase = false;
    std::vector<float> frequency (480), out (480);
    p.frequency.setBuffer (frequency.data());
    double lastRms = -1.0;
    double f = 2000.0;
    for (int block = 0; block < 400; ++block)
    {
        for (auto& v : frequency)
            v = (float) (f *= 1.0000035);
        osc.process (out.data(), (int) out.size(), 0, &p);
        const auto r = rms (out);
        if (block > 2 && lastRms > 0.0)
        {
            EXPECT_LT (std::abs (20.0 * std::log10 (r / lastRms)), 0.25) << "at " << f << " Hz";
        }
        lastRms = r;
    }
}

TEST (BandLimitedOscillator, EveryOscillatorSharesOneCopyOfTheTables)
{
    const BandLimitedTables* seen[2] = {};
    std::thread a ([&] { seen[0] = &BandLimitedTables::get(); });
    std::thread b ([&] { seen[1] = &BandLimitedTables::get(); });
    a.join();
    b.join();
    EXPECT_EQ (seen[0], seen[1]);
    EXPECT_EQ (seen[0]->table (BandLimitedTables::sawWave, 5), BandLimitedTables::get().table (BandLimitedTables::sawWave, 5));
}
