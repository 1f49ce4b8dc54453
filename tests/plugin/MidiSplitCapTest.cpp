// SPDX-License-Identifier: GPL-3.0-or-later
// Fences note-offs dropped when a host block carries more MIDI events than the splitter's cap, which would leave their notes sounding.
#include "core/processor/MidiSplit.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <set>

TEST (MidiSplitCap, NoteOffsPastTheCapStillGetThroughAndOtherEventsDoNot)
{
    constexpr int cap = 8192, block = 4096;
    juce::MidiBuffer midi;
    // 64 notes on, a flood of controllers, then every note off (both forms) late in the block.
    for (int n = 0; n < 64; ++n)
        midi.addEvent (juce::MidiMessage::noteOn (1 + n % 16, 40 + n, (juce::uint8) 90), n);
    for (int i = 0; i < cap + 500; ++i)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, i % 128), 100 + i % 3000);
    for (int n = 0; n < 64; ++n)
        midi.addEvent (n % 2 == 0 ? juce::MidiMessage::noteOff (1 + n % 16, 40 + n) : juce::MidiMessage::noteOn (1 + n % 16, 40 + n, (juce::uint8) 0),
                       3500 + n);
    midi.addEvent (juce::MidiMessage::noteOn (2, 100, (juce::uint8) 90), 3990); // a new note past the cap

    MidiSplitter splitter (cap);
    splitter.split (midi, block);

    std::set<std::pair<int, int>> offs;
    int controllers = 0, noteOns = 0;
    for (const auto& e : splitter.getEvents())
    {
        const int type = e.data[0] & 0xf0;
        if (type == 0x80 || (type == 0x90 && e.data[2] == 0))
            offs.insert ({ e.data[0] & 0x0f, e.data[1] });
        else if (type == 0x90)
            ++noteOns;
        else
            ++controllers;
    }
    EXPECT_EQ (offs.size(), 64u);
    EXPECT_EQ (noteOns, 64);
    EXPECT_EQ (controllers, cap - 64);

    // The note-offs still cut the block where they lie.
    const auto& blocks = splitter.getSubBlocks();
    ASSERT_FALSE (blocks.empty());
    EXPECT_EQ (blocks.back().start, 3500 + 63);
    EXPECT_EQ (blocks.back().end, block);
}
