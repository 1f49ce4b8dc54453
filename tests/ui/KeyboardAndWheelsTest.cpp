// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the performance strip's keys and wheels: misplaced keys, wrong key colours, a right click that plays, a host note-off that releases a key the mouse holds, notes left hanging when the strip closes, and a pitch wheel that does not spring back.
#include "support/UiHarness.h"
#include "views/PerformanceView.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using dktest::deliverPostedMessages;

// Records key presses as "on N" / "off N" strings, so a whole sequence compares against one
// StringArray. Wheel reports are kept as (index, value) pairs in arrival order.
struct RecordingDelegate : KeyboardKeyDelegate, WheelViewDelegate
{
    void keyboardKeyPressed (int note) override { events.add ("on " + juce::String (note)); }
    void keyboardKeyReleased (int note) override { events.add ("off " + juce::String (note)); }
    void wheelMoved (int index, float value) override { wheels.push_back ({ index, value }); }

    juce::StringArray events;
    std::vector<std::pair<int, float>> wheels;
};
} // namespace

// 750 pixels over 75 white keys gives 10 pixels per white key. Notes 0 to 127 hold 75 white keys:
// ten full octaves of 7, plus C to G of the last.
TEST (Keyboard, KeysSitOnTheWhiteKeyGridWithBlackKeysOnTheBoundaries)
{
    KeyboardView keyboard (nullptr);
    EXPECT_EQ (keyboard.whiteKeyCount, 75.0f);
    keyboard.setSize (750, 100);

    struct Case
    {
        int note;
        juce::Rectangle<int> bounds;
    };
    // Black keys are 10 wide and 65 high, centred on the boundary between their neighbours: note 1
    // spans 5 to 15, across the line at 10. Notes 4 and 5 (E and F) touch at 20 and 30 with no
    // black key between them.
    const Case cases[] = {
        { 0, { 0, 0, 10, 100 } },
        { 1, { 5, 0, 10, 65 } },
        { 2, { 10, 0, 10, 100 } },
        { 4, { 20, 0, 10, 100 } },
        { 5, { 30, 0, 10, 100 } },
        { 6, { 35, 0, 10, 65 } },
        { 127, { 740, 0, 10, 100 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (keyboard.getKey (c.note)->getBounds(), c.bounds) << "note " << c.note;

    // Black keys lie above white keys: the last children are black.
    EXPECT_TRUE (static_cast<KeyboardKey*> (keyboard.getChildComponent (keyboard.getNumChildComponents() - 1))->isBlack);
    // Notes outside 0 to 127 have no key, and the lookup gives null instead of a key.
    EXPECT_EQ (keyboard.getKey (-1), nullptr);
    EXPECT_EQ (keyboard.getKey (128), nullptr);
}

TEST (Keyboard, KeyColourFollowsHoverMouseInputAndOutputInThatOrder)
{
    struct Case
    {
        int note;
        bool hovered, mouse, input, output, highlight;
        juce::uint32 expected;
    };
    const auto white = juce::Colour (KeyboardKey::whiteColour);
    const auto highlight = juce::Colour (0xffff6759);
    // Read as precedence. Hover alone darkens white or brightens black by 0.4. A held mouse or an
    // input note gives the pressed colour. An output note wins over a held mouse. With the
    // highlight on, a held mouse darkens it by 0.35, and hover first brightens it by 0.2.
    const Case cases[] = {
        { 0, false, false, false, false, false, KeyboardKey::whiteColour },
        { 1, false, false, false, false, false, KeyboardKey::blackColour },
        { 0, true, false, false, false, false, white.darker (0.4f).getARGB() },
        { 1, true, false, false, false, false, juce::Colour (KeyboardKey::blackColour).brighter (0.4f).getARGB() },
        { 0, true, true, false, false, false, KeyboardKey::pressedColour },
        { 0, false, false, true, false, false, KeyboardKey::pressedColour },
        { 0, true, true, false, true, false, KeyboardKey::outputNoteColour },
        { 0, false, false, false, false, true, 0xffff6759 },
        { 0, false, true, false, false, true, highlight.darker (0.35f).getARGB() },
        { 0, true, true, false, false, true, highlight.brighter (0.2f).darker (0.35f).getARGB() },
    };

    for (const auto& c : cases)
    {
        // A fresh key for each case, with no delegate, so only the flags set below decide the
        // colour.
        KeyboardKey key (c.note, nullptr);
        key.hovered = c.hovered;
        key.mouseHeld = c.mouse;
        key.inputNote = c.input;
        key.outputNote = c.output;
        key.useHighlightColour = c.highlight;
        EXPECT_EQ (key.getFillColour().getARGB(), c.expected)
            << "note " << c.note << " hovered " << c.hovered << " mouse " << c.mouse << " input " << c.input
            << " output " << c.output << " highlight " << c.highlight;

        // Drawn as an inset rounded rectangle in that colour; the inset leaves a gap.
        key.setSize (20, 100);
        const auto image = dktest::render (key);
        // For the plain black key the centre is expected to be pure black; every other case is
        // expected to show its fill colour.
        EXPECT_TRUE (dktest::pixelNear (image, 10, 50, c.expected == KeyboardKey::blackColour ? juce::Colours::black : key.getFillColour()));
        // The left-most column stays fully transparent, which shows the inset.
        EXPECT_EQ (dktest::pixel (image, 0, 50).getAlpha(), 0);
    }
}

TEST (Keyboard, LeftPressAndReleaseReportTheNoteWhereverTheMouseIsLetGoAndRightClicksPlayNothing)
{
    RecordingDelegate delegate;
    KeyboardView keyboard (&delegate);
    keyboard.setSize (750, 100);
    auto& key = *keyboard.getKey (60);

    dktest::MouseSim mouse (key);
    mouse.down ({ 5, 50 });
    EXPECT_TRUE (key.isShownPressed());
    // The release lands far outside the key's bounds and must still report the same note.
    mouse.up ({ 400, 300 });
    EXPECT_FALSE (key.isShownPressed());

    // The right click may neither show the key pressed nor add any event, which the final event
    // list confirms.
    mouse.click ({ 5, 50 }, dktest::MouseSim::right());
    EXPECT_FALSE (key.isShownPressed());

    EXPECT_EQ (delegate.events, juce::StringArray ({ "on 60", "off 60" }));
}

TEST (Keyboard, AHostNoteOffDoesNotReleaseAKeyTheMouseHolds)
{
    RecordingDelegate delegate;
    PerformanceView strip (&delegate, &delegate);
    auto& key = *strip.keyboard->getKey (64);

    dktest::MouseSim mouse (key);
    mouse.down ({ 3, 30 });
    // The false flag sets the key's inputNote mark, as the output test below shows. A host note-on
    // and note-off arriving while the mouse is down must leave the key pressed.
    strip.noteOn (64, false);
    strip.noteOff (64, false);
    EXPECT_TRUE (key.isShownPressed()) << "the mouse still holds the key";
    mouse.up ({ 3, 30 });
    EXPECT_FALSE (key.isShownPressed());

    // And the other way round: the mouse letting go leaves a held MIDI note shown.
    strip.noteOn (64, false);
    mouse.click ({ 3, 30 });
    EXPECT_TRUE (key.isShownPressed());
    // Only the two mouse presses reach the delegate; the host's notes add no events.
    EXPECT_EQ (delegate.events, juce::StringArray ({ "on 64", "off 64", "on 64", "off 64" }));
}

TEST (Keyboard, ClosingTheStripReleasesTheKeyTheMouseHolds)
{
    RecordingDelegate delegate;
    {
        // Leaving this block with the mouse still down destroys both objects, and the delegate
        // must then hold a matching off 48.
        PerformanceView strip (&delegate, &delegate);
        dktest::MouseSim mouse (*strip.keyboard->getKey (48));
        mouse.down ({ 3, 30 });
    }
    EXPECT_EQ (delegate.events, juce::StringArray ({ "on 48", "off 48" }));
}

TEST (PerformanceStrip, ReportedNotesMarkTheirOwnFlagAndOutOfRangeNotesChangeNothing)
{
    PerformanceView strip (nullptr, nullptr);
    auto& key = *strip.keyboard->getKey (60);

    // noteOn with true sets outputNote and with false sets inputNote. Note-off with false clears
    // only the input mark, so the output mark keeps the key lit in the output colour.
    strip.noteOn (60, false);
    strip.noteOn (60, true);
    strip.noteOff (60, false);
    EXPECT_TRUE (key.outputNote.load()) << "the output's note still holds the key";
    EXPECT_FALSE (key.inputNote.load());
    EXPECT_TRUE (key.needsRepaint.load());
    EXPECT_EQ (key.getFillColour().getARGB(), KeyboardKey::outputNoteColour);

    strip.refresh();
    EXPECT_FALSE (key.needsRepaint.load()) << "the timer consumes the mark";

    // refresh has already cleared every mark, so any key marked after these calls would mean an
    // out-of-range note reached it.
    for (int note : { -1, 128, 1000 })
    {
        strip.noteOn (note, false);
        strip.noteOn (note, true);
    }
    for (auto& k : strip.keyboard->keys)
        EXPECT_FALSE (k->needsRepaint.load()) << "note " << k->note;
}

TEST (PerformanceStrip, LaysOutTwoWheelsAndTheKeyboard)
{
    PerformanceView strip (nullptr, nullptr);
    // With a 20-pixel wheel width, each wheel is inset to 16 × 54 (60 − 4 top − 2 bottom). The
    // keyboard starts after both wheels at 42 and ends 2 pixels before 1000, giving 956.
    strip.setSize (1000, 60);
    EXPECT_EQ (strip.wheelWidth, 20);
    EXPECT_EQ (strip.pitchWheel->getBounds(), juce::Rectangle<int> (2, 4, 16, 54));
    EXPECT_EQ (strip.modulationWheel->getBounds(), juce::Rectangle<int> (22, 4, 16, 54));
    EXPECT_EQ (strip.keyboard->getBounds(), juce::Rectangle<int> (42, 4, 956, 54));
}

TEST (Wheels, ThePitchWheelSpringsBackToItsCentreAfterADragAndTheModulationWheelStays)
{
    RecordingDelegate delegate;
    WheelView pitch (&delegate, WheelView::pitchWheel);
    WheelView modulation (&delegate, WheelView::modulationWheel);
    // The pitch wheel rests at 0.5 and the modulation wheel at 0.
    EXPECT_EQ (pitch.slider.getValue(), 0.5);
    EXPECT_EQ (modulation.slider.getValue(), 0.0);

    for (auto* wheel : { &pitch, &modulation })
    {
        wheel->setSize (20, 100);
        dktest::MouseSim mouse (wheel->slider);
        mouse.down ({ 10, 50 });
        // Dragging from y 50 to y 5 on a 100-high wheel pushes the value toward the top, above
        // 0.9.
        mouse.dragTo ({ 10, 5 });
        mouse.up ({ 10, 5 });
    }
    // Runs anything the drags posted to the message thread before the values are read.
    deliverPostedMessages();

    EXPECT_EQ (pitch.slider.getValue(), 0.5);
    EXPECT_GT (modulation.slider.getValue(), 0.9);

    std::vector<float> pitchReports, modulationReports;
    for (const auto& [index, value] : delegate.wheels)
        (index == WheelView::pitchWheel ? pitchReports : modulationReports).push_back (value);
    ASSERT_FALSE (pitchReports.empty());
    EXPECT_GT (*std::max_element (pitchReports.begin(), pitchReports.end()), 0.9f) << "the drag was reported";
    EXPECT_EQ (pitchReports.back(), 0.5f) << "the return to the centre is reported too";
    ASSERT_FALSE (modulationReports.empty());
    EXPECT_GT (modulationReports.back(), 0.9f);
}

TEST (Wheels, AReportedMoveIsShownAtTheNextRefreshWithoutBeingSentBack)
{
    RecordingDelegate delegate;
    PerformanceView strip (&delegate, &delegate);

    // These calls only store the latest value; the sliders change at the next refresh.
    strip.pitchWheelMoved (0.2f);
    strip.pitchWheelMoved (0.8f);
    strip.modWheelMoved (0.6f);
    EXPECT_EQ (strip.pitchWheel->slider.getValue(), 0.5) << "nothing moves before the timer";

    strip.refresh();
    deliverPostedMessages();
    EXPECT_FLOAT_EQ ((float) strip.pitchWheel->slider.getValue(), 0.8f) << "only the last move shows";
    EXPECT_FLOAT_EQ ((float) strip.modulationWheel->slider.getValue(), 0.6f);
    EXPECT_TRUE (delegate.wheels.empty()) << "the host's own moves must not come back as editor MIDI";
}

TEST (Wheels, DrawTheThumbAtTheValue)
{
    WheelView wheel (nullptr, WheelView::modulationWheel);
    wheel.setSize (20, 100);
    const auto thumb = juce::Colour (WheelLookAndFeel::accentColour).darker (0.1f);

    struct Case
    {
        double value;
        int thumbY, trackY;
    };
    // The three cases are consistent with a thumb at y = 90 − 80 × value. The track is sampled at
    // a point away from the thumb, where the faint accent shows.
    for (const auto& c : { Case { 0.0, 90, 40 }, Case { 1.0, 10, 60 }, Case { 0.5, 50, 10 } })
    {
        // Set without notification, so drawing is tested with no report sent.
        wheel.slider.setValue (c.value, juce::dontSendNotification);
        const auto image = dktest::render (wheel);
        EXPECT_TRUE (dktest::pixelNear (image, 10, c.thumbY, thumb)) << c.value;
        EXPECT_TRUE (dktest::pixelNear (image, 10, c.trackY, juce::Colour (WheelLookAndFeel::accentColour).withAlpha (0.2f), 10)) << c.value;
    }
}

TEST (PerformanceStrip, ReportsFromAnotherThreadReachTheKeysWithoutLosingTheLastState)
{
    PerformanceView strip (nullptr, nullptr);
    std::atomic<bool> done { false };
    // The loop alternates input and output flags and reaches every note, both on and off, while
    // the main thread keeps refreshing. Only the final note 5 and pitch 0.25 are checked.
    std::thread audio ([&] {
        for (int i = 0; i < 20000; ++i)
        {
            strip.noteOn (i % 128, (i & 1) != 0);
            strip.noteOff ((i + 64) % 128, (i & 1) != 0);
            strip.pitchWheelMoved ((float) (i % 100) / 100.0f);
        }
        strip.noteOn (5, false);
        strip.pitchWheelMoved (0.25f);
        // done is set only after the last two reports, so once the loop sees it, those reports
        // have been made.
        done = true;
    });
    while (! done)
        strip.refresh();
    audio.join();
    // This last refresh after join picks up any report the loop's final refresh missed.
    strip.refresh();

    EXPECT_TRUE (strip.keyboard->getKey (5)->inputNote.load());
    EXPECT_FLOAT_EQ ((float) strip.pitchWheel->slider.getValue(), 0.25f);
}
