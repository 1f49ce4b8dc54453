#include "engine/modulation/SyncStage.h"

#include <cmath>

void SyncStage::prepare (double sampleRate)
{
    clock.prepare (1, sampleRate);
}

void SyncStage::syncToHost (const PlayHeadValues& values)
{
    const bool wasPlaying = clock.isPlaying();
    playing = values.isPlaying;
    if (std::isfinite (values.tempo) && values.tempo > 0.0)
        tempo = values.tempo;

    clock.setTempo (tempo);
    clock.setPosition (values.ppqPosition);
    if (! wasPlaying && values.isPlaying)
        clock.forgetLastTick();
    clock.setPlaying (values.isPlaying);
    if (! values.isPlaying)
        clock.disarm();
}

void SyncStage::catchUpWithHost (const PlayHeadValues& values, double validTempo, bool stopped, bool started)
{
    playing = values.isPlaying;
    if (validTempo > 0.0)
        tempo = validTempo;
    clock.setTempo (tempo);
    clock.setPosition (values.ppqPosition);
    if (started)
        clock.forgetLastTick();
    clock.setPlaying (values.isPlaying);
    if (stopped)
        clock.disarm();
}

int64_t SyncStage::settingKindOf (int64_t parameterIndex) const
{
    const auto found = parameterMap.find (parameterIndex);
    return found == parameterMap.end() ? -1 : found->second;
}
