// SPDX-License-Identifier: GPL-3.0-or-later
// The combo-box popup (the editor's own menus), arrow buttons, LEDs, the overlay, the header's looks and the icons.
#include "Gallery.h"
#include "WithLook.h"

#include "containers/DropdownListContainer.h"
#include "core/params/ParameterList.h"
#include "core/processor/PitchProcessor.h"
#include "editor/PitchEditor.h"
#include "views/ComboBoxLookAndFeel.h"
#include "views/CustomArrowButton.h"
#include "views/HeaderLookAndFeels.h"
#include "views/IconPath.h"
#include "views/LEDView.h"
#include "views/Overlay.h"

namespace
{
/** One item of a menu as its combo box holds it. */
struct MenuItem
{
    juce::String text;
    // This is a default-constructed Colour when the menu item has none of its own; the painter
    // treats that value as "no colour" and passes a null pointer instead.
    juce::Colour colour;
    // True for the item whose ID equals the combo box's selected ID.
    bool ticked;
};

/** The items of the editor's own menu for a parameter set to a choice, as the editor fills
    them (its texts, its colours, its current choice), and the colour of that menu's popup. */
std::pair<std::vector<MenuItem>, juce::Colour> editorMenu (const std::string& parameterId, const juce::String& choice)
{
    // Each call builds its own processor. The parameter is set before the editor is constructed,
    // so the editor is created over a processor that already holds the choice.
    PitchProcessor processor;
    // getValueForText turns the choice's text into the parameter's normalised value. An ID with no
    // parameter leaves every parameter at its default.
    if (auto* p = processor.getParameterState().getParameter (juce::String (parameterId)))
        p->setValueNotifyingHost (p->getValueForText (choice));
    PitchEditor editor (processor);
    // The editor's timer callback is run once by hand, so whatever it updates is in place before
    // the combo box is read.
    editor.timerCallback();

    std::vector<MenuItem> items;
    const auto index = processor.getKernel().getParameterList()->findIndex (parameterId);
    // The container at the parameter's index must be a DropdownListContainer; for any other kind
    // the function returns no items and the default accent as the popup colour.
    auto* list = dynamic_cast<DropdownListContainer*> (editor.getContainer (index));
    if (list == nullptr)
        return { items, juce::Colour (UIContainer::defaultAccent) };

    const int selected = list->comboBox.getSelectedId();
    // Walks the root menu's items in order. An item is ticked when its ID matches the selection.
    for (juce::PopupMenu::MenuItemIterator it (*list->comboBox.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back ({ item.text, item.colour, item.itemID == selected });
    }
    // The menu colour comes from the container's own look, and popup copies it onto the fresh look
    // it draws with.
    return { items, list->lookAndFeel.menuColour };
}

/** A popup as the look draws it, for the editor's menu of that parameter: background, then
    four items from the current one on (current, under the mouse, others). */
std::unique_ptr<juce::Component> popup (const std::string& parameterId, const juce::String& choice)
{
    // A shared_ptr lets the painter's lambda keep the look alive for as long as the component
    // paints, even when the lambda is copied.
    auto look = std::make_shared<ComboBoxLookAndFeel>();
    auto [allItems, menuColour] = editorMenu (parameterId, choice);
    look->menuColour = menuColour;

    // Points at the first ticked item, or at end() when none is ticked.
    auto current = std::find_if (allItems.begin(), allItems.end(), [] (const MenuItem& item) { return item.ticked; });
    // This picks the start of a window of four items. With 10 items and the current one at 8,
    // first is min(8, 6) = 6, so the window is 6 to 9. With the current one at 2 the window is 2
    // to 5. With nothing ticked the distance is the size, so the last four are shown. With 3
    // items, max(0, -1) gives 0.
    const auto first = std::min ((int) std::distance (allItems.begin(), current), std::max (0, (int) allItems.size() - 4));
    // The window holds at most four items, and fewer when the menu is shorter.
    std::vector<MenuItem> items (allItems.begin() + first, allItems.begin() + std::min (first + 4, (int) allItems.size()));

    return std::make_unique<gallery::Painter> ([look, items] (juce::Graphics& g, juce::Component& c) {
        look->drawPopupMenuBackground (g, c.getWidth(), c.getHeight());
        // Rows are a fifth of the height and start half a row down. At 150 high, rows are 30
        // apart, at y = 15, 45, 75 and 105, and each is 28 high.
        const auto rowHeight = c.getHeight() / 5;
        for (size_t i = 0; i < items.size(); ++i)
        {
            const auto& item = items[i];
            // The item right after the ticked one is drawn as highlighted, so the picture shows
            // the current item, one under the mouse, and plain ones.
            const auto hovered = i > 0 && items[i - 1].ticked;
            // As the menu window passes it: an item's own colour only when it has one.
            const auto* colour = item.colour != juce::Colour() ? &item.colour : nullptr;
            // The flags are, in order: not a separator, active, highlighted, ticked, no submenu.
            // After them come the text, no shortcut text and no icon.
            look->drawPopupMenuItem (g, { 0, rowHeight * (int) i + rowHeight / 2, c.getWidth(), rowHeight - 2 }, false, true, hovered,
                                     item.ticked, false, item.text, {}, nullptr, colour);
        }
    });
}

// A CustomArrowButton that fills the component, with the direction passed straight through. The
// pressed flag is applied after layout.
struct Arrow : juce::Component
{
    Arrow (float direction, bool down) : button ("arrow", direction, juce::Colour (0xff00b8f8))
    {
        addAndMakeVisible (button);
        pressed = down;
    }
    void resized() override
    {
        button.setBounds (getLocalBounds());
        // The down state is set on the button whenever its bounds change, not through a mouse
        // press.
        if (pressed)
            button.setState (juce::Button::buttonDown);
    }
    CustomArrowButton button;
    // When true, resized puts the button in its down state.
    bool pressed;
};

// Only indices below both the given count and view->levels.size() are copied. Extra values are
// dropped, and LEDs past the given values keep what the view holds.
std::unique_ptr<juce::Component> leds (int count, std::vector<float> levels)
{
    auto view = std::make_unique<LEDView>();
    view->setCount (count);
    for (size_t i = 0; i < levels.size() && i < view->levels.size(); ++i)
        view->levels[i] = levels[i];
    return view;
}

/** An overlay with an inset panel over a stand-in page. */
struct OverlayOverPage : juce::Component
{
    struct Inset : Overlay
    {
        // The content area is inset by a sixth of the width and an eighth of the height. At
        // 300x150 that is reduced(50, 18), a 200x114 panel at (50, 18).
        void resized() override { contentArea = getLocalBounds().reduced (getWidth() / 6, getHeight() / 8); }
    };
    OverlayOverPage()
    {
        overlay.opacity = 0.85f;
        addAndMakeVisible (overlay);
    }
    void paint (juce::Graphics& g) override
    {
        // Something bright under it, to show the dimming.
        g.setColour (juce::Colour (0xff00b8f8));
        // Stripes every tenth of the width, each half that wide. At 300 wide they are 15-pixel
        // bars every 30 pixels, ten in all.
        for (int x = 0; x < getWidth(); x += getWidth() / 10)
            g.fillRect (x, 0, getWidth() / 20, getHeight());
    }
    // The overlay covers the whole page, so the dimming reaches every stripe.
    void resized() override { overlay.setBounds (getLocalBounds()); }
    Inset overlay;
};

std::unique_ptr<juce::Component> presetButton (juce::Button::ButtonState state, bool enabled)
{
    // The setup lambda captures enabled by value and configures only the wrapped TextButton; the
    // first argument goes unused.
    auto c = gallery::makeWithLook<PresetButtonLookAndFeel, juce::TextButton> ([enabled] (auto&, juce::TextButton& b) {
        b.setButtonText ("SAVE AS");
        b.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff1d1d1d));
        b.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff00b8f8));
        b.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff00b8f8));
        b.setEnabled (enabled);
    });
    // The static_cast depends on makeWithLook returning this WithLook type. The state is forced on
    // the child so hovered and down looks show without a mouse.
    static_cast<gallery::WithLook<PresetButtonLookAndFeel, juce::TextButton>&> (*c).child.setState (state);
    return c;
}

std::unique_ptr<juce::Component> presetToggle (bool on)
{
    return gallery::makeWithLook<PresetButtonLookAndFeel, juce::ToggleButton> ([on] (auto&, juce::ToggleButton& b) {
        b.setButtonText ("HARMONIZE");
        b.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff303030));
        b.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff00b8f8));
        b.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff808080));
        // dontSendNotification sets the toggle without calling any listener.
        b.setToggleState (on, juce::dontSendNotification);
    });
}

// Icon must be default-constructible and have createPath(x, y, w, h) giving a juce::Path. The path
// is fitted to a square as high as the component, stroked there, then filled 1.2 heights to the
// right.
template <typename Icon>
std::unique_ptr<juce::Component> icon()
{
    return std::make_unique<gallery::Painter> ([] (juce::Graphics& g, juce::Component& c) {
        Icon icon;
        const auto h = (float) c.getHeight();
        auto p = icon.createPath (0, 0, h, h);
        g.setColour (juce::Colours::white);
        // The stroke is at least one pixel. At 26 high it is 26/24, about 1.08.
        g.strokePath (p, juce::PathStrokeType (juce::jmax (1.0f, h / 24.0f)));
        // Filled, beside it.
        p.applyTransform (juce::AffineTransform::translation (h * 1.2f, 0.0f));
        g.setColour (juce::Colour (0xffffcc00));
        g.fillPath (p);
    });
}

// Each entry is a name, a width, a height and a factory taking a gallery::Context. The two popups
// pick parameters whose menus show item colours and a menu colour.
gallery::Registrar combo { "combo box and arrows", {
                                                       { "popup, item colours", 220, 150, [] (gallery::Context&) { return popup ("Lfo1Destination1", "Voice1Pitch"); } },
                                                       { "popup, menu colour", 220, 150, [] (gallery::Context&) { return popup ("Scale", "Major"); } },
                                                       { "arrow right", 24, 24, [] (gallery::Context&) { return std::make_unique<Arrow> (0.0f, false); } },
                                                       { "arrow left pressed", 24, 24, [] (gallery::Context&) { return std::make_unique<Arrow> (0.5f, true); } },
                                                       { "arrow down, tall", 24, 44, [] (gallery::Context&) { return std::make_unique<Arrow> (0.25f, false); } },
                                                   } };

// The eight-LED entry is tall and narrow, with levels stepping down from full to zero.
gallery::Registrar ledsAndOverlay { "leds and overlay", {
                                                            { "one led off", 30, 14, [] (gallery::Context&) { return leds (1, { 0.0f }); } },
                                                            { "one led lit", 30, 14, [] (gallery::Context&) { return leds (1, { 1.0f }); } },
                                                            { "eight leds", 14, 120, [] (gallery::Context&) { return leds (8, { 1.0f, 0.85f, 0.7f, 0.55f, 0.4f, 0.25f, 0.1f, 0.0f }); } },
                                                            { "overlay over a page", 300, 150, [] (gallery::Context&) { return std::make_unique<OverlayOverPage>(); } },
                                                        } };

// The app-name entry passes an empty setup, so only the look itself is shown.
gallery::Registrar header { "header looks and icons", {
                                                          { "preset button", 110, 28, [] (gallery::Context&) { return presetButton (juce::Button::buttonNormal, true); } },
                                                          { "preset button hovered", 110, 28, [] (gallery::Context&) { return presetButton (juce::Button::buttonOver, true); } },
                                                          { "preset button down", 110, 28, [] (gallery::Context&) { return presetButton (juce::Button::buttonDown, true); } },
                                                          { "preset button disabled", 110, 28, [] (gallery::Context&) { return presetButton (juce::Button::buttonNormal, false); } },
                                                          { "preset toggle on", 110, 26, [] (gallery::Context&) { return presetToggle (true); } },
                                                          { "preset toggle off", 110, 26, [] (gallery::Context&) { return presetToggle (false); } },
                                                          { "app name", 150, 40, [] (gallery::Context&) { return gallery::makeWithLook<AppNameButtonLookAndFeel, juce::TextButton> ([] (auto&, auto&) {}); } },
                                                          { "icon undo", 60, 26, [] (gallery::Context&) { return icon<UndoPath>(); } },
                                                          { "icon dice", 60, 26, [] (gallery::Context&) { return icon<DicePath>(); } },
                                                          { "icon web link", 60, 26, [] (gallery::Context&) { return icon<WebUrlPath>(); } },
                                                          { "icon preset pack", 60, 26, [] (gallery::Context&) { return icon<PresetPackPath>(); } },
                                                          { "icon star", 60, 26, [] (gallery::Context&) { return icon<StarPath>(); } },
                                                      } };
} // namespace
