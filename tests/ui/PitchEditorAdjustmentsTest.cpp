// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the product editor's per-control touches and the four sequencer parameters it
// follows: a control left with a title, arrows, a vertical layout or a meter option it
// should not have, a title hidden that should show, the "ALL" button outside the group's
// care, and a grid that misses a change of its length, rate, randomness or snapping.
#include "core/params/PitchSlots.h"
#include "../support/UiHarness.h"

#include "containers/ButtonContainers.h"
#include "containers/CurveSequencerContainer.h"
#include "containers/DropdownListContainer.h"
#include "containers/EnvelopeContainers.h"
#include "containers/MeterContainers.h"
#include "containers/SliderContainer.h"
#include "core/params/ParameterList.h"
#include "core/processor/PitchProcessor.h"
#include "editor/PitchDesign.h"
#include "editor/PitchEditor.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace
{
using S = PitchSlot;
using PitchSlots::index;

// Fetches the editor's container for a slot and casts it to the wanted type. A missing or
// wrong-typed container throws with the slot number instead of yielding a null reference. Since
// the exception leaves the test body, gtest records a failure and skips the remaining checks of
// that test.
template <typename Container>
Container& containerOf (PitchEditor& editor, S slot)
{
    auto* c = dynamic_cast<Container*> (editor.getContainer (index (slot)));
    if (c == nullptr)
        throw std::runtime_error ("no container of the expected type for slot " + std::to_string (index (slot)));
    return *c;
}

// A control counts as untitled only if the flag is off, no height is reserved for a title and the
// label is hidden.
void expectUntitled (UIContainer& c, int slotIndex)
{
    EXPECT_FALSE (c.showsTitle) << "slot " << slotIndex;
    EXPECT_EQ (c.titleHeight, 0.0f) << "slot " << slotIndex;
    EXPECT_FALSE (c.getTitleLabel().isVisible()) << "slot " << slotIndex;
}

// A check with a name. The name becomes the SCOPED_TRACE label, so a failure says which touch
// broke.
struct Adjustment
{
    const char* what;
    std::function<void (PitchEditor&, PitchProcessor&)> check;
};

// The checks read one freshly built editor and its processor in the order listed.
const Adjustment adjustments[] = {
    { "the product's design", [] (PitchEditor& e, PitchProcessor&) { EXPECT_NE (dynamic_cast<PitchDesign*> (&e.getDesign()), nullptr); } },
    { "four watched records and the step rates",
      [] (PitchEditor& e, PitchProcessor&) {
          // Record i must watch order[i], so the four watched parameters keep this order.
          const int order[] = { index (S::SequencerLength), index (S::SequencerStepsPerBeat), index (S::SequencerRandomness),
                                index (S::SequencerGridSnap) };
          for (size_t i = 0; i < 4; ++i)
              EXPECT_EQ (e.watchedParameters[i].index, order[i]);
          // The step rate is taken from this 13-entry table by the steps-per-beat value. A value
          // of 3 picks entry 3, which is 0.25, as the second test confirms.
          EXPECT_EQ (e.stepRateTable, (std::vector<float> { 0.0f, 0.0625f, 0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f, 16.0f, 32.0f }));
      } },
    { "the step grid", [] (PitchEditor& e, PitchProcessor&) { containerOf<CurveSequencerContainer> (e, S::SequencerStep01Value); } },
    { "29 controls without a title",
      [] (PitchEditor& e, PitchProcessor&) {
          // These 29 slots must all be untitled, including the curves, meters, LFO options and the
          // step grid.
          for (auto slot : { S::RealTime, S::ModWheelCurve, S::SlideCurve, S::NoteOnVelocityCurve, S::NoteOffVelocityCurve, S::PressureCurve,
                             S::KeyboardCurve, S::DispatchCurve, S::Voice1Meter, S::Voice2Meter, S::Voice3Meter, S::Voice4Meter,
                             S::ArpReverse, S::ArpForwardBackward, S::ArpChordMode, S::MidiLEDs, S::MidiMeter, S::Lfo1Meter,
                             S::Lfo1Waveform, S::Lfo1SyncMode, S::Lfo1Retrigger, S::Lfo1NoTriplets, S::Lfo2Meter, S::Lfo2Waveform,
                             S::Lfo2SyncMode, S::Lfo2Retrigger, S::Lfo2NoTriplets, S::EnvelopeMeter, S::SequencerStep01Value })
              expectUntitled (containerOf<UIContainer> (e, slot), index (slot));
      } },
    { "eleven feedback values on the per-note curves",
      [] (PitchEditor& e, PitchProcessor&) {
          // The six per-note curves show 11 feedback values each, while the mod-wheel curve shows
          // one.
          for (auto slot : { S::SlideCurve, S::NoteOnVelocityCurve, S::NoteOffVelocityCurve, S::PressureCurve, S::KeyboardCurve, S::DispatchCurve })
              EXPECT_EQ (containerOf<SimpleCurveContainer> (e, slot).view.feedbackCount, 11) << "slot " << index (slot);
          EXPECT_EQ (containerOf<SimpleCurveContainer> (e, S::ModWheelCurve).view.feedbackCount, 1);
      } },
    { "25 lists without arrows",
      [] (PitchEditor& e, PitchProcessor&) {
          for (auto slot : { S::Scale, S::Key, S::ModWheelDestination1, S::ModWheelDestination2, S::KeyboardDestination1,
                             S::KeyboardDestination2, S::SlideDestination1, S::SlideDestination2, S::PressureDestination1,
                             S::PressureDestination2, S::DispatchDestination1, S::DispatchDestination2, S::NoteOnVelocityDestination1,
                             S::NoteOnVelocityDestination2, S::NoteOffVelocityDestination1, S::NoteOffVelocityDestination2,
                             S::Lfo1Destination1, S::Lfo1Destination2, S::Lfo2Destination1, S::Lfo2Destination2,
                             S::EnvelopeDestination1, S::EnvelopeDestination2, S::SequencerDestination1, S::SequencerDestination2,
                             S::ArpPlayMode })
          {
              // A list without arrows needs both its flag off and both of its buttons hidden.
              auto& list = containerOf<DropdownListContainer> (e, slot);
              EXPECT_FALSE (list.showsArrows) << "slot " << index (slot);
              EXPECT_FALSE (list.previousButton.isVisible()) << "slot " << index (slot);
              EXPECT_FALSE (list.nextButton.isVisible()) << "slot " << index (slot);
          }
      } },
    { "radio groups in a row, untitled",
      [] (PitchEditor& e, PitchProcessor&) {
          for (auto slot : { S::Voice1PitchShiftingMode, S::Voice2PitchShiftingMode, S::Voice3PitchShiftingMode,
                             S::Voice4PitchShiftingMode, S::MidiPolyMode })
          {
              // The four voice pitch-shifting modes and the MIDI poly mode must be laid out in a
              // row with no title.
              auto& radio = containerOf<RadioContainer> (e, slot);
              EXPECT_TRUE (radio.horizontal) << "slot " << index (slot);
              expectUntitled (radio, index (slot));
          }
      } },
    { "pans as horizontal sliders",
      [] (PitchEditor& e, PitchProcessor&) {
          for (auto slot : { S::Voice1Pan, S::Voice2Pan, S::Voice3Pan, S::Voice4Pan, S::MidiPan })
          {
              // Both the slider's style and its look-and-feel's flag must say horizontal.
              auto& pan = containerOf<SliderContainer> (e, slot);
              EXPECT_EQ (pan.slider.getSliderStyle(), juce::Slider::LinearHorizontal) << "slot " << index (slot);
              EXPECT_TRUE (pan.lookAndFeel.horizontal) << "slot " << index (slot);
          }
      } },
    { "narrow sliders",
      [] (PitchEditor& e, PitchProcessor&) {
          for (auto slot : { S::EnvelopeGain, S::DryWet })
              EXPECT_TRUE (containerOf<SliderContainer> (e, slot).narrow) << "slot " << index (slot);
      } },
    { "curves always bipolar",
      [] (PitchEditor& e, PitchProcessor&) {
          for (auto slot : { S::DispatchCurve, S::KeyboardCurve })
          {
              // The container's fixedBipolar flag and its view's bipolar flag must both be set.
              auto& curve = containerOf<SimpleCurveContainer> (e, slot);
              EXPECT_TRUE (curve.fixedBipolar) << "slot " << index (slot);
              EXPECT_TRUE (curve.view.bipolar) << "slot " << index (slot);
          }
      } },
    { "the ALL button as the tune-correction group's master child",
      [] (PitchEditor& e, PitchProcessor&) {
          // The ALL button is held as the group's master child, not among its children. It has no
          // parameter and no padding, shares the group's accent colour, reports to the group and
          // sits inside it with non-empty bounds.
          auto& group = containerOf<BitFlagsGroupContainer> (e, S::TuneCorrection);
          auto* all = dynamic_cast<SimpleButtonContainer*> (group.masterChild.get());
          ASSERT_NE (all, nullptr);
          EXPECT_EQ (all->button.getButtonText(), "ALL");
          EXPECT_EQ (all->getParameter(), nullptr);
          EXPECT_FALSE (all->padLeft || all->padRight || all->padTop || all->padBottom);
          EXPECT_EQ (all->accentColour, group.accentColour);
          EXPECT_EQ (all->delegate, &group);
          EXPECT_EQ (all->getParentComponent(), &group);
          EXPECT_TRUE (all->isVisible());
          EXPECT_FALSE (all->getBounds().isEmpty()) << "laid out with the group";
          for (auto& child : group.children)
              EXPECT_NE (child.get(), all) << "the button is no ordinary child";
      } },
    { "LFO waveforms as icons",
      [] (PitchEditor& e, PitchProcessor&) {
          for (auto slot : { S::Lfo1Waveform, S::Lfo2Waveform })
              EXPECT_TRUE (containerOf<RadioContainer> (e, slot).lookAndFeel.drawsIcon) << "slot " << index (slot);
      } },
    { "meters",
      [] (PitchEditor& e, PitchProcessor&) {
          // Each meter's expected flags. Voice and MIDI meters are stereo in decibels, the LFO
          // meters mono and bipolar, and the envelope meter mono, linear and unipolar. Every meter
          // must draw top-down.
          struct Meter
          {
              S slot;
              bool stereo, decibels, bipolar;
          };
          for (const auto& m : { Meter { S::Voice1Meter, true, true, false }, Meter { S::Voice2Meter, true, true, false },
                                 Meter { S::Voice3Meter, true, true, false }, Meter { S::Voice4Meter, true, true, false },
                                 Meter { S::MidiMeter, true, true, false }, Meter { S::Lfo1Meter, false, false, true },
                                 Meter { S::Lfo2Meter, false, false, true }, Meter { S::EnvelopeMeter, false, false, false } })
          {
              auto& view = containerOf<PeakMeterContainer> (e, m.slot).view;
              EXPECT_EQ (view.stereo, m.stereo) << "slot " << index (m.slot);
              EXPECT_EQ (view.decibelScale, m.decibels) << "slot " << index (m.slot);
              EXPECT_EQ (view.bipolar, m.bipolar) << "slot " << index (m.slot);
              EXPECT_TRUE (view.topDown) << "slot " << index (m.slot);
          }
      } },
    { "the amplitude envelope's title",
      [] (PitchEditor& e, PitchProcessor&) {
          // The amplitude envelope keeps its title, with a positive height that matches
          // getTitleHeight. The label's pixel height must equal that height cast to int.
          auto& envelope = containerOf<ADSRContainer> (e, S::MidiAttack);
          EXPECT_TRUE (envelope.showsTitle);
          EXPECT_GT (envelope.titleHeight, 0.0f);
          EXPECT_EQ (envelope.titleHeight, envelope.getTitleHeight());
          EXPECT_TRUE (envelope.getTitleLabel().isVisible());
          EXPECT_EQ (envelope.getTitleLabel().getText(), "AMPLITUDE");
          EXPECT_EQ (envelope.getTitleLabel().getHeight(), (int) envelope.titleHeight) << "laid out again";
      } },
    { "the loop switch drawn square",
      [] (PitchEditor& e, PitchProcessor&) { EXPECT_TRUE (containerOf<OnOffContainer> (e, S::SequencerLoopMode).lookAndFeel.squareShape); } },
    { "the snap and reset pads",
      [] (PitchEditor& e, PitchProcessor&) {
          auto& snap = containerOf<UIContainer> (e, S::SequencerGridSnap);
          // The snap control is padded on every side but the bottom, and the reset button on all
          // four sides.
          EXPECT_TRUE (snap.padLeft && snap.padRight && snap.padTop);
          EXPECT_FALSE (snap.padBottom);
          auto& reset = containerOf<SimpleButtonContainer> (e, S::SequencerReset);
          EXPECT_TRUE (reset.padLeft && reset.padRight && reset.padTop && reset.padBottom);
      } },
    { "25 grid lines and the display centre",
      [] (PitchEditor& e, PitchProcessor&) {
          auto& grid = containerOf<CurveSequencerContainer> (e, S::SequencerStep01Value);
          const auto& lines = grid.grid.getGridLines();
          // There are 25 lines at i / 24, running from 0 to 1: i = 6 gives 0.25 and i = 12 gives
          // 0.5. None of the lines has a label, and each weighs 0.4.
          ASSERT_EQ (lines.size(), 25u);
          for (size_t i = 0; i < lines.size(); ++i)
          {
              EXPECT_FLOAT_EQ (lines[i].value, (float) i / 24.0f) << i;
              EXPECT_TRUE (lines[i].label.isEmpty()) << i;
              EXPECT_FALSE (lines[i].labelBelow) << i;
              EXPECT_FLOAT_EQ (lines[i].weight, 0.4f) << i;
          }
          // The grid and each of its numSteps steps must all be centred at 0.5.
          EXPECT_EQ (grid.grid.displayCentre, 0.5f);
          for (int k = 0; k < CurveSequencerContainer::numSteps; ++k)
              EXPECT_EQ (grid.getStep (k).displayCentre, 0.5f) << k;
      } },
    { "the reset button reports to the editor",
      [] (PitchEditor& e, PitchProcessor&) { EXPECT_EQ (containerOf<SimpleButtonContainer> (e, S::SequencerReset).delegate, &e); } },
    { "the playhead from the sequencer's feedback",
      [] (PitchEditor& e, PitchProcessor& p) {
          // The grid must read its playhead from the very pointer the kernel returns for the
          // sequencer feedback slot. That slot has no descriptor of its own in the design table.
          auto& grid = containerOf<CurveSequencerContainer> (e, S::SequencerStep01Value);
          ASSERT_NE (grid.playheadValues, nullptr);
          EXPECT_EQ (grid.playheadValues, p.getKernel().getDisplayValues (index (S::SequencerFeedback)));
      } },
    { "watched records start dirty with the current values",
      [] (PitchEditor& e, PitchProcessor& p) {
          // Every watched record must start dirty and hold the processor's current value, so the
          // first timer tick hands all four values to the grid.
          for (auto& watched : e.watchedParameters)
          {
              EXPECT_TRUE (watched.dirty.load()) << watched.index;
              EXPECT_EQ (watched.value.load(), p.getParameterValue (watched.index)) << watched.index;
          }
      } },
    { "eight MIDI LEDs", [] (PitchEditor& e, PitchProcessor&) { EXPECT_EQ (containerOf<LEDContainer> (e, S::MidiLEDs).view.count, 8); } },
};
} // namespace

// One processor and one editor are built. Each check runs under a trace naming it, and a check
// that throws ends the test at that point.
TEST (PitchEditorAdjustments, EveryControlTouchHoldsOnAFreshEditor)
{
    PitchProcessor processor;
    auto editor = std::make_unique<PitchEditor> (processor);
    for (const auto& adjustment : adjustments)
    {
        SCOPED_TRACE (adjustment.what);
        adjustment.check (*editor, processor);
    }
}

TEST (PitchEditorAdjustments, TheWatchedSequencerParametersReachTheGridOnTheNextTick)
{
    PitchProcessor processor;
    auto editor = std::make_unique<PitchEditor> (processor);
    editor->setVisible (true); // as a host shows it: a hidden editor's ticks wait
    // This first tick consumes the dirty records left by construction, so each change below starts
    // from a settled grid.
    editor->timerCallback();
    auto& grid = containerOf<CurveSequencerContainer> (*editor, S::SequencerStep01Value);
    for (int k = 0; k < CurveSequencerContainer::numSteps; ++k)
        grid.getStep (k).value = 0.05f + 0.05f * (float) k;
    // Giving step 2 shape 3 makes step 1 end at 1.0 instead of at step 2's value of 0.15.
    grid.getStep (2).curve = 3;

    struct Watched
    {
        S slot;
        float value;
        std::function<bool()> applied;
    };
    // Each row sets one watched parameter and names the effect expected on the grid. The rows run
    // in order, and their effects accumulate on the same grid.
    const Watched table[] = {
        { S::SequencerLength, 5.0f,
          [&] {
              // Each step's curve ends at the next one's value (1 after a shape-3 step); the last wraps.
              bool shown = true;
              for (int k = 0; k < CurveSequencerContainer::numSteps; ++k)
                  shown = shown && grid.getStep (k).isVisible() == (k < 5);
              // With a length of 5, steps 0 to 4 stay visible and the rest are hidden. Step 0 ends
              // at step 1's 0.10, and step 4 wraps round to step 0's 0.05.
              return grid.stepCount == 5 && grid.grid.stepCount == 5 && shown && grid.getStep (1).nextValue == 1.0f
                     && grid.getStep (0).nextValue == grid.getStep (1).value.load()
                     && grid.getStep (4).nextValue == grid.getStep (0).value.load();
          } },
        { S::SequencerStepsPerBeat, 3.0f, [&] { return grid.stepRate == 0.25f; } },
        { S::SequencerRandomness, 40.0f,
          [&] {
              // A randomness of 40 must reach every step as 0.4.
              bool all = true;
              for (int k = 0; k < CurveSequencerContainer::numSteps; ++k)
                  all = all && grid.getStep (k).randomness == 0.4f;
              return all;
          } },
        { S::SequencerGridSnap, 1.0f, [&] { return grid.grid.snapToGrid; } },
    };
    for (const auto& w : table)
    {
        // The change alone must leave the grid untouched, and the next tick must apply it. This
        // false-then-true pair pins that the update waits for the timer.
        editor->parameterValueChanged (index (w.slot), w.value);
        EXPECT_FALSE (w.applied()) << "slot " << index (w.slot) << ": nothing before the tick";
        editor->timerCallback();
        EXPECT_TRUE (w.applied()) << "slot " << index (w.slot);
    }

    // Snapping must also switch off again: a value of 0 clears it on the next tick.
    editor->parameterValueChanged (index (S::SequencerGridSnap), 0.0f);
    editor->timerCallback();
    EXPECT_FALSE (grid.grid.snapToGrid);
}

TEST (PitchEditorAdjustments, EveryMeterReadsEmptyBeforeAnyAudioRuns)
{
    // A stopped host: the processor was never prepared and no block has run.
    PitchProcessor processor;
    auto editor = std::make_unique<PitchEditor> (processor);
    editor->setVisible (true);
    // One tick lets the meters take whatever the unprepared processor holds.
    editor->timerCallback();
    int meters = 0;
    // Walks every slot in the parameter list and checks only those whose container is a peak
    // meter.
    for (int i = 0; i < processor.getKernel().getParameterList()->getNumSlots(); ++i)
    {
        auto* meter = dynamic_cast<PeakMeterContainer*> (editor->getContainer (i));
        if (meter == nullptr)
            continue;
        ++meters;
        // The view is sized 20 by 100 after the refresh, so any nonzero level would give a bar of
        // nonzero height.
        meter->refresh();
        meter->view.setSize (20, 100);
        // Stereo meters have two bars to check and the others have one.
        for (int channel = 0; channel < (meter->view.stereo ? 2 : 1); ++channel)
            EXPECT_EQ (meter->view.barBounds (channel).getHeight(), 0.0f) << "slot " << i << " channel " << channel;
    }
    // There must be eight meters, matching the eight listed in the meters check.
    EXPECT_EQ (meters, 8);
}
