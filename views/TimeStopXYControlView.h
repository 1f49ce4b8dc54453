// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "views/XYControlView.h"

#include <optional>

/** The time-stop pad: held, it drives a stop curve (across) and a time (up) and sets its
    mode parameter to 1; released, the mode goes back to 0 and the point to the corner while
    the two parameters keep their values. Shows the time in ms, the curve in a small box, a
    centre square and a spiral icon. The label follows in the refresh and the mouse
    handlers, never in paint. */
class TimeStopXYControlView : public XYControlView
{
public:
    TimeStopXYControlView();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void repaintIfNeeded() override;

    /** The mode's plain value, 0 without a host parameter. */
    float modeValue() const;
    /** "1025ms" while the mode is not 0, else empty. */
    juce::String timeText() const;
    /** The exponent of the stop curve for an X position. */
    static float curveExponent (float x) noexcept;
    /** The curve box path (the box, then 41 curve points); empty unless the mode is exactly 1. */
    juce::Path curveBoxPath() const;
    /** The spiral band on a 100 x 100 grid. */
    static juce::Path spiralIcon();

    const ParameterBase* modeParameter = nullptr;
    std::optional<ParameterAxis> modeAxis;
    juce::RangedAudioParameter* modeHostParameter = nullptr;
    juce::Label timeLabel;
    float labelHeight = 0.0f, boxWidth = 0.0f, margin = 0.0f;

private:
    void updateLabel();
    void setMode (float value);

    juce::Path iconPath;
};
