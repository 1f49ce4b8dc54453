// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/PeakMeterView.h"

#include "views/LayoutMetrics.h"

#include <cmath>

float PeakMeterView::barProportion (float u) const noexcept
{
    // NaN draws an empty bar, not an undefined rectangle.
    if (std::isnan (u))
        return 0.0f;
    // In decibel mode the proportion falls as u rises: u = 100 gives 0, u = 60 gives 0.75, and u ≤
    // 33.3 saturates at 1. With topDown, 0.75 becomes −0.25, a bar covering the bottom quarter.
    if (decibelScale)
        return juce::jmin (juce::jmax ((1.0f - (u - 20.0f) / 80.0f) * 1.5f, 0.0f), 1.0f);
    // A bipolar meter keeps the sign so the bar can go either way from the centre; otherwise
    // values are clamped to 0..1.
    return bipolar ? juce::jlimit (-1.0f, 1.0f, u) : juce::jlimit (0.0f, 1.0f, u);
}

juce::Rectangle<float> PeakMeterView::columnBounds (int channel) const
{
    const auto n = channelCount();
    const auto W = getWidth();
    const auto t = getLineThickness (this);
    // Compact vertical meters use 60% of the width, centred with integer halving of the leftover.
    // For example, W = 50 in stereo with t = 1.5 gives area 30, gap 3, columns 13.5 wide at x = 10
    // and x = 26.5.
    const auto area = compact && ! horizontal ? (int) std::floor ((float) W * 0.6f) : W;
    const auto gap = 2.0f * t;
    const auto c = ((float) area - (float) (n - 1) * gap) / (float) n;
    const auto x = (c + gap) * (float) channel + (float) ((W - area) / 2);
    return { x, 0.0f, c, (float) getHeight() };
}

juce::Rectangle<float> PeakMeterView::barBounds (int channel) const
{
    const auto column = columnBounds (channel);
    const auto x = column.getX();
    const auto c = column.getWidth();
    const auto H = column.getHeight();
    auto v = barProportion (levels[channel]);

    if (horizontal)
        return { x, 0.0f, v * c, H };

    auto y0 = 0.0f;
    auto h0 = H;
    if (bipolar)
    {
        h0 = H / 2.0f;
        y0 = H / 2.0f;
        v = -v;
    }
    else if (topDown)
    {
        v = v - 1.0f;
        y0 = H;
    }

    // A negative v is drawn upward from y0. For example, bipolar with H = 100 and u = 0.5 gives
    // the rectangle from y 25 to y 50.
    if (v < 0.0f)
        return { x, y0 - h0 * std::abs (v), c, h0 * std::abs (v) };
    return { x, y0, c, h0 * v };
}

void PeakMeterView::paint (juce::Graphics& g)
{
    for (int i = 0; i < channelCount(); ++i)
    {
        const auto column = columnBounds (i);
        if (pulsing)
        {
            // The alpha swings between 0.2 and 0.6 as repaintCount advances, which happens only on
            // refreshes that repaint.
            const auto alpha = 0.2f * (std::cos ((float) repaintCount * 0.016f) + 1.0f) + 0.2f;
            g.setColour (juce::Colours::white.withAlpha (juce::jlimit (0.0f, 1.0f, alpha)));
        }
        else
        {
            g.setColour (accentColour.withAlpha ((juce::uint8) 38));
        }
        g.fillRect (column);

        g.setColour (dimmed ? accentColour.withAlpha ((juce::uint8) 102) : accentColour);
        g.fillRect (barBounds (i));
    }
}

bool PeakMeterView::refreshFromDisplayValues()
{
    // A switch between mono and stereo forces a repaint even if no value changed.
    bool changed = stereo != lastStereo;
    lastStereo = stereo;

    // With no display array, only a mode change or pulsing can trigger a repaint.
    if (displayValues != nullptr && displayValueCount > 0)
    {
        for (int i = 0; i < channelCount(); ++i)
        {
            // A slot with fewer values than bars (the engine keeps one per meter) shows
            // its last value on the remaining bars instead of reading past its end.
            const auto u = displayValues[juce::jmin (i, displayValueCount - 1)].load (std::memory_order_relaxed);
            // Any inequality counts, NaN included, so a NaN never freezes the bar.
            if (! (u == levels[i]))
            {
                levels[i] = u;
                changed = true;
            }
        }
    }

    // A pulsing meter repaints on every refresh so its background keeps animating.
    if (changed || pulsing)
    {
        ++repaintCount;
        return true;
    }
    return false;
}
