#include "core/processor/PitchProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PitchProcessor();
}
