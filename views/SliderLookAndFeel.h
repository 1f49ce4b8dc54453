// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "views/CommonLookAndFeel.h"

#include <string>
#include <vector>

/** Draws the parameter sliders: vertical and horizontal bars (gradient-filled blocks) and
    rotary knobs (a ring with a gap and a dot that turn with the value). Both show the value
    text; a knob may show a small parameter icon instead. While the parameter is modulated
    the kernel's display value is drawn as a second, darker bar or arc.

    The bar, icon and display paths are a cache: rebuilt only when the slider's value or
    bounds change, or when the container empties them after writing a new display value. */
class SliderLookAndFeel : public CommonLookAndFeel
{
public:
    SliderLookAndFeel() = default;

    juce::String fixedText;               ///< when not empty, the value text is always this
    std::vector<std::string> valueLabels; ///< names of the integer values 0, 1, 2, ...
    bool showsIcon = false;               ///< a knob shows the icon named by iconName instead of its text
    bool bipolar = false;                 ///< a horizontal bar grows from the centre and shows a marker, no text
    std::string iconName;                 ///< "doublefilter", "shape", "warmth" or "waveform|..."
    float cachedValue = 0.0f;
    bool displayActive = false; ///< a display value is to be drawn (written by the container)
    float displayValue = 0.0f;  ///< the modulated position, 0..1 of the travel (written by the container)
    int cachedX = 0, cachedY = 0, cachedWidth = 0, cachedHeight = 0;
    juce::Path valuePath;   ///< the bar, or the knob's ring and dot
    juce::Path iconPath;    ///< the knob's icon
    juce::Path displayPath; ///< the display-value bar or arc

    // The same fields under the names the containers use.
    bool& horizontal = bipolar;
    bool& showsParameterIcon = showsIcon;

    /** Empties the three cached paths (after a new display value). */
    void clearPaths()
    {
        valuePath.clear();
        iconPath.clear();
        displayPath.clear();
    }

    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    /** The value text: fixedText, else the value label at the value's integer part (held
        inside the list), else the parameter's text for the value, else empty. */
    std::string getValueText (juce::Slider&) const;
    std::string getValueText (double value) const;

    void drawParameterIcon (juce::Graphics&, int x, int y, int width, int height, juce::Slider&);
    void drawWaveformIcon (int width, int height, juce::Slider&, const std::vector<int>& shapes, bool duty);

    /** The box of a bar's value text. f0 is the default font height, f the text's. */
    static juce::Rectangle<int> linearTextBox (bool horizontalBar, float sliderPos, int y, int width, int height,
                                               float f0, float f);

    /** The icon paths, for a value v in a box, built fresh (for tests and other users). */
    static juce::Path makeDoubleFilterIcon (float v, float width, float height);
    static juce::Path makeShapeIcon (float v, float x, float y, float width, float height);
    static juce::Path makeWarmthIcon (float v, float x, float y, float width, float height);
    static juce::Path makeWaveformIcon (float v, float width, float height, const std::vector<int>& shapes, bool duty);

    /** The shape list a "waveform" icon name selects, and whether it narrows a square. */
    static std::vector<int> parseWaveformShapes (const std::string& name, bool& duty);

private:
    /** True (and the paths emptied) when the value or bounds differ from the last drawing. */
    bool updateCache (float value, int x, int y, int width, int height);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderLookAndFeel)
};
