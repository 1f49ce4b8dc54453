// SPDX-License-Identifier: GPL-3.0-or-later
// The curve sequencer: steps in every shape, randomness, the playhead, dimmed; the footers on their own.
#include "Gallery.h"

#include "core/params/ParameterList.h"
#include "core/processor/PitchProcessor.h"
#include "views/CurveSequencerGrid.h"

namespace
{
// Step i takes the parameters at firstStepSlot + 2i + 1 and firstStepSlot + 2i, so the 16 steps
// use indices 170 to 201.
constexpr int firstStepSlot = 170;

/** Sixteen steps under their grid, laid out as the sequencer container lays them out. */
class SampleSequencer : public juce::Component
{
public:
    // The defaults give no randomness, no playing step (-1 matches no index), full brightness and
    // the steps' own grid.
    struct Options
    {
        float randomness = 0.0f;
        int playingStep = -1;
        bool dimmed = false;
        bool editorGrid = false; // the 25 unlabelled lines the editor sets
    };

    SampleSequencer (PitchProcessor& processor, Options options)
    {
        auto& list = *processor.getKernel().getParameterList();
        const float values[] = { 0.2f, 0.8f, 0.5f, 0.35f, 0.9f, 0.1f, 0.6f, 0.45f,
                                 0.7f, 0.25f, 0.55f, 1.0f, 0.0f, 0.4f, 0.65f, 0.3f };
        for (int i = 0; i < 16; ++i)
        {
            // Steps are heap-allocated through unique_ptr, so the addresses pushed into grid.steps
            // stay valid when the vector grows.
            steps.push_back (std::make_unique<CurveSequencerStep> (i, *list.getParameter (firstStepSlot + 2 * i + 1),
                                                                   list.getParameter (firstStepSlot + 2 * i)));
            auto& step = *steps.back();
            step.value = values[i];
            // Curve shapes cycle 0 to 4, so step 15 gets shape 0 again.
            step.curve = i % 5;
            step.footer.curve = i % 5;
            step.randomness = options.randomness;
            // With the editor grid, each step and the grid put the display centre at 0.5;
            // otherwise the steps use 0.
            step.displayCentre = options.editorGrid ? 0.5f : 0.0f;
            step.dimmed = options.dimmed;
            step.footer.dimmed = options.dimmed;
            // Beat groups of four in alternating shades, as the container colours them.
            const auto accent = juce::Colour (0xff00b8f8);
            // Groups 0 and 2 (steps 0-3 and 8-11) keep the accent. Groups 1 and 3 scale each
            // channel by 0.7692308 with truncation, so green 184 becomes 141 and blue 248 becomes
            // 190.
            const auto shade = (i / 4) % 2 == 0 ? accent : juce::Colour ((juce::uint8) (accent.getRed() * 0.7692308f), (juce::uint8) (accent.getGreen() * 0.7692308f), (juce::uint8) (accent.getBlue() * 0.7692308f));
            step.colour = shade;
            step.footer.colour = shade;
            // Only the step whose index equals playingStep gets a playhead at 0.4 and plays its
            // own value.
            if (i == options.playingStep)
            {
                step.playhead = 0.4f;
                step.playValue = values[i];
            }
            grid.steps.push_back (&step);
            addAndMakeVisible (step);
        }
        // This runs after all 16 steps exist, since each step reads the next one; step 15 wraps to
        // step 0's value of 0.2.
        for (int i = 0; i < 16; ++i)
            steps[(size_t) i]->nextValue = steps[(size_t) ((i + 1) % 16)]->value;

        if (options.editorGrid)
        {
            std::vector<GridLine> lines;
            // 25 lines at i / 24, from 0 to 1 inclusive.
            for (int i = 0; i <= 24; ++i)
                lines.push_back ({ (float) i / 24.0f, {}, false, 0.4f });
            grid.setGridLines (lines);
            grid.setDisplayCentre (0.5f);
        }
        grid.dimmed = options.dimmed;
        // The grid is added after the steps, so JUCE paints it over them.
        addAndMakeVisible (grid);
    }

    void resized() override
    {
        grid.setBounds (getLocalBounds());
        // Step i starts at floor(i * W / 16) with width ceil(W / 16). At W = 640 each step is 40
        // wide; at W = 650 widths round up to 41, so neighbours overlap by up to a pixel instead
        // of leaving gaps.
        const auto n = (float) steps.size();
        for (size_t i = 0; i < steps.size(); ++i)
            steps[i]->setBounds ((int) std::floor ((float) i * (float) getWidth() / n), 0,
                                 (int) std::ceil ((float) getWidth() / n), getHeight());
    }

    std::vector<std::unique_ptr<CurveSequencerStep>> steps;
    CurveSequencerGrid grid;
};

gallery::Entry sequencer (const char* name, SampleSequencer::Options options)
{
    // The options are captured by copy, and the processor comes from the context each time the
    // entry is built.
    return { name, 640, 220, [=] (gallery::Context& c) { return std::make_unique<SampleSequencer> (c.getProcessor(), options); } };
}

gallery::Entry footer (const char* name, int shape, bool dimmed)
{
    // A footer on its own, with only its shape and dimming set.
    return { name, 40, 26, [=] (gallery::Context&) {
                auto f = std::make_unique<CurveSequencerStepFooter>();
                f->curve = shape;
                f->dimmed = dimmed;
                return f;
            } };
}

gallery::Registrar sequencers { "curve sequencer", {
                                                       sequencer ("shapes 0-4 repeating, default grid", {}),
                                                       sequencer ("editor grid, centre 0.5", { 0.0f, -1, false, true }),
                                                       sequencer ("randomness 0.3", { 0.3f, -1, false, false }),
                                                       sequencer ("playhead in step 6", { 0.0f, 6, false, false }),
                                                       sequencer ("dimmed, playing", { 0.2f, 6, true, false }),
                                                       footer ("footer hold", 0, false),
                                                       footer ("footer ramp", 1, false),
                                                       footer ("footer rise", 2, false),
                                                       footer ("footer fall", 3, false),
                                                       footer ("footer smooth", 4, false),
                                                       footer ("footer smooth dimmed", 4, true),
                                                   } };
} // namespace
