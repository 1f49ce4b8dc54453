// SPDX-License-Identifier: GPL-3.0-or-later
// dk-editor-cost: opens the editor in a window and reports what it costs on the message
// thread while blocks run on an audio thread at real-time pace: idle (default patch, no
// input) or animated (LFOs, sequencer and meters moving), shown or with its window
// unmapped, or, for reference, the same process without an editor. The editor is the
// product's own, built in, or a built VST3/LV2's through JUCE's hosting (then on its
// opening page).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "PluginHost.h"
#include "core/processor/PitchProcessor.h"
#include "editor/Editor.h"
#include "editor/Page.h"
#include "tests/support/MessagePump.h" // JUCE's step of the message loop

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <iostream>
#include <thread>

namespace
{
// Each block is 64 / 48000 ≈ 1.33 ms of audio, which is the pace the audio thread keeps.
constexpr double rate = 48000.0;
constexpr int block = 64;

// CPU time spent by the calling thread alone, so it measures the message thread when called from
// main.
double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

// CPU time of every thread in the process, used to find what the threads other than message and
// audio cost.
double processSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

// A parameter matches by its id when it has one, otherwise by its name up to 100 characters; the
// first match wins.
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* p : processor.getParameters())
    {
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p); withId != nullptr && withId->paramID == id)
            return p;
        if (p->getName (100) == id)
            return p;
    }
    return nullptr;
}

/** Runs blocks at real-time pace; with input, a sung-like vowel at 220 Hz. */
struct AudioThread
{
    AudioThread (juce::AudioProcessor& p, bool withInput) : processor (p), input (withInput)
    {
        // The thread starts only after processor, input, stop and cpu are set, because all four
        // are declared before it.
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        // run checks stop once per block, so the join waits at most about one block's processing
        // and sleep.
        stop = true;
        thread.join();
    }

    void run()
    {
        // The buffer is sized for the wider side, so a processor with more outputs than inputs
        // gets every channel.
        const int channels = std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, block);
        juce::MidiBuffer midi;
        double phase = 0.0;
        const auto period = std::chrono::duration<double> ((double) block / rate);
        // Deadlines advance from a fixed start instead of from each wake-up, so time spent in
        // processBlock does not slow the average pace.
        auto next = std::chrono::steady_clock::now();
        while (! stop)
        {
            buffer.clear();
            if (input)
                for (int i = 0; i < block; ++i)
                {
                    // Partials at 220, 440 and 660 Hz with amplitudes 0.3, 0.1 and 0.05, so the
                    // sum never exceeds 0.45.
                    const auto s = (float) (0.3 * std::sin (phase) + 0.1 * std::sin (2.0 * phase) + 0.05 * std::sin (3.0 * phase));
                    phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / rate;
                    // Only input channels get the signal; any further output channels stay
                    // cleared.
                    for (int c = 0; c < processor.getTotalNumInputChannels(); ++c)
                        buffer.setSample (c, i, s);
                }
            processor.processBlock (buffer, midi);
            // Anything the processor wrote into the MIDI buffer is dropped so the next block again
            // starts with none.
            midi.clear();
            // The thread's running CPU total is published each block; main reads it at two moments
            // and takes the difference.
            cpu = threadSeconds();
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (next);
        }
    }

    juce::AudioProcessor& processor;
    const bool input;
    std::atomic<bool> stop { false };
    std::atomic<double> cpu { 0.0 };
    std::thread thread;
};

void pumpFor (double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    // The deadline is checked only between dispatches, so the loop ends after the message in
    // progress.
    while (std::chrono::steady_clock::now() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

void unmap (juce::Component& window)
{
    auto* peer = window.getPeer();
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    // Without a native window or an X system there is nothing to unmap, and the run then goes on
    // shown.
    if (peer == nullptr || system == nullptr)
        return;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    juce::X11Symbols::getInstance()->xUnmapWindow (system->getDisplay(), (::Window) peer->getNativeHandle());
    // Syncing makes the server handle the unmap before measuring begins.
    juce::X11Symbols::getInstance()->xSync (system->getDisplay(), False);
}

/** Without a window manager JUCE names the manager's atoms as None and X answers BadAtom;
    Xlib's default handler would end the process, so errors are ignored, as toolkits do. */
int ignoreXError (::Display*, ::XErrorEvent*)
{
    return 0;
}

int usage()
{
    std::cerr << "usage: dk-editor-cost [--plugin BUNDLE] [--page NAME] [--animated] [--hidden | --no-editor] [--seconds S]\n"
                 "  Prints the message thread's CPU time as % of a core over S seconds (default 10).\n";
    // Exit code 2 marks bad arguments, apart from the 1 used for load and lookup failures.
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    juce::String pluginPath, page;
    bool animated = false, hidden = false, withEditor = true;
    double seconds = 10.0;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String a (argv[i]);
        // An option that needs a value but ends the list is not matched here and falls through to
        // usage.
        if (a == "--plugin" && i + 1 < argc)
            pluginPath = argv[++i];
        else if (a == "--page" && i + 1 < argc)
            page = argv[++i];
        else if (a == "--seconds" && i + 1 < argc)
            seconds = juce::String (argv[++i]).getDoubleValue();
        else if (a == "--animated")
            animated = true;
        else if (a == "--hidden")
            hidden = true;
        else if (a == "--no-editor")
            withEditor = false;
        else
            return usage();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    // Xlib's symbols must be loaded before the error handler can be set through them on the next
    // line.
    juce::XWindowSystem::getInstance(); // loads Xlib's symbols
    juce::X11Symbols::getInstance()->xSetErrorHandler (ignoreXError);
    std::unique_ptr<juce::AudioProcessor> processor;
    if (pluginPath.isNotEmpty())
    {
        juce::String error;
        // The hosted plug-in is loaded for the same rate and block size the audio thread later
        // runs at.
        auto instance = PluginHost::load (juce::File (pluginPath), rate, block, error);
        if (instance == nullptr)
        {
            std::cerr << "dk-editor-cost: cannot load " << pluginPath << ": " << error << "\n";
            return 1;
        }
        PluginHost::enableAllBuses (*instance);
        processor = std::move (instance);
    }
    else
    {
        processor = std::make_unique<PitchProcessor>();
    }
    processor->setRateAndBufferSizeDetails (rate, block);
    processor->prepareToPlay (rate, block);

    // Turning the two LFOs and the sequencer on is what makes the editor's display move; any of
    // them missing ends the run with code 1.
    if (animated)
        for (const char* id : { "Lfo1State", "Lfo2State", "SequencerState" })
        {
            auto* p = findParameter (*processor, id);
            if (p == nullptr)
            {
                std::cerr << "dk-editor-cost: no parameter " << id << "\n";
                return 1;
            }
            p->setValueNotifyingHost (1.0f);
        }

    juce::DocumentWindow window ("Dorvik Kalune editor cost", juce::Colours::black, 0, true);
    // Without an editor: what the plug-in costs on the message thread by itself.
    auto* editor = withEditor ? processor->createEditorIfNeeded() : nullptr;
    if (editor == nullptr && withEditor)
    {
        std::cerr << "dk-editor-cost: no editor\n";
        return 1;
    }
    // Pages can be found only in the built-in Editor; for a hosted editor found stays -1 and the
    // run ends, and with duplicate names the last match is chosen.
    if (page.isNotEmpty() && editor != nullptr)
    {
        auto* ours = dynamic_cast<Editor*> (editor);
        int found = -1;
        if (ours != nullptr)
            for (int k = 0; k < (int) ours->getDesign().pages.size(); ++k)
                if (juce::String (ours->getDesign().pages[(size_t) k]->name) == page)
                    found = k;
        if (found < 0)
        {
            std::cerr << "dk-editor-cost: no page " << page << " (pages are chosen in the built-in editor only)\n";
            return 1;
        }
        ours->pageSelected (found);
    }
    window.setUsingNativeTitleBar (true);
    if (editor != nullptr)
    {
        // The window does not own the editor, which is deleted by hand at the end.
        window.setContentNonOwned (editor, true);
        window.setVisible (true);
    }

    // audio is declared after processor, so its destructor joins the thread before the processor
    // is destroyed.
    AudioThread audio (*processor, animated);
    // Two seconds of messages let the window open and settle before measuring, and a hidden run
    // adds one more second after unmapping.
    pumpFor (2.0);
    if (hidden)
    {
        unmap (window);
        pumpFor (1.0);
    }

    // Baselines for every clock are taken together, so startup cost is left out of what follows.
    const double threadStart = threadSeconds(), processStart = processSeconds(), audioStart = audio.cpu.load();
    const auto wallStart = std::chrono::steady_clock::now();
    pumpFor (seconds);
    const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
    const double message = threadSeconds() - threadStart;
    const double audioCpu = audio.cpu.load() - audioStart;
    // Everything the process spent apart from the message and audio threads; audio's share is only
    // as fresh as its last finished block.
    const double others = processSeconds() - processStart - message - audioCpu;

    // Each share is CPU seconds over wall seconds: 0.5 s on the message thread over 10 s prints
    // 5.00 %.
    std::cout << juce::String (100.0 * message / wall, 2) << " % of a core on the message thread, "
              << juce::String (100.0 * others / wall, 2) << " % on other threads but audio ("
              << juce::String (100.0 * audioCpu / wall, 2) << " % audio)\n";

    // The content is cleared before the editor is deleted, so the window keeps no pointer to a
    // deleted component.
    window.clearContentComponent();
    delete editor;
    return 0;
}
