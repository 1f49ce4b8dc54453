// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/browser/BrowserListBoxModel.h"

#include "presets/PresetDirectory.h"
#include "presets/UserPresetImage.h"
#include "views/EmbeddedFont.h"
#include "views/IconPath.h"
#include "views/LayoutMetrics.h"

namespace
{
constexpr juce::uint32 background = 0xff1d1d1d;
constexpr juce::uint32 accent = 0xff00b8f8;
}

// A static local is built once, on the first call; empty data gives an invalid image, which paint
// then skips.
const juce::Image& getUserPresetPicture()
{
    // Decoding a PNG on every paint of every row costs more than the whole list draw.
    static const juce::Image picture = [] {
        const auto data = getUserPresetImage();
        return data.isEmpty() ? juce::Image() : juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
    }();
    return picture;
}

//==============================================================================
void BrowserItemButton::paint (juce::Graphics& g)
{
    if (item == nullptr)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const juce::PathStrokeType stroke (getLineThickness (this));
    auto colour = juce::Colour (0xffffffff);

    auto fillAndStroke = [&] (const juce::Path& path, bool fill) {
        if (path.isEmpty())
            return;
        g.setColour (colour);
        if (fill)
            g.fillPath (path);
        g.strokePath (path, stroke);
    };

    // A kind of 0 is drawn as a preset's star, filled only when that preset is a favourite and
    // darkened on hover or press.
    if (item->kind == 0)
    {
        if (isOver() || isDown())
            colour = colour.darker (0.2f);
        const auto* preset = static_cast<const Preset*> (item);
        StarPath star;
        fillAndStroke (star.createPath (0.0f, 0.0f, w, h), preset->favourite);
        return;
    }

    // Any other kind is read as a directory and drawn by its pack type; All and unknown types draw
    // nothing.
    const auto* directory = static_cast<const PresetDirectory*> (item);
    switch (directory->packInfo.type)
    {
        case DirectoryType::User:
        {
            const auto& picture = getUserPresetPicture();
            if (picture.isValid())
                g.drawImage (picture, juce::Rectangle<float> (0.0f, 0.0f, w, h));
            break;
        }
        case DirectoryType::Favourites:
        {
            juce::Path star;
            // The star is centred at (h/2, h/2), which is the middle only because resized keeps
            // the button square.
            star.addStar ({ 0.5f * h, 0.5f * h }, 5, 0.15f * h, 0.35f * h, 0.0f);
            fillAndStroke (star, true);
            break;
        }
        case DirectoryType::Pack:
        {
            PresetPackPath folder;
            fillAndStroke (folder.createPath (0.0f, 0.0f, w, h), false);
            break;
        }
        case DirectoryType::All:
        default:
            break;
    }
}

//==============================================================================
BrowserListBoxItem::BrowserListBoxItem (BrowserListBoxItemDelegate* d) : delegate (d)
{
    // The row passes clicks through to the list box for selection, while its child button still
    // receives its own.
    setInterceptsMouseClicks (false, true);
    addAndMakeVisible (button);
    // Only presets can be favourited: the button's toggle state is stored on the preset before the
    // delegate hears of it.
    button.onClick = [this] {
        if (item == nullptr || item->kind != 0)
            return;
        auto* preset = static_cast<Preset*> (item);
        preset->setFavourite (button.getToggleState());
        if (delegate != nullptr)
            delegate->itemButtonToggled (preset);
    };
}

void BrowserListBoxItem::bind (PresetObject* newItem)
{
    item = newItem;
    button.item = newItem;
    if (item == nullptr)
        return;

    // Kind 1 is a directory; any other kind takes the preset branch and is cast to Preset.
    if (item->kind == 1)
    {
        // A click on a directory's icon selects the directory.
        button.setEnabled (false);
        button.setInterceptsMouseClicks (false, false);
    }
    else
    {
        button.setEnabled (true);
        button.setInterceptsMouseClicks (true, true);
        // The favourite state is set without notification, so rebinding a row does not fire
        // onClick.
        button.setToggleState (static_cast<Preset*> (item)->favourite, juce::dontSendNotification);
    }
    repaint();
}

void BrowserListBoxItem::resized()
{
    const auto h = getHeight();
    // The button is a square inset one pixel; at a row height of 2 or less it has zero size.
    button.setBounds (1, 1, juce::jmax (0, h - 2), juce::jmax (0, h - 2));
}

void BrowserListBoxItem::paint (juce::Graphics& g)
{
    if (item == nullptr)
        return;
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    g.setColour (juce::Colours::white);
    g.setFont (getEmbeddedFont().withHeight (juce::jlimit (0.1f, 10000.0f, 0.75f * h)));
    // The name starts four pixels after the square button, and text too long for the space is
    // shortened with an ellipsis.
    g.drawText (item->name, juce::Rectangle<float> (h + 4.0f, 1.0f, w - h - 4.0f, h - 2.0f),
                juce::Justification (juce::Justification::left), true);
}

//==============================================================================
int BrowserListBoxModel::getNumRows()
{
    return (int) items.size();
}

juce::Colour BrowserListBoxModel::rowColour (int row, bool selected)
{
    if (selected)
        return juce::Colour (accent);
    // Unselected rows alternate in brightness: even rows are brightened by 0.04 and odd rows by
    // 0.08.
    return juce::Colour (background).brighter (row % 2 == 0 ? 0.04f : 0.08f);
}

void BrowserListBoxModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (row < 0 || row >= (int) items.size())
        return;
    g.setColour (rowColour (row, selected));
    g.fillRect (1, 1, width - 2, height - 2);
}

juce::Component* BrowserListBoxModel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    // An existing component of the right type is reused; any other component is deleted and
    // replaced by a fresh row that reports to this model.
    auto* component = dynamic_cast<BrowserListBoxItem*> (existing);
    if (component == nullptr)
    {
        delete existing;
        component = new BrowserListBoxItem (this);
    }
    // A row beyond the list binds null, which leaves it blank.
    component->bind (getItem (row));
    return component;
}

void BrowserListBoxModel::selectedRowsChanged (int lastRowSelected)
{
    // Nothing is reported while suppressReports is set, when there is no delegate, or when the
    // selection is cleared.
    if (suppressReports || delegate == nullptr || lastRowSelected < 0)
        return;
    if (auto* item = getItem (lastRowSelected))
        delegate->itemSelected (this, item, lastRowSelected);
}

void BrowserListBoxModel::itemButtonToggled (PresetObject* item)
{
    if (delegate != nullptr)
        delegate->favouriteToggled (item);
}

void BrowserListBoxModel::setItems (std::vector<PresetObject*> newItems)
{
    // Only the vector is swapped; the rows are bound again the next time the list box asks for
    // them.
    items = std::move (newItems);
}

// Entries are matched by pointer identity in a linear scan; -1 means the object is not in the
// list.
int BrowserListBoxModel::indexOfPreset (const PresetObject* object) const
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == object)
            return (int) i;
    return -1;
}

PresetObject* BrowserListBoxModel::getItem (int row) const
{
    // Out-of-range rows give null, which callers use to skip work or leave a row blank.
    return row >= 0 && row < (int) items.size() ? items[(size_t) row] : nullptr;
}
