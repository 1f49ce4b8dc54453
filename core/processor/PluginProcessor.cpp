// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/processor/PluginProcessor.h"

#include "core/kernel/CodePlacement.h"
#include "core/kernel/KernelPreparation.h"
#include "core/kernel/WideLoops.h"
#include "core/params/ParameterList.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace
{
/** Ardour (its editor, and luasession behind ardour7-lua) asks a VST3 on a mono track for a
    mono main bus, then hands over the bus's two declared channels; JUCE's wrapper refuses
    such a block and the track goes silent. Kept stereo, the track's channel reaches the
    left input (the right one is silent) and the left output goes back to the track. */
bool hostGivesVst3MainBusTwoChannels()
{
    // JUCE tells Ardour by its executable's name, which luasession does not carry.
    static const bool ardour = juce::PluginHostType().isArdour()
                               || juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFileName() == "luasession";
    return ardour;
}

/** The time alone is shared by every instance built in the same second (a session
    loading a vocal doubled on two tracks): each would make the same "random" choices.
    The finer clock, the instance's address and a count of instances tell them apart. */
uint32_t drawInstanceSeed (const void* instance)
{
    static std::atomic<uint32_t> instancesSeeded { 0 };
    const auto count = (uint64_t) instancesSeeded.fetch_add (1, std::memory_order_relaxed);
    const auto seconds = (uint64_t) std::time (nullptr);
    const auto ticks = (uint64_t) std::chrono::steady_clock::now().time_since_epoch().count();
    const auto address = (uint64_t) reinterpret_cast<uintptr_t> (instance);
    const uint64_t mixed = seconds ^ (ticks * 0x9e3779b97f4a7c15ull) ^ (address << 7) ^ (count * 0xd6e8feb86659fd93ull);
    return RandomSource::derive ((uint32_t) (mixed ^ (mixed >> 32)), (uint32_t) count);
}

#if DK_WIDE_LOOPS_ON
// The clearing loop stays a loop of wide stores: GCC would otherwise hand it to memset.
#define DK_WIDE_STORES DK_WIDE_LOOPS __attribute__ ((optimize ("no-tree-loop-distribute-patterns")))
#else
#define DK_WIDE_STORES
#endif

/** Clears every channel from first on. A 64-sample block clears two dozen channels of
    256 bytes that lie apart in the host's buffers (JUCE's LV2 wrapper processes in the
    host's port buffers): a call to memset each, with its size dispatch, cost about twice
    the stores themselves. Here a 64-sample channel is eight 32-byte stores, in one call. */
DK_WIDE_STORES void clearEachChannel (float* const* channels, int first, int numChannels, int length) noexcept
{
    using Lanes = float __attribute__ ((vector_size (32), aligned (4), may_alias));
    for (int c = first; c < numChannels; ++c)
    {
        float* samples = channels[c];
        int i = 0;
        for (; i + 64 <= length; i += 64)
            for (int k = 0; k < 64; k += 8)
                *(Lanes*) (samples + i + k) = Lanes {};
        for (; i + 8 <= length; i += 8)
            *(Lanes*) (samples + i) = Lanes {};
        for (; i < length; ++i)
            samples[i] = 0.0f;
    }
}

void clearChannelsFrom (juce::AudioBuffer<float>& buffer, int first)
{
    if (buffer.hasBeenCleared())
        return;
    float* const* channels = buffer.getArrayOfWritePointers();
    const int length = buffer.getNumSamples();
    // From 2 KiB a channel glibc's memset clears with rep stosb, which writes whole lines
    // without reading them first: at 1024 samples the 26 channels' 104 KiB took about half
    // a microsecond a block less than with the stores above.
    if (length >= 512)
    {
        for (int c = std::max (first, 0); c < buffer.getNumChannels(); ++c)
            std::memset (channels[c], 0, sizeof (float) * (size_t) length);
        return;
    }
    clearEachChannel (channels, std::max (first, 0), buffer.getNumChannels(), length);
}

/** The first sample of the block at which any input channel is not silent (the block's
    length when all are). Looked for only until the timeline begins again: out of the way
    of the blocks after. */
DK_COLD int firstSoundingSample (const juce::AudioBuffer<float>& buffer, int numInputChannels)
{
    int first = buffer.getNumSamples();
    for (int c = 0; c < std::min (numInputChannels, buffer.getNumChannels()); ++c)
    {
        const float* samples = buffer.getReadPointer (c);
        for (int i = 0; i < first; ++i)
            if (samples[i] != 0.0f)
            {
                first = i;
                break;
            }
    }
    return first;
}
} // namespace

PluginProcessor::PluginProcessor (DSPKernel* k, std::string identifier, PresetManager* manager, const BusesProperties& buses)
    : juce::AudioProcessor (buses),
      kernel (k),
      parameterState (*this, &undoManager, "Parameters", createParameterLayout()),
      presetManager (manager)
{
    // Looked up here, on the message thread: Ardour asks about layouts on its audio thread.
    hostGivesVst3MainBusTwoChannels();
    settingsFile = createSettingsFile();
    constructionTime = 10.0 * juce::Time::getMillisecondCounterHiRes();
    hostTimer.start (16);
    registerParameterListeners();
    // Once, before any block or randomisation can draw: seeding in prepareToPlay would
    // restart the audio thread's draws at every prepare, on whatever thread prepares.
    kernel->seedRandomSources (drawInstanceSeed (this));
    presetManager->initialise (this, kernel.get(), copyCurrentState());
    productIdentifier = std::move (identifier);
    onlineSettings = OnlineSettings::read (settingsFile.get());
    downloadQueue.setSettings (onlineSettings);
    startupTasks.push_back (std::async (std::launch::async, [this] { checkForUpdates(); }));
}

void PluginProcessor::checkForUpdates()
{
    updateCheck.run (onlineSettings, productIdentifier);
}

PluginProcessor::~PluginProcessor()
{
    // Destruction may run on any thread (a plug-in wrapper with a message thread of its
    // own deletes instances on the host's): both timers end, and a callback under way
    // finishes, before anything they use goes.
    hostTimer.stop();
    presetManager->stopRescans();
    // A stalled update service must not hold up the host: end the requests, then wait.
    updateCheck.cancel();
    // Waits for a running update check before anything it might touch goes away.
    startupTasks.clear();
    presetManager->saveFavourites();
    kernel.reset();
    // Before the preset manager: no transfer may outlive the directories it reports to.
    downloadQueue.shutdown();
    settingsFile.reset();
    presetManager.reset();
}

//==============================================================================
void PluginProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const auto* mainOut = getBus (false, 0);
    const int channels = mainOut != nullptr ? mainOut->getNumberOfChannels() : 0;

    // The kernel sizes its block storage (most of an instance's memory) to the host's
    // block; a longer block than announced is processed in pieces of this length.
    prepareKernel (*kernel, sampleRate, channels, std::clamp (samplesPerBlock, minimumPreparedBlock, maxBlockSize));
    // Hosts ask for the latency right after preparing, before any block.
    updateLatency();
    settleRampsOnNextBlock.store (true, std::memory_order_release);
}

void PluginProcessor::updateLatency()
{
    const int latency = kernel->getLatencySamples();
    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    if (out == juce::AudioChannelSet::mono() && wrapperType == wrapperType_VST3 && hostGivesVst3MainBusTwoChannels())
        return false;
    return layouts.getMainInputChannelSet() == out;
}

//==============================================================================
#if JUCE_INTEL && JUCE_USE_SSE_INTRINSICS
#include <xmmintrin.h>

namespace
{
// Flush-to-zero and denormals-are-zero for the block, set and restored as
// juce::ScopedNoDenormals does it, but inline: JUCE's form is three calls into its library,
// each on code lines of its own that every block fetches.
class BlockNoDenormals
{
public:
    BlockNoDenormals() noexcept : saved (_mm_getcsr()) { _mm_setcsr (saved | 0x8040u); }
    ~BlockNoDenormals() noexcept { _mm_setcsr (saved); }
    BlockNoDenormals (const BlockNoDenormals&) = delete;
    BlockNoDenormals& operator= (const BlockNoDenormals&) = delete;

private:
    const unsigned int saved;
};
} // namespace
#else
using BlockNoDenormals = juce::ScopedNoDenormals;
#endif

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const BlockNoDenormals noDenormals;
    presetManager->processPendingRescan();
    // A host hands over the values it set before playing with or just before this block.
    if (settleRampsOnNextBlock.exchange (false, std::memory_order_acq_rel))
        kernel->settleParameterRamps();

    // A bounce must not depend on how long the engine ran before it, nor on where the host
    // began it: the kernel's timeline begins again at the first sound after the transport
    // starts or an offline render (a bounce, an export) begins. A host may not tell its
    // transport at all (Ardour gives an LV2 no position while its MIDI input is not
    // connected, as on an audio track), or tell a start a stretch of silence after the
    // render began (Ardour does so to a VST3); from the first sound on, the two hear the
    // same. A position that jumps or stands still while rolling (a loop, varispeed, a
    // pre-roll) restarts nothing: the singer goes on without a break.
    const bool offline = isNonRealtime();
    if (offline && ! wasRenderingOffline)
        timelineAwaitsSound = true;
    wasRenderingOffline = offline;

    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            auto& values = kernel->playHead;
            if (const auto bpm = position->getBpm())
                values.tempo = *bpm;
            if (const auto ppq = position->getPpqPosition())
                values.ppqPosition = *ppq;
            if (const auto signature = position->getTimeSignature())
            {
                values.timeSigNumerator = (double) signature->numerator;
                values.timeSigDenominator = signature->denominator;
            }
            if (const auto samples = position->getTimeInSamples())
                values.timeInSamples = (double) *samples;
            if (const auto loop = position->getLoopPoints())
            {
                values.loopStart = loop->ppqStart;
                values.loopEnd = loop->ppqEnd;
            }
            values.isPlaying = position->getIsPlaying();
            if (values.isPlaying && ! transportWasPlaying)
                timelineAwaitsSound = true;
            transportWasPlaying = values.isPlaying;
        }
    }

    int64_t timelineStart = -1; // where in this block the timeline begins again, if it does
    if (timelineAwaitsSound)
    {
        const int firstSound = firstSoundingSample (buffer, getTotalNumInputChannels());
        if (firstSound < buffer.getNumSamples())
        {
            timelineStart = firstSound;
            timelineAwaitsSound = false;
        }
    }

    updateLatency();

    // Output buses that share no channel with the input would otherwise carry
    // whatever the host left in them wherever the kernel writes nothing.
    clearChannelsFrom (buffer, getTotalNumInputChannels());

    const int numEditorEvents = editorMidi.popAll (editorMidiStorage, editorMidiEvents);
    midiSplitter.split (midi, buffer.getNumSamples(), editorMidiEvents.data(), numEditorEvents);
    const auto& events = midiSplitter.getEvents();

    for (const auto& sub : midiSplitter.getSubBlocks())
    {
        // Most sub-blocks bring no message: the virtual calls would only find none.
        if (sub.numEvents > 0)
            handleMidiMessages (events.data() + sub.firstEvent, sub.numEvents);

        // Hosts may send more than the units' limit or than they announced; process it
        // in pieces so that no sample is left unprocessed. A piece also ends where the kernel
        // acts on its own (a message it held back falls due, an arpeggiator step begins), as
        // a sub-block ends at a note handed over at once, and where the timeline begins again.
        int64_t start = sub.start;
        const auto pieceLength = (int64_t) std::clamp (kernel->maximumBlock, 1, maxBlockSize);
        do
        {
            if (start == timelineStart)
            {
                kernel->restartTimeline();
                timelineStart = -1;
            }
            const auto untilTimeline = timelineStart > start ? timelineStart - start : pieceLength;
            const auto n = (uint64_t) std::min<int64_t> (
                { sub.end - start, pieceLength, untilTimeline, (int64_t) kernel->samplesUntilPieceEnd ((int) start) });
            processSubBlock (buffer, n, start);
            start += (int64_t) n;
        } while (start < sub.end);
    }

    midi.clear();
    renderMidiOutput (midi);
}

int64_t PluginProcessor::eventTimeFor (int64_t samplePosition) const
{
    return (int64_t) ((double) samplePosition + 10.0 * juce::Time::getMillisecondCounterHiRes() - constructionTime);
}

void PluginProcessor::handleMidiMessages (const MidiEventRef* events, int numEvents)
{
    for (int i = 0; i < numEvents; ++i)
    {
        const auto& event = events[i];
        if (event.data == nullptr || event.size < 1)
            continue;

        // The kernel reads a channel message's data bytes without knowing its size: a
        // host may hand over a message cut short, which would be read past its end.
        const int status = event.data[0];
        if (status >= 0x80 && status < 0xf0 && event.size < juce::MidiMessage::getMessageLengthFromFirstByte ((uint8_t) status))
            continue;

        const auto eventTime = event.eventTime != MidiEventRef::fromPosition ? event.eventTime : eventTimeFor (event.position);
        kernel->handleMidiMessage (event.data, eventTime, event.position);
    }
}

void PluginProcessor::renderMidiOutput (juce::MidiBuffer&)
{
}

//==============================================================================
ParameterList* PluginProcessor::getParameterList()
{
    return kernel->getParameterList();
}
