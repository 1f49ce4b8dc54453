// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/pitch/VoicePostProcess.h"

#include "core/kernel/Precondition.h"
#include "core/kernel/WideLoops.h"
#include "core/math/WideVector.h"

#include <algorithm>

void VoicePostProcess::prepare (int numChannels, double newSampleRate)
{
    ProcessBlock::prepare (numChannels, newSampleRate);
    // The Delay parameters reach 200 ms (modulation stays within their range); the ring
    // holds that and the reader's reach of a chunk and three taps beyond it.
    delay.maxDelayMs = 201.0f;
    delay.prepare (numChannels, newSampleRate);
    filter.prepare (numChannels, newSampleRate);
}

void VoicePostProcess::reset()
{
    delay.reset();
    filter.reset();
}

void VoicePostProcess::applyGain (float* samples, int count, const ParameterValue& gain) noexcept
{
    if (gain.useBuffer)
        DorvikDSP::wide::multiply (samples, gain.buffer, count);
    else if (gain.value != 1.0f)
        DorvikDSP::wide::scale (samples, gain.value, count);
}

void VoicePostProcess::applyGainStereo (float* left, float* right, int count, const ParameterValue& gain) noexcept
{
    // A gain of exactly 1 (every harmony voice's) leaves the block as it is, with no call.
    // Both channels in one pass: each sample takes the same product as in applyGain.
    if (gain.useBuffer)
        DorvikDSP::wide::multiplyPair (left, right, gain.buffer, count);
    else if (gain.value != 1.0f)
        DorvikDSP::wide::scalePair (left, right, gain.value, count);
}

DK_WIDE_LOOPS void VoicePostProcess::panVolumeAndGain (float* __restrict samples, float pan, const float* volume, const float* gain,
                                                       int count) noexcept
{
    // A pan factor of 1 is no step at all, as scaleBy takes it.
    if (pan != 1.0f)
        for (int i = 0; i < count; ++i)
            samples[i] = ((samples[i] * pan) * volume[i]) * gain[i];
    else
        for (int i = 0; i < count; ++i)
            samples[i] = (samples[i] * volume[i]) * gain[i];
}

void VoicePostProcess::scaleBy (float* samples, int count, float factor) noexcept
{
    if (factor != 1.0f) // a centred pan or 0 dB, the usual case, leaves the block as it is
        DorvikDSP::wide::scale (samples, factor, count);
}

void VoicePostProcess::process (float* samples, int count, int channel, const VoicePostProcessParameters* parameters)
{
    DK_ASSERT (count <= maxBlockSize && channel >= 0 && channel < channelCount);
    if (parameters == nullptr || count <= 0)
        return;
    // A longer block is the caller's fault; a release build cuts it rather than overrun.
    count = std::min (count, maxBlockSize);
    filter.process (samples, count, channel, &parameters->filter);
    processAfterFilter (samples, count, channel, *parameters, settledOver (*parameters, count));
}

void VoicePostProcess::processStereo (float* left, float* right, int count, const VoicePostProcessParameters* parameters)
{
    DK_ASSERT (count <= maxBlockSize);
    if (parameters == nullptr || count <= 0)
        return;
    // Prepared for one channel, there is no right-hand state to run: the caller asked
    // for the wrong thing, and the right channel is left as it came.
    DK_ASSERT (channelCount >= 2);
    if (channelCount < 2)
    {
        process (left, count, 0, parameters);
        return;
    }
    count = std::min (count, maxBlockSize);

    filter.processStereo (left, right, count, &parameters->filter);
    const auto settled = settledOver (*parameters, count);
    processAfterFilterStereo (left, right, count, *parameters, settled);
}

void VoicePostProcess::processStereoPair (VoicePostProcess& first, VoicePostProcess& second, float* firstLeft, float* firstRight,
                                          float* secondLeft, float* secondRight, int count, const VoicePostProcessParameters* firstParameters,
                                          const VoicePostProcessParameters* secondParameters)
{
    DK_ASSERT (count <= maxBlockSize);
    if (firstParameters == nullptr || secondParameters == nullptr || count <= 0 || first.channelCount < 2 || second.channelCount < 2)
    {
        first.processStereo (firstLeft, firstRight, count, firstParameters);
        second.processStereo (secondLeft, secondRight, count, secondParameters);
        return;
    }
    count = std::min (count, maxBlockSize);

    DoubleFilter::processStereoPair (first.filter, second.filter, firstLeft, firstRight, secondLeft, secondRight, count,
                                     &firstParameters->filter, &secondParameters->filter);
    first.processAfterFilterStereo (firstLeft, firstRight, count, *firstParameters, settledOver (*firstParameters, count));
    second.processAfterFilterStereo (secondLeft, secondRight, count, *secondParameters, settledOver (*secondParameters, count));
}

VoicePostProcess::Settled VoicePostProcess::settledOver (const VoicePostProcessParameters& p, int count) noexcept
{
    // The pan's finding is read only beside a volume buffer, the volume's only beside a
    // settled pan: the scans that nothing reads are left out.
    Settled settled;
    settled.delay = p.delay.isConstantOver (count);
    settled.pan = p.volume.useBuffer && p.pan.isConstantOver (count);
    settled.volume = settled.pan && p.volume.isConstantOver (count);
    return settled;
}

void VoicePostProcess::processAfterFilter (float* samples, int count, int channel, const VoicePostProcessParameters& p, Settled settled)
{
    gainAndDelay (samples, count, channel, p, settled);
    volumeAndPanChannel (samples, count, channel, p, settled);
    applyGain (samples, count, p.gain);
}

void VoicePostProcess::processAfterFilterStereo (float* left, float* right, int count, const VoicePostProcessParameters& p, Settled settled)
{
    applyGainStereo (left, right, count, p.gain);
    if (settled.delay)
        delay.processSettledStereo (left, right, count, p.delay.blockValue());
    else
        delayMovingStereo (left, right, count, p, settled);
    // A moving pan or volume is done out of line: a block's code lines cost more than its
    // instructions, and most blocks have both settled.
    if (DK_SELDOM (! p.volume.useBuffer || ! settled.pan || ! settled.volume))
    {
        volumeAndPanMovingStereo (left, right, count, p, settled);
        return;
    }
    // The pan comes first, then the volume, as in one channel; the volume's factors are
    // the same for both channels, so each is worked out once.
    const float panLeft = PanStage::gainFor (0, p.pan.blockValue()), panRight = PanStage::gainFor (1, p.pan.blockValue());
    scaleBy (left, count, panLeft);
    scaleBy (right, count, panRight);
    const float factor = volumeAndPan.getGain().heldSettledFactor (p.volume.buffer[0]);
    scaleBy (left, count, factor);
    scaleBy (right, count, factor);
    applyGainStereo (left, right, count, p.gain);
}

void VoicePostProcess::delayMovingStereo (float* left, float* right, int count, const VoicePostProcessParameters& p, Settled settled)
{
    delayChannel (left, count, 0, p, settled);
    delayChannel (right, count, 1, p, settled);
}

void VoicePostProcess::volumeAndPanMovingStereo (float* left, float* right, int count, const VoicePostProcessParameters& p,
                                                 Settled settled)
{
    if (! p.volume.useBuffer)
    {
        volumeAndPanChannel (left, count, 0, p, settled);
        volumeAndPanChannel (right, count, 1, p, settled);
    }
    else if (! settled.pan)
    {
        volumeAndPan.applyStereo (left, right, count, p.volume.buffer, p.pan.buffer);
    }
    else
    {
        const float panLeft = PanStage::gainFor (0, p.pan.blockValue()), panRight = PanStage::gainFor (1, p.pan.blockValue());
        GainParameters volume;
        volume.gainDb.setBuffer (p.volume.buffer);
        // A MIDI voice whose volume moves (an LFO on it): the pan, the volume's factors
        // and the envelope in one pass a channel, each product in the order of the
        // passes below.
        if (p.gain.useBuffer)
            if (const float* factors = volumeAndPan.getGain().stereoFactors (count, &volume))
            {
                panVolumeAndGain (left, panLeft, factors, p.gain.buffer, count);
                panVolumeAndGain (right, panRight, factors, p.gain.buffer, count);
                return;
            }
        scaleBy (left, count, panLeft);
        scaleBy (right, count, panRight);
        volumeAndPan.getGain().processStereo (left, right, count, &volume);
    }
    applyGainStereo (left, right, count, p.gain);
}

void VoicePostProcess::gainAndDelay (float* samples, int count, int channel, const VoicePostProcessParameters& p, Settled settled)
{
    applyGain (samples, count, p.gain);
    delayChannel (samples, count, channel, p, settled);
}

void VoicePostProcess::delayChannel (float* samples, int count, int channel, const VoicePostProcessParameters& p, Settled settled)
{
    // A settled delay (the usual case, 0 ms above all) is read at one delay for the block.
    if (settled.delay)
    {
        delay.processSettled (samples, count, channel, p.delay.blockValue());
        return;
    }
    for (int done = 0; done < count; done += delayChunk)
    {
        const int chunk = std::min (delayChunk, count - done);
        DelayLineParameters d;
        d.delayMs.setBuffer (p.delay.buffer + done);
        d.feedback.setConstant (0.0f);
        d.writeInput = true;
        d.recirculateWhenNoFeedback = false;
        delay.process (samples + done, chunk, channel, &d);
    }
}

void VoicePostProcess::volumeAndPanChannel (float* samples, int count, int channel, const VoicePostProcessParameters& p, Settled settled)
{
    if (! p.volume.useBuffer)
    {
        scaleBy (samples, count, PanStage::gainFor (channel, p.pan.blockValue()));
        GainParameters volume;
        volume.gainDb.setConstant (p.volume.value);
        volumeAndPan.getGain().process (samples, count, &volume);
    }
    else if (! settled.pan)
    {
        volumeAndPan.apply (samples, count, channel, p.volume.buffer, p.pan.buffer);
    }
    else
    {
        // A settled pan is one factor for the block, and so is a settled volume, applied
        // in the stages' order.
        scaleBy (samples, count, PanStage::gainFor (channel, p.pan.blockValue()));
        if (settled.volume)
        {
            scaleBy (samples, count, volumeAndPan.getGain().heldSettledFactor (p.volume.buffer[0]));
        }
        else
        {
            GainParameters volume;
            volume.gainDb.setBuffer (p.volume.buffer);
            volumeAndPan.getGain().process (samples, count, &volume);
        }
    }
}
