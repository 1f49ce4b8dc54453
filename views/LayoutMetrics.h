// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The layout values every drawing component scales by.

    Each editor keeps its own set (two editors open at different sizes must not draw with
    each other's fonts and strokes), and components find it by walking up the component
    tree to the nearest LayoutMetricsSource. A component outside any editor (a test, the
    gallery, a popup on the desktop) gets the metrics of the design height.

    K is the editor's initial height and L = K / 360 the layout unit. The current scale
    r = currentHeight / baseHeight scales the header, tab and strip heights; the drawing
    scale s = r * contentFraction scales fonts, strokes and pads. */
struct EditorLayoutMetrics
{
    float baseHeight = 1.0f;             ///< K
    float currentHeight = 1.0f;          ///< the editor's height at the last layout pass
    float lineWidth = 1.0f;              ///< stroke unit, 1.5 L
    float fontHeight = 1.0f;             ///< default font height, 20 L
    float padWidth = 1.0f;               ///< pad unit (also the thick-line unit), 2.2 L
    float headerHeight = 1.0f;           ///< 35 L
    float pageTabsHeight = 1.0f;         ///< 25 L with two or more pages, else 0
    float performanceStripHeight = 1.0f; ///< 50 L with a performance strip, else 0
    float contentFraction = 1.0f;        ///< share of K left for the pages

    /** The metrics an editor of initial height K computes. */
    static EditorLayoutMetrics forBaseHeight (float K, bool hasPageTabs, bool hasPerformanceStrip) noexcept;

    /** The product's design (1500 x 590, several pages, a performance strip) at its own height. */
    static const EditorLayoutMetrics& design() noexcept;

    /** The same metrics laid out at another height. */
    EditorLayoutMetrics atHeight (float height) const noexcept
    {
        auto m = *this;
        m.currentHeight = height;
        return m;
    }

    /** r: current height over base height. */
    float currentScale() const noexcept { return currentHeight / baseHeight; }
    /** s: r times the content fraction. */
    float drawingScale() const noexcept { return currentScale() * contentFraction; }
    /** The pad unit in pixels, max (1, padWidth * s). */
    float padUnit() const noexcept { return juce::jmax (1.0f, padWidth * drawingScale()); }

    static constexpr int designWidth = 1500;
    static constexpr int designHeight = 590;
};

/** The older name of the same record. */
using LayoutMetrics = EditorLayoutMetrics;

/** Implemented by the component that owns a set of metrics (the editor, or a stand-in
    host in tests and the gallery). */
class LayoutMetricsSource
{
public:
    virtual ~LayoutMetricsSource() = default;
    virtual const EditorLayoutMetrics& getLayoutMetrics() const noexcept = 0;
};

/** The metrics of the nearest source at or above component; the design metrics when there
    is none (or component is null). */
const EditorLayoutMetrics& findLayoutMetrics (const juce::Component* component) noexcept;

/** A plain component that owns a set of metrics: the root of a tree of views outside an
    editor (tests, the gallery). */
class LayoutMetricsHost : public juce::Component,
                          public LayoutMetricsSource
{
public:
    explicit LayoutMetricsHost (const EditorLayoutMetrics& m = EditorLayoutMetrics::design()) : metrics (m) {}

    const EditorLayoutMetrics& getLayoutMetrics() const noexcept override { return metrics; }

    EditorLayoutMetrics metrics;
};

//==============================================================================
/** The scale functions. Each takes the metrics explicitly, or finds them from a
    component (the design metrics without one). Message thread only. */

/** The embedded light font at s * fontHeight. Each call returns an independent copy. */
juce::Font getDefaultFont (const EditorLayoutMetrics& metrics);
juce::Font getDefaultFont (const juce::Component* component = nullptr);

/** max (1, s * lineWidth): the standard stroke of outlines, curves and icons. */
float getLineThickness (const EditorLayoutMetrics& metrics) noexcept;
float getLineThickness (const juce::Component* component = nullptr) noexcept;

/** Half the standard stroke. */
float getThinLineThickness (const EditorLayoutMetrics& metrics) noexcept;
float getThinLineThickness (const juce::Component* component = nullptr) noexcept;

/** 2 * max (1, s * padWidth): the floor applies before the doubling, so never below 2. */
float getThickLineThickness (const EditorLayoutMetrics& metrics) noexcept;
float getThickLineThickness (const juce::Component* component = nullptr) noexcept;
