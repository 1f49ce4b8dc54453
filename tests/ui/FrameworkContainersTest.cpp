// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the framework's further containers: the builder makes every type, listener callbacks only post values that the refresh applies, view drags reach the host as one gesture and one undo step, layouts and right-click items, and the symmetry switch's caption.
#include "ContainerFixture.h"
#include "FrameworkViewsFixture.h"
#include "containers/AnimatedContainers.h"
#include "containers/CompressorContainers.h"
#include "containers/ContainerBuilder.h"
#include "containers/MutableContainer.h"
#include "containers/PhaserViewContainer.h"
#include "containers/RangeFilterContainers.h"
#include "containers/SampleViewContainer.h"
#include "containers/ShaperContainers.h"
#include "containers/StepSequencerContainer.h"
#include "containers/XYPadContainers.h"
#include "core/params/ParameterTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
/** Slots over the framework test processor's ids. */
struct Slots
{
    // Builds a Parameter over one of the processor's ids with the given range and kind. The kind
    // (frequency, decibels, onOff or plain) is what sortByKind and the unit-dependent views below
    // go by.
    static std::unique_ptr<Parameter> make (const char* id, float low, float high, int type = ParameterType::plain)
    {
        return std::make_unique<Parameter> (0, id, ParameterRange (low, high, type, {}), low, 0);
    }

    std::unique_ptr<Parameter> cutoffA = make ("CutoffA", 20.0f, 20000.0f, ParameterType::frequency);
    std::unique_ptr<Parameter> resA = make ("ResA", -24.0f, 24.0f, ParameterType::decibels);
    std::unique_ptr<Parameter> cutoffB = make ("CutoffB", 20.0f, 20000.0f, ParameterType::frequency);
    std::unique_ptr<Parameter> resB = make ("ResB", -24.0f, 24.0f, ParameterType::decibels);
    std::unique_ptr<Parameter> switchA = make ("SwitchA", 0.0f, 1.0f, ParameterType::onOff);
    std::unique_ptr<Parameter> switchB = make ("SwitchB", 0.0f, 1.0f, ParameterType::onOff);
    std::unique_ptr<Parameter> low = make ("Low", 20.0f, 20000.0f);
    std::unique_ptr<Parameter> high = make ("High", 20.0f, 20000.0f);
    std::unique_ptr<Parameter> main = make ("Main", 0.0f, 100.0f);
    std::unique_ptr<Parameter> second = make ("Second", -100.0f, 100.0f);
    std::unique_ptr<Parameter> upper = make ("Upper", -60.0f, 0.0f, ParameterType::decibels);
    std::unique_ptr<Parameter> lower = make ("Lower", -60.0f, 0.0f, ParameterType::decibels);
    std::unique_ptr<Parameter> time = make ("Time", 0.0f, 1.0f);
    std::unique_ptr<Parameter> curve = make ("Curve", 0.0f, 1.0f);
    std::unique_ptr<Parameter> stopMode = make ("StopMode", 0.0f, 1.0f);
    // A display slot rather than a plain parameter. The builder test hands it as the main
    // parameter to the container types that take one.
    ParameterUI display { 0, "Display", 6 };
};

// Gives the container its bounds, attaches it to the processor's state and then calls resized, so
// layout and values are in place before the test looks. The size defaults to 300 by 200.
template <typename Container>
void host (Container& c, dktest::FrameworkTestProcessor& processor, int w = 300, int h = 200)
{
    c.setBounds (0, 0, w, h);
    c.attachToState (processor.frameworkState);
    c.resized();
}
} // namespace

TEST (FrameworkContainerBuilder, MakesEveryTypeAndNothingOutsideTheRange)
{
    Slots s;
    ContainerBuilder builder;
    std::vector<ParameterBase*> extras { s.second.get(), s.upper.get(), s.lower.get() };
    std::vector<ParameterBase*> many;
    for (int i = 0; i < 16; ++i)
        many.push_back (s.main.get());
    // Every type from 0 to 32 must yield a container. Types 14, 15, 17, 18, 25 and 29 upward get
    // the display slot as their main parameter. Types 19 and 20 get sixteen extras, all the same
    // parameter, and the rest get three.
    for (int type = 0; type <= 32; ++type)
    {
        auto* main = (type == 14 || type == 15 || type == 17 || type == 18 || type == 25 || type >= 29) ? (ParameterBase*) &s.display
                                                                                                        : (ParameterBase*) s.main.get();
        auto c = builder.createContainer (main, "Caption", type, type == 19 || type == 20 ? many : extras, {}, { 0xff112233 });
        EXPECT_NE (c, nullptr) << "type " << type;
    }
    // One past the last type and a negative type both yield null.
    EXPECT_EQ (builder.createContainer (s.main.get(), "X", 33, extras, {}, {}), nullptr);
    EXPECT_EQ (builder.createContainer (s.main.get(), "X", -5, extras, {}, {}), nullptr);
    EXPECT_EQ (builder.createContainer (s.main.get(), "X", ContainerBuilder::waveshaper, { s.second.get() }, {}, {}), nullptr)
        << "a waveshaper takes no extra parameter or two";
}

TEST (FrameworkContainerBuilder, SortsTheDoubleFilterSlotsByKindAndTheMidiPadsHoldByCount)
{
    Slots s;
    auto gain = Slots::make ("GainA", -24.0f, 24.0f, ParameterType::decibels);
    // Frequencies fill A and then B in input order. Resonance, gain and on/off fill A first, so
    // with only one resonance in the list B's stays null.
    const auto sorted = DoubleFilterContainer::sortByKind ({ s.cutoffA.get(), s.cutoffB.get(), s.resA.get(), gain.get(), s.switchA.get(), s.main.get() });
    EXPECT_EQ (sorted.first.frequency, s.cutoffA.get());
    EXPECT_EQ (sorted.second.frequency, s.cutoffB.get());
    EXPECT_EQ (sorted.first.resonance, s.resA.get());
    EXPECT_EQ (sorted.first.gain, gain.get());
    EXPECT_EQ (sorted.first.onOff, s.switchA.get());
    EXPECT_EQ (sorted.second.resonance, nullptr);

    ContainerBuilder builder;
    auto one = builder.createContainer (s.main.get(), "PAD", ContainerBuilder::xyMidi, { s.second.get() }, {}, {});
    // With one extra the MIDI pad gets no hold switch, and a second extra adds one.
    auto two = builder.createContainer (s.main.get(), "PAD", ContainerBuilder::xyMidi, { s.second.get(), s.switchA.get() }, {}, {});
    EXPECT_EQ (dynamic_cast<XYMidiContainer&> (*one).holdSwitch, nullptr);
    EXPECT_NE (dynamic_cast<XYMidiContainer&> (*two).holdSwitch, nullptr);
}

TEST (XYControlContainer, AParameterChangeOnAnotherThreadOnlyMovesThePointAndTheDragIsOneHostGesture)
{
    Slots s;
    dktest::FrameworkTestProcessor processor;
    dktest::HostRecorder heard;
    processor.addListener (&heard);
    XYControlContainer<XYControlView> pad (s.main.get(), s.second.get(), "");
    host (pad, processor);

    // The write is made on another thread and joined before the checks. The view's position must
    // already show Main at 100 of 0 to 100, that is x = 1, with a repaint pending until the
    // refresh.
    std::thread automation ([&processor] { processor.set ("Main", 100.0f); });
    automation.join();
    EXPECT_FLOAT_EQ (pad.view.getPosition().x, 1.0f);
    EXPECT_TRUE (pad.view.needsRepaint.load());
    pad.refresh();
    EXPECT_FALSE (pad.view.needsRepaint.load());

    heard.clear();
    dktest::MouseSim mouse (pad.view);
    mouse.down ({ 10.0f, 10.0f });
    mouse.dragTo ({ 50.0f, 50.0f });
    mouse.up ({ 50.0f, 50.0f });
    // A drag writes both axes, each in its own gesture, so two begins and two ends in all.
    EXPECT_EQ (heard.totalBegins(), 2) << "one gesture on each axis";
    EXPECT_EQ (heard.totalEnds(), 2);

    dktest::RecordingDelegate editor;
    pad.delegate = &editor;
    // The right click is sent to the container itself. The editor lists the x parameter before the
    // y one, with their ids in capitals.
    pad.mouseDown (dktest::MouseSim (pad).event ({ 5.0f, 5.0f }, dktest::MouseSim::right()));
    ASSERT_EQ (editor.shown.size(), 2u);
    EXPECT_EQ (editor.shown[0].title, "MAIN");
    EXPECT_EQ (editor.shown[1].title, "SECOND");
    processor.removeListener (&heard);
}

TEST (XYMidiContainer, TheHoldSwitchIsAppliedInTheRefreshAndReleasesThePointToTheMiddle)
{
    Slots s;
    dktest::FrameworkTestProcessor processor;
    // The switch is on before hosting, so attaching alone turns hold on.
    processor.set ("SwitchA", 1.0f);
    XYMidiContainer pad (s.main.get(), s.second.get(), s.switchA.get(), "PAD");
    host (pad, processor);
    EXPECT_TRUE (pad.view.hold);

    processor.set ("Main", 80.0f);
    std::thread automation ([&processor] { processor.set ("SwitchA", 0.0f); });
    automation.join();
    // Turning the switch off from another thread changes neither hold nor Main until the refresh.
    EXPECT_TRUE (pad.view.hold) << "nothing is written from the listener";
    EXPECT_FLOAT_EQ (processor.plain ("Main"), 80.0f);
    pad.refresh();
    EXPECT_FALSE (pad.view.hold);
    // The refresh releases hold and writes each axis back to the middle of its range: 50 of 0 to
    // 100 and 0 of -100 to 100.
    EXPECT_FLOAT_EQ (processor.plain ("Main"), 50.0f) << "back to the middle";
    EXPECT_FLOAT_EQ (processor.plain ("Second"), 0.0f);
}

TEST (TimeStopXYControlContainer, ThePressHoldsTheModeAtOneAndIsOneGestureOnAllThree)
{
    Slots s;
    dktest::FrameworkTestProcessor processor;
    dktest::HostRecorder heard;
    processor.addListener (&heard);
    TimeStopXYControlContainer pad (s.curve.get(), s.time.get(), s.stopMode.get(), "STOP");
    host (pad, processor);
    dktest::MouseSim mouse (pad.view);
    mouse.down ({ 20.0f, 20.0f });
    // The press sets StopMode to 1 and the release puts it back to 0. Curve, Time and StopMode
    // each get exactly one begin and one end.
    EXPECT_FLOAT_EQ (processor.plain ("StopMode"), 1.0f);
    mouse.up ({ 20.0f, 20.0f });
    EXPECT_FLOAT_EQ (processor.plain ("StopMode"), 0.0f);
    EXPECT_EQ (heard.totalBegins(), 3);
    EXPECT_EQ (heard.totalEnds(), 3);
    processor.removeListener (&heard);
}

TEST (DoubleSliderContainer, ThumbsStartAtTheValuesAndRightClickListsLowThenHigh)
{
    Slots s;
    dktest::FrameworkTestProcessor processor;
    DoubleSliderContainer range (s.low.get(), s.high.get(), "BAND", { 0xff000001, 0xff000002, 0xff000003 });
    host (range, processor);
    // These positions follow a log map over the 1000:1 range: log (200 / 20) / log (1000) = 1/3
    // and log (2000 / 20) / log (1000) = 2/3. They match processor values of 200 and 2000.
    EXPECT_NEAR (range.view.lowPosition.load(), std::log (200.0f / 20.0f) / std::log (1000.0f), 1.0e-4f);
    EXPECT_NEAR (range.view.highPosition.load(), std::log (2000.0f / 20.0f) / std::log (1000.0f), 1.0e-4f);
    EXPECT_EQ (range.view.segmentColours[2], juce::Colour (0xff000003));

    dktest::RecordingDelegate editor;
    range.delegate = &editor;
    range.mouseDown (dktest::MouseSim (range).event ({ 5.0f, 5.0f }, dktest::MouseSim::right()));
    ASSERT_EQ (editor.shown.size(), 2u);
    EXPECT_EQ (editor.shown[0].title, "LOW");
    EXPECT_EQ (editor.shown[1].title, "HIGH");
}

TEST (DoubleFilterContainer, SwitchesReadLPAndHPAndRightClickListsTheSecondFilterFirst)
{
    Slots s;
    dktest::FrameworkTestProcessor processor;
    DoubleFilterContainer filters ({ s.cutoffA.get(), s.resA.get(), nullptr, s.switchA.get() },
                                   { s.cutoffB.get(), s.resB.get(), nullptr, s.switchB.get() }, "FILTERS");
    host (filters, processor, 400, 200);
    ASSERT_NE (filters.switchA, nullptr);
    // The switches read LP when on and HP when off.
    EXPECT_EQ (filters.switchA->lookAndFeel.onText, "LP");
    EXPECT_EQ (filters.switchB->lookAndFeel.offText, "HP");
    EXPECT_EQ (filters.view.filters[0].handleColour, juce::Colour ((juce::uint8) 42, (juce::uint8) 195, (juce::uint8) 249));

    dktest::RecordingDelegate editor;
    filters.delegate = &editor;
    filters.mouseDown (dktest::MouseSim (filters).event ({ 5.0f, 5.0f }, dktest::MouseSim::right()));
    ASSERT_EQ (editor.shown.size(), 2u);
    // Right click lists B's cutoff before A's.
    EXPECT_EQ (editor.shown[0].title, "CUTOFF B");
    EXPECT_EQ (editor.shown[1].title, "CUTOFF A");

    // Unlike the posted values elsewhere in this file, this change reaches the view's enabled flag
    // without a refresh.
    processor.set ("SwitchB", 0.0f);
    EXPECT_FALSE (filters.view.filters[1].enabled.load());
}

TEST (MultibandCompressorContainer, BandsTakeTwoOrFourParametersAndShareTheWidth)
{
    Slots s;
    std::vector<std::unique_ptr<Parameter>> owned;
    std::vector<ParameterBase*> twelve, eight;
    for (int i = 0; i < 12; ++i)
    {
        owned.push_back (Slots::make (("B" + std::to_string (i)).c_str(), -60.0f, 0.0f));
        twelve.push_back (owned.back().get());
        if (i < 8)
            eight.push_back (owned.back().get());
    }
    MultibandCompressorContainer four (&s.display, twelve, "MB");
    // Twelve parameters give four to each band, so band 1 starts at index 4.
    EXPECT_EQ (four.bands[1]->bandParameters.front(), twelve[4]);
    EXPECT_TRUE (four.bands[2]->hasFourParameters);
    MultibandCompressorContainer two (&s.display, eight, "MB");
    // Eight parameters give two to each band, so band 2 starts at index 4.
    EXPECT_EQ (two.bands[2]->bandParameters.front(), eight[4]);
    EXPECT_EQ (two.bands[2]->bandParameters.size(), 2u);
    EXPECT_EQ (two.bands[0]->getCaption(), "LOW");
    EXPECT_EQ (two.bands[2]->getCaption(), "HIGH");

    // Three bands share 300 pixels in equal 100-pixel columns at full height.
    two.setBounds (0, 0, 300, 120);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (two.bands[(size_t) i]->getBounds(), juce::Rectangle<int> (i * 100, 0, 100, 120));

    // Only the bands' titles show across the top: the caption would run into the middle one.
    EXPECT_FALSE (two.getTitleLabel().isVisible());
    for (auto& band : two.bands)
        EXPECT_TRUE (band->getTitleLabel().isVisible()) << band->getCaption();
}

TEST (MultibandCompressorContainer, AFourParameterBandHandsAllFourHostParametersToItsView)
{
    Slots s;
    dktest::FrameworkTestProcessor processor;
    std::vector<ParameterBase*> twelve;
    for (int band = 0; band < 3; ++band)
        for (auto* p : { s.lower.get(), s.upper.get(), s.main.get(), s.second.get() })
            twelve.push_back (p);
    // Each band's view resolves its four host pointers through the processor by id, in the order
    // Lower, Upper, Main, Second, as the bands list them.
    MultibandCompressorContainer multiband (&s.display, twelve, "MB");
    host (multiband, processor, 300, 120);
    for (auto& band : multiband.bands)
    {
        EXPECT_EQ (band->view.lowerHost, &processor.get ("Lower"));
        EXPECT_EQ (band->view.upperHost, &processor.get ("Upper"));
        EXPECT_EQ (band->view.thirdHost, &processor.get ("Main"));
        EXPECT_EQ (band->view.fourthHost, &processor.get ("Second"));
    }

    std::vector<ParameterBase*> six;
    for (int band = 0; band < 3; ++band)
        for (auto* p : { s.lower.get(), s.upper.get() })
            six.push_back (p);
    MultibandCompressorContainer twoEach (&s.display, six, "MB");
    host (twoEach, processor, 300, 120);
    // A two-parameter band leaves the third and fourth host pointers null.
    EXPECT_EQ (twoEach.bands[0]->view.thirdHost, nullptr);
    EXPECT_EQ (twoEach.bands[0]->view.fourthHost, nullptr);
}

TEST (ThresholdContainers, DragsAreOneHostGestureAndOneUndoStep)
{
    Slots s;
    dktest::FrameworkTestProcessor processor;
    dktest::HostRecorder heard;
    processor.addListener (&heard);
    DoubleCompressorViewContainer compressor (&s.display, s.upper.get(), s.lower.get(), "DUAL");
    host (compressor, processor, 200, 300);
    dktest::MouseSim mouse (compressor.window);
    // A downward drag in the window lowers Upper below its starting -10 dB. Upper and Lower each
    // get a gesture, so two begins and two ends.
    mouse.down ({ 50.0f, 50.0f });
    mouse.dragTo ({ 50.0f, 80.0f });
    mouse.up ({ 50.0f, 80.0f });
    EXPECT_EQ (heard.totalBegins(), 2);
    EXPECT_EQ (heard.totalEnds(), 2);
    EXPECT_LT (processor.plain ("Upper"), -10.0f);
    processor.record();
    processor.frameworkUndo.undo();
    // One undo restores both thresholds, -10 and -30, so the drag formed a single step.
    EXPECT_NEAR (processor.plain ("Upper"), -10.0f, 0.01f);
    EXPECT_NEAR (processor.plain ("Lower"), -30.0f, 0.01f);
    processor.removeListener (&heard);
}

TEST (TableWaveshaperViewContainer, StartsFlatTogglesTheWindowAndCaptionsItsSwitchSymmetry)
{
    Slots s;
    dktest::FrameworkTestProcessor processor;
    TableWaveshaperViewContainer shaper (s.main.get(), s.second.get(), s.switchA.get(), "SHAPER");
    shaper.setPaddings (false);
    host (shaper, processor, 500, 300);
    EXPECT_EQ (shaper.symmetrySwitch.getCaption(), "SYMMETRY");
    EXPECT_FALSE (shaper.viewToggle.getToggleState());
    EXPECT_FALSE (shaper.window.stacked);
    // Without paddings, at 500 by 300, the window takes 470 by 275. The main slider fills the
    // 30-pixel column on the right, the second slider the 25-pixel row below, and the toggle the
    // corner between them.
    EXPECT_EQ (shaper.window.getBounds(), juce::Rectangle<int> (0, 0, 470, 275));
    EXPECT_EQ (shaper.mainSlider.getBounds(), juce::Rectangle<int> (470, 0, 30, 275));
    EXPECT_EQ (shaper.secondSlider.getBounds(), juce::Rectangle<int> (0, 275, 470, 25));
    EXPECT_EQ (shaper.viewToggle.getBounds(), juce::Rectangle<int> (470, 275, 30, 25));

    shaper.viewToggle.triggerClick();
    // The toggle's effect is delivered through posted messages, which are run here before stacked
    // is checked.
    dktest::deliverPostedMessages();
    EXPECT_TRUE (shaper.window.stacked);
    shaper.refresh(); // no table was handed over: nothing to draw, nothing read
    dktest::render (shaper);
}

TEST (WavetableViewContainer, StartsStackedAndLimitsTheFramesShown)
{
    Slots s;
    dktest::FrameworkTestProcessor processor;
    WavetableViewContainer table (s.main.get(), s.second.get(), "TABLE");
    host (table, processor);
    EXPECT_TRUE (table.window.stacked);
    int frames = 0;
    std::atomic<bool> changed { true };
    // The frame count is read from frameCountSource and applied only while framesChanged is set,
    // which is why it is set again before the second refresh. A count of 0 shows as one frame, and
    // 10 frames are laid out in 6 rows.
    table.frameCountSource = &frames;
    table.framesChanged = &changed;
    table.refresh();
    EXPECT_EQ (table.window.frameCount, 1u);
    frames = 10;
    changed = true;
    table.refresh();
    EXPECT_EQ (table.window.frameCount, 10u);
    EXPECT_EQ (table.window.rowCount, 6u);
    dktest::render (table);
}

TEST (WavetableViewContainer, AMovedPositionRebuildsOnlyTheCurrentFrame)
{
    // The display values are the kernel's; here the test hands its own over.
    struct Wavetable : WavetableViewContainer
    {
        using WavetableViewContainer::mainDisplay;
        using WavetableViewContainer::secondDisplay;
        using WavetableViewContainer::WavetableViewContainer;
    };
    Slots s;
    dktest::FrameworkTestProcessor processor;
    Wavetable table (s.main.get(), s.second.get(), "TABLE");
    host (table, processor);
    // Four frames of a repeating ramp from 0 to 0.98 in steps of 1/50, enough to give both paths
    // content.
    std::vector<float> frames (4 * table.window.pointsPerFrame);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = (float) (i % 50) / 50.0f;
    table.window.table = frames.data();
    // The frame and row counts are set directly, so this test uses no frame source.
    table.window.frameCount = table.window.rowCount = 4;
    std::atomic<float> position { 0.0f }, second { 0.0f };
    table.mainDisplay = &position;
    table.secondDisplay = &second;
    // Renders the window and reports whether both the frames path and the current-frame path were
    // built.
    const auto drawn = [&] {
        dktest::render (table.window);
        return ! table.window.getFramesPath().isEmpty() && ! table.window.getCurrentPath().isEmpty();
    };
    ASSERT_TRUE (drawn());

    // Drops the cached frames only for the second value.
    struct Case
    {
        std::atomic<float>* display;
        bool framesKept;
    };
    for (const auto& c : { Case { &position, true }, Case { &second, false } })
    {
        // Each case moves one display value by 0.25. Moving the position drops only the current
        // frame, while moving the second value drops the cached frames too. The window is redrawn
        // before the next case.
        c.display->store (c.display->load() + 0.25f);
        table.refresh();
        EXPECT_TRUE (table.window.getCurrentPath().isEmpty());
        EXPECT_EQ (! table.window.getFramesPath().isEmpty(), c.framesKept);
        ASSERT_TRUE (drawn());
    }
    table.refresh();
    EXPECT_FALSE (table.window.getCurrentPath().isEmpty()) << "no change, nothing dropped";
}

TEST (PhaserViewContainer, NoteScaleAndAHalfWidthDragOf63AndAHalfSemitones)
{
    // This scale is linear in semitones: 20 Hz is about note 15.5 and 440 Hz note 69. That is 53.5
    // semitones apart and 0.428 apart in proportion, about 0.008 per semitone.
    EXPECT_NEAR (PhaserViewContainer::proportionOfFrequency (440.0f), 0.448f, 1.0e-4f);
    EXPECT_NEAR (PhaserViewContainer::proportionOfFrequency (20.0f), 0.0199f, 1.0e-3f);
    EXPECT_NEAR (PhaserViewContainer::proportionOfFrequency (20000.0f), 0.9766f, 1.0e-3f);

    Slots s;
    dktest::FrameworkTestProcessor processor;
    dktest::HostRecorder heard;
    processor.addListener (&heard);
    auto frequency = Slots::make ("CutoffB", 20.0f, 20000.0f, ParameterType::frequency);
    PhaserViewContainer phaser (s.main.get(), frequency.get(), "PHASER");
    host (phaser, processor, 400, 100);
    processor.set ("CutoffB", 100.0f);
    dktest::MouseSim mouse (phaser);
    mouse.down ({ 100.0f, 50.0f });
    // A first one-pixel move, then 20 pixels from the press. On a 400-pixel view at 127 semitones
    // per width, that is 6.35 semitones: 100 * 2^(6.35 / 12), about 144 Hz, all in one gesture.
    mouse.drag ({ 101.0f, 50.0f });
    mouse.drag ({ 120.0f, 50.0f });
    mouse.up ({ 120.0f, 50.0f });
    EXPECT_NEAR (processor.plain ("CutoffB"), 100.0f * std::pow (2.0f, 127.0f * 20.0f / 400.0f / 12.0f), 0.5f);
    EXPECT_EQ (heard.totalBegins(), 1);
    EXPECT_EQ (heard.totalEnds(), 1);

    // Both notches sit at note 69 with depth 24, so the bars are centred at 0.448 * 400 = 179.2.
    phaser.notchNotes = std::array<float, 2> { 69.0f, 69.0f };
    phaser.notchDepths = std::array<float, 2> { 24.0f, 24.0f };
    const auto bars = phaser.notchBars (400.0f, 100.0f).getBounds();
    EXPECT_NEAR (bars.getCentreX(), 0.448f * 400.0f, 0.01f);
    EXPECT_NEAR (bars.getWidth(), 0.0088f * 400.0f, 0.01f);
    dktest::render (phaser);
    processor.removeListener (&heard);
}

TEST (MutableContainer, StacksByWeightWritesValueTextsAndTakesPostedValuesInTheRefresh)
{
    // Weights 1, 2 and 1 over a height of 400 give heights of 100, 200 and 100, stacked at full
    // width.
    const auto bounds = MutableContainer::stackByWeight ({ { nullptr, 1.0f }, { nullptr, 2.0f }, { nullptr, 1.0f } }, 200, 400);
    ASSERT_EQ (bounds.size(), 3u);
    EXPECT_EQ (bounds[0], juce::Rectangle<int> (0, 0, 200, 100));
    EXPECT_EQ (bounds[1], juce::Rectangle<int> (0, 100, 200, 200));
    EXPECT_EQ (bounds[2], juce::Rectangle<int> (0, 300, 200, 100));

    MutableItemRange range;
    range.minimum = 20.0f;
    range.maximum = 80.0f;
    range.unitText = " Hz";
    // 0.5 of the 20 to 80 range is 50, printed with one decimal and the unit text appended.
    EXPECT_EQ (MutableContainer::valueText (range, 0.5f), "50.0 Hz");

    Slots s;
    dktest::FrameworkTestProcessor processor;
    MutableContainer mutableControls ({ s.main.get(), s.time.get(), s.curve.get() }, "M");
    std::map<std::string, std::vector<MutableItem>> items { { "Volume", { { "VOL", range }, { "T", range }, { "C", range } } } };
    mutableControls.itemMap = &items;
    // Only two entries take part in the layout, with equal weight, so in 100 by 200 the first gets
    // the top half.
    mutableControls.layoutEntries = { { mutableControls.slider1.get(), 1.0f }, { mutableControls.knob2.get(), 1.0f } };
    host (mutableControls, processor, 100, 200);
    EXPECT_EQ (mutableControls.slider1->getBounds(), juce::Rectangle<int> (0, 0, 100, 100));

    // Two writes from another thread leave the knob's text empty until the refresh. The refresh
    // formats only the later 0.5, as 50.0 Hz through the item range.
    std::thread automation ([&processor] {
        processor.set ("Time", 0.25f);
        processor.set ("Time", 0.5f);
    });
    automation.join();
    EXPECT_TRUE (mutableControls.knob2->lookAndFeel.fixedText.isEmpty()) << "nothing touched from the listener";
    mutableControls.refresh();
    EXPECT_EQ (mutableControls.knob2->lookAndFeel.fixedText, "50.0 Hz") << "the later value";
}

TEST (FireflyViewContainer, NoteNamesAndFrequencyTexts)
{
    // 60 reads as C4, so the octave is the note divided by 12, minus 1. -1500 is C, and flooring
    // -1500 / 12 gives -125, so the octave is -126.
    EXPECT_EQ (noteNameWithOctave (60), "C4");
    EXPECT_EQ (noteNameWithOctave (69), "A4");
    EXPECT_EQ (noteNameWithOctave (-1500), "C-126");
    // Three lines: the note name, a two-decimal value that is 0.00 at exactly 440 Hz, and the
    // frequency in Hz with one decimal.
    EXPECT_EQ (FireflyViewContainer::frequencyText (440.0f), "A4\n0.00\n440.0Hz");

    Slots s;
    dktest::FrameworkTestProcessor processor;
    FireflyViewContainer firefly (&s.display, "FLY");
    host (firefly, processor, 400, 200);
    firefly.refresh(); // a slot without a kernel: no display values, nothing read
    // On a 400-pixel width the first wing runs from 100 to 199, up to the body's left side.
    EXPECT_EQ (firefly.wings[0].getX(), 100);
    EXPECT_EQ (firefly.wings[0].getRight(), 199);
}

TEST (FireflyViewContainer, WingsOpenFromTheBodyAndLabelsSitInTheLowerCorners)
{
    Slots s;
    dktest::FrameworkTestProcessor processor;
    juce::Component parent;
    parent.setSize (400, 300);
    FireflyViewContainer firefly (&s.display, "FLY");
    parent.addAndMakeVisible (firefly);
    host (firefly, processor, 400, 200);

    // Labels: L = 0.18 x the parent's height, a quarter of the width each.
    EXPECT_EQ (firefly.leftLabel.getBounds(), juce::Rectangle<int> (0, 146, 100, 54));
    EXPECT_EQ (firefly.rightLabel.getBounds(), juce::Rectangle<int> (300, 146, 100, 54));
    EXPECT_FLOAT_EQ (firefly.leftLabel.getFont().getHeight(), 16.2f);

    // W = 400: the body at x 199 .. 200, a closed wing a quarter of the width from it.
    struct Case
    {
        float a, b;
        juce::Range<int> wing[4];
    };
    // Value 0 opens a wing a full quarter width (100 pixels) from the body, and value 1 shrinks it
    // onto the body. Wings 0 and 1 follow a, wings 2 and 3 follow b: 0.5 gives 49 and 50 pixels,
    // and 0.25 gives 74 and 75.
    const Case cases[] = {
        { 0.0f, 1.0f, { { 100, 199 }, { 200, 300 }, { 199, 200 }, { 200, 200 } } },
        { 0.5f, 0.25f, { { 150, 199 }, { 200, 250 }, { 125, 199 }, { 200, 275 } } },
        { 1.0f, 0.0f, { { 199, 200 }, { 200, 200 }, { 100, 199 }, { 200, 300 } } },
    };
    for (const auto& c : cases)
    {
        // The wing values are set and laid out directly, without going through the display values.
        firefly.lastWingValues = { c.a, c.b };
        firefly.layOutWings();
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ (firefly.wings[i].getBounds(), juce::Rectangle<int> (c.wing[i].getStart(), 0, c.wing[i].getLength(), 200))
                << "wing " << i << " at " << c.a << ", " << c.b;
            // Each wing also carries its value as its level.
            EXPECT_EQ (firefly.wings[i].level, i < 2 ? c.a : c.b);
        }
    }
}

TEST (StepSequencerContainer, AClickTogglesAStepAndADragSetsIt)
{
    Slots s;
    dktest::FrameworkTestProcessor processor;
    dktest::HostRecorder heard;
    processor.addListener (&heard);
    StepSequencerContainer steps (s.main.get(), { s.time.get(), s.curve.get() }, "STEPS");
    // The step count is set before hosting, so the layout shows three steps.
    steps.stepCount = 3;
    host (steps, processor, 300, 200);
    auto& first = *steps.steps[0];
    ASSERT_TRUE (first.isVisible());

    dktest::MouseSim mouse (first);
    // A click on a raised step toggles it off.
    mouse.click ({ 10.0f, 10.0f });
    EXPECT_FLOAT_EQ (processor.plain ("Main"), 0.0f) << "a raised step turns off";
    mouse.down ({ 10.0f, 100.0f });
    // A 0.4-pixel move still counts as a click and toggles the step back on. A real drag above the
    // top sets the maximum. Each press is one gesture, three in all.
    mouse.drag ({ 10.0f, 100.4f });
    mouse.up ({ 10.0f, 100.4f });
    EXPECT_FLOAT_EQ (processor.plain ("Main"), 100.0f) << "a tiny drag counts as a click";
    mouse.down ({ 10.0f, 100.0f });
    mouse.dragTo ({ 10.0f, -50.0f });
    mouse.up ({ 10.0f, -50.0f });
    EXPECT_FLOAT_EQ (processor.plain ("Main"), 100.0f) << "above the top gives the maximum";
    EXPECT_EQ (heard.totalBegins(), 3);
    EXPECT_EQ (heard.totalEnds(), 3);
    processor.removeListener (&heard);
}

TEST (SampleViewContainer, ConversionsVisibilityAndPostedChanges)
{
    struct Case
    {
        int role;
        float plain, value;
    };
    const Case cases[] = {
        { SampleViewContainer::gain, 6.0f, 1.9953f },
        { SampleViewContainer::gain, 0.0f, 1.0f },
        { SampleViewContainer::start, 25.0f, 0.25f },
        { SampleViewContainer::reverse, 0.6f, 1.0f },
        { SampleViewContainer::modeA, 1.4f, 1.0f },
    };
    // The gain is converted from dB to linear as 10^(dB / 20), so 6 dB gives 1.9953. The start is
    // a percent divided by 100. Reverse 0.6 and mode A 1.4 both come out as 1.
    for (const auto& c : cases)
        EXPECT_NEAR (SampleViewContainer::convert (c.role, c.plain), c.value, 1.0e-4f) << c.role;

    auto reverse = Slots::make ("SwitchA", 0.0f, 1.0f);
    auto gain = Slots::make ("ResA", -24.0f, 24.0f);
    auto start = Slots::make ("Main", 0.0f, 100.0f);
    auto end = Slots::make ("Upper", -60.0f, 0.0f); // any float parameter will do for the test
    auto third = Slots::make ("Time", 0.0f, 1.0f);
    auto modeA = Slots::make ("ResB", -24.0f, 24.0f);
    auto modeB = Slots::make ("StopMode", 0.0f, 1.0f);
    auto taper = Slots::make ("Curve", 0.0f, 1.0f);
    ParameterUI display { 0, "Display", 1 };
    dktest::FrameworkTestProcessor processor;
    // The parameters are listed in role order: reverse, gain, start, end, third, mode A, mode B,
    // taper.
    SampleViewContainer sample (&display, { reverse.get(), gain.get(), start.get(), end.get(), third.get(), modeA.get(), modeB.get(), taper.get() }, "SAMPLE");
    host (sample, processor, 400, 200);
    // 3 dB is 10^(3 / 20) = 10^0.15, about 1.4125, and Main's 50 percent puts the start cursor at
    // 0.5.
    EXPECT_NEAR (sample.view.window.waveforms[0]->gain, std::pow (10.0f, 0.15f), 1.0e-4f) << "ResA starts at 3 dB";
    EXPECT_NEAR (sample.view.window.controls.cursors[0]->position, 0.5f, 1.0e-5f) << "Main starts at 50";

    // modeB 0 hides the third cursor whatever modeA is.
    EXPECT_FALSE (sample.view.window.controls.regionVisible);
    // Mode B on, mode A 0, and two start values, all written from another thread. Nothing is
    // applied until the refresh, which takes the last start value (30, so 0.3) and shows the
    // region.
    std::thread automation ([&processor] {
        processor.set ("StopMode", 1.0f);
        processor.set ("ResB", 0.0f);
        processor.set ("Main", 10.0f);
        processor.set ("Main", 30.0f);
    });
    automation.join();
    EXPECT_NEAR (sample.view.window.controls.cursors[0]->position, 0.5f, 1.0e-5f) << "applied only in the refresh";
    sample.refresh();
    EXPECT_NEAR (sample.view.window.controls.cursors[0]->position, 0.3f, 1.0e-5f) << "the later value";
    EXPECT_TRUE (sample.view.window.controls.regionVisible);
    // Mode A at 2 hides the region even with mode B on.
    processor.set ("ResB", 2.0f);
    sample.refresh();
    EXPECT_FALSE (sample.view.window.controls.regionVisible) << "mode A 2 hides it";

    // Dragging the start cursor writes percent, one gesture and one undo step.
    dktest::HostRecorder heard;
    processor.addListener (&heard);
    processor.record();
    auto& cursor = *sample.view.window.controls.cursors[0];
    dktest::MouseSim mouse (cursor);
    mouse.down ({ 1.0f, 10.0f });
    // Drag positions are in the cursor's own coordinates. Subtracting its x puts the pointer at x
    // 100 of the controls, so Main becomes 100 / width * 100 percent.
    mouse.drag ({ 100.0f - (float) cursor.getX(), 10.0f });
    mouse.up ({ 0.0f, 10.0f });
    EXPECT_NEAR (processor.plain ("Main"), 100.0f / (float) sample.view.window.controls.getWidth() * 100.0f, 0.01f);
    EXPECT_EQ (heard.totalBegins(), 1);
    EXPECT_EQ (heard.totalEnds(), 1);
    processor.record();
    // One undo returns the start to the 30 percent set before the drag.
    processor.frameworkUndo.undo();
    EXPECT_NEAR (processor.plain ("Main"), 30.0f, 0.01f);
    processor.removeListener (&heard);
}
