// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the sample view: zoom and pan limits, the visible range, envelopes of a generated WAV file loaded by a drop, other files refused without a read on hover, owned readers, the pointer restored after a zoom drag or a focus loss, and the cursors' road to their delegate.
#include "support/UiHarness.h"
#include "views/SampleView.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** Loads a dropped sample into its own buffer and shows it in the view's lanes. */
struct LoadingDelegate : SampleViewDelegate
{
    // Keeps a reference to the view so a load can fill its waveform lanes.
    explicit LoadingDelegate (SampleView& v) : view (v) {}

    // Accepts every file and records its name. Any refusal in these tests therefore comes from the
    // view itself.
    bool acceptsSample (const juce::File& file) override
    {
        asked.add (file.getFileName());
        return true;
    }

    // Takes ownership of the reader, so the reader is destroyed when this returns. The samples are
    // first copied into a buffer the delegate keeps alive for the lanes.
    void loadSample (std::unique_ptr<juce::AudioFormatReader> reader) override
    {
        ++loads;
        // Sizes the buffer to the whole file. For the fixture's WAV that is 2 channels by 48000
        // samples.
        samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&samples, 0, (int) reader->lengthInSamples, 0, true, true);
        // Fills only as many lanes as both the view and the file provide. Extra lanes or extra
        // channels are left alone.
        for (size_t c = 0; c < view.window.waveforms.size() && (int) c < samples.getNumChannels(); ++c)
        {
            auto& waveform = *view.window.waveforms[c];
            // Each lane points into the delegate's buffer instead of copying it.
            waveform.data = samples.getReadPointer ((int) c);
            waveform.length = (size_t) samples.getNumSamples();
            waveform.computeEnvelope();
            // Marks the path for rebuilding from the new envelope.
            waveform.pathDirty = true;
        }
    }

    SampleView& view;
    juce::StringArray asked;
    int loads = 0;
    juce::AudioBuffer<float> samples;
};

struct CursorRecorder : SampleControlViewDelegate
{
    // Each move is stored with its cursor index: 0 for the first, 1 for the second, 2 for the
    // third.
    void firstCursorMoved (float p) override { moves.push_back ({ 0, p }); }
    void secondCursorMoved (float p) override { moves.push_back ({ 1, p }); }
    void thirdCursorMoved (float p) override { moves.push_back ({ 2, p }); }
    // Begins and ends are counted for all cursors together; the cursor index is ignored.
    void cursorGestureChanged (int, bool began) override { (began ? begun : ended)++; }

    std::vector<std::pair<int, float>> moves;
    int begun = 0, ended = 0;
};

struct Fixture
{
    Fixture()
    {
        view.delegate = &delegate;
        // Records pointer moves instead of moving the real pointer, so tests can check where the
        // pointer would return.
        view.movePointer = [this] (juce::Point<float> p) { pointerMovedTo.push_back (p); };
        host.setSize (400, 200);
        host.addAndMakeVisible (view);
        view.setBounds (0, 0, 400, 200);
    }

    /** A stereo 16-bit WAV: a 100 Hz sine on the left at 0.5, silence on the right. */
    juce::File writeWav (const juce::String& name, int samples = 48000)
    {
        // Files go into the fixture's own temporary folder, which its destructor removes.
        auto file = folder.getFile().getChildFile (name);
        juce::AudioBuffer<float> buffer (2, samples);
        buffer.clear();
        // A 100 Hz sine at 48 kHz repeats every 480 samples. The right channel stays at the
        // cleared zero.
        for (int i = 0; i < samples; ++i)
            buffer.setSample (0, i, 0.5f * std::sin (juce::MathConstants<float>::twoPi * 100.0f * (float) i / 48000.0f));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 16, {}, 0));
        EXPECT_NE (writer, nullptr);
        // The writer is destroyed when the function returns. The file is written out before any
        // test drops it.
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (buffer, 0, samples);
        return file;
    }

    struct Folder
    {
        // The folder has a random hex suffix, so separate fixtures do not share files. It is
        // removed with its contents when the fixture ends.
        Folder() { (void) file.createDirectory(); }
        ~Folder() { file.deleteRecursively(); }
        juce::File getFile() const { return file; }
        juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("dk-sample-view-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    } folder;
    // Members are built in declaration order, so cursors exists before the view that takes its
    // address. The view exists before the delegate that takes a reference to it.
    CursorRecorder cursors;
    LayoutMetricsHost host;
    SampleView view { &cursors };
    LoadingDelegate delegate { view };
    std::vector<juce::Point<float>> pointerMovedTo;
};
} // namespace

TEST (SampleView, ZoomAndPanSteps)
{
    struct Case
    {
        ZoomAndPanView::Area area;
        juce::Point<float> from, to;
        float offset, zoom;
    };
    // The vertical factor is 3 per unit of travel. From zoom 1 a quarter down gives 1.75, and the
    // offset 0.5 - 0.5 * 1.75 = -0.375 keeps the point under the mouse. Pans add the horizontal
    // move, for example -1 + 0.7 = -0.3. Offsets are clipped to the range from 1 - zoom up to 0.
    const Case cases[] = {
        { { 0.0f, 1.0f }, { 0.5f, 0.5f }, { 0.8f, 0.5f }, 0.0f, 1.0f },          // at zoom 1 panning changes nothing
        { { 0.0f, 1.0f }, { 0.5f, 0.25f }, { 0.5f, 0.5f }, -0.375f, 1.75f },     // down a quarter: zoom 1.75, centre kept
        { { 0.0f, 9.0f }, { 0.5f, 0.0f }, { 0.5f, 1.0f }, -0.5f / 9.0f, 10.0f }, // never past 10; the point under the mouse stays
        { { -2.0f, 3.0f }, { 0.5f, 0.9f }, { 0.5f, 0.0f }, 0.0f, 1.0f },         // never below 1
        { { -1.0f, 3.0f }, { 0.2f, 0.5f }, { 0.9f, 0.5f }, -0.3f, 3.0f },        // panned right with the mouse
        { { -1.0f, 3.0f }, { 0.2f, 0.5f }, { 1.5f, 0.5f }, 0.0f, 3.0f },         // and no further than the left edge
        { { -1.0f, 3.0f }, { 0.9f, 0.5f }, { -0.9f, 0.5f }, -2.0f, 3.0f },       // and left to the right edge
    };
    for (const auto& c : cases)
    {
        float anchor = 0.0f;
        // 10 is the zoom limit the cases check and 3 the factor; anchor is written by the call.
        const auto a = ZoomAndPanView::zoomStep (c.area, c.from, c.to, 10.0f, 3.0f, anchor);
        EXPECT_NEAR (a.offset, c.offset, 1.0e-5f) << c.area.offset << " " << c.area.zoom;
        EXPECT_NEAR (a.zoom, c.zoom, 1.0e-5f) << c.area.offset << " " << c.area.zoom;
        // The content never starts right of the view's left edge.
        EXPECT_LE (a.offset, 0.0f);
        EXPECT_GE (a.offset + a.zoom, 1.0f - 1.0e-6f) << "the content covers the view";
    }
}

TEST (SampleView, ADragZoomsTheContentAndTheVisibleRangeFollows)
{
    Fixture f;
    dktest::MouseSim mouse (f.view);
    // The press alone must show the anchor line.
    mouse.down ({ 200.0f, 50.0f });
    EXPECT_TRUE (f.view.window.controls.gestureActive) << "the anchor line shows";
    // 50 px of the 200 px height is a quarter, so the zoom is 1.75 and the window is 700 px wide.
    // Centred on x 200, it starts at 200 - 350 = -150.
    mouse.drag ({ 200.0f, 100.0f });
    EXPECT_EQ (f.view.window.getBounds(), juce::Rectangle<int> (-150, 0, 700, 200));
    const auto& lane = *f.view.window.waveforms[0];
    // The visible part of the window runs from 150 to 550 px of its 700.
    EXPECT_NEAR (lane.visibleStart, 150.0f / 700.0f, 1.0e-5f);
    EXPECT_NEAR (lane.visibleEnd, 550.0f / 700.0f, 1.0e-5f);
    EXPECT_NEAR (f.view.window.controls.anchor, 0.5f, 1.0e-5f);
    mouse.up ({ 200.0f, 100.0f });
    EXPECT_FALSE (f.view.window.controls.gestureActive);
}

TEST (SampleView, ThePointerHidesDuringAZoomDragAndComesBackOnReleaseOrFocusLoss)
{
    Fixture f;
    dktest::MouseSim mouse (f.view);
    EXPECT_EQ (f.view.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
    // The pointer is hidden from the press until the release.
    mouse.down ({ 100.0f, 40.0f });
    EXPECT_EQ (f.view.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NoCursor));
    mouse.drag ({ 120.0f, 140.0f });
    mouse.up ({ 120.0f, 140.0f });
    EXPECT_EQ (f.view.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
    ASSERT_EQ (f.pointerMovedTo.size(), 1u);
    // Exactly one pointer move is made, on release, to the screen height of the press.
    EXPECT_NEAR (f.pointerMovedTo[0].y, (float) f.view.getScreenY() + 40.0f, 0.5f) << "back at the height where it began";

    mouse.down ({ 100.0f, 40.0f });
    // A focus loss in the middle of a drag must end the gesture and bring the pointer back, with
    // no release needed.
    f.view.focusLost (juce::Component::focusChangedByMouseClick);
    EXPECT_EQ (f.view.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
    EXPECT_FALSE (f.view.window.controls.gestureActive);

    // A right press starts no zoom drag, so the pointer is never hidden.
    mouse.down ({ 100.0f, 40.0f }, dktest::MouseSim::right());
    EXPECT_EQ (f.view.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor)) << "right drags do nothing";
}

TEST (SampleView, ADroppedWavFileIsLoadedAndDrawnBetweenTheMarks)
{
    Fixture f;
    const auto wav = f.writeWav ("tone.wav");
    // Two files are dropped to show that only the first is loaded.
    juce::StringArray files { wav.getFullPathName(), f.writeWav ("second.wav").getFullPathName() };
    ASSERT_TRUE (f.view.isInterestedInFileDrag (files));
    f.view.fileDragEnter (files, 10, 10);
    EXPECT_TRUE (f.view.dragHighlight);
    f.view.filesDropped (files, 10, 10);
    EXPECT_FALSE (f.view.dragHighlight);
    EXPECT_EQ (f.delegate.loads, 1) << "only the first dropped file";
    // 48000 samples at 60 per point give 800 envelope points.
    ASSERT_EQ (f.delegate.samples.getNumSamples(), 48000);

    // 60 samples per point: the envelope spans the sine's peaks on the left, silence on the right.
    const auto& left = *f.view.window.waveforms[0];
    const auto& right = *f.view.window.waveforms[1];
    EXPECT_FALSE (left.interpolated);
    // The 16-bit sine peaks at ±0.5 to within 0.01. The right channel's envelope is exactly zero.
    EXPECT_NEAR (*std::max_element (left.maxEnvelope.begin(), left.maxEnvelope.end()), 0.5f, 0.01f);
    EXPECT_NEAR (*std::min_element (left.minEnvelope.begin(), left.minEnvelope.end()), -0.5f, 0.01f);
    EXPECT_EQ (*std::max_element (right.maxEnvelope.begin(), right.maxEnvelope.end()), 0.0f);

    // Marks at a quarter and three quarters: the gradient only between them.
    f.view.setStartPosition (0.25f);
    f.view.setEndPosition (0.75f);
    const auto image = dktest::render (f.view, juce::Colours::black);
    const auto outside = dktest::averageColour (image, { 20, 10, 60, 80 });
    const auto inside = dktest::averageColour (image, { 170, 10, 60, 80 });
    EXPECT_GT (inside.getBlue(), outside.getBlue() + 40);
    // The first cursor stands at 0.25 * 400 = 100.
    EXPECT_EQ (f.view.window.controls.cursors[0]->getX(), 100);
}

TEST (SampleView, OtherFilesAreRefusedCleanlyAndHoverReadsNothing)
{
    Fixture f;
    auto text = f.folder.getFile().getChildFile ("notes.txt");
    text.replaceWithText ("not audio");
    auto fake = f.folder.getFile().getChildFile ("fake.wav");
    // The fake WAV has the right extension but no audio data, so only a real read can refuse it.
    fake.replaceWithText ("RIFF? no, just text");

    EXPECT_FALSE (f.view.isInterestedInFileDrag ({ text.getFullPathName() }));
    // Judged by extension only: a name that does not exist is never opened while hovering.
    const auto missing = f.folder.getFile().getChildFile ("missing.wav");
    EXPECT_TRUE (f.view.isInterestedInFileDrag ({ missing.getFullPathName() }));
    EXPECT_TRUE (f.delegate.asked.contains ("missing.wav"));

    // None of the three drops may reach loadSample: the text file fails on extension, the fake on
    // content and the missing file on opening.
    f.view.filesDropped ({ fake.getFullPathName() }, 0, 0);
    f.view.filesDropped ({ text.getFullPathName() }, 0, 0);
    f.view.filesDropped ({ missing.getFullPathName() }, 0, 0);
    EXPECT_EQ (f.delegate.loads, 0);

    // Without a delegate the view refuses drags even for a valid WAV, and loadAudioFile returns
    // false.
    f.view.delegate = nullptr;
    EXPECT_FALSE (f.view.isInterestedInFileDrag ({ f.writeWav ("x.wav").getFullPathName() })) << "no delegate, no drop";
    EXPECT_FALSE (f.view.loadAudioFile (f.writeWav ("y.wav")));
}

TEST (SampleView, WildcardListsEveryRegisteredExtension)
{
    Fixture f;
    const auto wildcard = f.view.getAudioFileWildcard();
    EXPECT_TRUE (wildcard.startsWith ("*.wav,*.bwf,*.aiff,*.aif")) << wildcard;
    // The list is comma-joined with no trailing separator.
    EXPECT_FALSE (wildcard.endsWith (","));
}

TEST (SampleWaveform, EnvelopesReadForwardsBackwardsAndByInterpolation)
{
    // A ramp makes each envelope value equal the sample index, so each point can be checked by
    // number.
    std::vector<float> ramp (1600);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float) i;
    SampleWaveform w;
    w.data = ramp.data();
    w.length = ramp.size();
    // 1600 samples over 800 points is 2 per point. Point 0 covers samples 0 and 1, and point 799
    // covers 1598 and 1599.
    w.computeEnvelope();
    EXPECT_FALSE (w.interpolated);
    EXPECT_EQ (w.minEnvelope[0], 0.0f);
    EXPECT_EQ (w.maxEnvelope[0], 1.0f);
    EXPECT_EQ (w.maxEnvelope[799], 1599.0f);

    // Reversed, point 0 reads the last pair and point 799 the first, so its minimum is sample 0.
    w.reversed = true;
    w.computeEnvelope();
    EXPECT_EQ (w.maxEnvelope[0], 1599.0f) << "the same stretches read backwards";
    EXPECT_EQ (w.minEnvelope[799], 0.0f) << "moved back inside the sample";

    w.reversed = false;
    // The second half's first quarter is 400 samples over 800 points, half a sample per point.
    // That forces interpolation; point 1 sits between samples 800 and 801, giving 800.5.
    w.visibleStart = 0.5f;
    w.visibleEnd = 0.75f; // 400 samples over 800 points
    w.computeEnvelope();
    EXPECT_TRUE (w.interpolated);
    EXPECT_FLOAT_EQ (w.maxEnvelope[1], 800.5f);

    // A waveform with no data must still compute, lay out and render, leaving an empty path.
    SampleWaveform empty;
    empty.computeEnvelope();
    empty.setSize (100, 40);
    dktest::render (empty);
    EXPECT_TRUE (empty.getPath().isEmpty()) << "nothing loaded: nothing drawn";
}

TEST (SampleCursors, DragsTravelToTheDelegateAsOneGestureAndLayOutTheCursors)
{
    Fixture f;
    auto& controls = f.view.window.controls;
    auto& end = *controls.cursors[1];
    // Lays out the cursors before the drag reads the end cursor's x.
    controls.resized();
    dktest::MouseSim mouse (end);
    mouse.down ({ 1.0f, 10.0f });
    // The press is at local x 1, so this move lands the grab point at controls x 300, which is 300
    // / 400 = 0.75.
    mouse.drag ({ 1.0f - (float) end.getX() + 300.0f, 10.0f });
    // The release is sent in the cursor's own coordinates after it has moved.
    mouse.up ({ 0.0f, 10.0f });
    ASSERT_FALSE (f.cursors.moves.empty());
    EXPECT_EQ (f.cursors.moves.back().first, 1);
    EXPECT_NEAR (f.cursors.moves.back().second, 0.75f, 0.01f);
    EXPECT_EQ (f.cursors.begun, 1);
    EXPECT_EQ (f.cursors.ended, 1);
    // The end cursor opens to the left: its right edge at the position.
    EXPECT_EQ (end.getRight(), 300);

    SampleReadHeadsView heads;
    heads.setSize (200, 100);
    // In a 200 by 100 view these values must place the grain centre at x 100, y 95.
    EXPECT_EQ (heads.grainCentre ({ 1, 0.5f, 1.0f, 1.0f }), juce::Point<float> (100.0f, 95.0f));
}
