// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the slider look: value texts read past their label list, bars and knobs drawn in
// the wrong place or colour, display values drawn while dimmed, caches rebuilt on every
// repaint, and knob icons that divide by zero.
#include "support/UiHarness.h"
#include "core/params/Parameter.h"
#include "views/CustomSlider.h"
#include "views/SliderLookAndFeel.h"

#include <gtest/gtest.h>

using namespace dktest;

namespace
{
const juce::Colour accent (0xff00b8f8);
const juce::Colour halvedAccent (0xff005c7c);

bool rgbNear (juce::Colour a, juce::Colour b, int tolerance = 12)
{
    return coloursNear (a.withAlpha ((juce::uint8) 255), b.withAlpha ((juce::uint8) 255), tolerance);
}

struct SliderFixture
{
    SliderFixture (juce::Slider::SliderStyle style, int w, int h, double value, float editorHeight = 590.0f)
    {
        slider.setSliderStyle (style);
        slider.setRange (0.0, 1.0);
        slider.setValue (value, juce::dontSendNotification);
        slider.setLookAndFeel (&laf);
        slider.setSize (w, h);
        hosted = std::make_unique<HostedComponent> (slider, editorHeight);
    }
    ~SliderFixture()
    {
        hosted.reset();
        slider.setLookAndFeel (nullptr);
    }

    SliderLookAndFeel laf;
    CustomSlider slider;
    std::unique_ptr<HostedComponent> hosted;
};

bool allFinite (const juce::Path& p)
{
    const auto b = p.getBounds();
    return std::isfinite (b.getX()) && std::isfinite (b.getY()) && std::isfinite (b.getWidth()) && std::isfinite (b.getHeight());
}

float yAtPoint (const juce::Path& p, int index)
{
    int i = 0;
    for (juce::Path::Iterator it (p); it.next();)
        if (i++ == index)
            return it.y1;
    return std::nanf ("");
}
} // namespace

TEST (SliderLookAndFeel, ValueTextPrecedenceAndLabelsHeldInsideTheList)
{
    SliderLookAndFeel laf;
    Parameter gain (0, "Gain", 0.0f, 10.0f, 0.0f, {}, 1.0f);
    laf.parameter = &gain;
    EXPECT_EQ (laf.getValueText (3.0), gain.getText (3.0f));
    EXPECT_FALSE (laf.getValueText (3.0).empty());

    laf.valueLabels = { "LOW", "MID", "HIGH" };
    const struct
    {
        double value;
        const char* shown;
    } cases[] = { { 0.0, "LOW" }, { 1.9, "MID" }, { 2.7, "HIGH" }, { 3.0, "HIGH" }, { 250.0, "HIGH" }, { -1.0, "LOW" }, { std::nan (""), "LOW" } };
    for (const auto& c : cases)
        EXPECT_EQ (laf.getValueText (c.value), c.shown) << c.value;

    laf.fixedText = "AUTO";
    EXPECT_EQ (laf.getValueText (2.0), "AUTO");
    laf.parameter = nullptr;
    laf.valueLabels.clear();
    laf.fixedText = {};
    EXPECT_EQ (laf.getValueText (2.0), "");
}

TEST (SliderLookAndFeel, BarTextSitsBesideTheBarEnd)
{
    const struct
    {
        bool horizontal;
        float p;
        juce::Rectangle<int> box;
    } cases[] = {
        { false, 100.0f, { 0, 80, 40, 20 } }, // above the top of a vertical bar
        { false, 10.0f, { 0, 10, 40, 20 } },  // near the top: below the position, inside the bar
        { true, 150.0f, { 110, 0, 40, 30 } }, // left of a horizontal bar's end
        { true, 30.0f, { 30, 0, 40, 30 } },   // a short bar: right of its end
    };
    for (const auto& c : cases)
        EXPECT_EQ (SliderLookAndFeel::linearTextBox (c.horizontal, c.p, 0, 40, 30, 20.0f, 20.0f), c.box)
            << c.horizontal << " " << c.p;
}

TEST (SliderLookAndFeel, VerticalBarFillsBelowTheValueAndShowsTheDisplayValue)
{
    SliderFixture f (juce::Slider::LinearVertical, 40, 200, 0.5);
    auto image = render (f.slider);
    // Below the value: the gradient; above it: nothing.
    EXPECT_TRUE (rgbNear (pixel (image, 6, 150), accent));
    EXPECT_GT (pixel (image, 6, 150).getAlpha(), 150);
    EXPECT_EQ (pixel (image, 6, 40).getAlpha(), 0);

    // Modulated up to 0.8: a thin halved bar from the value to the modulated position.
    f.laf.displayActive = true;
    f.laf.displayValue = 0.8f;
    f.laf.clearPaths();
    image = render (f.slider);
    EXPECT_TRUE (pixelNear (image, 20, 60, halvedAccent, 6));
    EXPECT_EQ (pixel (image, 6, 60).getAlpha(), 0);

    // Dimmed: fainter, and no display bar.
    f.laf.dimmed = true;
    f.laf.clearPaths();
    image = render (f.slider);
    EXPECT_EQ (pixel (image, 20, 60).getAlpha(), 0);
    EXPECT_LT (pixel (image, 6, 150).getAlpha(), 110);
    EXPECT_GT (pixel (image, 6, 150).getAlpha(), 10);
}

TEST (SliderLookAndFeel, BipolarBarsGrowFromTheCentreWithoutText)
{
    // At the centre value: no bar, only the marker.
    SliderFixture f (juce::Slider::LinearHorizontal, 200, 40, 0.5);
    f.laf.bipolar = true;
    auto image = render (f.slider);
    EXPECT_EQ (pixel (image, 60, 20).getAlpha(), 0);
    EXPECT_EQ (pixel (image, 140, 20).getAlpha(), 0);
    EXPECT_TRUE (pixelNear (image, 100, 20, juce::Colours::white, 8));

    // Left of the centre: the bar spans from the value to the centre.
    f.slider.setValue (0.25, juce::dontSendNotification);
    image = render (f.slider);
    EXPECT_GT (pixel (image, 75, 30).getAlpha(), 100);
    EXPECT_EQ (pixel (image, 140, 30).getAlpha(), 0);

    // A bipolar vertical bar shows no text: nothing white inside its outline.
    SliderFixture v (juce::Slider::LinearVertical, 40, 200, 0.5);
    v.laf.bipolar = true;
    image = render (v.slider);
    EXPECT_EQ (countPixels (image, { 3, 3, 34, 194 }, [] (juce::Colour c) { return c.getAlpha() > 100 && c.getSaturation() < 0.2f; }), 0);
}

TEST (SliderLookAndFeel, KnobCachesItsPathsUntilValueOrBoundsChange)
{
    SliderFixture f (juce::Slider::RotaryHorizontalVerticalDrag, 100, 100, 0.3);
    f.laf.displayActive = true;
    f.laf.displayValue = 0.6f;
    render (f.slider);
    ASSERT_FALSE (f.laf.valuePath.isEmpty());
    ASSERT_FALSE (f.laf.displayPath.isEmpty());

    // A marker in the cache survives a repaint with nothing changed...
    f.laf.valuePath.addRectangle (-5.0f, -5.0f, 1.0f, 1.0f);
    const auto marked = f.laf.valuePath.getBounds();
    render (f.slider);
    EXPECT_EQ (f.laf.valuePath.getBounds(), marked);

    // ...and a one-pixel change of the bounds rebuilds the paths.
    f.slider.setSize (101, 100);
    render (f.slider);
    EXPECT_GT (f.laf.valuePath.getBounds().getX(), 0.0f);

    f.laf.valuePath.addRectangle (-5.0f, -5.0f, 1.0f, 1.0f);
    f.slider.setValue (0.31, juce::dontSendNotification);
    render (f.slider);
    EXPECT_GT (f.laf.valuePath.getBounds().getX(), 0.0f);
}

TEST (SliderLookAndFeel, KnobGapIsCentredOnItsDot)
{
    // theta = start + 0.5 (end - start).
    const struct
    {
        float start, end;
        juce::Point<int> gap, ring;
    } cases[] = {
        { 0.25f * juce::MathConstants<float>::pi, 1.75f * juce::MathConstants<float>::pi, { 0, 1 }, { 0, -1 } }, // straight down
        { 0.0f, juce::MathConstants<float>::pi, { 1, 0 }, { -1, 0 } },                                           // right
    };
    for (const auto& c : cases)
    {
        SliderFixture f (juce::Slider::RotaryHorizontalVerticalDrag, 100, 100, 0.5);
        f.slider.setRotaryParameters (c.start, c.end, true);
        f.laf.fixedText = " ";
        const auto image = render (f.slider);
        const auto R1 = 50.0f - getThickLineThickness (&f.slider);
        const auto at = [&] (juce::Point<int> dir, float radius) { return pixel (image, (int) std::round (50.0f + (float) dir.x * radius), (int) std::round (50.0f + (float) dir.y * radius)); };
        EXPECT_LT (at (c.gap, R1).getAlpha(), 40) << "the gap lies towards the value";
        EXPECT_TRUE (rgbNear (at (c.ring, R1), accent)) << "the ring is opposite";
        EXPECT_GT (at (c.ring, R1).getAlpha(), 150);
        // The dot sits inside the ring towards the value.
        const auto d = 0.18f * R1;
        EXPECT_GT (at (c.gap, R1 - 2.0f * d).getAlpha(), 100);
    }
}

TEST (SliderLookAndFeel, KnobDisplayArcOnlyWhileNotDimmed)
{
    SliderFixture f (juce::Slider::RotaryHorizontalVerticalDrag, 100, 100, 0.0);
    f.slider.setRotaryParameters (0.0f, juce::MathConstants<float>::pi, true);
    f.laf.fixedText = " ";
    f.laf.displayActive = true;
    f.laf.displayValue = 0.5f; // from straight up to the right
    const auto R2 = 50.0f - 0.4f * getThickLineThickness (&f.slider);
    const auto probe = juce::Point<int> ((int) std::round (50.0f + R2 * 0.7071f), (int) std::round (50.0f - R2 * 0.7071f));
    auto image = render (f.slider);
    EXPECT_TRUE (pixelNear (image, probe.x, probe.y, halvedAccent, 10));

    f.laf.dimmed = true;
    f.laf.clearPaths();
    image = render (f.slider);
    EXPECT_FALSE (rgbNear (pixel (image, probe.x, probe.y), halvedAccent, 10) && pixel (image, probe.x, probe.y).getAlpha() > 200);
}

TEST (SliderLookAndFeel, ShapeIconFlattensAndStaysFiniteAtItsPole)
{
    // At 0 the bell is pointed: its two middle points meet at the centre.
    auto pointed = SliderLookAndFeel::makeShapeIcon (0.0f, 0.0f, 0.0f, 120.0f, 100.0f);
    EXPECT_NEAR (pointed.getBounds().getWidth(), 40.0f, 0.01f); // feet at +-width / 6
    // At 100 the top is flat over about +-0.139 of the width.
    auto flat = SliderLookAndFeel::makeShapeIcon (100.0f, 0.0f, 0.0f, 120.0f, 100.0f);
    EXPECT_NEAR (flat.getBounds().getWidth(), 40.0f, 0.01f);
    int topPoints = 0;
    float topLeft = 1.0e9f, topRight = -1.0e9f;
    for (juce::Path::Iterator it (flat); it.next();)
        if (std::abs (it.y1 - flat.getBounds().getY()) < 0.5f)
        {
            ++topPoints;
            topLeft = juce::jmin (topLeft, it.x1);
            topRight = juce::jmax (topRight, it.x1);
        }
    EXPECT_GE (topPoints, 2);
    EXPECT_NEAR ((topRight - topLeft) / 2.0f, 0.139f * 120.0f, 0.6f);

    // The divisor vanishes at -20: the icon stays finite and within the knob.
    for (float v : { -20.0f, -19.999f, -30.0f })
    {
        const auto p = SliderLookAndFeel::makeShapeIcon (v, 0.0f, 0.0f, 120.0f, 100.0f);
        ASSERT_TRUE (allFinite (p)) << v;
        EXPECT_TRUE (juce::Rectangle<float> (0.0f, 0.0f, 120.0f, 100.0f).expanded (0.5f).contains (p.getBounds())) << v;
    }
}

TEST (SliderLookAndFeel, WarmthCurveStaysFiniteWhereItsGainIsZero)
{
    const auto p = SliderLookAndFeel::makeWarmthIcon (-0.2f, 0.0f, 0.0f, 100.0f, 100.0f);
    ASSERT_TRUE (allFinite (p));
    // The limit of no saturation: a straight line over +-0.15 of the size.
    EXPECT_TRUE (boundsNear (p.getBounds(), { 35.0f, 35.0f, 30.0f, 30.0f }, 0.1f)) << p.getBounds().toString();

    const auto strong = SliderLookAndFeel::makeWarmthIcon (100.0f, 0.0f, 0.0f, 100.0f, 100.0f);
    EXPECT_TRUE (boundsNear (strong.getBounds(), { 35.0f, 35.0f, 30.0f, 30.0f }, 0.1f));
    // Saturated: a quarter of the way in, the curve is almost at its top.
    EXPECT_LT (yAtPoint (strong, 30), 36.0f);
}

TEST (SliderLookAndFeel, WaveformIconMorphsThroughItsShapes)
{
    constexpr float W = 100.0f, H = 100.0f, A = 16.0f, Ym = 50.0f;
    bool duty = false;
    EXPECT_EQ (SliderLookAndFeel::parseWaveformShapes ("waveform", duty), (std::vector<int> { 1, 2, 3, 4 }));
    EXPECT_FALSE (duty);
    EXPECT_EQ (SliderLookAndFeel::parseWaveformShapes ("waveform|sin|saw", duty), (std::vector<int> { 1, 3 }));
    EXPECT_TRUE (SliderLookAndFeel::parseWaveformShapes ("waveform|duty", duty).empty());
    EXPECT_TRUE (duty);

    // Point 10 lies a quarter through the period.
    const std::vector<int> sinSaw { 1, 3 };
    EXPECT_NEAR (yAtPoint (SliderLookAndFeel::makeWaveformIcon (0.0f, W, H, sinSaw, false), 10), Ym - A, 1.0e-3f);
    EXPECT_NEAR (yAtPoint (SliderLookAndFeel::makeWaveformIcon (1.0f, W, H, sinSaw, false), 10), Ym - A * 0.5f, 1.0e-3f);
    EXPECT_NEAR (yAtPoint (SliderLookAndFeel::makeWaveformIcon (0.5f, W, H, sinSaw, false), 10), Ym - A * 0.75f, 1.0e-3f);

    // Sine to square over two thirds, then the square narrows to a duty of 0.15.
    const std::vector<int> sinSqr { 1, 4 };
    const auto narrow = SliderLookAndFeel::makeWaveformIcon (1.0f, W, H, sinSqr, true);
    EXPECT_NEAR (yAtPoint (narrow, 5), Ym - A, 1.0e-3f); // w = 0.125, inside the duty
    EXPECT_NEAR (yAtPoint (narrow, 8), Ym + A, 1.0e-3f); // w = 0.2, past it
    EXPECT_NEAR (yAtPoint (narrow, 0), Ym, 1.0e-3f);
    EXPECT_NEAR (yAtPoint (narrow, 40), Ym, 1.0e-3f);
    const auto square = SliderLookAndFeel::makeWaveformIcon (2.0f / 3.0f, W, H, sinSqr, true);
    EXPECT_NEAR (yAtPoint (square, 18), Ym - A, 1.0e-3f); // w = 0.45, duty still 0.5

    // Without shapes ("waveform|duty") the icon is finite: the flat middle line.
    const auto none = SliderLookAndFeel::makeWaveformIcon (0.7f, W, H, {}, true);
    ASSERT_TRUE (allFinite (none));
    EXPECT_FLOAT_EQ (none.getBounds().getHeight(), 0.0f);

    // 41 points from 0.34 to 0.66 of the width.
    EXPECT_TRUE (boundsNear (juce::Rectangle<float> (none.getBounds().getX(), 0, none.getBounds().getWidth(), 1),
                             { 34.0f, 0, 32.0f, 1 }, 1.0e-3f));
}

TEST (SliderLookAndFeel, KnobIconReplacesTheText)
{
    SliderFixture f (juce::Slider::RotaryHorizontalVerticalDrag, 100, 100, 0.5);
    f.laf.showsIcon = true;
    f.laf.iconName = "doublefilter";
    f.laf.fixedText = "TEXT";
    render (f.slider);
    EXPECT_TRUE (boundsNear (f.laf.iconPath.getBounds(), SliderLookAndFeel::makeDoubleFilterIcon (0.5f, 100.0f, 100.0f).getBounds()));
    f.laf.iconName = "nothing";
    f.laf.clearPaths();
    render (f.slider);
    EXPECT_TRUE (f.laf.iconPath.isEmpty());
}

TEST (SliderLookAndFeel, IconCurvesKeepTheirLastPoint)
{
    // Curves stepped by accumulating a float fraction can stop one point short of the end.
    const auto count = [] (const juce::Path& p) {
        int n = 0;
        for (juce::Path::Iterator it (p); it.next();)
            ++n;
        return n;
    };
    for (float v : { 0.0f, 33.3f, 100.0f })
    {
        EXPECT_EQ (count (SliderLookAndFeel::makeShapeIcon (v, 0, 0, 90, 90)), 41) << v;
        EXPECT_EQ (count (SliderLookAndFeel::makeWarmthIcon (v, 0, 0, 90, 90)), 41) << v;
    }
    for (float v : { 0.0f, 0.1f, 0.7f, 1.0f })
        EXPECT_EQ (count (SliderLookAndFeel::makeWaveformIcon (v, 90, 90, { 1, 2, 3, 4 }, false)), 41) << v;

    // The warmth curve ends where it began, mirrored: at +-0.15 of the size.
    const auto warmth = SliderLookAndFeel::makeWarmthIcon (50.0f, 0, 0, 100, 100);
    EXPECT_NEAR (warmth.getCurrentPosition().x, 65.0f, 1.0e-3f);
    EXPECT_NEAR (warmth.getCurrentPosition().y, 35.0f, 1.0e-3f);
}
