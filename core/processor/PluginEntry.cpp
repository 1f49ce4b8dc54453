// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/processor/PitchProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // JUCE's wrappers call this once for each instance they create.
    return new PitchProcessor();
}
