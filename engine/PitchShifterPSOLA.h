#pragma once

#include "dsp/LinearRamp.h"
#include "dsp/MathHelpers.h"
#include "dsp/RingBuffer.h"
#include "engine/AnalysisWindow.h"
#include "engine/PitchShifterPSOLAVoice.h"
#include "engine/PitchTracking.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

/** Turns one input signal into fifteen pitch-shifted copies by pitch-synchronous
    overlap-add. Voices 0-3 are the harmony voices, 4-14 the MIDI voices.

    Analysis (channel 0 only): every W input samples the tracker analyses the last
    window and its note becomes the target of a 15 ms note ramp; pitch marks are placed
    one input period apart along that ramp. Synthesis: each voice places its grains
    against the marks and renders them from the channel's input history.

    Outside real-time mode the voices read input W samples old, so the analysis of a
    window applies to the very samples it was computed from; W is then the latency.

    Marks live in a pool reserved in prepare, the history and the tracker's arrays
    are sized there too: process never allocates. */
template <typename PostProcessParameters, typename PostProcess>
class PitchShifterPSOLA : public ProcessBlock
{
public:
    using Voice = PitchShifterPSOLAVoice<PostProcessParameters, PostProcess>;
    using Parameters = PitchShifterPSOLAParameters<PostProcessParameters>;

    static constexpr int numVoices = 15;
    static constexpr int historyMargin = 4096;
    static constexpr int historyLength = 24576;
    static constexpr int maxWindow = (historyLength - historyMargin - maxBlockSize) / 2;

    PitchShifterPSOLA()
        : analysisBuffer (4096),
          scratchPositions (new float[maxBlockSize]()),
          scratchWindow (new float[maxBlockSize]())
    {
        for (int i = 0; i < numVoices; ++i)
            voices[(size_t) i] = std::make_unique<Voice> (i, scratchPositions.get(), scratchWindow.get());
        analysisBuffer.onWrap = [this] { onAnalysisBufferFull(); };
    }

    PitchShifterPSOLA (const PitchShifterPSOLA&) = delete;
    PitchShifterPSOLA& operator= (const PitchShifterPSOLA&) = delete;

    void prepare (int numChannels, double newSampleRate) override
    {
        ProcessBlock::prepare (numChannels, newSampleRate);
        // The history holds 2W + one block behind its margin; beyond that W stops growing.
        window = std::min (analysisWindowLength (newSampleRate), maxWindow);

        if ((int) analysisBuffer.storage.capacity != window)
            analysisBuffer.resize ((uint64_t) window);
        analysisBuffer.writePosition = 0;
        analysisBuffer.readPosition = 0.0;

        tracker.prepare (1, newSampleRate);
        tracker.reserve (window);
        for (auto& voice : voices)
            voice->prepare (numChannels, newSampleRate);

        while ((int) histories.size() < numChannels)
            histories.push_back (std::unique_ptr<float[]> (new float[historyLength]()));

        // Marks reach from 2W before the block to W after it, one per period; the
        // shortest period is that of the highest note the tracker accepts.
        const double shortestPeriod = std::max (1.0, std::floor (newSampleRate / (double) DorvikDSP::mtof (highestTrackedNote)));
        const auto markCapacity = (size_t) ((3.0 * window + maxBlockSize) / shortestPeriod) + 16;
        if (marks.capacity() < markCapacity)
            marks.reserve (markCapacity);

        resetPending = true;
    }

    void reset() override
    {
        tracker.reset();
        std::fill (analysisBuffer.storage.samples.get(), analysisBuffer.storage.samples.get() + analysisBuffer.storage.capacity, 0.0f);
        for (auto& voice : voices)
            voice->reset();
        for (auto& history : histories)
            std::fill (history.get(), history.get() + historyLength, 0.0f);
        marks.clear();
        resetPending = false;
    }

    /** Replaces the n samples of a channel by the sum of all active voices. Call it for
        channel 0 first, then the others, with the same records. */
    void process (float* samples, int n, int channel, const Parameters& parameters)
    {
        if (resetPending)
            reset();
        if (channel < 0 || channel >= (int) histories.size() || n <= 0)
            return;
        n = std::min (n, maxBlockSize);

        float* history = histories[(size_t) channel].get();
        std::copy (samples, samples + n, history + historyMargin + 2 * window);

        if (channel == 0)
            analyseInput (samples, n, parameters);

        std::fill (samples, samples + n, 0.0f);

        const int readOffset = realTime ? 2 * window : window;
        PSOLAHistoryView view { history, historyMargin + readOffset, historyMargin + 2 * window + n };
        for (auto& voice : voices)
            voice->processChannel (view, samples, n, channel, parameters.forVoice (voice->getIndex()), realTime, n + 2 * window,
                                   readOffset + historyMargin);

        std::memmove (history + historyMargin, history + historyMargin + n, sizeof (float) * (size_t) (2 * window));
    }

    Voice& getVoice (int i) noexcept { return *voices[(size_t) i]; }
    const Voice& getVoice (int i) const noexcept { return *voices[(size_t) i]; }

    void setRealTime (bool shouldBeRealTime) noexcept { realTime = shouldBeRealTime; }
    bool isRealTime() const noexcept { return realTime; }
    void requestReset() noexcept { resetPending = true; }

    /** The analysis window W: also the latency outside real-time mode. */
    int getWindowLength() const noexcept { return window; }

    /** The pitch of the input as the marks follow it, fractional MIDI note. */
    float getDetectedNote() const noexcept { return detectedNote.getEndValue(); }

    const std::vector<PitchMark>& getMarks() const noexcept { return marks; }
    PitchTracking& getTracker() noexcept { return tracker; }

private:
    static constexpr float lowestTrackedNote = 20.0f;
    static constexpr float highestTrackedNote = 96.0f;

    void analyseInput (const float* samples, int n, const Parameters& parameters)
    {
        // The wrap callback runs every W samples, when the storage holds the last W
        // samples in time order.
        auto& storage = analysisBuffer.storage;
        const auto capacity = (int64_t) storage.capacity;
        int done = 0;
        while (done < n && capacity > 0)
        {
            const auto chunk = std::min<int64_t> (n - done, capacity);
            const float* src = samples + done;
            const auto position = analysisBuffer.writePosition;
            if (position + chunk >= capacity)
            {
                const auto first = std::min (chunk, capacity - position);
                std::copy (src, src + first, storage.samples.get() + position);
                if (analysisBuffer.onWrap)
                    analysisBuffer.onWrap();
                std::copy (src + first, src + chunk, storage.samples.get());
            }
            else
            {
                std::copy (src, src + chunk, storage.samples.get() + position);
            }
            analysisBuffer.writePosition = (position + chunk) % capacity;
            done += (int) chunk;
        }

        placePitchMarks (n);

        for (auto& voice : voices)
            voice->scheduleGrains (n, parameters.forVoice (voice->getIndex()), marks, realTime, 2 * window);

        // Marks placed ahead of this block carry the period of the last one tracked; they
        // are placed again, tracked, when their block comes. One right at the next block's
        // start must go too: kept, it would chain the next marks ahead of every block
        // whose length divides the period, and no mark would ever be tracked again.
        for (auto& mark : marks)
            mark.position -= n;
        marks.erase (std::remove_if (marks.begin(), marks.end(),
                                     [this] (const PitchMark& m) { return m.position < -2 * window || m.position >= 0; }),
                     marks.end());
    }

    void onAnalysisBufferFull()
    {
        tracker.process (analysisBuffer.storage.samples.get(), (int) analysisBuffer.storage.capacity);
        const float note = tracker.getDetectedNote();
        if (note > lowestTrackedNote && note < highestTrackedNote)
            detectedNote.postTarget (note);
    }

    void placePitchMarks (int n)
    {
        detectedNote.applyPendingTarget ((uint64_t) (sampleRate * (double) 0.015f));
        bool changed = false;
        const float* notes = detectedNote.render ((uint64_t) n, changed);

        const int limit = realTime ? n : window;
        int p = marks.empty() ? -window : marks.back().position;
        while (marks.size() < marks.capacity())
        {
            p += std::max (1, markPeriod);
            if (p >= 0 && p < n)
            {
                const float note = notes[p];
                markVoiced = note >= 36.0f;
                const auto exact = (float) (sampleRate / (double) DorvikDSP::mtof (note) + (double) periodFraction);
                markPeriod = std::isfinite (exact) ? std::max (1, (int) std::round (exact)) : markPeriod;
                periodFraction = std::isfinite (exact) ? exact - (float) markPeriod : 0.0f;
                marks.push_back ({ markVoiced, p, markPeriod });
            }
            else if (p >= limit)
            {
                break;
            }
            else
            {
                marks.push_back ({ markVoiced, p, markPeriod });
            }
        }
    }

    std::array<std::unique_ptr<Voice>, numVoices> voices;
    bool realTime = false;
    int window = 4096;
    PitchTracking tracker;
    RingBuffer<float> analysisBuffer;
    LinearRamp detectedNote { 57.0f };
    std::vector<std::unique_ptr<float[]>> histories;
    int markPeriod = 200;
    bool markVoiced = false;
    float periodFraction = 0.0f;
    std::vector<PitchMark> marks;
    std::unique_ptr<float[]> scratchPositions;
    std::unique_ptr<float[]> scratchWindow;
    bool resetPending = true;
};
