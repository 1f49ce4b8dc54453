// SPDX-License-Identifier: GPL-3.0-or-later
// dk-juce-host-bench: built plug-ins loaded as a JUCE-based host loads them (the renderer's
// loader: VST3 bundles and LV2 bundle folders), each running the same sound file looped in
// fixed blocks, in turns within one process so the machine's load falls on all alike.
// Prints each plug-in's thread CPU time per second of audio, the best of several turns.
//
// Under callgrind, --toggle-collect=dk_process_blocks counts only the plug-ins' blocks.
#include "PluginHost.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <ctime>
#include <iostream>
#include <vector>

namespace
{
// One plug-in under test: the bundle path and optional LV2 URI from its --plugin argument, the
// loaded instance, a buffer it processes in place, its read position in the looped input (kept
// between calls so each turn carries on where the last stopped), and its lowest cost so far, with
// -1 meaning no timed turn yet.
struct Hosted
{
    juce::String path, uri;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioBuffer<float> buffer;
    int position = 0;
    double best = -1.0;
};

// CPU time of the calling thread rather than wall time, so time the thread spends waiting while
// other processes run is left out.
double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

// Returns 2 so main can pass it straight back as the exit status.
int usage()
{
    std::cerr << "usage: dk-juce-host-bench --input <file.wav> --plugin <bundle>[@<LV2 URI>] [--plugin ...]\n"
                 "                          [--block <samples>] [--seconds <audio s>] [--runs <n>]\n"
                 "  Each plug-in runs the input (looped, first channel, at the file's rate) in fixed blocks,\n"
                 "  in turns; prints thread CPU seconds per audio second, the best of --runs turns (default 3).\n";
    return 2;
}
} // namespace

// Not inlined, so callgrind can count exactly the plug-in's blocks.
__attribute__ ((noinline)) void dk_process_blocks (Hosted& hosted, const float* input, int inputLength, int block, int numBlocks)
{
    juce::MidiBuffer midi;
    auto& buffer = hosted.buffer;
    const int numIn = hosted.instance->getTotalNumInputChannels();
    for (int b = 0; b < numBlocks; ++b)
    {
        // Rewinds when the next block would run past the end, so a tail shorter than a block is
        // never played: with 1000 samples and a block of 64, blocks start at 0 to 896, then 960 +
        // 64 > 1000 sends the next one back to 0, skipping 40 samples.
        if (hosted.position + block > inputLength)
            hosted.position = 0;
        // Every input channel gets the same mono samples, overwriting whatever the plug-in wrote
        // there in the previous block.
        for (int c = 0; c < numIn; ++c)
            buffer.copyFrom (c, 0, input + hosted.position, block);
        hosted.instance->processBlock (buffer, midi);
        // The plug-in may leave events in the buffer; clearing it keeps every block's MIDI input
        // empty.
        midi.clear();
        hosted.position += block;
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    juce::File inputFile;
    std::vector<Hosted> plugins;
    int block = 64;
    double seconds = 30.0;
    int runs = 3;
    // Arguments are read as flag/value pairs; a flag left without a value ends the loop and makes
    // argc even, which the check below rejects.
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String flag (argv[i]), value = juce::String::fromUTF8 (argv[i + 1]);
        if (flag == "--input")
            inputFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (flag == "--plugin")
        {
            Hosted hosted;
            // The part before '@' is the bundle; the part after it becomes the URI, which is empty
            // when there is no '@'.
            hosted.path = value.upToFirstOccurrenceOf ("@", false, false);
            hosted.uri = value.fromFirstOccurrenceOf ("@", false, false);
            plugins.push_back (std::move (hosted));
        }
        else if (flag == "--block")
            block = value.getIntValue();
        else if (flag == "--seconds")
            seconds = value.getDoubleValue();
        else if (flag == "--runs")
            runs = value.getIntValue();
        else
            return usage();
    }
    if (argc % 2 == 0 || plugins.empty() || block < 1 || block > 65536 || seconds <= 0.0 || runs < 1)
        return usage();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (inputFile));
    // Each block copies a whole block from the file, so a file shorter than one block is refused.
    if (reader == nullptr || reader->lengthInSamples < block)
    {
        std::cerr << "dk-juce-host-bench: cannot read " << inputFile.getFullPathName() << " as a sound file of a block or more\n";
        return 2;
    }
    const double rate = reader->sampleRate;
    const int inputLength = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> input (1, inputLength);
    reader->read (&input, 0, inputLength, 0, true, false);

    for (auto& hosted : plugins)
    {
        juce::String error;
        const auto path = juce::File::getCurrentWorkingDirectory().getChildFile (hosted.path);
        hosted.instance = PluginHost::load (path, rate, block, error, hosted.uri);
        if (hosted.instance == nullptr)
        {
            std::cerr << "dk-juce-host-bench: cannot load " << path.getFullPathName() << ": " << error << "\n";
            return 1;
        }
        // Sized to the larger channel count because processBlock reads and writes the same buffer,
        // with exactly one block of frames.
        const int channels = std::max (hosted.instance->getTotalNumInputChannels(), hosted.instance->getTotalNumOutputChannels());
        hosted.buffer.setSize (channels, block);
        hosted.buffer.clear();
        // One second first, so start-up work (tables, first-block paths) is not counted.
        dk_process_blocks (hosted, input.getReadPointer (0), inputLength, block, (int) (rate / block));
    }

    // Truncated to whole blocks; the cost below divides by the audio those blocks actually hold.
    // For example, 1 s at 44100 Hz with block 1000 gives 44 blocks, about 0.998 s.
    const int numBlocks = (int) (seconds * rate / block);
    // Turns go round all plug-ins before repeating, so a change in the machine's load falls on
    // each of them, and only each plug-in's lowest cost is kept.
    for (int run = 0; run < runs; ++run)
        for (auto& hosted : plugins)
        {
            const double start = threadSeconds();
            dk_process_blocks (hosted, input.getReadPointer (0), inputLength, block, numBlocks);
            // CPU seconds per audio second: 0.3 s of CPU for 30 s of audio gives 0.01.
            const double cost = (threadSeconds() - start) / ((double) numBlocks * block / rate);
            if (hosted.best < 0.0 || cost < hosted.best)
                hosted.best = cost;
        }

    for (auto& hosted : plugins)
    {
        std::cout << hosted.instance->getPluginDescription().pluginFormatName << " " << hosted.instance->getName() << " block "
                  << block << ": " << juce::String (hosted.best, 5) << " CPU s per audio s (best of " << runs << "; "
                  << hosted.instance->getTotalNumInputChannels() << " in, " << hosted.instance->getTotalNumOutputChannels()
                  << " out, " << rate << " Hz)\n";
        hosted.instance->releaseResources();
    }
    return 0;
}
