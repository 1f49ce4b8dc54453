// SPDX-License-Identifier: GPL-3.0-or-later
// Fences faults in the MIDI side's waking: while nothing of it sounds or moves, it does not
// run, and what keeps time there (the arpeggiator clock, the play head its voices, clock and
// sequencers follow) must come out on waking as if it had run every piece. Each case runs
// one kernel that lets the side rest and one kept awake, on the same input, play head and
// events, in blocks of odd sizes, and holds every output sample of the first to the second's.
#include "core/params/ModulationDestination.h"
#include "core/params/PitchSlots.h"
#include "engine/PitchDSPKernel.h"
#include "support/KernelHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int longestBlock = 1000;

void set (PitchDSPKernel& kernel, PitchSlot slot, float value)
{
    kernel.setParameterValue (PitchSlots::index (slot), value, 0);
}

void noteOn (PitchDSPKernel& kernel, int note)
{
    const uint8_t message[] = { 0x90, (uint8_t) note, 100 };
    kernel.handleMidiMessage (message, 0, 0);
}

using Action = std::function<void (PitchDSPKernel&)>;

struct Case
{
    const char* name;
    Action patch;                                     // before the first block
    std::function<PlayHeadValues (int64_t)> playHead; // the host's, at a block's first sample
    int wakeAt;                                       // the block that begins with wake
    Action wake;
    int actAt = -1; // a block before the wake that begins with act
    Action act = {};
    bool notes = true; // the woken side plays notes: its voices' bus sounds
};

float destination (ModulationSource source, const char* name)
{
    const auto& targets = makeModulationDestinations (source);
    for (size_t k = 0; k < targets.size(); ++k)
        if (targets[k].name == name)
            return (float) k;
    ADD_FAILURE() << name;
    return 0.0f;
}

PlayHeadValues rolling (int64_t sample, double tempo, bool playing)
{
    PlayHeadValues values;
    values.tempo = tempo;
    values.isPlaying = playing;
    values.timeInSamples = (double) sample;
    values.ppqPosition = (double) sample / rate * (std::isfinite (tempo) && tempo > 0.0 ? tempo : 120.0) / 60.0;
    return values;
}

// The sequencer stepping six times a beat on the host's beat, every stride-th step down and
// the rest up, so a step taken or missed shows in the output.
void followTheBeat (PitchDSPKernel& kernel, int stride)
{
    set (kernel, PitchSlot::SequencerMotionMode, 1.0f);
    set (kernel, PitchSlot::SequencerAmount1, 60.0f);
    set (kernel, PitchSlot::SequencerDestination1, 4.0f);
    set (kernel, PitchSlot::SequencerStepsPerBeat, 6.0f);
    for (int step = 0; step < 16; ++step)
        kernel.setParameterValue (PitchSlots::stepValue (step), step % stride == 0 ? -0.8f : 0.6f, 0);
}

struct Render
{
    std::vector<float> samples; // every bus's, block by block
    float midiPeak = 0.0f;      // of the bus that carries all MIDI voices
};

/** Every output sample of every bus, in blocks cycling through odd sizes. */
Render render (const Case& c, bool realTime, bool mayRest)
{
    PitchDSPKernel kernel;
    kernel.seedRandomSources (7);
    set (kernel, PitchSlot::RealTime, realTime ? 1.0f : 0.0f);
    dktest::KernelHarness harness (kernel, rate, longestBlock);
    kernel.letMidiSideRest (mayRest);
    c.patch (kernel);

    const int sizes[] = { 37, 333, 1000, 64, 129 };
    std::vector<float> signal ((size_t) longestBlock);
    Render out;
    int64_t position = 0;
    for (int b = 0; b < c.wakeAt + 60; ++b)
    {
        const int n = sizes[b % 5];
        for (int i = 0; i < n; ++i)
            signal[(size_t) i] = 0.5f * (float) std::sin (2.0 * M_PI * 196.0 * (double) (position + i) / rate);
        kernel.playHead = c.playHead (position);
        if (b == c.actAt)
            c.act (kernel);
        if (b == c.wakeAt)
            c.wake (kernel);
        harness.process (signal.data(), n);
        for (const auto& bus : harness.outputs)
            for (const auto& channel : bus)
                out.samples.insert (out.samples.end(), channel.begin(), channel.begin() + n);
        for (int i = 0; i < n; ++i)
            out.midiPeak = std::max (out.midiPeak, std::abs (harness.outputs[13][0][(size_t) i]));
        position += n;
    }
    return out;
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> list {
        { "free clock with groove and chance, arpeggio switched on",
          [] (PitchDSPKernel& k) {
              set (k, PitchSlot::ArpSyncMode, 0.0f);
              set (k, PitchSlot::ArpFreeRate, 130.0f);
              set (k, PitchSlot::ArpGroove, 68.0f);
              set (k, PitchSlot::ArpChance, 55.0f);
          },
          [] (int64_t s) { return rolling (s, 120.0, false); }, 35,
          [] (PitchDSPKernel& k) {
              set (k, PitchSlot::ArpState, 1.0f);
              noteOn (k, 60);
              noteOn (k, 64);
              noteOn (k, 67);
          } },
        { "free clock with groove, its rate automated while resting",
          [] (PitchDSPKernel& k) {
              set (k, PitchSlot::ArpSyncMode, 0.0f);
              set (k, PitchSlot::ArpFreeRate, 45.0f);
              set (k, PitchSlot::ArpGroove, 71.0f);
          },
          [] (int64_t s) { return rolling (s, 120.0, false); }, 37,
          [] (PitchDSPKernel& k) {
              set (k, PitchSlot::ArpState, 1.0f);
              noteOn (k, 55);
              noteOn (k, 62);
          },
          17, [] (PitchDSPKernel& k) { k.setParameterValue (PitchSlots::index (PitchSlot::ArpFreeRate), 95.0f, 2500); } },
        { "tempo-synced clock, the tempo moving and then lost while resting",
          [] (PitchDSPKernel& k) {
              set (k, PitchSlot::ArpSyncMode, 1.0f);
              set (k, PitchSlot::ArpSyncRate, 0.0f);
              set (k, PitchSlot::ArpGroove, 62.0f);
          },
          [] (int64_t s) { return rolling (s, s < 8000 ? 120.0 : s < 11000 ? 97.0
                                                                           : 0.0,
                                           false); }, 41,
          [] (PitchDSPKernel& k) {
              set (k, PitchSlot::ArpState, 1.0f);
              noteOn (k, 62);
              noteOn (k, 69);
          } },
        { "beat-locked clock, the transport started and stopped while resting",
          [] (PitchDSPKernel& k) {
              set (k, PitchSlot::ArpSyncMode, 2.0f);
              set (k, PitchSlot::ArpSyncRate, 3.0f);
              set (k, PitchSlot::ArpChance, 70.0f);
          },
          [] (int64_t s) { return rolling (s, 110.0, (s >= 6000 && s < 9000) || s >= 19000); }, 41,
          [] (PitchDSPKernel& k) {
              set (k, PitchSlot::ArpState, 1.0f);
              noteOn (k, 57);
              noteOn (k, 64);
          } },
        { "tempo-synced LFO switched on after a rest that ended on a tempo of 0",
          [] (PitchDSPKernel& k) {
              set (k, PitchSlot::Lfo1SyncMode, 1.0f);
              set (k, PitchSlot::Lfo1Amount1, 80.0f);
              set (k, PitchSlot::Lfo1Destination1, 3.0f);
          },
          [] (int64_t s) { return rolling (s, s < 4000 ? 150.0 : s < 10000 ? 90.0
                                                                           : 0.0,
                                           s >= 3000); }, 41,
          [] (PitchDSPKernel& k) {
              set (k, PitchSlot::Lfo1State, 1.0f);
              noteOn (k, 60);
          } },
        { "beat-following sequencer switched on again after the transport stopped and started while it was off",
          [] (PitchDSPKernel& k) {
              followTheBeat (k, 3);
              set (k, PitchSlot::SequencerState, 1.0f);
          },
          [] (int64_t s) { return rolling (s, 132.0, s < 5000 || s >= 9000); }, 41,
          [] (PitchDSPKernel& k) {
              set (k, PitchSlot::SequencerState, 1.0f);
              noteOn (k, 65);
          },
          6, [] (PitchDSPKernel& k) { set (k, PitchSlot::SequencerState, 0.0f); } },
        { "beat-following sequencer switched on again after the transport stopped and started again on the tick of its last step",
          [] (PitchDSPKernel& k) {
              followTheBeat (k, 2);
              set (k, PitchSlot::SequencerRandomness, 50.0f);
              set (k, PitchSlot::SequencerState, 1.0f);
          },
          [] (int64_t s) {
              // A beat begins a few samples before the sequencer is switched off (the block
              // at 1600); the host stops, goes back and plays again, so that the side wakes
              // (the block at 12541) inside that beat's first tick once more. Its step there
              // is the one it left, so only the draw each step takes shows a step not taken.
              constexpr double tempo = 132.0, beatsPerSample = tempo / 60.0 / rate;
              auto values = rolling (s, tempo, s < 5000 || s >= 11000);
              const int64_t heard = s < 5000 ? s : s < 11000 ? 5000
                                                             : s - 12541 + 1599;
              values.ppqPosition = 8.0 + (double) (heard - 1590) * beatsPerSample;
              return values;
          },
          41,
          [] (PitchDSPKernel& k) {
              set (k, PitchSlot::SequencerState, 1.0f);
              noteOn (k, 65);
          },
          6, [] (PitchDSPKernel& k) { set (k, PitchSlot::SequencerState, 0.0f); } },
        { "an LFO switched on with no note, onto the first harmony voice's fine tune",
          [] (PitchDSPKernel& k) {
              set (k, PitchSlot::Lfo1FreeRate, 6.0f);
              set (k, PitchSlot::Lfo1Amount1, 90.0f);
          },
          [] (int64_t s) { return rolling (s, 120.0, false); },
          29,
          [] (PitchDSPKernel& k) {
              set (k, PitchSlot::Lfo1Destination1, destination (lfo1Destinations, "Voice1Fine"));
              set (k, PitchSlot::Lfo1State, 1.0f);
          },
          -1,
          {},
          false },
        { "a note and the mod wheel after a rest",
          [] (PitchDSPKernel& k) {
              set (k, PitchSlot::ModWheelAmount1, 70.0f);
              set (k, PitchSlot::ModWheelDestination1, 3.0f);
          },
          [] (int64_t s) { return rolling (s, 120.0, false); }, 23,
          [] (PitchDSPKernel& k) {
              const uint8_t wheel[] = { 0xb0, 1, 90 };
              k.handleMidiMessage (wheel, 0, 0);
              noteOn (k, 59);
          } },
    };
    return list;
}

} // namespace

TEST (MidiSideWaking, EveryOutputIsAsIfTheSideHadRunThroughItsRest)
{
    for (const auto& c : cases())
        for (bool realTime : { false, true })
        {
            const auto rested = render (c, realTime, true).samples;
            const auto awake = render (c, realTime, false);
            ASSERT_EQ (rested.size(), awake.samples.size());
            size_t firstDifference = rested.size();
            for (size_t i = 0; i < rested.size() && firstDifference == rested.size(); ++i)
                if (std::memcmp (&rested[i], &awake.samples[i], sizeof (float)) != 0)
                    firstDifference = i;
            EXPECT_EQ (firstDifference, rested.size()) << c.name << (realTime ? ", real-time" : "");
            if (c.notes)
            {
                EXPECT_GT (awake.midiPeak, 0.01f) << c.name << ": the woken side sounds";
            }
        }
}
