// SPDX-License-Identifier: GPL-3.0-or-later
// The whole editor on each of its five pages, as a host shows it.
#include "Gallery.h"

#include "core/processor/PitchProcessor.h"
#include "editor/PitchEditor.h"

namespace
{
/** The editor over a processor of its own: the other entries set parameters on the
    gallery's shared processor to show their states, and the pages (the README's picture
    among them) should show the plug-in as it opens, not what those entries left behind. */
struct EditorOnItsOwnProcessor : juce::Component
{
    explicit EditorOnItsOwnProcessor (int pageIndex)
    {
        processor.editorPageIndex = pageIndex;
        editor = std::make_unique<PitchEditor> (processor);
        addAndMakeVisible (*editor);
    }

    void resized() override { editor->setBounds (getLocalBounds()); }

    PitchProcessor processor;
    std::unique_ptr<PitchEditor> editor;
};

gallery::Entry page (const char* name, int index)
{
    return { name, 1500, 590, [index] (gallery::Context&) { return std::unique_ptr<juce::Component> (std::make_unique<EditorOnItsOwnProcessor> (index)); },
             // One tick, as the window would have before it is first seen: controls show
             // their values, rules and switches their state.
             [] (juce::Component& c) {
                 if (auto* owner = dynamic_cast<EditorOnItsOwnProcessor*> (&c))
                     owner->editor->timerCallback();
             } };
}

/** The editor with an overlay opened from its header, over the page it covers. */
gallery::Entry overlay (const char* name, bool browser)
{
    return { name, 1500, 590, [] (gallery::Context&) { return std::unique_ptr<juce::Component> (std::make_unique<EditorOnItsOwnProcessor> (2)); },
             [browser] (juce::Component& c) {
                 auto& editor = *static_cast<EditorOnItsOwnProcessor&> (c).editor;
                 editor.timerCallback();
                 auto& header = editor.getHeader();
                 if (browser)
                     header.togglePresetBrowser();
                 else
                     header.toggleAboutOverlay();
             } };
}

gallery::Registrar reg { "editor", {
                                       page ("performance", 0),
                                       page ("midi", 1),
                                       page ("voices", 2),
                                       page ("modulation", 3),
                                       page ("sequencer", 4),
                                       overlay ("preset browser open", true),
                                       overlay ("about open", false),
                                   } };
} // namespace
