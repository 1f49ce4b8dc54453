// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ControlEditorOverlay.h"

// Hosts up to panelCount parameter panels over the page area. The panels are created once here and
// are only rebound, shown or hidden afterwards. showEntries binds them to entries, lays them out
// and opens the overlay with focus in the first field. Each panel calls controlEditorDone after it
// sets a value, which hides the overlay. resized sizes a rounded content area by the number of
// entries shown, and paint fills that area.
ControlEditorOverlay::ControlEditorOverlay()
{
    opacity = 0.95f;
    for (int i = 0; i < panelCount; ++i)
    {
        auto panel = std::make_unique<ControlEditorParameter>();
        addChildComponent (*panel);
        panel->parameterDelegate = this;
        controlEditorPanels.push_back (std::move (panel));
    }
}

ControlEditorOverlay::~ControlEditorOverlay() = default;

// Every panel gets the same manager, so each value set from either panel opens its own step there.
void ControlEditorOverlay::setUndoManager (juce::UndoManager* undoManager)
{
    for (auto& panel : controlEditorPanels)
        panel->undoManager = undoManager;
}

void ControlEditorOverlay::showEntries (std::vector<ControlEditorEntry> entries)
{
    // Entries past panelCount are dropped, so the loops below never index past the panels that
    // exist.
    if (entries.size() > (size_t) panelCount)
        entries.erase (entries.begin() + panelCount, entries.end());
    controlEditorEntries = entries;

    for (int i = (int) entries.size() - 1; i >= 0; --i)
    {
        auto& panel = *controlEditorPanels[(size_t) i];
        panel.showParameter (entries[(size_t) i]);
        panel.setVisible (true);
    }
    for (size_t i = entries.size(); i < controlEditorPanels.size(); ++i)
        controlEditorPanels[i]->setVisible (false);

    // Laid out before showing, because the panel widths depend on how many entries are now shown.
    resized();
    setVisible (true);
    toFront (true);
    // With no entries the overlay still opens, but no field takes focus.
    if (! entries.empty())
        controlEditorPanels.front()->valueEditor.grabKeyboardFocus();
}

void ControlEditorOverlay::controlEditorDone()
{
    setVisible (false);
}

void ControlEditorOverlay::resized()
{
    const int W = getWidth();
    const int H = getHeight();
    // Clamped to at least 1 so the divisions below never use zero. Example: W = 800, H = 400 and
    // two entries give c = 140 and d = 160, so the content area is 480 by 120 at (160, 140), and
    // each panel is 240 wide.
    const int n = juce::jlimit (1, panelCount, (int) controlEditorEntries.size());
    const int c = (int) (0.35 * H);
    const int d = (int) ((0.4 / n) * W);
    contentArea = { d, c, std::max (W - 2 * d, 0), std::max (H - 2 * c, 0) };

    for (int i = n - 1; i >= 0; --i)
        controlEditorPanels[(size_t) i]->setBounds (contentArea.getX() + i * contentArea.getWidth() / n,
                                                    contentArea.getY(), contentArea.getWidth() / n,
                                                    contentArea.getHeight());
}

void ControlEditorOverlay::paint (juce::Graphics& g)
{
    const juce::Colour accent (0xff00b8f8);
    // The accent with each colour channel divided by 3 and its alpha kept, giving a darker fill of
    // the same hue.
    const auto fill = juce::Colour ((juce::uint8) (accent.getRed() / 3), (juce::uint8) (accent.getGreen() / 3),
                                    (juce::uint8) (accent.getBlue() / 3), accent.getAlpha());
    g.setColour (fill);
    g.fillRoundedRectangle (contentArea.toFloat(), 0.015f * (float) contentArea.getHeight());
}
