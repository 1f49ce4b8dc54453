// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/CodePlacement.h"
#include "core/kernel/Precondition.h"
#include "engine/pitch/AnalysisWindow.h"
#include "engine/pitch/PitchMarks.h"
#include "engine/pitch/PitchShifterPSOLAVoice.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

/** Turns one input signal into fifteen pitch-shifted copies by pitch-synchronous
    overlap-add. Voices 0-3 are the harmony voices, 4-14 the MIDI voices.

    Analysis (channel 0 only, PitchMarkAnalysis): pitch marks one input period apart, each
    with an estimate of the input's period there. Synthesis (the voices): each voice places
    its grains against the marks and renders them from the channel's input history.

    Outside real-time mode the voices read input about W samples old, so the analysis of
    a window applies to the very samples it was computed from. The voices' own chain
    delays them further (setVoiceChainDelay); the shifter reads that much more recent
    input so that a voice leaves the chain exactly W samples late.

    The history is sized in prepare: process never allocates. */
template <typename PostProcessParameters, typename PostProcess>
class PitchShifterPSOLA : public ProcessBlock
{
public:
    using Voice = PitchShifterPSOLAVoice<PostProcessParameters, PostProcess>;
    using Parameters = PitchShifterPSOLAParameters<PostProcessParameters>;

    static constexpr int numVoices = 15;
    /** The most channels one process() call takes. */
    static constexpr int maxChannels = 2;
    static constexpr int historyMargin = 4096;
    static constexpr int historyLength = 24576;
    static constexpr int maxWindow = (historyLength - historyMargin - maxBlockSize) / 2;

    PitchShifterPSOLA()
        : voiceScratch (new float[2 * maxBlockSize + longestGrainShape]), knownSineLevels (std::make_unique<KnownSineLevels>()),
          periodMeasures (std::make_unique<PeriodMeasures>())
    {
        // Only the positions and window values start cleared. The window a grain is weighed
        // by is written before it is read, and is left untouched beyond the longest grain
        // that came: most are far shorter than the history, and pages never written cost an
        // instance no memory.
        std::fill_n (voiceScratch.get(), 2 * maxBlockSize, 0.0f);
        for (int i = 0; i < numVoices; ++i)
            voices[(size_t) i] = std::make_unique<Voice> (i, voiceScratch.get(), longestGrainShape, knownSineLevels.get(), periodMeasures.get(),
                                                          &voiceSwitches[(size_t) i]);
        for (auto& voice : voices)
            voice->setMarkShapes (&markShapes);
    }

    PitchShifterPSOLA (const PitchShifterPSOLA&) = delete;
    PitchShifterPSOLA& operator= (const PitchShifterPSOLA&) = delete;

    /** The longest block process is handed, before prepare; not on the audio thread. */
    void setBlockCapacity (int samples)
    {
        blockCapacity = std::clamp (samples, 1, maxBlockSize);
        for (auto& voice : voices)
            voice->setBlockCapacity (blockCapacity);
    }

    void prepare (int numChannels, double newSampleRate) override
    {
        ProcessBlock::prepare (numChannels, newSampleRate);
        // The history holds 2W + one block behind its margin; beyond that W stops growing.
        window = std::min (analysisWindowLength (newSampleRate), maxWindow);
        analysis.prepare (newSampleRate, window);
        for (auto& voice : voices)
            voice->prepare (numChannels, newSampleRate);
        while ((int) histories.size() < numChannels)
            histories.emplace_back();
        // Cleared here rather than in the first block: the history and every voice's
        // chain are megabytes, too much to clear within one block's deadline.
        reset();
    }

    void reset() override
    {
        analysis.reset();
        markShapes.forget();
        for (auto& voice : voices)
            voice->reset();
        for (auto& history : histories)
            history.clear (window);
        // Cleared alike, the histories hold the same until the channels part.
        historiesShared = sharingAllowed && histories.size() >= 2;
        periodMeasures->clear();
        resetPending = false;
    }

    /** Begins the timeline again, as at a host's transport start: as after a reset, and
        with the analysis windows counted from this sample, no note detected yet and no
        correction under way, so what follows depends on the input from here on, not on
        how long the shifter ran before (a bounce repeats whenever the engine started). */
    void restartTimeline()
    {
        reset();
        analysis.restartTimeline();
        for (auto& voice : voices)
            voice->restartTimeline();
    }

    /** Replaces the n samples of channels 0 .. numChannels - 1 of one block by the sum
        of all active voices; channel 0 is the one analysed. */
    void process (float* const* channels, int numChannels, int n, const Parameters& parameters)
    {
        resetIfPending();
        DK_ASSERT (numChannels >= 0 && numChannels <= maxChannels && numChannels <= (int) histories.size() && n <= maxBlockSize);
        numChannels = std::min (numChannels, std::min ((int) histories.size(), maxChannels));
        if (numChannels <= 0 || n <= 0)
            return;
        n = std::min (n, blockCapacity);

        // A mono source on both inputs is common: the second channel then reads the first's
        // history instead of writing, sliding and reading a copy of it.
        const bool shared = shareHistories (channels, numChannels, n);
        float* history[maxChannels] {};
        for (int c = 0; c < (shared ? 1 : numChannels); ++c)
            history[c] = writeHistory (c, channels[c], n);
        if (shared)
            history[1] = history[0];

        const int readOffset = 2 * window - readDelay();
        PitchMarkAnalysis::InputView view;
        view.history = history[0];
        view.origin = historyMargin + readOffset;
        view.available = historyMargin + 2 * window + n;
        view.size = historyLength;
        analysis.analyse (channels[0], n, view, realTime, readDelay());
        const int64_t blockClock = analysis.getClock(); // the history's view slides on with it
        // Most voices are off (the MIDI voices without a note): the calls would only return.
        // A voice off still renders once when a reset waits: that call runs the reset.
        static_assert (numVoices <= 32, "a bit a voice");
        uint32_t rendering = 0;
        for (uint32_t visit = switchedVoices(); visit != 0; visit &= visit - 1u)
        {
            // A voice that is off is not looked at beyond its switches.
            const int v = __builtin_ctz (visit);
            const auto& switches = voiceSwitches[(size_t) v];
            if (switches.active)
                if (auto& voice = *voices[(size_t) v]; voice.isEnabled())
                {
                    voice.scheduleGrains (n, parameters.forVoice (voice.getIndex()), analysis.getMarks(), realTime, 2 * window, blockClock);
                    rendering |= 1u << v;
                    continue;
                }
            if (switches.resetPending)
                rendering |= 1u << v;
        }
        if (realTime || lifting)
            liftGrains (rendering);
        analysis.endBlock (n);

        PSOLAHistoryView views[maxChannels];
        for (int c = 0; c < numChannels; ++c)
        {
            std::fill (channels[c], channels[c] + n, 0.0f);
            views[c] = { history[c], historyMargin + readOffset, historyMargin + 2 * window + n, historyMargin, blockClock };
        }
        // Several voices render first, then run what waits on each sample's last step side by
        // side: the levels of up to four that follow the input's, and the chains two by two.
        // Every voice is still added in its turn.
        if ((rendering & (rendering - 1u)) != 0)
            renderTogether (rendering, views, channels, n, numChannels, parameters, readOffset + historyMargin);
        else
            for (uint32_t visit = rendering; visit != 0; visit &= visit - 1u)
            {
                auto& voice = *voices[(size_t) __builtin_ctz (visit)];
                voice.processChannels (views, channels, n, numChannels, parameters.forVoice (voice.getIndex()), realTime, n + 2 * window,
                                       readOffset + historyMargin);
            }

        for (int c = 0; c < (shared ? 1 : numChannels); ++c)
            histories[(size_t) c].endBlock (history[c] + historyMargin + 2 * window, n);
        if (! shared && numChannels == 2)
            tryToShareHistories (channels, n);
    }

    /** Off, every channel keeps a history of its own whatever the channels hold: the plain
        path a shared history must match. */
    void setSharesIdenticalHistories (bool shouldShare) noexcept
    {
        if (! shouldShare)
            partHistories();
        sharingAllowed = shouldShare;
    }

    Voice& getVoice (int i) noexcept { return *voices[(size_t) i]; }
    const Voice& getVoice (int i) const noexcept { return *voices[(size_t) i]; }

    void setRealTime (bool shouldBeRealTime) noexcept
    {
        if (shouldBeRealTime && ! realTime)
            markShapes.startRealTime();
        realTime = shouldBeRealTime;
    }
    bool isRealTime() const noexcept { return realTime; }
    void requestReset() noexcept { resetPending = true; }

    /** Runs an asked-for reset now rather than in the next block (between blocks only). */
    void resetIfPending()
    {
        if (DK_SELDOM (resetPending))
            reset();
    }

    /** The analysis window W. */
    int getWindowLength() const noexcept { return window; }

    /** How many samples the voices' own chain delays them after the shifter; outside
        real-time mode the voices read that much more recent input to make up for it. */
    void setVoiceChainDelay (int samples) noexcept { voiceChainDelay = std::max (0, samples); }

    /** How old the input is that the voices read: 0 in real-time mode, else W less the
        voice chain's delay (at least 0). */
    int readDelay() const noexcept { return realTime ? 0 : std::max (0, window - voiceChainDelay); }

    /** How late a voice leaves its chain behind the input: W outside real-time mode
        (when the chain's delay is below W), else the chain's delay. */
    int getVoiceLatency() const noexcept { return readDelay() + voiceChainDelay; }

    /** The pitch of the input as the marks follow it, fractional MIDI note: the latest
        note the tracker found. */
    float getDetectedNote() const noexcept { return analysis.getDetectedNote(); }

    const std::vector<PitchMark>& getMarks() const noexcept { return analysis.getMarks(); }
    PitchTracking& getTracker() noexcept { return analysis.getTracker(); }

private:
    /** The voices with either switch on, bit v for voice v. The switches lie side by side,
        four voices to a word: most blocks find all but one or two off, a word at a time. */
    uint32_t switchedVoices() const noexcept
    {
        static_assert (sizeof (PSOLAVoiceSwitches) == 2 && sizeof (voiceSwitches) <= 4 * sizeof (uint64_t), "two bytes a voice");
        uint64_t words[4] = {};
        std::memcpy (words, voiceSwitches.data(), sizeof (voiceSwitches));
        uint32_t switched = 0;
        for (int w = 0; w < 4; ++w)
            for (uint64_t word = words[w]; word != 0;)
            {
                // The voice whose two bytes hold the first set bit in memory order.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
                const int slot = __builtin_clzll (word) / 16;
                word &= ~(0xffffull << (48 - 16 * slot));
#else
                const int slot = __builtin_ctzll (word) / 16;
                word &= ~(0xffffull << (16 * slot));
#endif
                switched |= 1u << (4 * w + slot);
            }
        return switched;
    }

    /** Real-time mode: the voices that placed grains this block (those of the set whose
        switches let them) lift them (see PitchShifterPSOLAVoice::liftGrains); outside it, until
        no voice is lifting any more. */
    DK_OUT_OF_LINE void liftGrains (uint32_t set) noexcept
    {
        for (uint32_t visit = set; visit != 0; visit &= visit - 1u)
        {
            const auto v = (size_t) __builtin_ctz (visit);
            if (auto& voice = *voices[v]; voiceSwitches[v].active && voice.isEnabled())
                voice.liftGrains (analysis.getMarks(), realTime);
        }
        // In real time this runs every block whatever the voices hold: only outside it does
        // the run end once no voice is lifting.
        lifting = realTime || std::any_of (voices.begin(), voices.end(), [] (const auto& voice) { return voice->isLifting(); });
    }

    /** processChannels for the voices of the set: all rendered, then the levelled ones'
        levels, four at a time, then the chains two at a time and the adds, in the voices'
        order. */
    void renderTogether (uint32_t set, const PSOLAHistoryView* views, float* const* channels, int n, int numChannels,
                         const Parameters& parameters, int margin)
    {
        uint32_t sounding = 0, levelled = 0;
        for (uint32_t visit = set; visit != 0; visit &= visit - 1u)
        {
            auto& voice = *voices[(size_t) __builtin_ctz (visit)];
            if (voice.renderForBlock (views, n, numChannels, realTime, n + 2 * window, margin))
            {
                sounding |= visit & (~visit + 1u);
                if (voice.levelsToInput())
                    levelled |= visit & (~visit + 1u);
            }
        }
        typename Voice::LevelStage* group[4];
        const typename Voice::Parameters* records[4];
        int count = 0;
        for (uint32_t visit = levelled; visit != 0; visit &= visit - 1u)
        {
            auto& voice = *voices[(size_t) __builtin_ctz (visit)];
            group[count] = &voice.getLevelStage();
            records[count] = &parameters.forVoice (voice.getIndex());
            if (++count == 4 || (visit & (visit - 1u)) == 0)
            {
                Voice::LevelStage::matchInputLevels (group, records, count, views[0], n, numChannels, realTime);
                count = 0;
            }
        }
        for (uint32_t visit = sounding; visit != 0;)
        {
            auto& voice = *voices[(size_t) __builtin_ctz (visit)];
            visit &= visit - 1u;
            if (visit == 0)
            {
                voice.finishChannels (channels, n, numChannels, parameters.forVoice (voice.getIndex()));
                break;
            }
            auto& next = *voices[(size_t) __builtin_ctz (visit)];
            visit &= visit - 1u;
            Voice::finishPair (voice, next, channels, n, numChannels, parameters.forVoice (voice.getIndex()),
                               parameters.forVoice (next.getIndex()));
        }
    }

    /** Adds a block of input to the channel's history; returns the history's view. */
    float* writeHistory (int channel, const float* samples, int n) noexcept
    {
        auto& kept = histories[(size_t) channel];
        float* history = kept.beginBlock (window);
        std::copy (samples, samples + n, history + historyMargin + 2 * window);
        kept.markEnd (n, window);
        return history;
    }

    /** Whether the second channel may read the first's history this block: only while
        both channels have held the same bits since the histories last matched. */
    bool shareHistories (float* const* channels, int numChannels, int n) noexcept
    {
        if (! historiesShared)
            return false;
        if (numChannels == 2 && std::memcmp (channels[0], channels[1], sizeof (float) * (size_t) n) == 0)
            return true;
        partHistories();
        return false;
    }

    /** Gives the second channel its own history again, as writing it all along would have
        left it: what a later block can read is the margin, the past and the kept last block. */
    DK_COLD void partHistories() noexcept
    {
        if (historiesShared)
            histories[1].copyFrom (histories[0], window);
        historiesShared = false;
        identicalRun = 0;
    }

    /** Once both channels have held the same bits for as long as the past reaches, their
        histories should read alike: checked once, bit for bit, then shared. */
    void tryToShareHistories (float* const* channels, int n) noexcept
    {
        if (! sharingAllowed || std::memcmp (channels[0], channels[1], sizeof (float) * (size_t) n) != 0)
        {
            identicalRun = 0;
            return;
        }
        identicalRun = std::min (identicalRun + n, 2 * window);
        if (identicalRun >= 2 * window)
            checkHistoriesMatch();
    }

    DK_COLD void checkHistoriesMatch() noexcept
    {
        historiesShared = histories[1].readsAs (histories[0], window);
        identicalRun = 0;
    }

    /** A grain the voices weigh spans at most the whole history they read. */
    static constexpr int longestGrainShape = historyLength + 1;

    std::array<PSOLAVoiceSwitches, numVoices> voiceSwitches {};
    std::array<std::unique_ptr<Voice>, numVoices> voices;
    bool realTime = false;
    int window = 4096;
    PitchMarkAnalysis analysis;
    int voiceChainDelay = 0;
    /** One channel's input history as the voices read it: the margin (silence), 2W
        samples of the past, the block, then what earlier, longer blocks left beyond it.
        The view slides along a longer buffer instead of the past being moved back every
        block; only when the view reaches the buffer's end are the 2W samples moved to
        its start. */
    class History
    {
    public:
        static constexpr int slack = 2 * maxBlockSize;
        static constexpr int capacity = historyLength + slack;

        History()
            : samples (new float[(size_t) capacity]()),
              lastBlock (new float[(size_t) maxBlockSize + 1]())
        {
        }

        /** Silences the history for a window of W. Only the margin and the 2W samples of
            the past are read before a block writes them: the rest stays as it is, so a
            reset (a RealTime switch) clears a few pages rather than the whole buffer. */
        void clear (int window) noexcept
        {
            std::fill (samples.get(), samples.get() + std::min (capacity, historyMargin + 2 * window), 0.0f);
            std::fill (lastBlock.get(), lastBlock.get() + maxBlockSize + 1, 0.0f);
            offset = 0;
        }

        float* live() const noexcept { return samples.get() + offset; }

        /** The view the next block is written into and read from. */
        float* beginBlock (int window) noexcept
        {
            if (offset + historyLength > capacity)
                moveToStart (window);
            return live();
        }

        /** The sample just past the block holds what the last block long enough to reach
            it wrote there, as if the block had always been written at one place. */
        void markEnd (int n, int window) noexcept
        {
            const int end = historyMargin + 2 * window + n;
            if (end < historyLength)
                live()[end] = lastBlock[(size_t) n];
        }

        /** Slides the view on by n: the oldest n samples of the past join the margin. */
        void endBlock (const float* block, int n) noexcept
        {
            float* v = live();
            std::copy (block, block + n, lastBlock.get());
            std::fill (v + historyMargin, v + historyMargin + n, 0.0f);
            offset += n;
        }

        /** Takes the other history's view, margin, past and kept last block: all a later
            block reads before writing it. */
        void copyFrom (const History& other, int window) noexcept
        {
            offset = other.offset;
            const int kept = std::min (historyMargin + 2 * window, capacity - offset);
            std::copy (other.live(), other.live() + kept, live());
            std::copy (other.lastBlock.get(), other.lastBlock.get() + maxBlockSize + 1, lastBlock.get());
        }

        /** Whether a later block would read the same here as in the other history. */
        bool readsAs (const History& other, int window) const noexcept
        {
            const int kept = std::min (historyMargin + 2 * window, capacity - offset);
            return offset == other.offset && std::memcmp (live(), other.live(), sizeof (float) * (size_t) kept) == 0
                   && std::memcmp (lastBlock.get(), other.lastBlock.get(), sizeof (float) * (size_t) (maxBlockSize + 1)) == 0;
        }

    private:
        /** Once every slack samples: kept out of the block's path. */
        DK_COLD void moveToStart (int window) noexcept
        {
            float* s = samples.get();
            std::memmove (s + historyMargin, s + offset + historyMargin, sizeof (float) * (size_t) (2 * window));
            std::fill (s, s + historyMargin, 0.0f);
            offset = 0;
        }

        std::unique_ptr<float[]> samples;
        std::unique_ptr<float[]> lastBlock; // the latest sample written at each place past 2W
        int offset = 0;
    };

    std::vector<History> histories;
    bool historiesShared = false; // the second channel reads the first's history
    bool sharingAllowed = true;
    int identicalRun = 0; // samples both channels have held alike, up to 2W
    std::unique_ptr<float[]> voiceScratch;
    std::unique_ptr<KnownSineLevels> knownSineLevels;
    std::unique_ptr<PeriodMeasures> periodMeasures;
    int blockCapacity = maxBlockSize;
    bool resetPending = true;
    MarkShapes markShapes { analysis };
    bool lifting = false; // real-time mode's last block, or some voice's last grain was lifted (PitchShifterPSOLAVoice::isLifting)
};
