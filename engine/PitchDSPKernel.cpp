// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/PitchDSPKernel.h"

#include "core/kernel/Precondition.h"
#include "core/params/ModulationDestination.h"
#include "core/params/PitchParameterList.h"
#include "core/math/WideVector.h"
#include "engine/pitch/ScaleTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
int roundHalfAway (float v) noexcept
{
    return std::isfinite (v) ? (int) std::round (std::clamp (v, -1.0e9f, 1.0e9f)) : 0;
}

using S = PitchSlot;

constexpr int indexOf (PitchSlot s) noexcept
{
    return PitchSlots::index (s);
}

/** Harmony voice k's copy of a Voice1 parameter. */
constexpr int voiceSlot (int k, PitchSlot voice1Slot) noexcept
{
    return PitchSlots::harmonyVoice (k, voice1Slot);
}

/** The tone filter reads its control per sample: a constant is spread over the scratch. */
const float* perSampleControl (const ParameterValue& control, float* scratch, int n) noexcept
{
    if (control.useBuffer)
        return control.buffer;
    std::fill (scratch, scratch + n, control.value);
    return scratch;
}

/** Calls run (at, offset, count) for the one or two runs that count samples of a ring of
    length take from position at, wrapping: at is in the ring, offset in the flat block. */
template <typename Run>
void ringRuns (int length, int at, int count, Run&& run)
{
    const int first = std::min (count, length - at);
    run (at, 0, first);
    run (0, first, count - first);
}

} // namespace

PitchDSPKernel::DisplaySlot PitchDSPKernel::findDisplaySlot (int index) const noexcept
{
    DisplaySlot slot;
    slot.values = getDisplayValues (index);
    slot.count = slot.values != nullptr ? displayValueCounts[(size_t) index] : 0;
    return slot;
}

const std::vector<PitchDSPKernel::ModulatedParameter>& PitchDSPKernel::modulatedParameterTable()
{
    static const std::vector<ModulatedParameter> table = [] {
        std::vector<ModulatedParameter> rows { { indexOf (S::QuantizeSpeed), false } };
        for (int k = 0; k < numHarmonyVoices; ++k)
            for (auto field : { S::Voice1Pitch, S::Voice1Note, S::Voice1Formant, S::Voice1Stereo, S::Voice1Volume,
                                S::Voice1Filter, S::Voice1Delay, S::Voice1Pan })
                rows.push_back ({ voiceSlot (k, field), false });
        for (auto field : { S::MidiGlide, S::MidiFormant, S::MidiStereo, S::MidiVolume, S::MidiPan, S::MidiFilter,
                            S::MidiDelay, S::MidiAttack, S::MidiDecay, S::MidiSustain, S::MidiRelease })
            rows.push_back ({ indexOf (field), true });
        rows.push_back ({ indexOf (S::OutputGain), false });
        rows.push_back ({ indexOf (S::DryWet), false });
        for (int k = 0; k < PitchSlots::numLfos; ++k)
            for (auto field : { S::Lfo1FreeRate, S::Lfo1SyncRate, S::Lfo1TimeOffset, S::Lfo1TimeShape, S::Lfo1Smooth,
                                S::Lfo1Amount1, S::Lfo1Amount2 })
                rows.push_back ({ PitchSlots::lfo (k, field), true });
        for (auto field : { S::EnvelopeGain, S::EnvelopeAttack, S::EnvelopeRelease, S::EnvelopeAmount1, S::EnvelopeAmount2 })
            rows.push_back ({ indexOf (field), false });
        for (auto field : { S::SequencerAmount1, S::SequencerAmount2 })
            rows.push_back ({ indexOf (field), true });
        return rows;
    }();
    return table;
}

std::vector<PitchDSPKernel::ModulatedParameter> PitchDSPKernel::copyModulatedParameterTable()
{
    return modulatedParameterTable();
}

PitchDSPKernel::PitchDSPKernel()
    : shifter (std::make_unique<Shifter>())
{
    // Sized for the shortest block a processor prepares for; prepare sizes them to the
    // block it is told (the longest block when nobody told it one). Every host prepares
    // before its first block, and zeroing storage for 4096-sample blocks here, only for
    // prepare to replace it, made each new instance in a host fill tens of megabytes.
    sizeBlockBuffers (minimumPreparedBlock);
    parameterBuffers.setCopyCapacity (minimumPreparedBlock);
    shifter->setBlockCapacity (minimumPreparedBlock);
    midiVoices.useSampledParameters();
    midiVoices.setParameterSource ({ [] (void* kernel, int index) { return static_cast<PitchDSPKernel*> (kernel)->midiParameterValue (index); },
                                     this });
    scaleText.reserve (64);
    shifter->setVoiceChainDelay (VoicePostProcess::shortestDelaySamples());
    for (int v = 0; v < Shifter::numVoices; ++v)
    {
        auto& volumeAndPan = shifter->getVoice (v).getPostProcess().getVolumeAndPan();
        volumeAndPan.getGain().shareFactors (&voiceVolumeFactors);
        volumeAndPan.useScratch (&voiceChainScratch);
    }

    for (int v = firstMidiShifterVoice; v < Shifter::numVoices; ++v)
    {
        shifter->getVoice (v).setPitchMode (1);
        shifter->getVoice (v).setActive (false);
    }
    for (int k = 0; k < numHarmonyVoices; ++k)
    {
        shifter->getVoice (k).setActive (false);
        sharedFineTargets[(size_t) k] = midiVoices.getSynth().getSharedFine (k);
    }

    if (getParameterList() == nullptr)
        setParameterList (new PitchParameterList());
    realTimeParameter = parameterList->getParameter (indexOf (S::RealTime));
    for (int k = 0; k < numHarmonyVoices; ++k)
        meterDisplays[(size_t) k] = findDisplaySlot (voiceSlot (k, S::Voice1Meter));
    meterDisplays[4] = findDisplaySlot (indexOf (S::MidiMeter));
    envelopeMeterDisplay = findDisplaySlot (indexOf (S::EnvelopeMeter));
    // The meter shows 1 minus the envelope: until a block runs it reads as a silent
    // envelope, not as the full one a zeroed slot would draw.
    envelopeMeterDisplay.set (0, 1.0f);
    modWheelDisplay = findDisplaySlot (indexOf (S::ModWheelFeedback));
    midiLedDisplay = findDisplaySlot (indexOf (S::MidiLEDs));
    sequencerDisplay = findDisplaySlot (indexOf (S::SequencerFeedback));
    // The six source slots follow one another from the pressure's, in the order of the
    // sources writeMidiDisplayValues reads.
    for (int k = 0; k < (int) midiSourceDisplays.size(); ++k)
        midiSourceDisplays[(size_t) k] = findDisplaySlot (indexOf (S::PressureFeedback) + k);
    for (int k = 0; k < PitchSlots::numLfos; ++k)
        lfoMeterDisplays[(size_t) k] = findDisplaySlot (PitchSlots::lfo (k, S::Lfo1Meter));
    notesState.dispatchValueFunction = dispatch.asFunction();

    // Buffers for every slot up front, copies for the parameters that are modulated.
    parameterBuffers.setVoiceCount (numMidiVoices);
    parameterBuffers.reserveFor (*parameterList);
    auto rows = copyModulatedParameterTable();
    std::sort (rows.begin(), rows.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [index, perVoice] : rows)
        parameterBuffers.giveCopies ((uint64_t) index, perVoice);
    std::vector<int> feedbackSlots;
    for (const auto& row : modulatedParameterTable())
        feedbackSlots.push_back (row.first);
    setFeedbackRows (feedbackSlots);

    // The envelope's targets are the parameters named in its destination list.
    envelopeTargets = makeModulationDestinations (::envelopeDestinations);
    for (auto& destination : envelopeTargets)
    {
        const int index = parameterList->findIndex (destination.name);
        if (index < 0)
            continue;
        if (auto* p = parameterList->getParameter (index))
        {
            destination.parameterBuffers = &parameterBuffers;
            bindModulationDestination (envelopeTargets, *p, destination.name);
        }
    }

    // Tables that are built on first use (scales, choice texts) are built here, on the
    // constructing thread, so the first block does not allocate them.
    scaleTable();
    for (auto* p : parameterList->getParameters())
        if (p->choiceText != nullptr)
            p->choiceText (scaleText, (int) p->minimum);
    scaleText.clear();

    if (! defaultsPushed)
    {
        for (auto* p : parameterList->getParameters())
            setParameterValue (p->index, p->defaultValue, controlBlock);
        settleParameterRamps();
        defaultsPushed = true;
    }
    // Until here the parameters' ramps were built with short buffers too.
    shortBlockBuffersWhileBuilding.end();
}

PitchDSPKernel::~PitchDSPKernel() = default;

void PitchDSPKernel::setParameter (int index, float value)
{
    DK_ASSERT (index >= 0 && index < PitchSlots::numSlots);
    if (index < 0 || index >= PitchSlots::numSlots)
        return;
    applyParameter (index, value);
}

void PitchDSPKernel::applyParameter (int index, float value)
{
    wakeMidiSide();
    if (midiVoices.setParameter (index, value) || applyMidiParameter (index, value))
        return;

    const int integer = roundHalfAway (value);
    switch (PitchSlots::at (index))
    {
        case S::EnvelopeState:
            envelopeOn = integer != 0;
            if (! envelopeOn)
            {
                std::fill (envelopeBuffer.get(), envelopeBuffer.get() + blockBufferCapacity, 0.0f);
                envelopeFollower.reset();
            }
            return;

        case S::EnvelopeDestination1:
            envelopeSlots[0].destinationIndex = integer;
            return;

        case S::EnvelopeDestination2:
            envelopeSlots[1].destinationIndex = integer;
            return;

        case S::RealTime:
            shifter->setRealTime (integer != 0);
            shifter->requestReset();
            return;

        case S::TuneCorrection:
            for (int v = 0; v < Shifter::numVoices; ++v)
            {
                const int bit = v < firstMidiShifterVoice ? v + 1 : 0;
                shifter->getVoice (v).setCorrectionEnable ((integer >> bit) & 1 ? 1.0f : 0.0f);
            }
            return;

        case S::Key:
            for (int v = 0; v < Shifter::numVoices; ++v)
                shifter->getVoice (v).setKey (integer);
            return;

        case S::Scale:
        {
            // The choice's text names the scale; the text goes into a string reserved
            // up front, so the lookup allocates nothing.
            scaleText.clear();
            const auto* p = parameterList != nullptr ? parameterList->getParameter (indexOf (S::Scale)) : nullptr;
            if (p != nullptr && p->choiceText != nullptr && integer >= (int) p->minimum && integer <= (int) p->maximum)
                p->choiceText (scaleText, integer);
            const ScaleDegrees& degrees = scaleDegrees (scaleText);
            for (int v = 0; v < Shifter::numVoices; ++v)
                shifter->getVoice (v).setScale (degrees);
            return;
        }

        default:
            break;
    }

    for (int k = 0; k < numHarmonyVoices; ++k)
    {
        auto& voice = shifter->getVoice (k);
        if (index == voiceSlot (k, S::Voice1State))
        {
            const bool on = integer != 0;
            if (on != harmonyStates[(size_t) k])
            {
                harmonyStates[(size_t) k] = on;
                setShifterVoiceActive (k, on);
                if (! on)
                    voice.requestReset();
            }
            return;
        }
        if (index == voiceSlot (k, S::Voice1PitchShiftingMode))
        {
            voice.setPitchMode (integer);
            return;
        }
    }
}

ParameterValue PitchDSPKernel::parameterValue (int index, int voice) noexcept
{
    ParameterValue v;
    if (index < 0 || index >= PitchSlots::numSlots)
        return v;
    // With the buffer comes how far it is known to hold one value: the units ask that of
    // most parameters every block, and a parameter standing still then costs them no scan.
    const SettledSpan* settled = nullptr;
    if (const float* buffer = parameterBuffers.readBuffer ((uint64_t) std::max (voice, 0), (uint64_t) index, settled))
    {
        v.setBuffer (buffer, settled);
        return v;
    }
    return heldParameterValue (index);
}

ParameterValue PitchDSPKernel::heldParameterValue (int index) noexcept
{
    // A parameter that has not rendered yet (or has no ramp) holds its value.
    ParameterValue v;
    if (auto* p = parameterList->getParameter (index))
        v.setConstant (p->smoothing.getHeldValue());
    return v;
}

bool PitchDSPKernel::realTimeRequested() const noexcept
{
    // roundHalfAway (v) != 0, asked several times a block: a finite value rounds away
    // from 0 exactly when it lies at least half a step from it, with no call into libm.
    const float v = valueOf (*realTimeParameter);
    return std::isfinite (v) && std::abs (v) >= 0.5f;
}

int PitchDSPKernel::getLatencySamples()
{
    // The requested mode, so the host hears of a change before the block that makes it.
    // Every voice leaves its chain at least the chain's shortest delay late; the dry path
    // waits as long, so in real-time mode that is all the latency there is. Outside it
    // the voices read correspondingly newer input and stay one window late.
    const int chain = VoicePostProcess::shortestDelaySamples();
    return realTimeRequested() ? chain : std::max (shifter->getWindowLength(), chain);
}

void PitchDSPKernel::prepare()
{
    wakeMidiSide();
    parameterBuffers.setBlockCapacity (*parameterList, maximumBlock);
    midiVoices.setBlockCapacity (maximumBlock);
    for (int k = 0; k < numHarmonyVoices; ++k)
        sharedFineTargets[(size_t) k] = midiVoices.getSynth().getSharedFine (k);
    sizeBlockBuffers ((int) parameterBuffers.getCopyCapacity());
    for (auto* gain : { &outputGain, &envelopeGain })
        gain->setBlockCapacity (blockBufferCapacity);
    dryWet.setBlockCapacity (blockBufferCapacity);
    envelopeFollower.setBlockCapacity (blockBufferCapacity);
    shifter->setBlockCapacity (blockBufferCapacity);
    voiceVolumeFactors.setCapacity (blockBufferCapacity);
    shifter->prepare (channelCount, sampleRate);
    outputGain.prepare (channelCount, sampleRate);
    dryWet.prepare (channelCount, sampleRate);
    for (auto& meter : meters)
        meter.prepare (channelCount, sampleRate);
    envelopeGain.prepare (1, sampleRate);
    envelopeFollower.prepare (1, sampleRate);
    if (! midiVoices.isPrepared())
    {
        midiVoices.setParameterSources (getParameterList(), &parameterBuffers);
        midiVoices.useParameterBuffers (&parameterBuffers);
    }
    midiVoices.prepare (sampleRate);
    midiDisplayShowsSilence.fill (false);
    // The latency is at most the window; a ring that holds it and the longest block never
    // wraps onto samples still to be read. A ring too short for a new rate or block starts
    // again from silence, as a longer delay does.
    int ringLength = 1;
    while (ringLength < shifter->getWindowLength() + blockBufferCapacity)
        ringLength *= 2;
    if (ringLength > dryRingLength)
    {
        dryRingLength = ringLength;
        for (auto& line : dryDelayLines)
        {
            line.ring.reset (new float[(size_t) dryRingLength]());
            line.dry = line.delayed.get();
            line.write = 0;
            line.delay = 0;
        }
    }
    while ((int) dryDelayLines.size() < channelCount)
    {
        DryDelayLine line;
        line.ring.reset (new float[(size_t) dryRingLength]());
        line.delayed.reset (new float[(size_t) blockBufferCapacity]());
        line.dry = line.delayed.get();
        dryDelayLines.push_back (std::move (line));
    }
    dryRingsShared = false;
    dryAlikeRun = 0;
    // What the first block would begin with (a requested reset, the values set since
    // the last block, the resets they ask for) is done now: the audio is stopped, and
    // clearing the history and the voices' chains would not fit in one block's deadline.
    beginProcess (0);
    shifter->resetIfPending();
    // The voices' fine tune and tone buffers may lie elsewhere now.
    keptHarmonyReads.valid = keptMainReads.valid = false;
    prepared = true;
}

void PitchDSPKernel::sizeBlockBuffers (int samples)
{
    // process never takes more than the parameter copies hold (the processor cuts longer
    // blocks to the announced length), so the per-voice outputs and work blocks need
    // hold no more: what a block touches then sits closer together.
    if (samples == blockBufferCapacity)
        return;
    blockBufferCapacity = samples;
    const auto size = (size_t) samples;
    auto renew = [size] (auto& buffers) {
        for (auto& b : buffers)
            b.reset (new float[size]());
    };
    envelopeBuffer.reset (new float[size]());
    renew (voiceOutputs);
    voiceOutputSilentFrom.fill (0); // new buffers are zeroed
    voiceOutputsUnsilenced.fill (0);
    renew (allMidiVoices);
    midiSumSilentFrom = 0; // new buffers are zeroed
    renew (filterControls);
    renew (midiFilterControls);
    renew (inputCopies);
    for (auto& line : dryDelayLines)
    {
        line.delayed.reset (new float[size]());
        line.dry = line.delayed.get();
    }
}

void PitchDSPKernel::reset()
{
    wakeMidiSide();
    shifter->reset();
    envelopeGain.reset();
    envelopeFollower.reset();
    outputGain.reset();
    dryWet.reset();
    midiVoices.reset();
}

void PitchDSPKernel::restartTimeline()
{
    // The shifter's analysis windows, detected note, marks and correction glides run on a
    // clock that counts from prepare; from here on they count from the first sound after a
    // start.
    shifter->restartTimeline();
}

const float* PitchDSPKernel::getVoiceOutput (int voice, int channel) const noexcept
{
    DK_ASSERT (voice >= 0 && voice < Shifter::numVoices && channel >= 0 && channel <= 1);
    if (voice < 0 || voice >= Shifter::numVoices || channel < 0 || channel > 1)
        return nullptr;
    return voiceOutputs[(size_t) (2 * voice + channel)].get();
}

void PitchDSPKernel::process (int numSamples, int startSample, int bus)
{
    DK_ASSERT (numSamples >= 0 && numSamples <= parameterBuffers.getCopyCapacity() && startSample >= 0);
    DK_ASSERT (bus >= 0 && bus < FilterDSPKernel::maxBuses);
    const int n = samplesHeld (numSamples);
    const int s = std::max (0, startSample);
    // Most blocks hold no message back: the mode (a parameter's value) need not be asked.
    if (bus == 0 && delayedMidiCount > 0)
        releaseDueMidi (midiDelay() > 0 ? midiClock : std::numeric_limits<int64_t>::max(), s);
    MidiKernel::process (numSamples, startSample, bus);
    if (n == 0)
        return;

    if (mainOutputChannels != nullptr)
        clearMainOutputs (n, s);

    if (bus == 0)
        processMainBus (n, s);
    else
        copyVoiceBus (n, s, bus);
}

void PitchDSPKernel::clearMainOutputs (int n, int s) noexcept
{
    for (int c = 0; c < channelCount; ++c)
        if (mainOutputChannels[c] != nullptr)
            std::fill (mainOutputChannels[c] + s, mainOutputChannels[c] + s + n, 0.0f);
}

void PitchDSPKernel::processBuses (int numSamples, int startSample, int numBuses)
{
    // Bus 0 renders every bus; the others only take copies. Their own calls would each
    // repeat the checks that only bus 0 acts on, fourteen times a block; a kernel told to
    // clear a main output of its own keeps those calls, as that clearing is done per bus.
    if (mainOutputChannels != nullptr)
    {
        DSPKernel::processBuses (numSamples, startSample, numBuses);
        return;
    }
    if (numBuses <= 0)
        return;
    process (numSamples, startSample, 0);
    const int n = samplesHeld (numSamples);
    const int s = std::max (0, startSample);
    if (n == 0)
        return;
    // Most buses arrived silent and stay so (their voice is off): they need no call. The
    // bounds are taken once (no bus past 13 is touched).
    const int buses = std::min ({ numBuses, numOutputBuses, (int) busRenderedSilence.size() });
    for (uint32_t visit = busesNotStayingSilent() & ((1u << std::max (buses, 1)) - 1u) & ~1u; visit != 0; visit &= visit - 1u)
        copyVoiceBus (n, s, __builtin_ctz (visit));
}

uint32_t PitchDSPKernel::busesNotStayingSilent() const noexcept
{
    static_assert (std::tuple_size<decltype (busRenderedSilence)>::value <= 16 && maxBuses >= 16, "one vector of each");
#if defined(__SSE2__)
    // Both switches of the fourteen buses side by side, a byte each: one compare for all.
    alignas (16) uint8_t rendered[16] {};
    std::memcpy (rendered, busRenderedSilence.data(), sizeof (busRenderedSilence));
    const __m128i arrives = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (outputArrivesSilent.data()));
    const __m128i both = _mm_and_si128 (arrives, _mm_load_si128 (reinterpret_cast<const __m128i*> (rendered)));
    return ~(uint32_t) _mm_movemask_epi8 (_mm_cmpeq_epi8 (both, _mm_set1_epi8 (1))) & 0xffffu;
#else
    uint32_t buses = 0;
    for (int bus = 0; bus < (int) busRenderedSilence.size(); ++bus)
        if (! staysSilent (bus))
            buses |= 1u << bus;
    return buses | ~((1u << busRenderedSilence.size()) - 1u);
#endif
}

void PitchDSPKernel::processMainBus (int n, int s)
{
    // The processor ends its pieces where waiting messages are due; a caller that does not
    // (a kernel driven directly) has this call cut there instead.
    busRenderedSilence.fill (true);
    int done = 0;
    while (done < n)
    {
        int next = n;
        // Held-back messages are rare: their code is laid out of the usual path.
        if (DK_SELDOM (delayedMidiCount > 0))
            next = (int) std::clamp<int64_t> (delayedMidi[(size_t) delayedMidiFirst].due - midiClock, 1, n - done) + done;
        // A resting MIDI side takes the play head with the rest of its piece; its
        // arpeggiator is off.
        if (! midiSideRests)
        {
            syncMidiToHost (s + done);
            // Every arpeggiator step begins a piece, as every note the host sends does: a
            // voice its note starts then starts there, wherever the host cut its blocks.
            next = done + midiVoices.samplesUntilNextStep (next - done, s + done);
        }
        const bool targetsMoved = takeRampTargetsMoved();
        // No ramp moved into this piece: every parameter starts it where the last piece ended.
        rampsStoodStill = ! targetsMoved && ! parameterBuffers.hasMovingRamps();
        parameterBuffers.renderRamps (*parameterList, next - done, targetsMoved);
        renderMainBus (next - done, s + done, done);
        midiClock += next - done;
        done = next;
        if (done < n && DK_SELDOM (delayedMidiCount > 0))
        {
            releaseDueMidi (midiClock, s + done);
            dispatchNoteChanges (0);
        }
    }

    // The display shows where the whole call ended: pieces cut by waiting messages
    // would only write values no reader sees.
    if (editorOpen.load (std::memory_order_relaxed))
        writeDisplayValues (n);
}

int PitchDSPKernel::midiDelay() noexcept
{
    // The age of the input the voices read: a MIDI voice's gate then meets its audio at
    // the head of the voice chain, and the chain delays both alike, as in real-time mode.
    // The requested mode counts, as for the latency; before prepare there is no audio to
    // wait for.
    if (! prepared || realTimeRequested())
        return 0;
    return shifter->readDelay();
}

void PitchDSPKernel::handleMidiMessage (const uint8_t* message, int64_t eventTime, int64_t samplePosition)
{
    wakeMidiSide();
    // Only channel messages wait; the processor hands them over whole.
    const int delay = midiDelay();
    const int type = message != nullptr ? (message[0] & 0xf0) : 0;
    if (delay <= 0 || type < 0x80 || type == 0xf0)
    {
        MidiKernel::handleMidiMessage (message, eventTime, samplePosition);
        return;
    }

    if (delayedMidiCount == delayedMidiCapacity)
    {
        // Full: the oldest message acts now rather than being lost.
        const auto& oldest = delayedMidi[(size_t) delayedMidiFirst];
        MidiKernel::handleMidiMessage (oldest.bytes.data(), oldest.eventTime, samplePosition);
        delayedMidiFirst = (delayedMidiFirst + 1) % delayedMidiCapacity;
        --delayedMidiCount;
    }

    auto& entry = delayedMidi[(size_t) ((delayedMidiFirst + delayedMidiCount) % delayedMidiCapacity)];
    entry.due = midiClock + delay;
    entry.eventTime = eventTime;
    entry.bytes = { message[0], message[1], (type == 0xc0 || type == 0xd0) ? (uint8_t) 0 : message[2] };
    ++delayedMidiCount;
}

int PitchDSPKernel::samplesUntilPieceEnd (int startSample) noexcept
{
    // Most pieces hold no message back and run no arpeggiator: their answer is known
    // without the look below, kept out of the lines every block runs.
    if (DK_USUAL (delayedMidiCount <= 0 && (midiSideRests || ! midiVoices.getArpStage().on)))
        return std::numeric_limits<int>::max();
    return pieceEndFromMidi (startSample);
}

int PitchDSPKernel::pieceEndFromMidi (int startSample) noexcept
{
    int limit = std::numeric_limits<int>::max();
    // In real-time mode the next call hands every waiting message over at its start.
    if (delayedMidiCount > 0 && midiDelay() > 0)
        for (int k = 0; k < delayedMidiCount; ++k)
            if (const auto due = delayedMidi[(size_t) ((delayedMidiFirst + k) % delayedMidiCapacity)].due; due > midiClock)
            {
                limit = (int) std::min<int64_t> (due - midiClock, std::numeric_limits<int>::max());
                break;
            }
    // Only the arpeggiator's steps cut pieces on their own; with it off, the play head is
    // taken when the piece runs, and not looked at here.
    if (midiSideRests || ! midiVoices.getArpStage().on)
        return limit;
    // The call looks no further than the longest piece it could be.
    const int looked = std::min (limit, maxBlockSize);
    syncMidiToHost (std::max (0, startSample));
    const int step = midiVoices.samplesUntilNextStep (looked, std::max (0, startSample));
    return step < looked ? step : limit;
}

void PitchDSPKernel::releaseDueMidi (int64_t upTo, int samplePosition)
{
    if (delayedMidiCount > 0 && delayedMidi[(size_t) delayedMidiFirst].due <= upTo)
        handOverDueMidi (upTo, samplePosition);
}

void PitchDSPKernel::handOverDueMidi (int64_t upTo, int samplePosition)
{
    wakeMidiSide();
    while (delayedMidiCount > 0 && delayedMidi[(size_t) delayedMidiFirst].due <= upTo)
    {
        const auto& entry = delayedMidi[(size_t) delayedMidiFirst];
        MidiKernel::handleMidiMessage (entry.bytes.data(), entry.eventTime, samplePosition);
        delayedMidiFirst = (delayedMidiFirst + 1) % delayedMidiCapacity;
        --delayedMidiCount;
    }
}

void PitchDSPKernel::allNotesOff()
{
    wakeMidiSide();
    delayedMidiFirst = 0;
    delayedMidiCount = 0;
    MidiKernel::allNotesOff();
}

void PitchDSPKernel::copyVoiceBus (int n, int s, int bus)
{
    if (bus >= numOutputBuses || leavesBusUntouched (bus))
        return;
    for (int c = 0; c < std::min (channelCount, maxChannelsPerBus); ++c)
    {
        float* out = outputChannels[(size_t) bus][(size_t) c];
        if (out == nullptr)
            continue;
        const float* src = bus == 13 ? allMidiVoices[(size_t) c].get() : voiceOutputs[(size_t) (2 * (bus - 1) + c)].get();
        std::copy (src, src + n, out + s);
    }
}

void PitchDSPKernel::buildHarmonyRecords (int n)
{
    // The records read nothing but the voices' switches and the parameter buffers: while
    // neither moved, last piece's records stand, and only their count is set again.
    uint32_t voices = activeShifterVoices & ((1u << numHarmonyVoices) - 1u);
    for (uint32_t visit = voices; visit != 0; visit &= visit - 1u)
        if (const int k = __builtin_ctz (visit); shifter->getVoice (k).getPitchMode() != 0)
            voices |= 1u << (k + numHarmonyVoices);
    if (voices == keptHarmonyVoices && stillHold (keptHarmonyReads))
    {
        records.clear();
        for (int k = 0; k < numHarmonyVoices; ++k)
            records.appendUnread();
        return;
    }
    keptHarmonyVoices = voices;
    readHarmonyRecords (n);
}

void PitchDSPKernel::readHarmonyRecords (int n)
{
    records.clear();
    bool allBuffers = true;
    const auto correctionTime = parameterValue (indexOf (S::QuantizeSpeed));
    for (int k = 0; k < numHarmonyVoices; ++k)
    {
        if (! isShifterVoiceActive (k))
        {
            records.appendUnread(); // an inactive shifter voice reads nothing of its record
            continue;
        }
        const auto& voice = shifter->getVoice (k);
        auto* r = records.append();
        r->pitch = parameterValue (voiceSlot (k, voice.getPitchMode() != 0 ? S::Voice1Note : S::Voice1Pitch));
        r->formant = parameterValue (voiceSlot (k, S::Voice1Formant));
        r->stereo = parameterValue (voiceSlot (k, S::Voice1Stereo));
        r->correctionTime = correctionTime;
        r->fine.setBuffer (sharedFineTargets[(size_t) k]); // "Voice1Fine".. targets of the MIDI side
        r->post.volume = parameterValue (voiceSlot (k, S::Voice1Volume));
        r->post.pan = parameterValue (voiceSlot (k, S::Voice1Pan));
        r->post.filter.control = perSampleControl (parameterValue (voiceSlot (k, S::Voice1Filter)), filterControls[(size_t) k].get(), n);
        r->post.delay = parameterValue (voiceSlot (k, S::Voice1Delay));
        r->post.gain.setConstant (1.0f);
        r->post.on = true;
        for (const auto* value : { &r->pitch, &r->formant, &r->stereo, &r->post.volume, &r->post.pan, &r->post.delay })
            allBuffers = allBuffers && value->useBuffer;
        allBuffers = allBuffers && r->post.filter.control != filterControls[(size_t) k].get();
    }
    keepReads (keptHarmonyReads, allBuffers && correctionTime.useBuffer);
}

void PitchDSPKernel::takeInput (int n, int s)
{
    // A fault upstream must not reach any unit's memory: what is not a number is silence.
    // Only the channels the kernel processes are read.
    for (int c = 0; c < std::min (channelCount, maxChannelsPerBus); ++c)
    {
        float* copy = inputCopies[(size_t) c].get();
        const float* in = numInputBuses > 0 ? inputChannels[0][(size_t) c] : nullptr;
        if (in == nullptr)
        {
            silenceInput (copy, n);
            continue;
        }
        for (int i = 0; i < n; ++i)
            copy[i] = std::isfinite (in[s + i]) ? in[s + i] : 0.0f;
    }
}

void PitchDSPKernel::silenceInput (float* copy, int n) noexcept
{
    std::fill (copy, copy + n, 0.0f);
}

void PitchDSPKernel::delayDry (int n)
{
    // The ring's length is a power of two: it wraps by mask.
    const int mask = dryRingLength - 1;
    const int latency = shifter->getVoiceLatency();
    const int lines = std::min ({ (int) dryDelayLines.size(), channelCount, maxChannelsPerBus });
    // A mono source on both inputs is common: the second channel then reads the first's
    // ring instead of writing and reading a ring of the same samples.
    const bool alike = lines == 2 && std::memcmp (inputCopies[0].get(), inputCopies[1].get(), sizeof (float) * (size_t) n) == 0;
    if (dryRingsShared && ! alike)
        partDryRings();
    for (int c = 0; c < (dryRingsShared ? 1 : lines); ++c)
    {
        auto& line = dryDelayLines[(size_t) c];
        float* ring = line.ring.get();
        const int keep = std::min (latency, dryRingLength - n);

        // A delay longer than the last one (RealTime switched off) starts from silence:
        // the ring's older samples belong to an earlier stretch.
        if (keep > line.delay)
            silenceDryRing (line, keep);

        const float* in = inputCopies[(size_t) c].get();
        ringRuns (dryRingLength, line.write, n, [ring, in] (int at, int from, int count) { std::copy (in + from, in + from + count, ring + at); });
        // Read where they lie: a copy would only move the same samples through one more
        // buffer (four lines a channel of a 64-sample block), and the ring is not written
        // again before the next block.
        const int from = (line.write - keep) & mask;
        if (from + n <= dryRingLength)
            line.dry = ring + from;
        else
            line.dry = copyWrappedDry (line, from, n);

        line.write = (line.write + n) & mask;
        line.delay = keep;
    }
    if (dryRingsShared)
        dryDelayLines[1].dry = dryDelayLines[0].dry;
    else if (! alike)
        dryAlikeRun = 0;
    else
    {
        dryAlikeRun = std::min (dryAlikeRun + n, dryRingLength);
        if (dryAlikeRun >= dryRingLength)
            checkDryRingsMatch();
    }
}

void PitchDSPKernel::partDryRings() noexcept
{
    // The second ring as writing it all along would have left it.
    const auto& first = dryDelayLines[0];
    auto& second = dryDelayLines[1];
    std::copy (first.ring.get(), first.ring.get() + dryRingLength, second.ring.get());
    second.write = first.write;
    second.delay = first.delay;
    dryRingsShared = false;
    dryAlikeRun = 0;
}

void PitchDSPKernel::checkDryRingsMatch() noexcept
{
    // A whole ring of alike input should have left the rings alike: checked once, bit for bit.
    const auto& first = dryDelayLines[0];
    const auto& second = dryDelayLines[1];
    dryRingsShared = first.write == second.write && first.delay == second.delay
                     && std::memcmp (first.ring.get(), second.ring.get(), sizeof (float) * (size_t) dryRingLength) == 0;
    dryAlikeRun = 0;
}

const float* PitchDSPKernel::copyWrappedDry (DryDelayLine& line, int from, int n) noexcept
{
    const float* ring = line.ring.get();
    float* out = line.delayed.get();
    ringRuns (dryRingLength, from, n, [ring, out] (int at, int to, int count) { std::copy (ring + at, ring + at + count, out + to); });
    return out;
}

void PitchDSPKernel::silenceDryRing (DryDelayLine& line, int keep) noexcept
{
    float* ring = line.ring.get();
    ringRuns (dryRingLength, (line.write - keep) & (dryRingLength - 1), keep,
              [ring] (int at, int, int count) { std::fill (ring + at, ring + at + count, 0.0f); });
}

void PitchDSPKernel::readMainBusParameters() noexcept
{
    keptMix = parameterValue (indexOf (S::DryWet));
    keptGainDb = parameterValue (indexOf (S::OutputGain));
    keepReads (keptMainReads, keptMix.useBuffer && keptGainDb.useBuffer);
}

void PitchDSPKernel::renderMainBus (int n, int s, int local)
{
    if (midiSumSilentFrom > local)
        silenceMidiSum (local);

    buildHarmonyRecords (n);
    takeInput (n, s);
    delayDry (n);

    if (midiSideRests)
        restMidiPiece (n, s);
    else
        renderMidiVoices (n, s);

    if (DK_SELDOM (! stillHold (keptMainReads)))
        readMainBusParameters();
    const auto& mix = keptMix;
    GainParameters gain;
    gain.gainDb = keptGainDb;

    // The shifter takes every channel of the block in one call, so each voice's chain
    // filters its channels together.
    static_assert (maxChannelsPerBus <= Shifter::maxChannels, "the shifter takes all of a bus's channels at once");
    const int channels = std::min (channelCount, maxChannelsPerBus);
    // The shifter turns the input into the wet signal in place: the input copies are
    // not read again this piece (the dry side has already taken them into its delay).
    float* works[maxChannelsPerBus] {};
    for (int c = 0; c < channels; ++c)
        works[c] = inputCopies[(size_t) c].get();
    shifter->process (works, channels, n, records);

    for (int c = 0; c < channels; ++c)
    {
        float* work = works[c];

        float* out = numOutputBuses > 0 ? outputChannels[0][(size_t) c] : nullptr;
        if (out != nullptr && c < (int) dryDelayLines.size())
        {
            // The dry rings hold the input as takeInput left it, every sample finite.
            dryWet.mix (dryDelayLines[(size_t) c].dry, work, out + s, n, mix, true);
            outputGain.process (out + s, n, &gain);
        }

        float* allMidi = allMidiVoices[(size_t) c].get() + local;
        // A voice that is off, with its output silent already, needs no look.
        auto& unsilenced = voiceOutputsUnsilenced[(size_t) c];
        for (uint32_t visit = activeShifterVoices | unsilenced; visit != 0; visit &= visit - 1u)
        {
            const int v = __builtin_ctz (visit);
            const auto output = (size_t) (2 * v + c);
            float* dst = voiceOutputs[output].get() + local;
            auto& silentFrom = voiceOutputSilentFrom[output];
            // An inactive voice's state is not read: the voices lie apart in memory.
            const float* src = nullptr;
            if (isShifterVoiceActive (v))
                if (const auto& voice = shifter->getVoice (v); voice.isEnabled())
                    src = voice.getOutput (c);
            if (src != nullptr)
            {
                silentFrom = std::max (silentFrom, local + n);
                unsilenced |= 1u << v;
                if (v + 1 < 13)
                    busRenderedSilence[(size_t) (v + 1)] = false; // the voice's own bus
                if (v >= firstMidiShifterVoice)
                    busRenderedSilence[13] = false; // all MIDI voices
                std::copy (src, src + n, dst);
                if (v >= firstMidiShifterVoice)
                {
                    addToMidiSum (allMidi, src, n);
                    midiSumSilentFrom = std::max (midiSumSilentFrom, local + n);
                }
            }
            else if (silentFrom > local)
            {
                silenceVoiceOutput (output, local);
                if (local == 0)
                    unsilenced &= ~(1u << v);
            }
        }
    }
}

void PitchDSPKernel::addToMidiSum (float* allMidi, const float* src, int n) noexcept
{
    DorvikDSP::wide::add (allMidi, src, n);
}

void PitchDSPKernel::silenceMidiSum (int local) noexcept
{
    // To the buffer's end, once: most blocks have no MIDI voice sounding.
    for (auto& buffer : allMidiVoices)
        std::fill (buffer.get() + local, buffer.get() + blockBufferCapacity, 0.0f);
    midiSumSilentFrom = local;
}

void PitchDSPKernel::silenceVoiceOutput (size_t output, int local) noexcept
{
    // To the buffer's end, once: the voice usually stays off for many blocks.
    float* out = voiceOutputs[output].get();
    std::fill (out + local, out + blockBufferCapacity, 0.0f);
    voiceOutputSilentFrom[output] = local;
}

//==============================================================================
// MIDI voices: the arpeggiator and the eleven voices of MidiVoiceEngine drive shifter
// voices 4-14 (pitch, amplitude envelope, fine tune).

PlayHeadValues PitchDSPKernel::heardPlayHead() noexcept
{
    // Outside real-time mode the voices read the input of about one latency ago, and MIDI
    // acts that late too; so does the host's beat the arpeggiator and sequencers follow.
    PlayHeadValues heard = playHead;
    if (const int delay = midiDelay(); delay > 0 && sampleRate > 0.0)
    {
        heard.timeInSamples -= (double) delay;
        heard.ppqPosition -= (double) delay / sampleRate * heard.tempo / 60.0;
    }
    return heard;
}

void PitchDSPKernel::syncMidiToHost (int s)
{
    midiVoices.syncToHost (heardPlayHead(), s);
}

void PitchDSPKernel::restMidiPiece (int n, int s)
{
    // Nothing of the side sounds or moves: its records stay unread, and only its clock and
    // play head are kept for its waking.
    if (midiVoices.restPiece (heardPlayHead(), n, s, rampsStoodStill))
    {
        records.count = std::min (records.count + numMidiVoices, VoiceRecords::capacity); // appended, unread
        return;
    }
    endMidiRest();
    syncMidiToHost (s);
    renderMidiVoices (n, s);
}

void PitchDSPKernel::endMidiRest() noexcept
{
    midiSideRests = false;
    midiVoices.endRest();
}

void PitchDSPKernel::renderMidiVoices (int n, int s)
{
    midiVoices.refreshParameters (n);
    midiVoices.runArpeggiator (n, s);
    midiVoices.renderVoices (n);

    // A voice that is silent where a new note of its begins starts afresh: the same
    // state as a voice that fell quiet, was let go and is taken again, and whether a
    // voice was let go first depends only on where the host cut its blocks. Its grains
    // then line up with the input's periods from the note on.
    auto& synth = midiVoices.getSynth();
    // A voice asleep is inactive: its state need not be read.
    midiVoiceStartsAfresh.fill (false);
    for (uint32_t awake = synth.awakeVoices(); awake != 0; awake &= awake - 1u)
    {
        const int i = __builtin_ctz (awake);
        auto& voice = synth.getVoice (i);
        const float* trigger = voice.getTrigger();
        midiVoiceStartsAfresh[(size_t) i] = voice.isVoiceActive() && voice.isSilent() && std::any_of (trigger, trigger + n, [] (float t) { return t > 0.0f; });
    }
    if (envelopeOn)
        runEnvelope (n);
    midiVoices.renderLfos (n);
    midiVoices.renderAmplitudes (n);
    buildMidiRecords (n);

    // The next pieces may rest while no MIDI voice's shifter voice sounds and nothing of
    // the side would move; every message and setting wakes it first.
    midiSideRests = midiSideMayRest && ! envelopeOn && (activeShifterVoices >> firstMidiShifterVoice) == 0 && ! midiNotesChanged
                    && midiVoices.beginRest();
}

ParameterValue PitchDSPKernel::midiParameterValue (int index) noexcept
{
    // Buffers and held values are both engine values already: a value-list parameter's
    // entry, every other value in its engine scale.
    return parameterValue (index);
}

void PitchDSPKernel::buildMidiRecords (int n)
{
    auto& synth = midiVoices.getSynth();
    // A voice asleep is inactive; one whose shifter voice is off already needs nothing.
    const uint32_t visited = synth.awakeVoices() | (activeShifterVoices >> firstMidiShifterVoice);
    ParameterValue correctionTime;
    bool correctionTimeRead = false; // read for the first record made: most blocks make none
    for (int i = 0; i < numMidiVoices; ++i)
    {
        if (((visited >> i) & 1u) == 0)
        {
            records.appendUnread();
            continue;
        }
        auto& voice = synth.getVoice (i);
        auto& shifted = shifter->getVoice (firstMidiShifterVoice + i);
        const bool active = voice.isVoiceActive();
        if (active != midiVoiceActive[(size_t) i])
        {
            midiVoiceActive[(size_t) i] = active;
            setShifterVoiceActive (firstMidiShifterVoice + i, active);
            if (! active)
                shifted.requestReset();
        }
        // Now, before the shifter places this piece's grains: a reset left pending would
        // run after it did, and throw them away.
        if (active && midiVoiceStartsAfresh[(size_t) i])
            shifted.reset();

        if (! active)
        {
            records.appendUnread(); // an inactive shifter voice reads nothing of its record
            continue;
        }
        if (! correctionTimeRead)
        {
            correctionTime = parameterValue (indexOf (S::QuantizeSpeed));
            correctionTimeRead = true;
        }
        auto* r = records.append();
        r->pitch.setBuffer (voice.getPitchCopy());
        r->formant = parameterValue (indexOf (S::MidiFormant), i);
        r->stereo = parameterValue (indexOf (S::MidiStereo), i);
        r->correctionTime = correctionTime;
        r->fine.setBuffer (voice.getFine());
        r->post.volume = parameterValue (indexOf (S::MidiVolume), i);
        r->post.pan = parameterValue (indexOf (S::MidiPan), i);
        r->post.filter.control = perSampleControl (parameterValue (indexOf (S::MidiFilter), i), midiFilterControls[(size_t) i].get(), n);
        r->post.delay = parameterValue (indexOf (S::MidiDelay), i);
        r->post.gain.setBuffer (voice.getAmplitude());
        r->post.on = true;
    }
}

void PitchDSPKernel::writeMidiDisplayValues()
{
    auto& synth = midiVoices.getSynth();
    modWheelDisplay.set (0, synth.getModWheel()[0]);
    const MonoSynth::Source sources[] = { MonoSynth::pressureSource, MonoSynth::slideSource, MonoSynth::noteOnVelocitySource,
                                          MonoSynth::noteOffVelocitySource, MonoSynth::keyPositionSource, MonoSynth::dispatchSource };
    static_assert (std::size (sources) == std::tuple_size<decltype (midiSourceDisplays)>::value, "one slot a source");
    for (int i = 0; i < numMidiVoices; ++i)
    {
        const auto& voice = synth.getVoice (i);
        // A silent voice shows fixed values: written when it falls silent, not every block.
        auto& showsSilence = midiDisplayShowsSilence[(size_t) i];
        if (! voice.isVoiceActive() && showsSilence)
            continue;
        showsSilence = ! voice.isVoiceActive();
        for (size_t k = 0; k < midiSourceDisplays.size(); ++k)
            midiSourceDisplays[k].set (i, voice.isVoiceActive() ? voice.getSource (sources[k])[0] : -2.0f);
        midiLedDisplay.set (i, std::pow (std::max (voice.getAmplitude()[0], 0.0f), 0.1f));
    }
    for (int k = 0; k < PitchSlots::numLfos; ++k)
        lfoMeterDisplays[(size_t) k].set (0, synth.getLfoMeter (k));
    sequencerDisplay.set (0, (float) synth.sequencerPosition());
    sequencerDisplay.set (1, synth.sequencerValue());
}

void PitchDSPKernel::runEnvelope (int n)
{
    // The level of the (delayed) dry input drives the envelope's targets.
    float* envelope = envelopeBuffer.get();
    const float* dry = dryDelayLines.empty() ? nullptr : dryDelayLines[0].dry;
    if (dry != nullptr)
        std::copy (dry, dry + n, envelope);
    else
        std::fill (envelope, envelope + n, 0.0f);

    GainParameters gain;
    gain.gainDb = parameterValue (indexOf (S::EnvelopeGain));
    envelopeGain.process (envelope, n, &gain);

    EnvelopeFollowerParameters follower;
    follower.attackMs = parameterValue (indexOf (S::EnvelopeAttack));
    follower.releaseMs = parameterValue (indexOf (S::EnvelopeRelease));
    follower.amount.setConstant (1.0f);
    follower.inputGain.gainDb.setConstant (0.0f);
    envelopeFollower.process (envelope, n, 0, &follower);

    envelopeSlots[0].amount = parameterValue (indexOf (S::EnvelopeAmount1)).buffer;
    envelopeSlots[1].amount = parameterValue (indexOf (S::EnvelopeAmount2)).buffer;
    for (const auto& slot : envelopeSlots)
    {
        // The first slot without a destination ends the pass.
        if (slot.destinationIndex == 0)
            break;
        slot.apply (n, envelope, envelopeTargets, false, 1.0f);
    }
}

void PitchDSPKernel::writeDisplayValues (int n)
{
    updateParameterFeedback (parameterBuffers);
    envelopeMeterDisplay.set (0, 1.0f - envelopeBuffer[0]);

    // A meter's channels beyond its slot's values would be measured for no reader.
    const int channels = std::min (channelCount, (int) maxChannelsPerBus);
    for (int k = 0; k < numHarmonyVoices; ++k)
    {
        const auto& voice = shifter->getVoice (k);
        const auto& display = meterDisplays[(size_t) k];
        for (int c = 0; c < std::min (channels, display.count); ++c)
        {
            float level = 0.0f;
            if (voice.isActive() && voice.getOutput (c) != nullptr)
            {
                meters[(size_t) k].process (voiceOutputs[(size_t) (2 * k + c)].get(), n, c);
                level = meters[(size_t) k].getLevel (c);
            }
            display.set (c, level);
        }
    }

    // With no MIDI voice sounding the sum of them is silence, and its meter needs no look.
    const bool midiSounded = ! busRenderedSilence[13];
    const auto& midiDisplay = meterDisplays[4];
    for (int c = 0; c < std::min (channels, midiDisplay.count); ++c)
    {
        if (midiSounded)
            meters[4].process (allMidiVoices[(size_t) c].get(), n, c);
        else
            meters[4].processSilence (n, c);
        midiDisplay.set (c, meters[4].getLevel (c));
    }
    writeMidiDisplayValues();
}
