#include "core/params/PitchParameterList.h"

#include <algorithm>
#include <map>

namespace
{
/** The kinds of parameter of the list; each names one range (or integer shape). */
enum class Kind
{
    display, // a display-only slot, not a host parameter
    percent,
    outputGain,
    onOff,
    amount,
    curve,
    slideMode,
    dispatchMode,
    scale,
    key,
    tuneCorrection,
    quantizeSpeed,
    arpSyncMode,
    arpSyncRate,
    arpFreeRate,
    arpGroove,
    arpPlayMode,
    arpGate,
    arpOctaveRange,
    arpRepeat,
    polyMode,
    formant,
    stereo,
    pan,
    volume,
    filter,
    delay,
    glide,
    envelopeTime,
    sustain,
    velocity,
    pitchShiftingMode,
    pitch,
    note,
    lfoSyncMode,
    lfoSyncRate,
    timeOffset,
    lfoFreeRate,
    waveform,
    timeShape,
    lfoSmooth,
    envelopeGain,
    envelopeAttack,
    envelopeRelease,
    sequencerLength,
    motionMode,
    stepsPerBeat,
    randomness,
    stepCurve,
    stepValue,
    lfo1Destination,
    lfo2Destination,
    envelopeDestination,
    sequencerDestination,
    midiSourceDestination,
};

/** One slot. order: position among the host parameters (1..189; 0 for display-only
    slots). default: the plain default; for tempo-ratio parameters the position of the
    default ratio, for destinations the position of the default destination. */
struct SlotRow
{
    int index;
    const char* id;
    int order;
    Kind kind;
    float defaultValue;
    int displayValues;
};

// clang-format off
const SlotRow slotTable[] = {
    {   0, "DryWet",                      109, Kind::percent,                  100,  1 },
    {   1, "OutputGain",                  108, Kind::outputGain,                 0,  1 },
    {   2, "RealTime",                    110, Kind::onOff,                      0,  0 },
    {   3, "ModWheelDestination1",          2, Kind::midiSourceDestination,      0,  0 },
    {   4, "ModWheelAmount1",               1, Kind::amount,                     0,  0 },
    {   5, "ModWheelDestination2",          4, Kind::midiSourceDestination,      0,  0 },
    {   6, "ModWheelAmount2",               3, Kind::amount,                     0,  0 },
    {   7, "PressureDestination1",          6, Kind::midiSourceDestination,      0,  0 },
    {   8, "PressureAmount1",               5, Kind::amount,                     0,  0 },
    {   9, "PressureDestination2",          8, Kind::midiSourceDestination,      0,  0 },
    {  10, "PressureAmount2",               7, Kind::amount,                     0,  0 },
    {  11, "SlideDestination1",            10, Kind::midiSourceDestination,      0,  0 },
    {  12, "SlideAmount1",                  9, Kind::amount,                     0,  0 },
    {  13, "SlideDestination2",            12, Kind::midiSourceDestination,      0,  0 },
    {  14, "SlideAmount2",                 11, Kind::amount,                     0,  0 },
    {  15, "NoteOnVelocityDestination1",   14, Kind::midiSourceDestination,      0,  0 },
    {  16, "NoteOnVelocityAmount1",        13, Kind::amount,                     0,  0 },
    {  17, "NoteOnVelocityDestination2",   16, Kind::midiSourceDestination,      0,  0 },
    {  18, "NoteOnVelocityAmount2",        15, Kind::amount,                     0,  0 },
    {  19, "NoteOffVelocityDestination1",  18, Kind::midiSourceDestination,      0,  0 },
    {  20, "NoteOffVelocityAmount1",       17, Kind::amount,                     0,  0 },
    {  21, "NoteOffVelocityDestination2",  20, Kind::midiSourceDestination,      0,  0 },
    {  22, "NoteOffVelocityAmount2",       19, Kind::amount,                     0,  0 },
    {  23, "KeyboardDestination1",         22, Kind::midiSourceDestination,      0,  0 },
    {  24, "KeyboardAmount1",              21, Kind::amount,                     0,  0 },
    {  25, "KeyboardDestination2",         24, Kind::midiSourceDestination,      0,  0 },
    {  26, "KeyboardAmount2",              23, Kind::amount,                     0,  0 },
    {  27, "DispatchDestination1",         26, Kind::midiSourceDestination,      9,  0 },
    {  28, "DispatchAmount1",              25, Kind::amount,                   100,  0 },
    {  29, "DispatchDestination2",         28, Kind::midiSourceDestination,      0,  0 },
    {  30, "DispatchAmount2",              27, Kind::amount,                     0,  0 },
    {  31, "ModWheelCurve",                29, Kind::curve,                      0,  0 },
    {  32, "PressureCurve",                30, Kind::curve,                      0,  0 },
    {  33, "SlideCurve",                   31, Kind::curve,                      0,  0 },
    {  34, "SlideMode",                    32, Kind::slideMode,                  1,  0 },
    {  35, "NoteOnVelocityCurve",          33, Kind::curve,                      0,  0 },
    {  36, "NoteOffVelocityCurve",         34, Kind::curve,                      0,  0 },
    {  37, "KeyboardCurve",                35, Kind::curve,                      0,  0 },
    {  38, "DispatchCurve",                36, Kind::curve,                      0,  0 },
    {  39, "DispatchMode",                 37, Kind::dispatchMode,               0,  0 },
    {  40, "ModWheelFeedback",              0, Kind::display,                    0,  1 },
    {  41, "PressureFeedback",              0, Kind::display,                    0, 11 },
    {  42, "SlideFeedback",                 0, Kind::display,                    0, 11 },
    {  43, "NoteOnVelocityFeedback",        0, Kind::display,                    0, 11 },
    {  44, "NoteOffVelocityFeedback",       0, Kind::display,                    0, 11 },
    {  45, "KeyboardFeedback",              0, Kind::display,                    0, 11 },
    {  46, "DispatchFeedback",              0, Kind::display,                    0, 11 },
    {  47, "Scale",                        38, Kind::scale,                      1,  0 },
    {  48, "Key",                          39, Kind::key,                        0,  0 },
    {  49, "TuneCorrection",               40, Kind::tuneCorrection,             0,  0 },
    {  50, "QuantizeSpeed",                41, Kind::quantizeSpeed,             20,  1 },
    {  51, "ArpState",                     82, Kind::onOff,                      0,  0 },
    {  52, "ArpSyncMode",                  84, Kind::arpSyncMode,                0,  0 },
    {  53, "ArpSyncRate",                  86, Kind::arpSyncRate,                3,  0 },
    {  54, "ArpFreeRate",                  85, Kind::arpFreeRate,              250,  0 },
    {  55, "ArpGroove",                    90, Kind::arpGroove,                 50,  0 },
    {  56, "ArpChance",                    91, Kind::percent,                  100,  0 },
    {  57, "ArpPlayMode",                  83, Kind::arpPlayMode,                0,  0 },
    {  58, "ArpReverse",                   92, Kind::onOff,                      0,  0 },
    {  59, "ArpForwardBackward",           93, Kind::onOff,                      0,  0 },
    {  60, "ArpChordMode",                 94, Kind::onOff,                      0,  0 },
    {  61, "ArpGate",                      88, Kind::arpGate,                  100,  0 },
    {  62, "ArpOctaveRange",               87, Kind::arpOctaveRange,             0,  0 },
    {  63, "ArpRepeat",                    89, Kind::arpRepeat,                  1,  0 },
    {  64, "MidiLEDs",                      0, Kind::display,                    0,  8 },
    {  65, "MidiMeter",                     0, Kind::display,                    0,  1 },
    {  66, "MidiPolyMode",                 95, Kind::polyMode,                   1,  0 },
    {  67, "MidiFormant",                  97, Kind::formant,                    0,  1 },
    {  68, "MidiStereo",                   98, Kind::stereo,                     0,  1 },
    {  69, "MidiPan",                     100, Kind::pan,                        0,  1 },
    {  70, "MidiVolume",                   99, Kind::volume,                     0,  1 },
    {  71, "MidiFilter",                  101, Kind::filter,                  0.5f,  1 },
    {  72, "MidiDelay",                   102, Kind::delay,                      0,  1 },
    {  73, "MidiGlide",                    96, Kind::glide,                      0,  1 },
    {  74, "MidiAttack",                  103, Kind::envelopeTime,              10,  1 },
    {  75, "MidiDecay",                   104, Kind::envelopeTime,             100,  1 },
    {  76, "MidiSustain",                 105, Kind::sustain,                    1,  1 },
    {  77, "MidiRelease",                 106, Kind::envelopeTime,              20,  1 },
    {  78, "MidiVelocity",                107, Kind::velocity,                   0,  0 },
    {  79, "Voice1State",                  42, Kind::onOff,                      1,  0 },
    {  80, "Voice1Meter",                   0, Kind::display,                    0,  1 },
    {  81, "Voice1PitchShiftingMode",      43, Kind::pitchShiftingMode,          0,  0 },
    {  82, "Voice1Pitch",                  44, Kind::pitch,                      0,  1 },
    {  83, "Voice1Note",                   45, Kind::note,                      60,  1 },
    {  84, "Voice1Formant",                46, Kind::formant,                    0,  1 },
    {  85, "Voice1Stereo",                 47, Kind::stereo,                     0,  1 },
    {  86, "Voice1Pan",                    49, Kind::pan,                        0,  1 },
    {  87, "Voice1Volume",                 48, Kind::volume,                     0,  1 },
    {  88, "Voice1Filter",                 50, Kind::filter,                  0.5f,  1 },
    {  89, "Voice1Delay",                  51, Kind::delay,                      0,  1 },
    {  90, "Voice2State",                  52, Kind::onOff,                      0,  0 },
    {  91, "Voice2Meter",                   0, Kind::display,                    0,  1 },
    {  92, "Voice2PitchShiftingMode",      53, Kind::pitchShiftingMode,          0,  0 },
    {  93, "Voice2Pitch",                  54, Kind::pitch,                      0,  1 },
    {  94, "Voice2Note",                   55, Kind::note,                      60,  1 },
    {  95, "Voice2Formant",                56, Kind::formant,                    0,  1 },
    {  96, "Voice2Stereo",                 57, Kind::stereo,                     0,  1 },
    {  97, "Voice2Pan",                    59, Kind::pan,                        0,  1 },
    {  98, "Voice2Volume",                 58, Kind::volume,                     0,  1 },
    {  99, "Voice2Filter",                 60, Kind::filter,                  0.5f,  1 },
    { 100, "Voice2Delay",                  61, Kind::delay,                      0,  1 },
    { 101, "Voice3State",                  62, Kind::onOff,                      0,  0 },
    { 102, "Voice3Meter",                   0, Kind::display,                    0,  1 },
    { 103, "Voice3PitchShiftingMode",      63, Kind::pitchShiftingMode,          0,  0 },
    { 104, "Voice3Pitch",                  64, Kind::pitch,                      0,  1 },
    { 105, "Voice3Note",                   65, Kind::note,                      60,  1 },
    { 106, "Voice3Formant",                66, Kind::formant,                    0,  1 },
    { 107, "Voice3Stereo",                 67, Kind::stereo,                     0,  1 },
    { 108, "Voice3Pan",                    69, Kind::pan,                        0,  1 },
    { 109, "Voice3Volume",                 68, Kind::volume,                     0,  1 },
    { 110, "Voice3Filter",                 70, Kind::filter,                  0.5f,  1 },
    { 111, "Voice3Delay",                  71, Kind::delay,                      0,  1 },
    { 112, "Voice4State",                  72, Kind::onOff,                      0,  0 },
    { 113, "Voice4Meter",                   0, Kind::display,                    0,  1 },
    { 114, "Voice4PitchShiftingMode",      73, Kind::pitchShiftingMode,          0,  0 },
    { 115, "Voice4Pitch",                  74, Kind::pitch,                      0,  1 },
    { 116, "Voice4Note",                   75, Kind::note,                      60,  1 },
    { 117, "Voice4Formant",                76, Kind::formant,                    0,  1 },
    { 118, "Voice4Stereo",                 77, Kind::stereo,                     0,  1 },
    { 119, "Voice4Pan",                    79, Kind::pan,                        0,  1 },
    { 120, "Voice4Volume",                 78, Kind::volume,                     0,  1 },
    { 121, "Voice4Filter",                 80, Kind::filter,                  0.5f,  1 },
    { 122, "Voice4Delay",                  81, Kind::delay,                      0,  1 },
    { 123, "Lfo1State",                   111, Kind::onOff,                      0,  0 },
    { 124, "Lfo1SyncMode",                112, Kind::lfoSyncMode,                0,  0 },
    { 125, "Lfo1NoTriplets",              113, Kind::onOff,                      0,  0 },
    { 126, "Lfo1Retrigger",               114, Kind::onOff,                      0,  0 },
    { 127, "Lfo1SyncRate",                115, Kind::lfoSyncRate,                8,  1 },
    { 128, "Lfo1TimeOffset",              116, Kind::timeOffset,                 0,  1 },
    { 129, "Lfo1FreeRate",                117, Kind::lfoFreeRate,                1,  1 },
    { 130, "Lfo1Waveform",                120, Kind::waveform,                   0,  0 },
    { 131, "Lfo1TimeShape",               118, Kind::timeShape,                  0,  1 },
    { 132, "Lfo1Smooth",                  119, Kind::lfoSmooth,                  0,  1 },
    { 133, "Lfo1Meter",                     0, Kind::display,                    0,  1 },
    { 134, "Lfo1Destination1",            122, Kind::lfo1Destination,            0,  0 },
    { 135, "Lfo1Amount1",                 121, Kind::amount,                     0,  1 },
    { 136, "Lfo1Destination2",            124, Kind::lfo1Destination,            0,  0 },
    { 137, "Lfo1Amount2",                 123, Kind::amount,                     0,  1 },
    { 138, "Lfo2State",                   125, Kind::onOff,                      0,  0 },
    { 139, "Lfo2SyncMode",                126, Kind::lfoSyncMode,                0,  0 },
    { 140, "Lfo2NoTriplets",              127, Kind::onOff,                      0,  0 },
    { 141, "Lfo2Retrigger",               128, Kind::onOff,                      0,  0 },
    { 142, "Lfo2SyncRate",                129, Kind::lfoSyncRate,                8,  1 },
    { 143, "Lfo2TimeOffset",              130, Kind::timeOffset,                 0,  1 },
    { 144, "Lfo2FreeRate",                131, Kind::lfoFreeRate,                1,  1 },
    { 145, "Lfo2Waveform",                134, Kind::waveform,                   0,  0 },
    { 146, "Lfo2TimeShape",               132, Kind::timeShape,                  0,  1 },
    { 147, "Lfo2Smooth",                  133, Kind::lfoSmooth,                  0,  1 },
    { 148, "Lfo2Meter",                     0, Kind::display,                    0,  1 },
    { 149, "Lfo2Destination1",            136, Kind::lfo2Destination,            0,  0 },
    { 150, "Lfo2Amount1",                 135, Kind::amount,                     0,  1 },
    { 151, "Lfo2Destination2",            138, Kind::lfo2Destination,            0,  0 },
    { 152, "Lfo2Amount2",                 137, Kind::amount,                     0,  1 },
    { 153, "EnvelopeState",               139, Kind::onOff,                      0,  0 },
    { 154, "EnvelopeMeter",                 0, Kind::display,                    0,  1 },
    { 155, "EnvelopeGain",                140, Kind::envelopeGain,               0,  1 },
    { 156, "EnvelopeAttack",              141, Kind::envelopeAttack,            20,  1 },
    { 157, "EnvelopeRelease",             142, Kind::envelopeRelease,          200,  1 },
    { 158, "EnvelopeDestination1",        144, Kind::envelopeDestination,        0,  0 },
    { 159, "EnvelopeAmount1",             143, Kind::amount,                     0,  1 },
    { 160, "EnvelopeDestination2",        146, Kind::envelopeDestination,        0,  0 },
    { 161, "EnvelopeAmount2",             145, Kind::amount,                     0,  1 },
    { 162, "SequencerState",              147, Kind::onOff,                      0,  0 },
    { 163, "SequencerLength",             148, Kind::sequencerLength,            8,  0 },
    { 164, "SequencerMotionMode",         149, Kind::motionMode,                 0,  0 },
    { 165, "SequencerLoopMode",           150, Kind::onOff,                      1,  0 },
    { 166, "SequencerGridSnap",           151, Kind::onOff,                      0,  0 },
    { 167, "SequencerReset",                0, Kind::display,                    0,  1 },
    { 168, "SequencerStepsPerBeat",       153, Kind::stepsPerBeat,               5,  0 },
    { 169, "SequencerRandomness",         152, Kind::randomness,                 0,  0 },
    { 170, "SequencerStep01Curve",        159, Kind::stepCurve,                  0,  0 },
    { 171, "SequencerStep01Value",        158, Kind::stepValue,               0.5f,  0 },
    { 172, "SequencerStep02Curve",        161, Kind::stepCurve,                  0,  0 },
    { 173, "SequencerStep02Value",        160, Kind::stepValue,               0.5f,  0 },
    { 174, "SequencerStep03Curve",        163, Kind::stepCurve,                  0,  0 },
    { 175, "SequencerStep03Value",        162, Kind::stepValue,               0.5f,  0 },
    { 176, "SequencerStep04Curve",        165, Kind::stepCurve,                  0,  0 },
    { 177, "SequencerStep04Value",        164, Kind::stepValue,               0.5f,  0 },
    { 178, "SequencerStep05Curve",        167, Kind::stepCurve,                  0,  0 },
    { 179, "SequencerStep05Value",        166, Kind::stepValue,               0.5f,  0 },
    { 180, "SequencerStep06Curve",        169, Kind::stepCurve,                  0,  0 },
    { 181, "SequencerStep06Value",        168, Kind::stepValue,               0.5f,  0 },
    { 182, "SequencerStep07Curve",        171, Kind::stepCurve,                  0,  0 },
    { 183, "SequencerStep07Value",        170, Kind::stepValue,               0.5f,  0 },
    { 184, "SequencerStep08Curve",        173, Kind::stepCurve,                  0,  0 },
    { 185, "SequencerStep08Value",        172, Kind::stepValue,               0.5f,  0 },
    { 186, "SequencerStep09Curve",        175, Kind::stepCurve,                  0,  0 },
    { 187, "SequencerStep09Value",        174, Kind::stepValue,               0.5f,  0 },
    { 188, "SequencerStep10Curve",        177, Kind::stepCurve,                  0,  0 },
    { 189, "SequencerStep10Value",        176, Kind::stepValue,               0.5f,  0 },
    { 190, "SequencerStep11Curve",        179, Kind::stepCurve,                  0,  0 },
    { 191, "SequencerStep11Value",        178, Kind::stepValue,               0.5f,  0 },
    { 192, "SequencerStep12Curve",        181, Kind::stepCurve,                  0,  0 },
    { 193, "SequencerStep12Value",        180, Kind::stepValue,               0.5f,  0 },
    { 194, "SequencerStep13Curve",        183, Kind::stepCurve,                  0,  0 },
    { 195, "SequencerStep13Value",        182, Kind::stepValue,               0.5f,  0 },
    { 196, "SequencerStep14Curve",        185, Kind::stepCurve,                  0,  0 },
    { 197, "SequencerStep14Value",        184, Kind::stepValue,               0.5f,  0 },
    { 198, "SequencerStep15Curve",        187, Kind::stepCurve,                  0,  0 },
    { 199, "SequencerStep15Value",        186, Kind::stepValue,               0.5f,  0 },
    { 200, "SequencerStep16Curve",        189, Kind::stepCurve,                  0,  0 },
    { 201, "SequencerStep16Value",        188, Kind::stepValue,               0.5f,  0 },
    { 202, "SequencerDestination1",       155, Kind::sequencerDestination,       0,  0 },
    { 203, "SequencerAmount1",            154, Kind::amount,                     0,  0 },
    { 204, "SequencerDestination2",       157, Kind::sequencerDestination,       0,  0 },
    { 205, "SequencerAmount2",            156, Kind::amount,                     0,  0 },
    { 206, "SequencerFeedback",             0, Kind::display,                    0,  2 },
};
// clang-format on

//==============================================================================
/** Pairs of the arpeggiator's tempo ratios, given descending and reversed to ascend. */
const std::vector<TempoRatio> arpRatios { { 4, 1 }, { 2, 1 }, { 1, 1 }, { 1, 2 }, { 3, 8 }, { 1, 3 }, { 5, 16 }, { 1, 4 },
                                          { 3, 16 }, { 1, 6 }, { 1, 8 }, { 1, 12 }, { 1, 16 }, { 1, 24 }, { 1, 32 }, { 1, 64 } };

/** The LFOs' tempo ratios, descending. */
const std::vector<TempoRatio> lfoRatios { { 128, 1 }, { 64, 1 }, { 32, 1 }, { 16, 1 }, { 8, 1 }, { 4, 1 }, { 2, 1 },
                                          { 1, 1 }, { 1, 2 }, { 3, 8 }, { 1, 3 }, { 5, 16 }, { 1, 4 }, { 3, 16 },
                                          { 1, 6 }, { 1, 8 }, { 1, 12 }, { 1, 16 }, { 1, 24 }, { 1, 32 }, { 1, 64 } };

ParameterRange choice (int count, ChoiceTextCallback texts)
{
    ParameterRange range (0.0f, (float) count - 1.0f, ParameterType::integer,
                          { ParameterFlag::unsmoothed, ParameterFlag::savedAsText });
    range.choiceText = texts;
    return range;
}

ParameterRange withConversions (ParameterRange range, ConversionCallback toPlain, ConversionCallback toNormalised)
{
    range.toPlain = toPlain;
    range.toNormalised = toNormalised;
    return range;
}

/** One named range for each kind of parameter; built with the list, then discarded. */
struct ParameterRangeTable
{
    explicit ParameterRangeTable (std::array<ModulationDestinationList, numModulationSources>& lists)
        : arpSyncRate (arpRatios, true, { ParameterFlag::savedAsText }),
          lfoSyncRate (lfoRatios, false, { ParameterFlag::savedAsText })
    {
        namespace Type = ParameterType;
        constexpr int U = ParameterFlag::unsmoothed;
        constexpr int S = ParameterFlag::savedAsText;

        ranges[Kind::percent] = ParameterRange (0, 100, Type::percent, {});
        ranges[Kind::outputGain] = ParameterRange (-20, 20, Type::decibels, {});
        ranges[Kind::onOff] = ParameterRange (0, 1, Type::onOff, { U });
        ranges[Kind::amount] = ParameterRange (-100, 100, Type::percent, {});
        ranges[Kind::curve] = ParameterRange (-0.98f, 0.98f, Type::plain, { U });
        ranges[Kind::slideMode] = choice (2, slideModeNames);
        ranges[Kind::dispatchMode] = choice (3, dispatchModeNames);
        ranges[Kind::scale] = choice (7, scaleNames);
        ranges[Kind::key] = choice (12, keyNames);
        ranges[Kind::tuneCorrection] = ParameterRange (0, 31, Type::integer, { U });
        ranges[Kind::quantizeSpeed] = withConversions (ParameterRange (0, 200, Type::milliseconds, {}, 0.001f), cubeToPlain, cubeRootToNormalised);
        ranges[Kind::arpSyncMode] = choice (3, arpSyncModeNames);
        ranges[Kind::arpFreeRate] = withConversions (ParameterRange (20, 4000, Type::milliseconds, {}), cubeToPlain, cubeRootToNormalised);
        ranges[Kind::arpGroove] = ParameterRange (50, 75, Type::plain, {});
        ranges[Kind::arpPlayMode] = ParameterRange (0, (float) getArpeggiatorPatternNames().size() - 1.0f, Type::integer, { S, U });
        ranges[Kind::arpPlayMode].valueNames = getArpeggiatorPatternNames();
        ranges[Kind::arpGate] = ParameterRange (0, 400, Type::percent, { U });
        ranges[Kind::arpOctaveRange] = ParameterRange (0, 5, Type::integer, { U });
        ranges[Kind::arpRepeat] = ParameterRange (1, 8, Type::integer, { U });
        ranges[Kind::polyMode] = choice (2, polyModeNames);
        ranges[Kind::formant] = ParameterRange (-12, 12, Type::plain, {});
        ranges[Kind::stereo] = ParameterRange (-180, 180, Type::degrees, {}, 1.0f / 180.0f);
        ranges[Kind::pan] = ParameterRange (-1, 1, Type::plain, {});
        ranges[Kind::volume] = withConversions (ParameterRange (-60, 0, Type::decibels, {}), sqrtToPlain, squareToNormalised);
        ranges[Kind::filter] = ParameterRange (0, 1, Type::plain, {});
        ranges[Kind::delay] = withConversions (ParameterRange (0, 200, Type::milliseconds, {}), cubeToPlain, cubeRootToNormalised);
        ranges[Kind::glide] = withConversions (ParameterRange (0, 1000, Type::milliseconds, {}), cubeToPlain, cubeRootToNormalised);
        ranges[Kind::envelopeTime] = withConversions (ParameterRange (2, 4000, Type::milliseconds, {}), cubeToPlain, cubeRootToNormalised);
        ranges[Kind::sustain] = ParameterRange (0, 1, Type::plain, {});
        ranges[Kind::velocity] = ParameterRange (0, 100, Type::percent, { U });
        ranges[Kind::pitchShiftingMode] = choice (2, pitchShiftingModeNames);
        ranges[Kind::pitch] = ParameterRange (-12, 12, Type::integer, {});
        ranges[Kind::note] = ParameterRange (36, 84, Type::integer, { S });
        ranges[Kind::note].choiceText = noteNumberText;
        ranges[Kind::lfoSyncMode] = choice (3, lfoSyncModeNames);
        ranges[Kind::timeOffset] = ParameterRange (0, 100, Type::percent, {}, 0.01f);
        ranges[Kind::lfoFreeRate] = withConversions (ParameterRange (0.015625f, 40, Type::rate, {}), cubeToPlain, cubeRootToNormalised);
        ranges[Kind::timeShape] = ParameterRange (-0.95f, 0.95f, Type::plain, {});
        ranges[Kind::lfoSmooth] = ParameterRange (0, 500, Type::milliseconds, {});
        ranges[Kind::envelopeGain] = ParameterRange (-24, 24, Type::decibels, {});
        ranges[Kind::envelopeAttack] = ParameterRange (1, 1000, Type::milliseconds, {});
        ranges[Kind::envelopeRelease] = ParameterRange (50, 1000, Type::milliseconds, {});
        ranges[Kind::motionMode] = choice (4, motionModeNames);
        ranges[Kind::stepsPerBeat] = makeStepRateRange();
        ranges[Kind::randomness] = ParameterRange (0, 100, Type::percent, {}, 0.01f);
        ranges[Kind::stepCurve] = ParameterRange (0, 4, Type::integer, { U });
        ranges[Kind::stepValue] = ParameterRange (0, 1, Type::plain, { U });
        ranges[Kind::lfo1Destination] = makeDestinationRange (lists[lfo1Destinations]);
        ranges[Kind::lfo2Destination] = makeDestinationRange (lists[lfo2Destinations]);
        ranges[Kind::envelopeDestination] = makeDestinationRange (lists[envelopeDestinations]);
        ranges[Kind::sequencerDestination] = makeDestinationRange (lists[sequencerDestinations]);
        ranges[Kind::midiSourceDestination] = makeDestinationRange (lists[midiSourceDestinations]);
    }

    std::map<Kind, ParameterRange> ranges;
    SyncRateRange arpSyncRate;
    SyncRateRange lfoSyncRate;
};
} // namespace

//==============================================================================
PitchParameterList::PitchParameterList()
{
    for (int source = 0; source < numModulationSources; ++source)
        destinationLists[(size_t) source] = makeModulationDestinations (source);

    slots.resize ((size_t) numSlots);
    const ParameterRangeTable table (destinationLists);

    // Host parameters are created in their host order; display-only slots take no
    // position and are created first.
    std::vector<const SlotRow*> rows;
    for (const auto& row : slotTable)
        rows.push_back (&row);
    std::stable_sort (rows.begin(), rows.end(), [] (const SlotRow* a, const SlotRow* b) { return a->order < b->order; });

    for (const auto* row : rows)
    {
        switch (row->kind)
        {
            case Kind::display:
                insertSlot (std::make_unique<ParameterUI> (row->index, row->id, row->displayValues));
                break;
            case Kind::waveform:
                insertParameter (std::make_unique<Parameter> (row->index, row->id, 0.0f, 5.0f, row->defaultValue,
                                                              std::initializer_list<int> { ParameterFlag::unsmoothed }, 1.0f));
                break;
            case Kind::sequencerLength:
                insertParameter (std::make_unique<Parameter> (row->index, row->id, 1.0f, 16.0f, row->defaultValue,
                                                              std::initializer_list<int> { ParameterFlag::unsmoothed }, 1.0f));
                break;
            case Kind::arpSyncRate:
            case Kind::lfoSyncRate:
            {
                const auto& range = row->kind == Kind::arpSyncRate ? table.arpSyncRate : table.lfoSyncRate;
                insertParameter (std::make_unique<SyncRateParameter> (row->index, row->id, range,
                                                                      range.ratios[(size_t) row->defaultValue],
                                                                      row->displayValues));
                break;
            }
            default:
                insertParameter (std::make_unique<Parameter> (row->index, row->id, table.ranges.at (row->kind),
                                                              row->defaultValue, row->displayValues));
                break;
        }
    }
}

std::vector<int64_t> PitchParameterList::getRandomiseExclusions() const
{
    return { 47, 48, 49, 50, 2, 31, 4, 6, 3, 5, 32, 8, 10, 7, 9, 33, 34, 12, 14, 11, 13, 35,
             16, 18, 15, 17, 36, 20, 22, 19, 21, 37, 24, 26, 23, 25, 38, 39, 28, 30, 27, 29, 78 };
}
