// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/browser/PresetPackInfoView.h"

#include "presets/PresetDirectory.h"
#include "views/EmbeddedFont.h"
#include "views/LabelFont.h"
#include "views/IconPath.h"
#include "views/LayoutMetrics.h"

#include <algorithm>
#include <cmath>

namespace
{
// The accent colours the progress fill, the preset count, the link icon and the action button; the
// green replaces it on the button only for download status 2.
constexpr juce::uint32 accent = 0xff00b8f8;
constexpr juce::uint32 green = 0xff54bd61;

// Draws the link button's 40-pixel picture: a translucent dark rounded square with the web icon
// stroked over it in the accent; an empty icon path leaves only the square.
juce::Image makeLinkPicture()
{
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (image);
    g.setColour (juce::Colour (0xff1d1d1d).withAlpha ((juce::uint8) 0xE6));
    g.fillRoundedRectangle (0.0f, 0.0f, 40.0f, 40.0f, 8.0f);
    WebUrlPath icon;
    const auto path = icon.createPath (0.0f, 0.0f, 40.0f, 40.0f);
    if (! path.isEmpty())
    {
        g.setColour (juce::Colour (accent));
        g.strokePath (path, juce::PathStrokeType (2.857143f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }
    return image;
}

}

//==============================================================================
juce::String StatusBar::statusText (float progress)
{
    // Any progress above zero counts as started: 0.425 rounds to 43 and reads "DOWNLOADING ...
    // 43%"; zero or less reads as queued.
    if (progress > 0.0f)
        return "DOWNLOADING ... " + juce::String ((int) std::round (progress * 100.0f)) + "%";
    return "DOWNLOAD QUEUED ... ";
}

void StatusBar::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    g.setColour (juce::Colour (accent));
    // The fill is clamped to the bar, so a progress below 0 or above 1 draws an empty or a full
    // bar.
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w * juce::jlimit (0.0f, 1.0f, progress), h));
    g.setColour (juce::Colours::white);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, w, h), getThinLineThickness (this));
    g.setFont (getEmbeddedFont (EmbeddedFontWeight::regular));
    // The text sits centred in the middle half of the width and is cut with an ellipsis when it
    // does not fit.
    g.drawText (statusText (progress), juce::Rectangle<float> (0.25f * w, 0.0f, 0.5f * w, h),
                juce::Justification::centred, true);
}

//==============================================================================
PresetPackInfoView::PresetPackInfoView() : actionButton (idleText)
{
    imageComponent.setImagePlacement (juce::RectanglePlacement (juce::RectanglePlacement::centred));
    nameLabel.setJustificationType (juce::Justification::centred);
    // A long pack name is squeezed down to a tenth of its width before the label shortens it.
    nameLabel.setMinimumHorizontalScale (0.1f);
    countLabel.setJustificationType (juce::Justification::centred);
    countLabel.setColour (juce::Label::textColourId, juce::Colour (accent));
    descriptionLabel.setJustificationType (juce::Justification (64));

    // The button starts in the accent; setDirectory recolours it for each directory.
    actionButton.setLookAndFeel (&lookAndFeel);
    actionButton.setColour (juce::TextButton::buttonColourId, juce::Colour (accent));
    actionButton.setColour (juce::TextButton::textColourOnId, juce::Colour (accent));
    actionButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (accent).brighter (0.4f));

    const auto picture = makeLinkPicture();
    // One picture serves every state, drawn at full opacity normally, 0.7 under the mouse and 0.4
    // while pressed.
    linkButton.setImages (true, true, true, picture, 1.0f, {}, picture, 0.7f, {}, picture, 0.4f, {});
    linkButton.setLookAndFeel (&lookAndFeel);
    // The address is checked again when clicked, so only an https address with a domain reaches
    // the browser.
    linkButton.onClick = [this] {
        const auto address = openableAddress (webAddress);
        if (! address.isEmpty())
            address.launchInDefaultBrowser();
    };

    for (auto* c : std::initializer_list<juce::Component*> { &nameLabel, &countLabel, &descriptionLabel, &actionButton,
                                                             &statusBar, &imageComponent, &linkButton })
        addAndMakeVisible (c);
    // Both stay hidden until setDirectory finds a download under way or an openable link.
    statusBar.setVisible (false);
    linkButton.setVisible (false);
}

PresetPackInfoView::~PresetPackInfoView()
{
    // The look-and-feel member is declared after the buttons and so is destroyed before them;
    // detaching it here keeps them from pointing at it afterwards.
    actionButton.setLookAndFeel (nullptr);
    linkButton.setLookAndFeel (nullptr);
}

juce::URL PresetPackInfoView::openableAddress (const juce::URL& address)
{
    // Pack descriptions come from downloaded files: a link that is not https could start
    // another program through the desktop's URL handlers.
    const auto text = address.toString (true);
    // The scheme test ignores case, and an address with no domain is refused too.
    if (! text.startsWithIgnoreCase ("https://") || address.getDomain().isEmpty())
        return {};
    return address;
}

void PresetPackInfoView::setDirectory (PresetDirectory* newDirectory)
{
    directory = newDirectory;
    if (directory == nullptr)
    {
        // With no directory the labels, picture and buttons keep what the last directory set.
        packInfo = nullptr;
        return;
    }
    packInfo = &directory->packInfo;

    // The list belongs to the preset manager: count, never edit.
    const auto count = std::count_if (directory->presets.begin(), directory->presets.end(),
                                      [] (const Preset* p) { return p != nullptr; });

    // The image is decoded only when the directory changes; setting the same directory again keeps
    // the decoded picture.
    if (pictureOf != directory)
    {
        pictureOf = directory;
        const auto& data = directory->imageData;
        imageComponent.setImage (data.isEmpty() ? juce::Image()
                                                : juce::ImageFileFormat::loadFrom (data.getData(), data.getSize()));
    }
    // Missing or undecodable image data gives an invalid image, and the picture is then hidden.
    imageComponent.setVisible (imageComponent.getImage().isValid());

    nameLabel.setText (packInfo->packName, juce::dontSendNotification);
    descriptionLabel.setText (packInfo->description, juce::dontSendNotification);
    // A directory with no presets shows no count rather than "0 presets".
    countLabel.setText (count > 0 ? juce::String ((int) count) + " presets" : juce::String(), juce::dontSendNotification);
    statusBar.setVisible (false);

    auto colour = juce::Colour (accent);
    // Status 0 and 3 hide the button; 2 disables it, turns it green and shows either the progress
    // bar in its place or the requested text; any other value keeps its visibility, text and
    // enabled state but restores the accent.
    switch (packInfo->downloadStatus)
    {
        case 0:
        case 3:
            actionButton.setVisible (false);
            break;
        case 2:
            actionButton.setEnabled (false);
            colour = juce::Colour (green);
            if (! packInfo->packageURL.isEmpty())
            {
                actionButton.setVisible (false);
                statusBar.setVisible (true);
            }
            else
            {
                actionButton.setButtonText (requestedText);
                actionButton.setVisible (true);
            }
            break;
        default:
            break;
    }
    // Set for every status, so the green of an earlier directory goes back to the accent.
    actionButton.setColour (juce::TextButton::buttonColourId, colour);
    actionButton.setColour (juce::TextButton::textColourOnId, colour);
    actionButton.setColour (juce::TextButton::buttonOnColourId, colour.brighter (0.4f));

    const auto address = openableAddress (packInfo->webURL);
    if (! address.isEmpty())
        webAddress = address;
    // Without an openable link the button is hidden and webAddress keeps its earlier value.
    linkButton.setVisible (! address.isEmpty());
}

void PresetPackInfoView::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff1d1d1d));
    // The corner radius is 1.5% of the height.
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 0.015f * (float) getHeight());
}

void PresetPackInfoView::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    // For a 300 by 400 view: p = P = 15, IH = 384, IW = 270, e = 91.8, q = 38.4, m = 23.04 and l =
    // 40.
    const auto p = 0.05f * W;
    const auto P = (float) (int) p;
    const auto IH = (float) (int) (H - p - 1.0f);
    const auto IW = (float) (int) (W - 2.0f * p);
    const auto e = 0.34f * IW;
    const auto q = 0.1f * IH;
    const auto m = 0.06f * IH;
    const auto l = 0.1f * H;

    const auto font = getEmbeddedFont();
    // Font heights follow l, 36 and 24 in the example; the lower limit keeps a usable height while
    // the view has no size.
    setLabelFontIfChanged (nameLabel, font.withHeight (juce::jlimit (0.1f, 10000.0f, 0.9f * l)));
    setLabelFontIfChanged (countLabel, font.withHeight (juce::jlimit (0.1f, 10000.0f, 0.6f * l)));
    setLabelFontIfChanged (descriptionLabel, font.withHeight (juce::jlimit (0.1f, 10000.0f, 0.6f * l)));

    // The picture is 92% of e, inset by 4% of e on both axes: 84 pixels at 18,18 in the example.
    const auto imageSide = (int) (e - 0.08f * e);
    imageComponent.setBounds ((int) (P + 0.04f * e), (int) (P + 0.04f * e), imageSide, imageSide);
    // The link button sits in the bottom-right corner of the picture's square: 15 pixels at 86,86
    // in the example.
    const auto linkSide = (int) (0.22f * e - 1.2f * 0.04f * e);
    linkButton.setBounds ((int) (P + e - 0.22f * e), (int) (P + e - 0.22f * e), linkSide, linkSide);
    // Name and count share the strip right of the picture; the count takes its bottom l (y 66 in
    // the example) and so overlaps the name's lower part.
    nameLabel.setBounds ((int) (P + e), (int) P, (int) (IW - e), (int) e);
    countLabel.setBounds ((int) (P + e), (int) (P + e - l), (int) (IW - e), (int) l);
    // The description spans the full inner width from below the picture to the button: 230 pixels
    // high in the example.
    descriptionLabel.setBounds ((int) P, (int) (P + e), (int) IW, (int) (IH - e - q - m));
    // The button is q high and ends m above the inner area's bottom: y 337, height 38 in the
    // example.
    actionButton.setBounds ((int) P, (int) (P + IH - q - m), (int) IW, (int) q);
    // The progress bar takes exactly the button's place; setDirectory shows only one of the two at
    // a time.
    statusBar.setBounds (actionButton.getBounds());
}
