// SPDX-License-Identifier: GPL-3.0-or-later
// Fences view calls that may come from the audio thread (MIDI reports, host automation) allocating memory there.
#include "core/params/ParameterList.h"
#include "core/params/PitchSlots.h"
#include "core/processor/PitchProcessor.h"
#include "support/AllocationCounter.h"
#include "views/CurveSequencerStep.h"
#include "views/PerformanceView.h"
#include "views/XYControlView.h"

#include <gtest/gtest.h>

TEST (ViewsOnTheAudioThread, ReportsAndParameterChangesAllocateNothing)
{
    // The probe confirms that the counter sees exactly one known allocation, so the zero later
    // means nothing was allocated rather than that nothing was counted.
    ASSERT_EQ (dktest::countProbeAllocation(), 1);

    PerformanceView strip (nullptr, nullptr);

    PitchProcessor processor;
    auto& list = *processor.getKernel().getParameterList();
    CurveSequencerStep step (0, *list.getParameter (PitchSlots::index (PitchSlot::SequencerStep01Value)), list.getParameter (PitchSlots::index (PitchSlot::SequencerStep01Curve)));
    // The ids are built before counting starts, since building a juce::String may allocate.
    const juce::String valueId (step.valueAxis.parameterId), curveId (step.curveAxis->parameterId), otherId ("DryWet");

    XYControlView pad;
    ParameterAxis x { 0.0f, 1.0f, "SequencerStep01Value" }, y { 0.0f, 4.0f, "SequencerStep01Curve" };
    pad.xAxis = &x;
    pad.yAxis = &y;

    dktest::startCountingAllocations();
    for (int i = 0; i < 100; ++i)
    {
        // Odd i alternate the second argument, so both of its values are exercised.
        strip.noteOn (i, (i & 1) != 0);
        strip.noteOff (i, (i & 1) != 0);
        strip.pitchWheelMoved (0.3f);
        strip.modWheelMoved (0.7f);
        step.parameterChanged (valueId, 0.25f);
        step.parameterChanged (curveId, 3.0f);
        // An id matching neither axis must be ignored without allocating.
        step.parameterChanged (otherId, 1.0f);
        pad.setParameterValue (valueId, 0.5f);
        pad.setParameterValue (curveId, 2.0f);
        pad.setParameterValue (otherId, 2.0f);
    }
    EXPECT_EQ (dktest::stopCountingAllocations(), 0);
    // The curve step keeps the last curve value sent, 3.
    EXPECT_EQ (step.curve.load(), 3);
    // 0.5 on the 0..1 axis and 2 on the 0..4 axis both map to 0.5; the DryWet writes leave the
    // position as it was.
    EXPECT_EQ (pad.getPosition(), juce::Point<float> (0.5f, 0.5f));
}
