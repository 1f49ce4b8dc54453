// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/OverlaysManager.h"
#include "views/HeaderLookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

class Preset;
class PresetDirectory;
class PresetManager;
class PresetObject;

/** What the header asks of the editor. */
class PluginHeaderDelegate
{
public:
    virtual ~PluginHeaderDelegate() = default;
    virtual void presetDirectorySelected (PresetDirectory* directory) = 0;
    virtual void presetSelected (Preset* preset) = 0;
    virtual void savePreset (Preset* preset) = 0;
    /** overwriteConfirmed: the user accepted replacing the user preset of that name. */
    virtual void savePresetAs (juce::String name, std::vector<juce::String> categories, bool overwriteConfirmed) = 0;
    virtual void deletePreset (Preset* preset) = 0;
    virtual void presetCategoriesChanged (std::vector<juce::String> categories) = 0;
    virtual void presetSearchTextChanged (juce::String text) = 0;
    virtual void favouritesChanged (PresetObject* item) = 0;
    virtual void randomiseParameters() = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    virtual void presetBrowserClosed() = 0;
};

/** The strip across the top of the editor: product icon and name, the preset bar,
    randomise, undo and redo, help and the maker's logo. It owns the overlays. */
class PluginHeader : public juce::Component, public PresetBrowserDelegate
{
public:
    PluginHeader (const juce::XmlElement* iconSvg, juce::Image headerIcon, juce::Image aboutIcon,
                  std::vector<juce::String> categories, bool showsPackInfo, std::string productIdentifier);
    ~PluginHeader() override;

    void resized() override;
    /** Once per editor tick: preset name, download progress, notice and newer version. */
    void update();
    void setPresetName (const juce::String& name);
    void setPresetList (std::vector<Preset*> presets);
    void toggleAboutOverlay();
    void togglePresetBrowser();
    void selectPreviousPreset();
    void selectNextPreset();
    void openUpdateWebPage();
    void openNoticeLink();
    void openMakerWebsite();

    void presetDirectorySelected (PresetDirectory* directory) override;
    void presetSelected (Preset* preset) override;
    void savePreset() override;
    void savePresetAs (juce::String name, std::vector<juce::String> categories, bool overwriteConfirmed) override;
    void deletePreset() override;
    void presetCategoriesChanged (std::vector<juce::String> categories) override;
    void presetSearchTextChanged (juce::String text) override;
    void favouritesChanged (PresetObject* item) override;

    /** The preset manager; also lets the browser ask whether a save-as name is taken. */
    void setPresetManager (PresetManager* manager);

    /** The running version against the latest one, number by number. */
    static bool isNewerThanRunning (const juce::String& latestVersion);
    static juce::Image createIconImage (const juce::Path& path, float size, float factor);

    std::unique_ptr<OverlaysManager> overlaysManager;
    PresetBrowser* presetBrowser = nullptr;
    juce::String noticeText;
    juce::String latestVersionText;
    PresetManager* presetManager = nullptr;
    PluginHeaderDelegate* headerDelegate = nullptr;

    juce::ImageButton appImageButton;
    juce::DrawableButton appIconButton { "APP", juce::DrawableButton::ImageStretched };
    juce::DrawableButton helpButton { "Help", juce::DrawableButton::ImageStretched };
    juce::DrawableButton logoButton { "Dorvik", juce::DrawableButton::ImageStretched };
    juce::TextButton appNameButton;
    juce::TextButton newVersionButton { "NEW VERSION AVAILABLE" };
    juce::ImageButton randomiseButton, undoButton, redoButton;
    AppNameButtonLookAndFeel appNameLookAndFeel;
    juce::Component presetBar;
    juce::TextButton presetNameButton;
    PresetButtonLookAndFeel buttonLookAndFeel;
    juce::ArrowButton previousPresetButton { "previous", 0.5f, juce::Colours::white };
    juce::ArrowButton nextPresetButton { "next", 0.0f, juce::Colours::white };
    std::vector<Preset*> presetList;
    juce::String lastSaveAsName;

    static constexpr const char* runningVersion = "1.2.2";
    static constexpr const char* updateAddress = "https://dorvik.invalid/update?product=";
    static constexpr const char* makerWebsite = "https://dorvik.invalid/";

private:
    std::string productIdentifier;
    std::unique_ptr<juce::Drawable> appIcon, helpIcon, logoIcon;
    /** The latest-version text last compared, so the comparison runs only when it changes. */
    juce::String comparedVersionText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginHeader)
};
