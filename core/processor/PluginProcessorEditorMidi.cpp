// SPDX-License-Identifier: GPL-3.0-or-later
// The processor's door for MIDI played in the editor.
#include "core/processor/PluginProcessor.h"

bool PluginProcessor::sendEditorMidi (const juce::MidiMessage& message, int64_t eventTime)
{
    JUCE_ASSERT_MESSAGE_THREAD
    return editorMidi.push (message.getRawData(), message.getRawDataSize(), eventTime);
}
