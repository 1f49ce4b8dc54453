#include "engine/pitch/VoicePostProcess.h"

#include "core/kernel/Precondition.h"

#include <algorithm>

VoicePostProcess::VoicePostProcess()
    : panFill (new float[maxBlockSize]())
{
}

void VoicePostProcess::prepare (int numChannels, double newSampleRate)
{
    ProcessBlock::prepare (numChannels, newSampleRate);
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
    {
        for (int i = 0; i < count; ++i)
            samples[i] *= gain.buffer[i];
    }
    else if (gain.value != 1.0f)
    {
        for (int i = 0; i < count; ++i)
            samples[i] *= gain.value;
    }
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
    processAfterFilter (left, count, 0, *parameters, settled);
    processAfterFilter (right, count, 1, *parameters, settled);
}

VoicePostProcess::Settled VoicePostProcess::settledOver (const VoicePostProcessParameters& p, int count) noexcept
{
    return { p.delay.isConstantOver (count), p.pan.isConstantOver (count), p.volume.isConstantOver (count) };
}

void VoicePostProcess::processAfterFilter (float* samples, int count, int channel, const VoicePostProcessParameters& p, Settled settled)
{
    applyGain (samples, count, p.gain);

    // A settled delay (the usual case, 0 ms above all) is read at one delay for the block.
    const bool delaySettled = settled.delay;
    for (int done = 0; done < count; done += delayChunk)
    {
        const int chunk = std::min (delayChunk, count - done);
        DelayLineParameters d;
        if (delaySettled)
            d.delayMs.setConstant (p.delay.blockValue());
        else
            d.delayMs.setBuffer (p.delay.buffer + done);
        d.feedback.setConstant (0.0f);
        d.writeInput = true;
        d.recirculateWhenNoFeedback = false;
        delay.process (samples + done, chunk, channel, &d);
    }

    if (p.volume.useBuffer && settled.volume && settled.pan)
    {
        // Both settled: the pan stage's gain and the volume's are one factor each for
        // the block, applied in the stages' order. Centred, the pan leaves the block as
        // it is, and 0 dB (the usual volume) the gain too.
        const float pan = p.pan.blockValue();
        if (pan != 0.0f)
        {
            const float g = PanStage::gainFor (channel, pan);
            for (int i = 0; i < count; ++i)
                samples[i] *= g;
        }
        const float factor = Gain::settledFactor (p.volume.buffer[0]);
        if (factor != 1.0f)
            for (int i = 0; i < count; ++i)
                samples[i] *= factor;
    }
    else if (p.volume.useBuffer && settled.pan && p.pan.blockValue() == 0.0f)
    {
        // Centred: the pan stage would leave the block as it is.
        GainParameters volume;
        volume.gainDb.setBuffer (p.volume.buffer);
        volumeAndPan.getGain().process (samples, count, &volume);
    }
    else if (p.volume.useBuffer)
    {
        // The stage reads the pan per sample; a constant pan is spread over the block.
        const float* pan = p.pan.buffer;
        if (! p.pan.useBuffer)
        {
            std::fill (panFill.get(), panFill.get() + count, p.pan.value);
            pan = panFill.get();
        }
        volumeAndPan.apply (samples, count, channel, p.volume.buffer, pan);
    }
    else
    {
        const float pan = p.pan.blockValue();
        if (pan != 0.0f)
        {
            const float g = PanStage::gainFor (channel, pan);
            for (int i = 0; i < count; ++i)
                samples[i] *= g;
        }
        GainParameters volume;
        volume.gainDb.setConstant (p.volume.value);
        volumeAndPan.getGain().process (samples, count, &volume);
    }

    applyGain (samples, count, p.gain);
}
