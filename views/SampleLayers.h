// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "views/UIView.h"

#include <array>
#include <memory>
#include <vector>

/** One channel of a sample as an envelope over the visible range; the stretch between the
    start and end marks is drawn in a gradient. The samples belong to whoever loaded them;
    without them the waveform draws nothing. */
class SampleWaveform : public UIView
{
public:
    SampleWaveform();

    /** Recomputes the read positions and the envelope over the visible range. */
    void computeEnvelope();

    void paint (juce::Graphics& g) override;
    void resized() override;

    const float* data = nullptr;
    size_t length = 0;
    float gain = 1.0f;
    bool reversed = false;
    static constexpr size_t pointCount = 800;
    std::vector<float> positions, maxEnvelope, minEnvelope;
    bool interpolated = false;
    float visibleStart = 0.0f, visibleEnd = 1.0f;
    float startMark = 0.0f, endMark = 1.0f;
    bool needsRepaint = false;
    bool pathDirty = true;

    const juce::Path& getPath() const noexcept { return path; }
    /** Rebuilds the outline now when it is dirty (paint does the same). */
    void rebuildPath();

private:
    bool hasEnvelope = false;
    juce::Path path;
};

/** Playing read heads as vertical lines and grains as dots, over every lane. */
class SampleReadHeadsView : public UIView
{
public:
    SampleReadHeadsView() { setInterceptsMouseClicks (false, false); }

    void paint (juce::Graphics& g) override;

    struct ReadHead
    {
        float position;
        float alpha;
    };
    struct Grain
    {
        int channel;
        float position;
        float offset;
        float alpha;
    };

    /** Where grain i's dot is centred in a view of this size. */
    juce::Point<float> grainCentre (const Grain& grain) const noexcept;

    size_t channelCount = 2;
    std::vector<ReadHead> readHeads;
    std::vector<Grain> grains;
};

class SampleCursorDelegate
{
public:
    virtual ~SampleCursorDelegate() = default;
    virtual void cursorMoved (int index, float position) = 0;
    /** A drag of the cursor began or ended. */
    virtual void cursorDragChanged (int /*index*/, bool /*began*/) {}
};

class SampleControlViewDelegate
{
public:
    virtual ~SampleControlViewDelegate() = default;
    virtual void firstCursorMoved (float position) = 0;
    virtual void secondCursorMoved (float position) = 0;
    virtual void thirdCursorMoved (float position) = 0;
    /** A cursor drag began or ended (one undo step and host gesture per drag). */
    virtual void cursorGestureChanged (int /*index*/, bool /*began*/) {}
};

/** A bracket-shaped handle on the sample: shape 0 opens to the right (its left edge at the
    position), shape 1 to the left. Dragging reports positions to its delegate; the cursor
    is moved by its parent's layout, not by itself. */
class SampleCursor : public UIView
{
public:
    SampleCursor (int index, int shape, juce::Colour colour);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    int shape = 0;
    float position = 0.0f;
    int index = 0;
    bool dragging = false;
    SampleCursorDelegate* delegate = nullptr;
};

/** The three cursors (start, end, third), the region between the third and end cursors,
    and the zoom anchor while a zoom drag lasts. */
class SampleControlView : public UIView,
                          public SampleCursorDelegate
{
public:
    explicit SampleControlView (SampleControlViewDelegate* delegate);

    void resized() override;
    void paint (juce::Graphics& g) override;
    void cursorMoved (int index, float position) override;
    void cursorDragChanged (int index, bool began) override;

    SampleControlViewDelegate* delegate = nullptr;
    float anchor = 0.0f;
    bool gestureActive = false;
    static constexpr int cursorCount = 3;
    std::vector<std::unique_ptr<SampleCursor>> cursors;
    float cursorWidth = 7.0f;
    bool regionVisible = false;
    float regionTaper = 0.0f;
};
