// SPDX-License-Identifier: GPL-3.0-or-later
// The slider look on the custom slider: bars, bipolar bars, knobs, display values, icons.
#include "Gallery.h"
#include "WithLook.h"

#include "views/CustomSlider.h"
#include "views/SliderLookAndFeel.h"

namespace
{
// Everything a slider entry can vary. The defaults describe a vertical 0..1 slider at 0.5 with no
// display, icon or labels.
struct Options
{
    juce::Slider::SliderStyle style = juce::Slider::LinearVertical;
    double min = 0.0, max = 1.0, value = 0.5;
    bool dimmed = false, bipolar = false, display = false, icon = false;
    float displayValue = 0.0f;
    std::string iconName;
    juce::String fixedText;
    std::vector<std::string> labels;
};

gallery::Entry slider (juce::String name, int w, int h, Options o)
{
    // o is captured by copy into the entry and again into the setup lambda, so each build applies
    // the same settings.
    return { name, w, h,
             [o] (gallery::Context&) {
                 // The setup lambda receives the look-and-feel and the slider: slider settings go
                 // on s and appearance flags on l.
                 return gallery::makeWithLook<SliderLookAndFeel, CustomSlider> (
                     [o] (SliderLookAndFeel& l, CustomSlider& s) {
                         s.setSliderStyle (o.style);
                         // setRange comes before setValue because JUCE limits a slider's value to
                         // its current range. The default JUCE range is 0 to 10, so for "icon
                         // shape 100" setting the value first would clamp it to 10.
                         s.setRange (o.min, o.max);
                         // dontSendNotification sets the value without calling listeners.
                         s.setValue (o.value, juce::dontSendNotification);
                         l.dimmed = o.dimmed;
                         l.bipolar = o.bipolar;
                         l.displayActive = o.display;
                         l.displayValue = o.displayValue;
                         l.showsIcon = o.icon;
                         l.iconName = o.iconName;
                         l.fixedText = o.fixedText;
                         l.valueLabels = o.labels;
                     });
             } };
}

// Presets for the three styles, each taking only a starting value; every other field keeps its
// default.
Options vertical (double v)
{
    Options o;
    o.value = v;
    return o;
}
Options horizontal (double v)
{
    Options o;
    o.style = juce::Slider::LinearHorizontal;
    o.value = v;
    return o;
}
Options knob (double v)
{
    Options o;
    o.style = juce::Slider::RotaryHorizontalVerticalDrag;
    o.value = v;
    return o;
}
// Takes the preset by value, lets f edit the copy and returns it, so each entry states only the
// fields it changes.
template <typename F>
Options with (Options o, F f)
{
    f (o);
    return o;
}

// Where a with lambda sets min, max or value, it overrides the preset. "horizontal" starts from
// 0.7 but ends at 1.6 in 0..2 with three labels. The shape and warmth knobs raise max to 100, so
// their values of 10 or 100 lie in range.
gallery::Registrar sliders { "slider look", {
                                                slider ("vertical", 36, 150, with (vertical (0.6), [] (auto& o) { o.fixedText = "-6.0dB"; })),
                                                slider ("vertical near top", 36, 150, with (vertical (0.97), [] (auto& o) { o.fixedText = "97%"; })),
                                                slider ("vertical with display", 36, 150, with (vertical (0.4), [] (auto& o) { o.display = true; o.displayValue = 0.75f; o.fixedText = "40%"; })),
                                                slider ("vertical dimmed", 36, 150, with (vertical (0.6), [] (auto& o) { o.dimmed = true; o.display = true; o.displayValue = 0.8f; o.fixedText = "60%"; })),
                                                slider ("vertical bipolar", 36, 150, with (vertical (0.6), [] (auto& o) { o.bipolar = true; })),
                                                slider ("horizontal", 180, 26, with (horizontal (0.7), [] (auto& o) { o.labels = { "A", "B", "C" }; o.min = 0; o.max = 2; o.value = 1.6; })),
                                                slider ("horizontal short", 180, 26, with (horizontal (0.08), [] (auto& o) { o.fixedText = "8%"; })),
                                                slider ("horizontal with display", 180, 26, with (horizontal (0.3), [] (auto& o) { o.display = true; o.displayValue = 0.6f; o.fixedText = "30%"; })),
                                                slider ("pan left", 180, 26, with (horizontal (0.25), [] (auto& o) { o.bipolar = true; })),
                                                slider ("pan centre", 180, 26, with (horizontal (0.5), [] (auto& o) { o.bipolar = true; })),
                                                slider ("pan right dimmed", 180, 26, with (horizontal (0.85), [] (auto& o) { o.bipolar = true; o.dimmed = true; })),
                                                slider ("knob", 70, 70, with (knob (0.3), [] (auto& o) { o.fixedText = "250ms"; })),
                                                slider ("knob with display arc", 70, 70, with (knob (0.3), [] (auto& o) { o.display = true; o.displayValue = 0.7f; o.fixedText = "30%"; })),
                                                slider ("knob display below value", 70, 70, with (knob (0.7), [] (auto& o) { o.display = true; o.displayValue = 0.2f; o.fixedText = "70%"; })),
                                                slider ("knob dimmed", 70, 70, with (knob (0.6), [] (auto& o) { o.dimmed = true; o.display = true; o.displayValue = 0.9f; o.fixedText = "60%"; })),
                                                slider ("icon doublefilter 0.2", 70, 70, with (knob (0.2), [] (auto& o) { o.icon = true; o.iconName = "doublefilter"; })),
                                                slider ("icon doublefilter 0.8", 70, 70, with (knob (0.8), [] (auto& o) { o.icon = true; o.iconName = "doublefilter"; })),
                                                slider ("icon shape 0", 70, 70, with (knob (0.0), [] (auto& o) { o.max = 100; o.icon = true; o.iconName = "shape"; })),
                                                slider ("icon shape 100", 70, 70, with (knob (100.0), [] (auto& o) { o.max = 100; o.icon = true; o.iconName = "shape"; })),
                                                slider ("icon warmth 10", 70, 70, with (knob (10.0), [] (auto& o) { o.max = 100; o.icon = true; o.iconName = "warmth"; })),
                                                slider ("icon warmth 100", 70, 70, with (knob (100.0), [] (auto& o) { o.max = 100; o.icon = true; o.iconName = "warmth"; })),
                                                slider ("icon waveform 0", 70, 70, with (knob (0.0), [] (auto& o) { o.icon = true; o.iconName = "waveform"; })),
                                                slider ("icon waveform 0.5", 70, 70, with (knob (0.5), [] (auto& o) { o.icon = true; o.iconName = "waveform"; })),
                                                slider ("icon sin-sqr-duty 0.9", 70, 70, with (knob (0.9), [] (auto& o) { o.icon = true; o.iconName = "waveform|sin|sqr|duty"; })),
                                            } };
} // namespace
