// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/midi/Arpeggiator.h"
#include "engine/modulation/SyncStage.h"

/** The kernel's arpeggiator stage: a clock and the arpeggiator it drives, and the routing
    of the arpeggiator parameters to them. */
class ArpStage : public SyncStage
{
public:
    /** Setting kinds of the parameter map. */
    enum Setting
    {
        syncModeSetting = 0,
        gateSetting = 1,
        playModeSetting = 2,
        octaveRangeSetting = 3,
        repeatSetting = 4,
        chordModeSetting = 5,
        reverseSetting = 6,
        forwardBackwardSetting = 7
    };

    enum SyncMode
    {
        freeSync = 0,
        tempoSync = 1,
        beatSync = 2
    };

    explicit ArpStage (std::vector<DorvikDSP::ArpPattern> playModes = DorvikDSP::arpPlayModeList());

    void prepare (double sampleRate) override;
    void syncToHost (const PlayHeadValues& values) override;

    /** Applies a parameter by its setting kind in the map; unknown indices are ignored. */
    void setParameter (int64_t parameterIndex, float value);

    /** Fills the map with the arpeggiator's parameter indices. */
    void mapDefaultParameters();

    /** The arpeggio starts again: the next sample fires and plays the first step. */
    void restartArpeggio() noexcept;

    DorvikDSP::Arpeggiator& getArpeggiator() noexcept { return arpeggiator; }

    bool on = false;
    int syncMode = freeSync;

private:
    DorvikDSP::Arpeggiator arpeggiator;
};
