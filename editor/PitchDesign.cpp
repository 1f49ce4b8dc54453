// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/PitchDesign.h"

#include "core/params/PitchSlots.h"
#include "editor/Page.h"
#include "editor/Section.h"

namespace
{
using S = PitchSlot;
using PitchSlots::index;

/** A cell with the usual weights: height 1, no space before, width factor 1. */
SectionCell cell (PitchSlot slot, float height = 1.0f, float spaceBefore = 0.0f, float widthFactor = 1.0f,
                  std::vector<int> stacked = {})
{
    // Forwards in SectionCell's order, which puts the stacked slots second; here they come last so
    // most calls can leave them out.
    return SectionCell (index (slot), std::move (stacked), height, spaceBefore, widthFactor);
}

SectionCell stackedCell (PitchSlot slot, PitchSlot stacked)
{
    // Two slots share one cell. Every stacked pair in this design (pitch and note, free and synced
    // rate) is also a pair that a visibility switch below chooses between.
    return SectionCell (index (slot), { index (stacked) }, 1.0f, 0.0f, 1.0f);
}

/** The two columns of a performance source: its curve across both columns, then the two
    destinations beside their amounts. */
std::vector<SectionColumn> sourceColumns (PitchSlot curve, PitchSlot destination1, PitchSlot amount1)
{
    // The second destination and amount are derived from the first through PitchSlots::second,
    // then turned back into slots with at.
    const auto destination2 = PitchSlots::at (PitchSlots::second (destination1));
    const auto amount2 = PitchSlots::at (PitchSlots::second (amount1));
    // The curve's width factor of 2 spans both columns; amount1's space of 1 moves the amounts
    // down one row so each sits beside its destination.
    return { SectionColumn ({ cell (curve, 1.0f, 0.0f, 2.0f), cell (destination1), cell (destination2) }, 1.0f),
             SectionColumn ({ cell (amount1, 1.0f, 1.0f), cell (amount2) }, 1.0f) };
}

/** A harmony voice: meter; mode across three columns, pitch with the note stacked on it,
    stereo, pan across three columns; formant and filter; volume and delay. */
std::vector<SectionColumn> voiceColumns (int voice)
{
    // Maps a voice-1 slot to the same slot of this voice, counting voices from 0.
    const auto v = [voice] (PitchSlot voice1Slot) { return PitchSlots::at (PitchSlots::harmonyVoice (voice, voice1Slot)); };
    // Heights line up across columns: mode 0.38, pitch 1, stereo 1 and pan 0.62 add up to the
    // meter's 3, and formant and volume start 0.38 down, level with pitch.
    return { SectionColumn ({ cell (v (S::Voice1Meter), 3.0f) }, 0.3f),
             SectionColumn ({ cell (v (S::Voice1PitchShiftingMode), 0.38f, 0.0f, 3.0f),
                              stackedCell (v (S::Voice1Pitch), v (S::Voice1Note)), cell (v (S::Voice1Stereo)),
                              cell (v (S::Voice1Pan), 0.62f, 0.0f, 3.0f) },
                            1.0f),
             SectionColumn ({ cell (v (S::Voice1Formant), 1.0f, 0.38f), cell (v (S::Voice1Filter)) }, 1.0f),
             SectionColumn ({ cell (v (S::Voice1Volume), 1.0f, 0.38f), cell (v (S::Voice1Delay)) }, 1.0f) };
}

// Same pattern per LFO, k counted from 0: retrigger and no-triplets take half a row each, so every
// column adds up to the meter's height of 3.
std::vector<SectionColumn> lfoColumns (int k)
{
    const auto l = [k] (PitchSlot lfo1Slot) { return PitchSlots::at (PitchSlots::lfo (k, lfo1Slot)); };
    // Column widths 0.5 + 3 + 3 + 3 + 3 = 12.5, the weight each LFO gets on the MODULATION page.
    return { SectionColumn ({ cell (l (S::Lfo1Meter), 3.0f) }, 0.5f),
             SectionColumn ({ cell (l (S::Lfo1Waveform), 2.0f), cell (l (S::Lfo1TimeShape)) }, 3.0f),
             SectionColumn ({ cell (l (S::Lfo1SyncMode)), cell (l (S::Lfo1Retrigger), 0.5f),
                              cell (l (S::Lfo1NoTriplets), 0.5f), cell (l (S::Lfo1TimeOffset)) },
                            3.0f),
             SectionColumn ({ stackedCell (l (S::Lfo1FreeRate), l (S::Lfo1SyncRate)), cell (l (S::Lfo1Destination1)),
                              cell (l (S::Lfo1Destination2)) },
                            3.0f),
             SectionColumn ({ cell (l (S::Lfo1Smooth)), cell (l (S::Lfo1Amount1)), cell (l (S::Lfo1Amount2)) }, 3.0f) };
}
} // namespace

// Sections are made first, then the pages that place them, then the rules and switches; everything
// is owned by components, enableRules and visibilitySwitches.
PitchDesign::PitchDesign() : PluginDesign (1500, 590, 0.5f, 1.2f)
{
    // getDocumentElement gives a null element when the text does not parse.
    iconSvg = juce::XmlDocument (juce::String::fromUTF8 (getIconSvgText())).getDocumentElement();

    // A switch index of -1 gives a section no switch parameter; the arpeggiator, voice, LFO,
    // envelope and sequencer sections pass their state parameter instead.
    auto* modWheel = addSection (sourceColumns (S::ModWheelCurve, S::ModWheelDestination1, S::ModWheelAmount1),
                                 "MOD. WHEEL", 0xff977be4, -1);
    auto* keyboard = addSection (sourceColumns (S::KeyboardCurve, S::KeyboardDestination1, S::KeyboardAmount1),
                                 "KEYBOARD", 0xff00b8f8, -1);
    auto* noteOn = addSection (
        sourceColumns (S::NoteOnVelocityCurve, S::NoteOnVelocityDestination1, S::NoteOnVelocityAmount1), "NOTE ON",
        0xff54bd61, -1);
    auto* slide = addSection (sourceColumns (S::SlideCurve, S::SlideDestination1, S::SlideAmount1), "SLIDE",
                              0xffffcc00, -1);
    auto* pressure = addSection (sourceColumns (S::PressureCurve, S::PressureDestination1, S::PressureAmount1),
                                 "PRESSURE", 0xffffa600, -1);
    auto* noteOff = addSection (
        sourceColumns (S::NoteOffVelocityCurve, S::NoteOffVelocityDestination1, S::NoteOffVelocityAmount1),
        "NOTE OFF", 0xffff6759, -1);
    auto* dispatch = addSection (sourceColumns (S::DispatchCurve, S::DispatchDestination1, S::DispatchAmount1),
                                 "DISPATCH", 0xffeee2df, -1);
    // Seven sources of equal weight share one row.
    addPage ({ { modWheel, 1.0f }, { keyboard, 1.0f }, { noteOn, 1.0f }, { slide, 1.0f }, { pressure, 1.0f }, { noteOff, 1.0f }, { dispatch, 1.0f } },
             "PERFORMANCE");

    // Key and scale take half a row each, so the column is three rows tall.
    auto* tune = addSection ({ SectionColumn ({ cell (S::TuneCorrection), cell (S::Key, 0.5f), cell (S::Scale, 0.5f),
                                                cell (S::QuantizeSpeed) },
                                              1.0f) },
                             "TUNE", 0xff977be4, -1);
    // Dry/wet and real-time split two rows 1.7 to 0.3 under the gain.
    auto* output = addSection (
        { SectionColumn ({ cell (S::OutputGain), cell (S::DryWet, 1.7f), cell (S::RealTime, 0.3f) }, 1.0f) },
        "OUTPUT", 0xff808080, -1);
    auto* arpeggiator = addSection (
        { SectionColumn ({ cell (S::ArpPlayMode), cell (S::ArpSyncMode), stackedCell (S::ArpFreeRate, S::ArpSyncRate) },
                         1.0f),
          SectionColumn ({ cell (S::ArpReverse, 0.33f), cell (S::ArpForwardBackward, 0.33f),
                           cell (S::ArpChordMode, 0.34f), cell (S::ArpGroove), cell (S::ArpChance) },
                         1.0f),
          SectionColumn ({ cell (S::ArpOctaveRange), cell (S::ArpGate), cell (S::ArpRepeat) }, 1.0f) },
        "ARPEGGIATOR", 0xff00b8f8, index (S::ArpState));
    // The MIDI voice follows voiceColumns' heights, with poly mode and glide where a harmony voice
    // has its mode and pitch, and an LED column as wide as the meter's.
    auto* midiVoices = addSection ({ SectionColumn ({ cell (S::MidiMeter, 3.0f) }, 0.2f),
                                     SectionColumn ({ cell (S::MidiPolyMode, 0.38f, 0.0f, 3.0f), cell (S::MidiGlide),
                                                      cell (S::MidiStereo), cell (S::MidiPan, 0.62f, 0.0f, 3.0f) },
                                                    1.0f),
                                     SectionColumn ({ cell (S::MidiFormant, 1.0f, 0.38f), cell (S::MidiFilter) }, 1.0f),
                                     SectionColumn ({ cell (S::MidiVolume, 1.0f, 0.38f), cell (S::MidiDelay) }, 1.0f),
                                     SectionColumn ({ cell (S::MidiLEDs, 3.0f) }, 0.2f) },
                                   "VOICES", 0xffffcc00, -1);
    auto* adsr = addSection ({ SectionColumn ({ cell (S::MidiAttack) }, 1.0f) }, "ADSR", 0xffff6759, -1);
    // The tune and output sections are also placed on the VOICES page; a JUCE component has one
    // parent, so the later Page constructor takes them as its children.
    addPage ({ { tune, 1.0f }, { arpeggiator, 3.5f }, { midiVoices, 4.0f }, { adsr, 4.5f }, { output, 1.0f } }, "MIDI");

    // Gives the index of a voice's state parameter, used as that section's switch.
    const auto voiceState = [] (int voice) { return PitchSlots::harmonyVoice (voice, S::Voice1State); };
    auto* voice1 = addSection (voiceColumns (0), "VOICE 1", 0xff00b8f8, voiceState (0));
    auto* voice2 = addSection (voiceColumns (1), "VOICE 2", 0xff54bd61, voiceState (1));
    auto* voice3 = addSection (voiceColumns (2), "VOICE 3", 0xffffa600, voiceState (2));
    auto* voice4 = addSection (voiceColumns (3), "VOICE 4", 0xffff6759, voiceState (3));
    addPage ({ { tune, 1.0f }, { voice1, 3.0f }, { voice2, 3.0f }, { voice3, 3.0f }, { voice4, 3.0f }, { output, 1.0f } },
             "VOICES");

    auto* lfo1 = addSection (lfoColumns (0), "LFO 1", 0xff00b8f8, index (S::Lfo1State));
    auto* lfo2 = addSection (lfoColumns (1), "LFO 2", 0xff54bd61, index (S::Lfo2State));
    auto* envelope = addSection ({ SectionColumn ({ cell (S::EnvelopeMeter, 3.0f) }, 0.5f),
                                   SectionColumn ({ cell (S::EnvelopeGain, 3.0f) }, 2.5f),
                                   SectionColumn ({ cell (S::EnvelopeAttack), cell (S::EnvelopeDestination1),
                                                    cell (S::EnvelopeDestination2) },
                                                  3.0f),
                                   SectionColumn ({ cell (S::EnvelopeRelease), cell (S::EnvelopeAmount1),
                                                    cell (S::EnvelopeAmount2) },
                                                  3.0f) },
                                 "ENVELOPE FOLLOWER", 0xffff6759, index (S::EnvelopeState));
    // Page weights match the sections' column width sums: 12.5 for each LFO and 0.5 + 2.5 + 3 + 3
    // = 9 for the envelope follower.
    addPage ({ { lfo1, 12.5f }, { lfo2, 12.5f }, { envelope, 9.0f } }, "MODULATION");

    // The step column takes width 10 of the section's 14.
    auto* sequencer = addSection (
        { SectionColumn ({ cell (S::SequencerMotionMode, 3.0f) }, 1.0f),
          SectionColumn ({ cell (S::SequencerStepsPerBeat), cell (S::SequencerLoopMode),
                           cell (S::SequencerGridSnap, 0.7f), cell (S::SequencerReset, 0.3f) },
                         1.0f),
          SectionColumn ({ cell (S::SequencerStep01Value, 3.0f) }, 10.0f),
          SectionColumn ({ cell (S::SequencerLength), cell (S::SequencerDestination1), cell (S::SequencerDestination2) },
                         1.0f),
          SectionColumn ({ cell (S::SequencerRandomness), cell (S::SequencerAmount1), cell (S::SequencerAmount2) },
                         1.0f) },
        "MOTION SEQUENCER", 0xff00b8f8, index (S::SequencerState));
    addPage ({ { sequencer, 1.0f } }, "SEQUENCER");

    // Each rule takes its conditions, then its target parameters; the design keeps ownership and
    // hands out raw pointers.
    const auto rule = [] (std::vector<ParameterCondition> conditions, std::vector<int> targets) {
        return std::make_unique<EnableRule> (std::move (conditions), std::move (targets));
    };
    enableRules.push_back (rule ({ ParameterCondition (index (S::TuneCorrection), {}) },
                                 { index (S::Scale), index (S::Key), index (S::QuantizeSpeed) }));
    // NoTriplets is ruled by sync mode 1 or 2, the two modes in which rateSwitch shows the synced
    // rate, together with the LFO's state.
    for (int k = 0; k < PitchSlots::numLfos; ++k)
    {
        const auto l = [k] (PitchSlot lfo1Slot) { return PitchSlots::lfo (k, lfo1Slot); };
        enableRules.push_back (rule ({ ParameterCondition (l (S::Lfo1SyncMode), { 1, 2 }), ParameterCondition (l (S::Lfo1State), {}) },
                                     { l (S::Lfo1NoTriplets) }));
    }
    // Loop mode depends on the sequencer's state and on motion mode 3.
    enableRules.push_back (rule ({ ParameterCondition (index (S::SequencerState), {}),
                                   ParameterCondition (index (S::SequencerMotionMode), { 3 }) },
                                 { index (S::SequencerLoopMode) }));

    const auto visibility = [] (int parameterIndex, std::vector<std::vector<int>> groups) {
        return std::make_unique<VisibilitySwitch> (parameterIndex, std::move (groups));
    };
    // Group k lists the parameters shown for switch value k: mode 0 shows the pitch knob, mode 1
    // the note.
    for (int voice = 0; voice < PitchSlots::numHarmonyVoices; ++voice)
    {
        const auto v = [voice] (PitchSlot voice1Slot) { return PitchSlots::harmonyVoice (voice, voice1Slot); };
        visibilitySwitches.push_back (
            visibility (v (S::Voice1PitchShiftingMode), { { v (S::Voice1Pitch) }, { v (S::Voice1Note) } }));
    }
    // A rate shows its free knob in the first mode and its synced one in the other two.
    const auto rateSwitch = [&visibility] (int mode, int freeRate, int syncRate) {
        // With mode 2 the third group shows syncRate, and freeRate stays hidden.
        return visibility (mode, { { freeRate }, { syncRate }, { syncRate } });
    };
    for (int k = 0; k < PitchSlots::numLfos; ++k)
    {
        const auto l = [k] (PitchSlot lfo1Slot) { return PitchSlots::lfo (k, lfo1Slot); };
        visibilitySwitches.push_back (rateSwitch (l (S::Lfo1SyncMode), l (S::Lfo1FreeRate), l (S::Lfo1SyncRate)));
    }
    // The arpeggiator's rates follow the same rule.
    visibilitySwitches.push_back (rateSwitch (index (S::ArpSyncMode), index (S::ArpFreeRate), index (S::ArpSyncRate)));
}

PitchDesign::~PitchDesign()
{
    // Pages first (in reverse order of creation), so no section is deleted while a page
    // still holds it as a child.
    while (! components.empty())
        components.pop_back();
}

// Every section gets the same trailing constructor values; the returned pointer stays valid as
// long as components keeps the section.
Section* PitchDesign::addSection (std::vector<SectionColumn> columns, std::string name, juce::uint32 colour,
                                  int switchIndex)
{
    auto section = std::make_unique<Section> (std::move (columns), std::move (name), juce::Colour (colour), switchIndex,
                                              -1, false, true, true);
    auto* raw = section.get();
    components.push_back (std::move (section));
    return raw;
}

void PitchDesign::addPage (std::vector<std::pair<Section*, float>> sections, std::string name)
{
    std::vector<PagePlacement> placements;
    // The given weight is the placement's second value; the others are the same for every page
    // here.
    for (auto& [section, weight] : sections)
        placements.emplace_back (section, weight, 0, 1.0f, 0);
    auto page = std::make_unique<Page> (std::move (placements), std::move (name));
    // designPages holds raw pointers only; components owns the page.
    designPages.push_back (page.get());
    components.push_back (std::move (page));
}

// Pointers stay valid while the design exists; the vector is built fresh on each call.
std::vector<EnableRule*> PitchDesign::getEnableRules()
{
    std::vector<EnableRule*> rules;
    for (auto& r : enableRules)
        rules.push_back (r.get());
    return rules;
}

std::vector<VisibilitySwitch*> PitchDesign::getVisibilitySwitches()
{
    std::vector<VisibilitySwitch*> switches;
    for (auto& s : visibilitySwitches)
        switches.push_back (s.get());
    return switches;
}

juce::Colour PitchDesign::getParameterColour (const std::string& name)
{
    // Each fine parameter takes the colour of its voice section: MidiFine matches VOICES and
    // Voice1Fine to Voice4Fine match VOICE 1 to VOICE 4; other names fall through to the base
    // design.
    if (name == "MidiFine")
        return juce::Colour (0xffffcc00);
    if (name == "Voice1Fine")
        return juce::Colour (0xff00b8f8);
    if (name == "Voice2Fine")
        return juce::Colour (0xff54bd61);
    if (name == "Voice3Fine")
        return juce::Colour (0xffffa600);
    if (name == "Voice4Fine")
        return juce::Colour (0xffff6759);
    return PluginDesign::getParameterColour (name);
}

std::vector<Page*> PitchDesign::getPages()
{
    // Returns a copy of the pointer list, in the order the pages were added.
    return designPages;
}

std::vector<juce::String> PitchDesign::getPresetCategories()
{
    return { "Tune", "Double", "Harmonize", "Morph", "Utility", "Sequence", "MIDI", "MPE" };
}
