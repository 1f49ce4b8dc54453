#include "views/PerformanceMidiSender.h"

#include <algorithm>
#include <cmath>

PerformanceMidiSender::PerformanceMidiSender (EditorMidiSink& s) : sink (s) {}

PerformanceMidiSender::~PerformanceMidiSender()
{
    releaseAllKeys();
}

void PerformanceMidiSender::keyboardKeyPressed (int note)
{
    note &= 0x7f;
    held.set ((size_t) note);
    sink.sendEditorMidi (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity));
}

void PerformanceMidiSender::keyboardKeyReleased (int note)
{
    note &= 0x7f;
    held.reset ((size_t) note);
    sink.sendEditorMidi (juce::MidiMessage::noteOff (1, note, (juce::uint8) 0));
}

void PerformanceMidiSender::releaseAllKeys()
{
    for (int note = 0; note < 128; ++note)
        if (held[(size_t) note])
            keyboardKeyReleased (note);
}

void PerformanceMidiSender::wheelMoved (int index, float value)
{
    value = std::clamp (value, 0.0f, 1.0f);

    if (index == WheelView::pitchWheel)
        sink.sendEditorMidi (juce::MidiMessage::pitchWheel (1, (int) std::round (value * 16383.0f)));
    else if (index == WheelView::modulationWheel)
        sink.sendEditorMidi (juce::MidiMessage::controllerEvent (1, 1, (int) std::round (value * 127.0f)));
}
