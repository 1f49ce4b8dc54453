// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "containers/UIContainer.h"

#include <memory>
#include <string>
#include <vector>

/** The one place that maps the design's container type numbers to container classes and
    turns a control's parameter, caption, extra parameters, labels and values into that
    class's constructor arguments. The result is not yet wired: the caller sets its
    delegate and attaches it. Message thread. */
class ContainerBuilder
{
public:
    virtual ~ContainerBuilder() = default;

    /** The container types this builder makes. */
    enum Type
    {
        slider = 0,
        doubleSlider = 1,
        knob = 2,
        waveformKnob = 3,
        onOff = 4,
        onOffGroup = 5,
        bitFlagsGroup = 6,
        simpleButton = 7,
        xyControl = 8,
        timeStopXY = 9,
        xyMidi = 10,
        filter = 11,
        doubleFilter = 12,
        radio = 13,
        peakMeter = 14,
        led = 15,
        dropdownList = 16,
        multiOscilloscope = 17,
        granulizer = 18,
        stepSequencer = 19,
        curveSequencer = 20,
        waveshaper = 21,
        phaser = 22,
        mutableContainer = 23,
        adsr = 24,
        firefly = 25,
        wavetable = 26,
        tableWaveshaper = 27,
        simpleCurve = 28,
        compressor = 29,
        multibandCompressor = 30,
        doubleCompressor = 31,
        sampleView = 32,
    };

    /** A new container, or null for a type number it does not make. Slots of the wrong kind
        reach the container as null (a host parameter where one is needed, a display-only
        slot for meters, LEDs, activity and feedback). values are ARGB colours. */
    virtual std::unique_ptr<UIContainer> createContainer (ParameterBase* main, std::string caption, int type,
                                                          std::vector<ParameterBase*> extras,
                                                          std::vector<std::string> labels,
                                                          std::vector<juce::uint32> values);
};
