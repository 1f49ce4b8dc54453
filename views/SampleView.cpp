// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/SampleView.h"

#include <cmath>

//==============================================================================
ZoomAndPanView::Area ZoomAndPanView::zoomStep (Area area, juce::Point<float> from, juce::Point<float> to, float maxZoom,
                                               float zoomSpeed, float& anchor) noexcept
{
    const auto z = area.zoom;
    const auto off = area.offset;
    // Dragging down makes dz negative, so the zoom z - dz grows. The two clamps keep the new zoom
    // within 1..maxZoom.
    auto dz = (from.y - to.y) * z * zoomSpeed;
    dz = juce::jmax (dz, z - maxZoom);
    dz = juce::jmin (dz, z - 1.0f);
    // The anchor is the drag start's place in the content, as a fraction of the content width.
    anchor = z != 0.0f ? (from.x - off) / z : 0.0f;
    // Adding anchor * dz keeps the anchored content point under the pointer: its new x, off + p +
    // anchor * (z - dz), works out to to.x.
    auto p = (to.x - from.x) + anchor * dz;
    // The upper clamp keeps the content's left edge at or left of the view's left edge. The lower
    // clamp keeps the right edge, new offset plus new zoom, at or beyond 1. For example, z = 1,
    // off = 0 and a drag from (0.5, 0.5) to (0.5, 0.6) give dz = -0.3 and p = -0.15, so the zoom
    // becomes 1.3 and the offset -0.15.
    p = juce::jmin (p, -off);
    p = juce::jmax (p, dz + 1.0f - z - off);
    return { p + off, z - dz };
}

void ZoomAndPanView::applyZoomAndPan()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    float anchor = 0.0f;
    contentArea = zoomStep (contentArea, dragStart, dragCurrent, maxZoom, zoomSpeed, anchor);
    // Each call consumes only the movement since the previous one. Because dz scales with the
    // current zoom, zoom steps compound as they go.
    dragStart = dragCurrent;
    if (content != nullptr)
        content->setBounds ((int) (w * contentArea.offset), 0, (int) (w * contentArea.zoom), (int) h);
    // The visible range is the view's span in content fractions. For example, offset -0.15 and
    // zoom 1.3 show 0.115..0.885.
    setVisibleRange (-contentArea.offset / contentArea.zoom, (1.0f - contentArea.offset) / contentArea.zoom, anchor);
}

//==============================================================================
SampleWindow::SampleWindow (SampleControlViewDelegate* delegate) : controls (delegate)
{
    // The window lets clicks reach the zoom drag behind it, while its children, such as the
    // cursors, still get theirs.
    setInterceptsMouseClicks (false, true);
    for (size_t i = 0; i < waveformCount; ++i)
    {
        waveforms.push_back (std::make_unique<SampleWaveform>());
        addAndMakeVisible (*waveforms.back());
    }
    // The read heads and controls are added after the waveforms, so they are stacked above them.
    addAndMakeVisible (readHeads);
    addAndMakeVisible (controls);
}

void SampleWindow::resized()
{
    // The height is split evenly among the visible channels, and waveforms beyond that count keep
    // their old bounds. For example, 300 px with 2 channels gives two lanes of 150 px.
    const auto n = juce::jmax ((size_t) 1, visibleChannelCount);
    const auto h = (float) getHeight() / (float) n;
    for (size_t i = 0; i < n && i < waveforms.size(); ++i)
        waveforms[i]->setBounds (0, (int) ((float) i * h), getWidth(), (int) h);
    readHeads.setBounds (getLocalBounds());
    controls.setBounds (getLocalBounds());
}

//==============================================================================
SampleView::SampleView (SampleControlViewDelegate* controlDelegate) : window (controlDelegate)
{
    // The zoom and pan logic places the window as its content.
    content = &window;
    addAndMakeVisible (window);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    // The registered formats decide which files are accepted, which are readable and what the
    // wildcard lists.
    formatManager.registerBasicFormats();
    movePointer = [this] (juce::Point<float> p) {
        // Only a view on a real window has a pointer to move.
        if (getPeer() != nullptr)
            juce::Desktop::setMousePosition (p.roundToInt());
    };
}

SampleView::~SampleView()
{
    formatManager.clearFormats();
}

juce::String SampleView::getAudioFileWildcard() const
{
    juce::StringArray items;
    for (int i = 0; i < formatManager.getNumKnownFormats(); ++i)
        for (auto& extension : formatManager.getKnownFormat (i)->getFileExtensions())
            items.add ("*" + extension);
    // Each extension gets a "*" prefix, and the results are joined by commas.
    return items.joinIntoString (",");
}

bool SampleView::hasAudioFileExtension (const juce::File& file) const
{
    // A file without an extension is rejected before any format is asked about it.
    return file.getFileExtension().isNotEmpty()
           && const_cast<juce::AudioFormatManager&> (formatManager).findFormatForFileExtension (file.getFileExtension()) != nullptr;
}

bool SampleView::loadAudioFile (const juce::File& file)
{
    if (delegate == nullptr || ! file.existsAsFile())
        return false;
    // createReaderFor gives null when no registered format can read the file. Otherwise ownership
    // of the reader passes to the delegate.
    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));
    if (reader == nullptr)
        return false;
    delegate->loadSample (std::move (reader));
    return true;
}

bool SampleView::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (delegate == nullptr || files.isEmpty())
        return false;
    // Only the first of the dragged files is judged, and it is judged by extension and by the
    // delegate alone.
    const juce::File file (files[0]);
    return hasAudioFileExtension (file) && delegate->acceptsSample (file);
}

void SampleView::fileDragEnter (const juce::StringArray&, int, int)
{
    dragHighlight = true;
    repaint();
}

void SampleView::fileDragExit (const juce::StringArray&)
{
    dragHighlight = false;
    repaint();
}

void SampleView::filesDropped (const juce::StringArray& files, int, int)
{
    // Only the first file is loaded. The highlight is cleared whether or not loading succeeds.
    if (! files.isEmpty())
        loadAudioFile (juce::File (files[0]));
    dragHighlight = false;
    repaint();
}

void SampleView::paint (juce::Graphics& g)
{
    if (dragHighlight)
        g.fillAll (juce::Colour (0xffeee2df).withAlpha (0.05f));
}

void SampleView::resized()
{
    // A zero-length step leaves zoom and offset unchanged. It only places the content at the new
    // size and reports the visible range again.
    dragCurrent = dragStart;
    applyZoomAndPan();
}

void SampleView::mouseDown (const juce::MouseEvent& e)
{
    // A view with no size is ignored, since the drag coordinates are divided by its width and
    // height.
    if (! e.mods.isLeftButtonDown() || getWidth() <= 0 || getHeight() <= 0)
        return;
    zoomDragging = true;
    beginGesture();
    setMouseCursor (juce::MouseCursor::NoCursor);
    dragStartScreenPosition = e.getScreenPosition().toFloat() / juce::Desktop::getInstance().getGlobalScaleFactor();
    // Drag points are stored as fractions of the view's size.
    dragStart = dragCurrent = { e.position.x / (float) getWidth(), e.position.y / (float) getHeight() };
    // The area is read back from the window's actual bounds. The first step has no movement, so it
    // only sets the anchor line where the press happened.
    contentArea = { (float) window.getX() / (float) getWidth(), (float) window.getWidth() / (float) getWidth() };
    applyZoomAndPan();
}

void SampleView::mouseDrag (const juce::MouseEvent& e)
{
    if (! zoomDragging || ! e.mods.isLeftButtonDown())
        return;
    dragCurrent = { e.position.x / (float) getWidth(), e.position.y / (float) getHeight() };
    applyZoomAndPan();
}

void SampleView::mouseUp (const juce::MouseEvent& e)
{
    if (! zoomDragging)
        return;
    const auto scale = juce::Desktop::getInstance().getGlobalScaleFactor();
    // The pointer returns at the release's x but the press's y. This undoes the vertical travel
    // used for zooming while keeping the horizontal pan.
    finishZoomDrag ({ (float) e.getScreenX() / scale, dragStartScreenPosition.y }, true);
}

void SampleView::focusLost (FocusChangeType)
{
    // The release may never arrive (another window took the focus): show the pointer again.
    if (zoomDragging)
        finishZoomDrag ({}, false);
}

void SampleView::finishZoomDrag (juce::Point<float> screenPosition, bool movesPointer)
{
    // The gesture ends before the pointer is moved and shown again. This happens whether the drag
    // ended by release or by focus loss.
    zoomDragging = false;
    endGesture();
    if (movesPointer && movePointer)
        movePointer (screenPosition);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void SampleView::beginGesture()
{
    // This flag makes the controls draw the anchor line.
    window.controls.gestureActive = true;
    window.controls.repaint();
}

void SampleView::endGesture()
{
    window.controls.gestureActive = false;
    window.controls.repaint();
}

void SampleView::setVisibleRange (float start, float end, float anchor)
{
    // Every waveform recomputes its envelope for the new range and has its outline rebuilt. The
    // waveforms are only flagged for redraw; only the controls are repainted here.
    for (auto& waveform : window.waveforms)
    {
        waveform->visibleStart = start;
        waveform->visibleEnd = end;
        waveform->computeEnvelope();
        waveform->needsRepaint = true;
        waveform->pathDirty = true;
    }
    window.controls.anchor = anchor;
    window.controls.repaint();
}

void SampleView::setReversed (bool reversed)
{
    // Reversal keeps the visible range and recomputes the envelope with positions read backwards.
    for (auto& waveform : window.waveforms)
    {
        waveform->reversed = reversed;
        waveform->computeEnvelope();
        waveform->needsRepaint = true;
        waveform->pathDirty = true;
    }
}

void SampleView::setStartPosition (float position)
{
    window.controls.cursors[0]->position = position;
    window.controls.resized();
    for (auto& waveform : window.waveforms)
    {
        // The start mark only moves the gradient clip, so no envelope needs recomputing.
        waveform->startMark = position;
        waveform->needsRepaint = true;
    }
}

void SampleView::setEndPosition (float position)
{
    window.controls.cursors[1]->position = position;
    window.controls.resized();
    window.controls.repaint();
    for (auto& waveform : window.waveforms)
    {
        waveform->endMark = position;
        waveform->needsRepaint = true;
    }
}

void SampleView::setThirdCursorPosition (float position)
{
    // The third cursor is drawn by the controls alone; the waveforms do not use it.
    window.controls.cursors[2]->position = position;
    window.controls.resized();
    window.controls.repaint();
}
