// SPDX-License-Identifier: GPL-3.0-or-later
// The performance strip: the keyboard with hovered, mouse-pressed, MIDI-played and output keys, and the wheels.
#include "Gallery.h"

#include "views/PerformanceView.h"

namespace
{
/** A few keys in each state and the wheels moved off their rest. */
void play (PerformanceView& strip)
{
    // Keys 60 to 67 get one state each. Key 67 is both hovered and MIDI-played, so two states
    // overlap on one key.
    auto& keys = *strip.keyboard;
    keys.getKey (60)->hovered = true;
    keys.getKey (62)->mouseHeld = true;
    keys.getKey (63)->inputNote = true;
    keys.getKey (64)->outputNote = true;
    keys.getKey (66)->inputNote = true;
    keys.getKey (67)->hovered = true;
    keys.getKey (67)->inputNote = true;
    // dontSendNotification moves the wheels without notifying slider listeners.
    strip.pitchWheel->slider.setValue (0.8, juce::dontSendNotification);
    strip.modulationWheel->slider.setValue (0.35, juce::dontSendNotification);
}

// Returns the same strip either at rest or with the states from play, depending on withStates.
std::unique_ptr<juce::Component> playedStrip (bool withStates)
{
    auto strip = std::make_unique<PerformanceView> (nullptr, nullptr);
    if (withStates)
        play (*strip);
    return strip;
}

/** The middle of the keyboard, large enough to see the keys' states. */
class KeyboardCloseUp : public juce::Component
{
public:
    KeyboardCloseUp()
    {
        play (strip);
        addAndMakeVisible (strip);
    }

    void resized() override
    {
        // Wide enough that the octaves 4 and 5 fill the view.
        const auto fullWidth = getWidth() * 75 / 14;
        // For width 420, fullWidth is 420 * 75 / 14 = 2250 and the strip starts at -2250 * 35 / 75
        // = -1050, so the view shows strip pixels 1050 to 1470; the integer divisions truncate.
        strip.setBounds (-fullWidth * 35 / 75, 0, fullWidth, getHeight());
    }

    // The strip is a plain member, so the constructor can call play on it directly before adding
    // it.
    PerformanceView strip { nullptr, nullptr };
};

gallery::Registrar performance { "performance strip", {
                                                          { "strip at rest", 1500, 82, [] (gallery::Context&) { return playedStrip (false); } },
                                                          { "strip played", 1500, 82, [] (gallery::Context&) { return playedStrip (true); } },
                                                          { "keys: hover C4, mouse D4, MIDI D#4 F#4 G4 (hovered), output E4", 420, 82, [] (gallery::Context&) { return std::make_unique<KeyboardCloseUp>(); } },
                                                          { "pitch wheel centred", 24, 120, [] (gallery::Context&) { return std::make_unique<WheelView> (nullptr, WheelView::pitchWheel); } },
                                                          { "modulation wheel at 0", 24, 120, [] (gallery::Context&) { return std::make_unique<WheelView> (nullptr, WheelView::modulationWheel); } },
                                                          { "modulation wheel at 1", 24, 120, [] (gallery::Context&) {
                                                               // Same as the entry before, but moved to 1.0, again
                                                               // without notifying listeners.
                                                               auto w = std::make_unique<WheelView> (nullptr, WheelView::modulationWheel);
                                                               w->slider.setValue (1.0, juce::dontSendNotification);
                                                               return w;
                                                           } },
                                                      } };
} // namespace
