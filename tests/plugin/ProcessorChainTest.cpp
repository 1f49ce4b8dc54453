// SPDX-License-Identifier: GPL-3.0-or-later
// Fences faults in the processor chain: wrong buses, lost or misplaced MIDI at
// sub-block cuts, unprocessed samples in long blocks, garbage on unwritten outputs,
// wrong rates handed to the kernel and latency changes the host never hears of.
#include "core/processor/PitchProcessor.h"
#include "support/RecordingKernel.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <tuple>
#include <vector>

namespace
{
// Shared setup for the chain tests: a TestProcessor driving a RecordingKernel, with every bus
// enabled and prepared at 44100 Hz with 512 samples announced.
struct Fixture
{
    // Tests pass a RecordingKernel subclass here to change what process writes. The raw pointer
    // kept in kernel lets them read the recorded calls and set kernel values after each block.
    explicit Fixture (RecordingKernel* k = new RecordingKernel()) : kernel (k), processor (k)
    {
        // Buses are enabled before preparing, so the kernel is prepared for the full set of output
        // channels rather than the default layout.
        processor.enableAllBuses();
        processor.setRateAndBufferSizeDetails (44100.0, 512);
        processor.prepareToPlay (44100.0, 512);
    }

    // Sized to the total output channel count, which is the largest channel count the processor
    // uses. It is cleared because a JUCE AudioBuffer's contents are undefined after construction.
    juce::AudioBuffer<float> makeBuffer (int numSamples) const
    {
        juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), numSamples);
        buffer.clear();
        return buffer;
    }

    RecordingKernel* kernel;
    dktest::TestProcessor processor;
};

// One MIDI event for a split case. The status is the full status byte, channel nibble included.
// The note byte is always 60 when the event is built.
struct Event
{
    int position;
    int status;
    int velocity = 100;
};

struct SplitCase
{
    const char* name;
    int numSamples;
    std::vector<Event> events;
    std::vector<std::pair<int, int>> expectedSubBlocks; // start, length
    // One list per expected sub-block, holding the positions of the MIDI calls the kernel receives
    // before that sub-block's bus calls.
    std::vector<std::vector<int64_t>> expectedEventPositions;
};
} // namespace

TEST (ProcessorChain, DeclaresOneStereoInputAndFourteenStereoOutputsInOrder)
{
    PitchProcessor processor;
    ASSERT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");

    const std::vector<juce::String> expected { "Main Output", "Voice 1", "Voice 2", "Voice 3", "Voice 4",
                                               "MIDI Voice 1", "MIDI Voice 2", "MIDI Voice 3", "MIDI Voice 4",
                                               "MIDI Voice 5", "MIDI Voice 6", "MIDI Voice 7", "MIDI Voice 8",
                                               "All MIDI Voices" };
    // The output bus count must equal the fourteen expected names, and the loop checks the names
    // by index, so the order is part of the contract.
    ASSERT_EQ (processor.getBusCount (false), (int) expected.size());
    for (int i = 0; i < (int) expected.size(); ++i)
    {
        auto* bus = processor.getBus (false, i);
        EXPECT_EQ (bus->getName(), expected[(size_t) i]);
        EXPECT_EQ (bus->getDefaultLayout(), juce::AudioChannelSet::stereo());
        EXPECT_TRUE (bus->isEnabledByDefault());
    }

    EXPECT_EQ (processor.getName(), "Dorvik Kalune");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.supportsMPE());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "None");
    // Editor state starts on page 2 with no stored size; the width and height read -1 until a size
    // is stored.
    EXPECT_EQ (processor.editorPageIndex, 2);
    EXPECT_FALSE (processor.editorSizeStored);
    EXPECT_EQ (processor.editorWidth, -1.0f);
    EXPECT_EQ (processor.editorHeight, -1.0f);
}

TEST (ProcessorChain, AcceptsOnlyMatchingMonoOrStereoMainLayouts)
{
    PitchProcessor processor;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto quad = juce::AudioChannelSet::quadraphonic();

    struct Case
    {
        juce::AudioChannelSet in, out;
        bool supported;
    };
    // Only matching mono or stereo pairs pass. A mono input with a stereo output, the reverse, and
    // matching quadraphonic buses are all refused.
    const Case cases[] = { { stereo, stereo, true }, { mono, mono, true }, { mono, stereo, false }, { stereo, mono, false }, { quad, quad, false } };

    for (const auto& c : cases)
    {
        // The layout is fetched afresh on each pass, so only the main input and output differ
        // between cases. The disabled bus 5 from the previous pass does not carry over.
        auto layout = processor.getBusesLayout();
        layout.inputBuses.getReference (0) = c.in;
        layout.outputBuses.getReference (0) = c.out;
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();

        // The auxiliary buses never decide.
        layout.outputBuses.getReference (5) = juce::AudioChannelSet::disabled();
        // The same verdict is required with output bus 5 disabled, so no auxiliary bus can turn a
        // verdict either way.
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported);
    }
}

TEST (ProcessorChain, PrepareHandsTheKernelRatesAndControlBlock)
{
    Fixture f;
    struct Case
    {
        double rate;
        uint64_t controlBlock;
    };
    for (const auto c : { Case { 44100.0, 881 }, Case { 48000.0, 959 }, Case { 96000.0, 1919 } })
    {
        // The same fixture is prepared again at each rate, so the kernel must take the values from
        // the latest call, not keep those from the first.
        f.processor.prepareToPlay (c.rate, 512);
        EXPECT_EQ (f.kernel->sampleRate, c.rate);
        // Exact float equality holds only if the half rate and its reciprocal are computed in
        // float from the rate, as written here.
        EXPECT_EQ (f.kernel->halfSampleRate, (float) c.rate * 0.5f);
        EXPECT_EQ (f.kernel->halfSampleRateReciprocal, 1.0f / ((float) c.rate * 0.5f));
        EXPECT_EQ (f.kernel->controlBlock, c.controlBlock);
        // The parameter list's ramp length must follow the control block at every rate.
        EXPECT_EQ (f.kernel->getParameterList()->rampLength, c.controlBlock);
        // The main bus is stereo after preparation, so the kernel is given two channels.
        EXPECT_EQ (f.kernel->channelCount, 2);
    }
}

TEST (ProcessorChain, SplitsBlocksAtNoteEvents)
{
    // Worked through the second case: notes cut the block at 0 and 100. The cut at 0 makes no
    // empty sub-block, and the two notes at 100 make one cut, not two. The controller at 50 rides
    // with the first stretch, giving sub-blocks (0,100) and (100,412) with positions {0,50} and
    // {100,100}. In the last case, the note at 500 in a 128-sample block is moved to 127.
    const SplitCase cases[] = {
        { "no events", 512, {}, { { 0, 512 } }, { {} } },
        { "notes at 0, 100, 100 and a controller at 50", 512, { { 0, 0x90 }, { 50, 0xb0 }, { 100, 0x90 }, { 100, 0x91 } }, { { 0, 100 }, { 100, 412 } }, { { 0, 50 }, { 100, 100 } } },
        { "note-off cuts too; a bend travels with its stretch", 512, { { 100, 0x90 }, { 200, 0xe0 }, { 300, 0x80 } }, { { 0, 100 }, { 100, 200 }, { 300, 212 } }, { {}, { 100, 200 }, { 300 } } },
        { "velocity-0 note-on is a note event", 256, { { 64, 0x90, 0 } }, { { 0, 64 }, { 64, 192 } }, { {}, { 64 } } },
        { "only non-note events", 128, { { 10, 0xb0 }, { 90, 0xd0 } }, { { 0, 128 } }, { { 10, 90 } } },
        { "note at the last sample", 128, { { 127, 0x90 } }, { { 0, 127 }, { 127, 1 } }, { {}, { 127 } } },
        { "note past the end is clamped into the block", 128, { { 500, 0x90 } }, { { 0, 127 }, { 127, 1 } }, { {}, { 127 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fixture f;
        auto buffer = f.makeBuffer (c.numSamples);
        juce::MidiBuffer midi;
        for (const auto& e : c.events)
        {
            const uint8_t bytes[3] = { (uint8_t) e.status, 60, (uint8_t) e.velocity };
            // Channel pressure (0xd0) is a two-byte message; every other status used here is sent
            // as three bytes.
            midi.addEvent (bytes, (e.status & 0xf0) == 0xd0 ? 2 : 3, e.position);
        }
        // Only the calls made by this block are read.
        f.kernel->calls.clear();
        f.processor.processBlock (buffer, midi);

        // Each sub-block: its MIDI calls first, then exactly one process call per bus.
        std::vector<std::pair<int, int>> subBlocks;
        // Starts with an open list for the first sub-block. Each completed run of 14 bus calls
        // opens the next list, so one empty trailing list is left over and popped below.
        std::vector<std::vector<int64_t>> positions (1);
        int expectedBus = 0;
        for (const auto& call : f.kernel->calls)
        {
            if (call.kind == RecordingKernel::Call::midi)
            {
                // ASSERT ends the whole test body here, not just this case, because the check
                // fails inside the loops.
                ASSERT_EQ (expectedBus, 0) << "MIDI arrived between a sub-block's bus calls";
                positions.back().push_back (call.position);
                continue;
            }
            EXPECT_EQ (call.bus, expectedBus);
            if (call.bus == 0)
                subBlocks.emplace_back (call.startSample, call.numSamples);
            // Fourteen bus calls close one sub-block, one per output bus declared by the
            // processor.
            if (++expectedBus == 14)
            {
                expectedBus = 0;
                positions.emplace_back();
            }
        }
        positions.pop_back();
        // Back at 0 means the last sub-block received all fourteen bus calls.
        EXPECT_EQ (expectedBus, 0);
        EXPECT_EQ (subBlocks, c.expectedSubBlocks);
        EXPECT_EQ (positions, c.expectedEventPositions);
    }
}

TEST (ProcessorChain, ProcessesEverySampleOfBlocksLongerThanTheUnitLimit)
{
    // A block longer than the units' limit, or than the host announced (announcements
    // below 64 count as 64), is processed whole, in pieces of the shorter of the two.
    struct Case
    {
        int announced;
        std::vector<std::pair<int, int>> expected;
    };
    // Splits 6000 samples into pieces of the given length, with a shorter last piece. For 512 that
    // is eleven pieces of 512 ending at 5632, then one of 368.
    const auto piecesOf = [] (int length) {
        std::vector<std::pair<int, int>> pieces;
        for (int start = 0; start < 6000; start += length)
            pieces.emplace_back (start, std::min (length, 6000 - start));
        return pieces;
    };

    // Announcing 4096 or 8192 both give 4096-sample pieces, so the expectations put the unit limit
    // at 4096. Announcing 16 is raised to 64, so it splits like 64.
    for (const auto& c : { Case { 4096, { { 0, 4096 }, { 4096, 1904 } } }, Case { 8192, { { 0, 4096 }, { 4096, 1904 } } },
                           Case { 512, piecesOf (512) }, Case { 64, piecesOf (64) }, Case { 16, piecesOf (64) } })
    {
        Fixture f;
        f.processor.prepareToPlay (44100.0, c.announced);
        auto buffer = f.makeBuffer (6000);
        juce::MidiBuffer midi;
        f.processor.processBlock (buffer, midi);

        std::vector<std::pair<int, int>> mainCalls;
        for (const auto& call : f.kernel->calls)
            if (call.kind == RecordingKernel::Call::process && call.bus == 0)
                mainCalls.emplace_back (call.startSample, call.numSamples);
        EXPECT_EQ (mainCalls, c.expected) << "announced " << c.announced;
        // The last sample of every channel must hold the kernel's fill value, which shows the
        // final piece was processed and written, not only called.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            EXPECT_EQ (buffer.getSample (ch, 5999), f.kernel->fillValue) << "announced " << c.announced << " channel " << ch;
    }
}

TEST (ProcessorChain, ZeroLengthBlockStillPassesItsEvents)
{
    Fixture f;
    auto buffer = f.makeBuffer (0);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    f.processor.processBlock (buffer, midi);
    ASSERT_FALSE (f.kernel->calls.empty());
    // With zero samples, the note-on must still reach the kernel, and it must come before any
    // process call.
    EXPECT_EQ (f.kernel->calls.front().kind, RecordingKernel::Call::midi);
    for (const auto& call : f.kernel->calls)
    {
        if (call.kind == RecordingKernel::Call::process)
        {
            // Any process calls made for the empty block must span zero samples.
            EXPECT_EQ (call.numSamples, 0);
        }
    }
}

TEST (ProcessorChain, OutputsTheKernelLeavesAloneAreSilentNotGarbage)
{
    struct WritesNothing : RecordingKernel
    {
        // Only marks the start of processing for the bus; no sample is written.
        void process (int, int, int bus) override { beginProcess (bus); }
    };
    Fixture f (new WritesNothing());

    auto buffer = f.makeBuffer (64);
    // Filled with a non-zero value so that any channel left untouched by the chain shows up.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 123.0f, 64);
    juce::MidiBuffer midi;
    f.processor.processBlock (buffer, midi);

    // Channels below the input count keep the host's samples; every channel from there on must be
    // cleared to zero.
    for (int ch = f.processor.getTotalNumInputChannels(); ch < buffer.getNumChannels(); ++ch)
        EXPECT_EQ (buffer.getMagnitude (ch, 0, 64), 0.0f) << "channel " << ch;
}

TEST (ProcessorChain, OutputsTheKernelLeavesAloneAreSilentWhereverTheHostsChannelsLie)
{
    // A host's own channels may lie anywhere: apart, adjacent in part, or in reverse
    // order. Every sample of every channel past the input must read silence, and the
    // input channels must keep the host's samples, whatever the block's length.
    struct WritesNothing : RecordingKernel
    {
        void process (int, int, int bus) override { beginProcess (bus); }
    };
    Fixture f (new WritesNothing());
    const int numChannels = f.processor.getTotalNumOutputChannels();
    const int inputs = f.processor.getTotalNumInputChannels();

    enum Layout
    {
        apart,
        pairsAdjacent,
        reversed
    };
    for (const int length : { 1, 64, 300, 512 })
        for (const auto layout : { apart, pairsAdjacent, reversed })
        {
            // One block of storage with a guard sample after each channel (or each pair).
            const int stride = length + 1;
            // Every slot starts at 123, so both stray writes outside the channels and unwritten
            // channel samples stay visible.
            std::vector<float> storage ((size_t) (stride * numChannels), 123.0f);
            std::vector<float*> channels ((size_t) numChannels);
            for (int ch = 0; ch < numChannels; ++ch)
            {
                int at = ch * stride;
                if (layout == pairsAdjacent)
                    at = (ch / 2) * 2 * stride + (ch % 2) * length;
                else if (layout == reversed)
                    at = (numChannels - 1 - ch) * length;
                channels[(size_t) ch] = storage.data() + at;
            }
            // This constructor refers to the given channel pointers rather than owning storage, so
            // the chain writes straight into storage.
            juce::AudioBuffer<float> buffer (channels.data(), numChannels, length);
            juce::MidiBuffer midi;
            f.processor.processBlock (buffer, midi);

            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < length; ++i)
                    ASSERT_EQ (channels[(size_t) ch][i], ch < inputs ? 123.0f : 0.0f)
                        << "length " << length << " layout " << layout << " channel " << ch << " sample " << i;
            // The reversed layout leaves no gap between channels, so there is no guard to check.
            if (layout != reversed)
            {
                // Nothing outside the channels is written.
                const int guards = layout == apart ? numChannels : numChannels / 2;
                const int step = layout == apart ? stride : 2 * stride;
                const int offset = layout == apart ? length : 2 * length;
                for (int g = 0; g < guards; ++g)
                    EXPECT_EQ (storage[(size_t) (g * step + offset)], 123.0f) << "guard " << g;
            }
        }
}

TEST (ProcessorChain, EveryBlockWritesToTheChannelsItsHostHanded)
{
    // The kernel keeps its bus lists while the host hands the same channels block after
    // block. A host that hands others (another buffer, or one channel moved within the same
    // array of pointers) must find every output in this block's channels and nothing
    // written to the last block's.
    Fixture f;
    const int numChannels = f.processor.getTotalNumOutputChannels();
    const int length = 64;
    const float untouched = 9.0f;
    // Room for two full sets of channels plus one spare channel at the end.
    std::vector<float> storage ((size_t) ((2 * numChannels + 1) * length));
    std::vector<float*> first, second;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        first.push_back (storage.data() + ch * length);
        second.push_back (storage.data() + (numChannels + ch) * length);
    }
    float* const spare = storage.data() + 2 * numChannels * length;

    enum Hand
    {
        firstBuffer,
        secondBuffer,
        firstWithOneChannelMoved
    };
    // Each kind of hand is repeated, so blocks are run both where the pointers match the previous
    // block and right after they change. The last entry returns to the unmoved first buffer.
    const Hand hands[] = { firstBuffer, firstBuffer, secondBuffer, secondBuffer, firstBuffer, firstWithOneChannelMoved, firstBuffer };
    for (size_t block = 0; block < std::size (hands); ++block)
    {
        std::vector<float*> channels = hands[block] == secondBuffer ? second : first;
        if (hands[block] == firstWithOneChannelMoved)
            channels[7] = spare;
        // Refilled before every block, so a write into the previous block's channels would show as
        // a value other than untouched.
        std::fill (storage.begin(), storage.end(), untouched);
        juce::AudioBuffer<float> buffer (channels.data(), numChannels, length);
        juce::MidiBuffer midi;
        f.processor.processBlock (buffer, midi);

        for (size_t at = 0; at < storage.size(); ++at)
        {
            const float* sample = storage.data() + at;
            // A sample counts as handed if it lies within any of this block's channel stretches.
            // The default kernel fills every handed channel, inputs included, with fillValue; all
            // other samples must stay untouched.
            const bool handed = std::any_of (channels.begin(), channels.end(), [sample, length] (const float* c) { return sample >= c && sample < c + length; });
            ASSERT_EQ (*sample, handed ? f.kernel->fillValue : untouched) << "block " << block << " sample " << at;
        }
    }
}

TEST (ProcessorChain, HostMidiIsReplacedByTheKernelsOutput)
{
    Fixture f;
    auto buffer = f.makeBuffer (256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);

    // A program change (two bytes), a note-on (three) and a clock tick (one byte: dropped).
    f.kernel->emit (0xc5u | (7u << 8) | ((uint64_t) 20 << 32));
    f.kernel->emit (0x90u | (64u << 8) | (90u << 16) | ((uint64_t) 30 << 32));
    f.kernel->emit (0xf8u | ((uint64_t) 40 << 32));
    f.processor.processBlock (buffer, midi);

    std::vector<std::tuple<int, int, int>> out; // position, status, size
    for (const auto m : midi)
        out.emplace_back (m.samplePosition, m.data[0], m.numBytes);
    // The host's note-on at 10 is gone: the buffer holds only the kernel's two messages.
    EXPECT_EQ (out, (std::vector<std::tuple<int, int, int>> { { 20, 0xc5, 2 }, { 30, 0x90, 3 } }));

    // Nothing left behind for the next block.
    midi.clear();
    f.processor.processBlock (buffer, midi);
    // The second block must be empty, so emitted messages are not sent again.
    EXPECT_TRUE (midi.isEmpty());
}

TEST (ProcessorChain, LatencyChangesReachTheHost)
{
    struct Listener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            // Only notices that flag a latency change are counted.
            if (details.latencyChanged)
                ++latencyNotices;
        }
        int latencyNotices = 0;
    } listener;

    Fixture f;
    f.processor.addListener (&listener);
    auto buffer = f.makeBuffer (64);
    juce::MidiBuffer midi;

    f.processor.processBlock (buffer, midi);
    // A block with no latency change sends no notice.
    EXPECT_EQ (listener.latencyNotices, 0);

    f.kernel->latency = 2048;
    // The new latency reaches the host after the next processed block.
    f.processor.processBlock (buffer, midi);
    EXPECT_EQ (f.processor.getLatencySamples(), 2048);
    EXPECT_EQ (listener.latencyNotices, 1);

    f.processor.processBlock (buffer, midi);
    // An unchanged latency sends no further notice.
    EXPECT_EQ (listener.latencyNotices, 1);
    f.processor.removeListener (&listener);
}

TEST (ProcessorChain, ReportsIncomingMidiToTheDelegateUntilItIsCleared)
{
    struct Delegate : MidiProcessorDelegate
    {
        void noteOn (int note, bool output) override { log.push_back ("on " + std::to_string (note) + (output ? " out" : "")); }
        void noteOff (int note, bool output) override { log.push_back ("off " + std::to_string (note) + (output ? " out" : "")); }
        // Values are scaled by 100 and rounded, so a full-scale wheel logs as 100.
        void pitchWheelMoved (float v) override { log.push_back ("bend " + std::to_string ((int) std::lround (v * 100))); }
        void modWheelMoved (float v) override { log.push_back ("mod " + std::to_string ((int) std::lround (v * 100))); }
        std::vector<std::string> log;
    } delegate;

    PitchProcessor processor;
    processor.enableAllBuses();
    processor.prepareToPlay (44100.0, 128);
    processor.setMidiDelegate (&delegate);

    juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), 128);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 1);
    // A channel 2 bend is sent here, but the expected log has only one bend entry, so this message
    // must produce none.
    midi.addEvent (juce::MidiMessage::pitchWheel (2, 0), 2);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 3);
    // A note-on with velocity 0 must be reported as a note-off.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), 4);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (delegate.log, (std::vector<std::string> { "on 60", "bend 100", "mod 100", "off 60" }));

    // Once the delegate is cleared, incoming notes must reach it no more.
    processor.setMidiDelegate (nullptr);
    delegate.log.clear();
    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100), 0);
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (delegate.log.empty());
}

TEST (ProcessorChain, EachIncomingMessageIsReportedOnceWithADelegateSet)
{
    // The report reaches the editor's marks and the delegate in one pass: the processor's
    // own reactions to a message (the XY controllers here) happen once, delegate or not.
    struct CountingProcessor : PitchProcessor
    {
        // Counts calls from the XY controllers, which controllers 113 and 114 are expected to
        // drive once each.
        void setXYMidiX (float, int) override { ++xyMoves; }
        void setXYMidiY (float, int) override { ++xyMoves; }
        int xyMoves = 0;
    } processor;
    struct Delegate : MidiProcessorDelegate
    {
        void noteOn (int, bool) override { ++notes; }
        void noteOff (int, bool) override { ++notes; }
        void pitchWheelMoved (float) override {}
        void modWheelMoved (float) override {}
        int notes = 0;
    } delegate;
    processor.enableAllBuses();
    processor.prepareToPlay (44100.0, 128);
    juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), 128);

    // Both passes must count exactly two XY moves, so setting a delegate adds no second handling
    // of a message.
    for (bool withDelegate : { false, true })
    {
        processor.setMidiDelegate (withDelegate ? &delegate : nullptr);
        processor.xyMoves = 0;
        delegate.notes = 0;
        buffer.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 113, 127), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 114, 0), 1);
        midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), 2);
        processor.processBlock (buffer, midi);
        EXPECT_EQ (processor.xyMoves, 2) << (withDelegate ? "with a delegate" : "without one");
        EXPECT_EQ (delegate.notes, withDelegate ? 1 : 0);
        // The note is marked as held whether or not a delegate is set.
        EXPECT_TRUE (processor.getPerformanceMarks().isHeld (62, false));
        midi.clear();
        // Releases note 62 so the next pass starts with no held note.
        midi.addEvent (juce::MidiMessage::noteOff (1, 62), 0);
        processor.processBlock (buffer, midi);
    }
    processor.setMidiDelegate (nullptr);
}
