// SPDX-License-Identifier: GPL-3.0-or-later
// A minimal LV2 for the Ardour check: it passes its one audio input through and counts the
// blocks in which its event input brought a time:Position, and in how many of those the
// transport rolled. Two plug-ins share the code: one whose event input takes time:Position
// only, one whose input takes MIDI as well (as JUCE's wrapper declares it). The counts go to
// the file $DK_PROBE_LOG.<uri tail> when the host frees the instance, off the audio thread.
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct
{
    const char* tail;
    const float* in;
    float* out;
    const LV2_Atom_Sequence* events;
    LV2_URID object, blank, position, speed, floatType;
    unsigned long blocks, positions, rolling;
} Probe;

static LV2_Handle instantiate (const LV2_Descriptor* descriptor, double rate, const char* bundle, const LV2_Feature* const* features)
{
    (void) rate;
    (void) bundle;
    LV2_URID_Map* map = NULL;
    for (int i = 0; features[i] != NULL; ++i)
        if (strcmp (features[i]->URI, LV2_URID__map) == 0)
            map = (LV2_URID_Map*) features[i]->data;
    if (map == NULL)
        return NULL;
    Probe* p = (Probe*) calloc (1, sizeof (Probe));
    p->tail = strrchr (descriptor->URI, ':') + 1;
    p->object = map->map (map->handle, LV2_ATOM__Object);
    p->blank = map->map (map->handle, LV2_ATOM__Blank);
    p->position = map->map (map->handle, LV2_TIME__Position);
    p->speed = map->map (map->handle, LV2_TIME__speed);
    p->floatType = map->map (map->handle, LV2_ATOM__Float);
    return p;
}

static void connect (LV2_Handle handle, uint32_t port, void* data)
{
    Probe* p = (Probe*) handle;
    if (port == 0)
        p->in = (const float*) data;
    else if (port == 1)
        p->out = (float*) data;
    else
        p->events = (const LV2_Atom_Sequence*) data;
}

static void run (LV2_Handle handle, uint32_t n)
{
    Probe* p = (Probe*) handle;
    int position = 0, rolling = 0;
    if (p->events != NULL)
        LV2_ATOM_SEQUENCE_FOREACH (p->events, event)
        {
            if (event->body.type != p->object && event->body.type != p->blank)
                continue;
            const LV2_Atom_Object* object = (const LV2_Atom_Object*) &event->body;
            if (object->body.otype != p->position)
                continue;
            const LV2_Atom* speed = NULL;
            lv2_atom_object_get (object, p->speed, &speed, 0);
            position = 1;
            rolling = speed != NULL && speed->type == p->floatType && ((const LV2_Atom_Float*) speed)->body != 0.0f;
        }
    p->blocks++;
    p->positions += position;
    p->rolling += rolling;
    if (p->out != p->in)
        memcpy (p->out, p->in, n * sizeof (float));
}

static void cleanup (LV2_Handle handle)
{
    Probe* p = (Probe*) handle;
    const char* log = getenv ("DK_PROBE_LOG");
    if (log != NULL)
    {
        char name[1024];
        snprintf (name, sizeof name, "%s.%s", log, p->tail);
        FILE* f = fopen (name, "a");
        if (f != NULL)
        {
            fprintf (f, "blocks %lu positions %lu rolling %lu\n", p->blocks, p->positions, p->rolling);
            fclose (f);
        }
    }
    free (p);
}

static const LV2_Descriptor positionOnly = { "urn:dorvik:probe:position", instantiate, connect, NULL, run, NULL, cleanup, NULL };
static const LV2_Descriptor midiAndPosition = { "urn:dorvik:probe:midi-position", instantiate, connect, NULL, run, NULL, cleanup, NULL };

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index == 0 ? &positionOnly : index == 1 ? &midiAndPosition
                                                   : NULL;
}
