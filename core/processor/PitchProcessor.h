// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/processor/EffectProcessor.h"

/** This product's processor: the buses, the preset manager and the pitch kernel. */
class PitchProcessor : public EffectProcessor
{
public:
    PitchProcessor();

    bool supportsMPE() const override { return true; }
    bool reportsMidiToDelegate() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    static BusesProperties createBuses();
};
