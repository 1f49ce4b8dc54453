// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/SliderContainer.h"

#include "containers/ParameterBinding.h"
#include "core/kernel/DSPKernel.h"
#include "core/params/Parameter.h"

#include <cmath>

// Vertical bar with no text box; the value text is drawn by the look-and-feel. The look-and-feel
// takes the accent colour as it stands at construction.
SliderContainer::SliderContainer (ParameterBase* parameter_, std::string caption_, std::vector<std::string> valueLabels)
    : LookedContainer (parameter_, std::move (caption_))
{
    slider.setSliderStyle (juce::Slider::LinearVertical);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 78, 30);
    lookAndFeel.accentColour = accentColour;
    slider.setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (slider);
    lookAndFeel.valueLabels = std::move (valueLabels);
    // The dynamic_cast gives null when the slot is a ParameterBase that is not a Parameter, so the
    // look-and-feel then has no Parameter to read.
    lookAndFeel.parameter = dynamic_cast<Parameter*> (parameter_);
}

SliderContainer::~SliderContainer()
{
    // The attachment listens to the slider: it goes before the slider does.
    slider.setLookAndFeel (nullptr);
    attachment.reset();
}

void SliderContainer::setParameter (ParameterBase* newParameter)
{
    UIContainer::setParameter (newParameter);
    // Keeps the look-and-feel's Parameter in step with the new slot; it is null when the slot is
    // not a Parameter.
    lookAndFeel.parameter = dynamic_cast<Parameter*> (newParameter);
}

void SliderContainer::attachToState (juce::AudioProcessorValueTreeState& state)
{
    // The old binding goes first, so a second call never leaves two attachments on one slider.
    // Without a host parameter the slider stays unbound.
    attachment.reset();
    if (auto* hostParameter = findHostParameter (state, parameter))
        attachment = std::make_unique<juce::SliderParameterAttachment> (*hostParameter, slider, state.undoManager);

    // Set even when no host parameter was found; refresh needs only this flag, the kernel and the
    // parameter.
    attached = true;
    kernel = findKernel (state);
    // Periodic refresh is switched on only when the kernel has display values for this index, and
    // nothing here switches it off again.
    if (kernel != nullptr && parameter != nullptr && kernel->getDisplayValues (parameter->index) != nullptr)
        refreshesPeriodically = true;
}

void SliderContainer::refresh()
{
    if (! attached || kernel == nullptr || parameter == nullptr)
        return;
    const auto* display = kernel->getDisplayValues (parameter->index);
    if (display == nullptr)
        return;

    // Only the first display value counts. The exact comparison skips all work while the value
    // stands still. Because lastDisplayValue starts at 0, a display value of exactly 0 causes no
    // first repaint.
    const auto value = display[0].load (std::memory_order_relaxed);
    if (value == lastDisplayValue)
        return;

    lastDisplayValue = value;
    // The changed flag is read only on ticks whose value moved.
    lookAndFeel.displayActive = kernel->getChangedFlag (parameter->index);
    lookAndFeel.displayValue = value;
    // Cached paths are dropped so the next paint builds them from the new value.
    lookAndFeel.clearPaths();
    repaint();
}

void SliderContainer::resized()
{
    UIContainer::resized();

    // Knobs fill their area; bars keep the paddings.
    const bool knob = slider.getSliderStyle() == juce::Slider::RotaryHorizontalVerticalDrag;
    // Rotary knobs ignore all four paddings; bars keep them.
    const auto left = knob ? 0.0f : getLeftPadding();
    const auto right = knob ? 0.0f : getRightPadding();
    const auto top = knob ? 0.0f : getTopPadding();
    const auto bottom = knob ? 0.0f : getBottomPadding();
    const auto t = getTitleHeight();

    int w = (int) ((float) getWidth() - left - right);
    // Example: width 100, paddings 8 each, title 24 gives w = 84; narrow makes it 84 - 24 + 6 =
    // 66.
    if (narrow)
        w = (int) ((float) w - t + 6.0f);
    // Truncated twice: first the height inside the paddings, then again after the title height is
    // taken off.
    const int h = (int) ((float) (int) ((float) getHeight() - top - bottom) - t);
    // Centres the slider: (100 - 66) / 2 = 17.
    const int x = (getWidth() - w) / 2;
    const int y = (int) (t + top);
    slider.setBounds (x, y, w, h);
}

//==============================================================================
KnobContainer::KnobContainer (ParameterBase* parameter_, std::string caption_, std::vector<std::string> valueLabels)
    : SliderContainer (parameter_, std::move (caption_), std::move (valueLabels))
{
    // Replaces the base's vertical style, so resized lays this slider out as a knob without
    // paddings.
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
}

void KnobContainer::attachToState (juce::AudioProcessorValueTreeState& state)
{
    // The base runs first so the kernel and the attachment exist before the activity slot is
    // looked up.
    SliderContainer::attachToState (state);
    if (activityParameter != nullptr)
    {
        // Works only when the builder set activityParameter before attaching. Seeding
        // lastActivityValue with the current value keeps a value already standing at attach time
        // from counting as a pulse.
        activityDisplay = findDisplayValues (state, activityParameter);
        lastActivityValue = activityDisplay != nullptr ? activityDisplay[0].load (std::memory_order_relaxed) : 0.0f;
    }
}

float KnobContainer::fadedLevel (float level) noexcept
{
    // Starting from 1, the ticks give 0.96, 0.89, 0.78, 0.61, 0.39, 0.16 and then 0, because 0.16
    // - 0.24 clamps to zero. Low levels drop faster than high ones.
    return juce::jmax (0.0f, level - (1.2f - std::pow (level, 4.0f)) * 0.2f);
}

void KnobContainer::refresh()
{
    // The base's display-value update runs first, and the dot logic follows.
    SliderContainer::refresh();
    if (activityDisplay == nullptr)
        return;

    // The kernel's array stays as the kernel wrote it: a pulse is a positive value other
    // than the one seen last tick (writing 0 back would race with the audio thread).
    const auto a = activityDisplay[0].load (std::memory_order_relaxed);
    // A positive value seen again on the next tick is the same pulse, not a new one.
    const bool pulse = a > 0.0f && a != lastActivityValue;
    lastActivityValue = a;

    // A new pulse sets the level to the raw value. Otherwise a lit dot fades by one step. An unlit
    // dot returns with no repaint, so an idle knob costs nothing per tick.
    if (pulse)
        activityLevel = a;
    else if (activityLevel > 0.0f)
        activityLevel = fadedLevel (activityLevel);
    else
        return;
    repaint();
}

void KnobContainer::paint (juce::Graphics& g)
{
    UIContainer::paint (g);
    if (activityDisplay == nullptr)
        return;

    const auto u = getPadUnit();
    const auto bounds = slider.getBounds();
    // The dot ring's radius is half the slider's smaller side, less two pad units.
    const auto r = (float) juce::jmin (bounds.getWidth() / 2, bounds.getHeight() / 2) - 2.0f * u;
    // Alpha runs from 102 at level 0 to 255 at level 1 or above, so the dot stays faintly visible
    // while idle.
    const auto alpha = (juce::uint8) juce::roundToInt (juce::jlimit (0.0f, 1.0f, 0.4f + 0.6f * activityLevel) * 255.0f);
    // The dot's diameter is 0.24 r, placed in the square whose top-right corner sits at (cx + r,
    // cy - r).
    const auto d = 0.24f * r;
    const auto cx = (float) (bounds.getX() + bounds.getWidth() / 2);
    const auto cy = (float) (bounds.getY() + bounds.getHeight() / 2);
    g.setColour (accentColour.withAlpha (alpha));
    g.fillEllipse (cx + r - d, cy - r, d, d);
}

//==============================================================================
WaveformKnobContainer::WaveformKnobContainer (ParameterBase* parameter_, std::string caption_, std::string iconName)
    : KnobContainer (parameter_, std::move (caption_), {})
{
    // The look-and-feel draws the named icon in place of the value text.
    lookAndFeel.showsIcon = true;
    lookAndFeel.iconName = std::move (iconName);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
}
