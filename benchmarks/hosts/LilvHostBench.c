// SPDX-License-Identifier: GPL-3.0-or-later
/* dk-lilv-bench: the smallest LV2 host that can run a JUCE LV2 as well as a plain one.
 *
 * Loads one bundle with lilv, connects every port (audio, control at its default, atom
 * sequences, CV), and runs a sound file looped through it in fixed blocks, with no GUI.
 * Prints the thread CPU time spent per second of audio, the best of several runs (this
 * machine is shared: the best run is the one least disturbed). The work between two
 * runs of the plug-in is a pointer move per audio port, so what is counted is the
 * plug-in's own work, its wrapper's included.
 *
 * Under callgrind, --toggle-collect=dk_run_block counts only the plug-in's blocks.
 *
 * --set and --note hand a fresh instance its patch as a host would: the parameters as
 * patch:Set messages and the held notes as MIDI note-ons, all in its first block.
 *
 * JUCE's LV2 wrapper refuses to start without the URID map, the options feature (with the
 * maximum block length) and bounded block lengths, and always declares an atom sequence
 * input; all are given here. */
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum
{
    atomCapacity = 8192,
    maxUris = 256,
    maxSettings = 256,
    maxNotes = 128
};

/* ---- the URID map: a fixed table, enough for what one plug-in asks for ---- */
static char* uris[maxUris];
static uint32_t numUris = 0;

static LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri)
{
    (void) handle;
    for (uint32_t i = 0; i < numUris; ++i)
        if (strcmp (uris[i], uri) == 0)
            return i + 1;
    if (numUris == maxUris)
        return 0;
    uris[numUris] = strdup (uri);
    return ++numUris;
}

static const char* unmapUri (LV2_URID_Unmap_Handle handle, LV2_URID urid)
{
    (void) handle;
    return urid >= 1 && urid <= numUris ? uris[urid - 1] : NULL;
}

/* ---- a WAV reader: 16/24/32-bit PCM or 32-bit float, first channel only ---- */
static uint32_t readLE (const unsigned char* p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

static float* readWav (const char* path, long* frames, double* rate)
{
    FILE* f = fopen (path, "rb");
    if (f == NULL)
        return NULL;
    fseek (f, 0, SEEK_END);
    const long size = ftell (f);
    fseek (f, 0, SEEK_SET);
    unsigned char* data = malloc ((size_t) size);
    if (data == NULL || fread (data, 1, (size_t) size, f) != (size_t) size || size < 12 || memcmp (data, "RIFF", 4) != 0
        || memcmp (data + 8, "WAVE", 4) != 0)
    {
        fclose (f);
        free (data);
        return NULL;
    }
    fclose (f);

    int format = 0, channels = 0, bits = 0;
    float* out = NULL;
    for (long pos = 12; pos + 8 <= size;)
    {
        const long chunk = (long) readLE (data + pos + 4, 4);
        const unsigned char* body = data + pos + 8;
        if (pos + 8 + chunk > size)
            break;
        if (memcmp (data + pos, "fmt ", 4) == 0 && chunk >= 16)
        {
            format = (int) readLE (body, 2);
            channels = (int) readLE (body + 2, 2);
            *rate = (double) readLE (body + 4, 4);
            bits = (int) readLE (body + 14, 2);
            if (format == 0xfffe && chunk >= 26) /* extensible: the sub-format's first two bytes */
                format = (int) readLE (body + 24, 2);
        }
        else if (memcmp (data + pos, "data", 4) == 0 && channels > 0 && bits > 0)
        {
            const int stride = channels * bits / 8;
            *frames = chunk / stride;
            out = malloc (sizeof (float) * (size_t) *frames);
            for (long i = 0; out != NULL && i < *frames; ++i)
            {
                const unsigned char* s = body + i * stride;
                if (format == 3 && bits == 32)
                {
                    uint32_t u = readLE (s, 4);
                    memcpy (&out[i], &u, 4);
                }
                else if (format == 1 && (bits == 16 || bits == 24 || bits == 32))
                {
                    const int32_t v = (int32_t) (readLE (s, bits / 8) << (32 - bits));
                    out[i] = (float) ((double) v / 2147483648.0);
                }
                else
                {
                    free (out);
                    out = NULL;
                }
            }
            break;
        }
        pos += 8 + chunk + (chunk & 1);
    }
    free (data);
    return out;
}

/* ---- the patch a fresh instance is handed in its first block ---- */
static struct
{
    const char* name; /* a parameter's URI, or its name after the plug-in's URI and ':' */
    float value;
} settings[maxSettings];
static int numSettings = 0;
static int notes[maxNotes];
static int numNotes = 0;

static void settingUri (char* uri, size_t size, const char* name, const char* pluginUri)
{
    if (strstr (name, "://") != NULL)
        snprintf (uri, size, "%s", name);
    else
        snprintf (uri, size, "%s:%s", pluginUri, name);
}

/* The first block's input events: a patch:Set for each setting, a note-on for each note. */
static void writeFirstEvents (LV2_Atom_Sequence* sequence, const char* pluginUri)
{
    LV2_Atom_Forge forge;
    LV2_URID_Map map = { NULL, mapUri };
    lv2_atom_forge_init (&forge, &map);
    lv2_atom_forge_set_buffer (&forge, (uint8_t*) sequence, atomCapacity);
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_sequence_head (&forge, &frame, 0);
    for (int i = 0; i < numSettings; ++i)
    {
        char uri[1024];
        settingUri (uri, sizeof uri, settings[i].name, pluginUri);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, mapUri (NULL, LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, mapUri (NULL, LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, mapUri (NULL, uri));
        lv2_atom_forge_key (&forge, mapUri (NULL, LV2_PATCH__value));
        lv2_atom_forge_float (&forge, settings[i].value);
        lv2_atom_forge_pop (&forge, &object);
    }
    for (int i = 0; i < numNotes; ++i)
    {
        const uint8_t on[3] = { 0x90, (uint8_t) notes[i], 100 };
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_atom (&forge, sizeof on, mapUri (NULL, LV2_MIDI__MidiEvent));
        lv2_atom_forge_write (&forge, on, sizeof on);
    }
    lv2_atom_forge_pop (&forge, &frame);
}

/* ---- the host ---- */
typedef struct
{
    float** audioIn;
    int numAudioIn;
    float** audioOut; /* the output buffers, for --hash */
    int numAudioOut;
    LV2_Atom_Sequence** atomIn;
    int numAtomIn;
    LV2_Atom_Sequence** atomOut;
    int numAtomOut;
    const char* pluginUri;
} Ports;

static double threadSeconds (void)
{
    struct timespec t;
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

/* A host does its own work between two blocks of a plug-in (other plug-ins, meters, disk,
   export), which pushes the plug-in's state out of the caches. With evictBytes > 0 each
   block is preceded by writing that much memory, which is not counted: the time returned
   is the plug-in's blocks alone, started with cold caches. */
static unsigned char* evictBuffer = NULL;
static size_t evictBytes = 0;

static void evictCaches (void)
{
    static unsigned char round = 0;
    ++round;
    for (size_t i = 0; i < evictBytes; i += 64)
        evictBuffer[i] = (unsigned char) (evictBuffer[i] + round);
}

/* One block of the plug-in. Not inlined, so callgrind can count exactly the plug-in's
   blocks (--toggle-collect=dk_run_block), leaving the eviction between them out. */
__attribute__ ((noinline)) void dk_run_block (LilvInstance* instance, const Ports* ports, const float* input, int block, int first)
{
    /* The plug-in may not write its inputs; each audio input reads the file in place. */
    for (int i = 0; i < ports->numAudioIn; ++i)
        lilv_instance_connect_port (instance, (uint32_t) (size_t) ports->audioIn[i], (void*) input);
    for (int i = 0; i < ports->numAtomIn; ++i)
    {
        if (first && i == 0 && (numSettings > 0 || numNotes > 0))
            writeFirstEvents (ports->atomIn[i], ports->pluginUri);
        else
            ports->atomIn[i]->atom.size = sizeof (LV2_Atom_Sequence_Body);
    }
    for (int i = 0; i < ports->numAtomOut; ++i)
    {
        ports->atomOut[i]->atom.size = atomCapacity - sizeof (LV2_Atom);
        ports->atomOut[i]->atom.type = 0;
    }
    lilv_instance_run (instance, (uint32_t) block);
}

/* With --hash, every output sample of every block, as bits (not counted). */
static int hashing = 0;
static uint64_t outputHash = 0xcbf29ce484222325ull;

static void hashOutputs (const Ports* ports, int block)
{
    for (int i = 0; i < ports->numAudioOut; ++i)
        for (int k = 0; k < block; ++k)
        {
            uint32_t bits;
            memcpy (&bits, &ports->audioOut[i][k], sizeof bits);
            outputHash = (outputHash ^ bits) * 0x100000001b3ull;
        }
}

/* Returns the thread CPU seconds spent in the blocks. */
static double runBlocks (LilvInstance* instance, const Ports* ports, const float* input, long inputFrames, long* position, int block,
                         long numBlocks, int first)
{
    double spent = 0.0;
    double start = threadSeconds();
    for (long b = 0; b < numBlocks; ++b)
    {
        if (evictBytes > 0)
        {
            spent += threadSeconds() - start;
            evictCaches();
            start = threadSeconds();
        }
        if (*position + block > inputFrames)
            *position = 0;
        dk_run_block (instance, ports, input + *position, block, first && b == 0);
        *position += block;
        if (hashing)
        {
            spent += threadSeconds() - start;
            hashOutputs (ports, block);
            start = threadSeconds();
        }
    }
    return spent + threadSeconds() - start;
}

/* The process's private memory (pages no other process shares: what each instance adds
   to a host), in bytes; 0 when the kernel does not tell it. */
static double privateBytes (void)
{
    FILE* f = fopen ("/proc/self/smaps_rollup", "r");
    if (f == NULL)
        return 0.0;
    char line[256];
    double kb = 0.0;
    while (fgets (line, sizeof line, f) != NULL)
    {
        double value = 0.0;
        if (sscanf (line, "Private_Clean: %lf kB", &value) == 1 || sscanf (line, "Private_Dirty: %lf kB", &value) == 1)
            kb += value;
    }
    fclose (f);
    return kb * 1024.0;
}

static void usage (void)
{
    fprintf (stderr, "usage: dk-lilv-bench --bundle <folder.lv2> --input <file.wav> [--uri <plugin URI>]\n"
                     "                     [--block <samples>] [--seconds <audio s>] [--runs <n>] [--evict <KB>]\n"
                     "                     [--instances <n>] [--set <parameter>=<value>]... [--note <key>]...\n"
                     "  Runs the input (looped, at its own rate) through the plug-in in fixed blocks and prints\n"
                     "  the thread CPU seconds per audio second, the best of --runs runs (default 3).\n"
                     "  --evict writes that many KB of other memory before each block (not counted), as a\n"
                     "  host's own work between two blocks does, so each block starts with cold caches.\n"
                     "  --instances n (2 or more) keeps n instances side by side, each run for --seconds, and\n"
                     "  prints the private memory each instance after the fourth (or the first half) adds.\n"
                     "  --hash 1 also prints a hash of every output sample of every block (not timed).\n"
                     "  --set sends a fresh instance a patch:Set in its first block (the parameter's URI, or\n"
                     "  its name after the plug-in's URI and ':'); --note a MIDI note-on (velocity 100) there.\n");
}

int main (int argc, char** argv)
{
    const char* bundlePath = NULL;
    const char* inputPath = NULL;
    const char* wantedUri = NULL;
    int block = 64;
    double seconds = 30.0;
    int runs = 3;
    int instances = 0;
    for (int i = 1; i < argc; ++i)
    {
        const char* arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : NULL;
        if (value == NULL)
        {
            usage();
            return 2;
        }
        if (strcmp (arg, "--bundle") == 0)
            bundlePath = value;
        else if (strcmp (arg, "--input") == 0)
            inputPath = value;
        else if (strcmp (arg, "--uri") == 0)
            wantedUri = value;
        else if (strcmp (arg, "--block") == 0)
            block = atoi (value);
        else if (strcmp (arg, "--seconds") == 0)
            seconds = atof (value);
        else if (strcmp (arg, "--runs") == 0)
            runs = atoi (value);
        else if (strcmp (arg, "--hash") == 0)
            hashing = atoi (value);
        else if (strcmp (arg, "--instances") == 0)
            instances = atoi (value);
        else if (strcmp (arg, "--evict") == 0)
            evictBytes = (size_t) atol (value) * 1024;
        else if (strcmp (arg, "--set") == 0)
        {
            const char* equals = strrchr (value, '=');
            if (equals == NULL || equals == value || numSettings == maxSettings)
            {
                usage();
                return 2;
            }
            settings[numSettings].name = strndup (value, (size_t) (equals - value));
            settings[numSettings++].value = (float) atof (equals + 1);
        }
        else if (strcmp (arg, "--note") == 0)
        {
            const int key = atoi (value);
            if (key < 0 || key > 127 || numNotes == maxNotes)
            {
                usage();
                return 2;
            }
            notes[numNotes++] = key;
        }
        else
        {
            usage();
            return 2;
        }
        ++i;
    }
    if (bundlePath == NULL || inputPath == NULL || block < 1 || block > 65536 || seconds <= 0.0 || runs < 1 || instances < 0
        || instances == 1)
    {
        usage();
        return 2;
    }

    if (evictBytes > 0 && (evictBuffer = calloc (evictBytes, 1)) == NULL)
    {
        fprintf (stderr, "dk-lilv-bench: no memory for --evict\n");
        return 1;
    }

    long inputFrames = 0;
    double rate = 0.0;
    float* input = readWav (inputPath, &inputFrames, &rate);
    if (input == NULL || inputFrames < block || rate <= 0.0)
    {
        fprintf (stderr, "dk-lilv-bench: %s: not a WAV file this host reads (16/24/32-bit PCM or 32-bit float), or shorter than a block\n",
                 inputPath);
        return 2;
    }

    LilvWorld* world = lilv_world_new();
    lilv_world_load_specifications (world);
    char bundleUri[4096];
    const size_t length = strlen (bundlePath);
    snprintf (bundleUri, sizeof bundleUri, "file://%s%s", bundlePath, length > 0 && bundlePath[length - 1] == '/' ? "" : "/");
    LilvNode* bundle = lilv_new_uri (world, bundleUri);
    lilv_world_load_bundle (world, bundle);

    const LilvPlugin* plugin = NULL;
    const LilvPlugins* plugins = lilv_world_get_all_plugins (world);
    LILV_FOREACH (plugins, it, plugins)
    {
        const LilvPlugin* p = lilv_plugins_get (plugins, it);
        if (! lilv_node_equals (lilv_plugin_get_bundle_uri (p), bundle))
            continue;
        if (wantedUri == NULL || strcmp (lilv_node_as_uri (lilv_plugin_get_uri (p)), wantedUri) == 0)
        {
            if (plugin != NULL)
            {
                fprintf (stderr, "dk-lilv-bench: the bundle declares several plug-ins; pick one with --uri\n");
                return 2;
            }
            plugin = p;
        }
    }
    if (plugin == NULL)
    {
        fprintf (stderr, "dk-lilv-bench: no plug-in%s%s in %s\n", wantedUri != NULL ? " " : "", wantedUri != NULL ? wantedUri : "",
                 bundlePath);
        return 2;
    }

    /* A misspelt parameter would be ignored by the plug-in and the patch measured without it. */
    LilvNode* writable = lilv_new_uri (world, LV2_PATCH__writable);
    LilvNodes* parameters = lilv_plugin_get_value (plugin, writable); /* loads the plug-in's data */
    for (int i = 0; i < numSettings; ++i)
    {
        char uri[1024];
        settingUri (uri, sizeof uri, settings[i].name, lilv_node_as_uri (lilv_plugin_get_uri (plugin)));
        LilvNode* property = lilv_new_uri (world, uri);
        const bool known = parameters != NULL && lilv_nodes_contains (parameters, property);
        lilv_node_free (property);
        if (! known)
        {
            fprintf (stderr, "dk-lilv-bench: the plug-in has no parameter %s (--set)\n", uri);
            return 2;
        }
    }
    lilv_nodes_free (parameters);
    lilv_node_free (writable);

    LV2_URID_Map map = { NULL, mapUri };
    LV2_URID_Unmap unmap = { NULL, unmapUri };
    const int32_t maxBlock = block, minBlock = block;
    const int32_t sequenceSize = atomCapacity;
    const float sampleRate = (float) rate;
    const LV2_URID intType = mapUri (NULL, LV2_ATOM__Int), floatType = mapUri (NULL, LV2_ATOM__Float);
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, mapUri (NULL, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, mapUri (NULL, LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlock },
        { LV2_OPTIONS_INSTANCE, 0, mapUri (NULL, LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), intType, &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, mapUri (NULL, LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), intType, &sequenceSize },
        { LV2_OPTIONS_INSTANCE, 0, mapUri (NULL, "http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof (float), floatType,
          &sampleRate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, NULL },
    };
    const LV2_Feature mapFeature = { LV2_URID__map, &map };
    const LV2_Feature unmapFeature = { LV2_URID__unmap, &unmap };
    const LV2_Feature optionsFeature = { LV2_OPTIONS__options, (void*) options };
    const LV2_Feature boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, NULL };
    const LV2_Feature fixedFeature = { LV2_BUF_SIZE__fixedBlockLength, NULL };
    const LV2_Feature* features[] = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, &fixedFeature, NULL };

    LilvNode* audioClass = lilv_new_uri (world, LILV_URI_AUDIO_PORT);
    LilvNode* controlClass = lilv_new_uri (world, LILV_URI_CONTROL_PORT);
    LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
    LilvNode* cvClass = lilv_new_uri (world, LILV_URI_CV_PORT);
    LilvNode* inputClass = lilv_new_uri (world, LILV_URI_INPUT_PORT);

    const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
    float* defaults = calloc (numPorts, sizeof (float));
    float* controls = calloc (numPorts, sizeof (float));
    lilv_plugin_get_port_ranges_float (plugin, NULL, NULL, defaults);
    float** audio = calloc (numPorts, sizeof (float*));
    LV2_Atom_Sequence** atoms = calloc (numPorts, sizeof (LV2_Atom_Sequence*));
    Ports ports = { calloc (numPorts, sizeof (float*)), 0, calloc (numPorts, sizeof (float*)), 0, calloc (numPorts, sizeof (void*)), 0,
                    calloc (numPorts, sizeof (void*)), 0, lilv_node_as_uri (lilv_plugin_get_uri (plugin)) };
    int numAudioOut = 0;

    /* A fresh instance each run, as a host that loads the plug-in anew; with --instances,
       that many instances side by side, as a session's tracks. */
    const int numInstances = instances > 0 ? instances : 1;
    LilvInstance** live = calloc ((size_t) numInstances, sizeof (LilvInstance*));
    double* memoryAfter = calloc ((size_t) numInstances + 1, sizeof (double));
    double best = -1.0;
    memoryAfter[0] = privateBytes();
    for (int run = 0; run < (instances > 0 ? instances : runs); ++run)
    {
        LilvInstance* instance = lilv_plugin_instantiate (plugin, rate, features);
        if (instance == NULL)
        {
            fprintf (stderr, "dk-lilv-bench: the plug-in refused to start\n");
            return 1;
        }
        ports.numAudioIn = ports.numAudioOut = ports.numAtomIn = ports.numAtomOut = numAudioOut = 0;
        for (uint32_t p = 0; p < numPorts; ++p)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, p);
            const int isInput = lilv_port_is_a (plugin, port, inputClass);
            void* where = NULL;
            if (lilv_port_is_a (plugin, port, audioClass) || lilv_port_is_a (plugin, port, cvClass))
            {
                if (isInput && lilv_port_is_a (plugin, port, audioClass))
                {
                    ports.audioIn[ports.numAudioIn++] = (float*) (size_t) p;
                    where = input;
                }
                else
                {
                    if (audio[p] == NULL)
                        audio[p] = calloc ((size_t) block, sizeof (float));
                    where = audio[p];
                    numAudioOut += ! isInput;
                    if (! isInput)
                        ports.audioOut[ports.numAudioOut++] = audio[p];
                }
            }
            else if (lilv_port_is_a (plugin, port, controlClass))
            {
                controls[p] = defaults[p] == defaults[p] ? defaults[p] : 0.0f; /* NaN when none is declared */
                where = &controls[p];
            }
            else if (lilv_port_is_a (plugin, port, atomClass))
            {
                if (atoms[p] == NULL)
                    atoms[p] = calloc (1, atomCapacity);
                atoms[p]->atom.type = mapUri (NULL, LV2_ATOM__Sequence);
                atoms[p]->atom.size = sizeof (LV2_Atom_Sequence_Body);
                if (isInput)
                    ports.atomIn[ports.numAtomIn++] = atoms[p];
                else
                    ports.atomOut[ports.numAtomOut++] = atoms[p];
                where = atoms[p];
            }
            lilv_instance_connect_port (instance, p, where);
        }
        lilv_instance_activate (instance);

        long position = 0;
        if (instances > 0)
        {
            /* Every instance plays a while, so what its blocks touch is counted. */
            runBlocks (instance, &ports, input, inputFrames, &position, block, (long) (seconds * rate / block), 1);
            live[run] = instance;
            memoryAfter[run + 1] = privateBytes();
            continue;
        }

        const long numBlocks = (long) (seconds * rate / block);
        /* One second first, so start-up work (tables, first-block paths) is not counted. */
        runBlocks (instance, &ports, input, inputFrames, &position, block, (long) (rate / block), 1);
        const double spent = runBlocks (instance, &ports, input, inputFrames, &position, block, numBlocks, 0);
        const double cost = spent / ((double) numBlocks * block / rate);
        if (best < 0.0 || cost < best)
            best = cost;

        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }

    if (instances > 0)
    {
        /* The first instances also pay for what a process builds once (tables, the
           wrapper's shared state); the later ones only for themselves. */
        const int from = instances > 4 ? 4 : instances / 2;
        const double mib = 1024.0 * 1024.0;
        printf ("%s block %d: %.2f MiB private memory per further instance (instances %d to %d; first %.2f MiB; %.0f Hz)\n",
                lilv_node_as_uri (lilv_plugin_get_uri (plugin)), block,
                (memoryAfter[instances] - memoryAfter[from]) / (double) (instances - from) / mib, from + 1, instances,
                (memoryAfter[1] - memoryAfter[0]) / mib, rate);
        for (int i = 0; i < instances; ++i)
        {
            lilv_instance_deactivate (live[i]);
            lilv_instance_free (live[i]);
        }
    }
    else
        printf ("%s block %d: %.5f CPU s per audio s, %.2f us per block (best of %d; %d audio in, %d audio out, %.0f Hz%s)\n",
                lilv_node_as_uri (lilv_plugin_get_uri (plugin)), block, best, best * block / rate * 1.0e6, runs, ports.numAudioIn,
                numAudioOut, rate, evictBytes > 0 ? "; cold caches" : "");
    if (hashing)
        printf ("output hash %016llx\n", (unsigned long long) outputHash);
    free (live);
    free (memoryAfter);

    for (uint32_t p = 0; p < numPorts; ++p)
    {
        free (audio[p]);
        free (atoms[p]);
    }
    free (audio);
    free (atoms);
    free (controls);
    free (defaults);
    free (ports.audioIn);
    free (ports.audioOut);
    free (ports.atomIn);
    free (ports.atomOut);
    free (input);
    free (evictBuffer);
    lilv_node_free (audioClass);
    lilv_node_free (controlClass);
    lilv_node_free (atomClass);
    lilv_node_free (cvClass);
    lilv_node_free (inputClass);
    lilv_node_free (bundle);
    lilv_world_free (world);
    return 0;
}
