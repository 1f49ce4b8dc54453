// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/PerformanceView.h"

// The keys and both wheels report to the delegates given here; the view does not own them.
PerformanceView::PerformanceView (KeyboardKeyDelegate* keyDelegate, WheelViewDelegate* wheelDelegate)
    : keyboard (std::make_unique<KeyboardView> (keyDelegate)),
      pitchWheel (std::make_unique<WheelView> (wheelDelegate, WheelView::pitchWheel)),
      modulationWheel (std::make_unique<WheelView> (wheelDelegate, WheelView::modulationWheel))
{
    addAndMakeVisible (*keyboard);
    addAndMakeVisible (*pitchWheel);
    addAndMakeVisible (*modulationWheel);
}

PerformanceView::~PerformanceView()
{
    // The keyboard goes last, and each key it destroys while held reports a release to the key
    // delegate, so that delegate must still exist at this point.
    modulationWheel.reset();
    pitchWheel.reset();
    keyboard.reset();
}

void PerformanceView::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto m = margin;

    // The wheel slot is 2% of the width. At width 1500 and margin 2, the pitch wheel is at x 2
    // with width 26, the modulation wheel at x 32, and the keyboard at x 62 with width 1436; all
    // are height − 6 tall, starting at y 4.
    wheelWidth = (int) ((float) width * 0.02f);
    const auto w = wheelWidth;
    pitchWheel->setBounds (m, 2 * m, w - 2 * m, height - 3 * m);
    modulationWheel->setBounds (w + m, 2 * m, w - 2 * m, height - 3 * m);
    keyboard->setBounds (m + 2 * w, 2 * m, width - 2 * (w + m), height - 3 * m);
}

void PerformanceView::refresh()
{
    // Keys repaint first, then each wheel takes its pending value.
    keyboard->repaintMarkedKeys();
    pitchWheel->refresh();
    modulationWheel->refresh();
}

void PerformanceView::markNote (int note, bool fromOutput, bool on) noexcept
{
    // The note is checked here as well as in getKey, so the audio thread never indexes past the
    // keys.
    if (note < 0 || (float) note >= keyboard->keyCount)
        return;

    if (auto* key = keyboard->getKey (note))
    {
        (fromOutput ? key->outputNote : key->inputNote).store (on, std::memory_order_relaxed);
        // The release store is made after the mark, so repaintMarkedKeys, acquiring the flag, sees
        // the mark.
        key->needsRepaint.store (true, std::memory_order_release);
    }
}

void PerformanceView::noteOn (int note, bool fromOutput)
{
    markNote (note, fromOutput, true);
}

void PerformanceView::noteOff (int note, bool fromOutput)
{
    markNote (note, fromOutput, false);
}

void PerformanceView::pitchWheelMoved (float value)
{
    // Only the value is stored here on the audio thread; the wheel takes it in refresh on the
    // message thread.
    pitchWheel->setPendingValue (value);
}

void PerformanceView::modWheelMoved (float value)
{
    modulationWheel->setPendingValue (value);
}
