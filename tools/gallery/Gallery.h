// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The gallery: every view of the editor in each of its states, drawn at the editor heights
// 295, 590 and 708 into PNG files and one contact sheet (scripts/gallery.sh).
//
// To add views, put a .cpp file into tools/gallery/entries/ (the target globs the folder)
// that registers its entries with a static Registrar; no shared file needs an edit:
//
//     static gallery::Registrar reg { "buttons", {
//         { "toggle on", 80, 30, [] (gallery::Context&) { return std::make_unique<MyView>(); } },
//     } };
//
// The size is given in design pixels (editor height 590); the gallery scales it to each
// height and lays the component out inside a metrics host of that height, so the views
// draw with the fonts and strokes of an editor of that size.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class PitchProcessor;

namespace gallery
{
/** What a factory may use: the editor height being drawn, and a processor shared by all
    entries (created on first use) for views bound to parameters. */
class Context
{
public:
    explicit Context (float height);
    ~Context();

    const float editorHeight;

    PitchProcessor& getProcessor();

private:
    std::unique_ptr<PitchProcessor> processor;
};

using Factory = std::function<std::unique_ptr<juce::Component> (Context&)>;

/** One state of one view. */
struct Entry
{
    juce::String name;
    int designWidth = 100;
    int designHeight = 40;
    Factory make;
    /** Called once the component has its size and parent, before it is drawn (to set a
        hover or press state, for example). */
    std::function<void (juce::Component&)> afterLayout = {};
    /** Drawn under the component; the editor's background by default. */
    juce::Colour background = juce::Colour (0xff1d1d1d);
};

struct Group
{
    juce::String name;
    std::vector<Entry> entries;
};

/** Every registered group, in registration order (files register in link order). */
std::vector<Group>& registry();

/** Registers a group of entries at static initialisation. */
struct Registrar
{
    Registrar (juce::String group, std::vector<Entry> entries)
    {
        registry().push_back ({ std::move (group), std::move (entries) });
    }
};
} // namespace gallery
