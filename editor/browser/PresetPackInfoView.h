// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "views/HeaderLookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PresetDirectory;
struct PackInfo;

/** A pack's download progress as a filled bar with its percentage. */
class StatusBar : public juce::Component
{
public:
    StatusBar() = default;

    void paint (juce::Graphics&) override;
    /** "DOWNLOADING ... 42%" or, before the first byte, "DOWNLOAD QUEUED ... ". */
    static juce::String statusText (float progress);

    float progress = 0.5f;
};

/** One preset directory: picture, name, preset count, description, web link and, while it
    downloads, its progress. */
class PresetPackInfoView : public juce::Component
{
public:
    PresetPackInfoView();
    ~PresetPackInfoView() override;

    void setDirectory (PresetDirectory* directory);
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Only https addresses may be opened from pack data; anything else gives an empty URL. */
    static juce::URL openableAddress (const juce::URL& address);

    juce::ImageComponent imageComponent;
    juce::Label nameLabel;
    juce::Label countLabel;
    juce::Label descriptionLabel;
    juce::TextButton actionButton;
    juce::ImageButton linkButton;
    StatusBar statusBar;
    PresetButtonLookAndFeel lookAndFeel;
    juce::URL webAddress;
    PackInfo* packInfo = nullptr;
    PresetDirectory* directory = nullptr;

    static constexpr const char* idleText = "PACK";
    static constexpr const char* requestedText = "DOWNLOAD REQUESTED";

private:
    PresetDirectory* pictureOf = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetPackInfoView)
};
