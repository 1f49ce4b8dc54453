#include "editor/PitchDesign.h"

namespace
{
using Labels = std::vector<std::string>;
using Extras = std::vector<int>;

enum Ticks
{
    noTicks,
    leftTick,
    rightTick
};

struct Entry
{
    int index;
    ControlDescriptor descriptor;
};

ControlDescriptor control (std::string caption, int type, Extras extras = {}, Labels labels = {}, Ticks ticks = noTicks)
{
    return ControlDescriptor (std::move (caption), type, std::move (extras), std::move (labels),
                              { ticks == leftTick, ticks == rightTick }, {});
}

// Container type numbers of the builder that this design uses.
constexpr int slider = 0, knob = 2, waveformKnob = 3, onOff = 4, bitFlags = 6, simpleButton = 7, radio = 13,
              peakMeter = 14, led = 15, dropdown = 16, curveSequencer = 20, adsr = 24, simpleCurve = 28;

void addSource (std::vector<Entry>& entries, int destination1, int curve, Extras curveExtras)
{
    entries.push_back ({ destination1, control ("DESTINATION", dropdown, {}, {}, rightTick) });
    entries.push_back ({ destination1 + 1, control ("AMOUNT", knob, {}, {}, leftTick) });
    entries.push_back ({ destination1 + 2, control ("DESTINATION", dropdown, {}, {}, rightTick) });
    entries.push_back ({ destination1 + 3, control ("AMOUNT", knob, {}, {}, leftTick) });
    entries.push_back ({ curve, control ("CURVE", simpleCurve, std::move (curveExtras)) });
}

void addVoice (std::vector<Entry>& entries, int base)
{
    entries.push_back ({ base + 0, control ("STATE", onOff) });
    entries.push_back ({ base + 1, control ("METER", peakMeter) });
    entries.push_back ({ base + 2, control ("MODE", radio) });
    entries.push_back ({ base + 3, control ("PITCH", knob) });
    entries.push_back ({ base + 4, control ("NOTE", knob) });
    entries.push_back ({ base + 5, control ("FORMANT", knob) });
    entries.push_back ({ base + 6, control ("STEREO", knob) });
    entries.push_back ({ base + 7, control ("PAN", slider) });
    entries.push_back ({ base + 8, control ("VOLUME", knob) });
    entries.push_back ({ base + 9, control ("FILTER", waveformKnob, {}, { "doublefilter" }) });
    entries.push_back ({ base + 10, control ("DELAY", knob) });
}

void addLfo (std::vector<Entry>& entries, int base)
{
    entries.push_back ({ base + 0, control ("STATE", onOff) });
    entries.push_back ({ base + 1, control ("MODE", radio) });
    entries.push_back ({ base + 2, control ("NO TRIPLETS", onOff, {}, { "No Triplets", "No Triplets" }) });
    entries.push_back ({ base + 3, control ("RETRIGGER", onOff, {}, { "Retrigger", "Retrigger" }) });
    entries.push_back ({ base + 4, control ("RATE", knob) });
    entries.push_back ({ base + 5, control ("OFFSET", knob) });
    entries.push_back ({ base + 6, control ("RATE", knob) });
    entries.push_back ({ base + 7, control ("SHAPE", radio, {}, { "sin", "tri", "saw", "isaw", "sqr", "rand" }) });
    entries.push_back ({ base + 8, control ("TIME SHAPE", simpleCurve) });
    entries.push_back ({ base + 9, control ("SMOOTH", knob) });
    entries.push_back ({ base + 10, control ("METER", peakMeter) });
    entries.push_back ({ base + 11, control ("DESTINATION", dropdown, {}, {}, rightTick) });
    entries.push_back ({ base + 12, control ("AMOUNT", knob, {}, {}, leftTick) });
    entries.push_back ({ base + 13, control ("DESTINATION", dropdown, {}, {}, rightTick) });
    entries.push_back ({ base + 14, control ("AMOUNT", knob, {}, {}, leftTick) });
}

std::vector<Entry> makeEntries()
{
    std::vector<Entry> entries;
    entries.reserve (162);

    // Performance sources: destinations and amounts, then the response curve with the
    // feedback slot it marks (and, for slide and dispatch, the mode it shows).
    addSource (entries, 3, 31, { 40 });
    addSource (entries, 23, 37, { 45 });
    addSource (entries, 15, 35, { 43 });
    addSource (entries, 11, 33, { 42, 34 });
    addSource (entries, 7, 32, { 41 });
    addSource (entries, 19, 36, { 44 });
    addSource (entries, 27, 38, { 46, 39 });

    // Tune and output.
    entries.push_back ({ 47, control ("SCALE", dropdown) });
    entries.push_back ({ 48, control ("KEY", dropdown) });
    entries.push_back ({ 49, control ("CORRECT", bitFlags, {}, { "MIDI", "V1", "V2", "V3", "V4" }) });
    entries.push_back ({ 50, control ("SPEED", knob) });
    entries.push_back ({ 0, control ("DRY/WET", slider) });
    entries.push_back ({ 1, control ("GAIN", knob) });
    entries.push_back ({ 2, control ("REALTIME", onOff, {}, { "REAL TIME", "REAL TIME" }) });

    // Arpeggiator.
    entries.push_back ({ 51, control ("STATE", onOff) });
    entries.push_back ({ 52, control ("SYNC MODE", radio) });
    entries.push_back ({ 53, control ("RATE", knob) });
    entries.push_back ({ 54, control ("RATE", knob) });
    entries.push_back ({ 55, control ("GROOVE", knob) });
    entries.push_back ({ 56, control ("CHANCE", knob) });
    entries.push_back ({ 57, control ("PLAY MODE", dropdown) });
    entries.push_back ({ 58, control ("REVERSE", onOff, {}, { "Reverse", "Reverse" }) });
    entries.push_back ({ 59, control ("FORWARD/BACKWARD", onOff, {}, { "Fw/Bw", "Fw/Bw" }) });
    entries.push_back ({ 60, control ("CHORD", onOff, {}, { "Chord", "Chord" }) });
    entries.push_back ({ 61, control ("GATE", knob) });
    entries.push_back ({ 62, control ("OCTAVE", knob) });
    entries.push_back ({ 63, control ("REPEAT", knob) });

    // MIDI voices and their envelope.
    entries.push_back ({ 64, control ("LEDs", led) });
    entries.push_back ({ 65, control ("METER", peakMeter) });
    entries.push_back ({ 66, control ("POLY", radio) });
    entries.push_back ({ 67, control ("FORMANT", knob) });
    entries.push_back ({ 68, control ("STEREO", knob) });
    entries.push_back ({ 69, control ("PAN", slider) });
    entries.push_back ({ 70, control ("VOLUME", knob) });
    entries.push_back ({ 71, control ("FILTER", waveformKnob, {}, { "doublefilter" }) });
    entries.push_back ({ 72, control ("DELAY", knob) });
    entries.push_back ({ 73, control ("GLIDE", knob) });
    entries.push_back ({ 74, control ("AMPLITUDE", adsr, { 75, 76, 77, 78 }) });

    for (int base : { 79, 90, 101, 112 })
        addVoice (entries, base);
    for (int base : { 123, 138 })
        addLfo (entries, base);

    // Envelope follower.
    entries.push_back ({ 153, control ("STATE", onOff) });
    entries.push_back ({ 154, control ("METER", peakMeter) });
    entries.push_back ({ 155, control ("GAIN", slider) });
    entries.push_back ({ 156, control ("ATTACK", knob) });
    entries.push_back ({ 157, control ("RELEASE", knob) });
    entries.push_back ({ 158, control ("DESTINATION", dropdown, {}, {}, rightTick) });
    entries.push_back ({ 159, control ("AMOUNT", knob, {}, {}, leftTick) });
    entries.push_back ({ 160, control ("DESTINATION", dropdown, {}, {}, rightTick) });
    entries.push_back ({ 161, control ("AMOUNT", knob, {}, {}, leftTick) });

    // Motion sequencer: the grid binds the step values (02..16) and then every step's
    // curve (01..16); its own parameter is step 01's value.
    Extras steps;
    for (int n = 2; n <= 16; ++n)
        steps.push_back (171 + 2 * (n - 1));
    for (int n = 1; n <= 16; ++n)
        steps.push_back (170 + 2 * (n - 1));

    entries.push_back ({ 162, control ("STATE", onOff) });
    entries.push_back ({ 163, control ("LENGTH", knob) });
    entries.push_back ({ 164, control ("MODE", radio) });
    entries.push_back ({ 165, control ("LOOP", onOff) });
    entries.push_back ({ 166, control ("GRID", onOff, {}, { "Snap ON", "Snap OFF" }) });
    entries.push_back ({ 167, control ("RESET", simpleButton) });
    entries.push_back ({ 168, control ("RESOLUTION", knob) });
    entries.push_back ({ 169, control ("RANDOMNESS", knob) });
    entries.push_back ({ 171, control ("", curveSequencer, std::move (steps)) });
    entries.push_back ({ 202, control ("DESTINATION 1", dropdown, {}, {}, rightTick) });
    entries.push_back ({ 203, control ("AMOUNT 1", knob, {}, {}, leftTick) });
    entries.push_back ({ 204, control ("DESTINATION 2", dropdown, {}, {}, rightTick) });
    entries.push_back ({ 205, control ("AMOUNT 2", knob, {}, {}, leftTick) });

    return entries;
}
} // namespace

std::map<int, ControlDescriptor> PitchDesign::createControlDescriptors()
{
    std::map<int, ControlDescriptor> descriptors;
    for (auto& entry : makeEntries())
        descriptors.emplace (entry.index, std::move (entry.descriptor));
    return descriptors;
}
