// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/DoubleFilterView.h"

#include "core/math/MathHelpers.h"
#include "core/params/Parameter.h"
#include "views/FilterResponse.h"
#include "views/LayoutMetrics.h"

#include <cmath>

namespace
{
// A Parameter supplies its own axis. Any other non-null slot gets a 0 to 1 axis under its id. A
// null slot gives no axis, so that control stays absent from the filter.
std::optional<ParameterAxis> axisOf (const ParameterBase* slot)
{
    if (auto* p = dynamic_cast<const Parameter*> (slot))
        return makeParameterAxis (*p);
    if (slot != nullptr)
        return ParameterAxis { 0.0f, 1.0f, slot->id };
    return std::nullopt;
}

// An absent axis matches no id.
bool matches (const std::optional<ParameterAxis>& axis, const juce::String& id)
{
    // Compared in place: this may run on the audio thread.
    return axis.has_value() && id == axis->parameterId.c_str();
}

const juce::Colour white { 0xffffffff };
} // namespace

// Type 0 for A and 1 for B is what FilterResponse::design receives in createResponsePath.
DoubleFilterView::DoubleFilterView (Parameters a, Parameters b)
{
    filters[0].parameters = a;
    filters[1].parameters = b;
    filters[0].type = 0;
    filters[1].type = 1;

    for (auto& f : filters)
    {
        f.frequencyAxis = axisOf (f.parameters.frequency);
        f.resonanceAxis = axisOf (f.parameters.resonance);
        f.gainAxis = axisOf (f.parameters.gain);
        f.switchAxis = axisOf (f.parameters.onOff);
        // The labels pass clicks through, so a press over a label still reaches the handle logic.
        f.label.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (f.label);
    }
    // A's label sits at the right edge and B's at the left in resized, so each is justified toward
    // its edge.
    filters[0].label.setJustificationType (juce::Justification::right);
    filters[1].label.setJustificationType (juce::Justification::left);
}

void DoubleFilterView::attach (juce::AudioProcessorValueTreeState& newState)
{
    state = &newState;
    // An absent axis yields no host. rebuild draws nothing until all four frequency and resonance
    // hosts are found.
    auto host = [&newState] (const std::optional<ParameterAxis>& axis) -> juce::RangedAudioParameter* {
        return axis.has_value() ? newState.getParameter (juce::String (axis->parameterId)) : nullptr;
    };
    for (auto& f : filters)
    {
        f.frequencyHost = host (f.frequencyAxis);
        f.resonanceHost = host (f.resonanceAxis);
        f.gainHost = host (f.gainAxis);
        f.switchHost = host (f.switchAxis);
        // A filter without a switch is always on. With a switch, it is on when the plain value is
        // at least 0.5.
        f.enabled = f.switchHost == nullptr || plainValueOf (*f.switchHost) >= 0.5f;
        // Routing the host values through setParameterValue seeds the positions and posts the
        // pending values, so the next refresh places the handles at the view's size.
        if (f.frequencyHost != nullptr)
            setParameterValue (juce::String (f.frequencyAxis->parameterId), plainValueOf (*f.frequencyHost));
        if (f.resonanceHost != nullptr)
            setParameterValue (juce::String (f.resonanceAxis->parameterId), plainValueOf (*f.resonanceHost));
    }
    needsRepaint = true;
}

// A null axis leaves position as the caller set it.
void DoubleFilterView::valueToPosition (float value, float& position, const ParameterAxis* axis)
{
    if (axis != nullptr)
        position = axis->toProportion (value);
}

// Frequency is tested before resonance. Switch ids are followed only when the view has switches,
// and any non-zero value turns the filter on. Pixel handles are not computed here, because the
// size may be changing on the message thread. The pending values carry the change to
// refreshIfValuesChanged.
void DoubleFilterView::setParameterValue (const juce::String& id, float value)
{
    for (auto& f : filters)
    {
        float position = 0.0f;
        if (matches (f.frequencyAxis, id))
        {
            valueToPosition (value, position, &*f.frequencyAxis);
            f.xPosition = position;
            f.pendingFrequency.post (value);
        }
        else if (matches (f.resonanceAxis, id))
        {
            valueToPosition (value, position, &*f.resonanceAxis);
            f.yPosition = position;
            f.pendingResonance.post (value);
        }
        else if (hasSwitches() && matches (f.switchAxis, id))
        {
            f.enabled = value != 0.0f;
        }
    }
    // Set after the loop whether or not the id matched.
    needsRepaint = true;
}

// Does nothing without both a host and an axis.
void DoubleFilterView::positionToParameter (float position, juce::RangedAudioParameter* parameter, const ParameterAxis* axis)
{
    if (parameter == nullptr || axis == nullptr)
        return;
    // Frequency hosts use the note-scale mapping; every other host uses the axis's own
    // fromProportion.
    const auto isFrequency = parameter == filters[0].frequencyHost || parameter == filters[1].frequencyHost;
    const auto value = isFrequency ? FilterResponse::frequencyFromProportion (position, *axis) : axis->fromProportion (position);
    // A write happens only when the value differs from the host's current one, and the host's
    // range snaps it to a legal value.
    if (! juce::approximatelyEqual (value, plainValueOf (*parameter)))
        assignPlainValue (parameter, parameter->getNormalisableRange().snapToLegalValue (value));
}

void DoubleFilterView::refreshIfValuesChanged()
{
    // needsRepaint was set with the values, so the handles are only moved here.
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    for (auto& f : filters)
    {
        float value = 0.0f;
        if (f.pendingFrequency.take (value))
            f.handleX = (int) FilterResponse::xOfFrequency (value, w);
        if (f.pendingResonance.take (value))
            f.handleY = (int) FilterResponse::yOfLevel (value, h);
    }

    // Clearing the flag with exchange means a change posted after this point sets it again for the
    // next refresh.
    auto changed = needsRepaint.exchange (false);
    for (auto& f : filters)
    {
        // Each call comes before the || so it runs even when changed is already true.
        changed = followDisplayValue (f.frequencyDisplay, f.lastFrequency) || changed;
        changed = followDisplayValue (f.resonanceDisplay, f.lastResonance) || changed;
        changed = followDisplayValue (f.gainDisplay, f.lastGain) || changed;
    }
    if (changed)
    {
        rebuild();
        repaint();
    }
}

// Both labels are recoloured on every call, grey when their filter is off or the view is dimmed.
// Only the indexed label's text changes.
void DoubleFilterView::updateValueLabel (int index, float frequency, float resonance)
{
    for (auto& f : filters)
        f.label.setColour (juce::Label::textColourId, f.enabled && ! dimmed ? white : juce::Colour (0xff808080));
    filters[(size_t) index].label.setText (FilterResponse::doubleLabelText (frequency, resonance), juce::dontSendNotification);
}

juce::Path DoubleFilterView::createResponsePath (float fA, float rA, float gA, float fB, float rB, float gB)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The values are limited before the labels and designs use them, so the labels show what the
    // curve draws.
    const float frequency[2] = { FilterResponse::limitFrequency (fA), FilterResponse::limitFrequency (fB) };
    const float resonance[2] = { FilterResponse::limitResonance (rA), FilterResponse::limitResonance (rB) };
    const float gain[2] = { gA, gB };
    BiquadCoefficients designs[2];
    for (int i = 0; i < 2; ++i)
    {
        updateValueLabel (i, frequency[i], resonance[i]);
        designs[i] = FilterResponse::design (frequency[i], resonance[i], gain[i], filters[(size_t) i].type);
    }

    // The path starts at the bottom-left and is closed along the bottom, so it can be filled as
    // well as stroked.
    juce::Path p;
    p.startNewSubPath (0.0f, h);
    for (int c = 0; c < getWidth(); ++c)
    {
        const auto phi = FilterResponse::frequencyAtColumn ((float) c, w);
        double magnitude = 1.0;
        // The filters are in series, so their magnitudes multiply. With both off, the magnitude
        // stays 1 and the curve is a flat 0 dB line.
        for (int i = 0; i < 2; ++i)
            if (filters[(size_t) i].enabled)
                magnitude *= FilterResponse::getBiquadMagnitude (designs[i], (double) phi / FilterResponse::halfRate);
        auto level = (float) (20.0 * std::log10 (magnitude));
        // A NaN level is drawn at the bottom of the decibel range.
        level = std::isnan (level) ? -FilterResponse::decibelRange : FilterResponse::limitResonance (level);
        // Spans 48 dB with 0 dB at mid-height: -24 dB lands at the bottom and +24 dB at the top.
        // For example, with h = 96 a level of 6 dB gives y = 96 - 2 * 30 = 36.
        p.lineTo ((float) c, h - h / 48.0f * (24.0f + level));
    }
    p.lineTo (w, h);
    p.closeSubPath();
    return p;
}

void DoubleFilterView::rebuild()
{
    // Everything is cleared first, so an unbound view paints only its frame.
    responsePath.clear();
    modulatedPath.clear();
    for (auto& f : filters)
        f.handlePath.clear();

    auto& a = filters[0];
    auto& b = filters[1];
    if (a.frequencyHost == nullptr || a.resonanceHost == nullptr || b.frequencyHost == nullptr || b.resonanceHost == nullptr)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto t = getLineThickness (this);
    // A filter without a gain host is designed with a gain of 0.
    const auto gainOf = [] (const Filter& f) { return f.gainHost != nullptr ? plainValueOf (*f.gainHost) : 0.0f; };

    // Handles: the one nearer the mouse grows while the mouse is over the view.
    const auto d = 6.0f * t;
    const auto both = a.enabled && b.enabled;
    for (int i = 0; i < 2; ++i)
    {
        auto& f = filters[(size_t) i];
        if (! f.enabled)
            continue;
        // The growing handle is the only enabled one, or, with both on, the one that mouseMove
        // last judged nearer.
        const auto grows = mouseOver && (! both || (nearerIsA == (i == 0)));
        const auto size = grows ? 1.15f * d : d;
        // Handle centres come from the host values, limited as the curve limits them, not from
        // handleX and handleY.
        const auto fx = FilterResponse::xOfFrequency (FilterResponse::limitFrequency (plainValueOf (*f.frequencyHost)), w);
        const auto fy = FilterResponse::yOfLevel (FilterResponse::limitResonance (plainValueOf (*f.resonanceHost)), h);
        f.handlePath.addEllipse (juce::Rectangle<float> (size, size).withCentre ({ fx, fy }));
    }

    responsePath = createResponsePath (plainValueOf (*a.frequencyHost), plainValueOf (*a.resonanceHost), gainOf (a),
                                       plainValueOf (*b.frequencyHost), plainValueOf (*b.resonanceHost), gainOf (b));
    if (! dimmed && hasDisplayValues())
    {
        auto last = [] (const std::atomic<float>* display, float value) { return display != nullptr ? value : 0.0f; };
        // The display frequency is converted with mtof, so lastFrequency holds a note number.
        // Resonance and gain fall back to 0 when their display address is unset.
        modulatedPath = createResponsePath (DorvikDSP::mtof (a.lastFrequency), last (a.resonanceDisplay, a.lastResonance), last (a.gainDisplay, a.lastGain),
                                            DorvikDSP::mtof (b.lastFrequency), last (b.resonanceDisplay, b.lastResonance), last (b.gainDisplay, b.lastGain));
    }
}

void DoubleFilterView::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto t = getLineThickness (this);
    // The lines are white, drawn at reduced opacity when the view is dimmed.
    const auto lines = dimmed ? white.withAlpha ((juce::uint8) 0x66) : white;
    const auto modulation = ! dimmed && hasDisplayValues() && ! modulatedPath.isEmpty();
    const auto stroke = juce::PathStrokeType (t, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    // The modulated fill uses the accent at half brightness, painted first so the main response
    // covers it.
    if (modulation)
    {
        g.setColour (juce::Colour ((juce::uint8) (accentColour.getRed() / 2), (juce::uint8) (accentColour.getGreen() / 2),
                                   (juce::uint8) (accentColour.getBlue() / 2), (juce::uint8) 0x66));
        g.fillPath (modulatedPath);
    }

    // The gradient runs from mid-height to the bottom and fades when the view is dimmed or both
    // filters are off.
    const auto lively = ! dimmed && (filters[0].enabled || filters[1].enabled);
    const auto top = lively ? accentColour : accentColour.withAlpha ((juce::uint8) 0x66);
    const auto bottom = accentColour.withAlpha ((juce::uint8) (lively ? 0x66 : 0x1a));
    g.setGradientFill (juce::ColourGradient (top, 0.0f, h * 0.5f, bottom, 0.0f, h, false));
    g.fillPath (responsePath);

    if (modulation)
    {
        g.setColour (white.withAlpha ((juce::uint8) 0x80));
        g.strokePath (modulatedPath, stroke);
    }
    if (! responsePath.isEmpty())
    {
        g.setColour (lines);
        g.strokePath (responsePath, juce::PathStrokeType (t));
    }
    // handleColour starts fully transparent, so the fill shows only once the container sets a
    // colour.
    for (auto& f : filters)
    {
        g.setColour (f.handleColour);
        g.fillPath (f.handlePath);
    }
    for (auto& f : filters)
        if (! f.handlePath.isEmpty())
        {
            g.setColour (lines);
            g.strokePath (f.handlePath, stroke);
        }

    g.setColour (lines);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, w, h), 0.5f * t);
}

void DoubleFilterView::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto font = getDefaultFont (this);
    const auto f = font.getHeight();
    const auto m = getThickLineThickness (this);
    auto& a = filters[0];
    auto& b = filters[1];

    auto place = [] (juce::Component& c, float x, float y, float width, float height) {
        c.setBounds ((int) x, (int) y, (int) width, (int) height);
    };
    // With switches, each toggle takes the top row and its two-line label sits below it. Without
    // switches, a one-line label sits in each top corner. B is always on the left and A on the
    // right.
    if (hasSwitches())
    {
        if (b.toggle != nullptr)
            place (*b.toggle, m, m, 2.5f * f, f);
        place (b.label, m, m + f, 5.0f * f, 2.0f * f);
        if (a.toggle != nullptr)
            place (*a.toggle, w - 2.5f * f - m, m, 2.5f * f, f);
        place (a.label, w - 5.0f * f - m, m + f, 5.0f * f, 2.0f * f);
    }
    else
    {
        place (b.label, m, m, 2.5f * f, f);
        place (a.label, w - 2.5f * f - m, m, 2.5f * f, f);
    }

    for (auto& filter : filters)
    {
        // The label font is 80 percent of the default height, clamped to a positive range.
        filter.label.setFont (font.withHeight (juce::jlimit (0.1f, 10000.0f, 0.8f * f)));
        // Handle pixels are recomputed at the new size from the host values, then the curve and
        // handles are rebuilt.
        if (filter.frequencyHost != nullptr)
            filter.handleX = (int) FilterResponse::xOfFrequency (plainValueOf (*filter.frequencyHost), w);
        if (filter.resonanceHost != nullptr)
            filter.handleY = (int) FilterResponse::yOfLevel (plainValueOf (*filter.resonanceHost), h);
    }
    rebuild();
}

int DoubleFilterView::filterNearest (juce::Point<int> p) const noexcept
{
    const auto& a = filters[0];
    const auto& b = filters[1];
    if (a.enabled && b.enabled)
    {
        // Compares squared distances to the stored handle pixels; with one filter off, the other
        // is taken at any distance.
        const auto dA = p.getDistanceSquaredFrom ({ a.handleX.load(), a.handleY.load() });
        const auto dB = p.getDistanceSquaredFrom ({ b.handleX.load(), b.handleY.load() });
        return dA < dB ? 0 : 1; // a tie goes to B
    }
    if (a.enabled)
        return 0;
    if (b.enabled)
        return 1;
    return -1;
}

void DoubleFilterView::moveHandle (int index, juce::Point<float> mouse)
{
    auto& f = filters[(size_t) index];
    // The proportions are clamped to 0 to 1, with y flipped so up is higher. jmax avoids dividing
    // by zero in an empty view. For example, a width of 200 and mouse.x of 50 give 0.25.
    const auto px = juce::jlimit (0.0f, 1.0f, mouse.x / (float) juce::jmax (1, getWidth()));
    const auto py = juce::jlimit (0.0f, 1.0f, 1.0f - mouse.y / (float) juce::jmax (1, getHeight()));
    f.xPosition = px;
    f.yPosition = py;
    positionToParameter (px, f.frequencyHost, f.frequencyAxis ? &*f.frequencyAxis : nullptr);
    positionToParameter (py, f.resonanceHost, f.resonanceAxis ? &*f.resonanceAxis : nullptr);
    // The handle pixel follows the raw mouse, which may lie outside the view while the proportions
    // stay clamped.
    f.handleX = (int) mouse.x;
    f.handleY = (int) mouse.y;
    rebuild();
    repaint();
}

void DoubleFilterView::mouseDown (const juce::MouseEvent& e)
{
    // Ignores right presses, presses on children such as the toggles, and a second press during a
    // drag.
    if (e.mods.isRightButtonDown() || e.eventComponent != this || dragging)
        return;

    const auto grabbed = filterNearest (e.getPosition());
    if (grabbed < 0)
        return;
    dragging = true;
    draggedFilter = grabbed;
    // A new undo transaction starts before the gesture, so the whole drag undoes as one step.
    if (state != nullptr && state->undoManager != nullptr)
        state->undoManager->beginNewTransaction();
    gesture.begin (*this);
    // Moving at once makes the grabbed handle jump to the press point.
    moveHandle (grabbed, e.position);
}

void DoubleFilterView::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown() && dragging)
        moveHandle (draggedFilter, e.position);
}

void DoubleFilterView::mouseUp (const juce::MouseEvent&)
{
    // The gesture is ended only when mouseDown began one, so begin and end stay paired.
    if (! dragging)
        return;
    dragging = false;
    gesture.end (*this);
}

void DoubleFilterView::mouseEnter (const juce::MouseEvent& e)
{
    mouseOver = true;
    lastMousePosition = e.getPosition();
    // Marked so the next refresh rebuilds the handles with the hover sizing.
    needsRepaint = true;
}

void DoubleFilterView::mouseExit (const juce::MouseEvent&)
{
    mouseOver = false;
    needsRepaint = true;
}

void DoubleFilterView::mouseMove (const juce::MouseEvent& e)
{
    lastMousePosition = e.getPosition();
    const auto& a = filters[0];
    const auto& b = filters[1];
    const auto dA = (float) lastMousePosition.getDistanceSquaredFrom ({ a.handleX.load(), a.handleY.load() });
    const auto dB = (float) lastMousePosition.getDistanceSquaredFrom ({ b.handleX.load(), b.handleY.load() });
    // A becomes nearer only when strictly closer; a tie goes to B, as in filterNearest. A repaint
    // is asked for only when the choice flips.
    if (! nearerIsA && dA < dB)
    {
        nearerIsA = true;
        needsRepaint = true;
    }
    else if (nearerIsA && dB <= dA)
    {
        nearerIsA = false;
        needsRepaint = true;
    }
}
