// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Tools for testing editor components without a display: render into an image, probe
// pixels and bounds with a tolerance, drive the mouse in code, and a small processor
// with a parameter state and an undo manager.

#include "MessagePump.h"
#include "views/LayoutMetrics.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <functional>

namespace dktest
{
/** Delivers the messages already posted (asynchronous notifications, triggered clicks):
    modal loops are off in this build, so the loop is run one message at a time. */
inline void deliverPostedMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

/** What a completed click does (a toggle flips first, then the handler runs), at once. */
inline void press (juce::Button& button)
{
    if (button.getClickingTogglesState())
        button.setToggleState (! button.getToggleState(), juce::dontSendNotification);
    if (button.onClick)
        button.onClick();
}

/** Typing into a field: the text, then the change report the editor would post. */
inline void type (juce::TextEditor& field, const juce::String& text)
{
    field.setText (text, false);
    if (field.onTextChange)
        field.onTextChange();
}

//==============================================================================
// Layout

/** A metrics host at one of the editor heights (the design metrics, laid out at height). */
inline EditorLayoutMetrics metricsAtHeight (float height)
{
    return EditorLayoutMetrics::design().atHeight (height);
}

/** Puts a component inside a metrics host of the same size, so that it draws at the given
    editor height. The host does not own the component. */
struct HostedComponent
{
    HostedComponent (juce::Component& c, float editorHeight = (float) EditorLayoutMetrics::designHeight)
        : host (metricsAtHeight (editorHeight)), component (c)
    {
        host.setSize (juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()));
        host.addAndMakeVisible (c);
        c.setTopLeftPosition (0, 0);
    }

    ~HostedComponent() { host.removeChildComponent (&component); }

    LayoutMetricsHost host;
    juce::Component& component;
};

//==============================================================================
// Rendering

/** Draws component (and its children) into an ARGB image of its size, on a transparent
    or given background. No display is needed. */
inline juce::Image render (juce::Component& component, juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    {
        juce::Graphics g (image);
        if (! background.isTransparent())
            g.fillAll (background);
        component.paintEntireComponent (g, true);
    }
    return image;
}

/** Draws with a free function: for look-and-feel calls tested without a component tree. */
inline juce::Image renderWith (int width, int height, const std::function<void (juce::Graphics&)>& draw,
                               juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
    juce::Graphics g (image);
    if (! background.isTransparent())
        g.fillAll (background);
    draw (g);
    return image;
}

//==============================================================================
// Pixel probes

/** Each of the four channels within tolerance. */
inline bool coloursNear (juce::Colour a, juce::Colour b, int tolerance = 8)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
           && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
           && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance
           && std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance;
}

/** The pixel as straight (not premultiplied) ARGB. */
inline juce::Colour pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

inline juce::String describe (juce::Colour c) { return "0x" + c.toDisplayString (true); }

/** EXPECT_TRUE (pixelNear (image, x, y, colour)) explains a mismatch. */
inline ::testing::AssertionResult pixelNear (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 8)
{
    if (! image.getBounds().contains (x, y))
        return ::testing::AssertionFailure() << "(" << x << ", " << y << ") lies outside the image";
    const auto actual = pixel (image, x, y);
    if (coloursNear (actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << describe (actual)
                                         << ", expected " << describe (expected) << " +-" << tolerance;
}

/** The mean colour of an area (channels averaged separately, straight alpha). */
inline juce::Colour averageColour (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    double r = 0, g = 0, b = 0, a = 0;
    const auto n = (double) juce::jmax (1, area.getWidth() * area.getHeight());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            r += c.getRed();
            g += c.getGreen();
            b += c.getBlue();
            a += c.getAlpha();
        }
    return juce::Colour ((juce::uint8) juce::roundToInt (r / n), (juce::uint8) juce::roundToInt (g / n),
                         (juce::uint8) juce::roundToInt (b / n), (juce::uint8) juce::roundToInt (a / n));
}

/** How many pixels of an area match a predicate. */
inline int countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& matches)
{
    area = area.getIntersection (image.getBounds());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (matches (image.getPixelAt (x, y)))
                ++count;
    return count;
}

inline int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 8)
{
    return countPixels (image, area, [&] (juce::Colour c) { return coloursNear (c, colour, tolerance); });
}

/** The smallest rectangle holding every pixel that matches (empty when none does). */
inline juce::Rectangle<int> boundsOfPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& matches)
{
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (matches (image.getPixelAt (x, y)))
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }
    if (right < 0)
        return {};
    return { left, top, right - left + 1, bottom - top + 1 };
}

/** Pixels that are not (nearly) transparent. */
inline juce::Rectangle<int> drawnBounds (const juce::Image& image, int minimumAlpha = 16)
{
    return boundsOfPixels (image, [=] (juce::Colour c) { return c.getAlpha() >= minimumAlpha; });
}

/** Both rectangles' edges within tolerance pixels. */
inline ::testing::AssertionResult boundsNear (juce::Rectangle<float> actual, juce::Rectangle<float> expected, float tolerance = 1.0f)
{
    const bool near = std::abs (actual.getX() - expected.getX()) <= tolerance
                      && std::abs (actual.getY() - expected.getY()) <= tolerance
                      && std::abs (actual.getRight() - expected.getRight()) <= tolerance
                      && std::abs (actual.getBottom() - expected.getBottom()) <= tolerance;
    if (near)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "bounds " << actual.toString() << ", expected " << expected.toString()
                                         << " +-" << tolerance;
}

//==============================================================================
// Mouse

/** Builds mouse events in code and hands them to a component's handlers, as JUCE would
    for a real pointer: a press, drags relative to the press, a release, double clicks.
    The events go straight to the component (not through its mouse listeners); pass
    listeners to also tell them. */
class MouseSim
{
public:
    explicit MouseSim (juce::Component& target, std::vector<juce::MouseListener*> alsoTell = {})
        : component (target), listeners (std::move (alsoTell))
    {
    }

    static juce::ModifierKeys left() { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier); }
    static juce::ModifierKeys right() { return juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier); }
    static juce::ModifierKeys with (juce::ModifierKeys buttons, int keyFlags)
    {
        return juce::ModifierKeys (buttons.getRawFlags() | keyFlags);
    }

    juce::MouseEvent event (juce::Point<float> position, juce::ModifierKeys mods, int clicks = 1, bool dragged = false) const
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &component, &component, now(),
                                 downPosition, downTime, clicks, dragged);
    }

    void move (juce::Point<float> p)
    {
        send (event (p, juce::ModifierKeys(), 0), &juce::MouseListener::mouseMove);
    }

    void enter (juce::Point<float> p) { send (event (p, juce::ModifierKeys(), 0), &juce::MouseListener::mouseEnter); }
    void exit (juce::Point<float> p) { send (event (p, juce::ModifierKeys(), 0), &juce::MouseListener::mouseExit); }

    void down (juce::Point<float> p, juce::ModifierKeys mods = left())
    {
        downPosition = p;
        downTime = now();
        buttons = mods;
        dragged = false;
        send (event (p, mods), &juce::MouseListener::mouseDown);
    }

    /** Moves with the buttons of the last press held. */
    void drag (juce::Point<float> p)
    {
        dragged = dragged || p.getDistanceFrom (downPosition) > 2.0f;
        send (event (p, buttons, 1, dragged), &juce::MouseListener::mouseDrag);
    }

    /** Drags in steps from the press position to p, as a hand would. */
    void dragTo (juce::Point<float> p, int steps = 8)
    {
        const auto start = downPosition;
        for (int i = 1; i <= steps; ++i)
            drag (start + (p - start) * ((float) i / (float) steps));
    }

    void up (juce::Point<float> p)
    {
        // JUCE reports a release with the buttons no longer held.
        send (event (p, buttons.withoutMouseButtons(), 1, dragged), &juce::MouseListener::mouseUp);
        buttons = juce::ModifierKeys();
    }

    void click (juce::Point<float> p, juce::ModifierKeys mods = left())
    {
        down (p, mods);
        up (p);
    }

    /** Two clicks, then the double-click callback, as JUCE delivers them. */
    void doubleClick (juce::Point<float> p, juce::ModifierKeys mods = left())
    {
        click (p, mods);
        downPosition = p;
        buttons = mods;
        send (event (p, mods, 2), &juce::MouseListener::mouseDown);
        send (event (p, mods.withoutMouseButtons(), 2), &juce::MouseListener::mouseUp);
        send (event (p, mods, 2), &juce::MouseListener::mouseDoubleClick);
        buttons = juce::ModifierKeys();
    }

private:
    using Handler = void (juce::MouseListener::*) (const juce::MouseEvent&);

    void send (const juce::MouseEvent& e, Handler handler)
    {
        (static_cast<juce::MouseListener&> (component).*handler) (e);
        for (auto* l : listeners)
            (l->*handler) (e.getEventRelativeTo (&component));
    }

    static juce::Time now() { return juce::Time::getCurrentTime(); }

    juce::Component& component;
    std::vector<juce::MouseListener*> listeners;
    juce::Point<float> downPosition;
    juce::Time downTime;
    juce::ModifierKeys buttons;
    bool dragged = false;
};

//==============================================================================
// A processor for bound controls

/** A processor with four parameters, a parameter state and an undo manager, for
    controls bound to parameters without the whole plug-in:
    "Gain" float -60..12 dB default 0, "Pan" float -1..1 default 0,
    "Switch" bool default off, "Mode" choice of three, default 0. */
class UiTestProcessor : public juce::AudioProcessor
{
public:
    UiTestProcessor()
        : juce::AudioProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo()).withOutput ("Out", juce::AudioChannelSet::stereo())),
          state (*this, &undoManager, "Parameters", createLayout())
    {
    }

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "Gain", 1 }, "Gain",
                                                                 juce::NormalisableRange<float> (-60.0f, 12.0f), 0.0f));
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "Pan", 1 }, "Pan",
                                                                 juce::NormalisableRange<float> (-1.0f, 1.0f), 0.0f));
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "Switch", 1 }, "Switch", false));
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "Mode", 1 }, "Mode",
                                                                  juce::StringArray { "One", "Two", "Three" }, 0));
        return layout;
    }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *state.getParameter (id); }

    /** The plain value of a parameter. */
    float value (const juce::String& id) { return state.getRawParameterValue (id)->load(); }

    /** The parameter state writes changed values into its tree (the undoable record) on
        its own timer; modal loops are off in this build, so instead of pumping the message
        loop, call this before checking undo: copying the state flushes them at once. */
    void recordChanges() { state.copyState(); }

    const juce::String getName() const override { return "UiTest"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState state;
};
} // namespace dktest
