// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/LEDView.h"

void LEDView::setCount (int newCount)
{
    // Negative counts become 0. levels always keeps at least one entry; resizing keeps the
    // existing levels and adds new ones at 0.
    count = juce::jmax (0, newCount);
    levels.resize ((size_t) juce::jmax (1, count), 0.0f);
}

juce::Rectangle<float> LEDView::ledBounds (int index, int n, float width, float height) noexcept
{
    // Each LED gets a cell of height / n, and the diameter is the smaller of 60% of the width and
    // the cell, centred both ways. For example, width 10, height 40 and n = 4 give LED 1 at (2,
    // 12) with size 6 × 6.
    const auto cell = height / (float) n;
    const auto d = juce::jmin (0.6f * width, cell);
    return { (width - d) / 2.0f, (float) index * cell + (cell - d) / 2.0f, d, d };
}

juce::uint8 LEDView::alphaForLevel (float level) noexcept
{
    // An unlit LED still shows: level 0 gives alpha 0.4, or byte 102, and level 1 gives 255.
    const auto alpha = juce::jlimit (0.0f, 1.0f, 0.4f + 0.6f * level);
    return (juce::uint8) juce::roundToInt (alpha * 255.0f);
}

void LEDView::paint (juce::Graphics& g)
{
    // This also stops ledBounds from dividing by a count of zero.
    if (count < 1)
        return;

    const auto w = (float) getWidth(), h = (float) getHeight();
    // Levels are written per LED; a count larger than the list draws the missing LEDs dark.
    for (int i = 0; i < count; ++i)
    {
        const auto level = i < (int) levels.size() ? levels[(size_t) i] : 0.0f;
        g.setColour (accentColour.withAlpha (alphaForLevel (level)));
        g.fillEllipse (ledBounds (i, count, w, h));
    }
}
