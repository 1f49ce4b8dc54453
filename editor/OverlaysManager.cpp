// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/OverlaysManager.h"

#include "views/EmbeddedFont.h"
#include "views/LabelFont.h"

AboutOverlay::AboutOverlay (const juce::XmlElement* iconSvg, juce::Image aboutIcon)
    : websiteLink (websiteCaption, juce::URL (websiteAddress))
{
    opacity = 0.85f;
    iconImage.setImagePlacement (juce::RectanglePlacement (juce::RectanglePlacement::centred));

    // With an SVG the icon is the drawable button; otherwise the image component shows aboutIcon.
    // Only one of the two joins titleArea, though resized sets bounds on both.
    if (iconSvg != nullptr)
        iconDrawable = juce::Drawable::createFromSVG (*iconSvg);
    if (iconSvg != nullptr)
    {
        iconButton.setImages (iconDrawable.get());
        titleArea.addAndMakeVisible (iconButton);
    }
    else
    {
        iconImage.setImage (aboutIcon);
        titleArea.addAndMakeVisible (iconImage);
    }
    addAndMakeVisible (titleArea);
    titleArea.addAndMakeVisible (nameLabel);
    titleArea.addAndMakeVisible (versionLabel);
    addAndMakeVisible (websiteLink);

    nameLabel.setText (productName, juce::dontSendNotification);
    nameLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    nameLabel.setJustificationType (juce::Justification::centred);
    versionLabel.setText (juce::String (versionPrefix) + version, juce::dontSendNotification);
    versionLabel.setColour (juce::Label::textColourId, juce::Colour (0xff00b8f8));
    versionLabel.setJustificationType (juce::Justification::centred);
    websiteLink.setColour (juce::HyperlinkButton::textColourId, juce::Colour (0xff00b8f8));
}

AboutOverlay::~AboutOverlay() = default;

void AboutOverlay::resized()
{
    Overlay::resized();
    // For H = 500 and W = 800: titleArea is 800 by 250, s and q are 90, the icon sits at x 355,
    // the name at y 90 with height 62, the version at y 144 (8 px above the name's bottom) with
    // height 31, and the link at y 445 with height 55.
    const auto W = getWidth();
    const auto H = getHeight();
    titleArea.setBounds (0, 0, W, H / 2);

    const auto s = 0.18f * (float) H;
    const auto q = (int) s;
    const auto iconBounds = juce::Rectangle<int> ((int) ((float) (titleArea.getWidth() / 2) - 0.5f * s), 0, q, q);
    iconButton.setBounds (iconBounds);
    iconImage.setBounds (iconBounds);
    nameLabel.setBounds (0, q, W, (H / 2) / 4);
    versionLabel.setBounds (0, nameLabel.getBottom() - 8, W, (H / 2) / 8);

    // The whole link stays inside the overlay, so all of it takes clicks.
    const auto linkHeight = H / 9;
    websiteLink.setBounds (0, H - linkHeight, W, linkHeight);

    // The clamp keeps font heights above zero when the overlay has no height yet; H = 500 gives 36
    // for the light font and 49.5 for the bold name.
    const auto light = getEmbeddedFont().withHeight (juce::jlimit (0.1f, 10000.0f, 0.4f * s));
    setLabelFontIfChanged (versionLabel, light);
    websiteLink.setFont (light, true, juce::Justification::centred);
    setLabelFontIfChanged (nameLabel, getEmbeddedFont (EmbeddedFontWeight::bold).withHeight (juce::jlimit (0.1f, 10000.0f, 0.55f * s)));
}

//==============================================================================
OverlaysManager::OverlaysManager (PresetBrowserDelegate* browserDelegate, const juce::XmlElement* iconSvg,
                                  juce::Image aboutIcon, bool showsPackInfo, std::vector<juce::String> categories)
    : aboutOverlay (std::make_unique<AboutOverlay> (iconSvg, aboutIcon)),
      presetBrowser (std::make_unique<PresetBrowser> (std::move (categories), showsPackInfo))
{
    presetBrowser->delegate = browserDelegate;
    // Both overlays start hidden, and toggle shows at most one of them at a time.
    overlays = { aboutOverlay.get(), presetBrowser.get() };
    for (auto* o : overlays)
        o->setVisible (false);
}

OverlaysManager::~OverlaysManager()
{
    aboutOverlay.reset();
    presetBrowser.reset();
    overlays.clear();
}

void OverlaysManager::toggle (Overlay& overlay)
{
    // Visibility is read before the loop changes it. With About shown, toggling the browser hides
    // About and shows the browser; toggling the browser again hides both. An overlay missing from
    // the list is left as it is while every listed one hides.
    const auto show = ! overlay.isVisible();
    for (auto* o : overlays)
        o->setVisible (o == &overlay && show);
}
