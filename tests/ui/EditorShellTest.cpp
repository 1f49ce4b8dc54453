// SPDX-License-Identifier: GPL-3.0-or-later
// Fences faults of the editor's life cycle: the kernel writing display values for an
// editor that is gone, a reopened editor forgetting its size, and an editor that cannot
// be drawn without a display.
#include "core/processor/PitchProcessor.h"

#include <gtest/gtest.h>

TEST (EditorShell, OpensAndClosesTheKernelsDisplayRoadAndKeepsItsSize)
{
    PitchProcessor processor;
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        ASSERT_NE (editor, nullptr);
        EXPECT_TRUE (processor.getKernel().editorOpen.load());
        EXPECT_TRUE (processor.editorSizeStored);
        EXPECT_EQ (processor.editorWidth, (float) editor->getWidth());
        EXPECT_EQ (processor.editorHeight, (float) editor->getHeight());

        // Drawn into an image: no display needed.
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        EXPECT_EQ (image.getWidth(), editor->getWidth());
        bool anyLit = false;
        for (int y = 0; y < image.getHeight() && ! anyLit; y += 2)
            for (int x = 0; x < image.getWidth() && ! anyLit; x += 2)
                anyLit = image.getPixelAt (x, y).getBrightness() > 0.5f;
        EXPECT_TRUE (anyLit) << "nothing visible was drawn";
    }
    EXPECT_FALSE (processor.getKernel().editorOpen.load());

    processor.editorWidth = 1200.0f;
    processor.editorHeight = 472.0f;
    std::unique_ptr<juce::AudioProcessorEditor> reopened (processor.createEditor());
    EXPECT_EQ (reopened->getWidth(), 1200);
    EXPECT_EQ (reopened->getHeight(), 472);
}
