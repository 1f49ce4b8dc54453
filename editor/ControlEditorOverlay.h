// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/ControlEditorParameter.h"
#include "views/Overlay.h"

#include <memory>
#include <vector>

/** The control editor: one or two parameter panels side by side on a dark rounded panel
    in the middle of the page area. Hidden until a container asks for it; a panel that set
    a value, or a press beside the panel, hides it again. Message thread only. */
class ControlEditorOverlay : public Overlay,
                             public ControlEditorParameterDelegate
{
public:
    ControlEditorOverlay();
    ~ControlEditorOverlay() override;

    /** Shows one panel per entry (at most two), lays out and opens with keyboard focus in
        the first value field. */
    void showEntries (std::vector<ControlEditorEntry> entries);

    /** Each value set through the panels opens its own step here. */
    void setUndoManager (juce::UndoManager* undoManager);

    void controlEditorDone() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::vector<std::unique_ptr<ControlEditorParameter>> controlEditorPanels;
    std::vector<ControlEditorEntry> controlEditorEntries;

    static constexpr int panelCount = 2;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlEditorOverlay)
};
