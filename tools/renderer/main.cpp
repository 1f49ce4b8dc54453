// SPDX-License-Identifier: GPL-3.0-or-later
// dk-render: processes a sound file through a built plug-in, loaded as a JUCE-based
// host loads it, and writes every output bus to its own 32-bit float WAV file, lined up
// with the input (the plug-in's latency is taken off the front).
#include "InputFile.h"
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
#include <unistd.h>
#include <vector>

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

/** How far a long run has come, on one line that rewrites itself, for a person watching it:
    only when standard error is a terminal, and a few times a second at most. */
class Progress
{
public:
    /** Shows the line, unless another was shown less than a quarter of a second ago; a new
        stage of the work shows at once. */
    void show (const juce::String& line, bool newStage = false)
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (! onTerminal || (! newStage && now - lastShown < 250.0))
            return;
        lastShown = now;
        // Padded over the longer line it replaces.
        std::cerr << "\r" << line.paddedRight (' ', width) << std::flush;
        width = juce::jmax (width, line.length());
    }

    /** Clears the line, so that the next message starts on an empty one. */
    void clear()
    {
        if (width > 0)
            std::cerr << "\r" << std::string ((size_t) width, ' ') << "\r" << std::flush;
        width = 0;
    }

private:
    const bool onTerminal = ::isatty (STDERR_FILENO) == 1;
    double lastShown = juce::Time::getMillisecondCounterHiRes();
    int width = 0;
};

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

    auto reader = InputFile::open (options.input, error);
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

    // Every check that can fail comes before the folder is made: a run stopped by a mistyped
    // value leaves nothing behind.
    const auto folderError = [&options] (const juce::String& reason) {
        return fail (flagError ("--out-dir", options.outDir.getFullPathName(), reason, "a folder the renderer can write in"),
                     badRequest);
    };
    if (! OutputFolder::check (options.outDir, error))
        return folderError (error);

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

    if (! OutputFolder::create (options.outDir, error))
        return folderError (error);
    const auto marker = OutputFolder::readMarker (options.outDir);
    const auto markerPath = options.outDir.getChildFile (OutputFolder::markerName).getFullPathName();
    if (! marker.usable)
        std::cerr << "dk-render: ignored " << markerPath << ": " << marker.problem
                  << "; no earlier file is removed, and this run's files are not listed for a later run\n";

    // Reading a long input and making room for every output take a while of their own.
    Progress progress;
    const auto total = seconds ((double) wanted / sampleRate);
    progress.show ("dk-render: rendered " + seconds (0.0) + " of " + total, true);

    juce::AudioBuffer<float> input (2, inputLength);
    reader->read (&input, 0, inputLength, 0, true, true);
    if (reader->numChannels == 1)
        input.copyFrom (1, 0, input, 0, 0, inputLength);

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
        progress.show ("dk-render: rendered " + seconds ((double) juce::jmin (pos, wanted) / sampleRate) + " of " + total);
    }

    plugin->releaseResources();

    juce::WavAudioFormat wav;
    juce::StringArray report;
    std::vector<OutputFolder::WrittenFile> written;
    int channel = 0;
    for (int b = 0; b < plugin->getBusCount (false); ++b)
    {
        auto* bus = plugin->getBus (false, b);
        const int channels = bus->getNumberOfChannels();
        const auto file = options.outDir.getChildFile (busFiles[b]);
        const auto cannotWrite = [&progress] (const juce::File& f) {
            progress.clear();
            return fail ("cannot write " + f.getFullPathName(), failed);
        };
        progress.show ("dk-render: writing file " + juce::String (b + 1) + " of " + juce::String (busFiles.size()), b == 0);
        // Written beside it, then moved over it: a file stream appends to what is there, and
        // a failed run leaves an earlier file whole.
        juce::TemporaryFile temporary (file);
        std::unique_ptr<juce::OutputStream> stream (temporary.getFile().createOutputStream());
        // 32-bit float keeps a sum above full scale as it is, for the listener to turn down.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            stream != nullptr ? wav.createWriterFor (stream.get(), sampleRate, (unsigned int) juce::jmax (1, channels), 32, {}, 0)
                              : nullptr);
        if (writer == nullptr)
            return cannotWrite (file);
        stream.release();
        juce::AudioBuffer<float> busAudio (juce::jmax (1, channels), wanted);
        busAudio.clear();
        for (int ch = 0; ch < channels; ++ch)
            busAudio.copyFrom (ch, 0, output, channel + ch, latency, wanted);
        if (! writer->writeFromAudioSampleBuffer (busAudio, 0, wanted))
            return cannotWrite (file);
        writer.reset(); // completes the header
        if (! temporary.overwriteTargetFileWithTemporary())
            return cannotWrite (file);
        channel += channels;
        if (const auto identity = OutputFolder::identify (options.outDir, busFiles[b]))
            written.push_back (*identity);
        progress.clear();
        std::cout << file.getFullPathName() << "\n"
                  << std::flush;

        const float peak = peakOf (busAudio);
        report.add ("  " + bus->getName().paddedRight (' ', 16)
                    + (peak > 0.0f ? "peak " + juce::String (juce::Decibels::gainToDecibels (peak, -200.0f), 1) + " dBFS"
                                         + (peak > 1.0f ? " (above full scale; the float file keeps it)" : "")
                                   : juce::String ("silent")));
    }
    progress.clear();

    for (const auto& file : OutputFolder::leftFromEarlierRun (options.outDir, marker, busFiles, options.input))
        if (file.deleteFile())
            std::cerr << "dk-render: removed " << file.getFullPathName() << ", a bus file of an earlier run that this run does not write\n";
    if (marker.usable && ! OutputFolder::writeMarker (options.outDir, written))
        std::cerr << "dk-render: could not list the files written in " << markerPath << "; a later run leaves them in place\n";

    std::cerr << "dk-render: " << plugin->getBusCount (false) << " files, 32-bit float WAV, " << seconds ((double) wanted / sampleRate)
              << " each (" << seconds (inputSeconds) << " of input and " << seconds (options.tail) << " of tail)\n"
              << "dk-render: latency " << latency << " samples"
              << (latencyAfterFirstBlock ? " (reported after the first block)" : "")
              << (latency > 0 ? ", taken off the front of every output, so each lines up with the input\n" : "\n")
              << "dk-render: levels\n"
              << report.joinIntoString ("\n") << "\n";
    return 0;
}
