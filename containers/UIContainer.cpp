// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/UIContainer.h"

#include "core/params/Parameter.h"
#include "views/EmbeddedFont.h"
#include "views/IconPath.h"
#include "views/LayoutMetrics.h"

#include <cctype>

std::string toUpperCaseCaption (std::string text)
{
    for (auto& c : text)
        c = (char) std::toupper ((unsigned char) c);
    return text;
}

std::string toDisplayTitle (const std::string& identifier)
{
    std::string title;
    // Twice the size leaves room for a blank before every character.
    title.reserve (identifier.size() * 2);
    for (size_t i = 0; i < identifier.size(); ++i)
    {
        const auto c = identifier[i];
        // Digits never add a blank, and consecutive capitals each get one: "LFORate" becomes "L F
        // O RATE".
        if (i > 0 && std::isupper ((unsigned char) c))
            title += ' ';
        title += c;
    }
    return toUpperCaseCaption (std::move (title));
}

//==============================================================================
UIContainer::UIContainer (std::string caption_)
    : caption (toUpperCaseCaption (std::move (caption_)))
{
    // The label shows the upper-cased caption, not the argument as given.
    titleLabel.setText (juce::String (caption), juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (titleLabel);

    // Right presses on any child control (which ignore them) reach mouseDown here.
    addMouseListener (&childMouse, true);
}

UIContainer::UIContainer (ParameterBase* parameter_, std::string caption_)
    : UIContainer (std::move (caption_))
{
    parameter = parameter_;
}

UIContainer::~UIContainer()
{
    // Pairs with the addMouseListener call in the constructor.
    removeMouseListener (&childMouse);
}

void UIContainer::ChildMouseForwarder::mouseDown (const juce::MouseEvent& e)
{
    // Presses on the container itself already reach its mouseDown; skipping them avoids a second
    // call. The event is converted to the owner's coordinates.
    if (e.originalComponent != &owner)
        owner.mouseDown (e.getEventRelativeTo (&owner));
}

void UIContainer::setParameter (ParameterBase* newParameter)
{
    parameter = newParameter;
}

void UIContainer::setAccentColour (juce::Colour colour)
{
    accentColour = colour;
}

void UIContainer::setDimmed (bool shouldBeDimmed)
{
    dimmed = shouldBeDimmed;
    // applyDimmedTitle consumes this flag on the editor's next tick.
    dimmedChanged = true;
}

void UIContainer::refresh()
{
}

void UIContainer::applyDimmedTitle()
{
    if (! dimmedChanged)
        return;
    titleLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (dimmed ? dimmedAlpha : (juce::uint8) 0xff));
    repaint();
    dimmedChanged = false;
}

//==============================================================================
float UIContainer::getPadUnit() const
{
    return findLayoutMetrics (this).padUnit();
}

float UIContainer::getTitleHeight() const
{
    // Example: a font height of 20 gives a title height of 24.
    return showsTitle ? 1.2f * getDefaultFont (this).getHeight() : 0.0f;
}

float UIContainer::getLeftPadding() const { return padLeft ? getPadUnit() : 0.0f; }
float UIContainer::getRightPadding() const { return padRight ? getPadUnit() : 0.0f; }
// Top and bottom padding are two pad units each; left and right are one.
float UIContainer::getTopPadding() const { return padTop ? 2.0f * getPadUnit() : 0.0f; }
float UIContainer::getBottomPadding() const { return padBottom ? 2.0f * getPadUnit() : 0.0f; }

juce::Rectangle<float> UIContainer::getContentArea() const
{
    const auto left = getLeftPadding();
    const auto top = getTopPadding();
    // Uses the stored titleHeight, which resized, showTitle and hideTitle keep current. Example:
    // 200 x 100, u = 4, title 24 gives x 4, y 32, width 192, height 60.
    return { left, titleHeight + top, (float) getWidth() - left - getRightPadding(),
             (float) getHeight() - titleHeight - top - getBottomPadding() };
}

void UIContainer::setTitle (std::string newCaption)
{
    caption = toUpperCaseCaption (std::move (newCaption));
    titleLabel.setText (juce::String (caption), juce::dontSendNotification);
}

void UIContainer::hideTitle()
{
    showsTitle = false;
    // Zeroing the stored height hands the title's space to getContentArea.
    titleHeight = 0.0f;
    titleLabel.setVisible (false);
}

void UIContainer::showTitle()
{
    showsTitle = true;
    titleHeight = getTitleHeight();
    titleLabel.setVisible (true);
}

void UIContainer::setPaddings (bool shouldPad)
{
    padLeft = padRight = padTop = padBottom = shouldPad;
}

//==============================================================================
void UIContainer::resized()
{
    // Cleared before the early return, so the icon is rebuilt at the new size even without a
    // title.
    iconPathCache.clear();
    if (! showsTitle)
        return;

    titleHeight = getTitleHeight();
    titleLabel.setBounds (0, 0, getWidth(), (int) titleHeight);
    // The font is 0.8 x the title height (24 gives 19.2), clamped to at least 0.1; the font is
    // replaced only when its height differs.
    const auto fontHeight = juce::jlimit (0.1f, 10000.0f, 0.8f * titleHeight);
    if (titleLabel.getFont().getHeight() != fontHeight)
    {
        auto font = getEmbeddedFont();
        font.setHeight (fontHeight);
        titleLabel.setFont (font);
    }
}

void UIContainer::paint (juce::Graphics& g)
{
    const auto u = getPadUnit();
    // Index 0 is the left tick and index 1 the right; a vector shorter than two draws no ticks.
    if (edgeTicks.size() >= 2 && (edgeTicks[0] || edgeTicks[1]))
    {
        const auto t = getTitleHeight();
        // The ticks are centred in the part below the title: height 124 with a title of 24 gives y
        // = 74.
        const auto y = t + ((float) getHeight() - t) / 2.0f;
        const auto length = 0.8f * u;
        const auto w = (float) getWidth();
        juce::Path ticks;
        if (edgeTicks[0])
        {
            ticks.startNewSubPath (0.0f, y);
            ticks.lineTo (length, y);
        }
        if (edgeTicks[1])
        {
            ticks.startNewSubPath (w, y);
            ticks.lineTo (w - length, y);
        }
        g.setColour (accentColour);
        g.strokePath (ticks, juce::PathStrokeType (1.5f * getLineThickness (this), juce::PathStrokeType::curved,
                                                   juce::PathStrokeType::rounded));
    }

    if (icon != nullptr)
    {
        // The path is built lazily over the width by the title height and kept until the next
        // resize.
        if (iconPathCache.isEmpty())
            iconPathCache = icon->createPath (0.0f, 0.0f, (float) getWidth(), getTitleHeight());
        g.setColour (juce::Colours::white);
        g.strokePath (iconPathCache, juce::PathStrokeType (getLineThickness (this), juce::PathStrokeType::curved,
                                                           juce::PathStrokeType::rounded));
    }
}

//==============================================================================
bool UIContainer::isControlEditorClick (const juce::MouseEvent& e) const
{
    return e.mods.isRightButtonDown() && delegate != nullptr;
}

bool UIContainer::showControlEditor (std::vector<ControlEditorItem> items) const
{
    // Returns false with no delegate or no items, so a caller can tell whether the editor opened.
    if (delegate == nullptr || items.empty())
        return false;
    delegate->showControlEditor (std::move (items));
    return true;
}

std::vector<ControlEditorItem> UIContainer::controlEditorItems() const
{
    if (parameter == nullptr)
        return {};
    // Without a caption the parameter id is turned into the title. The item's Parameter is null
    // when the slot is not a Parameter.
    const auto title = caption.empty() ? toDisplayTitle (parameter->id) : caption;
    return { ControlEditorItem (juce::String (title), dynamic_cast<Parameter*> (parameter)) };
}

void UIContainer::mouseDown (const juce::MouseEvent& e)
{
    // Needs both a right press with a delegate set and a parameter; subclasses can override this
    // to offer other items.
    if (isControlEditorClick (e) && parameter != nullptr)
        showControlEditor (controlEditorItems());
}
