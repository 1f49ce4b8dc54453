// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "containers/ParameterBinding.h"
#include "containers/UIContainer.h"
#include "containers/ViewGestureBracket.h"
#include "views/SampleView.h"

#include <array>

/** The sample view bound to eight parameters: reverse, display gain (dB), start, end and
    third cursor (percent), two mode values and the region's taper (percent). Dragged
    cursors write their parameters, each drag one undo step and one host gesture. The
    listener posts converted values into one fixed slot per role; the refresh applies them
    on the message thread. */
class SampleViewContainer : public UIContainer,
                            public SampleControlViewDelegate,
                            public juce::AudioProcessorValueTreeState::Listener
{
public:
    enum Role
    {
        reverse = 0,
        gain,
        start,
        end,
        third,
        modeA,
        modeB,
        taper,
        roleCount
    };

    SampleViewContainer (ParameterBase* display, std::vector<ParameterBase*> parameters, std::string caption);
    ~SampleViewContainer() override;

    /** The value a role's plain parameter value stands for in the view. */
    static float convert (int role, float plain) noexcept;

    void attachToState (juce::AudioProcessorValueTreeState& state) override;
    void parameterChanged (const juce::String& id, float value) override;
    void refresh() override;
    void resized() override;

    void firstCursorMoved (float position) override;
    void secondCursorMoved (float position) override;
    void thirdCursorMoved (float position) override;
    void cursorGestureChanged (int index, bool began) override;

    void updateThirdCursorVisibility();

    SampleView view { this };
    std::unique_ptr<juce::FileChooser> fileChooser;
    std::array<ParameterBase*, roleCount> parameters {};
    juce::RangedAudioParameter* startParameter = nullptr;
    juce::RangedAudioParameter* endParameter = nullptr;
    juce::RangedAudioParameter* thirdParameter = nullptr;
    int modeAValue = 0, modeBValue = 0;
    float taperValue = 0.0f;
    std::array<PendingValue, roleCount> pending;

private:
    void apply (int role, float value);
    void setGain (float factor);

    juce::AudioProcessorValueTreeState* state = nullptr;
    StateListenerRegistration listening { *this };
};
