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

constexpr int at (PitchSlot slot) noexcept
{
    return PitchSlots::index (slot);
}

// Controls that sit without a title of their own: the realtime switch, the source
// curves, the meters, the arpeggiator's three switches, the MIDI LEDs and meter, the
// LFOs' meters, shapes and small switches, the envelope meter and the step grid.
constexpr int untitled[] = { at (S::RealTime), at (S::ModWheelCurve), at (S::SlideCurve),
                             at (S::NoteOnVelocityCurve), at (S::NoteOffVelocityCurve), at (S::PressureCurve),
                             at (S::KeyboardCurve), at (S::DispatchCurve), at (S::Voice1Meter), at (S::Voice2Meter),
                             at (S::Voice3Meter), at (S::Voice4Meter), at (S::ArpReverse),
                             at (S::ArpForwardBackward), at (S::ArpChordMode), at (S::MidiLEDs), at (S::MidiMeter),
                             at (S::Lfo1Meter), at (S::Lfo1Waveform), at (S::Lfo1SyncMode), at (S::Lfo1Retrigger),
                             at (S::Lfo1NoTriplets), at (S::Lfo2Meter), at (S::Lfo2Waveform), at (S::Lfo2SyncMode),
                             at (S::Lfo2Retrigger), at (S::Lfo2NoTriplets), at (S::EnvelopeMeter),
                             at (S::SequencerStep01Value) };

// Lists that step with their menu only: scale, key, every destination and the play mode.
constexpr int arrowlessLists[] = { at (S::Scale), at (S::Key), at (S::ModWheelDestination1),
                                   at (S::ModWheelDestination2), at (S::KeyboardDestination1),
                                   at (S::KeyboardDestination2), at (S::SlideDestination1),
                                   at (S::SlideDestination2), at (S::PressureDestination1),
                                   at (S::PressureDestination2), at (S::DispatchDestination1),
                                   at (S::DispatchDestination2), at (S::NoteOnVelocityDestination1),
                                   at (S::NoteOnVelocityDestination2), at (S::NoteOffVelocityDestination1),
                                   at (S::NoteOffVelocityDestination2), at (S::Lfo1Destination1),
                                   at (S::Lfo1Destination2), at (S::Lfo2Destination1), at (S::Lfo2Destination2),
                                   at (S::EnvelopeDestination1), at (S::EnvelopeDestination2),
                                   at (S::SequencerDestination1), at (S::SequencerDestination2),
                                   at (S::ArpPlayMode) };

constexpr int horizontalRadios[] = { at (S::Voice1PitchShiftingMode), at (S::Voice2PitchShiftingMode),
                                     at (S::Voice3PitchShiftingMode), at (S::Voice4PitchShiftingMode),
                                     at (S::MidiPolyMode) };
constexpr int horizontalPans[] = { at (S::Voice1Pan), at (S::Voice2Pan), at (S::Voice3Pan), at (S::Voice4Pan),
                                   at (S::MidiPan) };
constexpr int narrowSliders[] = { at (S::EnvelopeGain), at (S::DryWet) };
constexpr int waveformRadios[] = { at (S::Lfo1Waveform), at (S::Lfo2Waveform) };
constexpr int perNoteCurves[] = { at (S::SlideCurve), at (S::NoteOnVelocityCurve), at (S::NoteOffVelocityCurve),
                                  at (S::PressureCurve), at (S::KeyboardCurve), at (S::DispatchCurve) };
constexpr int bipolarCurves[] = { at (S::DispatchCurve), at (S::KeyboardCurve) };
constexpr int levelMeters[] = { at (S::Voice1Meter), at (S::Voice2Meter), at (S::Voice3Meter), at (S::Voice4Meter),
                                at (S::MidiMeter) };
constexpr int lfoMeters[] = { at (S::Lfo1Meter), at (S::Lfo2Meter) };
constexpr int envelopeMeter = at (S::EnvelopeMeter);
constexpr int midiLeds = at (S::MidiLEDs);
constexpr int midiAttack = at (S::MidiAttack);
constexpr int sequencerFeedback = at (S::SequencerFeedback);
constexpr int midiVoiceCount = 11;
constexpr int tuneCorrection = at (S::TuneCorrection);
constexpr int sequencerLoopMode = at (S::SequencerLoopMode);

/** The grid has a value for every step. */
constexpr int stepCount = PitchSlots::numSequencerSteps;
} // namespace

PitchEditor::PitchEditor (PitchProcessor& p)
    : MidiEditor (p, std::make_unique<PitchDesign>(), std::make_unique<ContainerBuilder>())
{
    const int indices[] = { sequencerLength, sequencerStepsPerBeat, sequencerRandomness, sequencerGridSnap };
    for (size_t i = 0; i < watchedParameters.size(); ++i)
        watchedParameters[i].index = indices[i];

    adjustContainers();

    // Built: from here on other threads may report changes. The first tick then brings the
    // grid in line with all four.
    startListening();
    for (auto& watched : watchedParameters)
    {
        watched.value = getProcessor().getParameterValue (watched.index);
        watched.dirty = true;
    }
}

PitchEditor::~PitchEditor()
{
    stopTimer();
    stopListening();
}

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

    if (auto* group = dynamic_cast<BitFlagsGroupContainer*> (getContainer (tuneCorrection)))
    {
        if (group->masterChild == nullptr)
        {
            auto all = std::make_unique<SimpleButtonContainer> (nullptr, "ALL");
            all->setPaddings (false);
            all->setAccentColour (group->accentColour);
            all->delegate = group;
            all->resized();
            group->addChild (std::move (all));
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
    const auto meter = [this] (int index) { return dynamic_cast<PeakMeterContainer*> (getContainer (index)); };
    for (int index : { at (S::Voice1Meter), at (S::Voice2Meter), at (S::Voice3Meter), at (S::Voice4Meter), at (S::MidiMeter),
                       at (S::Lfo1Meter), at (S::Lfo2Meter), envelopeMeter })
        if (auto* m = meter (index))
        {
            m->view.stereo = false;
            m->view.decibelScale = false;
            m->view.topDown = true;
        }
    for (int index : levelMeters)
        if (auto* m = meter (index))
        {
            m->view.stereo = true;
            m->view.decibelScale = true;
        }
    for (int index : lfoMeters)
        if (auto* m = meter (index))
            m->view.bipolar = true;

    for (int index : perNoteCurves)
        if (auto* curve = dynamic_cast<SimpleCurveContainer*> (getContainer (index)))
            curve->view.feedbackCount = midiVoiceCount;
    for (int index : bipolarCurves)
        if (auto* curve = dynamic_cast<SimpleCurveContainer*> (getContainer (index)))
        {
            curve->fixedBipolar = true;
            curve->view.bipolar = true;
            curve->view.needsRepaint = true;
        }

    if (auto* envelope = getContainer (midiAttack))
    {
        envelope->setTitle (envelope->getCaption());
        envelope->resized();
    }

    if (auto* leds = dynamic_cast<LEDContainer*> (getContainer (midiLeds)))
        leds->setLedCount();

    if (auto* grid = dynamic_cast<CurveSequencerContainer*> (getContainer (stepGrid)))
    {
        std::vector<GridLine> lines;
        for (int i = 0; i <= 24; ++i)
            lines.push_back ({ (float) i / 24.0f, {}, false, 0.4f });
        grid->setGridLines (lines);
        grid->setDisplayCentre (0.5f, 0.5f);
        grid->playheadValues = getProcessor().getKernel().getDisplayValues (sequencerFeedback);
    }

    if (auto* loop = dynamic_cast<OnOffContainer*> (getContainer (sequencerLoopMode)))
        loop->lookAndFeel.squareShape = true;

    if (auto* snap = getContainer (sequencerGridSnap))
    {
        snap->padLeft = snap->padRight = snap->padTop = true;
        snap->padBottom = false;
        snap->resized();
    }
    if (auto* reset = dynamic_cast<SimpleButtonContainer*> (getContainer (sequencerReset)))
    {
        reset->setPaddings (true);
        reset->resized();
        reset->delegate = this;
    }
}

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

void PitchEditor::timerCallback()
{
    MidiEditor::timerCallback();
    for (auto& watched : watchedParameters)
        if (watched.dirty.exchange (false, std::memory_order_acquire))
            applyWatched (watched);
}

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
            grid->grid.snapToGrid = rounded != 0;
            break;
        case sequencerStepsPerBeat:
            grid->stepRate = stepRateTable[(size_t) juce::jlimit (0, (int) stepRateTable.size() - 1, rounded)];
            grid->updateStepColours();
            grid->repaint();
            break;
        case sequencerRandomness:
            for (auto* step : steps)
            {
                step->randomness = value / 100.0f;
                step->repaint();
            }
            break;
        default:
            break;
    }
}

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
        auto& slot = list->getSlot (PitchSlots::stepValue (step));
        auto* hostParameter = state.getParameter (juce::String (slot.id));
        if (hostParameter == nullptr)
            continue;
        const auto& range = hostParameter->getNormalisableRange();
        hostParameter->setValueNotifyingHost (hostParameter->convertTo0to1 (range.start + (range.end - range.start) * centre));
    }
}
