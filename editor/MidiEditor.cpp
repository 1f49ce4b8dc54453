// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/MidiEditor.h"

#include "core/processor/MidiProcessor.h"
#include "containers/ContainerBuilder.h"

MidiEditor::MidiEditor (MidiProcessor& p, std::unique_ptr<PluginDesign> design, std::unique_ptr<ContainerBuilder> builder)
    : Editor (p, std::move (design), std::move (builder)), midiProcessor (p)
{
    midiSender = std::make_unique<PerformanceMidiSender> (p);
    // The view keeps raw pointers to the sender, so the destructor resets the view before the
    // sender.
    performanceView = std::make_unique<PerformanceView> (midiSender.get(), midiSender.get());
    p.getPerformanceMarks().forgetShown();
    addAndMakeVisible (*performanceView);
    // Any earlier resized skipped the strip while performanceView was null, so this call gives it
    // its bounds.
    resized();
}

MidiEditor::~MidiEditor()
{
    // Stopped first so no tick calls refreshViews on a view that is being destroyed.
    stopTimer();
    stopListening();
    performanceView.reset();
    // Releases any note a key still holds.
    midiSender.reset();
}

void MidiEditor::resized()
{
    Editor::resized();
    if (performanceView == nullptr)
        return;

    // The strip scales with height: currentHeight 708, baseHeight 590 and a strip of 100 give 120
    // px at the bottom of the window.
    const float sh = metrics.currentHeight / metrics.baseHeight * metrics.performanceStripHeight;
    performanceView->setBounds (0, (int) ((float) getHeight() - sh), getWidth(), (int) sh);
}

void MidiEditor::refreshViews()
{
    Editor::refreshViews();
    midiProcessor.getPerformanceMarks().applyTo (*performanceView);
    performanceView->refresh();
}
