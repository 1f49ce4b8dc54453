// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "containers/ButtonContainers.h"
#include "core/params/PitchSlots.h"
#include "editor/MidiEditor.h"

#include <array>
#include <atomic>
#include <vector>

class PitchProcessor;

/** The product's editor: its design on the MIDI editor frame, the per-control touches the
    design cannot express, the sequencer's reset button, and four sequencer parameters
    that change how the step grid is drawn. Message thread, except the watched values,
    which the parameter listener stores from any thread. */
class PitchEditor : public MidiEditor,
                    public SimpleButtonContainerDelegate
{
public:
    explicit PitchEditor (PitchProcessor& processor);
    ~PitchEditor() override;

    void parameterValueChanged (int parameterIndex, float value) override;
    void refreshViews() override;
    void simpleButtonClicked (SimpleButtonContainer* button) override;

    /** A sequencer parameter whose change the timer applies to the step grid. */
    struct WatchedParameter
    {
        int index = 0;
        std::atomic<float> value { 0.0f };
        std::atomic<bool> dirty { false };
    };

    static constexpr int sequencerLength = PitchSlots::index (PitchSlot::SequencerLength),
                         sequencerStepsPerBeat = PitchSlots::index (PitchSlot::SequencerStepsPerBeat),
                         sequencerRandomness = PitchSlots::index (PitchSlot::SequencerRandomness),
                         sequencerGridSnap = PitchSlots::index (PitchSlot::SequencerGridSnap),
                         sequencerReset = PitchSlots::index (PitchSlot::SequencerReset),
                         stepGrid = PitchSlots::index (PitchSlot::SequencerStep01Value);

    std::array<WatchedParameter, 4> watchedParameters;
    const std::vector<float> stepRateTable { 0.0f, 0.0625f, 0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f, 16.0f, 32.0f };

private:
    void adjustContainers();
    void applyWatched (WatchedParameter& watched);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchEditor)
};
