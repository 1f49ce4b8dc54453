// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/processor/EffectProcessor.h"
#include "core/processor/PitchProcessor.h"
#include "support/RecordingKernel.h"

namespace dktest
{
/** The plug-in's processor chain around a recording kernel, with the plug-in's buses and no editor. */
class TestProcessor : public EffectProcessor
{
public:
    explicit TestProcessor (RecordingKernel* k)
        : EffectProcessor (k, "test", new PresetManager ("ptprs", nullptr, 0, "Default", new PresetParser()),
                           PitchProcessor::createBuses())
    {
    }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
};
} // namespace dktest
