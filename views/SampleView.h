// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "views/SampleLayers.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

/** Whoever loads samples: asked whether a dragged file is wanted, and handed the reader of
    a dropped one. */
class SampleViewDelegate
{
public:
    virtual ~SampleViewDelegate() = default;
    /** A file dragged over the view: judged by its name alone, nothing is read while the
        drag hovers. */
    virtual bool acceptsSample (const juce::File& file) = 0;
    /** A dropped, readable file; the delegate takes the reader. */
    virtual void loadSample (std::unique_ptr<juce::AudioFormatReader> reader) = 0;
};

/** Zooms and scrolls one content component horizontally by mouse drags: down zooms in,
    up zooms out (3 x zoom per view height), sideways pans; the content always covers the
    view. */
class ZoomAndPanView : public UIView
{
public:
    struct Area
    {
        float offset = 0.0f;
        float zoom = 1.0f;
    };

    /** One step of the drag from dragStart to dragCurrent: new zoom and offset, the content
        placed, the visible range reported. */
    void applyZoomAndPan();

    /** The pure step of the zoom drag. Returns the new area and the anchor (the position
        under the drag start as a fraction of the content). */
    static Area zoomStep (Area area, juce::Point<float> from, juce::Point<float> to, float maxZoom, float zoomSpeed,
                          float& anchor) noexcept;

    float maxZoom = 10.0f;
    float zoomSpeed = 3.0f;
    juce::Component* content = nullptr;
    juce::Point<float> dragStart, dragCurrent;
    Area contentArea;
    juce::Point<float> dragStartScreenPosition;

protected:
    virtual void beginGesture() = 0;
    virtual void endGesture() = 0;
    virtual void setVisibleRange (float start, float end, float anchor) = 0;
};

/** The stacked lanes of a sample: one waveform per channel, the read heads and the cursors. */
class SampleWindow : public UIView
{
public:
    explicit SampleWindow (SampleControlViewDelegate* delegate);

    void resized() override;

    static constexpr size_t waveformCount = 2;
    size_t visibleChannelCount = 2;
    std::vector<std::unique_ptr<SampleWaveform>> waveforms;
    SampleReadHeadsView readHeads;
    SampleControlView controls;
    bool layoutChanged = false;
};

/** The sample display: zoomed and scrolled by dragging, and a target for audio files.
    Files are judged by extension while a drag hovers; only a drop opens one. The mouse
    pointer is hidden during a zoom drag and brought back on release and on focus loss. */
class SampleView : public ZoomAndPanView,
                   public juce::FileDragAndDropTarget
{
public:
    explicit SampleView (SampleControlViewDelegate* controlDelegate);
    ~SampleView() override;

    /** "*.wav,*.bwf,..." over the registered formats, for a file chooser. */
    juce::String getAudioFileWildcard() const;
    /** Hands a reader of the file to the delegate; unreadable files are ignored. True when
        the delegate got one. */
    bool loadAudioFile (const juce::File& file);
    /** A registered format claims the file's extension. */
    bool hasAudioFileExtension (const juce::File& file) const;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void focusLost (FocusChangeType cause) override;

    void setReversed (bool reversed);
    void setStartPosition (float position);
    void setEndPosition (float position);
    void setThirdCursorPosition (float position);

    SampleWindow window;
    juce::AudioFormatManager formatManager;
    bool dragHighlight = false;
    SampleViewDelegate* delegate = nullptr;
    bool resetZoomPending = false;
    /** Puts the pointer back after a zoom drag; by default only on a real window. */
    std::function<void (juce::Point<float>)> movePointer;

protected:
    void beginGesture() override;
    void endGesture() override;
    void setVisibleRange (float start, float end, float anchor) override;

private:
    /** Ends a zoom drag: the anchor line goes, the pointer shows again. */
    void finishZoomDrag (juce::Point<float> screenPosition, bool movesPointer);

    bool zoomDragging = false;
};
