// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/midi/Arpeggiator.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace DorvikDSP
{
namespace
{
// Each held note plus its copies in up to maxOctaveRange octaves gives 256 × 9 = 2304 base steps
// at most.
constexpr int maxBaseSteps = Arpeggiator::maxInputNotes * (Arpeggiator::maxOctaveRange + 1);
// No ordering pushes more than four entries per base step; there-and-back doubles that.
constexpr int maxSequenceSteps = maxBaseSteps * 8 + 8;
// Cap on tracked sounding notes; playNextStep stops tracking new ones beyond it.
constexpr int maxPlayingNotes = 1024;

// One shared random_device, created on the first call, seeds the shuffles of the random orders.
uint32_t nonDeterministicSeed()
{
    static std::random_device device;
    return device();
}
} // namespace

// All lists are reserved to the caps above, so later pushes within those caps stay inside
// capacity.
Arpeggiator::Arpeggiator (std::vector<ArpPattern> playModes)
    : modes (std::move (playModes)), shuffleSeed (nonDeterministicSeed)
{
    notes.reserve ((size_t) maxBaseSteps);
    baseSteps.reserve ((size_t) maxBaseSteps);
    sequence.reserve ((size_t) maxSequenceSteps);
    playing.reserve ((size_t) maxPlayingNotes);
    scratch.reserve ((size_t) maxBaseSteps);
}

// C++ % keeps the sign of the dividend, so a negative remainder is shifted up: (-1, 5) gives -1 +
// 5 = 4, and (7, 5) gives 2.
int Arpeggiator::wrapStepIndex (int index, int count) noexcept
{
    if (count <= 0)
        return 0;
    const int wrapped = index % count;
    return wrapped < 0 ? wrapped + count : wrapped;
}

const ArpPattern& Arpeggiator::currentPattern() const noexcept
{
    // Out-of-range play modes are clamped to the first or last mode: -3 picks mode 0, and 40 picks
    // the last of 16.
    return modes[(size_t) std::clamp (playMode, 0, (int) modes.size() - 1)];
}

void Arpeggiator::copyStepNotes (int step, std::vector<int>& stepNotes) const
{
    stepNotes.clear();
    if (step < 0 || step >= (int) sequence.size())
        return;
    // A step names a base step, which names a run of notes: one note normally, or all held notes
    // in chord mode.
    const auto& base = baseSteps[(size_t) sequence[(size_t) step].base];
    for (int k = 0; k < base.numNotes; ++k)
        stepNotes.push_back (notes[(size_t) (base.firstNote + k)].note);
}

void Arpeggiator::push (int base)
{
    // Pushes past maxSequenceSteps are dropped silently, which bounds every ordering and the
    // there-and-back tail.
    if ((int) sequence.size() < maxSequenceSteps)
        sequence.push_back ({ base, false });
}

void Arpeggiator::buildSequence()
{
    // All three lists are cleared first, so a missing input, no held notes or no modes leave an
    // empty sequence, which playNextStep then skips.
    sequence.clear();
    baseSteps.clear();
    notes.clear();
    if (input == nullptr || input->records.empty() || modes.empty())
        return;

    const auto& pattern = currentPattern();
    const int algorithm = pattern.algorithm;
    // Each flag is on if either the pattern or the matching reverse or forward-backward setting
    // sets it.
    const bool thereAndBack = (pattern.flags & ArpPattern::thereAndBackFlag) != 0 || forwardBackward;
    const bool reversed = (pattern.flags & ArpPattern::reversedFlag) != 0 || reverse;

    // Only the first maxInputNotes held notes, in input order, take part; algorithm 0 keeps that
    // order and every other algorithm sorts them by pitch.
    const int numInput = std::min ((int) input->records.size(), maxInputNotes);
    notes.assign (input->records.begin(), input->records.begin() + numInput);
    if (algorithm != 0)
    {
        // Insertion sort: stable like std::stable_sort, without its temporary buffer.
        for (size_t k = 1; k < notes.size(); ++k)
            for (size_t j = k; j > 0 && notes[j].note < notes[j - 1].note; --j)
                std::swap (notes[j], notes[j - 1]);
    }

    // The random orders 16 and 17 shuffle the sorted notes with a fresh seed on each build; with
    // no seed source installed the seed is 0, which gives a fixed order.
    if (algorithm == 16 || algorithm == 17)
    {
        std::mt19937 generator (shuffleSeed ? shuffleSeed() : 0u);
        std::shuffle (notes.begin(), notes.end(), generator);
    }

    // In chord mode all notes form one base step; otherwise each note is its own base step,
    // numbered 0 .. numInput - 1.
    if (chordMode)
        baseSteps.push_back ({ 0, numInput });
    else
        for (int k = 0; k < numInput; ++k)
            baseSteps.push_back ({ k, 1 });

    // numBase is fixed before the loop, so each octave copies only the original base steps and
    // never earlier copies.
    const int numBase = (int) baseSteps.size();
    const int octaves = std::clamp (octaveRange, 0, maxOctaveRange);
    // Octave k appends copies transposed by 12 × k semitones in the same order: notes C4 E4 with
    // range 2 give C4 E4 C5 E5 C6 E6. A negative range adds nothing.
    for (int k = 1; k <= octaves; ++k)
    {
        for (int s = 0; s < numBase; ++s)
        {
            const auto base = baseSteps[(size_t) s];
            const int first = (int) notes.size();
            for (int j = 0; j < base.numNotes; ++j)
            {
                auto copy = notes[(size_t) (base.firstNote + j)];
                copy.note += 12 * k;
                // Copies reset sampleOffset, order and released; the other fields of the held note
                // carry over.
                copy.sampleOffset = 0;
                copy.order = 0;
                copy.released = false;
                notes.push_back (copy);
            }
            baseSteps.push_back ({ first, base.numNotes });
        }
    }

    // orderSteps fills the sequence with base-step indices; reversing and there-and-back then work
    // on that list.
    orderSteps (algorithm, pattern.param, (int) baseSteps.size());

    if (reversed)
        std::reverse (sequence.begin(), sequence.end());

    // The way back repeats the inner steps from second-to-last down to second, so neither end is
    // doubled: 0 1 2 3 becomes 0 1 2 3 2 1 before looping to 0. Two steps stay unchanged.
    if (thereAndBack && sequence.size() >= 2)
        for (int k = (int) sequence.size() - 2; k >= 1; --k)
            push (sequence[(size_t) k].base);
}

// Appends base-step indices from 0 .. m - 1 in the pattern's order, where m counts base steps
// including octave copies. Every held input gives m of at least 1.
void Arpeggiator::orderSteps (int algorithm, int param, int m)
{
    auto pushAll = [&] {
        for (int k = 0; k < m; ++k)
            push (k);
    };

    switch (algorithm)
    {
        case 2: // Converge: lowest and highest alternately
        {
            // With m = 5 this gives 0 4 1 3 2.
            int low = 0, high = m - 1;
            for (bool takeLow = true; low <= high; takeLow = ! takeLow)
                push (takeLow ? low++ : high--);
            break;
        }
        case 3:  // Walk Up: +2, -1, ...
        case 11: // Continue: +2, +2, -3, ...
        {
            const int walk[] = { 2, -1 };
            const int carry[] = { 2, 2, -3 };
            const int* moves = algorithm == 3 ? walk : carry;
            const int numMoves = algorithm == 3 ? 2 : 3;
            // Stops on reaching the top step or leaving the range; with m = 6, Continue gives 0 2
            // 4 1 3 5, and with m = 5, Walk Up gives 0 2 1 3 2 4.
            for (int i = 0, k = 0; i < m; i += moves[k], k = (k + 1) % numMoves)
            {
                push (i);
                if (i == m - 1)
                    break;
            }
            break;
        }
        case 4: // Climb Up: groups of three, each one higher
        {
            bool done = false;
            // The inner loop finishes as soon as the top step is pushed: m = 4 gives 0 1 2 1 2 3.
            for (int b = 0; ! done; ++b)
                for (int k = 0; k < 3 && ! done; ++k)
                {
                    push (b + k);
                    done = b + k >= m - 1;
                }
            break;
        }
        case 5: // Pinky: every step against the top one
            // Fewer than two steps give nothing to pair, so the single step plays alone; m = 4
            // gives 0 3 1 3 2 3.
            if (m < 2)
            {
                pushAll();
                break;
            }
            for (int k = 0; k < m - 1; ++k)
            {
                push (k);
                push (m - 1);
            }
            break;
        case 6: // Thumb: the bottom one against every step
            // With m = 4 this gives 0 1 0 2 0 3.
            if (m < 2)
            {
                pushAll();
                break;
            }
            for (int k = 1; k < m; ++k)
            {
                push (0);
                push (k);
            }
            break;
        case 7: // Trance: the first p steps, then one more each time
            // With param 2 and m = 5 this gives 0 1 2 0 1 3 0 1 4; a sequence no longer than param
            // plays straight through.
            if (m <= param)
            {
                pushAll();
                break;
            }
            for (int k = param;; ++k)
            {
                for (int j = 0; j < param; ++j)
                    push (j);
                push (k);
                if (k >= m - 1)
                    break;
            }
            break;
        case 8: // Trance Up
        {
            if (m <= param)
            {
                pushAll();
                break;
            }
            // Each cycle of param + 1 pushes starts with step 0, which steps i back by one, so the
            // climb advances one step per cycle: param 2 and m = 4 give 0 1 2 0 2 3.
            for (int c = 0, i = param; i < m; c = (c + 1) % (param + 1))
            {
                if (c == 0)
                {
                    push (0);
                    --i;
                }
                else
                {
                    push (i);
                    ++i;
                }
            }
            break;
        }
        case 9: // Selvani
        {
            const int offsets[] = { 0, 1, -1, -2 };
            bool lastPushed = false;
            // Indices are clamped into 0 .. m - 1, and the round that reaches the top still
            // finishes all four offsets: m = 5 gives 2 3 1 0 3 4 2 1.
            for (int a = 2; ! lastPushed; ++a)
                for (int o : offsets)
                {
                    const int index = std::max (0, std::min (a + o, m - 1));
                    push (index);
                    lastPushed = lastPushed || index == m - 1;
                }
            break;
        }
        case 10: // Tronbeam
        {
            const int prefix[] = { 0, 1, 0, 1 };
            int d = 0;
            // The prefix stops early when m is below 4, after which the walk alternates -2 and +3
            // until it leaves the range: m = 6 gives 0 1 0 1 3 1 4 2 5 3.
            for (;; ++d)
            {
                push (std::min (prefix[d], m - 1));
                if (d == m - 1 || d == 3)
                    break;
            }
            for (bool down = true; d >= 0 && d < m; down = ! down)
            {
                push (d);
                d += down ? -2 : 3;
            }
            break;
        }
        case 12: // Arvelle: every step against the top one, walking +2, -1
        {
            if (m < 2)
            {
                pushAll();
                break;
            }
            const int top = m - 1;
            const int rest = m - 1;
            // The offset for j is chosen from k before k flips; with m = 5 this gives 0 4 2 4 1 4
            // 3 4 2 4.
            for (int j = 0, k = 0; j <= rest - 1; j += (k == 0 ? 2 : -1), k = 1 - k)
            {
                push (j);
                push (top);
            }
            break;
        }
        case 13: // Gratitude
        case 14: // Ternarium
        {
            if (algorithm == 13 && m < 2)
            {
                pushAll();
                break;
            }
            const int gratitude[] = { 2, 1, -3, 1, -2, 2 };
            const int ternarium[] = { 1, 3, -1, -1, 2, -3 };
            const int* moves = algorithm == 13 ? gratitude : ternarium;
            // Each six-move cycle nets +1, so the walk always leaves the range. With m = 5,
            // Gratitude gives 1 3 4 1 2 0 2 4 and Ternarium gives 0 1 4 3 2 4 1 2.
            for (int i = algorithm == 13 ? 1 : 0, k = 0; i >= 0 && i < m; i += moves[k], k = (k + 1) % 6)
                push (i);
            break;
        }
        // Normal, Up, Down and the random orders keep the built order; Random (15) instead picks
        // its step at play time.
        default: // 0, 1, 15, 16, 17: as built
            pushAll();
            break;
    }
}

void Arpeggiator::updateStepLength() noexcept
{
    double samples = 0.0;
    // Locked, 120 BPM at 48 kHz with 4 steps per beat gives floor(0.5 × 48000 / 4) = 6000 samples;
    // free, 250 ms at 48 kHz gives 12000.
    if (hostLocked)
    {
        // A zero tempo or step rate would divide by zero; the last length stays instead.
        if (! (tempo > 0.0 && stepsPerBeat > 0.0))
            return;
        samples = std::floor (60.0 / tempo * sampleRate / stepsPerBeat);
    }
    else
    {
        // Computed as the clock computes its free step, so a gate of 100 % ends exactly
        // where the next step begins.
        samples = std::floor ((double) freePeriod / 1000.0 * sampleRate + 1.0e-6);
    }
    // Non-finite, negative or huge results keep the previous length.
    if (std::isfinite (samples) && samples >= 0.0 && samples < 1.0e15)
        stepLength = (uint64_t) samples;
}

void Arpeggiator::process (float* triggers, int numSamples)
{
    // The length is refreshed once per block, so tempo or rate changes apply from the next block.
    updateStepLength();
    // For example, 6000 samples at a gate of 0.5 end each note after 3000 samples.
    const double gateSamples = (double) stepLength * gate;

    for (int i = 0; i < numSamples; ++i)
    {
        if (triggers[i] > 0.0f)
        {
            const int r = random->next();
            // The step plays when chance × 10, rounded, is at least r % 1001; a dropped trigger is
            // zeroed so the output shows only played steps.
            if (std::llround (chance * 10.0) >= (long long) (r % 1001))
                playNextStep (i);
            else
                triggers[i] = 0.0f;
        }

        // A note counts the samples after the one it starts on, so a gate of 3000 samples
        // ends it 3000 samples after its start.
        for (size_t k = 0; k < playing.size(); ++k)
        {
            auto& note = playing[k];
            if (! note.active)
                continue;
            if (note.justStarted)
            {
                note.justStarted = false;
                continue;
            }
            ++note.samplesSounded;
            // The count carries over between blocks, so a note-off can land several blocks after
            // its note-on.
            if ((double) note.samplesSounded >= gateSamples)
                emitNoteOff (note, i);
        }
    }

    // Ended notes are removed once after the loop, which keeps the loop's indices valid.
    playing.erase (std::remove_if (playing.begin(), playing.end(), [] (const PlayingNote& p) { return ! p.active; }),
                   playing.end());
}

void Arpeggiator::playNextStep (int sampleIndex)
{
    if (input == nullptr || input->records.empty())
        return;
    const int m = (int) sequence.size();
    if (m == 0)
        return;

    const int algorithm = currentPattern().algorithm;
    // A step plays repeat times before advancing; restart's 99 forces an advance at the next
    // trigger for any repeat up to 99.
    if (playsOfCurrentStep >= repeat)
    {
        playsOfCurrentStep = 0;
        // Wrapping here rather than at rebuild lets a shorter rebuilt sequence continue: position
        // 7 with 5 steps plays step 2.
        position = wrapStepIndex (position, m);
        int w = position;
        if (algorithm == 15)
            w = m == 1 ? 0 : random->next() % m;

        // Scratch is refilled only when advancing, so repeated plays sound the same notes even
        // after a rebuild.
        scratch.clear();
        auto& step = sequence[(size_t) w];
        const auto& base = baseSteps[(size_t) step.base];
        for (int k = 0; k < base.numNotes; ++k)
        {
            const auto& record = notes[(size_t) (base.firstNote + k)];
            scratch.push_back ({ record, record.note, 0, true, true });
        }
        step.played = true;

        // Random Other reshuffles after its last step, giving each pass through the notes a new
        // order; Random Once keeps its order until another rebuild.
        if (algorithm == 16 && (position + 1 < 0 || position + 1 > m - 1))
            buildSequence();
        // Position can reach m here; the wrap at the next advance brings it back to 0.
        position = position + 1;
    }

    for (const auto& entry : scratch)
    {
        // A pitch still sounding from an earlier step is ended at this sample before it starts
        // again.
        for (auto& p : playing)
            if (p.active && p.note == entry.note)
                emitNoteOff (p, sampleIndex);
        playing.erase (std::remove_if (playing.begin(), playing.end(),
                                       [&] (const PlayingNote& p) { return ! p.active && p.note == entry.note; }),
                       playing.end());
    }

    for (const auto& entry : scratch)
    {
        // Velocity is clamped to the MIDI note-on range 1 .. 127.
        output.addNoteOn (entry.note, std::clamp (entry.record.velocity, 1, 127), entry.record.channel, sampleIndex);
        // Beyond maxPlayingNotes the note-on is still written but not tracked, so no gate note-off
        // follows for it.
        if ((int) playing.size() < maxPlayingNotes)
        {
            playing.push_back (entry);
            playing.back().samplesSounded = 0;
            // The note is marked as just started, so the gate loop in process begins counting at
            // the next sample.
            playing.back().justStarted = true;
        }
    }

    ++playsOfCurrentStep;
}

void Arpeggiator::emitNoteOff (PlayingNote& note, int sampleIndex)
{
    // The sample index is clamped to the offset range the output accepts.
    output.addNoteOff (note.note, note.record.channel, note.record.keyPosition, note.record.dispatchValue,
                       std::clamp (sampleIndex, 0, NotesState::maxSampleOffset));
    // The note is marked inactive rather than erased; callers remove inactive notes afterwards.
    note.active = false;
}
} // namespace DorvikDSP
