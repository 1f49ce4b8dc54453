// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/ButtonContainers.h"

#include "core/params/Parameter.h"
#include "views/LayoutMetrics.h"

#include <cmath>

namespace
{
bool isNonZero (float value) noexcept
{
    // The value is rounded to the nearest integer, not truncated: 0.4 and -0.4 count as off, 0.6
    // counts as on.
    return std::lround (value) != 0;
}

/** Every child container of the group, the master child last. */
template <typename Fn>
void forEachItem (OnOffGroupContainerBase& group, bool withMaster, Fn&& fn)
{
    for (auto& child : group.children)
        fn (*child);
    // The master child is visited only when asked for. Attaching and refreshing skip it, while
    // colour, dimming and layout include it.
    if (withMaster && group.masterChild != nullptr)
        fn (*group.masterChild);
}
} // namespace

//==============================================================================
SimpleButtonContainer::SimpleButtonContainer (ParameterBase* parameter_, std::string caption_)
    : LookedContainer (parameter_, caption_)
{
    addAndMakeVisible (button);
    button.setLookAndFeel (&lookAndFeel);
    button.setButtonText (juce::String (caption_));
    button.onClick = [this] { buttonClicked(); };
    // The dimmed state is copied into the look-and-feel only here, at construction.
    lookAndFeel.dimmed = dimmed;
    hideTitle();
    resized();
}

SimpleButtonContainer::~SimpleButtonContainer()
{
    // This clears the button's pointer to the member look-and-feel before the members are
    // destroyed.
    button.setLookAndFeel (nullptr);
}

void SimpleButtonContainer::buttonClicked()
{
    // The delegate can be null; both group destructors clear it during teardown.
    if (delegate != nullptr)
        delegate->simpleButtonClicked (this);
}

void SimpleButtonContainer::resized()
{
    UIContainer::resized();
    const auto left = getLeftPadding(), top = getTopPadding();
    button.setBounds ((int) left, (int) top, (int) ((float) getWidth() - left - getRightPadding()),
                      (int) ((float) getHeight() - top - getBottomPadding()));
}

//==============================================================================
OnOffContainer::OnOffContainer (ParameterBase* parameter_, std::string caption_, std::vector<std::string> labels)
    : LookedContainer (parameter_, std::move (caption_))
{
    // The button shows the default value until the first value arrives from the state.
    if (auto* p = dynamic_cast<Parameter*> (parameter_); p != nullptr && p->defaultValue != 0.0f)
        button.setState (juce::Button::buttonDown);
    addAndMakeVisible (button);
    setStateTexts (labels);
    lookAndFeel.accentColour = accentColour;
    lookAndFeel.dimmed = dimmed;
    button.setLookAndFeel (&lookAndFeel);
    refreshesPeriodically = true;
    button.onClick = [this] { toggle(); };
}

OnOffContainer::~OnOffContainer()
{
    // Listening stops first, so no parameter callback reaches a container that is partly
    // destroyed.
    listening.detach();
    button.setLookAndFeel (nullptr);
}

void OnOffContainer::setStateTexts (const std::vector<std::string>& labels)
{
    // Two labels set the on and off texts, one label is used for both, and any other count leaves
    // the texts as they were.
    if (labels.size() == 2)
    {
        lookAndFeel.onText = juce::String (labels[0]);
        lookAndFeel.offText = juce::String (labels[1]);
    }
    else if (labels.size() == 1)
    {
        lookAndFeel.onText = lookAndFeel.offText = juce::String (labels[0]);
    }
}

void OnOffContainer::attachToState (juce::AudioProcessorValueTreeState& state)
{
    if (parameter != nullptr)
        hostParameter = listening.bind (state, *parameter);
}

void OnOffContainer::parameterChanged (const juce::String&, float newValue)
{
    // Only atomics are written here, with pending raised; the button itself is updated later, in
    // refresh.
    isOn = isNonZero (newValue);
    pending = true;
}

void OnOffContainer::refresh()
{
    if (pending.exchange (false))
        button.setToggleState (isOn.load(), juce::dontSendNotification);
}

void OnOffContainer::toggle()
{
    // The local state flips at once, and 1 or 0 is written as a gesture; the echo through
    // parameterChanged then sets the button.
    const bool on = ! isOn.load();
    isOn = on;
    writeAsGesture (getState(), hostParameter, on ? 1.0f : 0.0f);
}

void OnOffContainer::resized()
{
    UIContainer::resized();
    const auto w = (float) getWidth();
    const auto h = (float) getHeight() - titleHeight;
    // In compact mode the button is a centred square a third of the width wide. With w = 90 and h
    // = 60, the 30-pixel square is offset 30 across and 15 down below the title.
    const auto bw = compact ? w / 3.0f : w;
    const auto bh = compact ? w / 3.0f : h;
    const auto left = getLeftPadding(), top = getTopPadding();
    button.setBounds ((int) (left + (w - bw) * 0.5f), (int) (top + titleHeight + (h - bh) * 0.5f),
                      (int) (bw - left - getRightPadding()), (int) (bh - top - getBottomPadding()));
}

//==============================================================================
BitFlagsContainer::BitFlagsContainer (ParameterBase* parameter_, std::string caption_, std::vector<std::string> labels,
                                      int mask_)
    : OnOffContainer (parameter_, std::move (caption_), std::move (labels)), mask (mask_)
{
}

BitFlagsContainer::~BitFlagsContainer()
{
    // Listening is detached again here so callbacks stop before the subclass part of the object is
    // gone.
    listening.detach();
}

void BitFlagsContainer::parameterChanged (const juce::String&, float newValue)
{
    // Only this container's bit is tested: value 5 is on for mask 4 and off for mask 2.
    isOn = ((int) std::lround (newValue) & mask) != 0;
    pending = true;
}

void BitFlagsContainer::toggle()
{
    const bool wasOn = isOn.load();
    isOn = ! wasOn;
    // Without a host parameter, only the local state flips and nothing is written.
    if (hostParameter == nullptr)
        return;
    // Rounded, not truncated: the plain value comes back through a float normalisation.
    const int value = (int) std::lround (currentPlainValue (*hostParameter));
    // The whole value is written, with only this mask's bit set to the new state, so the other
    // bits keep their current values.
    writeAsGesture (getState(), hostParameter, (float) withBit (value, mask, ! wasOn));
}

//==============================================================================
OnOffGroupContainerBase::OnOffGroupContainerBase (std::vector<ParameterBase*> parameters, std::string caption_,
                                                  std::vector<std::string>)
    : UIContainer (parameters.empty() ? nullptr : parameters.front(), std::move (caption_))
{
    refreshesPeriodically = true;
}

OnOffGroupContainerBase::~OnOffGroupContainerBase()
{
    // The master's delegate is cleared before any child is destroyed, then the children and the
    // master are released in that order.
    if (auto* button = dynamic_cast<SimpleButtonContainer*> (masterChild.get()))
        button->delegate = nullptr;
    children.clear();
    masterChild.reset();
}

void OnOffGroupContainerBase::addChild (std::unique_ptr<UIContainer> child)
{
    addAndMakeVisible (*child);
    child->hideTitle();
    child->resized();
    child->setPaddings (false);
    child->resized();
    // The group takes ownership; the child's final bounds are set later by the group's resized.
    children.push_back (std::move (child));
}

void OnOffGroupContainerBase::attachToState (juce::AudioProcessorValueTreeState& state)
{
    forEachItem (*this, false, [&] (UIContainer& c) { c.attachToState (state); });
}

void OnOffGroupContainerBase::refresh()
{
    forEachItem (*this, false, [] (UIContainer& c) { c.refresh(); });
}

void OnOffGroupContainerBase::setAccentColour (juce::Colour colour)
{
    UIContainer::setAccentColour (colour);
    forEachItem (*this, true, [colour] (UIContainer& c) { c.setAccentColour (colour); });
}

void OnOffGroupContainerBase::setDimmed (bool shouldBeDimmed)
{
    UIContainer::setDimmed (shouldBeDimmed);
    forEachItem (*this, true, [shouldBeDimmed] (UIContainer& c) { c.setDimmed (shouldBeDimmed); });
}

void OnOffGroupContainerBase::resized()
{
    UIContainer::resized();

    std::vector<UIContainer*> items;
    forEachItem (*this, true, [&] (UIContainer& c) { items.push_back (&c); });
    const int count = (int) items.size();
    if (count == 0)
        return;

    const int columns = juce::jmin (2, count);
    // There are at most two columns and the rows round up: three items give two columns and two
    // rows.
    const int rows = (count + columns - 1) / columns;
    const auto u = getPadUnit();
    const auto left = getLeftPadding(), top = getTopPadding();
    const auto x0 = u / 2.0f + left;
    const auto y0 = top + titleHeight + u / 2.0f;
    const auto cw = ((float) getWidth() - left - getRightPadding()) / (float) columns;
    const auto rh = ((float) getHeight() - top - getBottomPadding() - titleHeight) / (float) rows;
    // Each cell is shortened by one pad unit in both height and width, which leaves gaps between
    // the items.
    const int itemHeight = (int) (rh - u);

    for (int j = 0; j < count; ++j)
    {
        // With two columns an odd last item spans both.
        const int span = j == count - 1 ? (count % columns) + 1 : 1;
        const int k = j % columns, m = j / columns;
        items[(size_t) j]->setBounds ((int) ((float) k * cw + x0), (int) ((float) m * rh + y0),
                                      (int) ((float) span * cw - u), itemHeight);
        items[(size_t) j]->setVisible (true);
    }
}

OnOffGroupContainer::OnOffGroupContainer (std::vector<ParameterBase*> parameters, std::string caption_,
                                          std::vector<std::string> labels)
    : OnOffGroupContainerBase (parameters, std::move (caption_), labels)
{
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        std::vector<std::string> childLabels;
        if (i < labels.size())
            childLabels.push_back (labels[i]);
        // One switch is made per parameter, with label i when it exists; captions are empty
        // because the group shows the title.
        addChild (std::make_unique<OnOffContainer> (parameters[i], std::string(), childLabels));
    }
}

//==============================================================================
int BitFlagsGroupContainer::bitCount (float maximum) noexcept
{
    // The result is floor(log2(maximum + 1)): a maximum of 7 gives 3 bits, 5 gives 2, and 0 or any
    // negative value gives 0.
    return maximum >= 0.0f ? (int) std::log2 (maximum + 1.0f) : 0;
}

BitFlagsGroupContainer::BitFlagsGroupContainer (ParameterBase* parameter_, std::string caption_,
                                                std::vector<std::string> labels)
    : OnOffGroupContainerBase ({ parameter_ }, std::move (caption_), labels)
{
    const auto* p = dynamic_cast<Parameter*> (parameter_);
    const int n = p != nullptr ? bitCount (p->maximum) : 0;
    for (int i = 0; i < n; ++i)
    {
        std::vector<std::string> childLabels;
        if (i < (int) labels.size())
            childLabels.push_back (labels[(size_t) i]);
        // Every child shares the same parameter and owns the bit 1 << i of it.
        addChild (std::make_unique<BitFlagsContainer> (parameter_, std::string(), childLabels, 1 << i));
    }
    refreshesPeriodically = true;
}

BitFlagsGroupContainer::~BitFlagsGroupContainer()
{
    // The delegate is cleared here as well, so clicks stop reaching simpleButtonClicked as soon as
    // this destructor begins.
    if (auto* button = dynamic_cast<SimpleButtonContainer*> (masterChild.get()))
        button->delegate = nullptr;
}

void BitFlagsGroupContainer::attachToState (juce::AudioProcessorValueTreeState& newState)
{
    OnOffGroupContainerBase::attachToState (newState);
    state = &newState;
    // The state and host parameter are kept for the master button's writes.
    hostParameter = findHostParameter (newState, parameter);
}

void BitFlagsGroupContainer::simpleButtonClicked (SimpleButtonContainer*)
{
    if (hostParameter == nullptr)
        return;
    const auto maximum = hostParameter->getNormalisableRange().end;
    const bool allOn = std::lround (currentPlainValue (*hostParameter)) == std::lround (maximum);
    // If every bit is set, all are cleared; otherwise all are set. With maximum 7, value 5 writes
    // 7 and value 7 writes 0.
    writeAsGesture (state, hostParameter, allOn ? 0.0f : maximum);
}

//==============================================================================
RadioContainer::RadioContainer (ParameterBase* parameter_, std::string caption_, std::vector<std::string> labels)
    : LookedContainer (parameter_, std::move (caption_))
{
    lookAndFeel.accentColour = accentColour;
    lookAndFeel.dimmed = dimmed;
    refreshesPeriodically = true;

    // Explicit labels give indices 0..n-1. Otherwise there is one button per value text, numbered
    // from the parameter's minimum.
    if (! labels.empty())
    {
        for (size_t i = 0; i < labels.size(); ++i)
            addButton ((int) i, juce::String (labels[i]));
    }
    else if (auto* p = dynamic_cast<Parameter*> (parameter_))
    {
        const auto texts = valueTexts (*p);
        for (size_t k = 0; k < texts.size(); ++k)
            addButton ((int) p->minimum + (int) k, juce::String (texts[k]));
    }
}

RadioContainer::~RadioContainer()
{
    listening.detach();
    for (auto& b : buttons)
        b->setLookAndFeel (nullptr);
    buttons.clear();
}

void RadioContainer::addButton (int index, const juce::String& text)
{
    auto button = std::make_unique<juce::ToggleButton>();
    addAndMakeVisible (*button);
    button->setLookAndFeel (&lookAndFeel);
    button->setButtonText (text);
    // All buttons share group 1, so JUCE switches the others off when one is turned on.
    button->setRadioGroupId (1);
    auto* b = button.get();
    // The raw pointer stays valid because the vector owns the button until the destructor clears
    // it.
    button->onClick = [this, b, index] { buttonClicked (*b, index); };
    buttons.push_back (std::move (button));
}

void RadioContainer::attachToState (juce::AudioProcessorValueTreeState& state)
{
    if (parameter != nullptr)
        hostParameter = listening.bind (state, *parameter);
}

void RadioContainer::parameterChanged (const juce::String&, float newValue)
{
    const int n = (int) buttons.size();
    // A normalised value is scaled to a button position and rounded: with 5 buttons, 0.5 gives 2.
    // A plain value is truncated.
    pendingIndex = normalised ? (int) std::lround (newValue * (float) (n - 1)) : (int) newValue;
    pending = true;
}

void RadioContainer::refresh()
{
    if (! pending.exchange (false))
        return;
    const int index = pendingIndex.load();
    // An index out of range is ignored, and the previous selection stays.
    if (index >= 0 && index < (int) buttons.size())
        buttons[(size_t) index]->setToggleState (true, juce::dontSendNotification);
}

void RadioContainer::buttonClicked (juce::ToggleButton& button, int index)
{
    // The radio group also "clicks" the button it switches off: only the one turned on writes.
    if (! button.getToggleState())
        return;
    const int n = (int) buttons.size();
    // This is the inverse of parameterChanged: index 2 of 5 gives 0.5, and a single button gives
    // 0.
    const auto x = normalised ? (n > 1 ? (float) index / (float) (n - 1) : 0.0f) : (float) index;
    writeAsGesture (listening.getState(), hostParameter, x);
}

void RadioContainer::resized()
{
    UIContainer::resized();
    const int n = (int) buttons.size();
    if (n == 0)
        return;

    // Half a line thickness separates neighbouring buttons.
    const auto g = getLineThickness (this) / 2.0f;
    const auto left = getLeftPadding(), right = getRightPadding(), top = getTopPadding(), bottom = getBottomPadding();
    const auto t = titleHeight;
    const auto width = (float) getWidth(), height = (float) getHeight();

    float w, h;
    if (horizontal)
    {
        // With width 200, no padding, n = 3 and g = 1, each button gets (200 - 2) / 3 = 66 pixels.
        w = (width - left - right - (float) (n - 1) * g) / (float) n;
        h = height - t - top - bottom;
    }
    else
    {
        w = width - left - right;
        if (squareButtons)
            w = juce::jmin (w, height - t);
        h = (height - t - top - bottom - (float) (n - 1) * g) / (float) n;
    }

    for (int k = 0; k < n; ++k)
    {
        const auto x = horizontal ? (float) k * w + (float) k * g + left : (width - w) / 2.0f;
        const auto y = horizontal ? top + t : top + t + (float) k * h + (float) k * g;
        buttons[(size_t) k]->setBounds ((int) x, (int) y, (int) w, (int) h);
    }
}
