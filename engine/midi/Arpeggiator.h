// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/kernel/ProcessBlock.h"
#include "core/math/RandomSource.h"
#include "engine/midi/ArpPattern.h"
#include "engine/midi/NotesStateArpeggiatorOut.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace DorvikDSP
{
/** Turns held notes into a sequence of steps and plays one step per clock trigger,
    writing note-ons and note-offs with sample offsets into its output notes.

    The sequence is rebuilt whenever the held notes or the pattern settings change; the
    position survives rebuilds and is wrapped into the new length at the next step. Every
    list here is reserved up front: building and playing never allocate, so both may run
    on the audio thread. At most maxInputNotes held notes take part. */
class Arpeggiator : public ProcessBlock
{
public:
    static constexpr int maxInputNotes = 256;
    static constexpr int maxOctaveRange = 8;

    /** A note that sounds, with the samples it has sounded so far. */
    struct PlayingNote
    {
        NoteRecord record;
        int note = 0;
        uint64_t samplesSounded = 0;
        bool active = true;
        bool justStarted = false; ///< starts counting at the next sample
    };

    explicit Arpeggiator (std::vector<ArpPattern> playModes = arpPlayModeList());

    void reset() override {}

    /** Rebuilds the sequence from the input's held notes. */
    void buildSequence();

    /** Plays the steps of the triggers (> 0) of one block; triggers dropped by the
        chance test are set to 0. */
    void process (float* triggers, int numSamples);

    /** Plays the next step at a sample of the block. */
    void playNextStep (int sampleIndex);

    void emitNoteOff (PlayingNote& playing, int sampleIndex);

    /** index modulo count into 0 .. count - 1; 0 for a count of 0. */
    static int wrapStepIndex (int index, int count) noexcept;

    /** The next trigger starts from the first step (the arpeggio starts again). */
    void restart() noexcept
    {
        position = 0;
        playsOfCurrentStep = 99;
    }

    /** Forgets every sounding note and every output event (the arpeggiator is switched
        off; the voices end their notes through the new note source). */
    void stopAll() noexcept
    {
        playing.clear();
        scratch.clear();
        output.records.clear();
        output.held.clear();
        output.changed = false;
    }

    void setInput (const NotesState* notes) noexcept { input = notes; }
    NotesStateArpeggiatorOut& getOutput() noexcept { return output; }

    /** Source of the shuffle seeds of the random orders; a fresh non-deterministic value
        per rebuild unless a test installs its own. Called outside the audio thread only
        for installation; the default source never allocates when drawn. */
    void setShuffleSeedSource (std::function<uint32_t()> source) { shuffleSeed = std::move (source); }

    /** The standard generator of the chance test and the "Random" order. */
    void setRandomSource (RandomSource& source) noexcept { random = &source; }

    /** The notes of the sequence, step by step (for inspection). */
    int getNumSequenceSteps() const noexcept { return (int) sequence.size(); }
    void copyStepNotes (int step, std::vector<int>& notes) const;
    const std::vector<PlayingNote>& getPlayingNotes() const noexcept { return playing; }
    int getPosition() const noexcept { return position; }
    uint64_t getStepLength() const noexcept { return stepLength; }

    // Settings, written by the stage and the kernel.
    bool hostLocked = false;
    double gate = 0.5;
    int repeat = 1;
    double stepsPerBeat = 4.0;
    float freePeriod = 250.0f;
    double chance = 100.0;
    int playMode = 0;
    int octaveRange = 0;
    bool chordMode = false;
    bool reverse = false;
    bool forwardBackward = false;
    double tempo = 120.0;

private:
    struct BaseStep
    {
        int firstNote = 0;
        int numNotes = 0;
    };

    struct SequenceStep
    {
        int base = 0;
        bool played = false;
    };

    const ArpPattern& currentPattern() const noexcept;
    void orderSteps (int algorithm, int param, int m);
    void push (int base);
    void updateStepLength() noexcept;

    std::vector<ArpPattern> modes;
    const NotesState* input = nullptr;
    NotesStateArpeggiatorOut output;

    std::vector<NoteRecord> notes;   // input copy, then the octave copies
    std::vector<BaseStep> baseSteps; // S0 ... S(m-1)
    std::vector<SequenceStep> sequence;
    int position = 0;
    int playsOfCurrentStep = 0;
    uint64_t stepLength = 0;

    std::vector<PlayingNote> playing;
    std::vector<PlayingNote> scratch;

    std::function<uint32_t()> shuffleSeed;
    RandomSource ownRandom;
    RandomSource* random = &ownRandom;
};
} // namespace DorvikDSP
