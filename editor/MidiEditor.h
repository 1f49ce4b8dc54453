// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/Editor.h"
#include "views/PerformanceMidiSender.h"
#include "views/PerformanceView.h"

#include <memory>

class MidiProcessor;

/** The editor of a plug-in that plays MIDI: the editor frame plus the performance strip
    across the bottom. Keys and wheels played with the mouse go into the processor's
    editor MIDI queue; the notes and wheel moves the processor saw are polled from its
    marks on every tick. Message thread only. */
class MidiEditor : public Editor
{
public:
    MidiEditor (MidiProcessor& processor, std::unique_ptr<PluginDesign> design, std::unique_ptr<ContainerBuilder> builder);
    ~MidiEditor() override;

    void resized() override;
    void refreshViews() override;

    MidiProcessor& midiProcessor;
    std::unique_ptr<PerformanceMidiSender> midiSender;
    std::unique_ptr<PerformanceView> performanceView;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiEditor)
};
