#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PitchProcessor;

/** The editor of one processor instance. */
class PitchEditor : public juce::AudioProcessorEditor
{
public:
    explicit PitchEditor (PitchProcessor& processor);
    ~PitchEditor() override;

    void paint (juce::Graphics& g) override;

private:
    PitchProcessor& processor;
};
