// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/SampleViewContainer.h"

#include "core/params/Parameter.h"

#include <cmath>

SampleViewContainer::SampleViewContainer (ParameterBase* display, std::vector<ParameterBase*> list, std::string caption)
    : UIContainer (display, std::move (caption))
{
    addAndMakeVisible (view);
    refreshesPeriodically = true;
    auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    // When the desktop directory does not exist, the chooser starts from a default File.
    fileChooser = std::make_unique<juce::FileChooser> ("Open audio file...", desktop.isDirectory() ? desktop : juce::File(),
                                                       view.getAudioFileWildcard());
    // A shorter list leaves the missing roles unbound.
    for (size_t i = 0; i < parameters.size() && i < list.size(); ++i)
        parameters[i] = list[i];
}

SampleViewContainer::~SampleViewContainer()
{
    listening.detach();
}

float SampleViewContainer::convert (int role, float v) noexcept
{
    // Reverse and modes round to whole numbers. Gain goes from dB to a factor, so -6 gives 10^-0.3
    // ≈ 0.501. Every other role is a percent made into a fraction, so 50 gives 0.5.
    switch (role)
    {
        case reverse:
        case modeA:
        case modeB: return std::round (v);
        case gain: return std::pow (10.0f, v * 0.05f);
        default: return v / 100.0f;
    }
}

void SampleViewContainer::attachToState (juce::AudioProcessorValueTreeState& newState)
{
    // Kept so that cursorGestureChanged can open undo transactions.
    state = &newState;
    for (auto* p : parameters)
        if (p != nullptr)
            listening.listen (newState, juce::String (p->id));
    // Gives null for an unbound role or for an id the state lacks.
    auto host = [&newState, this] (int role) {
        return parameters[(size_t) role] != nullptr ? newState.getParameter (juce::String (parameters[(size_t) role]->id)) : nullptr;
    };
    startParameter = host (start);
    endParameter = host (end);
    thirdParameter = host (third);
    // Initial values are applied directly rather than posted. Listening already began above, so a
    // change arriving in between is posted and applied by the next refresh.
    for (int role = 0; role < roleCount; ++role)
        if (auto* h = host (role))
            apply (role, convert (role, currentPlainValue (*h)));
    updateThirdCursorVisibility();
}

void SampleViewContainer::parameterChanged (const juce::String& id, float value)
{
    // Any thread: the converted value goes into the role's own slot.
    for (int role = 0; role < roleCount; ++role)
        if (auto* p = parameters[(size_t) role]; p != nullptr && id == p->id.c_str())
        {
            // If two roles share an id, only the first of them receives the value.
            pending[(size_t) role].post (convert (role, value));
            return;
        }
}

void SampleViewContainer::setGain (float factor)
{
    // Only sets gain and flags each waveform; the repaint itself happens in refresh.
    for (auto& waveform : view.window.waveforms)
    {
        waveform->gain = factor;
        waveform->needsRepaint = true;
        waveform->pathDirty = true;
    }
}

void SampleViewContainer::apply (int role, float value)
{
    switch (role)
    {
        case reverse: view.setReversed (value != 0.0f); break;
        case gain: setGain (value); break;
        case start: view.setStartPosition (value); break;
        case end: view.setEndPosition (value); break;
        case third: view.setThirdCursorPosition (value); break;
        case modeA: modeAValue = (int) value; break;
        case modeB: modeBValue = (int) value; break;
        case taper: taperValue = value; break;
        default: break;
    }
}

void SampleViewContainer::refresh()
{
    for (int role = 0; role < roleCount; ++role)
    {
        float value = 0.0f;
        // Slots whose take reports no value are skipped.
        if (! pending[(size_t) role].take (value))
            continue;
        apply (role, value);
        // Modes and taper decide the third cursor's visibility and the region's taper, so a change
        // to any of them recomputes both.
        if (role == modeA || role == modeB || role == taper)
            updateThirdCursorVisibility();
    }

    if (view.resetZoomPending)
    {
        // The content area and drag points are cleared before zoom and pan are applied. The flag
        // is then dropped, so the reset happens once.
        view.contentArea = {};
        view.dragStart = view.dragCurrent = {};
        view.applyZoomAndPan();
        view.resetZoomPending = false;
    }
    for (auto& waveform : view.window.waveforms)
        if (waveform->needsRepaint)
        {
            waveform->repaint();
            waveform->needsRepaint = false;
        }
    if (view.window.layoutChanged)
    {
        // Channels at or beyond visibleChannelCount are hidden before the window lays out again.
        for (size_t i = 0; i < view.window.waveforms.size(); ++i)
            view.window.waveforms[i]->setVisible (i < view.window.visibleChannelCount);
        view.window.resized();
        view.window.layoutChanged = false;
    }
}

void SampleViewContainer::resized()
{
    UIContainer::resized();
    const auto left = getLeftPadding();
    const auto top = getTopPadding();
    view.setBounds ((int) left, (int) top, (int) ((float) getWidth() - left - getRightPadding()),
                    (int) ((float) getHeight() - top - getBottomPadding()));
}

void SampleViewContainer::firstCursorMoved (float position)
{
    // Cursor positions are fractions and the parameters are percent, so 0.25 is written as 25.
    // This is the inverse of convert.
    assignPlainValue (startParameter, position * 100.0f);
}

void SampleViewContainer::secondCursorMoved (float position)
{
    assignPlainValue (endParameter, position * 100.0f);
}

void SampleViewContainer::thirdCursorMoved (float position)
{
    assignPlainValue (thirdParameter, position * 100.0f);
}

void SampleViewContainer::cursorGestureChanged (int index, bool began)
{
    juce::RangedAudioParameter* targets[] = { startParameter, endParameter, thirdParameter };
    // Index 0, 1 and 2 are start, end and third. Any other index, or an unbound role, is ignored.
    if (index < 0 || index > 2 || targets[index] == nullptr)
        return;
    if (began)
    {
        // The transaction opens before the host gesture begins, so every write made during the
        // drag lands in it.
        if (state != nullptr && state->undoManager != nullptr)
            state->undoManager->beginNewTransaction();
        targets[index]->beginChangeGesture();
    }
    else
    {
        targets[index]->endChangeGesture();
    }
}

void SampleViewContainer::updateThirdCursorVisibility()
{
    auto& controls = view.window.controls;
    // The third cursor and region show only when mode B is non-zero and mode A is not 2. The taper
    // applies only in mode A 0, so mode A 1 with a taper of 0.3 draws 0.
    const auto visible = modeBValue != 0 && modeAValue != 2;
    controls.regionVisible = visible;
    controls.cursors[2]->setVisible (visible);
    controls.regionTaper = modeAValue == 0 ? taperValue : 0.0f;
    controls.repaint();
}
