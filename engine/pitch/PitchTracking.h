// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/ProcessBlock.h"
#include "dsp/RealFFT.h"

#include <array>
#include <vector>

/** Finds the fundamental of one analysis window of a voice.

    The window is transformed once (zero-padded to twice its length), up to 20 peaks
    are picked under a masking threshold and refined twice with their neighbours'
    leakage removed, and the pitch is the subharmonic on which the most salient
    peaks agree, refined from the peaks that are its harmonics.

    Every work array is a member sized by prepare for the window of the prepared
    sample rate, so analysis never allocates and never uses the stack for spectra. */
class PitchTracking : public MonoProcessBlock<ProcessBlockParameters>
{
public:
    /** What the tracker reports when it finds no pitch. */
    static constexpr float noPitch = -1500.0f;
    static constexpr int maxPeaks = 20;

    /** One spectral peak. */
    struct Peak
    {
        float frequency = 0.0f;
        float amplitude = 0.0f;
        float real = 0.0f;
        float imaginary = 0.0f;
        float pitch = 0.0f;
        float level = 0.0f;
        float salience = 0.0f;
        float taken = 0.0f;
    };

    PitchTracking();

    /** Sizes the work arrays for the window of this sample rate. */
    void prepare (int numChannels, double newSampleRate) override;

    /** Sizes the work arrays for windows of up to maxWindow samples. */
    void reserve (int maxWindow);

    /** Makes the samples of the streamed window so far silence. */
    void reset() override;

    /** Analyses count samples (a power of two, 64 or more, within the reserved
        window) and stores the detected note; other lengths give no pitch. It uses the
        stream's transform: a streamed window in progress starts again. */
    void process (float* samples, int count, const ProcessBlockParameters* parameters = nullptr) override;

    /** Streams windows of windowLength samples (a power of two, 64 or more, within the
        reserved window): the samples arrive through push, as the input does, and most
        of the transform is done by the time the window is complete, so the analysis at
        its end costs little more than the peak search. Starts an empty window. */
    void startStream (int windowLength) noexcept;

    /** Appends samples to the streamed window, up to its length. */
    void push (const float* samples, int count) noexcept;

    /** Analyses the completed streamed window exactly as process would, stores the
        detected note and starts the next window. An incomplete window gives no pitch. */
    void analyseStream() noexcept;

    /** The MIDI note (fractional) found by the last process, or noPitch. */
    float getDetectedNote() const noexcept { return detectedNote; }

    /** The peaks of the last analysis (for inspection). */
    int getNumPeaks() const noexcept { return numPeaks; }
    const Peak& getPeak (int i) const noexcept { return peaks[(size_t) i]; }

    int getReservedWindow() const noexcept { return reservedWindow; }

private:
    void analyseTransform (int n);
    int findPeaks (int n, int peakLimit, float highestFrequency, double rate);
    void refinePeaks (int n, int count, float bin);
    float estimatePitch (int count, int n, double rate, float harmonicsWeight, float loudnessExponent);
    bool twoNotesMeetAt (int count, float frequency, float bin) const noexcept;
    /** The histogram bin within one of where frequency lies on it that holds the most, and
        its value; -1 (value -1) where none of them is on the histogram. */
    int strongestBinNear (float frequency, float bin, int numBins, float& value) const noexcept;
    /** Where the voted subharmonic holds too few of the peaks: the histogram bin of the loudest
        peak as a fundamental, when no peak lies below it, it is another note than the voted
        one and it holds a third of the peaks; else -1. */
    int loudestFundamentalBin (int count, int numChosen, const int* chosen, float bin, int numBins, int votedBin, float total) const noexcept;

    float* re() noexcept { return realParts.data() + mirroredBins; }
    float* im() noexcept { return imaginaryParts.data() + mirroredBins; }

    static constexpr int mirroredBins = 4;

    float detectedNote = 0.0f;
    int reservedWindow = 0;
    int numPeaks = 0;
    int streamWindow = 0;

    RealFFT fft;
    std::vector<float> mask;           // n + margin
    std::vector<float> power;          // n + margin
    std::vector<float> excess;         // n + margin
    std::vector<float> realParts;      // 4 mirrored bins, then n + margin
    std::vector<float> imaginaryParts; // its own storage: 4 mirrored bins, then n + margin
    std::vector<float> histogram;      // 48 bins per octave of the window
    std::vector<float> tileExcess;     // the largest excess of each tile of bins
    std::vector<int> tileBin;          // where in its tile that excess first occurs
    std::array<Peak, maxPeaks> peaks {};
    std::array<int, maxPeaks> order {};
};
