// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

/** A MIDI note the renderer plays on channel 1, timed against the input file. */
struct RenderNote
{
    int note = 60;
    double start = 0.0;
    double length = 1.0;
    int velocity = 100;
};

/** What the command line asks of dk-render. Every value has been checked for its form;
    what depends on the plug-in or the input file (parameter ids and texts, preset names,
    note times against the file's length) is checked once those are loaded. */
struct RenderOptions
{
    juce::File plugin, input, outDir;
    /** A Standard MIDI File to play; empty for none. */
    juce::File midiFile;
    int blockSize = 512;
    double tail = 0.5;
    /** Which plug-in of an LV2 bundle that declares several; empty for the only one. */
    juce::String uri;
    juce::String preset;
    bool listParams = false;
    bool listPresets = false;
    bool help = false;
    /** id and value, in command-line order: a later setting of the same id wins. */
    std::vector<std::pair<juce::String, float>> params;
    std::vector<std::pair<juce::String, juce::String>> textParams;
    /** The --note values as given, for messages. */
    std::vector<std::pair<RenderNote, juce::String>> notes;
};

namespace RenderLimits
{
constexpr int maxBlockSize = 65536;
constexpr double maxTail = 600.0;
} // namespace RenderLimits

/** Reads the arguments (without the program name). On a wrong flag or value, returns false
    with a message that names the flag, the value given and what is accepted. */
bool parseRenderOptions (const juce::StringArray& args, const juce::File& workingDirectory, RenderOptions& options,
                         juce::String& error);

/** A message about one flag's value: the flag, the value as given, the problem and what the
    flag accepts. */
juce::String flagError (const juce::String& flag, const juce::String& value, const juce::String& problem,
                        const juce::String& accepted);

juce::String renderUsage();

/** Strict number readers: the whole text must be the number (no trailing letters). */
bool readWholeNumber (const juce::String& text, int& result);
bool readNumber (const juce::String& text, double& result);
