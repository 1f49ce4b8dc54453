// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/browser/PresetBrowser.h"
#include "views/Overlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The product's icon, name, version and a link to the maker's website. */
class AboutOverlay : public Overlay
{
public:
    AboutOverlay (const juce::XmlElement* iconSvg, juce::Image aboutIcon);
    ~AboutOverlay() override;

    void resized() override;

    juce::Component titleArea;
    std::unique_ptr<juce::Drawable> iconDrawable;
    juce::DrawableButton iconButton { {}, juce::DrawableButton::ImageStretched };
    juce::ImageComponent iconImage;
    juce::Label nameLabel;
    juce::Label versionLabel;
    juce::HyperlinkButton websiteLink;

    static constexpr const char* productName = "Dorvik Kalune";
    static constexpr const char* versionPrefix = "Version ";
    static constexpr const char* version = "1.2.2";
    static constexpr const char* websiteCaption = "dorvik.invalid";
    static constexpr const char* websiteAddress = "https://dorvik.invalid/";

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutOverlay)
};

/** Owns the header's overlays and keeps them in the order its show-one toggles walk:
    the About overlay, then the preset browser. The editor adds them to its window. */
class OverlaysManager
{
public:
    OverlaysManager (PresetBrowserDelegate* browserDelegate, const juce::XmlElement* iconSvg, juce::Image aboutIcon,
                     bool showsPackInfo, std::vector<juce::String> categories);
    virtual ~OverlaysManager();

    /** Makes the overlay the only visible one, or hides every overlay when it was visible. */
    void toggle (Overlay& overlay);

    std::unique_ptr<AboutOverlay> aboutOverlay;
    std::unique_ptr<PresetBrowser> presetBrowser;
    std::vector<Overlay*> overlays;

private:
    JUCE_DECLARE_NON_COPYABLE (OverlaysManager)
};
