// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/DSPKernel.h"
#include "core/kernel/ProcessBlock.h"
#include "engine/modulation/Clock.h"

#include <cstdint>
#include <map>

/** Owns a Clock with its trigger buffer and follows the host transport.

    Base of the arpeggiator stage and of the motion sequencer stages. The parameter map
    tells a stage which parameter indices it takes and what setting each one drives;
    the owner fills it once, before processing starts. */
class SyncStage
{
public:
    SyncStage() = default;
    virtual ~SyncStage() = default;

    SyncStage (const SyncStage&) = delete;
    SyncStage& operator= (const SyncStage&) = delete;

    virtual void prepare (double sampleRate);

    /** Sizes the trigger buffer for blocks of at most samples; never on the audio thread. */
    virtual void setBlockCapacity (int samples) { triggers.setCapacity (samples); }

    /** Takes the host's tempo, position and transport state. A tempo of 0 or less is
        ignored: the last valid tempo stays. */
    virtual void syncToHost (const PlayHeadValues& values);

    /** Catches up with the host after any number of skipped syncs: values are the
        latest, validTempo the latest valid tempo (0 or less: none came), stopped whether
        one of them found the transport stopped and started whether the transport started
        since this stage's last sync. Leaves the stage as those syncs would have. */
    virtual void catchUpWithHost (const PlayHeadValues& values, double validTempo, bool stopped, bool started);

    /** The setting kind of a parameter index, or -1 when the stage does not take it. */
    int64_t settingKindOf (int64_t parameterIndex) const;

    Clock& getClock() noexcept { return clock; }
    const Clock& getClock() const noexcept { return clock; }
    float* getTriggers() noexcept { return triggers.data(); }
    bool isPlaying() const noexcept { return playing; }
    double getTempo() const noexcept { return tempo; }

    /** Parameter index -> setting kind. */
    std::map<int64_t, int64_t> parameterMap;

protected:
    Clock clock;
    BlockBuffer triggers;
    bool playing = false;
    double tempo = 120.0;
};
