// SPDX-License-Identifier: GPL-3.0-or-later
// The three kinds of stepped parameter JUCE offers, declared as plainly as JUCE allows, and an
// integer that also calls itself discrete (JUCE's own integer does not, so a VST3 host gets no
// step count from it), on a plug-in that passes its audio through.
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
struct DiscreteInt final : juce::AudioParameterInt
{
    using AudioParameterInt::AudioParameterInt;
    bool isDiscrete() const override { return true; }
};

class SteppedProbe final : public juce::AudioProcessor
{
public:
    SteppedProbe()
        : AudioProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo()).withOutput ("Out", juce::AudioChannelSet::stereo()))
    {
        addParameter (new juce::AudioParameterInt ({ "Semitones", 1 }, "Semitones", -12, 12, 0));
        addParameter (new juce::AudioParameterChoice ({ "Mode", 1 }, "Mode", { "Chromatic", "Major", "Minor", "Dorian", "Lydian", "Mixolydian", "Locrian" }, 1));
        addParameter (new juce::AudioParameterBool ({ "Switch", 1 }, "Switch", true));
        addParameter (new DiscreteInt ({ "SteppedSemitones", 1 }, "SteppedSemitones", -12, 12, 0));
    }

    const juce::String getName() const override { return "DK Stepped Probe"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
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
    return new SteppedProbe();
}
