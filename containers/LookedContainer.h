// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "containers/UIContainer.h"

/** A container whose controls draw with one look-and-feel of its own: the colour and the
    dimmed flag go to the look as well, and the container repaints. The look is a base
    member, so it outlives the controls that the subclass declares. */
template <typename Look>
class LookedContainer : public UIContainer
{
public:
    using UIContainer::UIContainer;

    void setAccentColour (juce::Colour colour) override
    {
        UIContainer::setAccentColour (colour);
        lookAndFeel.accentColour = colour;
        repaint();
    }

    void setDimmed (bool shouldBeDimmed) override
    {
        UIContainer::setDimmed (shouldBeDimmed);
        lookAndFeel.dimmed = shouldBeDimmed;
        repaint();
    }

    Look lookAndFeel;
};
