// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/ShaperContainers.h"

#include "containers/ParameterBinding.h"
#include "core/params/Parameter.h"

namespace
{
// A null slot gives null. Otherwise the host parameter is looked up by id, which is also null when
// the state lacks it.
juce::RangedAudioParameter* hostOf (juce::AudioProcessorValueTreeState& state, const ParameterBase* slot)
{
    return slot != nullptr ? state.getParameter (juce::String (slot->id)) : nullptr;
}

// Lays out again right away, so the space the title used goes to the content.
void untitled (UIContainer& c)
{
    c.hideTitle();
    c.resized();
}
} // namespace

WaveshaperViewContainer::WaveshaperViewContainer (ParameterBase* main, ParameterBase* vertical, ParameterBase* horizontal,
                                                  std::string caption)
    : UIContainer (main, std::move (caption))
{
    window.verticalParameter = vertical;
    window.horizontalParameter = horizontal;
    // The bracket receives the window's drag gestures; the destructor clears this pointer.
    window.gesture.listener = &gestures;
    addAndMakeVisible (window);
}

WaveshaperViewContainer::~WaveshaperViewContainer()
{
    window.gesture.listener = nullptr;
}

void WaveshaperViewContainer::attachToState (juce::AudioProcessorValueTreeState& state)
{
    window.state = &state;
    // Hosts are looked up only when both axes are bound. Otherwise they are left untouched, and
    // the bracket gets whatever they hold.
    if (window.verticalParameter != nullptr && window.horizontalParameter != nullptr)
    {
        window.verticalHost = hostOf (state, window.verticalParameter);
        window.horizontalHost = hostOf (state, window.horizontalParameter);
    }
    gestures.parameters = { window.verticalHost, window.horizontalHost };
}

void WaveshaperViewContainer::setAccentColour (juce::Colour colour)
{
    UIContainer::setAccentColour (colour);
    window.curveColour = colour;
    window.repaint();
}

void WaveshaperViewContainer::setDimmed (bool shouldBeDimmed)
{
    UIContainer::setDimmed (shouldBeDimmed);
    window.dimmed = shouldBeDimmed;
    window.repaint();
}

void WaveshaperViewContainer::resized()
{
    UIContainer::resized();
    const auto left = getLeftPadding();
    const auto top = getTopPadding();
    window.setBounds ((int) left, (int) top, (int) ((float) getWidth() - left - getRightPadding()),
                      (int) ((float) getHeight() - top - getBottomPadding()));
}

//==============================================================================
TableCompositeContainer::TableCompositeContainer (ParameterBase* main, ParameterBase* second, std::string caption,
                                                  TablePointerWindow& window, bool startsStacked, float right, float bottom)
    : UIContainer (main, caption), mainSlider (main, caption, {}), secondSlider (second, caption, {}), mainParameter (main),
      secondParameter (second), tableWindow (window), rightFraction (right), bottomFraction (bottom)
{
    refreshesPeriodically = true;
    // The composite shows no title of its own, and neither slider shows one.
    hideTitle();
    untitled (mainSlider);
    untitled (secondSlider);

    toggleLookAndFeel.onText = "3D";
    toggleLookAndFeel.offText = "2D";
    toggleLookAndFeel.accentColour = accentColour;
    toggleLookAndFeel.dimmed = dimmed;
    // Set without notification, so viewToggled does not run during construction. The waveshaper
    // starts with false and the wavetable with true.
    viewToggle.setToggleState (startsStacked, juce::dontSendNotification);
    viewToggle.setClickingTogglesState (true);
    viewToggle.onClick = [this] { viewToggled(); };
    viewToggle.setLookAndFeel (&toggleLookAndFeel);

    // The main slider keeps only its left padding, sitting in the column right of the table. The
    // second slider loses all padding and lies horizontal below the table.
    mainSlider.padRight = mainSlider.padTop = mainSlider.padBottom = false;
    mainSlider.resized();
    secondSlider.setPaddings (false);
    secondSlider.slider.setSliderStyle (juce::Slider::LinearHorizontal);
    secondSlider.resized();
}

void TableCompositeContainer::addParts()
{
    // The window is the derived class's member: it exists only once that constructor runs.
    addAndMakeVisible (tableWindow);
    addAndMakeVisible (mainSlider);
    addAndMakeVisible (secondSlider);
    addAndMakeVisible (viewToggle);
    // The table window's gestures go to the bracket, which attachToState fills with the two host
    // parameters.
    tableWindow.gesture.listener = &gestures;
}

TableCompositeContainer::~TableCompositeContainer()
{
    viewToggle.setLookAndFeel (nullptr);
}

void TableCompositeContainer::attachToState (juce::AudioProcessorValueTreeState& state)
{
    tableWindow.state = &state;
    mainSlider.attachToState (state);
    secondSlider.attachToState (state);
    tableWindow.mainParameter = hostOf (state, mainParameter);
    tableWindow.secondParameter = hostOf (state, secondParameter);
    // The display pointers stay on the container for the derived classes. The waveshaper hands
    // them to its window, and the wavetable polls them in refresh.
    mainDisplay = findDisplayValues (state, mainParameter);
    secondDisplay = findDisplayValues (state, secondParameter);
    gestures.parameters = { tableWindow.mainParameter, tableWindow.secondParameter };
}

void TableCompositeContainer::resized()
{
    UIContainer::resized();
    const auto l = getLeftPadding();
    const auto t = getTopPadding();
    const auto cw = (float) getWidth() - l - getRightPadding();
    const auto ch = (float) getHeight() - t - getBottomPadding();
    // Both strips are fractions of the content width. For cw 500 and ch 300 with 0.06 and 0.05, a
    // = 30 and b = 25: the table is 470 × 275, the main slider a 30-wide column, and the second
    // slider and toggle a 25-high row.
    const auto a = rightFraction * cw;
    const auto b = bottomFraction * cw;
    auto place = [] (juce::Component& c, float x, float y, float w, float h) { c.setBounds ((int) x, (int) y, (int) w, (int) h); };
    place (tableWindow, l, t, cw - a, ch - b);
    place (mainSlider, l + cw - a, t, a, ch - b);
    // The bottom row starts one left padding below the table, and the toggle is also inset by half
    // a padding from the slider column's left edge.
    place (secondSlider, l, t + ch - b + l, cw - a, b);
    place (viewToggle, l + cw - a + l / 2.0f, t + ch - b + l, a - l, b);
}

void TableCompositeContainer::mouseDown (const juce::MouseEvent& e)
{
    if (! isControlEditorClick (e))
        return;
    std::vector<ControlEditorItem> items;
    // Unbound slots add no item.
    for (auto* slot : { mainParameter, secondParameter })
        if (slot != nullptr)
            items.emplace_back (juce::String (toDisplayTitle (slot->id)), dynamic_cast<Parameter*> (slot));
    showControlEditor (std::move (items));
}

//==============================================================================
TableWaveshaperViewContainer::TableWaveshaperViewContainer (ParameterBase* main, ParameterBase* second, ParameterBase* symmetry,
                                                            std::string caption)
    : TableCompositeContainer (main, second, caption, window, false, 0.06f, 0.05f),
      symmetrySwitch (symmetry, "SYMMETRY", { "Asym", "Sym" })
{
    // Runs here because the window member exists only once this constructor body starts.
    addParts();
    untitled (symmetrySwitch);
    addAndMakeVisible (symmetrySwitch);
    // Until an owner hands over its table and flags, the toggle's change mark has a home.
    window.tableChanged = &ownTableChanged;
}

TableWaveshaperViewContainer::~TableWaveshaperViewContainer() = default;

void TableWaveshaperViewContainer::attachToState (juce::AudioProcessorValueTreeState& state)
{
    TableCompositeContainer::attachToState (state);
    symmetrySwitch.attachToState (state);
    // The window reads the two display values directly.
    window.positionDisplay = mainDisplay;
    window.secondDisplay = secondDisplay;
}

void TableWaveshaperViewContainer::setAccentColour (juce::Colour colour)
{
    UIContainer::setAccentColour (colour);
    toggleLookAndFeel.accentColour = colour;
    symmetrySwitch.setAccentColour (colour);
    window.accentColour = colour;
    mainSlider.setAccentColour (colour);
    secondSlider.setAccentColour (colour);
    viewToggle.setLookAndFeel (&toggleLookAndFeel);
}

void TableWaveshaperViewContainer::refresh()
{
    window.refreshIfValuesChanged();
    mainSlider.refresh();
    secondSlider.refresh();
    symmetrySwitch.refresh();
}

void TableWaveshaperViewContainer::resized()
{
    TableCompositeContainer::resized();
    const auto cw = (float) getWidth() - getLeftPadding() - getRightPadding();
    const auto ch = (float) getHeight() - getTopPadding() - getBottomPadding();
    // Placed from content size alone, without adding the paddings. For cw 500 and ch 300 this
    // gives x 12, y 15, width 40 and height 36.
    symmetrySwitch.setBounds ((int) (0.04f * ch), (int) (0.05f * ch), (int) (0.08f * cw), (int) (0.12f * ch));
}

void TableWaveshaperViewContainer::viewToggled()
{
    const auto on = viewToggle.getToggleState();
    if (stackedTarget != nullptr)
        *stackedTarget = on;
    window.stacked = on;
    // Sets the change mark before the window refreshes. The mark is the owner's flag or, by
    // default, the container's own.
    if (window.tableChanged != nullptr)
        *window.tableChanged = true;
    window.refreshIfValuesChanged();
}

//==============================================================================
WavetableViewContainer::WavetableViewContainer (ParameterBase* main, ParameterBase* second, std::string caption)
    : TableCompositeContainer (main, second, caption, window, true, 0.11f, 0.09f)
{
    addParts();
}

WavetableViewContainer::~WavetableViewContainer() = default;

void WavetableViewContainer::attachToState (juce::AudioProcessorValueTreeState& state)
{
    TableCompositeContainer::attachToState (state);
}

void WavetableViewContainer::setAccentColour (juce::Colour colour)
{
    UIContainer::setAccentColour (colour);
    toggleLookAndFeel.accentColour = colour;
    window.accentColour = colour;
    mainSlider.setAccentColour (colour);
    secondSlider.setAccentColour (colour);
}

void WavetableViewContainer::setDimmed (bool shouldBeDimmed)
{
    UIContainer::setDimmed (shouldBeDimmed);
    toggleLookAndFeel.dimmed = shouldBeDimmed;
    window.dimmed = shouldBeDimmed;
    mainSlider.setDimmed (shouldBeDimmed);
    secondSlider.setDimmed (shouldBeDimmed);
}

void WavetableViewContainer::refresh()
{
    auto due = false;
    // exchange reads and clears the flag in one step, so each frame change is handled once.
    if (framesChanged != nullptr && framesChanged->exchange (false))
    {
        window.invalidate();
        // At least one frame is kept: a missing source or a count of 0 gives 1. Rows are then
        // capped at maxRows.
        window.frameCount = (size_t) juce::jmax (frameCountSource != nullptr ? *frameCountSource : 1, 1);
        window.rowCount = juce::jmin (window.frameCount, WavetableWindow::maxRows);
        due = true;
    }
    if (mainDisplay != nullptr)
    {
        const auto v = mainDisplay->load (std::memory_order_relaxed);
        if (v != lastMain)
        {
            lastMain = v;
            window.position = v;
            // A new position invalidates only the current frame, while a new second value
            // invalidates the whole window.
            window.invalidateCurrentFrame();
            due = true;
        }
    }
    if (secondDisplay != nullptr)
    {
        const auto v = secondDisplay->load (std::memory_order_relaxed);
        if (v != lastSecond)
        {
            lastSecond = v;
            window.second = v;
            window.invalidate();
            due = true;
        }
    }
    // One repaint covers any mix of the three changes.
    if (due)
        window.repaint();
    mainSlider.refresh();
    secondSlider.refresh();
}

void WavetableViewContainer::viewToggled()
{
    const auto on = viewToggle.getToggleState();
    if (stackedTarget != nullptr)
        *stackedTarget = on;
    window.stacked = on;
    // Here the window is invalidated and repainted directly instead of through a change mark.
    window.invalidate();
    window.repaint();
}
