#include "engine/PitchDSPKernel.h"

#include "core/params/PitchParameterList.h"
#include "engine/ScaleTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
/** The choices of the Scale parameter, in value order. */
const char* const scaleChoices[] = { "Chromatic", "Major", "Natural Minor", "Harmonic Minor", "Melodic Minor", "Major Pentatonic",
                                     "Minor Pentatonic" };

int roundHalfAway (float v) noexcept
{
    return std::isfinite (v) ? (int) std::round (std::clamp (v, -1.0e9f, 1.0e9f)) : 0;
}

int voiceBase (int k) noexcept
{
    return PitchDSPKernel::firstVoiceIndex + PitchDSPKernel::voiceStride * k;
}

/** The factor by which the engine receives a parameter's plain value. */
float engineScale (int index) noexcept
{
    if (index == PitchDSPKernel::quantizeSpeedIndex)
        return 0.001f; // milliseconds to seconds
    if (index == 68)
        return 1.0f / 180.0f; // MidiStereo: degrees to width
    if (index >= PitchDSPKernel::firstVoiceIndex && index < PitchDSPKernel::firstVoiceIndex + 4 * PitchDSPKernel::voiceStride
        && (index - PitchDSPKernel::firstVoiceIndex) % PitchDSPKernel::voiceStride == PitchDSPKernel::stereoOffset)
        return 1.0f / 180.0f; // degrees to width
    return 1.0f;
}
} // namespace

PitchDSPKernel::PitchDSPKernel()
    : shifter (std::make_unique<Shifter>()),
      workBuffer (new float[maxBlockSize]())
{
    for (auto& b : voiceOutputs)
        b.reset (new float[maxBlockSize]());
    for (auto& b : allMidiVoices)
        b.reset (new float[maxBlockSize]());
    for (auto& b : filterControls)
        b.reset (new float[maxBlockSize]());
    for (auto& b : midiFilterControls)
        b.reset (new float[maxBlockSize]());
    midiVoices.useSampledParameters();
    for (int i = 0; i < numSlots; ++i)
    {
        postedValues[(size_t) i].store (0.0f);
        posted[(size_t) i].store (false);
        engineValues[(size_t) i].store (0.0f);
    }

    for (int v = firstMidiShifterVoice; v < Shifter::numVoices; ++v)
    {
        shifter->getVoice (v).setPitchMode (1);
        shifter->getVoice (v).setActive (false);
    }
    for (const auto& entry : harmonyVoiceTable)
        shifter->getVoice (entry.shifterVoice).setActive (false);

    if (getParameterList() == nullptr)
        setParameterList (new PitchParameterList());

    // The engine's own defaults, so it sings before any host value arrives.
    struct Default
    {
        int index;
        float value;
    };
    const Default defaults[] = { { dryWetIndex, 100.0f }, { outputGainIndex, 0.0f }, { realTimeIndex, 0.0f }, { scaleIndex, 1.0f },
                                 { keyIndex, 0.0f }, { tuneCorrectionIndex, 0.0f }, { quantizeSpeedIndex, 20.0f } };
    for (const auto& d : defaults)
        setParameterValue (d.index, d.value, 0);
    for (int k = 0; k < numHarmonyVoices; ++k)
    {
        const int b = voiceBase (k);
        const Default voiceDefaults[] = { { stateOffset, k == 0 ? 1.0f : 0.0f }, { modeOffset, 0.0f }, { pitchOffset, 0.0f },
                                          { noteOffset, 60.0f }, { formantOffset, 0.0f }, { stereoOffset, 0.0f },
                                          { panOffset, 0.0f }, { volumeOffset, 0.0f }, { filterOffset, 0.5f },
                                          { delayOffset, 0.0f } };
        for (const auto& d : voiceDefaults)
            setParameterValue (b + d.index, d.value, 0);
    }

    // The MIDI side's defaults (arpeggiator, MIDI voices, LFOs, motion sequencer), as the
    // parameter list gives them.
    if (auto* list = getParameterList())
        for (int index = 3; index <= 205 && index < list->getNumSlots(); ++index)
        {
            const bool midiSide = (index <= 30) || (index >= 51 && index <= 78) || (index >= 123 && index <= 152)
                                  || (index >= 162 && index <= 205);
            auto* parameter = list->getParameter (index);
            if (midiSide && parameter != nullptr)
                setParameterValue (index, parameter->defaultValue, 0);
        }
}

PitchDSPKernel::~PitchDSPKernel() = default;

void PitchDSPKernel::setParameterValue (int index, float plainValue, uint64_t rampLength)
{
    DSPKernel::setParameterValue (index, plainValue, rampLength);
    if (index < 0 || index >= numSlots)
        return;
    engineValues[(size_t) index].store (plainValue * engineScale (index), std::memory_order_relaxed);
    setParameter (index, plainValue);
}

void PitchDSPKernel::setParameter (int index, float value)
{
    if (index < 0 || index >= numSlots)
        return;
    if (index == realTimeIndex)
        realTimeRequested.store (roundHalfAway (value) != 0);
    postedValues[(size_t) index].store (value, std::memory_order_relaxed);
    posted[(size_t) index].store (true, std::memory_order_release);
    anyPosted.store (true, std::memory_order_release);
}

void PitchDSPKernel::applyPendingParameters()
{
    if (! anyPosted.exchange (false, std::memory_order_acquire))
        return;
    for (int i = 0; i < numSlots; ++i)
        if (posted[(size_t) i].exchange (false, std::memory_order_acquire))
            applyParameter (i, postedValues[(size_t) i].load (std::memory_order_relaxed));
}

void PitchDSPKernel::applyParameter (int index, float value)
{
    if (midiVoices.setParameter (index, value))
        return;

    const int integer = roundHalfAway (value);
    switch (index)
    {
        case realTimeIndex:
            shifter->setRealTime (integer != 0);
            shifter->requestReset();
            return;

        case tuneCorrectionIndex:
            for (int v = 0; v < Shifter::numVoices; ++v)
            {
                const int bit = v < firstMidiShifterVoice ? v + 1 : 0;
                shifter->getVoice (v).setCorrectionEnable ((integer >> bit) & 1 ? 1.0f : 0.0f);
            }
            return;

        case keyIndex:
            for (int v = 0; v < Shifter::numVoices; ++v)
                shifter->getVoice (v).setKey (integer);
            return;

        case scaleIndex:
        {
            const bool known = integer >= 0 && integer < (int) (sizeof (scaleChoices) / sizeof (scaleChoices[0]));
            const ScaleDegrees& degrees = known ? scaleDegrees (scaleChoices[integer]) : scaleDegrees ({});
            for (int v = 0; v < Shifter::numVoices; ++v)
                shifter->getVoice (v).setScale (degrees);
            return;
        }

        default:
            break;
    }

    for (size_t k = 0; k < harmonyVoiceTable.size(); ++k)
    {
        const auto& entry = harmonyVoiceTable[k];
        auto& voice = shifter->getVoice (entry.shifterVoice);
        if (index == entry.stateIndex)
        {
            const bool on = integer != 0;
            if (on != harmonyStates[k])
            {
                harmonyStates[k] = on;
                voice.setActive (on);
                if (! on)
                    voice.requestReset();
            }
            return;
        }
        if (index == entry.modeIndex)
        {
            voice.setPitchMode (integer);
            return;
        }
    }
}

ParameterValue PitchDSPKernel::parameterValue (int index, int) const noexcept
{
    ParameterValue v;
    if (index >= 0 && index < numSlots)
        v.setConstant (engineValues[(size_t) index].load (std::memory_order_relaxed));
    return v;
}

int PitchDSPKernel::getLatencySamples()
{
    return realTimeRequested.load() ? 0 : shifter->getWindowLength();
}

void PitchDSPKernel::prepare()
{
    shifter->prepare (channelCount, sampleRate);
    outputGain.prepare (channelCount, sampleRate);
    dryWet.prepare (channelCount, sampleRate);
    for (auto& meter : meters)
        meter.prepare (channelCount, sampleRate);
    if (! midiVoices.isPrepared())
        midiVoices.setParameterSources (getParameterList(), nullptr);
    midiVoices.prepare (sampleRate);
    while ((int) dryDelayLines.size() < channelCount)
    {
        DryDelayLine line;
        line.samples.reset (new float[dryDelayCapacity]());
        dryDelayLines.push_back (std::move (line));
    }
    prepared = true;
}

void PitchDSPKernel::reset()
{
    shifter->reset();
    outputGain.reset();
    dryWet.reset();
    midiVoices.reset();
}

void PitchDSPKernel::notesChanged()
{
    midiVoices.notesChanged();
}

const float* PitchDSPKernel::getVoiceOutput (int voice, int channel) const noexcept
{
    if (voice < 0 || voice >= Shifter::numVoices || channel < 0 || channel > 1)
        return nullptr;
    return voiceOutputs[(size_t) (2 * voice + channel)].get();
}

void PitchDSPKernel::process (int numSamples, int startSample, int bus)
{
    MidiKernel::process (numSamples, startSample, bus);
    const int n = std::clamp (numSamples, 0, maxBlockSize);
    const int s = std::max (0, startSample);
    if (n == 0)
        return;

    if (mainOutputChannels != nullptr)
        for (int c = 0; c < channelCount; ++c)
            if (mainOutputChannels[c] != nullptr)
                std::fill (mainOutputChannels[c] + s, mainOutputChannels[c] + s + n, 0.0f);

    if (bus == 0)
    {
        applyPendingParameters();
        renderMainBus (n, s);
    }
    else
    {
        copyVoiceBus (n, s, bus);
    }
}

void PitchDSPKernel::copyVoiceBus (int n, int s, int bus)
{
    if (bus >= numOutputBuses || bus > 13)
        return;
    for (int c = 0; c < std::min (channelCount, maxChannelsPerBus); ++c)
    {
        float* out = outputChannels[(size_t) bus][(size_t) c];
        if (out == nullptr)
            continue;
        const float* src = bus == 13 ? allMidiVoices[(size_t) c].get() : voiceOutputs[(size_t) (2 * (bus - 1) + c)].get();
        std::copy (src + s, src + s + n, out + s);
    }
}

void PitchDSPKernel::buildHarmonyRecords (int n)
{
    records.clear();
    for (int k = 0; k < numHarmonyVoices; ++k)
    {
        const int b = voiceBase (k);
        auto* r = records.append();
        const auto& voice = shifter->getVoice (harmonyVoiceTable[(size_t) k].shifterVoice);
        r->pitch = parameterValue (voice.getPitchMode() != 0 ? b + noteOffset : b + pitchOffset);
        r->formant = parameterValue (b + formantOffset);
        r->stereo = parameterValue (b + stereoOffset);
        r->correctionTime = parameterValue (quantizeSpeedIndex);
        r->fine.setBuffer (midiVoices.getSynth().getSharedFine (k)); // "Voice1Fine".. targets of the MIDI side
        r->post.volume = parameterValue (b + volumeOffset);
        r->post.pan = parameterValue (b + panOffset);
        const auto filter = parameterValue (b + filterOffset);
        if (filter.useBuffer)
        {
            r->post.filter.control = filter.buffer;
        }
        else
        {
            float* control = filterControls[(size_t) k].get();
            std::fill (control, control + n, filter.value);
            r->post.filter.control = control;
        }
        r->post.delay = parameterValue (b + delayOffset);
        r->post.gain.setConstant (1.0f);
        r->post.on = true;
    }
}

void PitchDSPKernel::delayDry (int n, int s)
{
    const int latency = shifter->isRealTime() ? 0 : shifter->getWindowLength();
    for (int c = 0; c < (int) dryDelayLines.size() && c < channelCount; ++c)
    {
        auto& line = dryDelayLines[(size_t) c];
        float* d = line.samples.get();
        const int keep = std::min (latency, dryDelayCapacity - n);
        std::memmove (d, d + line.kept, sizeof (float) * (size_t) keep);
        const float* in = numInputBuses > 0 && c < maxChannelsPerBus ? inputChannels[0][(size_t) c] : nullptr;
        if (in != nullptr)
            std::copy (in + s, in + s + n, d + keep);
        else
            std::fill (d + keep, d + keep + n, 0.0f);
        line.kept = n;
    }
}

void PitchDSPKernel::renderMainBus (int n, int s)
{
    for (auto& buffer : allMidiVoices)
        std::fill (buffer.get() + s, buffer.get() + s + n, 0.0f);

    buildHarmonyRecords (n);
    delayDry (n, s);

    renderMidiVoices (n, s);

    const auto mix = parameterValue (dryWetIndex);
    GainParameters gain;
    gain.gainDb = parameterValue (outputGainIndex);

    for (int c = 0; c < channelCount && c < maxChannelsPerBus; ++c)
    {
        const float* in = numInputBuses > 0 ? inputChannels[0][(size_t) c] : nullptr;
        float* work = workBuffer.get();
        if (in != nullptr)
            std::copy (in + s, in + s + n, work);
        else
            std::fill (work, work + n, 0.0f);

        shifter->process (work, n, c, records);

        float* out = numOutputBuses > 0 ? outputChannels[0][(size_t) c] : nullptr;
        if (out != nullptr && c < (int) dryDelayLines.size())
        {
            dryWet.mix (dryDelayLines[(size_t) c].samples.get(), work, out + s, n, mix);
            outputGain.process (out + s, n, &gain);
        }

        float* allMidi = allMidiVoices[(size_t) c].get() + s;
        for (int v = 0; v < Shifter::numVoices; ++v)
        {
            const auto& voice = shifter->getVoice (v);
            float* dst = voiceOutputs[(size_t) (2 * v + c)].get() + s;
            const float* src = voice.getOutput (c);
            if (voice.isActive() && voice.isEnabled() && src != nullptr)
            {
                std::copy (src, src + n, dst);
                if (v >= firstMidiShifterVoice)
                    for (int i = 0; i < n; ++i)
                        allMidi[i] += src[i];
            }
            else
            {
                std::fill (dst, dst + n, 0.0f);
            }
        }
    }

    if (editorOpen.load (std::memory_order_relaxed))
        writeDisplayValues (n, s);
}

//==============================================================================
// MIDI voices: the arpeggiator and the eleven voices of MidiVoiceEngine drive shifter
// voices 4-14 (pitch, amplitude envelope, fine tune).

void PitchDSPKernel::renderMidiVoices (int n, int s)
{
    midiVoices.syncToHost (playHead, s);
    midiVoices.refreshParameters (n, [this] (int index) { return midiParameterValue (index); });
    midiVoices.runArpeggiator (n, s);
    midiVoices.renderVoices (n);
    midiVoices.renderLfos (n);
    midiVoices.renderAmplitudes (n);
    buildMidiRecords (n);
}

ParameterValue PitchDSPKernel::midiParameterValue (int index) const noexcept
{
    // The MIDI side reads engine values: a value-list parameter's entry (its plain value
    // is the entry's index) and every other value in its engine scale.
    auto value = parameterValue (index);
    auto* list = getParameterList();
    auto* parameter = list != nullptr && index < list->getNumSlots() ? list->getParameter (index) : nullptr;
    if (parameter == nullptr || value.useBuffer)
        return value;
    if (parameter->hasValueList())
    {
        const auto last = (int) parameter->valueList.size() - 1;
        value.value = parameter->valueList[(size_t) std::clamp (roundHalfAway (value.value), 0, last)];
    }
    else
    {
        value.value *= parameter->scale;
    }
    return value;
}

void PitchDSPKernel::buildMidiRecords (int n)
{
    auto& synth = midiVoices.getSynth();
    for (int i = 0; i < numMidiVoices; ++i)
    {
        auto& voice = synth.getVoice (i);
        auto& shifted = shifter->getVoice (firstMidiShifterVoice + i);
        const bool active = voice.isVoiceActive();
        if (active != midiVoiceActive[(size_t) i])
        {
            midiVoiceActive[(size_t) i] = active;
            shifted.setActive (active);
            if (! active)
                shifted.requestReset();
        }

        auto* r = records.append();
        r->pitch.setBuffer (voice.getPitchCopy());
        r->formant = parameterValue (67);
        r->stereo = parameterValue (68);
        r->correctionTime = parameterValue (quantizeSpeedIndex);
        r->fine.setBuffer (voice.getFine());
        r->post.volume = parameterValue (70);
        r->post.pan = parameterValue (69);
        const auto filter = parameterValue (71);
        if (filter.useBuffer)
        {
            r->post.filter.control = filter.buffer;
        }
        else
        {
            float* control = midiFilterControls[(size_t) i].get();
            std::fill (control, control + n, filter.value);
            r->post.filter.control = control;
        }
        r->post.delay = parameterValue (72);
        r->post.gain.setBuffer (voice.getAmplitude());
        r->post.on = true;
    }
}

void PitchDSPKernel::writeMidiDisplayValues()
{
    auto& synth = midiVoices.getSynth();
    setDisplayValue (40, 0, synth.getModWheel()[0]);
    const MonoSynth::Source sources[] = { MonoSynth::pressureSource, MonoSynth::slideSource, MonoSynth::noteOnVelocitySource,
                                          MonoSynth::noteOffVelocitySource, MonoSynth::keyPositionSource, MonoSynth::dispatchSource };
    for (int i = 0; i < numMidiVoices; ++i)
    {
        const auto& voice = synth.getVoice (i);
        for (int k = 0; k < 6; ++k)
            setDisplayValue (41 + k, i, voice.isVoiceActive() ? voice.getSource (sources[k])[0] : -2.0f);
        if (i < 8)
            setDisplayValue (64, i, std::pow (std::max (voice.getAmplitude()[0], 0.0f), 0.1f));
    }
    setDisplayValue (133, 0, synth.getLfoMeter (0));
    setDisplayValue (148, 0, synth.getLfoMeter (1));
    setDisplayValue (206, 0, (float) synth.sequencerPosition());
    setDisplayValue (206, 1, synth.sequencerValue());
}

void PitchDSPKernel::setDisplayValue (int index, int element, float value) noexcept
{
    if (auto* values = getDisplayValues (index))
        if (index < (int) displayValueCounts.size() && element < displayValueCounts[(size_t) index])
            values[element].store (value, std::memory_order_relaxed);
}

void PitchDSPKernel::writeDisplayValues (int n, int s)
{
    for (int c = 0; c < channelCount && c < maxChannelsPerBus; ++c)
    {
        for (int k = 0; k < numHarmonyVoices; ++k)
        {
            const auto& voice = shifter->getVoice (harmonyVoiceTable[(size_t) k].shifterVoice);
            float level = 0.0f;
            if (voice.isActive() && voice.getOutput (c) != nullptr)
            {
                meters[(size_t) k].process (voiceOutputs[(size_t) (2 * k + c)].get() + s, n, c);
                level = meters[(size_t) k].getLevel (c);
            }
            setDisplayValue (voiceBase (k) + meterOffset, c, level);
        }
        meters[4].process (allMidiVoices[(size_t) c].get() + s, n, c);
        setDisplayValue (midiMeterIndex, c, meters[4].getLevel (c));
    }
    writeMidiDisplayValues();
}
