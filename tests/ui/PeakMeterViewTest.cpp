// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the level meter: bars drawn upside down or off scale (a meter full at silence), misplaced stereo columns, dimming that hides the level, and a stereo meter reading past a one-value display slot.
#include "core/params/PitchSlots.h"
#include "core/processor/PitchProcessor.h"
#include "dsp/PeakMeter.h"
#include "support/ProcessorRun.h"
#include "support/SignalMeasure.h"
#include "support/TestSignals.h"
#include "support/UiHarness.h"
#include "views/PeakMeterView.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
/** Metrics whose standard stroke is exactly 1.5 pixels. */
EditorLayoutMetrics strokeOfOneAndAHalf()
{
    // Default metrics with only the line width set to 1.5. This makes strokes, and the gap between
    // stereo columns, known in pixels.
    EditorLayoutMetrics m;
    m.lineWidth = 1.5f;
    return m;
}

struct HostedMeter
{
    // Hosts the meter at w × h inside a metrics host, so it draws with these metrics.
    explicit HostedMeter (int w = 100, int h = 100) : host (strokeOfOneAndAHalf())
    {
        host.setSize (w, h);
        host.addAndMakeVisible (meter);
        meter.setBounds (0, 0, w, h);
        // The meter reads its levels straight from the two atomics in values, with a count of 2 so
        // stereo reads both.
        meter.displayValues = values.data();
        meter.displayValueCount = 2;
    }

    void show (float left, float right = 0.0f)
    {
        values[0] = left;
        values[1] = right;
        // Writes both channels, then pulls them into the meter as a timer refresh would.
        meter.refreshFromDisplayValues();
    }

    LayoutMetricsHost host;
    PeakMeterView meter;
    std::array<std::atomic<float>, 2> values {};
};

/** The level the engine's meter unit reports for a signal, as the kernel publishes it. */
float meterReading (float amplitude)
{
    // Runs 2048 samples of a 441 Hz sine at 44.1 kHz (100 samples per cycle) through the engine's
    // meter unit. Returns the level it holds for channel 0.
    PeakMeter unit;
    auto signal = SignalMeasure::sine (441.0, 44100.0, 2048, amplitude);
    unit.process (signal.data(), (int) signal.size(), 0);
    return unit.getLevel (0);
}
} // namespace

TEST (PeakMeter, DrawingCases)
{
    struct Case
    {
        const char* name;
        bool stereo, compact, bipolar, decibel, topDown, horizontal;
        float value;
        juce::Rectangle<float> bar;
    };
    // On a 100 × 100 meter, the compact mono bar is 60 px wide from x = 20. In decibel mode with
    // topDown, 100 fills the height and louder values are clamped; 80 fills 62.5 px from y = 37.5;
    // 0 is empty at the bottom. Without topDown, the decibel bar hangs from the top and runs the
    // other way: 100 is empty and 46.66 is full. Bipolar bars grow 25 px up or down from y = 50.
    const Case cases[] = {
        { "decibel top-down at 0 dBFS is full", false, true, false, true, true, false, 100.0f, { 20, 0, 60, 100 } },
        { "decibel top-down louder than full scale", false, true, false, true, true, false, 120.0f, { 20, 0, 60, 100 } },
        { "decibel top-down at -20 dBFS", false, true, false, true, true, false, 80.0f, { 20, 37.5f, 60, 62.5f } },
        { "decibel top-down at silence is empty", false, true, false, true, true, false, 0.0f, { 20, 100, 60, 0 } },
        { "decibel hanging bar at 100 is empty", false, true, false, true, false, false, 100.0f, { 20, 0, 60, 0 } },
        { "decibel hanging bar at 46.67 is full", false, true, false, true, false, false, 46.66f, { 20, 0, 60, 100 } },
        { "bipolar up from the middle", false, true, true, false, false, false, 0.5f, { 20, 25, 60, 25 } },
        { "bipolar down from the middle", false, true, true, false, false, false, -0.5f, { 20, 50, 60, 25 } },
        { "horizontal ignores compact", false, true, false, false, false, true, 0.5f, { 0, 0, 50, 100 } },
        { "wide when not compact", false, false, false, false, false, false, 0.25f, { 0, 0, 100, 25 } },
        { "stereo compact first column", true, true, false, false, false, false, 1.0f, { 20, 0, 28.5f, 100 } },
    };

    for (const auto& c : cases)
    {
        HostedMeter h;
        auto& m = h.meter;
        m.stereo = c.stereo;
        m.compact = c.compact;
        m.bipolar = c.bipolar;
        m.decibelScale = c.decibel;
        m.topDown = c.topDown;
        m.horizontal = c.horizontal;
        // The same value goes to both channels, so stereo cases draw equal bars.
        h.show (c.value, c.value);
        EXPECT_TRUE (dktest::boundsNear (m.barBounds (0), c.bar, 0.01f)) << c.name;
    }

    // Stereo compact columns split the 60 px: 20 + 28.5 = 48.5, then a 3 px gap (twice the 1.5 px
    // stroke), then 51.5 + 28.5 = 80.
    HostedMeter h;
    h.meter.stereo = true;
    EXPECT_TRUE (dktest::boundsNear (h.meter.columnBounds (1), { 51.5f, 0, 28.5f, 100 }, 0.01f));
}

TEST (PeakMeter, AVoiceMeterWithTheEditorsOptionsReadsLikeALevelMeter)
{
    struct Case
    {
        const char* name;
        float amplitude;
        float filledShare;
    };
    // At -20 dBFS, 62.5% of the 200 rows should light, which is 125 rows. The 0.02 tolerance
    // allows 4 rows either way.
    const Case cases[] = {
        { "silence", 0.0f, 0.0f },
        { "-20 dBFS", 0.1f, 0.625f },
        { "0 dBFS", 1.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        HostedMeter h (40, 200);
        auto& m = h.meter;
        // What the editor sets on the voice meters.
        m.stereo = true;
        m.decibelScale = true;
        m.topDown = true;
        const auto reading = meterReading (c.amplitude);
        h.show (reading, reading);

        // Renders the host, then counts the rows on each column's centre line whose pixel is
        // within 12 of the accent colour.
        const auto image = dktest::render (h.host);
        const auto accent = m.accentColour;
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto x = juce::roundToInt (m.columnBounds (channel).getCentreX());
            int lit = 0;
            for (int y = 0; y < 200; ++y)
                lit += dktest::coloursNear (dktest::pixel (image, x, y), accent, 12) ? 1 : 0;
            EXPECT_NEAR ((float) lit / 200.0f, c.filledShare, 0.02f) << c.name << " channel " << channel;
            if (c.filledShare > 0.0f)
            {
                // A lit bottom row, 199, shows the bar is anchored at the bottom.
                EXPECT_TRUE (dktest::pixelNear (image, x, 199, accent, 12)) << c.name << ": the bar rises from the bottom";
            }
        }
    }
}

TEST (PeakMeter, DimmingKeepsTheBackgroundAndFadesTheBar)
{
    HostedMeter h;
    h.meter.decibelScale = false;
    h.meter.dimmed = true;
    h.show (0.5f);
    // At y = 10, inside the half-height bar, alpha 0.4 over the background's 38/255 ≈ 0.149 gives
    // 1 − 0.6 × 0.851 ≈ 0.489. At y = 90, below the bar, only the background shows.
    const auto image = dktest::render (h.host);
    // The faded bar (alpha 0.4) over the background (alpha 0.15).
    EXPECT_TRUE (dktest::pixelNear (image, 50, 10, h.meter.accentColour.withAlpha (1.0f - 0.6f * (1.0f - 38.0f / 255.0f)), 6));
    EXPECT_TRUE (dktest::pixelNear (image, 50, 90, h.meter.accentColour.withAlpha ((juce::uint8) 38), 8));
    EXPECT_EQ (dktest::pixel (image, 5, 50).getAlpha(), 0) << "nothing outside the compact columns";
}

TEST (PeakMeter, RefreshReportsOnlyChangesAndAStereoMeterOfAOneValueSlotRepeatsIt)
{
    HostedMeter h;
    auto& m = h.meter;
    // The first refresh after a new value reports a change. The second sees the same value and
    // returns false.
    h.values[0] = 30.0f;
    EXPECT_TRUE (m.refreshFromDisplayValues());
    EXPECT_FALSE (m.refreshFromDisplayValues()) << "nothing changed";
    const auto count = m.repaintCount;

    m.stereo = true;
    // With one value in the slot, the stereo meter must not read values[1]; its second bar takes
    // values[0].
    m.displayValueCount = 1;
    h.values[1] = 99.0f; // lies past the slot's one value
    EXPECT_TRUE (m.refreshFromDisplayValues()) << "a change of the channel mode counts";
    EXPECT_EQ (m.levels[1], 30.0f) << "the second bar repeats the slot's only value";
    EXPECT_EQ (m.repaintCount, count + 1);

    h.values[0] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (m.refreshFromDisplayValues());
    EXPECT_TRUE (m.refreshFromDisplayValues()) << "NaN never equals itself: it keeps repainting rather than freezing";
    EXPECT_EQ (m.barBounds (0).getHeight(), 0.0f) << "and draws nothing";
}

TEST (PeakMeter, TheFirstVoicesMeterIsEmptyAtSilenceAndNearlyFullForAFullScaleVoice)
{
    struct Case
    {
        const char* name;
        double amplitude;
        float minShare, maxShare;
    };
    const Case cases[] = {
        { "silence", 0.0, 0.0f, 0.0f },
        { "full-scale voice", 1.0, 0.85f, 1.0f },
    };
    for (const auto& c : cases)
    {
        PitchProcessor processor;
        processor.getKernel().editorOpen = true;
        // One second of a voice-like 220 Hz input at 48 kHz, run through the processor in
        // 512-sample blocks.
        const auto input = dktest::voiceLike (220.0, 48000.0, 48000, 0.0, 5.5, (float) c.amplitude);
        dktest::runProcessor (processor, input, 48000.0, 512);

        constexpr int voice1Meter = PitchSlots::index (PitchSlot::Voice1Meter);
        HostedMeter h (40, 200);
        h.meter.stereo = true;
        h.meter.decibelScale = true;
        h.meter.topDown = true;
        // The meter reads the kernel's own display slot for the first voice. The slot holds one
        // value, so the stereo meter repeats it in both bars.
        h.meter.displayValues = processor.getKernel().getDisplayValues (voice1Meter);
        h.meter.displayValueCount = 1;
        h.meter.refreshFromDisplayValues();

        // The first bar's height over 200 px gives its share. Silence must give exactly 0, and a
        // full-scale voice must land between 0.85 and 1.
        const auto share = h.meter.barBounds (0).getHeight() / 200.0f;
        EXPECT_GE (share, c.minShare) << c.name << " (reading " << h.meter.levels[0] << ")";
        EXPECT_LE (share, c.maxShare) << c.name << " (reading " << h.meter.levels[0] << ")";
    }
}
