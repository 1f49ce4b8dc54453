// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/CodePlacement.h"
#include "core/kernel/ProcessBlock.h"
#include "dsp/DelayLine.h"
#include "dsp/DoubleFilter.h"
#include "engine/pitch/VolumeAndPanStage.h"

#include <memory>

/** The settings of one voice's effect chain for one block. */
struct VoicePostProcessParameters
{
    ParameterValue volume; // dB
    ParameterValue pan;    // -1 (left) .. 1 (right)
    DoubleFilterParameters filter;
    ParameterValue delay; // ms
    ParameterValue gain;  // linear factor
    bool on = true;
};

/** The effect chain of one PSOLA voice: filter, gain, delay, pan and volume, gain.

    The gain acts twice, before the delay and as the last step: for a harmony voice it
    is 1, for a MIDI voice it is the amplitude envelope, which so shapes the undelayed
    signal squared. The delay always runs, so even 0 ms delays the voice by the delay
    line's shortest delay (shortestDelaySamples). */
class VoicePostProcess : public MultiChannelProcessBlock<VoicePostProcessParameters>
{
public:
    static constexpr int delayChunk = 64;

    void prepare (int numChannels, double newSampleRate) override;

    /** Blocks of at most samples; not on the audio thread. */
    void setBlockCapacity (int samples) { volumeAndPan.setBlockCapacity (samples); }
    void reset() override;
    void process (float* samples, int count, int channel, const VoicePostProcessParameters* parameters) override;

    /** Channels 0 and 1 at once, as process() on each: the filter runs both in one pass. */
    void processStereo (float* left, float* right, int count, const VoicePostProcessParameters* parameters);

    /** processStereo of two chains, each on its own pair of channels: their filters run
        side by side, then each chain's rest, the first's first. */
    static void processStereoPair (VoicePostProcess& first, VoicePostProcess& second, float* firstLeft, float* firstRight,
                                   float* secondLeft, float* secondRight, int count, const VoicePostProcessParameters* firstParameters,
                                   const VoicePostProcessParameters* secondParameters);

    /** The delay of the chain at a Delay of 0 ms: the delay line's shortest delay (its
        reader's minimum plus the 65 samples it always lies behind the write). The engine
        makes up for it, so a voice at 0 ms lines up with the dry signal. */
    static int shortestDelaySamples() noexcept { return (int) DelayReader {}.minimumDelay + 65; }

    VolumeAndPanStage& getVolumeAndPan() noexcept { return volumeAndPan; }
    DelayLine& getDelay() noexcept { return delay; }
    DoubleFilter& getFilter() noexcept { return filter; }

private:
    static void applyGain (float* samples, int count, const ParameterValue& gain) noexcept;
    static void applyGainStereo (float* left, float* right, int count, const ParameterValue& gain) noexcept;

    /** Which settings hold one value over the block; both channels share the finding. The
        pan and the volume are looked at only where the chain reads them (a volume buffer,
        and for the volume a settled pan); elsewhere they read false. */
    struct Settled
    {
        bool delay = false, pan = false, volume = false;
    };

    static Settled settledOver (const VoicePostProcessParameters& p, int count) noexcept;

    /** Everything after the filter, for one channel. */
    void processAfterFilter (float* samples, int count, int channel, const VoicePostProcessParameters& p, Settled settled);
    void processAfterFilterStereo (float* left, float* right, int count, const VoicePostProcessParameters& p, Settled settled);

    /** The steps of processAfterFilter: the gain and the delay, then pan and volume. */
    void gainAndDelay (float* samples, int count, int channel, const VoicePostProcessParameters& p, Settled settled);
    /** processAfterFilterStereo's delay that moves within the block. */
    DK_OUT_OF_LINE void delayMovingStereo (float* left, float* right, int count, const VoicePostProcessParameters& p, Settled settled);
    /** processAfterFilterStereo from the pan on, where the pan or the volume moves. */
    DK_OUT_OF_LINE void volumeAndPanMovingStereo (float* left, float* right, int count, const VoicePostProcessParameters& p,
                                                  Settled settled);
    void delayChannel (float* samples, int count, int channel, const VoicePostProcessParameters& p, Settled settled);
    void volumeAndPanChannel (float* samples, int count, int channel, const VoicePostProcessParameters& p, Settled settled);
    static void scaleBy (float* samples, int count, float factor) noexcept;
    /** The block times its pan factor (none at 1), then the volume's factors, then the gain. */
    static void panVolumeAndGain (float* samples, float pan, const float* volume, const float* gain, int count) noexcept;

    VolumeAndPanStage volumeAndPan;
    DelayLine delay;
    DoubleFilter filter;
};
