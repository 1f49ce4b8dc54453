// The whole editor on each of its five pages, as a host shows it.
#include "Gallery.h"

#include "core/processor/PitchProcessor.h"
#include "editor/PitchEditor.h"

namespace
{
gallery::Entry page (const char* name, int index)
{
    return { name, 1500, 590, [index] (gallery::Context& ctx) {
                 auto& processor = ctx.getProcessor();
                 processor.editorPageIndex = index;
                 return std::unique_ptr<juce::Component> (std::make_unique<PitchEditor> (processor)); },
             // One tick, as the window would have before it is first seen: controls show
             // their values, rules and switches their state.
             [] (juce::Component& c) {
                 if (auto* editor = dynamic_cast<PitchEditor*> (&c))
                     editor->timerCallback();
             } };
}

gallery::Registrar reg { "editor", {
                                       page ("performance", 0),
                                       page ("midi", 1),
                                       page ("voices", 2),
                                       page ("modulation", 3),
                                       page ("sequencer", 4),
                                   } };
} // namespace
