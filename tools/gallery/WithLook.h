// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace gallery
{
/** A component with its own look-and-feel, filling the gallery cell. */
template <typename Look, typename Child>
struct WithLook : juce::Component
{
    WithLook()
    {
        child.setLookAndFeel (&look);
        addAndMakeVisible (child);
    }
    ~WithLook() override { child.setLookAndFeel (nullptr); }
    void resized() override { child.setBounds (getLocalBounds()); }

    Look look;
    Child child;
};

/** Makes a WithLook and lets set-up write its fields. */
template <typename Look, typename Child>
std::unique_ptr<juce::Component> makeWithLook (const std::function<void (Look&, Child&)>& setUp)
{
    auto c = std::make_unique<WithLook<Look, Child>>();
    setUp (c->look, c->child);
    return c;
}

/** Draws with a function, for looks whose drawing has no component of its own (popups). */
struct Painter : juce::Component
{
    explicit Painter (std::function<void (juce::Graphics&, juce::Component&)> f) : draw (std::move (f)) {}
    void paint (juce::Graphics& g) override { draw (g, *this); }
    std::function<void (juce::Graphics&, juce::Component&)> draw;
};
} // namespace gallery
