// dk-render: processes a sound file through a built plug-in, loaded as a JUCE-based
// host loads it, and writes every output bus to its own WAV file.
#include "PluginHost.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace
{
struct NoteEvent
{
    int note = 60;
    double start = 0.0;
    double length = 1.0;
    int velocity = 100;
};

int usage()
{
    std::cerr << "usage: dk-render --plugin <file.vst3|lv2 bundle> --input <in.wav> --out-dir <dir>\n"
                 "                 [--block <samples>] [--param <id>=<normalised 0..1>]...\n"
                 "                 [--param-text <id>=<text>]... [--note <note>:<start s>:<length s>[:<velocity>]]...\n"
                 "                 [--tail <seconds>]\n";
    return 2;
}

juce::String busFileName (int index, const juce::String& busName)
{
    return juce::String (index).paddedLeft ('0', 2) + "-" + busName.replaceCharacter (' ', '_') + ".wav";
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    juce::File pluginPath, inputFile, outDir;
    int blockSize = 512;
    double tail = 0.5;
    juce::StringPairArray params, textParams;
    std::vector<NoteEvent> notes;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const bool hasValue = i + 1 < argc;
        if (! hasValue)
            return usage();
        const juce::String value (argv[++i]);
        const auto cwd = juce::File::getCurrentWorkingDirectory();

        if (arg == "--plugin")
            pluginPath = cwd.getChildFile (value);
        else if (arg == "--input")
            inputFile = cwd.getChildFile (value);
        else if (arg == "--out-dir")
            outDir = cwd.getChildFile (value);
        else if (arg == "--block")
            blockSize = juce::jlimit (1, 65536, value.getIntValue());
        else if (arg == "--tail")
            tail = juce::jmax (0.0, value.getDoubleValue());
        else if (arg == "--param")
            params.set (value.upToFirstOccurrenceOf ("=", false, false), value.fromFirstOccurrenceOf ("=", false, false));
        else if (arg == "--param-text")
            textParams.set (value.upToFirstOccurrenceOf ("=", false, false), value.fromFirstOccurrenceOf ("=", false, false));
        else if (arg == "--note")
        {
            auto parts = juce::StringArray::fromTokens (value, ":", "");
            if (parts.size() < 3)
                return usage();
            notes.push_back ({ parts[0].getIntValue(), parts[1].getDoubleValue(), parts[2].getDoubleValue(),
                               parts.size() > 3 ? parts[3].getIntValue() : 100 });
        }
        else
            return usage();
    }

    if (pluginPath == juce::File() || inputFile == juce::File() || outDir == juce::File())
        return usage();

    juce::AudioFormatManager audioFormats;
    audioFormats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (audioFormats.createReaderFor (inputFile));
    if (reader == nullptr)
    {
        std::cerr << "cannot read " << inputFile.getFullPathName() << "\n";
        return 1;
    }

    const double sampleRate = reader->sampleRate;
    const int inputLength = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> input (2, inputLength);
    reader->read (&input, 0, inputLength, 0, true, true);
    if (reader->numChannels == 1)
        input.copyFrom (1, 0, input, 0, 0, inputLength);

    juce::String error;
    auto plugin = PluginHost::load (pluginPath, sampleRate, blockSize, error);
    if (plugin == nullptr)
    {
        std::cerr << "cannot load plug-in: " << error << "\n";
        return 1;
    }

    for (const auto& key : params.getAllKeys())
    {
        auto* parameter = PluginHost::findParameter (*plugin, key);
        if (parameter == nullptr)
        {
            std::cerr << "unknown parameter " << key << "\n";
            return 1;
        }
        parameter->setValueNotifyingHost (params[key].getFloatValue());
    }
    for (const auto& key : textParams.getAllKeys())
    {
        auto* parameter = PluginHost::findParameter (*plugin, key);
        if (parameter == nullptr)
        {
            std::cerr << "unknown parameter " << key << "\n";
            return 1;
        }
        parameter->setValueNotifyingHost (parameter->getValueForText (textParams[key]));
    }

    const int latency = plugin->getLatencySamples();
    const int totalLength = inputLength + latency + (int) (tail * sampleRate);
    const int numIn = plugin->getTotalNumInputChannels();
    const int numOut = plugin->getTotalNumOutputChannels();
    juce::AudioBuffer<float> block (juce::jmax (numIn, numOut), blockSize);
    juce::AudioBuffer<float> output (numOut, totalLength + blockSize);
    juce::MidiBuffer midi;

    for (int pos = 0; pos < totalLength; pos += blockSize)
    {
        const int n = juce::jmin (blockSize, totalLength - pos);
        block.setSize (block.getNumChannels(), n, false, false, true);
        block.clear();
        for (int ch = 0; ch < juce::jmin (2, numIn); ++ch)
            if (pos < inputLength)
                block.copyFrom (ch, 0, input, ch, pos, juce::jmin (n, inputLength - pos));

        midi.clear();
        for (const auto& note : notes)
        {
            const auto on = (int64_t) (note.start * sampleRate);
            const auto off = (int64_t) ((note.start + note.length) * sampleRate);
            if (on >= pos && on < pos + n)
                midi.addEvent (juce::MidiMessage::noteOn (1, note.note, (juce::uint8) note.velocity), (int) (on - pos));
            if (off >= pos && off < pos + n)
                midi.addEvent (juce::MidiMessage::noteOff (1, note.note), (int) (off - pos));
        }

        plugin->processBlock (block, midi);
        for (int ch = 0; ch < numOut; ++ch)
            output.copyFrom (ch, pos, block, ch, 0, n);
    }

    plugin->releaseResources();

    if (! outDir.createDirectory())
    {
        std::cerr << "cannot create " << outDir.getFullPathName() << "\n";
        return 1;
    }

    juce::WavAudioFormat wav;
    int channel = 0;
    for (int b = 0; b < plugin->getBusCount (false); ++b)
    {
        auto* bus = plugin->getBus (false, b);
        const int channels = bus->getNumberOfChannels();
        const auto file = outDir.getChildFile (busFileName (b, bus->getName()));
        file.deleteFile();
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
        std::unique_ptr<juce::AudioFormatWriter> writer (
            stream != nullptr ? wav.createWriterFor (stream.get(), sampleRate, (unsigned int) juce::jmax (1, channels), 24, {}, 0)
                              : nullptr);
        if (writer == nullptr)
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
        stream.release();
        juce::AudioBuffer<float> busAudio (juce::jmax (1, channels), totalLength);
        busAudio.clear();
        for (int ch = 0; ch < channels; ++ch)
            busAudio.copyFrom (ch, 0, output, channel + ch, 0, totalLength);
        writer->writeFromAudioSampleBuffer (busAudio, 0, totalLength);
        channel += channels;
        std::cout << file.getFullPathName() << "\n";
    }
    return 0;
}
