// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/CompressorContainers.h"

#include "containers/ContentArea.h"
#include "containers/ParameterBinding.h"
#include "core/params/Parameter.h"

namespace
{
// Finds the host parameter by the slot's id. A null slot gives nullptr, and so does an id the
// state does not know, because getParameter returns nullptr for it.
juce::RangedAudioParameter* hostOf (juce::AudioProcessorValueTreeState& state, const ParameterBase* slot)
{
    return slot != nullptr ? state.getParameter (juce::String (slot->id)) : nullptr;
}

// Builds the control editor's list. Null slots are skipped. A slot that is not a Parameter still
// gets an item titled from its id, but with a null parameter from the dynamic_cast.
std::vector<ControlEditorItem> itemsFor (std::initializer_list<ParameterBase*> slots)
{
    std::vector<ControlEditorItem> items;
    for (auto* slot : slots)
        if (slot != nullptr)
            items.emplace_back (juce::String (toDisplayTitle (slot->id)), dynamic_cast<Parameter*> (slot));
    return items;
}
} // namespace

CompressorViewContainer::CompressorViewContainer (ParameterBase* main, ParameterBase* first, ParameterBase* second, std::string caption)
    : UIContainer (main, std::move (caption)), firstParameter (first), secondParameter (second)
{
    addAndMakeVisible (window);
    refreshesPeriodically = true;
    window.gesture.listener = &gestures;
}

// gestures is declared after window, so it is destroyed first; clearing the listener here keeps
// the window from reaching a destroyed bracket.
CompressorViewContainer::~CompressorViewContainer()
{
    window.gesture.listener = nullptr;
}

// The window's host pointers are set before gestures.parameters copies them, so the two must stay
// in this order. A null or unknown slot leaves a null pointer in that list.
void CompressorViewContainer::attachToState (juce::AudioProcessorValueTreeState& state)
{
    window.state = &state;
    // Five consecutive values are read: a slot with fewer gets no pointer at all.
    if (parameter != nullptr && parameter->displayValueCount >= 5)
        window.displayValues = findDisplayValues (state, parameter);
    window.firstParameter = hostOf (state, firstParameter);
    window.secondParameter = hostOf (state, secondParameter);
    gestures.parameters = { window.firstParameter, window.secondParameter };
}

void CompressorViewContainer::setAccentColour (juce::Colour colour)
{
    UIContainer::setAccentColour (colour);
    window.accentColour = colour;
}

void CompressorViewContainer::refresh()
{
    // Only the window shows moving values; the frame around it never changes on its own.
    if (window.refreshFromDisplayValues())
        window.repaint();
}

// The base class lays out the frame first, so fillContentArea works from the bounds it has just
// set.
void CompressorViewContainer::resized()
{
    UIContainer::resized();
    fillContentArea (*this, window);
}

//==============================================================================
DoubleCompressorViewContainer::DoubleCompressorViewContainer (ParameterBase* main, ParameterBase* first, ParameterBase* second,
                                                              std::string caption)
    : UIContainer (main, std::move (caption)), firstParameter (first), secondParameter (second)
{
    refreshesPeriodically = true;
    addAndMakeVisible (window);
    window.gesture.listener = &gestures;
}

DoubleCompressorViewContainer::~DoubleCompressorViewContainer()
{
    window.gesture.listener = nullptr;
}

// Unlike the single curve, the level pointer is taken without a value count check. Whatever
// findDisplayValues returns is kept in levelDisplay and handed to the window as levelPointer.
void DoubleCompressorViewContainer::attachToState (juce::AudioProcessorValueTreeState& state)
{
    window.state = &state;
    window.upperHost = hostOf (state, firstParameter);
    window.lowerHost = hostOf (state, secondParameter);
    levelDisplay = findDisplayValues (state, parameter);
    window.levelPointer = levelDisplay;
    // The bracket lists the upper host first, then the lower one, as the window names them.
    gestures.parameters = { window.upperHost, window.lowerHost };
}

void DoubleCompressorViewContainer::setAccentColour (juce::Colour colour)
{
    UIContainer::setAccentColour (colour);
    window.accentColour = colour;
}

// Repaints at once instead of waiting for the next refresh.
void DoubleCompressorViewContainer::setDimmed (bool shouldBeDimmed)
{
    UIContainer::setDimmed (shouldBeDimmed);
    window.dimmed = shouldBeDimmed;
    window.repaint();
}

// Polls the host parameters through the window and repaints only when the window reports a change.
void DoubleCompressorViewContainer::refresh()
{
    if (window.refreshFromParameters())
        window.repaint();
}

void DoubleCompressorViewContainer::resized()
{
    UIContainer::resized();
    fillContentArea (*this, window);
}

// Only the two threshold parameters are offered, not the main slot; a null one drops out in
// itemsFor.
void DoubleCompressorViewContainer::mouseDown (const juce::MouseEvent& e)
{
    if (isControlEditorClick (e))
        showControlEditor (itemsFor ({ firstParameter, secondParameter }));
}

//==============================================================================
MultibandCompressorBandContainer::MultibandCompressorBandContainer (std::vector<ParameterBase*> parameters, std::string name)
    : UIContainer (parameters.empty() ? nullptr : parameters.front(), std::move (name)), bandParameters (std::move (parameters))
{
    // With fewer than four slots the band uses only the first two. For example, three slots give
    // hasFourParameters false and a count of min (2, 3) = 2.
    hasFourParameters = bandParameters.size() >= 4;
    addAndMakeVisible (view);
    view.gesture.listener = &gestures;
}

MultibandCompressorBandContainer::~MultibandCompressorBandContainer()
{
    // Stops host callbacks before the members they touch are destroyed, since a host thread may be
    // inside parameterChanged.
    listening.detach();
    view.gesture.listener = nullptr;
}

void MultibandCompressorBandContainer::attachToState (juce::AudioProcessorValueTreeState& state)
{
    view.state = &state;
    // Four slots give 4 listened ids, one slot gives 1, and none gives 0. Null entries, which the
    // multiband container pads with, are skipped.
    const size_t count = hasFourParameters ? 4 : juce::jmin ((size_t) 2, bandParameters.size());
    for (size_t i = 0; i < count; ++i)
        if (bandParameters[i] != nullptr)
            listening.listen (state, juce::String (bandParameters[i]->id));
    // The first parameter is the lower threshold, the second the upper one.
    view.lowerHost = bandParameters.size() > 0 ? hostOf (state, bandParameters[0]) : nullptr;
    view.upperHost = bandParameters.size() > 1 ? hostOf (state, bandParameters[1]) : nullptr;
    view.thirdHost = hasFourParameters ? hostOf (state, bandParameters[2]) : nullptr;
    view.fourthHost = hasFourParameters ? hostOf (state, bandParameters[3]) : nullptr;
    gestures.parameters = { view.upperHost, view.lowerHost };
}

// May run on any thread, so it only raises the atomic flag; refresh() does the repaint.
void MultibandCompressorBandContainer::parameterChanged (const juce::String&, float)
{
    needsRepaint = true;
}

void MultibandCompressorBandContainer::setAccentColour (juce::Colour colour)
{
    UIContainer::setAccentColour (colour);
    view.accentColour = colour;
}

void MultibandCompressorBandContainer::setDimmed (bool shouldBeDimmed)
{
    UIContainer::setDimmed (shouldBeDimmed);
    view.dimmed = shouldBeDimmed;
    needsRepaint = true;
}

void MultibandCompressorBandContainer::refresh()
{
    // levels holds two consecutive display values set by the owning container; a band without
    // enough values has nullptr and shows no level movement.
    if (levels != nullptr)
    {
        const auto l1 = levels[0].load (std::memory_order_relaxed);
        const auto l2 = levels[1].load (std::memory_order_relaxed);
        if (l1 != view.level1 || l2 != view.level2)
        {
            view.level1 = l1;
            view.level2 = l2;
            view.repaint();
        }
    }
    // exchange clears the flag as it reads it, so one batch of parameter changes gives one
    // repaint.
    if (needsRepaint.exchange (false))
        view.repaint();
}

void MultibandCompressorBandContainer::resized()
{
    UIContainer::resized();
    fillContentArea (*this, view);
}

// Offers the lower and upper thresholds even when the band has four parameters; a missing slot
// becomes nullptr and itemsFor skips it.
void MultibandCompressorBandContainer::mouseDown (const juce::MouseEvent& e)
{
    if (isControlEditorClick (e))
        showControlEditor (itemsFor ({ bandParameters.size() > 0 ? bandParameters[0] : nullptr,
                                       bandParameters.size() > 1 ? bandParameters[1] : nullptr }));
}

//==============================================================================
MultibandCompressorContainer::MultibandCompressorContainer (ParameterBase* main, std::vector<ParameterBase*> parameters, std::string caption)
    : UIContainer (main, std::move (caption))
{
    refreshesPeriodically = true;
    // The bands cover the title area with titles of their own, which the caption would
    // run into.
    hideTitle();
    // Exactly 12 parameters give four per band, and any other count gives two. For example, with
    // 12, MID takes indices 4 to 7; with 5, HIGH takes index 4 and a null; with 8, only the first
    // six are used.
    const size_t n = parameters.size() == 12 ? 4 : 2;
    const char* names[] = { "LOW", "MID", "HIGH" };
    for (size_t i = 0; i < 3; ++i)
    {
        std::vector<ParameterBase*> band;
        for (size_t k = i * n; k < i * n + n; ++k)
            band.push_back (k < parameters.size() ? parameters[k] : nullptr);
        bands.push_back (std::make_unique<MultibandCompressorBandContainer> (band, names[i]));
        addAndMakeVisible (*bands.back());
    }
}

// Band i reads values 2i and 2i + 1. With a count of 4, band 0 (2 <= 4) and band 1 (4 <= 4) get
// levels and band 2 (6 <= 4) gets nullptr.
void MultibandCompressorContainer::attachToState (juce::AudioProcessorValueTreeState& state)
{
    const auto* display = findDisplayValues (state, parameter);
    const auto count = parameter != nullptr ? parameter->displayValueCount : 0;
    for (size_t i = 0; i < bands.size(); ++i)
    {
        // Two levels per band: only a slot with enough values hands them out.
        bands[i]->levels = display != nullptr && (int) (2 * i + 2) <= count ? display + 2 * i : nullptr;
        bands[i]->attachToState (state);
        bands[i]->delegate = delegate;
    }
}

void MultibandCompressorContainer::setAccentColour (juce::Colour colour)
{
    for (auto& band : bands)
        band->setAccentColour (colour);
}

void MultibandCompressorContainer::setDimmed (bool shouldBeDimmed)
{
    UIContainer::setDimmed (shouldBeDimmed);
    for (auto& band : bands)
        band->setDimmed (shouldBeDimmed);
}

// The bands never set refreshesPeriodically themselves, so their level polling and pending
// repaints run only through this loop.
void MultibandCompressorContainer::refresh()
{
    for (auto& band : bands)
        band->refresh();
}

void MultibandCompressorContainer::resized()
{
    UIContainer::resized();
    // The bands get equal widths; jmax avoids dividing by zero. For example, a width of 300 gives
    // w = 100 and bands at 0, 100 and 200. A width of 100 gives w = 33.33, bands at 0, 33 and 66,
    // each 33 wide, and one pixel left over at the right.
    const auto w = (float) getWidth() / (float) juce::jmax ((size_t) 1, bands.size());
    for (size_t i = 0; i < bands.size(); ++i)
        bands[i]->setBounds ((int) ((float) i * w), 0, (int) w, getHeight());
}
