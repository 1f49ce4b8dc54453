// SPDX-License-Identifier: GPL-3.0-or-later
// The scale helpers at work: the default font in each weight and the three strokes.
#include "Gallery.h"

#include "views/EmbeddedFont.h"
#include "views/LayoutMetrics.h"

namespace
{
class MetricsSample : public juce::Component
{
public:
    // The top half holds three text rows, each h / 6 high, at 0, h/6 and h/3; for h = 160 that is
    // 0, 26.7 and 53.3. Three lines follow at 0.6h, 0.73h and 0.86h, i.e. 96, 116.8 and 137.6.
    void paint (juce::Graphics& g) override
    {
        const auto w = (float) getWidth(), h = (float) getHeight();
        const EmbeddedFontWeight weights[] = { EmbeddedFontWeight::light, EmbeddedFontWeight::regular, EmbeddedFontWeight::bold };
        const char* names[] = { "LIGHT", "REGULAR", "BOLD" };
        g.setColour (juce::Colours::white);
        for (int i = 0; i < 3; ++i)
        {
            auto font = getEmbeddedFont (weights[i]);
            // Each weight takes the default font's height, so only the weight changes between
            // rows.
            font.setHeight (getDefaultFont (this).getHeight());
            g.setFont (font);
            g.drawText (juce::String (names[i]) + " Harmony 0123", juce::Rectangle<float> (0.0f, h * (float) i / 6.0f, w, h / 6.0f),
                        juce::Justification::centredLeft);
        }
        const float strokes[] = { getThinLineThickness (this), getLineThickness (this), getThickLineThickness (this) };
        g.setColour (juce::Colour (0xff00b8f8));
        for (int i = 0; i < 3; ++i)
        {
            const auto y = h * (0.6f + 0.13f * (float) i);
            g.drawLine (0.0f, y, w, y, strokes[i]);
        }
    }
};

gallery::Registrar metrics { "scale helpers", {
                                                  { "fonts and strokes", 260, 160, [] (gallery::Context&) { return std::make_unique<MetricsSample>(); } },
                                              } };
} // namespace
