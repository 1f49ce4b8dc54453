// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/PluginHeader.h"

#include "presets/PresetManager.h"
#include "presets/UpdateCheck.h"
#include "views/IconPath.h"
#include "views/LayoutMetrics.h"

#include <algorithm>

namespace
{
// The help button's icon, parsed into a drawable each time a header is constructed.
constexpr const char* helpSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">
<circle cx="12" cy="12" r="9" fill="none" stroke="#ffffff" stroke-width="2"/>
<path d="M9 9.5 C9 7.5 10.5 6.5 12 6.5 C13.5 6.5 15 7.5 15 9.2 C15 11.5 12 11.5 12 14" fill="none" stroke="#ffffff" stroke-width="2" stroke-linecap="round"/>
<circle cx="12" cy="17" r="1" fill="#ffffff"/>
</svg>)";

// The maker's emblem: a ring round a stylised D.
constexpr const char* logoSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="177.79" height="177.79" viewBox="0 0 177.79 177.79">
<circle cx="88.895" cy="88.895" r="80" fill="none" stroke="#ffffff" stroke-width="10"/>
<path d="M62 48 L62 130 L92 130 C118 130 132 112 132 89 C132 66 118 48 92 48 Z" fill="none" stroke="#ffffff" stroke-width="12" stroke-linejoin="round"/>
</svg>)";

// Returns null when the text does not parse as XML. If parsing succeeds, the result is whatever
// juce::Drawable::createFromSVG yields.
std::unique_ptr<juce::Drawable> drawableFromSvg (const char* text)
{
    if (auto xml = juce::parseXML (juce::String (text)))
        return juce::Drawable::createFromSVG (*xml);
    return {};
}

// The same image serves as the normal, over and down image, at opacities 1.0, 0.9 and 0.6, so
// hovering and pressing dim the icon. The image is rescaled with the button and keeps its
// proportions.
void setIconImages (juce::ImageButton& button, const juce::Image& image, bool resizeToImage)
{
    button.setImages (resizeToImage, true, true, image, 1.0f, {}, image, 0.9f, {}, image, 0.6f, {});
}

// The text is trimmed first, so surrounding whitespace in downloaded text does not decide the
// check.
bool isHttps (const juce::String& text)
{
    return UpdateCheck::isNoticeLink (text.trim());
}
}

// Returns a transparent square of side size, truncated and at least 1, stroked in white. The
// stroke width scales with the side: size 100 and factor 1.5 give 100/30*1.5 = 5 px. An empty path
// yields a blank image. The path is drawn in image coordinates, so it must lie inside 0..size.
juce::Image PluginHeader::createIconImage (const juce::Path& path, float size, float factor)
{
    const auto side = juce::jmax (1, (int) size);
    juce::Image image (juce::Image::ARGB, side, side, true, juce::NativeImageType());
    if (! path.isEmpty())
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.strokePath (path, juce::PathStrokeType (size / 30.0f * factor, juce::PathStrokeType::mitered,
                                                  juce::PathStrokeType::butt));
    }
    return image;
}

// latestVersion is trimmed before UpdateCheck::isNewerVersion compares it with runningVersion.
bool PluginHeader::isNewerThanRunning (const juce::String& latestVersion)
{
    return UpdateCheck::isNewerVersion (latestVersion.trim(), runningVersion);
}

// presetBrowser is read from overlaysManager inside the initialiser list, so overlaysManager must
// be initialised first.
PluginHeader::PluginHeader (const juce::XmlElement* iconSvg, juce::Image headerIcon, juce::Image aboutIcon,
                            std::vector<juce::String> categories, bool showsPackInfo, std::string identifier)
    : overlaysManager (std::make_unique<OverlaysManager> (this, iconSvg, aboutIcon, showsPackInfo, categories)),
      presetBrowser (overlaysManager->presetBrowser.get()),
      productIdentifier (std::move (identifier))
{
    helpIcon = drawableFromSvg (helpSvg);
    logoIcon = drawableFromSvg (logoSvg);
    helpButton.setImages (helpIcon.get());
    logoButton.setImages (logoIcon.get());

    // Only one of the two icon buttons is added as a child: the drawable button when the design
    // gives an SVG, otherwise the raster image button. resized() still positions both.
    if (iconSvg != nullptr)
    {
        appIcon = juce::Drawable::createFromSVG (*iconSvg);
        appIconButton.setImages (appIcon.get());
        addAndMakeVisible (appIconButton);
    }
    else
    {
        setIconImages (appImageButton, headerIcon, false);
        addAndMakeVisible (appImageButton);
    }

    DicePath dice;
    UndoPath undoPath;
    const auto undoShape = undoPath.createPath (0.0f, 0.0f, 100.0f, 100.0f);
    auto redoShape = undoShape;
    // The matrix maps x to 100 - x and leaves y alone, mirroring the undo arrow inside the same
    // 0..100 box. For example, a point at x = 20 lands at x = 80.
    redoShape.applyTransform (juce::AffineTransform (-1.0f, 0.0f, 100.0f, 0.0f, 1.0f, 0.0f));
    // Icons are rendered at 100 px from paths built in a 100-unit box, then scaled by their
    // buttons.
    setIconImages (randomiseButton, createIconImage (dice.createPath (0.0f, 0.0f, 100.0f, 100.0f), 100.0f, 1.0f), true);
    setIconImages (undoButton, createIconImage (undoShape, 100.0f, 1.5f), true);
    setIconImages (redoButton, createIconImage (redoShape, 100.0f, 1.5f), true);

    for (auto* c : std::initializer_list<juce::Component*> { &appNameButton, &helpButton, &logoButton, &newVersionButton,
                                                             &randomiseButton, &undoButton, &redoButton })
        addAndMakeVisible (c);
    // The help and new-version buttons stay hidden until update() finds a notice link or a newer
    // version.
    helpButton.setVisible (false);
    newVersionButton.setVisible (false);
    undoButton.setEnabled (false);
    redoButton.setEnabled (false);
    addAndMakeVisible (presetBar);
    presetBar.addAndMakeVisible (previousPresetButton);
    presetBar.addAndMakeVisible (presetNameButton);
    presetBar.addAndMakeVisible (nextPresetButton);

    // Sets a button's look-and-feel and its fill, on-text and on colours. The destructor detaches
    // each look-and-feel given here.
    auto colours = [] (juce::TextButton& b, juce::LookAndFeel& lf, juce::uint32 fill, juce::uint32 textOn, juce::uint32 on) {
        b.setLookAndFeel (&lf);
        b.setColour (juce::TextButton::buttonColourId, juce::Colour (fill));
        b.setColour (juce::TextButton::textColourOnId, juce::Colour (textOn));
        b.setColour (juce::TextButton::buttonOnColourId, juce::Colour (on));
    };
    colours (appNameButton, appNameLookAndFeel, 0x00000000, 0x00000000, 0xff1d1d1d);
    colours (newVersionButton, buttonLookAndFeel, 0xffff6759, 0xffff6759, 0xff1d1d1d);
    colours (presetNameButton, buttonLookAndFeel, 0xff1d1d1d, 0xff808080, 0xff1d1d1d);

    appIconButton.onClick = [this] { toggleAboutOverlay(); };
    appImageButton.onClick = [this] { toggleAboutOverlay(); };
    appNameButton.onClick = [this] { toggleAboutOverlay(); };
    presetNameButton.onClick = [this] { togglePresetBrowser(); };
    previousPresetButton.onClick = [this] { selectPreviousPreset(); };
    nextPresetButton.onClick = [this] { selectNextPreset(); };
    // While no delegate is set, clicks on randomise, undo and redo do nothing.
    randomiseButton.onClick = [this] {
        if (headerDelegate != nullptr)
            headerDelegate->randomiseParameters();
    };
    undoButton.onClick = [this] {
        if (headerDelegate != nullptr)
            headerDelegate->undo();
    };
    redoButton.onClick = [this] {
        if (headerDelegate != nullptr)
            headerDelegate->redo();
    };
    newVersionButton.onClick = [this] { openUpdateWebPage(); };
    logoButton.onClick = [this] { openMakerWebsite(); };
}

// Clears the look-and-feel pointers of the three buttons that received one, so no button keeps a
// pointer to a look-and-feel member after it is gone.
PluginHeader::~PluginHeader()
{
    presetNameButton.setLookAndFeel (nullptr);
    appNameButton.setLookAndFeel (nullptr);
    newVersionButton.setLookAndFeel (nullptr);
}

void PluginHeader::setPresetManager (PresetManager* manager)
{
    presetManager = manager;
    // The lambda captures this and reads presetManager on every call, so a later call here,
    // including with null, takes effect. Without a manager it answers false.
    presetBrowser->userPresetExists = [this] (const juce::String& name) { return presetManager != nullptr && presetManager->userPresetExists (name); };
}

// Margins come from half the thick line thickness, p: v = (int) 2p vertically and m = (int) p
// horizontally. For example, thickness 4, width 800 and height 40 give p 2, v 4, m 2, iw 796, ih
// 32 and square side s 32.
void PluginHeader::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto p = getThickLineThickness (this) / 2.0f;
    const auto v = (int) (2.0f * p);
    const auto m = (int) p;
    const auto iw = juce::jmax (W - 2.0f * (float) m, 0.0f);
    const auto ih = juce::jmax (H - 2.0f * (float) v, 0.0f);
    const auto s = (int) ih;

    // The app icon is an s-by-s square placed 2p + m from the left.
    const auto iconBounds = juce::Rectangle<int> ((int) (2.0f * p + (float) m), v, s, s);
    appImageButton.setBounds (iconBounds);
    appIconButton.setBounds (iconBounds);

    const auto h = (int) (0.5f * ih);
    // The help button is half the inner height, centred vertically, and sits one inner height
    // further left than the logo.
    helpButton.setBounds ((int) (iw - 2.0f * ih - (float) m), (int) ((ih - 0.5f * ih) * 0.5f + (float) v), h, h);
    logoButton.setBounds ((int) (iw - ih - (float) m), v, s, s);

    // The preset bar is a quarter of the inner width, centred. In the example, c = 199 and x0 =
    // (int) (298.5 + 2) = 300.
    const auto c = (int) (0.25f * iw);
    const auto x0 = (int) ((iw - (float) c) * 0.5f + (float) m);
    presetBar.setBounds (x0, v, c, s);
    // The arrows are 0.6 s square, with a = 19 in the example, and vertically centred at t.
    const auto a = (int) (0.6f * (float) s);
    const auto t = v + (s - a) / 2;
    previousPresetButton.setBounds (0, t, a, a);
    nextPresetButton.setBounds (c - a, t, a, a);
    // The name button fills the gap between the arrows, leaving 2 px after the left arrow and 4 px
    // before the right one.
    presetNameButton.setBounds (juce::Rectangle<int>::leftTopRightBottom (previousPresetButton.getRight() + 2, 0,
                                                                          nextPresetButton.getX() - 4, s));

    // The app name runs from 4 px past the icon to 4 px before the preset bar. The new-version
    // button shares those bounds, so it covers the name once shown.
    const auto nameX = (int) (2.0f * p + (float) m + ih + 4.0f);
    appNameButton.setBounds (nameX, v, x0 - nameX - 4, s);
    newVersionButton.setBounds (appNameButton.getBounds());

    // Randomise sits a gap of a after the preset bar, undo another a after it, and redo directly
    // after undo.
    randomiseButton.setBounds (x0 + c + a, v, s, s);
    undoButton.setBounds (randomiseButton.getRight() + a, v, s, s);
    redoButton.setBounds (undoButton.getRight(), v, s, s);
}

void PluginHeader::update()
{
    // exchange(false) consumes the change flag, so the name is reset once per change rather than
    // on every call.
    if (presetManager != nullptr && presetManager->currentPresetChanged.exchange (false))
        if (auto* current = presetManager->currentPreset)
            setPresetName (current->name);

    auto& packView = presetBrowser->packInfoView;
    if (packView.packInfo != nullptr)
    {
        const auto progress = packView.packInfo->downloadProgress.load();
        // The status bar is repainted only when the download progress actually changed.
        if (progress != packView.statusBar.progress)
        {
            packView.statusBar.progress = progress;
            packView.statusBar.repaint();
        }
    }

    // The help button's visibility marks the notice as handled. Once the button is shown, the
    // notice is not checked again.
    if (noticeText.isNotEmpty() && ! helpButton.isVisible() && isHttps (noticeText))
    {
        helpButton.setVisible (true);
        helpButton.onClick = [this] { openNoticeLink(); };
    }

    // comparedVersionText ensures each distinct version text is compared only once, not on every
    // call, while the button is still hidden.
    if (latestVersionText.isNotEmpty() && ! newVersionButton.isVisible() && latestVersionText != comparedVersionText)
    {
        comparedVersionText = latestVersionText;
        if (isNewerThanRunning (latestVersionText))
            newVersionButton.setVisible (true);
    }
}

void PluginHeader::setPresetName (const juce::String& name)
{
    const auto modified = presetManager != nullptr && presetManager->presetModified.load();
    // A modified preset shows a leading asterisk, so "Bass" becomes "*Bass".
    presetNameButton.setButtonText (modified ? "*" + name : name);
}

void PluginHeader::setPresetList (std::vector<Preset*> presets)
{
    // The browser receives a copy before the list is moved into presetList; doing it the other way
    // round would hand the browser a moved-from vector.
    presetBrowser->setPresets (presets);
    presetList = std::move (presets);
}

void PluginHeader::toggleAboutOverlay()
{
    overlaysManager->toggle (*overlaysManager->aboutOverlay);
}

void PluginHeader::togglePresetBrowser()
{
    overlaysManager->toggle (*presetBrowser);
    // The delegate hears only about closing: it is notified when the toggle left the browser
    // hidden.
    if (! presetBrowser->isVisible() && headerDelegate != nullptr)
        headerDelegate->presetBrowserClosed();
}

void PluginHeader::selectPreviousPreset()
{
    const auto n = presetBrowser->presetModel.getNumRows();
    const auto i = presetManager != nullptr ? presetBrowser->presetModel.indexOfPreset (presetManager->selectedPreset) : -1;
    // Moving back wraps round. With n = 5, i = 3 gives row 2, while i = 0 or an unfound -1 gives
    // 4. With no rows the result is -1.
    const auto row = (i - 1 >= 0 && i - 1 < n) ? i - 1 : n - 1;
    presetBrowser->selectPresetRow (row);
}

void PluginHeader::selectNextPreset()
{
    const auto n = presetBrowser->presetModel.getNumRows();
    const auto i = presetManager != nullptr ? presetBrowser->presetModel.indexOfPreset (presetManager->selectedPreset) : -1;
    // With n = 5, i = 4 wraps to row 0, and an unfound -1 gives 0. With no rows the result is 0.
    const auto row = i + 1 < n ? i + 1 : 0;
    presetBrowser->selectPresetRow (row);
}

void PluginHeader::openUpdateWebPage()
{
    // The page address is updateAddress with productIdentifier appended.
    juce::URL (juce::String (updateAddress) + juce::String (productIdentifier)).launchInDefaultBrowser();
}

void PluginHeader::openNoticeLink()
{
    // The notice is downloaded text: open it only as an https address.
    if (isHttps (noticeText))
        juce::URL (noticeText.trim()).launchInDefaultBrowser();
}

void PluginHeader::openMakerWebsite()
{
    juce::URL (makerWebsite).launchInDefaultBrowser();
}

//==============================================================================
void PluginHeader::presetDirectorySelected (PresetDirectory* directory)
{
    if (headerDelegate == nullptr)
        return;
    headerDelegate->presetDirectorySelected (directory);
    // After the delegate switches directory, the selected preset is marked current in the browser
    // only if the new list holds a preset with the same name. Presets are matched by name, not by
    // pointer.
    if (presetManager == nullptr || presetManager->selectedPreset == nullptr)
        return;
    auto* selected = presetManager->selectedPreset;
    const auto listed = std::any_of (presetList.begin(), presetList.end(),
                                     [selected] (const Preset* p) { return p != nullptr && p->name == selected->name; });
    if (listed)
        presetBrowser->setCurrentPreset (selected);
}

void PluginHeader::presetSelected (Preset* preset)
{
    if (headerDelegate != nullptr)
        headerDelegate->presetSelected (preset);
}

void PluginHeader::savePreset()
{
    if (headerDelegate == nullptr)
        return;
    // With a current preset it is saved in place. Otherwise the save becomes a save-as under the
    // last save-as name and the manager's selected categories, with no overwrite confirmed.
    if (presetManager != nullptr && presetManager->currentPreset != nullptr)
        headerDelegate->savePreset (presetManager->currentPreset);
    else
        headerDelegate->savePresetAs (lastSaveAsName,
                                      presetManager != nullptr ? presetManager->selectedCategories : std::vector<juce::String>(),
                                      false);
}

void PluginHeader::savePresetAs (juce::String name, std::vector<juce::String> categories, bool overwriteConfirmed)
{
    if (headerDelegate == nullptr)
        return;
    // The name is remembered even if saving later fails, so a plain save can reuse it.
    lastSaveAsName = name;
    headerDelegate->savePresetAs (name, std::move (categories), overwriteConfirmed);
}

void PluginHeader::deletePreset()
{
    // Nothing is deleted unless a delegate, a manager and a current preset are all present.
    if (headerDelegate != nullptr && presetManager != nullptr && presetManager->currentPreset != nullptr)
        headerDelegate->deletePreset (presetManager->currentPreset);
}

void PluginHeader::presetCategoriesChanged (std::vector<juce::String> categories)
{
    if (headerDelegate != nullptr)
        headerDelegate->presetCategoriesChanged (std::move (categories));
}

void PluginHeader::presetSearchTextChanged (juce::String text)
{
    if (headerDelegate != nullptr)
        headerDelegate->presetSearchTextChanged (std::move (text));
}

void PluginHeader::favouritesChanged (PresetObject* item)
{
    if (headerDelegate != nullptr)
        headerDelegate->favouritesChanged (item);
}
