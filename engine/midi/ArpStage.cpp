// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/midi/ArpStage.h"

#include "core/params/PitchSlots.h"

#include <algorithm>
#include <cmath>

ArpStage::ArpStage (std::vector<DorvikDSP::ArpPattern> playModes)
    : arpeggiator (std::move (playModes))
{
}

void ArpStage::prepare (double sampleRate)
{
    SyncStage::prepare (sampleRate);
    // The base class is prepared first, then the arpeggiator at the same sample rate.
    arpeggiator.prepare (1, sampleRate);
}

void ArpStage::syncToHost (const PlayHeadValues& values)
{
    SyncStage::syncToHost (values);
    // Only the tempo reaches the arpeggiator, which uses it for host-locked step lengths.
    arpeggiator.tempo = tempo;
}

void ArpStage::mapDefaultParameters()
{
    using PitchSlots::index;
    // Keys are parameter indices and values are the Setting kinds that setParameter switches on
    // through settingKindOf.
    parameterMap = { { index (PitchSlot::ArpSyncMode), syncModeSetting },
                     { index (PitchSlot::ArpGate), gateSetting },
                     { index (PitchSlot::ArpPlayMode), playModeSetting },
                     { index (PitchSlot::ArpOctaveRange), octaveRangeSetting },
                     { index (PitchSlot::ArpRepeat), repeatSetting },
                     { index (PitchSlot::ArpChordMode), chordModeSetting },
                     { index (PitchSlot::ArpReverse), reverseSetting },
                     { index (PitchSlot::ArpForwardBackward), forwardBackwardSetting } };
}

void ArpStage::restartArpeggio() noexcept
{
    // Both the clock counter and the arpeggiator restart, so the next trigger advances to step 0.
    clock.restartCounter();
    arpeggiator.restart();
}

void ArpStage::setParameter (int64_t parameterIndex, float value)
{
    // Values are rounded to the nearest integer: 2.6 selects 3, and any value whose magnitude is
    // 0.5 or more counts as on.
    const auto whole = (int) std::lround (value);
    const bool isOn = whole != 0;
    // Only settings that shape the sequence rebuild it, and only when the value really changes, so
    // writing the same value again costs nothing.
    auto rebuildIfChanged = [this] (auto& setting, auto newValue) {
        if (setting == newValue)
            return;
        setting = newValue;
        arpeggiator.buildSequence();
    };

    switch (settingKindOf (parameterIndex))
    {
        case syncModeSetting:
            syncMode = whole;
            break;
        case gateSetting:
            // Gate arrives in percent: 50 gives half a step. It is floored at 0.01 of a step.
            arpeggiator.gate = std::max ((double) value / 100.0, 0.01);
            break;
        case playModeSetting:
            rebuildIfChanged (arpeggiator.playMode, whole);
            break;
        case octaveRangeSetting:
            rebuildIfChanged (arpeggiator.octaveRange, whole);
            break;
        case repeatSetting:
            // Repeat needs no rebuild, because playNextStep reads it at every trigger.
            arpeggiator.repeat = whole;
            break;
        case chordModeSetting:
            rebuildIfChanged (arpeggiator.chordMode, isOn);
            break;
        case reverseSetting:
            rebuildIfChanged (arpeggiator.reverse, isOn);
            break;
        case forwardBackwardSetting:
            rebuildIfChanged (arpeggiator.forwardBackward, isOn);
            break;
        default:
            break;
    }
}
