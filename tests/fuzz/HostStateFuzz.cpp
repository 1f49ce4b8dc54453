// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary host state blocks to the processor, as a damaged or foreign project would.
#include "core/processor/PitchProcessor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{
struct Instance
{
    Instance()
    {
        // Presets and settings go to a throw-away home, never the real one.
        const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("dk-fuzz-home");
        home.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv ("DORVIK_KALUNE_USER_DIR", home.getChildFile ("user").getFullPathName().toRawUTF8(), 1);
        processor = std::make_unique<PitchProcessor>();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<PitchProcessor> processor;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Instance instance;
    auto& processor = *instance.processor;

    // Half the inputs get a valid header, so the XML behind it is reached often.
    juce::MemoryBlock block;
    if (size > 0 && (data[0] & 1) != 0)
    {
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) size - 1);
        out.write (data + 1, size - 1);
    }
    else
    {
        block.append (data, size);
    }

    processor.setStateInformation (block.getData(), (int) block.getSize());
    for (auto* parameter : processor.getParameters())
        if (! std::isfinite (parameter->getValue()))
            __builtin_trap();

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    return 0;
}
