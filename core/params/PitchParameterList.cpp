// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/params/PitchParameterList.h"

#include "core/params/PitchSlots.h"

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
    // This and lfoSyncRate have no entry in the range map; their SyncRateRanges are separate
    // members of ParameterRangeTable.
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
    // waveform and sequencerLength have no named range either; the constructor builds them from
    // fixed limits.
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
    // Equal orders keep their table order in the sort; display-only slots all share 0.
    int order;
    Kind kind;
    float defaultValue;
    // Passed unchanged as the last argument of every slot or parameter made from the row.
    int displayValues;
};

// One row for each entry of DK_PITCH_SLOTS, in that list's order; #id makes the id text the slot
// name itself, and PitchSlots::index gives the index.
const SlotRow slotTable[] = {
#define DK_PITCH_SLOT_ROW(id, order, kind, defaultValue, displayValues) \
    { PitchSlots::index (PitchSlot::id), #id, order, Kind::kind, defaultValue, displayValues },
    DK_PITCH_SLOTS (DK_PITCH_SLOT_ROW)
#undef DK_PITCH_SLOT_ROW
};

//==============================================================================
/** Pairs of the arpeggiator's tempo ratios, given descending and reversed to ascend. */
const std::vector<TempoRatio> arpRatios {
    { 4, 1 },
    { 2, 1 },
    { 1, 1 },
    { 1, 2 },
    { 3, 8 },
    { 1, 3 },
    { 5, 16 },
    { 1, 4 },
    { 3, 16 },
    { 1, 6 },
    { 1, 8 },
    { 1, 12 },
    { 1, 16 },
    { 1, 24 },
    { 1, 32 },
    { 1, 64 },
};

/** The LFOs' tempo ratios, descending. */
const std::vector<TempoRatio> lfoRatios {
    { 128, 1 },
    { 64, 1 },
    { 32, 1 },
    { 16, 1 },
    { 8, 1 },
    { 4, 1 },
    { 2, 1 },
    { 1, 1 },
    { 1, 2 },
    { 3, 8 },
    { 1, 3 },
    { 5, 16 },
    { 1, 4 },
    { 3, 16 },
    { 1, 6 },
    { 1, 8 },
    { 1, 12 },
    { 1, 16 },
    { 1, 24 },
    { 1, 32 },
    { 1, 64 },
};

// A choice is an integer range 0..count-1, so choice (3, ...) covers 0..2; it is unsmoothed and
// stored in presets as its text.
ParameterRange choice (int count, ChoiceTextCallback texts)
{
    ParameterRange range (0.0f, (float) count - 1.0f, ParameterType::integer,
                          { ParameterFlag::unsmoothed, ParameterFlag::savedAsText });
    range.choiceText = texts;
    return range;
}

// range is taken by value, so the caller's range is left as it was; the copy with both callbacks
// set is returned.
ParameterRange withConversions (ParameterRange range, ConversionCallback toPlain, ConversionCallback toNormalised)
{
    range.toPlain = toPlain;
    range.toNormalised = toNormalised;
    return range;
}

/** One named range for each kind of parameter; built with the list, then discarded. */
struct ParameterRangeTable
{
    // The two sync-rate ranges are their own members because the map holds ParameterRange by
    // value, which would drop the ratios a SyncRateParameter's default is read from. The arp list
    // is reversed to ascend; the LFO list stays descending, so LFO position 0 is 128/1.
    explicit ParameterRangeTable (std::array<ModulationDestinationList, numModulationSources>& lists)
        : arpSyncRate (arpRatios, true, { ParameterFlag::savedAsText }),
          lfoSyncRate (lfoRatios, false, { ParameterFlag::savedAsText })
    {
        namespace Type = ParameterType;
        // U and S shorten the two flags for the rows below.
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
        // Cube law: n = 0.5 gives one eighth of the span, 25 of 0..200.
        ranges[Kind::quantizeSpeed] = withConversions (ParameterRange (0, 200, Type::milliseconds, {}, 0.001f), cubeToPlain, cubeRootToNormalised);
        ranges[Kind::arpSyncMode] = choice (3, arpSyncModeNames);
        ranges[Kind::arpFreeRate] = withConversions (ParameterRange (20, 4000, Type::milliseconds, {}), cubeToPlain, cubeRootToNormalised);
        ranges[Kind::arpGroove] = ParameterRange (50, 75, Type::plain, {});
        // The maximum and the names both come from the shared pattern list, so 16 names give 0..15
        // and the two cannot disagree in count.
        ranges[Kind::arpPlayMode] = ParameterRange (0, (float) getArpeggiatorPatternNames().size() - 1.0f, Type::integer, { S, U });
        ranges[Kind::arpPlayMode].valueNames = getArpeggiatorPatternNames();
        ranges[Kind::arpGate] = ParameterRange (0, 400, Type::percent, { U });
        ranges[Kind::arpOctaveRange] = ParameterRange (0, 5, Type::integer, { U });
        ranges[Kind::arpRepeat] = ParameterRange (1, 8, Type::integer, { U });
        ranges[Kind::polyMode] = choice (2, polyModeNames);
        ranges[Kind::formant] = ParameterRange (-12, 12, Type::plain, {});
        ranges[Kind::stereo] = ParameterRange (-180, 180, Type::degrees, {}, 1.0f / 180.0f);
        ranges[Kind::pan] = ParameterRange (-1, 1, Type::plain, {});
        // Volume uses the square-law pair: n = 0.25 is -30 dB of -60..0.
        ranges[Kind::volume] = withConversions (ParameterRange (-60, 0, Type::decibels, {}), sqrtToPlain, squareToNormalised);
        ranges[Kind::filter] = ParameterRange (0, 1, Type::plain, {});
        ranges[Kind::delay] = withConversions (ParameterRange (0, 200, Type::milliseconds, {}), cubeToPlain, cubeRootToNormalised);
        ranges[Kind::glide] = withConversions (ParameterRange (0, 1000, Type::milliseconds, {}), cubeToPlain, cubeRootToNormalised);
        ranges[Kind::envelopeTime] = withConversions (ParameterRange (2, 4000, Type::milliseconds, {}), cubeToPlain, cubeRootToNormalised);
        ranges[Kind::sustain] = ParameterRange (0, 1, Type::plain, {});
        ranges[Kind::velocity] = ParameterRange (0, 100, Type::percent, { U });
        ranges[Kind::pitchShiftingMode] = choice (2, pitchShiftingModeNames);
        ranges[Kind::pitch] = ParameterRange (-12, 12, Type::integer, {});
        // Note numbers 36..84 are saved as text, "C2" through "C6", via noteNumberText.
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
        // The step-rate range brings its own value list and names, and no flags.
        ranges[Kind::stepsPerBeat] = makeStepRateRange();
        ranges[Kind::randomness] = ParameterRange (0, 100, Type::percent, {}, 0.01f);
        ranges[Kind::stepCurve] = ParameterRange (0, 4, Type::integer, { U });
        ranges[Kind::stepValue] = ParameterRange (0, 1, Type::plain, { U });
        // Each destination range points into the matching list of lists, so those lists must stay
        // in place for as long as the parameters use them.
        ranges[Kind::lfo1Destination] = makeDestinationRange (lists[lfo1Destinations]);
        ranges[Kind::lfo2Destination] = makeDestinationRange (lists[lfo2Destinations]);
        ranges[Kind::envelopeDestination] = makeDestinationRange (lists[envelopeDestinations]);
        ranges[Kind::sequencerDestination] = makeDestinationRange (lists[sequencerDestinations]);
        ranges[Kind::midiSourceDestination] = makeDestinationRange (lists[midiSourceDestinations]);
    }

    // Keyed by kind; display, waveform, sequencerLength and the two sync rates have no entry here,
    // as the constructor builds them in other cases.
    std::map<Kind, ParameterRange> ranges;
    SyncRateRange arpSyncRate;
    SyncRateRange lfoSyncRate;
};
} // namespace

//==============================================================================
PitchParameterList::PitchParameterList()
{
    // The destination lists are filled first, as the range table copies their names and keeps
    // pointers to them.
    for (int source = 0; source < numModulationSources; ++source)
        destinationLists[(size_t) source] = makeModulationDestinations (source);

    // Sizing the slot table up front means insertSlot never grows it for an index below numSlots.
    slots.resize ((size_t) numSlots);
    const ParameterRangeTable table (destinationLists);

    // Host parameters are created in their host order; display-only slots take no
    // position and are created first.
    std::vector<const SlotRow*> rows;
    for (const auto& row : slotTable)
        rows.push_back (&row);
    // stable_sort keeps table order among equal orders, so the display-only rows (order 0) come
    // first in table order, then parameters by host order; insertParameter appends each to the
    // host list, which makes that list follow order.
    std::stable_sort (rows.begin(), rows.end(), [] (const SlotRow* a, const SlotRow* b) { return a->order < b->order; });

    for (const auto* row : rows)
    {
        switch (row->kind)
        {
            case Kind::display:
                // Display-only slots go through insertSlot only, so they never appear among the
                // host parameters and their parameterAt entry stays null.
                insertSlot (std::make_unique<ParameterUI> (row->index, row->id, row->displayValues));
                break;
            case Kind::waveform:
                // A fixed 0..5 range, unsmoothed, with scale 1.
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
                // The default is a position in the range's final order, so for the arp list
                // position 0 is 1/64, the smallest ratio after reversal; the chosen ratio is
                // passed with the range.
                insertParameter (std::make_unique<SyncRateParameter> (row->index, row->id, range,
                                                                      range.ratios[(size_t) row->defaultValue],
                                                                      row->displayValues));
                break;
            }
            default:
                // at throws std::out_of_range if a kind reaches this case with no entry in the
                // map.
                insertParameter (std::make_unique<Parameter> (row->index, row->id, table.ranges.at (row->kind),
                                                              row->defaultValue, row->displayValues));
                break;
        }
    }
}

// A fresh vector on each call, with the index of each listed slot: scale, key, tuning, quantize
// speed and real-time settings, then the curve, amounts, mode where there is one and destinations
// of the mod wheel, pressure, slide, note-on and note-off velocity, keyboard and dispatch sources,
// and MidiVelocity.
std::vector<int64_t> PitchParameterList::getRandomiseExclusions() const
{
    using S = PitchSlot;
    std::vector<int64_t> exclusions;
    for (auto slot : { S::Scale, S::Key, S::TuneCorrection, S::QuantizeSpeed, S::RealTime,
                       S::ModWheelCurve, S::ModWheelAmount1, S::ModWheelAmount2, S::ModWheelDestination1, S::ModWheelDestination2,
                       S::PressureCurve, S::PressureAmount1, S::PressureAmount2, S::PressureDestination1, S::PressureDestination2,
                       S::SlideCurve, S::SlideMode, S::SlideAmount1, S::SlideAmount2, S::SlideDestination1, S::SlideDestination2,
                       S::NoteOnVelocityCurve, S::NoteOnVelocityAmount1, S::NoteOnVelocityAmount2, S::NoteOnVelocityDestination1, S::NoteOnVelocityDestination2,
                       S::NoteOffVelocityCurve, S::NoteOffVelocityAmount1, S::NoteOffVelocityAmount2, S::NoteOffVelocityDestination1, S::NoteOffVelocityDestination2,
                       S::KeyboardCurve, S::KeyboardAmount1, S::KeyboardAmount2, S::KeyboardDestination1, S::KeyboardDestination2,
                       S::DispatchCurve, S::DispatchMode, S::DispatchAmount1, S::DispatchAmount2, S::DispatchDestination1, S::DispatchDestination2,
                       S::MidiVelocity })
        exclusions.push_back (PitchSlots::index (slot));
    // The order follows the list above, not the slot order.
    return exclusions;
}
