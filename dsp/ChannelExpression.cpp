#include "dsp/ChannelExpression.h"

ChannelExpression::ChannelExpression()
{
    for (auto& channel : ramps)
        for (auto& ramp : channel)
            ramp = std::make_unique<LinearRamp> (0.0f);
}

const float* ChannelExpression::renderGliding (int channel, Kind kind, double seconds, int len) noexcept
{
    auto& ramp = getRamp (channel, kind);
    ramp.applyPendingTarget ((uint64_t) (sampleRate * seconds));
    bool changed = false;
    return ramp.render ((uint64_t) len, changed);
}

const float* ChannelExpression::renderNoteOffVelocity (int channel, int len) noexcept
{
    return renderGliding (channel, noteOffVelocity, 0.0125, len);
}

const float* ChannelExpression::renderPitchBend (int channel, int len) noexcept
{
    return renderGliding (channel, pitchBend, 0.0125, len);
}

const float* ChannelExpression::renderPressure (int channel, int len) noexcept
{
    return renderGliding (channel, pressure, 0.08, len);
}

const float* ChannelExpression::renderSlide (int channel, int len) noexcept
{
    return renderGliding (channel, slide, 0.0245, len);
}

const float* ChannelExpression::renderController75 (int channel, int len) noexcept
{
    auto& ramp = getRamp (channel, controller75);
    ramp.applyPendingTargetImmediately();
    bool changed = false;
    return ramp.render ((uint64_t) len, changed);
}
