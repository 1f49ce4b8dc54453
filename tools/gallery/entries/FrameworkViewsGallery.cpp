// SPDX-License-Identifier: GPL-3.0-or-later
// The framework's further views, each at rest and dimmed: filter and double filter, double
// slider, table waveshaper and wavetable, compressor curves and bands, waveshaper, time-stop
// pad, grains, travelling curves, firefly wings and the sample view.
#include "Gallery.h"

#include "views/AnimatedViews.h"
#include "views/CompressorViews.h"
#include "views/DoubleFilterView.h"
#include "views/DoubleSliderView.h"
#include "views/FilterView.h"
#include "views/GranulizerViews.h"
#include "views/SampleView.h"
#include "views/TableWindows.h"
#include "views/TimeStopXYControlView.h"
#include "views/WaveshaperWindow.h"

#include <cmath>

namespace
{
/** A plain host parameter owned by the gallery entry. */
struct Owned
{
    // Wraps a JUCE float parameter whose ID (version hint 1) and display name are both the id
    // string. Its range runs linearly from low to high and it starts at value. The gallery classes
    // below point the views' host pointers at these members.
    Owned (const char* id, float low, float high, float value)
        : parameter (juce::ParameterID { id, 1 }, id, juce::NormalisableRange<float> (low, high), value)
    {
    }
    juce::AudioParameterFloat parameter;
};

// Fills the filter view's axis, host-parameter and display pointers from members of its own, so
// the view draws without a processor.
class GalleryFilter : public FilterView
{
public:
    explicit GalleryFilter (bool isDimmed)
    {
        // The base class is built before these members, so their addresses can only be handed over
        // here in the body, not in the initialiser list.
        xAxis = &xa;
        yAxis = &ya;
        xHostParameter = &cutoff.parameter;
        yHostParameter = &resonance.parameter;
        xDisplay = &note;
        yDisplay = &modulatedResonance;
        // The last-drawn values load the current atomics, 70 and 4, so they start equal to what is
        // displayed.
        lastDisplayX = note;
        lastDisplayY = modulatedResonance;
        dimmed = isDimmed;
    }

    // Cutoff starts at 1200 in 20..20000 and resonance at 9 in -24..24; the axes below use the
    // same bounds.
    Owned cutoff { "Cutoff", 20.0f, 20000.0f, 1200.0f }, resonance { "Res", -24.0f, 24.0f, 9.0f };
    ParameterAxis xa { 20.0f, 20000.0f, "Cutoff" }, ya { -24.0f, 24.0f, "Res" };
    std::atomic<float> note { 70.0f }, modulatedResonance { 4.0f };
};

// A framework Parameter built from an id and a range, with the low bound passed again as its fifth
// argument; only its address is used here, by the double filter view.
struct Slot : Parameter
{
    Slot (const char* id, float low, float high) : Parameter (0, id, low, high, low, {}, 1.0f) {}
};

// Hosts a DoubleFilterView whose two filters get their slots, host parameters, enabled flags and
// handle colours here; bOn decides whether filter B is enabled.
class GalleryDoubleFilter : public juce::Component
{
public:
    GalleryDoubleFilter (bool isDimmed, bool bOn)
        : view ({ &a, &ra, nullptr, &sa }, { &b, &rb, nullptr, &sb })
    {
        view.filters[0].frequencyHost = &cutoffA.parameter;
        view.filters[0].resonanceHost = &resA.parameter;
        view.filters[1].frequencyHost = &cutoffB.parameter;
        view.filters[1].resonanceHost = &resB.parameter;
        view.filters[0].enabled = true;
        view.filters[1].enabled = bOn;
        // The two handles differ only by a 0.2 brighter or darker shift of the same accent colour.
        view.filters[0].handleColour = juce::Colour (UIView::defaultAccent).brighter (0.2f);
        view.filters[1].handleColour = juce::Colour (UIView::defaultAccent).darker (0.2f);
        view.dimmed = isDimmed;
        addAndMakeVisible (view);
    }
    void resized() override { view.setBounds (getLocalBounds()); }

    // These members are declared before view, and members are built in declaration order, so every
    // slot and parameter exists before view's constructor receives its address.
    Slot a { "CutoffA", 20.0f, 20000.0f }, ra { "ResA", -24.0f, 24.0f }, b { "CutoffB", 20.0f, 20000.0f }, rb { "ResB", -24.0f, 24.0f },
        sa { "SwitchA", 0.0f, 1.0f }, sb { "SwitchB", 0.0f, 1.0f };
    // Filter A sits high at 4000 with resonance 6 and filter B low at 150 with resonance 3, so the
    // two handles appear far apart.
    Owned cutoffA { "CutoffA", 20.0f, 20000.0f, 4000.0f }, resA { "ResA", -24.0f, 24.0f, 6.0f };
    Owned cutoffB { "CutoffB", 20.0f, 20000.0f, 150.0f }, resB { "ResB", -24.0f, 24.0f, 3.0f };
    DoubleFilterView view;
};

// A double slider over 20..20000 at both ends, with its host parameters owned here.
class GalleryRange : public DoubleSliderView
{
public:
    explicit GalleryRange (bool isDimmed)
    {
        lowAxis = { 20.0f, 20000.0f, "Low" };
        highAxis = { 20.0f, 20000.0f, "High" };
        lowParameter = &low.parameter;
        highParameter = &high.parameter;
        // The values set by name match the Owned defaults of 200 and 2500.
        setParameterValue ("Low", 200.0f);
        setParameterValue ("High", 2500.0f);
        dimmed = isDimmed;
    }
    Owned low { "Low", 20.0f, 20000.0f, 200.0f }, high { "High", 20.0f, 20000.0f, 2500.0f };
};

/** Five rows from a straight line to a strong soft clip. */
std::vector<float> softClipRows()
{
    // Five rows of 400 samples in one flat vector, with row r starting at index r * 400.
    std::vector<float> rows (5 * 400);
    for (size_t r = 0; r < 5; ++r)
        for (size_t i = 0; i < 400; ++i)
        {
            // x runs from -1 at i = 0 to 0.995 at i = 399, in steps of 0.005.
            const auto x = (float) i / 200.0f - 1.0f;
            const auto k = 1.0f + 2.0f * (float) r;
            // Dividing by tanh(k) scales each row so that x = 1 would land on 1; k is 1, 3, 5, 7,
            // 9 for rows 0 to 4. At x = 0.5, row 0 gives 0.462 / 0.762 = 0.607 and row 4 gives
            // about 0.9998.
            rows[r * 400 + i] = std::tanh (k * x) / std::tanh (k);
        }
    return rows;
}

// A table waveshaper that reads the soft-clip rows through raw pointers into its own members.
class GalleryTable : public TableWaveshaperWindow
{
public:
    GalleryTable (bool isStacked, bool isDimmed)
    {
        // data is filled by its default member initialiser before the body runs, so its buffer is
        // ready to point at.
        table = data.data();
        rowCount = &count;
        tableChanged = &changed;
        positionDisplay = &position;
        stacked = isStacked;
        dimmed = isDimmed;
        // Called after every pointer and flag is set, so it runs with this entry's table, a row
        // count of 5 and the changed flag that starts true.
        refreshIfValuesChanged();
    }
    std::vector<float> data = softClipRows();
    int count = 5;
    std::atomic<bool> changed { true };
    std::atomic<float> position { 0.6f };
};

// A wavetable window over four frames of 400 samples, blending from a pure sine towards a mix with
// a third harmonic.
class GalleryWavetable : public WavetableWindow
{
public:
    GalleryWavetable (bool isStacked, bool isDimmed)
    {
        for (size_t f = 0; f < 4; ++f)
            for (size_t i = 0; i < 400; ++i)
            {
                // phase steps by 2π/400 and stops one step short of 2π, so each frame covers
                // exactly one cycle without repeating its first sample.
                const auto phase = juce::MathConstants<float>::twoPi * (float) i / 400.0f;
                // Frame f adds a third harmonic at 0.3 * f: 0 for frame 0 and 0.9 for frame 3,
                // whose peak reaches 1.4 at phase π/6.
                data[f * 400 + i] = std::sin (phase) + 0.3f * (float) f * std::sin (3.0f * phase);
            }
        table = data.data();
        // Frame and row counts are both 4, matching the 1600 = 4 * 400 samples that data is sized
        // to.
        frameCount = rowCount = 4;
        position = 0.4f;
        stacked = isStacked;
        dimmed = isDimmed;
    }
    std::vector<float> data = std::vector<float> (1600);
};

// A compressor window fed five display values held in atomics owned here.
class GalleryCompressor : public CompressorWindow
{
public:
    explicit GalleryCompressor (bool isDimmed)
    {
        // The five values are stored before displayValues points at them and before the refresh,
        // so the first refresh sees these numbers rather than the zeros the array was
        // value-initialised with.
        values[0] = -24.0f;
        values[1] = 0.4f;
        values[2] = 6.0f;
        values[3] = 75.0f;
        values[4] = 4.0f;
        displayValues = values.data();
        refreshFromDisplayValues();
        dimmed = isDimmed;
    }
    std::array<std::atomic<float>, 5> values {};
};

// Shared setup for two threshold views; the template argument picks the base class.
template <typename View>
class GalleryThresholds : public View
{
public:
    explicit GalleryThresholds (bool isDimmed)
    {
        // this-> is needed because members of a base that depends on View are not found by plain
        // name lookup inside a template.
        this->upperHost = &upper.parameter;
        this->lowerHost = &lower.parameter;
        this->dimmed = isDimmed;
        // if constexpr drops the branch not taken at compile time, so each view only needs the
        // members its own branch names: levelPointer and refreshFromParameters for the double
        // compressor, level1 and level2 for the multiband band.
        if constexpr (std::is_same_v<View, DoubleCompressorWindow>)
        {
            this->levelPointer = &level;
            this->refreshFromParameters();
        }
        else
        {
            this->level1 = -8.0f;
            this->level2 = -18.0f;
        }
    }
    // Upper starts at -12 and lower at -36, both within -60..0; level at -20 is read only through
    // the double compressor's pointer.
    Owned upper { "Upper", -60.0f, 0.0f, -12.0f }, lower { "Lower", -60.0f, 0.0f, -36.0f };
    std::atomic<float> level { -20.0f };
};

class GalleryWaveshaper : public WaveshaperWindow
{
public:
    // shape is stored as given; the registrar passes 2, 11 and 1.
    GalleryWaveshaper (int shape, bool isDimmed)
    {
        shapeType = shape;
        drive = 0.4f;
        verticalHost = &vertical.parameter;
        horizontalHost = &horizontal.parameter;
        offset = 0.2f;
        dimmed = isDimmed;
    }
    // Vertical spans -100..100 and horizontal -1..1, both resting at 0.
    Owned vertical { "V", -100.0f, 100.0f, 0.0f }, horizontal { "H", -1.0f, 1.0f, 0.0f };
};

class GalleryTimeStop : public TimeStopXYControlView
{
public:
    GalleryTimeStop (bool held, bool isDimmed)
    {
        modeHostParameter = &mode.parameter;
        // Assigning to the JUCE float parameter sets its value; with a 0..1 range the plain and
        // normalised values coincide, so held gives 1 and rest gives 0.
        mode.parameter = held ? 1.0f : 0.0f;
        xPosition = 0.7f;
        yPosition = 0.4f;
        // held sets both the mode and the drag flag, so the held entry differs from the one at
        // rest in two fields.
        dragging = held;
        dimmed = isDimmed;
    }
    Owned mode { "Mode", 0.0f, 1.0f, 0.0f };
};

class GalleryGrains : public juce::Component
{
public:
    // Builds 24 grains from modular formulas, so they spread out without randomness and look the
    // same on every run.
    GalleryGrains()
    {
        for (int i = 0; i < 24; ++i)
        {
            GrainDisplay g;
            // Distance climbs by 2500 up to 37500 and then wraps, so grain 16 lands back on 0
            // alongside grain 0.
            g.distance = (float) (i * 2500 % 40000);
            g.length = 3000.0f;
            // (7i mod 11) - 5 spans -5..5, and times 0.3 gives -1.5..1.5; grain 1 gets 0.6.
            g.horizontal = (float) ((i * 7) % 11 - 5) * 0.3f;
            g.vertical = (float) (i % 5) / 4.0f;
            g.colourIndex = i % 4;
            // Progress lies between 0.05 and 0.95; grain 4 gets 12 mod 10 = 2, so 0.25.
            g.progress = (float) ((i * 3) % 10) / 10.0f + 0.05f;
            g.width = 1.0f;
            g.fade = 0.5f;
            grains.grains.push_back (g);
        }
        // The background is added first, and JUCE paints later children on top, so the grains draw
        // over it; both fill the whole entry.
        addAndMakeVisible (background);
        addAndMakeVisible (grains);
    }
    void resized() override
    {
        background.setBounds (getLocalBounds());
        grains.setBounds (getLocalBounds());
    }
    GranulizerViewBackground background;
    GrainsComponent grains;
};

class GalleryCurves : public MultiCurvesComponent
{
public:
    GalleryCurves()
    {
        setFramesPerSecond (1);
        elapsed = 400;
    }
};

class GalleryFirefly : public juce::Component
{
public:
    // All four wings share one level; the registrar passes 0 for bright and 9.8696 for dark.
    explicit GalleryFirefly (float level)
    {
        for (int i = 0; i < 4; ++i)
        {
            wings[(size_t) i].wingIndex = i;
            wings[(size_t) i].level = level;
            addAndMakeVisible (wings[(size_t) i]);
        }
    }
    void resized() override
    {
        // Wings 0 and 2 share the left half and 1 and 3 the right, each pair overlapping. half is
        // an integer, so an odd width such as 121 leaves its last column uncovered.
        const auto half = getWidth() / 2;
        wings[0].setBounds (0, 0, half, getHeight());
        wings[1].setBounds (half, 0, half, getHeight());
        wings[2].setBounds (0, 0, half, getHeight());
        wings[3].setBounds (half, 0, half, getHeight());
    }
    std::array<FireflyWing, 4> wings;
};

/** A sample view showing a decaying two-channel tone, marks at 0.2 and 0.8. */
class GallerySample : public juce::Component, private SampleControlViewDelegate
{
public:
    // Fills a two-channel, 20000-sample buffer, points each waveform at its channel, then adds a
    // read head and two grains.
    GallerySample (float zoomTo, bool region)
    {
        samples.setSize (2, 20000);
        for (int i = 0; i < 20000; ++i)
        {
            // Decay falls to e^-1, about 0.37, at sample 6000. Channel 0 turns at 0.05 rad per
            // sample, a period near 126 samples; channel 1 turns at 0.021, near 299 samples, at
            // 0.6 of the level.
            const auto decay = std::exp (-(float) i / 6000.0f);
            samples.setSample (0, i, decay * std::sin ((float) i * 0.05f));
            samples.setSample (1, i, 0.6f * decay * std::sin ((float) i * 0.021f));
        }
        for (int c = 0; c < 2; ++c)
        {
            // The waveforms hold raw read pointers into samples, which must stay unresized while
            // the view uses them; samples is declared before view, so it is built before view and
            // destroyed after it.
            view.window.waveforms[(size_t) c]->data = samples.getReadPointer (c);
            view.window.waveforms[(size_t) c]->length = 20000;
        }
        view.window.controls.regionVisible = region;
        view.window.controls.regionTaper = 0.5f;
        view.window.readHeads.readHeads.push_back ({ 0.45f, 0.8f });
        view.window.readHeads.grains.push_back ({ 0, 0.5f, 0.3f, 0.7f });
        view.window.readHeads.grains.push_back ({ 1, 0.6f, -0.5f, 0.5f });
        zoom = zoomTo;
        addAndMakeVisible (view);
    }

    void resized() override
    {
        view.setBounds (getLocalBounds());
        if (zoom > 1.0f)
        {
            // For zoom 3 this gives { -1.0, 3.0 }; the drag points are cleared before
            // applyZoomAndPan is called.
            view.contentArea = { 0.5f - 0.5f * zoom, zoom };
            view.dragStart = view.dragCurrent = {};
            view.applyZoomAndPan();
        }
        // The three cursors are placed after setBounds and any zoom, on every resize.
        view.setStartPosition (0.2f);
        view.setEndPosition (0.8f);
        view.setThirdCursorPosition (0.5f);
    }

    // The gallery ignores cursor moves; these empty overrides only satisfy the delegate interface.
    void firstCursorMoved (float) override {}
    void secondCursorMoved (float) override {}
    void thirdCursorMoved (float) override {}

    juce::AudioBuffer<float> samples;
    // this is handed over while members are still being built; the delegate base already exists,
    // since bases are built before members.
    SampleView view { this };
    float zoom = 1.0f;
};

// Adapts a no-argument factory to the entry callback, which takes a Context that these views don't
// use; make is captured by copy.
template <typename Make>
gallery::Entry entry (const char* name, int w, int h, Make make)
{
    return { name, w, h, [make] (gallery::Context&) -> std::unique_ptr<juce::Component> { return make(); } };
}

// Every lambda builds a new view on each call, so entries never share parameters or buffers.
gallery::Registrar views { "framework views", {
                                                  entry ("filter", 220, 90, [] { return std::make_unique<GalleryFilter> (false); }),
                                                  entry ("filter dimmed", 220, 90, [] { return std::make_unique<GalleryFilter> (true); }),
                                                  entry ("double filter", 260, 110, [] { return std::make_unique<GalleryDoubleFilter> (false, true); }),
                                                  entry ("double filter, B off", 260, 110, [] { return std::make_unique<GalleryDoubleFilter> (false, false); }),
                                                  entry ("double filter dimmed", 260, 110, [] { return std::make_unique<GalleryDoubleFilter> (true, true); }),
                                                  entry ("double slider", 220, 24, [] { return std::make_unique<GalleryRange> (false); }),
                                                  entry ("double slider dimmed", 220, 24, [] { return std::make_unique<GalleryRange> (true); }),
                                                  entry ("table waveshaper flat", 160, 110, [] { return std::make_unique<GalleryTable> (false, false); }),
                                                  entry ("table waveshaper stacked", 160, 110, [] { return std::make_unique<GalleryTable> (true, false); }),
                                                  entry ("table waveshaper dimmed", 160, 110, [] { return std::make_unique<GalleryTable> (true, true); }),
                                                  entry ("wavetable stacked", 160, 110, [] { return std::make_unique<GalleryWavetable> (true, false); }),
                                                  entry ("wavetable flat dimmed", 160, 110, [] { return std::make_unique<GalleryWavetable> (false, true); }),
                                                  entry ("compressor", 110, 110, [] { return std::make_unique<GalleryCompressor> (false); }),
                                                  entry ("compressor dimmed", 110, 110, [] { return std::make_unique<GalleryCompressor> (true); }),
                                                  entry ("double compressor", 110, 110, [] { return std::make_unique<GalleryThresholds<DoubleCompressorWindow>> (false); }),
                                                  entry ("double compressor dimmed", 110, 110, [] { return std::make_unique<GalleryThresholds<DoubleCompressorWindow>> (true); }),
                                                  entry ("multiband band", 40, 140, [] { return std::make_unique<GalleryThresholds<MultibandCompressorBandView>> (false); }),
                                                  entry ("multiband band dimmed", 40, 140, [] { return std::make_unique<GalleryThresholds<MultibandCompressorBandView>> (true); }),
                                                  entry ("waveshaper tanh", 110, 110, [] { return std::make_unique<GalleryWaveshaper> (2, false); }),
                                                  entry ("waveshaper arctangent", 110, 110, [] { return std::make_unique<GalleryWaveshaper> (11, false); }),
                                                  entry ("waveshaper dimmed", 110, 110, [] { return std::make_unique<GalleryWaveshaper> (1, true); }),
                                                  entry ("time stop at rest", 180, 90, [] { return std::make_unique<GalleryTimeStop> (false, false); }),
                                                  entry ("time stop held", 180, 90, [] { return std::make_unique<GalleryTimeStop> (true, false); }),
                                                  entry ("time stop dimmed", 180, 90, [] { return std::make_unique<GalleryTimeStop> (false, true); }),
                                                  entry ("grains", 200, 110, [] { return std::make_unique<GalleryGrains>(); }),
                                                  entry ("travelling curves", 200, 80, [] { return std::make_unique<GalleryCurves>(); }),
                                                  entry ("firefly bright", 120, 90, [] { return std::make_unique<GalleryFirefly> (0.0f); }),
                                                  entry ("firefly dark", 120, 90, [] { return std::make_unique<GalleryFirefly> (9.8696f); }),
                                                  entry ("sample", 300, 110, [] { return std::make_unique<GallerySample> (1.0f, false); }),
                                                  entry ("sample zoomed, region", 300, 110, [] { return std::make_unique<GallerySample> (3.0f, true); }),
                                              } };
} // namespace
