// SPDX-License-Identifier: GPL-3.0-or-later
// The button look: toggles in their states, push buttons, named icons, power and record.
#include "Gallery.h"
#include "WithLook.h"

#include "views/ButtonLookAndFeel.h"

namespace
{
using Toggle = gallery::WithLook<ButtonLookAndFeel, juce::ToggleButton>;
using Push = gallery::WithLook<ButtonLookAndFeel, juce::TextButton>;

// Builds an entry of the given size. Each time its factory runs, it makes a fresh ToggleButton
// wrapped with a ButtonLookAndFeel of its own through makeWithLook. It then passes both the look
// and the button to setUp, so one entry can change look flags and toggle state without affecting
// any other. setUp is copied into the factory, so it runs again for every component made.
gallery::Entry toggle (juce::String name, int w, int h, std::function<void (ButtonLookAndFeel&, juce::ToggleButton&)> setUp)
{
    return { name, w, h, [setUp] (gallery::Context&) { return gallery::makeWithLook<ButtonLookAndFeel, juce::ToggleButton> (setUp); } };
}

// Push entries are always 110 by 28 with "SAVE" as their text. The dimmed flag goes into the look
// while the component is built. The button state is applied later by the second callback, which
// casts the made component to the WithLook wrapper and sets the state on its child TextButton.
gallery::Entry push (juce::String name, juce::Button::ButtonState state, bool dimmed)
{
    return { name, 110, 28,
             [dimmed] (gallery::Context&) {
                 return gallery::makeWithLook<ButtonLookAndFeel, juce::TextButton> ([dimmed] (ButtonLookAndFeel& l, juce::TextButton& b) {
                     l.dimmed = dimmed;
                     b.setButtonText ("SAVE");
                 });
             },
             [state] (juce::Component& c) { static_cast<Push&> (c).child.setState (state); } };
}

/** The page selector's settings. */
void pageTab (ButtonLookAndFeel& l, juce::ToggleButton& b, const char* text, bool on)
{
    l.useStateColours = l.offGradient = l.fontFollowsHeight = true;
    l.drawsFrame = false;
    l.onTextColour = juce::Colour (0xff1d1d1d);
    l.offTextColour = juce::Colours::white;
    l.onColour = juce::Colour (0xffeee2df);
    l.offColour = juce::Colour (0xff00b8f8);
    b.setButtonText (text);
    // dontSendNotification sets the shown state without running any click or state-change
    // handlers.
    b.setToggleState (on, juce::dontSendNotification);
}

/** Every named icon in a row of toggles. */
struct IconRow : juce::Component
{
    // Makes one toggle for each name that namedIcons returns, with the name as the button text.
    // All buttons share this component's single look, so iconMode and dimmed apply to every icon
    // at once.
    IconRow (bool on, bool dimmed)
    {
        look.iconMode = true;
        look.dimmed = dimmed;
        for (auto& name : ButtonLookAndFeel::namedIcons())
        {
            auto* b = buttons.add (new juce::ToggleButton (name));
            b->setToggleState (on, juce::dontSendNotification);
            b->setLookAndFeel (&look);
            addAndMakeVisible (b);
        }
    }
    // Before the members are destroyed, each button's look pointer is cleared, so no button still
    // names this look when it goes.
    ~IconRow() override
    {
        for (auto* b : buttons)
            b->setLookAndFeel (nullptr);
    }
    // Divides the width evenly as a float and truncates each position and width. For example, a
    // width of 714 over 21 buttons places 34-wide buttons at x = 0, 34, 68 and so on. With an
    // uneven split, the truncation can leave a few pixels unused on the right.
    void resized() override
    {
        const auto w = (float) getWidth() / (float) buttons.size();
        for (int i = 0; i < buttons.size(); ++i)
            buttons[i]->setBounds ((int) ((float) i * w), 0, (int) w, getHeight());
    }

    ButtonLookAndFeel look;
    juce::OwnedArray<juce::ToggleButton> buttons;
};

// Registers every entry under "button look". Toggle entries whose setUp sets nothing show the
// default off state. The icon rows are 21 * 34 wide, which gives each button 34 pixels when there
// are 21 named icons.
gallery::Registrar buttons { "button look", {
                                                toggle ("toggle on", 70, 26, [] (auto&, auto& b) { b.setToggleState (true, juce::dontSendNotification); }),
                                                toggle ("toggle off", 70, 26, [] (auto&, auto&) {}),
                                                toggle ("toggle on dimmed", 70, 26, [] (auto& l, auto& b) { l.dimmed = true; b.setToggleState (true, juce::dontSendNotification); }),
                                                toggle ("toggle off dimmed", 70, 26, [] (auto& l, auto&) { l.dimmed = true; }),
                                                toggle ("text cut to 3", 70, 26, [] (auto& l, auto& b) { l.maxCharacters = 3; b.setButtonText ("HARMONY"); }),
                                                toggle ("square on", 70, 26, [] (auto& l, auto& b) { l.square = true; l.onText = "M"; b.setToggleState (true, juce::dontSendNotification); }),
                                                toggle ("page tab on", 140, 26, [] (auto& l, auto& b) { pageTab (l, b, "PERFORMANCE", true); }),
                                                toggle ("page tab off", 140, 26, [] (auto& l, auto& b) { pageTab (l, b, "SEQUENCER", false); }),
                                                toggle ("power on", 30, 30, [] (auto& l, auto& b) { l.iconMode = l.powerIcon = true; b.setToggleState (true, juce::dontSendNotification); }),
                                                toggle ("power off", 30, 30, [] (auto& l, auto&) { l.iconMode = l.powerIcon = true; }),
                                                toggle ("record on", 40, 40, [] (auto& l, auto& b) { l.iconMode = l.recordIcon = true; b.setToggleState (true, juce::dontSendNotification); }),
                                                toggle ("record off", 40, 40, [] (auto& l, auto&) { l.iconMode = l.recordIcon = true; }),
                                                push ("push", juce::Button::buttonNormal, false),
                                                push ("push hovered", juce::Button::buttonOver, false),
                                                push ("push down", juce::Button::buttonDown, false),
                                                push ("push dimmed", juce::Button::buttonNormal, true),
                                                { "icons off", 21 * 34, 24, [] (gallery::Context&) { return std::make_unique<IconRow> (false, false); } },
                                                { "icons on", 21 * 34, 24, [] (gallery::Context&) { return std::make_unique<IconRow> (true, false); } },
                                                { "icons dimmed", 21 * 34, 24, [] (gallery::Context&) { return std::make_unique<IconRow> (false, true); } },
                                            } };
} // namespace
