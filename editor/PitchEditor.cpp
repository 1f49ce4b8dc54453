#include "editor/PitchEditor.h"

#include "core/processor/PitchProcessor.h"

PitchEditor::PitchEditor (PitchProcessor& p) : juce::AudioProcessorEditor (p), processor (p)
{
    processor.getKernel().editorOpen = true;
    if (processor.editorSizeStored)
        setSize ((int) processor.editorWidth, (int) processor.editorHeight);
    else
    {
        setSize (1000, 393);
        processor.editorWidth = 1000.0f;
        processor.editorHeight = 393.0f;
        processor.editorSizeStored = true;
    }
}

PitchEditor::~PitchEditor()
{
    processor.getKernel().editorOpen = false;
}

void PitchEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1d1d1d));
    g.setColour (juce::Colours::white);
    g.setFont (24.0f);
    g.drawText ("Dorvik Kalune", getLocalBounds(), juce::Justification::centred);
}
