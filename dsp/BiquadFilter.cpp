// SPDX-License-Identifier: GPL-3.0-or-later
#include "dsp/BiquadFilter.h"

#include "core/kernel/Precondition.h"

#include <algorithm>

void BiquadFilter::prepare (int numChannels, double newSampleRate)
{
    ProcessBlock::prepare (numChannels, newSampleRate);

    // The dirty flag makes the next design() run even when cutoff, resonance, gain and type all
    // match their last values.
    if (newSampleRate != (double) coefficients.sampleRate)
        dirty = true;

    coefficients.sampleRate = (float) newSampleRate;

    // Sections are laid out stage by stage, at index channel + stage * channelCount. With 2
    // channels and 3 sections, stage 1 of channel 1 is at index 3. Negative counts clamp the total
    // to 0, and fresh states carry no memory.
    sections.clear();
    const auto total = std::max (numChannels, 0) * std::max (sectionsPerChannel, 0);
    sections.reserve ((size_t) total);

    for (int i = 0; i < total; ++i)
        sections.push_back (std::make_unique<IPPBiquadState>());
}

void BiquadFilter::reset()
{
    // Each section drops its state, so the next filter call starts from silence.
    for (auto& s : sections)
        s->reset();
}

void BiquadFilter::process (float* samples, int count, int channel, const BiquadFilterParameters* parameters)
{
    DK_ASSERT (channel >= 0 && channel < channelCount);
    // The assert only flags a bad channel; this test still keeps an out-of-range channel away from
    // the sections in every build.
    if (count <= 0 || channel < 0 || channel >= channelCount)
        return;

    const auto& p = *parameters;
    // The stage count is capped by sectionsPerChannel because prepare() allocated only that many
    // sections per channel.
    const auto stages = std::min (sectionCount, sectionsPerChannel);
    // When both buffers are given, the block is cut into runs of blockSize, each designed from its
    // first sample: 200 samples with a blockSize of 64 run as 64, 64, 64 and 8. Otherwise one run
    // takes the values at sample 0. The max with 1 keeps the loop advancing.
    const auto interval = p.cutoff.useBuffer && p.resonance.useBuffer
                              ? (int) std::max<int64_t> (1, std::min<int64_t> (blockSize, count))
                              : count;

    for (int start = 0; start < count; start += interval)
    {
        const auto n = std::min (interval, count - start);
        const auto cutoff = p.cutoff.sampleValue (start);
        const auto q = p.resonance.sampleValue (start);
        const auto gain = p.gain.sampleValue (start);

        design (cutoff, q, gain);

        // Every stage of the cascade gets the same taps, in the order {a0, a1, a2, 1, b1, b2}.
        const float taps[6] = { coefficients.a0, coefficients.a1, coefficients.a2, 1.0f, coefficients.b1, coefficients.b2 };

        for (int s = 0; s < stages; ++s)
        {
            const auto index = (size_t) (channel + s * channelCount);

            // The break stops the loop when sectionCount, sectionsPerChannel or the channel count
            // grew after prepare() built the sections.
            if (index >= sections.size())
                break;

            auto& section = *sections[index];
            section.filter (samples + start, n, taps);
            section.blockDone();
        }
    }
}

void BiquadFilter::design (float cutoff, float q, float gain)
{
    // The type is compared as well, so assigning filterType alone forces a redesign. The last
    // values are stored even when calculate() kept the old design, so that design is not retried
    // until a setting changes.
    if (dirty || cutoff != lastCutoff || q != lastQ || gain != lastGain || filterType != lastType)
    {
        coefficients.calculate (cutoff, q, gain, filterType);
        ++designCount;
        lastCutoff = cutoff;
        lastQ = q;
        lastGain = gain;
        lastType = filterType;
        dirty = false;
    }
}

bool BiquadFilter::runsOneDesign (const BiquadFilterParameters& p, int channel) const noexcept
{
    // This holds when process() would run a single stage over the whole call, designed at sample
    // 0. Stage 0 of a channel sits at index channel.
    return ! (p.cutoff.useBuffer && p.resonance.useBuffer) && std::min (sectionCount, sectionsPerChannel) == 1 && channel >= 0
           && channel < channelCount && (size_t) channel < sections.size();
}

void BiquadFilter::processPair (BiquadFilter& first, BiquadFilter& second, const BiquadFilterParameters& p, float* a, float* b, int count,
                                int channel)
{
    if (count <= 0)
        return;
    // Falling back to two plain process() calls gives the same output whenever either filter would
    // need sub-blocks or more stages.
    if (! first.runsOneDesign (p, channel) || ! second.runsOneDesign (p, channel))
    {
        first.process (a, count, channel, &p);
        second.process (b, count, channel, &p);
        return;
    }
    const auto cutoff = p.cutoff.sampleValue (0), q = p.resonance.sampleValue (0), gain = p.gain.sampleValue (0);
    first.design (cutoff, q, gain);
    second.design (cutoff, q, gain);
    const auto& c = first.coefficients;
    const auto& d = second.coefficients;
    const float taps[6] = { c.a0, c.a1, c.a2, 1.0f, c.b1, c.b2 };
    const float otherTaps[6] = { d.a0, d.a1, d.a2, 1.0f, d.b1, d.b2 };
    IPPBiquadState* const sections[2] = { first.sections[(size_t) channel].get(), second.sections[(size_t) channel].get() };
    // filterPair takes one set of taps for both lanes, so designs that differ (another type or
    // sample rate, say) are filtered one section at a time.
    if (std::equal (taps, taps + 6, otherTaps))
    {
        IPPBiquadState::filterPair (sections, a, b, count, taps);
        return;
    }
    sections[0]->filter (a, count, taps);
    sections[1]->filter (b, count, otherTaps);
}

void BiquadFilter::processInSeries (BiquadFilter& first, const BiquadFilterParameters& firstParameters, BiquadFilter& second,
                                    const BiquadFilterParameters& secondParameters, float* samples, int count, int channel)
{
    first.process (samples, count, channel, &firstParameters);
    second.process (samples, count, channel, &secondParameters);
}

void BiquadFilter::processInSeries (BiquadFilter& first, const BiquadFilterParameters& firstParameters, BiquadFilter& second,
                                    const BiquadFilterParameters& secondParameters, float* left, float* right, int count)
{
    if (count <= 0)
        return;

    // Both channels 0 and 1 must qualify, because the fast path reads sections[0] and sections[1]
    // of each filter.
    const auto oneDesign = [] (const BiquadFilter& f, const BiquadFilterParameters& p) { return f.runsOneDesign (p, 0) && f.runsOneDesign (p, 1); };
    if (! oneDesign (first, firstParameters) || ! oneDesign (second, secondParameters))
    {
        processInSeries (first, firstParameters, second, secondParameters, left, count, 0);
        processInSeries (first, firstParameters, second, secondParameters, right, count, 1);
        return;
    }

    first.design (firstParameters.cutoff.sampleValue (0), firstParameters.resonance.sampleValue (0), firstParameters.gain.sampleValue (0));
    second.design (secondParameters.cutoff.sampleValue (0), secondParameters.resonance.sampleValue (0), secondParameters.gain.sampleValue (0));
    const auto& a = first.coefficients;
    const auto& b = second.coefficients;
    const float firstTaps[6] = { a.a0, a.a1, a.a2, 1.0f, a.b1, a.b2 };
    const float secondTaps[6] = { b.a0, b.a1, b.a2, 1.0f, b.b1, b.b2 };
    // These are stage 0 of channels 0 and 1, at indices 0 and 1 of the channel-major layout.
    IPPBiquadState* const firstSections[2] = { first.sections[0].get(), first.sections[1].get() };
    IPPBiquadState* const secondSections[2] = { second.sections[0].get(), second.sections[1].get() };
    IPPBiquadState::filterPairInSeries (firstSections, secondSections, left, right, count, firstTaps, secondTaps);
}
