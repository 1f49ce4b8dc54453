// SPDX-License-Identifier: GPL-3.0-or-later
// Dorvik Kalune's buses (a stereo input; the main output, four voice outputs, eight MIDI
// voice outputs and their sum, all stereo), MIDI in and 190 parameters, and no signal work:
// a block does what any plug-in of that layout must, so a host's timing of it is what the
// layout itself costs there.
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
constexpr int parameterCount = 190;

class NullLayoutProcessor : public juce::AudioProcessor
{
public:
    NullLayoutProcessor() : juce::AudioProcessor (layout())
    {
        for (int i = 0; i < parameterCount; ++i)
            addParameter (new juce::AudioParameterFloat (juce::ParameterID ("p" + juce::String (i), 1), "P" + juce::String (i), 0.0f, 1.0f, 0.5f));
    }

    static BusesProperties layout()
    {
        const auto stereo = juce::AudioChannelSet::stereo();
        auto buses = BusesProperties().withInput ("Input", stereo, true).withOutput ("Main Output", stereo, true);
        for (int i = 1; i <= 4; ++i)
            buses = buses.withOutput ("Voice " + juce::String (i), stereo, true);
        for (int i = 1; i <= 8; ++i)
            buses = buses.withOutput ("MIDI Voice " + juce::String (i), stereo, true);
        return buses.withOutput ("All MIDI Voices", stereo, true);
    }

    // Stereo main buses only, as the plug-in keeps them in Ardour's VST3 host.
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
               && layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo();
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // The main output is the input in place; what the input does not fill is cleared.
        for (int channel = getTotalNumInputChannels(); channel < buffer.getNumChannels(); ++channel)
            buffer.clear (channel, 0, buffer.getNumSamples());
    }

    const juce::String getName() const override { return "DK Null Layout"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new NullLayoutProcessor();
}
