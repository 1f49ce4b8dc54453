// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "views/UIView.h"

#include <atomic>

/** One or two level bars drawn from the engine's display values of a meter slot.

    The engine writes the values on the audio thread; refreshFromDisplayValues copies
    them into levels on the message thread, and paint draws only levels. With the
    decibel scale a value u (the meter's level plus 100 dB, so 0 at silence and 100 at
    full scale) is drawn as min (max ((1 - (u - 20) / 80) * 1.5, 0), 1); topDown fills
    the complement of that from the bottom, which is how a level meter reads. */
class PeakMeterView : public UIView
{
public:
    PeakMeterView() = default;
    ~PeakMeterView() override = default;

    void paint (juce::Graphics& g) override;

    /** Message thread: copies changed display values (and a changed channel mode) into
        the levels; true when the view must be repainted. */
    bool refreshFromDisplayValues();

    /** The bar of one channel, in pixels, for the current options and levels. */
    juce::Rectangle<float> barBounds (int channel) const;
    /** The background column of one channel. */
    juce::Rectangle<float> columnBounds (int channel) const;
    /** The share of the bar's span a displayed value fills before topDown or bipolar. */
    float barProportion (float value) const noexcept;

    bool stereo = false;
    bool compact = true;
    bool bipolar = false;
    bool decibelScale = true;
    bool topDown = false;
    bool horizontal = false;
    bool pulsing = false;
    const std::atomic<float>* displayValues = nullptr;
    int displayValueCount = 1; ///< how many values displayValues holds
    float levels[2] = { -1.0f, -1.0f };
    bool lastStereo = false;
    int repaintCount = 0;

private:
    int channelCount() const noexcept { return stereo ? 2 : 1; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PeakMeterView)
};
