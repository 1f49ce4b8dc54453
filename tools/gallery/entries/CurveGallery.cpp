// SPDX-License-Identifier: GPL-3.0-or-later
// The response curves (unipolar and bipolar, bent, modulated, with feedback dots), the envelope outline and the XY pads.
#include "Gallery.h"

#include "views/ADSRShape.h"
#include "views/SimpleCurveView.h"
#include "views/XYControlView.h"

#include <array>

namespace
{
/** A curve with a bend of its own in place of a parameter, and its own feedback values. */
class SampleCurve : public SimpleCurveView
{
public:
    // The curve has its own parameter with range -0.98 to 0.98, starting at the bend, and
    // hostParameter points at it. At most values.size() dots are copied. A nonzero modulated value
    // is stored normalised: 0.3 becomes (0.3 + 0.98) / 1.96, about 0.653. displayValues is set
    // only in that case, and refreshFromDisplayValues runs last so the view starts from these
    // values.
    SampleCurve (float bend, bool isBipolar, std::vector<float> dots, float modulated = 0.0f)
        : parameter (juce::ParameterID { "Curve", 1 }, "Curve", juce::NormalisableRange<float> (-0.98f, 0.98f), bend)
    {
        hostParameter = &parameter;
        bipolar = isBipolar;
        for (size_t i = 0; i < dots.size() && i < values.size(); ++i)
            values[i] = dots[i];
        feedbackValues = values.data();
        feedbackCount = (int) dots.size();
        if (modulated != 0.0f)
        {
            display = parameter.convertTo0to1 (modulated);
            displayValues = &display;
        }
        refreshFromDisplayValues();
    }

    // The parameter lives in the curve itself, so hostParameter stays valid for as long as the
    // view exists.
    juce::AudioParameterFloat parameter;
    // Feedback storage with room for maxFeedback values. feedbackValues points into this array,
    // and slots with no dot are left at zero.
    std::array<std::atomic<float>, maxFeedback> values {};
    // Holds the single normalised modulation value that displayValues points to when the curve is
    // modulated.
    std::atomic<float> display { 0.0f };
};

// Each run of the factory builds a new 90 by 90 curve from the captured arguments. dimmed is set
// after construction, so the constructor's refresh does not see it.
gallery::Entry curve (const char* name, float bend, bool bipolar, std::vector<float> dots, float modulated = 0.0f, bool dimmed = false)
{
    return { name, 90, 90, [=] (gallery::Context&) {
                auto c = std::make_unique<SampleCurve> (bend, bipolar, dots, modulated);
                c->dimmed = dimmed;
                return c;
            } };
}

// A 160 by 80 envelope outline. The four stage values are set on the shape as given, and the
// entries below use values from 0 to 1.
gallery::Entry adsr (const char* name, float a, float d, float s, float r)
{
    return { name, 160, 80, [=] (gallery::Context&) {
                auto shape = std::make_unique<ADSRShape>();
                shape->attack = a;
                shape->decay = d;
                shape->sustain = s;
                shape->release = r;
                return shape;
            } };
}

/** A pad over two parameters of its own, its point placed as if dragged there. */
template <typename Pad>
class SamplePad : public Pad
{
public:
    // The this-> prefix is needed because the members belong to the dependent base Pad and are not
    // found without it. The constructor sets the point and the dragging flag directly, without
    // going through any drag events.
    SamplePad (float x, float y, bool dragging)
    {
        this->xPosition = x;
        this->yPosition = y;
        this->dragging = dragging;
    }
};

// Registers the entries under "curves and pads". Each pad entry builds a SamplePad over either
// XYControlView or XYMidiView.
gallery::Registrar curves { "curves and pads", {
                                                   curve ("unipolar straight", 0.0f, false, {}),
                                                   curve ("unipolar bent 0.6, one dot", 0.6f, false, { 0.4f }),
                                                   curve ("unipolar bent -0.6, modulated to 0.3", -0.6f, false, { 0.7f }, 0.3f),
                                                   curve ("bipolar straight, eleven voices", 0.0f, true, { -0.8f, -0.5f, -0.5f, -0.2f, 0.0f, 0.1f, 0.3f, 0.5f, 0.7f, 0.9f, 1.5f }),
                                                   curve ("bipolar bent 0.5, dots", 0.5f, true, { -0.6f, 0.2f, 0.8f }),
                                                   curve ("bipolar dimmed", 0.5f, true, { -0.6f, 0.2f }, 0.0f, true),
                                                   adsr ("envelope all zero", 0.0f, 0.0f, 0.0f, 0.0f),
                                                   adsr ("envelope 0.3 0.5 0.6 0.4", 0.3f, 0.5f, 0.6f, 0.4f),
                                                   adsr ("envelope full", 1.0f, 1.0f, 1.0f, 1.0f),
                                                   { "XY pad at rest", 120, 90, [] (gallery::Context&) { return std::make_unique<SamplePad<XYControlView>> (0.0f, 0.0f, false); } },
                                                   { "XY pad dragged to 0.7, 0.4", 120, 90, [] (gallery::Context&) { return std::make_unique<SamplePad<XYControlView>> (0.7f, 0.4f, true); } },
                                                   { "XY MIDI pad held at 0.3, 0.8", 120, 90, [] (gallery::Context&) { return std::make_unique<SamplePad<XYMidiView>> (0.3f, 0.8f, false); } },
                                               } };
} // namespace
