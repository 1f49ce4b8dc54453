// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/CurveSequencerContainer.h"

#include "containers/ParameterBinding.h"
#include "core/params/Parameter.h"
#include "views/CommonLookAndFeel.h"

#include <cmath>

CurveSequencerContainer::CurveSequencerContainer (ParameterBase* main, std::vector<ParameterBase*> further,
                                                  std::string caption_)
    : UIContainer (main, std::move (caption_))
{
    // refresh runs on a timer so the playhead can move and the step flashes can advance.
    refreshesPeriodically = true;

    parameters.push_back (main);
    parameters.insert (parameters.end(), further.begin(), further.end());
    // Curves count only with exactly 32 entries. With 32, stepScale 0.88 gives the steps the upper
    // 88% of the height and leaves the rest to the footers. Any other count, such as 20, gives
    // scale 1 and no curves.
    const bool withCurves = parameters.size() == 2 * numSteps;
    stepScale = withCurves ? 0.88f : 1.0f;

    // The loop is bounded by both 16 and the list size. A slot that is not a Parameter is skipped,
    // so steps can hold fewer than 16 entries while each step keeps i as its index.
    for (int i = 0; i < numSteps && i < (int) parameters.size(); ++i)
    {
        const auto* value = dynamic_cast<Parameter*> (parameters[(size_t) i]);
        const auto* curve = withCurves ? dynamic_cast<Parameter*> (parameters[(size_t) (i + numSteps)]) : nullptr;
        if (value == nullptr)
            continue;
        auto step = std::make_unique<CurveSequencerStep> (i, *value, curve);
        step->delegate = this;
        step->stepScale = stepScale;
        // The grid holds raw pointers into steps, which owns them. The destructor clears
        // grid.steps before steps for that reason.
        grid.steps.push_back (step.get());
        addAndMakeVisible (*step);
        steps.push_back (std::move (step));
    }

    grid.stepScale = stepScale;
    // The grid's press and release reach viewGestureBegan and viewGestureEnded, which open and
    // close the host gestures.
    grid.gesture.listener = this;
    addAndMakeVisible (grid);
}

CurveSequencerContainer::~CurveSequencerContainer()
{
    // All callbacks are cut first, so none reaches the container while its members are being
    // destroyed. The grid's raw pointers then go before the steps they point to.
    grid.gesture.listener = nullptr;
    for (auto* p : hostParameters)
        if (p != nullptr)
            p->removeListener (this);
    grid.steps.clear();
    steps.clear();
}

void CurveSequencerContainer::setGridLines (const std::vector<GridLine>& lines)
{
    grid.setGridLines (lines);
}

void CurveSequencerContainer::setDisplayCentre (float gridCentre, float stepCentre)
{
    grid.setDisplayCentre (gridCentre);
    for (auto& step : steps)
        step->displayCentre = stepCentre;
}

void CurveSequencerContainer::attachToState (juce::AudioProcessorValueTreeState& state)
{
    grid.state = &state;
    // Drops the listeners from any earlier attach, so attaching twice never registers this
    // container twice on a parameter.
    for (auto* p : hostParameters)
        if (p != nullptr)
            p->removeListener (this);
    hostParameters.clear();

    for (auto& step : steps)
    {
        step->attachToState (state);
        step->footer.curve = step->curve;
        // Two entries per step, value then curve, so touched[i] matches hostParameters[i]. An
        // entry may be null, and the loops skip null entries.
        hostParameters.push_back (step->valueHostParameter);
        hostParameters.push_back (step->curveHostParameter);
    }
    for (auto* p : hostParameters)
        if (p != nullptr)
            p->addListener (this);
    // touched gets one mark per host parameter, all clear.
    touched.assign (hostParameters.size(), false);
}

//==============================================================================
void CurveSequencerContainer::viewGestureBegan (juce::Component&)
{
    editing = true;
    // A new edit starts with no parameter marked, so each parameter it touches opens a fresh
    // gesture.
    std::fill (touched.begin(), touched.end(), false);
}

void CurveSequencerContainer::viewGestureEnded (juce::Component&)
{
    editing = false;
    // Closes one gesture for each parameter this edit opened, and clears its mark for the next
    // edit.
    for (size_t i = 0; i < touched.size(); ++i)
        if (touched[i])
        {
            touched[i] = false;
            hostParameters[i]->endChangeGesture();
        }
}

void CurveSequencerContainer::parameterValueChanged (int parameterIndex, float)
{
    // Parameter listeners hear a change before the host does, so a gesture opened here
    // reaches the host ahead of the edit's first value. Only the edit's own writes, made
    // on the message thread, open one; automation from other threads never does, and
    // never reads the edit's state, which is the message thread's.
    if (! juce::MessageManager::existsAndIsCurrentThread() || ! editing)
        return;
    // Matches the host index. The touched mark keeps a parameter to one beginChangeGesture per
    // edit, however many values the drag writes.
    for (size_t i = 0; i < hostParameters.size(); ++i)
        if (hostParameters[i] != nullptr && hostParameters[i]->getParameterIndex() == parameterIndex && ! touched[i])
        {
            touched[i] = true;
            hostParameters[i]->beginChangeGesture();
        }
}

//==============================================================================
void CurveSequencerContainer::refresh()
{
    if (! dimmed && playheadValues != nullptr)
    {
        // Entry 0 is the position in steps. For example, 5.25 selects step 5 with the playhead a
        // quarter of the way through it, and entry 1 is the output value.
        const auto p = playheadValues[0].load (std::memory_order_relaxed);
        const auto k = (int) std::floor (p);
        // A negative position, or one past the visible steps or the built steps, changes nothing,
        // so the last playhead stays shown.
        if (k >= 0 && k < (int) steps.size() && k < stepCount)
        {
            auto* step = steps[(size_t) k].get();
            // The step that had the playhead hides it with -1 and keeps its playValue.
            if (currentStep != nullptr && currentStep != step)
                currentStep->setPlayhead (-1.0f, currentStep->playValue);
            step->setPlayhead (p - std::floor (p), playheadValues[1].load (std::memory_order_relaxed));
            currentStep = step;
        }
    }

    // Every step refreshes before any flash advances.
    for (auto& step : steps)
        step->refresh();
    for (auto& step : steps)
        step->advanceFlash();
}

void CurveSequencerContainer::stepValueChanged (int index, float value)
{
    // count is stepCount clamped to 1..steps.size(). Step 0's previous is the last visible step:
    // with stepCount 8, a change on step 0 goes to step 7.
    const int count = juce::jlimit (1, (int) steps.size(), stepCount);
    const int previous = index == 0 ? count - 1 : index - 1;
    if (previous < 0 || previous >= (int) steps.size() || index >= (int) steps.size())
        return;
    auto& step = *steps[(size_t) previous];
    // The previous step's curve ends at this step's value, except that curve value 3 on this step
    // pins that end to 1.
    step.nextValue = steps[(size_t) index]->curve.load() == 3 ? 1.0f : value;
    step.repaint();
}

int CurveSequencerContainer::colourGroupSize (float rate) noexcept
{
    // Tries whole, quarter and sixteenth multiples in turn. Rate 2.5 gives 2. Rate 0.5 gives 0,
    // then floor(2) = 2. Rate 0.1 gives 0, 0, then 1. Rate 0.01 falls through to 16. A negative
    // rate, such as -0.5, returns -1, which the caller raises to 1.
    if (const int n = (int) std::floor (rate); n != 0)
        return n;
    if (const int n = (int) std::floor (4.0f * rate); n != 0)
        return n;
    if (const int n = (int) std::floor (16.0f * rate); n != 0)
        return n;
    return 16;
}

void CurveSequencerContainer::updateStepColours()
{
    const auto c = accentColour;
    // d is scaledRgb of the accent by 0.7692308, the darker shade of the pair.
    const auto d = scaledRgb (c, 0.7692308f);
    const int n = juce::jmax (1, colourGroupSize (stepRate));
    bool first = true;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        auto& step = *steps[i];
        step.colour = first ? c : d;
        step.footer.colour = step.colour;
        step.footer.repaint();
        // The shade flips after every n steps. With n = 4, steps 0-3 take the accent, 4-7 the dark
        // shade, and 8-11 the accent again.
        if ((int) (i + 1) % n == 0)
            first = ! first;
    }
}

void CurveSequencerContainer::setAccentColour (juce::Colour colour)
{
    UIContainer::setAccentColour (colour);
    for (auto& step : steps)
    {
        step->colour = colour;
        step->footer.colour = colour;
        step->footer.repaint();
    }
    // The loop gives every step the plain colour, then updateStepColours regroups them by
    // stepRate.
    updateStepColours();
}

void CurveSequencerContainer::setDimmed (bool shouldBeDimmed)
{
    UIContainer::setDimmed (shouldBeDimmed);
    for (auto& step : steps)
    {
        step->dimmed = shouldBeDimmed;
        step->footer.dimmed = shouldBeDimmed;
        step->repaint();
        step->footer.repaint();
    }
    // The grid only takes the flag here and is not repainted.
    grid.dimmed = shouldBeDimmed;
}

void CurveSequencerContainer::resized()
{
    UIContainer::resized();
    const auto area = getContentArea();
    const int x0 = (int) area.getX(), y0 = (int) area.getY(), w = (int) area.getWidth(), h = (int) area.getHeight();
    // stepCount reaches the grid and the steps' visibility only through layout, so resized must
    // run after stepCount changes.
    grid.stepCount = stepCount;
    grid.setBounds (x0, y0, w, h);

    // s is the width per visible step: w 400 with 16 steps gives 25. Rounding the width up makes
    // fractional columns overlap instead of leaving gaps, and steps past stepCount are hidden.
    const auto s = (float) w / (float) juce::jmax (1, stepCount);
    for (int k = 0; k < (int) steps.size(); ++k)
    {
        steps[(size_t) k]->setBounds ((int) std::floor (s * (float) k) + x0, y0, (int) std::ceil (s), h);
        steps[(size_t) k]->setVisible (k < stepCount);
    }
}

void CurveSequencerContainer::mouseDown (const juce::MouseEvent& e)
{
    // Only control-editor clicks are handled here, and only once the grid has a size. The grid's
    // division below would fail at width zero.
    if (! isControlEditorClick (e) || grid.getWidth() <= 0 || grid.getHeight() <= 0)
        return;

    const auto p = e.getEventRelativeTo (&grid).position;
    const int count = juce::jmax (1, grid.stepCount);
    // Column from x: x 130 on a 400-pixel grid with 16 steps gives floor(5.2) = 5. The clamp keeps
    // edge clicks in 0..count-1.
    const int k = juce::jlimit (0, count - 1, (int) std::floor (p.x / (float) grid.getWidth() * (float) count));
    if (k >= (int) steps.size())
        return;

    const auto e0 = (float) grid.getHeight() * grid.stepScale;
    // e0 is the height of the step area. With h 200 and scale 0.88, e0 is 176, so a click at y 180
    // is in the footer and picks curve parameter k + 16. When e0 is 0, every click counts as
    // footer.
    const bool inFooter = e0 <= 0.0f || (e0 - p.y) / e0 < 0.0f;
    const auto index = inFooter ? (size_t) (k + numSteps) : (size_t) k;
    // Footers have a parameter only when the list holds 32 entries.
    if (inFooter && parameters.size() != 2 * numSteps)
        return;
    if (index >= parameters.size() || parameters[index] == nullptr)
        return;

    // Titled with the id as it stands ("SequencerStep01Value"): the step has no caption.
    auto* parameter = parameters[index];
    // The cast gives null for a slot that is not a Parameter, which the item treats as a
    // display-only slot.
    showControlEditor ({ ControlEditorItem (juce::String (parameter->id), dynamic_cast<Parameter*> (parameter)) });
}
