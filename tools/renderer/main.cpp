// SPDX-License-Identifier: GPL-3.0-or-later
// dk-render: processes a sound file through a built plug-in, loaded as a JUCE-based
// host loads it, and writes every output bus to its own 32-bit float WAV file, lined up
// with the input (the plug-in's latency is taken off the front).
#include "OutputFolder.h"
#include "ParameterText.h"
#include "PluginHost.h"
#include "PresetListing.h"
#include "PresetState.h"
#include "RenderOptions.h"
#include "RenderTimeline.h"
#include "presets/PresetFolders.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>

namespace juce
{
// JUCE's own step of the message loop; its public wrapper exists only with modal loops.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
/** Exit codes: 2 for anything wrong in what was asked, 1 when the work itself failed. */
constexpr int badRequest = 2;
constexpr int failed = 1;

int fail (const juce::String& message, int code)
{
    std::cerr << "dk-render: " << message << "\n";
    if (code == badRequest)
        std::cerr << "(dk-render --help shows the usage)\n";
    return code;
}

juce::String busFileName (int index, const juce::String& busName)
{
    return juce::String (index).paddedLeft ('0', 2) + "-" + busName.replaceCharacter (' ', '_') + ".wav";
}

juce::String seconds (double s)
{
    return juce::String (s, 2) + " s";
}

/** A missing file, a folder, an unreadable file and a format the renderer does not read are
    told apart. */
std::unique_ptr<juce::AudioFormatReader> openInput (const juce::File& file, juce::String& error)
{
    const auto path = file.getFullPathName();
    const juce::String accepted = "a WAV (.wav) or AIFF (.aif, .aiff) file";
    if (! file.exists())
    {
        error = flagError ("--input", path, "no such file", accepted);
        return nullptr;
    }
    if (file.isDirectory())
    {
        error = flagError ("--input", path, "a folder, not a file", accepted);
        return nullptr;
    }
    if (! file.hasReadAccess())
    {
        error = flagError ("--input", path, "the file cannot be read (no permission)", accepted);
        return nullptr;
    }
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
    {
        error = flagError ("--input", path, "not a sound file in a format the renderer reads, or damaged", accepted);
        return nullptr;
    }
    if (reader->numChannels > 2)
    {
        // The plug-in has one stereo input: further channels would be dropped without a word.
        error = flagError ("--input", path, "the file has " + juce::String (reader->numChannels) + " channels",
                           "a mono or stereo file (mix it down first, e.g. sox in.wav out.wav remix 1,3,5 2,4,6)");
        return nullptr;
    }
    if (reader->lengthInSamples <= 0 || reader->sampleRate <= 0.0)
    {
        error = flagError ("--input", path, "the file holds no audio", accepted);
        return nullptr;
    }
    if (reader->lengthInSamples > (1 << 30))
    {
        error = flagError ("--input", path, "the file is too long to render in one go", "files below 2^30 samples");
        return nullptr;
    }
    return reader;
}

/** The parameter, or an error that suggests the id with other capitals when there is one. */
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& flag,
                                              const juce::String& id, const juce::String& value, juce::String& error)
{
    if (auto* parameter = PluginHost::findParameter (plugin, id))
        return parameter;
    juce::String hint;
    for (auto* parameter : plugin.getParameters())
        if (ParameterText::idOf (*parameter).equalsIgnoreCase (id))
            hint = " (did you mean " + ParameterText::idOf (*parameter) + "?)";
    error = flagError (flag, value, "the plug-in has no parameter \"" + id + "\"" + hint,
                       "an id that dk-render --plugin <plug-in> --list-params prints");
    return nullptr;
}

/** Lets the host side of a VST3 hear of a latency the plug-in announced after a block: the
    news travels as messages between the plug-in's message thread and this one. */
int waitForReportedLatency (juce::AudioPluginInstance& plugin)
{
    const auto until = juce::Time::getMillisecondCounter() + 250;
    while (plugin.getLatencySamples() == 0 && juce::Time::getMillisecondCounter() < until)
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        juce::Thread::sleep (5);
    }
    return plugin.getLatencySamples();
}

/** The plug-in keeps its presets under a folder this variable may move; a relative path
    there would depend on where the host happens to run. */
bool checkUserFolderVariable (juce::String& error)
{
    const auto value = juce::SystemStats::getEnvironmentVariable (DK_USER_FOLDER_ENV, {}).trim();
    if (value.isEmpty() || juce::File::isAbsolutePath (value))
        return true;
    error = flagError (DK_USER_FOLDER_ENV, value, "a relative path", "an absolute path, or the variable unset");
    return false;
}

float peakOf (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = juce::jmax (peak, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));
    return peak;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    RenderOptions options;
    juce::String error;
    if (! parseRenderOptions (args, juce::File::getCurrentWorkingDirectory(), options, error))
        return fail (error, badRequest);
    if (options.help)
    {
        std::cout << renderUsage();
        return 0;
    }
    if (! checkUserFolderVariable (error))
        return fail (error, badRequest);

    // The renderer only reads the user's presets: listing them creates no folder. (The plug-in
    // it loads keeps its own folders, as in any host.)
    setUserFolderCreation (false);

    if (options.listPresets)
    {
        std::cout << PresetListing::describe();
        return 0;
    }

    if (options.listParams)
    {
        auto plugin = PluginHost::load (options.plugin, 48000.0, options.blockSize, error, options.uri);
        if (plugin == nullptr)
            return fail ("cannot load the plug-in: " + error, badRequest);
        for (auto* parameter : plugin->getParameters())
            if (ParameterText::isPluginParameter (*parameter))
                std::cout << ParameterText::describe (*parameter) << "\n";
        return 0;
    }

    auto reader = openInput (options.input, error);
    if (reader == nullptr)
        return fail (error, badRequest);
    const double sampleRate = reader->sampleRate;
    const int inputLength = (int) reader->lengthInSamples;
    const double inputSeconds = (double) inputLength / sampleRate;

    // Rendered: the input and the tail, lined up with the input.
    const int wanted = inputLength + (int) std::lround (options.tail * sampleRate);
    RenderTimeline timeline (sampleRate);
    for (const auto& [note, text] : options.notes)
    {
        if (note.start >= inputSeconds)
            return fail (flagError ("--note", text, "it starts at " + seconds (note.start) + ", after the input ends",
                                    "a start from 0 to below " + seconds (inputSeconds) + ", the input's length"),
                         badRequest);
        timeline.addNote (note, wanted - 1);
    }
    if (options.midiFile != juce::File() && ! timeline.readMidiFile (options.midiFile, error))
        return fail (error, badRequest);
    timeline.sortEvents();
    if (const int late = timeline.countEventsFrom (wanted); late > 0)
        std::cerr << "dk-render: " << late << " MIDI events from " << seconds ((double) wanted / sampleRate)
                  << " on are not played: the render ends there (the file's last event is at "
                  << seconds (timeline.secondsOfLastEvent()) << "; --tail lengthens the render)\n";

    // Found out before the work, not after it.
    if (! OutputFolder::prepare (options.outDir, error))
        return fail (flagError ("--out-dir", options.outDir.getFullPathName(), error, "a folder the renderer can write in"),
                     badRequest);

    juce::AudioBuffer<float> input (2, inputLength);
    reader->read (&input, 0, inputLength, 0, true, true);
    if (reader->numChannels == 1)
        input.copyFrom (1, 0, input, 0, 0, inputLength);

    auto plugin = PluginHost::load (options.plugin, sampleRate, options.blockSize, error, options.uri);
    if (plugin == nullptr)
        return fail ("cannot load the plug-in: " + error, badRequest);
    if (timeline.hasTransport())
        plugin->setPlayHead (&timeline);
    std::cerr << "dk-render: loaded " << plugin->getPluginDescription().pluginFormatName << " \"" << plugin->getName()
              << "\" from " << options.plugin.getFullPathName() << "\n";

    juce::StringArray busFiles;
    for (int b = 0; b < plugin->getBusCount (false); ++b)
        busFiles.add (busFileName (b, plugin->getBus (false, b)->getName()));
    // The input was read whole, but writing over it would still lose the user's file.
    for (const auto& name : busFiles)
        if (OutputFolder::isSameFile (options.outDir.getChildFile (name), options.input))
            return fail (flagError ("--out-dir", options.outDir.getFullPathName(),
                                    "the render would write over its input " + name, "another folder"),
                         badRequest);

    if (options.preset.isNotEmpty())
    {
        juce::String where;
        if (! PresetState::load (*plugin, options.preset, where, error))
            return fail (error, badRequest);
        std::cerr << "dk-render: loaded the " << where << "\n";
    }

    // Each parameter set on the command line, in order, for the values it ended with.
    juce::Array<juce::AudioProcessorParameter*> applied;
    for (const auto& [id, value] : options.params)
    {
        const auto given = id + "=" + juce::String (value);
        auto* parameter = findParameter (*plugin, "--param", id, given, error);
        if (parameter == nullptr)
            return fail (error, badRequest);
        parameter->setValueNotifyingHost (value);
        applied.addIfNotAlreadyThere (parameter);
    }
    for (const auto& [id, text] : options.textParams)
    {
        const auto given = id + "=" + text;
        auto* parameter = findParameter (*plugin, "--param-text", id, given, error);
        if (parameter == nullptr)
            return fail (error, badRequest);
        const auto result = ParameterText::read (*parameter, text);
        if (! result.accepted)
            return fail (flagError ("--param-text", given, "\"" + text + "\" is " + result.problem + " of " + id,
                                    result.acceptedTexts),
                         badRequest);
        parameter->setValueNotifyingHost (result.value);
        applied.addIfNotAlreadyThere (parameter);
    }
    if (! applied.isEmpty())
    {
        juce::StringArray values;
        for (auto* parameter : applied)
            values.add (ParameterText::idOf (*parameter) + "=" + ParameterText::textOf (*parameter, parameter->getValue()));
        std::cerr << "dk-render: set " << values.joinIntoString (", ") << "\n";
    }

    // The plug-in's latency is rendered on top and then taken off the front of every output.
    const int blockSize = options.blockSize;
    int latency = plugin->getLatencySamples();
    const int numIn = plugin->getTotalNumInputChannels();
    const int numOut = plugin->getTotalNumOutputChannels();
    juce::AudioBuffer<float> block (juce::jmax (numIn, numOut), blockSize);
    juce::AudioBuffer<float> output (numOut, wanted + latency + blockSize);
    juce::MidiBuffer midi;
    bool latencyAfterFirstBlock = false;

    for (int pos = 0; pos < wanted + latency;)
    {
        const int n = timeline.blockLengthFrom (pos, juce::jmin (blockSize, wanted + latency - pos));
        block.setSize (block.getNumChannels(), n, false, false, true);
        block.clear();
        for (int ch = 0; ch < juce::jmin (2, numIn); ++ch)
            if (pos < inputLength)
                block.copyFrom (ch, 0, input, ch, pos, juce::jmin (n, inputLength - pos));

        midi.clear();
        timeline.addEventsOfBlock (midi, pos, n);
        timeline.setPlayPosition (pos);

        plugin->processBlock (block, midi);
        for (int ch = 0; ch < numOut; ++ch)
            output.copyFrom (ch, pos, block, ch, 0, n);

        // A plug-in that announces its latency only once it runs: read it after the first block.
        if (pos == 0 && latency == 0)
        {
            latency = plugin->getPluginDescription().pluginFormatName == "VST3" ? waitForReportedLatency (*plugin)
                                                                                : plugin->getLatencySamples();
            latencyAfterFirstBlock = latency > 0;
            output.setSize (numOut, wanted + latency + blockSize, true, true);
        }
        pos += n;
    }

    plugin->releaseResources();

    juce::WavAudioFormat wav;
    juce::StringArray report;
    int channel = 0;
    for (int b = 0; b < plugin->getBusCount (false); ++b)
    {
        auto* bus = plugin->getBus (false, b);
        const int channels = bus->getNumberOfChannels();
        const auto file = options.outDir.getChildFile (busFiles[b]);
        // Written beside it, then moved over it: a file stream appends to what is there, and
        // a failed run leaves an earlier file whole.
        juce::TemporaryFile temporary (file);
        std::unique_ptr<juce::OutputStream> stream (temporary.getFile().createOutputStream());
        // 32-bit float keeps a sum above full scale as it is, for the listener to turn down.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            stream != nullptr ? wav.createWriterFor (stream.get(), sampleRate, (unsigned int) juce::jmax (1, channels), 32, {}, 0)
                              : nullptr);
        if (writer == nullptr)
            return fail ("cannot write " + file.getFullPathName(), failed);
        stream.release();
        juce::AudioBuffer<float> busAudio (juce::jmax (1, channels), wanted);
        busAudio.clear();
        for (int ch = 0; ch < channels; ++ch)
            busAudio.copyFrom (ch, 0, output, channel + ch, latency, wanted);
        if (! writer->writeFromAudioSampleBuffer (busAudio, 0, wanted))
            return fail ("cannot write " + file.getFullPathName(), failed);
        writer.reset(); // completes the header
        if (! temporary.overwriteTargetFileWithTemporary())
            return fail ("cannot write " + file.getFullPathName(), failed);
        channel += channels;
        std::cout << file.getFullPathName() << "\n";

        const float peak = peakOf (busAudio);
        report.add ("  " + bus->getName().paddedRight (' ', 16)
                    + (peak > 0.0f ? "peak " + juce::String (juce::Decibels::gainToDecibels (peak, -200.0f), 1) + " dBFS"
                                         + (peak > 1.0f ? " (above full scale; the float file keeps it)" : "")
                                   : juce::String ("silent")));
    }
    std::cout << std::flush;

    for (const auto& file : OutputFolder::leftFromEarlierRun (options.outDir, busFiles, options.input))
        if (file.deleteFile())
            std::cerr << "dk-render: removed " << file.getFullPathName() << ", a bus file of an earlier run that this run does not write\n";
    if (! OutputFolder::writeMarker (options.outDir, busFiles))
        std::cerr << "dk-render: could not list the files written in " << options.outDir.getChildFile (OutputFolder::markerName).getFullPathName()
                  << "; a later run leaves them in place\n";

    std::cerr << "dk-render: " << plugin->getBusCount (false) << " files, 32-bit float WAV, " << seconds ((double) wanted / sampleRate)
              << " each (" << seconds (inputSeconds) << " of input and " << seconds (options.tail) << " of tail)\n"
              << "dk-render: latency " << latency << " samples"
              << (latencyAfterFirstBlock ? " (reported after the first block)" : "")
              << (latency > 0 ? ", taken off the front of every output, so each lines up with the input\n" : "\n")
              << "dk-render: levels\n"
              << report.joinIntoString ("\n") << "\n";
    return 0;
}
