// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/PitchEditor.h"

#include "containers/CurveSequencerContainer.h"
#include "containers/DropdownListContainer.h"
#include "containers/EnvelopeContainers.h"
#include "containers/MeterContainers.h"
#include "containers/SliderContainer.h"
#include "core/params/ParameterList.h"
#include "core/processor/PitchProcessor.h"
#include "containers/ContainerBuilder.h"
#include "editor/PitchDesign.h"

#include <cmath>

namespace
{
using S = PitchSlot;

using PitchSlots::index;

// Controls that sit without a title of their own: the realtime switch, the source
// curves, the meters, the arpeggiator's three switches, the MIDI LEDs and meter, the
// LFOs' meters, shapes and small switches, the envelope meter and the step grid.
constexpr int untitled[] = { index (S::RealTime), index (S::ModWheelCurve), index (S::SlideCurve),
                             index (S::NoteOnVelocityCurve), index (S::NoteOffVelocityCurve), index (S::PressureCurve),
                             index (S::KeyboardCurve), index (S::DispatchCurve), index (S::Voice1Meter), index (S::Voice2Meter),
                             index (S::Voice3Meter), index (S::Voice4Meter), index (S::ArpReverse),
                             index (S::ArpForwardBackward), index (S::ArpChordMode), index (S::MidiLEDs), index (S::MidiMeter),
                             index (S::Lfo1Meter), index (S::Lfo1Waveform), index (S::Lfo1SyncMode), index (S::Lfo1Retrigger),
                             index (S::Lfo1NoTriplets), index (S::Lfo2Meter), index (S::Lfo2Waveform), index (S::Lfo2SyncMode),
                             index (S::Lfo2Retrigger), index (S::Lfo2NoTriplets), index (S::EnvelopeMeter),
                             index (S::SequencerStep01Value) };

// Lists that step with their menu only: scale, key, every destination and the play mode.
constexpr int arrowlessLists[] = { index (S::Scale), index (S::Key), index (S::ModWheelDestination1),
                                   index (S::ModWheelDestination2), index (S::KeyboardDestination1),
                                   index (S::KeyboardDestination2), index (S::SlideDestination1),
                                   index (S::SlideDestination2), index (S::PressureDestination1),
                                   index (S::PressureDestination2), index (S::DispatchDestination1),
                                   index (S::DispatchDestination2), index (S::NoteOnVelocityDestination1),
                                   index (S::NoteOnVelocityDestination2), index (S::NoteOffVelocityDestination1),
                                   index (S::NoteOffVelocityDestination2), index (S::Lfo1Destination1),
                                   index (S::Lfo1Destination2), index (S::Lfo2Destination1), index (S::Lfo2Destination2),
                                   index (S::EnvelopeDestination1), index (S::EnvelopeDestination2),
                                   index (S::SequencerDestination1), index (S::SequencerDestination2),
                                   index (S::ArpPlayMode) };

// Mode radios for the four voices and MIDI poly, laid out in a row with their titles hidden.
constexpr int horizontalRadios[] = { index (S::Voice1PitchShiftingMode), index (S::Voice2PitchShiftingMode),
                                     index (S::Voice3PitchShiftingMode), index (S::Voice4PitchShiftingMode),
                                     index (S::MidiPolyMode) };
// Pan sliders turned horizontal, both in the slider style and in the look-and-feel flag.
constexpr int horizontalPans[] = { index (S::Voice1Pan), index (S::Voice2Pan), index (S::Voice3Pan), index (S::Voice4Pan),
                                   index (S::MidiPan) };
// Sliders given the narrow layout.
constexpr int narrowSliders[] = { index (S::EnvelopeGain), index (S::DryWet) };
// LFO shape radios that draw icons instead of plain text.
constexpr int waveformRadios[] = { index (S::Lfo1Waveform), index (S::Lfo2Waveform) };
// Curves that draw per-note feedback markers; each gets midiVoiceCount of them.
constexpr int perNoteCurves[] = { index (S::SlideCurve), index (S::NoteOnVelocityCurve), index (S::NoteOffVelocityCurve),
                                  index (S::PressureCurve), index (S::KeyboardCurve), index (S::DispatchCurve) };
// A subset of perNoteCurves that is also fixed to a bipolar display.
constexpr int bipolarCurves[] = { index (S::DispatchCurve), index (S::KeyboardCurve) };
// Meters set up as stereo with a decibel scale.
constexpr int levelMeters[] = { index (S::Voice1Meter), index (S::Voice2Meter), index (S::Voice3Meter), index (S::Voice4Meter),
                                index (S::MidiMeter) };
constexpr int lfoMeters[] = { index (S::Lfo1Meter), index (S::Lfo2Meter) };
constexpr int envelopeMeter = index (S::EnvelopeMeter);
constexpr int midiLeds = index (S::MidiLEDs);
constexpr int midiAttack = index (S::MidiAttack);
constexpr int sequencerFeedback = index (S::SequencerFeedback);
// How many feedback markers each per-note curve draws.
constexpr int midiVoiceCount = 11;
constexpr int tuneCorrection = index (S::TuneCorrection);
constexpr int sequencerLoopMode = index (S::SequencerLoopMode);

/** The grid has a value for every step. */
constexpr int stepCount = PitchSlots::numSequencerSteps;
} // namespace

// The order matters: the design and builder go to the base class, then the watched slots are
// assigned, the containers are adjusted, listening starts and the current values are seeded.
PitchEditor::PitchEditor (PitchProcessor& p)
    : MidiEditor (p, std::make_unique<PitchDesign>(), std::make_unique<ContainerBuilder>())
{
    // Assigns the four sequencer parameters to the watched entries in this order; applyWatched
    // later switches on these indices.
    const int indices[] = { sequencerLength, sequencerStepsPerBeat, sequencerRandomness, sequencerGridSnap };
    for (size_t i = 0; i < watchedParameters.size(); ++i)
        watchedParameters[i].index = indices[i];

    adjustContainers();

    // Built: from here on other threads may report changes. The first tick then brings the
    // grid in line with all four.
    startListening();
    // Reading after listening has started means no change can slip through unseen: either this
    // read or the callback stores the latest value. Marking each entry dirty makes the first
    // refresh apply it.
    for (auto& watched : watchedParameters)
    {
        watched.value = getProcessor().getParameterValue (watched.index);
        watched.dirty = true;
    }
}

// Stops the timer and the parameter listener before the members they touch are destroyed.
PitchEditor::~PitchEditor()
{
    stopTimer();
    stopListening();
}

// Tweaks the containers the builder made from the descriptors. Every lookup and cast is checked,
// so a slot with no container, or a container of another type, is skipped. Each change is followed
// by resized or repaint so it takes effect at once.
void PitchEditor::adjustContainers()
{
    for (auto index : untitled)
        if (auto* c = getContainer (index))
        {
            c->hideTitle();
            c->resized();
        }

    for (auto index : arrowlessLists)
        if (auto* list = dynamic_cast<DropdownListContainer*> (getContainer (index)))
        {
            // Besides clearing the flag, both step buttons are hidden, so neither stays visible or
            // clickable.
            list->showsArrows = false;
            list->previousButton.setVisible (false);
            list->nextButton.setVisible (false);
            list->resized();
        }

    for (auto index : horizontalRadios)
        if (auto* radio = dynamic_cast<RadioContainer*> (getContainer (index)))
        {
            radio->horizontal = true;
            radio->hideTitle();
            radio->resized();
        }

    for (auto index : horizontalPans)
        if (auto* pan = dynamic_cast<SliderContainer*> (getContainer (index)))
        {
            pan->slider.setSliderStyle (juce::Slider::LinearHorizontal);
            pan->lookAndFeel.horizontal = true;
            pan->resized();
        }

    for (auto index : narrowSliders)
        if (auto* slider = dynamic_cast<SliderContainer*> (getContainer (index)))
        {
            slider->narrow = true;
            slider->resized();
        }

    // Gives the tune correction group an ALL button as its master child. The null check makes sure
    // a second call does not add another one. The group is the button's delegate, so it handles
    // the button's clicks.
    if (auto* group = dynamic_cast<BitFlagsGroupContainer*> (getContainer (tuneCorrection)))
    {
        if (group->masterChild == nullptr)
        {
            auto all = std::make_unique<SimpleButtonContainer> (nullptr, "ALL");
            all->setPaddings (false);
            all->resized();
            all->setAccentColour (group->accentColour);
            all->delegate = group;
            group->addAndMakeVisible (*all);
            // Moving the unique_ptr after addAndMakeVisible is harmless: the button itself does
            // not move, so the component added above stays valid, and the group now owns it.
            group->masterChild = std::move (all);
            group->resized();
        }
    }

    for (auto index : waveformRadios)
        if (auto* radio = dynamic_cast<RadioContainer*> (getContainer (index)))
        {
            radio->lookAndFeel.drawsIcon = true;
            radio->repaint();
        }

    // Meters: the voices' and MIDI voices' as stereo level meters, the LFOs' centred, the
    // envelope's a plain mono bar.
    const auto setUpMeter = [this] (int slot, bool level, bool bipolar) {
        if (auto* m = dynamic_cast<PeakMeterContainer*> (getContainer (slot)))
        {
            m->view.stereo = level;
            m->view.decibelScale = level;
            m->view.topDown = true;
            if (bipolar)
                m->view.bipolar = true;
        }
    };
    for (int slot : levelMeters)
        setUpMeter (slot, true, false);
    for (int slot : lfoMeters)
        setUpMeter (slot, false, true);
    setUpMeter (envelopeMeter, false, false);

    for (int index : perNoteCurves)
        if (auto* curve = dynamic_cast<SimpleCurveContainer*> (getContainer (index)))
            curve->view.feedbackCount = midiVoiceCount;
    for (int index : bipolarCurves)
        if (auto* curve = dynamic_cast<SimpleCurveContainer*> (getContainer (index)))
        {
            // Fixing the curve as bipolar and flagging it for repaint, so it redraws centred
            // straight away.
            curve->fixedBipolar = true;
            curve->view.bipolar = true;
            curve->view.needsRepaint = true;
        }

    if (auto* envelope = getContainer (midiAttack))
    {
        // The envelope keeps its title, unlike the untitled controls above.
        envelope->showTitle();
        envelope->resized();
    }

    if (auto* leds = dynamic_cast<LEDContainer*> (getContainer (midiLeds)))
        leds->setLedCount();

    if (auto* grid = dynamic_cast<CurveSequencerContainer*> (getContainer (stepGrid)))
    {
        std::vector<GridLine> lines;
        // Gives 25 evenly spaced lines from 0 to 1 inclusive; for example, i = 6 lies at 0.25 and
        // i = 24 at 1.0.
        for (int i = 0; i <= 24; ++i)
            lines.push_back ({ (float) i / 24.0f, {}, false, 0.4f });
        grid->setGridLines (lines);
        grid->setDisplayCentre (0.5f, 0.5f);
        // The grid's playhead reads the kernel's display values for the sequencer feedback slot.
        grid->playheadValues = getProcessor().getKernel().getDisplayValues (sequencerFeedback);
    }

    if (auto* loop = dynamic_cast<OnOffContainer*> (getContainer (sequencerLoopMode)))
        loop->lookAndFeel.squareShape = true;

    if (auto* snap = getContainer (sequencerGridSnap))
    {
        // Padding on every side except the bottom.
        snap->padLeft = snap->padRight = snap->padTop = true;
        snap->padBottom = false;
        snap->resized();
    }
    if (auto* reset = dynamic_cast<SimpleButtonContainer*> (getContainer (sequencerReset)))
    {
        reset->setPaddings (true);
        reset->resized();
        // Makes this editor the button's delegate, so a click lands in simpleButtonClicked.
        reset->delegate = this;
    }
}

// May be called from other threads. It stores the value before raising the flag with release
// ordering, which pairs with the acquire exchange in refreshViews, so whoever sees the flag also
// sees the value. Only the first matching entry is updated.
void PitchEditor::parameterValueChanged (int parameterIndex, float value)
{
    Editor::parameterValueChanged (parameterIndex, value);
    for (auto& watched : watchedParameters)
    {
        if (watched.index == parameterIndex)
        {
            watched.value.store (value, std::memory_order_relaxed);
            watched.dirty.store (true, std::memory_order_release);
            break;
        }
    }
}

void PitchEditor::refreshViews()
{
    // Clearing the flag with exchange before applying means a change that arrives during the apply
    // raises the flag again and is picked up on the next tick.
    MidiEditor::refreshViews();
    for (auto& watched : watchedParameters)
        if (watched.dirty.exchange (false, std::memory_order_acquire))
            applyWatched (watched);
}

// Pushes one watched value into the step grid. If there is no grid, it returns with the flag
// already cleared. Non-finite values count as 0 before rounding to the nearest integer.
void PitchEditor::applyWatched (WatchedParameter& watched)
{
    auto* grid = dynamic_cast<CurveSequencerContainer*> (getContainer (stepGrid));
    if (grid == nullptr)
        return;

    const float value = watched.value.load (std::memory_order_relaxed);
    const int rounded = (int) std::lround (std::isfinite (value) ? value : 0.0f);
    auto& steps = grid->grid.steps;

    switch (watched.index)
    {
        case sequencerLength:
        {
            // Clamped to the grid's size; with 16 steps, a value of 20 gives 16 and a value of 0
            // gives 1.
            const int n = juce::jlimit (1, (int) steps.size(), rounded);
            grid->stepCount = n;
            grid->grid.stepCount = n;
            grid->grid.repaint();
            // Each step's curve ends where the next begins; the last wraps to the first.
            for (int k = 0; k < n; ++k)
            {
                auto* step = steps[(size_t) k];
                auto* before = steps[(size_t) (k == 0 ? n - 1 : k - 1)];
                before->nextValue = step->curve.load() == 3 ? 1.0f : step->value.load();
            }
            grid->resized();
            break;
        }
        case sequencerGridSnap:
            // Any nonzero rounded value turns snapping on.
            grid->grid.snapToGrid = rounded != 0;
            break;
        case sequencerStepsPerBeat:
            // The clamp keeps the index inside the table, so -1 uses the first rate and anything
            // past the end uses the last.
            grid->stepRate = stepRateTable[(size_t) juce::jlimit (0, (int) stepRateTable.size() - 1, rounded)];
            grid->updateStepColours();
            grid->repaint();
            break;
        case sequencerRandomness:
            for (auto* step : steps)
            {
                // Uses the unrounded value scaled down by 100, so 50 gives each step 0.5.
                step->randomness = value / 100.0f;
                step->repaint();
            }
            break;
        default:
            break;
    }
}

// Resets every step to the grid's display centre. The grid views are updated directly, and then
// each step's host parameter is set and the host notified. Without a grid, the parameters are
// still reset, to 0.5.
void PitchEditor::simpleButtonClicked (SimpleButtonContainer*)
{
    // Every step back to the middle of its range, as a drag on the grid would set it.
    auto* grid = dynamic_cast<CurveSequencerContainer*> (getContainer (stepGrid));
    const float centre = grid != nullptr ? grid->grid.displayCentre : 0.5f;
    if (grid != nullptr)
        for (auto* step : grid->grid.steps)
            step->value = centre;
    auto& state = getProcessor().getParameterState();
    auto* list = getProcessor().getKernel().getParameterList();
    for (int step = 0; step < stepCount; ++step)
    {
        // Steps whose parameter is not found in the host state are skipped.
        auto& slot = list->getSlot (PitchSlots::stepValue (step));
        auto* hostParameter = state.getParameter (juce::String (slot.id));
        if (hostParameter == nullptr)
            continue;
        const auto& range = hostParameter->getNormalisableRange();
        // Maps the centre into the parameter's own range and then back to 0..1. For a range of
        // −1..1 and a centre of 0.5, the plain value is 0, which normalises to 0.5.
        hostParameter->setValueNotifyingHost (hostParameter->convertTo0to1 (range.start + (range.end - range.start) * centre));
    }
}
