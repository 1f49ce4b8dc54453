// SPDX-License-Identifier: GPL-3.0-or-later
#include "RenderOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace
{
// The note form quoted in every --note message.
const char* const noteForm = "<note 0..127>:<start s>:<length s>[:<velocity 1..127>], e.g. 64:1.0:2.0";

/** Flags that take one value and may be given once. */
const juce::StringArray singleFlags { "--plugin", "--uri", "--input", "--out-dir", "--midi", "--block", "--tail", "--preset" };
/** Flags that take one value and may be repeated. */
const juce::StringArray repeatedFlags { "--param", "--param-text", "--note" };
/** Flags without a value. */
const juce::StringArray switches { "--list-params", "--list-presets", "--help" };

// Lists the flags for the unknown-flag message: single, then repeated, then switches. "-h" is
// accepted by the parser but is not listed here.
juce::String allFlags()
{
    juce::StringArray all;
    all.addArray (singleFlags);
    all.addArray (repeatedFlags);
    all.addArray (switches);
    return all.joinIntoString (", ");
}

// Splits at the first '=', so the setting may itself hold '='; for example "Mix=a=b" gives the id
// "Mix" and the setting "a=b". The id is trimmed, but the setting is kept exactly as given. A
// value with no '=' or one that starts with '=' is refused.
bool splitSetting (const juce::String& flag, const juce::String& value, const juce::String& accepted,
                   juce::String& id, juce::String& setting, juce::String& error)
{
    if (! value.containsChar ('=') || value.startsWithChar ('='))
    {
        error = flagError (flag, value, "no <id>=<value> pair", accepted);
        return false;
    }
    id = value.upToFirstOccurrenceOf ("=", false, false).trim();
    setting = value.fromFirstOccurrenceOf ("=", false, false);
    return true;
}

bool parseNote (const juce::String& value, RenderNote& note, juce::String& error)
{
    // For example, "64:1.0:2.0" gives three parts and velocity 100, and "64:1.0:2.0:90" gives
    // velocity 90. Two fields or five are refused.
    const auto parts = juce::StringArray::fromTokens (value, ":", "");
    if (parts.size() < 3 || parts.size() > 4)
    {
        error = flagError ("--note", value, "not three or four fields separated by ':'", noteForm);
        return false;
    }
    if (! readWholeNumber (parts[0], note.note) || note.note < 0 || note.note > 127)
    {
        error = flagError ("--note", value, "the note \"" + parts[0] + "\" is not a MIDI note number",
                           "a whole number from 0 to 127 (60 is middle C); the form is " + juce::String (noteForm));
        return false;
    }
    if (! readNumber (parts[1], note.start) || note.start < 0.0)
    {
        error = flagError ("--note", value, "the start \"" + parts[1] + "\" is not a time in seconds",
                           "a number of seconds from 0 on; the form is " + juce::String (noteForm));
        return false;
    }
    // The length must be above zero, so the note-off always comes after the note-on before the
    // timeline clamps it to the end.
    if (! readNumber (parts[2], note.length) || note.length <= 0.0)
    {
        error = flagError ("--note", value, "the length \"" + parts[2] + "\" is not a time in seconds",
                           "a number of seconds above 0; the form is " + juce::String (noteForm));
        return false;
    }
    // The default is set before the optional field is read, so a three-field note always gets 100.
    note.velocity = 100;
    if (parts.size() == 4 && (! readWholeNumber (parts[3], note.velocity) || note.velocity < 1 || note.velocity > 127))
    {
        error = flagError ("--note", value, "the velocity \"" + parts[3] + "\" is not a MIDI velocity",
                           "a whole number from 1 to 127; the form is " + juce::String (noteForm));
        return false;
    }
    return true;
}
} // namespace

// For example, ("--block", "0", "not a block size", "…") gives: --block "0": not a block size;
// accepted: …
juce::String flagError (const juce::String& flag, const juce::String& value, const juce::String& problem,
                        const juce::String& accepted)
{
    return flag + " \"" + value + "\": " + problem + "; accepted: " + accepted;
}

// After trimming, this accepts one optional sign followed by 1 to 9 digits. The 9-digit cap keeps
// the value within int range (at most 999,999,999) before getIntValue converts it. "", "+", "1.5"
// and "12a" are refused, and "-7" gives -7.
bool readWholeNumber (const juce::String& text, int& result)
{
    const auto trimmed = text.trim();
    const auto digits = trimmed.startsWithChar ('-') || trimmed.startsWithChar ('+') ? trimmed.substring (1) : trimmed;
    if (digits.isEmpty() || ! digits.containsOnly ("0123456789") || digits.length() > 9)
        return false;
    result = trimmed.getIntValue();
    return true;
}

// A character filter runs first, so "inf", "nan" and hexadecimal text never reach strtod. strtod
// must then use the whole text: "1e" stops after "1" and is refused. errno catches values out of
// range such as "1e400", and isfinite rules out infinities.
bool readNumber (const juce::String& text, double& result)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789+-.eE"))
        return false;
    // After the filter the text is ASCII only, so the UTF-8 byte count equals its length and the
    // end pointer check is exact.
    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod (utf8.c_str(), &end);
    if (end != utf8.c_str() + utf8.size() || errno != 0 || ! std::isfinite (value))
        return false;
    result = value;
    return true;
}

// The ranges in this text are written out as literals (block 1..65536), so a change to
// RenderLimits needs the text changed as well.
juce::String renderUsage()
{
    return "usage: dk-render --plugin <file.vst3 | bundle.lv2> [--uri <LV2 plug-in URI>] --input <in.wav | in.aiff>\n"
           "                 --out-dir <dir> [--preset <name>] [--param <id>=<normalised 0..1>]... [--param-text <id>=<text>]...\n"
           "                 [--note <note>:<start s>:<length s>[:<velocity>]]... [--midi <file.mid>]\n"
           "                 [--block <samples>] [--tail <seconds>]\n"
           "       dk-render --plugin <file.vst3 | bundle.lv2> [--uri <LV2 plug-in URI>] --list-params\n"
           "       dk-render --list-presets\n"
           "\n"
           "  --plugin        a .vst3 bundle, or an LV2 bundle folder (--uri picks one of several plug-ins)\n"
           "  --input         a mono or stereo WAV or AIFF file, at any sample rate (the plug-in runs at it);\n"
           "                  convert FLAC, Ogg, MP3 and M4A files to WAV first\n"
           "  --out-dir       the folder for one 32-bit float WAV per output bus (NN-<bus>.wav), created when\n"
           "                  missing; it removes only the bus files an earlier run wrote there and listed\n"
           "                  in its marker (.dk-render-files), while each is still the file it wrote,\n"
           "                  naming each, and never the input\n"
           "  --preset        a factory or user preset by name, any capitals (VST3 only); --list-presets lists them\n"
           "  --param         a parameter's normalised value; --param-text its value as the plug-in writes it\n"
           "                  (--list-params lists the ids, ranges and values)\n"
           "  --note          a note on MIDI channel 1, timed against the input (velocity 1..127, default 100)\n"
           "  --midi          a Standard MIDI File: every channel message at its own sample, and the file's tempo\n"
           "                  map as the host's tempo, time signature and position (playing)\n"
           "  --block         the block size, 1..65536 samples (default 512)\n"
           "  --tail          seconds rendered after the input ends (default 0.5)\n"
           "\n"
           "Exit codes: 0 done, 2 a wrong flag or value (the message names it), 1 the work itself failed.\n";
}

// Reads the arguments in one pass. Switches take no value and may repeat; every other known flag
// takes the next argument as its value, even one that starts with "--". A single flag given twice
// is refused, and repeated flags add up in order. Afterwards the required flags depend on the
// mode: --help and --list-presets need none, --list-params needs only --plugin, and a render needs
// --plugin, --input and --out-dir.
bool parseRenderOptions (const juce::StringArray& args, const juce::File& workingDirectory, RenderOptions& options,
                         juce::String& error)
{
    // The single-value flags already given, so a second occurrence can be refused.
    juce::StringArray seen;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& flag = args[i];
        if (flag == "--help" || flag == "-h")
        {
            options.help = true;
            continue;
        }
        if (flag == "--list-params" || flag == "--list-presets")
        {
            (flag == "--list-params" ? options.listParams : options.listPresets) = true;
            continue;
        }
        if (! singleFlags.contains (flag) && ! repeatedFlags.contains (flag))
        {
            error = "unknown flag \"" + flag + "\"; accepted: " + allFlags();
            return false;
        }
        if (i + 1 >= args.size())
        {
            error = flag + " needs a value; see --help";
            return false;
        }
        // ++i consumes the value so the loop does not read it as a flag; for example "--preset
        // --help" sets preset to "--help".
        const auto& value = args[++i];
        if (singleFlags.contains (flag))
        {
            if (seen.contains (flag))
            {
                error = flagError (flag, value, "given a second time", "the flag once");
                return false;
            }
            seen.add (flag);
        }

        // Paths are resolved against workingDirectory, and getChildFile keeps an absolute value as
        // it is. Only an empty path is refused here; this function does not check whether the file
        // exists.
        if (flag == "--plugin" || flag == "--input" || flag == "--out-dir" || flag == "--midi")
        {
            if (value.trim().isEmpty())
            {
                error = flagError (flag, value, "an empty path", "a path");
                return false;
            }
            const auto file = workingDirectory.getChildFile (value);
            (flag == "--plugin" ? options.plugin : flag == "--input" ? options.input
                                               : flag == "--midi"    ? options.midiFile
                                                                     : options.outDir) = file;
        }
        else if (flag == "--block")
        {
            // readWholeNumber stores the number before the range test, so a refused value can be
            // left in blockSize; the parse still returns false.
            if (! readWholeNumber (value, options.blockSize) || options.blockSize < 1
                || options.blockSize > RenderLimits::maxBlockSize)
            {
                error = flagError (flag, value, "not a block size",
                                   "a whole number of samples from 1 to " + juce::String (RenderLimits::maxBlockSize));
                return false;
            }
        }
        else if (flag == "--tail")
        {
            // The tail is checked against the same limits as the block, from 0 to
            // RenderLimits::maxTail seconds inclusive.
            if (! readNumber (value, options.tail) || options.tail < 0.0 || options.tail > RenderLimits::maxTail)
            {
                error = flagError (flag, value, "not a tail length",
                                   "a number of seconds from 0 to " + juce::String (RenderLimits::maxTail, 0));
                return false;
            }
        }
        else if (flag == "--uri")
        {
            if (value.trim().isEmpty())
            {
                error = flagError (flag, value, "an empty URI", "the URI of one of the plug-ins the LV2 bundle declares");
                return false;
            }
            options.uri = value.trim();
        }
        else if (flag == "--preset")
        {
            if (value.trim().isEmpty())
            {
                error = flagError (flag, value, "an empty name", "the name of a factory or user preset");
                return false;
            }
            options.preset = value.trim();
        }
        else if (flag == "--param")
        {
            // For example, "Voice1Pitch=0.5" stores ("Voice1Pitch", 0.5f). The range is checked on
            // the double before it is narrowed to float.
            const juce::String accepted = "<id>=<normalised value from 0 to 1>, e.g. Voice1Pitch=0.5";
            juce::String id, setting;
            if (! splitSetting (flag, value, accepted, id, setting, error))
                return false;
            double normalised = 0.0;
            if (! readNumber (setting, normalised) || normalised < 0.0 || normalised > 1.0)
            {
                error = flagError (flag, value, "\"" + setting + "\" is not a normalised value", accepted);
                return false;
            }
            options.params.emplace_back (id, (float) normalised);
        }
        else if (flag == "--param-text")
        {
            juce::String id, setting;
            if (! splitSetting (flag, value, "<id>=<value as the plug-in writes it>, e.g. Voice1State=On", id, setting, error))
                return false;
            // The text is stored untrimmed, exactly as it follows the first '='.
            options.textParams.emplace_back (id, setting);
        }
        else if (flag == "--note")
        {
            RenderNote note;
            if (! parseNote (value, note, error))
                return false;
            // The raw text is kept next to the parsed note so later messages can quote it.
            options.notes.emplace_back (note, value);
        }
    }

    if (options.help || options.listPresets)
        return true;
    if (options.plugin == juce::File())
    {
        error = "--plugin is missing: the plug-in to load (a .vst3 bundle or an LV2 bundle folder)";
        return false;
    }
    // This is decided by the file extension alone; an LV2 bundle folder has no "vst3" extension.
    if (options.uri.isNotEmpty() && options.plugin.hasFileExtension ("vst3"))
    {
        error = flagError ("--uri", options.uri, "a VST3 bundle holds one plug-in", "--uri with an LV2 bundle only");
        return false;
    }
    // Listing parameters loads only the plug-in, so --input and --out-dir are not needed.
    if (options.listParams)
        return true;
    if (options.input == juce::File())
    {
        error = "--input is missing: the sound file to process (WAV or AIFF)";
        return false;
    }
    if (options.outDir == juce::File())
    {
        error = "--out-dir is missing: the folder the output WAV files are written to";
        return false;
    }
    return true;
}
