// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/processor/PitchProcessor.h"

#include "editor/PitchEditor.h"
#include "engine/KernelFactory.h"
#include "presets/FactoryArchive.h"

namespace
{
PresetManager* createPresetManager()
{
    // Ownership of the new manager and its parser passes to the processor, which resets the
    // manager when it is destroyed.
    const auto archive = getFactoryArchive();
    return new PresetManager ("ptprs", archive.data, archive.size, "Default", new PresetParser());
}
} // namespace

juce::AudioProcessor::BusesProperties PitchProcessor::createBuses()
{
    const auto stereo = juce::AudioChannelSet::stereo();
    // The order of the calls sets the bus indices. The main output must be output bus 0, because
    // the processor reads that bus when it prepares and renders.
    auto buses = BusesProperties().withInput ("Input", stereo, true).withOutput ("Main Output", stereo, true);
    for (int i = 1; i <= 4; ++i)
        buses = buses.withOutput ("Voice " + juce::String (i), stereo, true);
    for (int i = 1; i <= 8; ++i)
        buses = buses.withOutput ("MIDI Voice " + juce::String (i), stereo, true);
    // This gives fourteen stereo outputs (twenty-eight channels), all enabled by default.
    return buses.withOutput ("All MIDI Voices", stereo, true);
}

PitchProcessor::PitchProcessor()
    : EffectProcessor (createPitchKernel(), "dvrkkalune", createPresetManager(), createBuses())
{
    editorPageIndex = 2;
}

juce::AudioProcessorEditor* PitchProcessor::createEditor()
{
    // The host owns the returned editor.
    return new PitchEditor (*this);
}
