// The preset browser, its dialogs, the pack view, the header and the About overlay.
#include "Gallery.h"

#include "editor/OverlaysManager.h"
#include "editor/PluginHeader.h"
#include "editor/browser/PresetBrowser.h"
#include "presets/PresetDirectory.h"

namespace
{
const std::vector<juce::String> categories { "Tune", "Double", "Harmonize", "Morph", "Utility", "Sequence", "MIDI", "MPE" };

/** Owns a small library, as the preset manager would, beside the component that shows it. */
template <typename Shown>
struct WithLibrary : juce::Component
{
    template <typename... Args>
    explicit WithLibrary (Args&&... args) : shown (std::forward<Args> (args)...)
    {
        for (auto* d : { &all, &user, &favourites, &vocals, &choirs })
            directories.push_back (d);
        struct Spec
        {
            const char* name;
            PresetDirectory* dir;
            bool favourite;
            std::vector<juce::String> cats;
        };
        for (auto& s : std::vector<Spec> { { "CHIPMUNK", &vocals, false, { "morph" } },
                                           { "GOSPEL STACK", &choirs, true, { "harmonize" } },
                                           { "HARD TUNE", &vocals, false, { "tune" } },
                                           { "MY LEAD", &user, true, { "tune", "double" } },
                                           { "OCTAVE DOUBLE", &vocals, false, { "double" } },
                                           { "THIRDS ABOVE", &choirs, false, { "harmonize" } },
                                           { "WIDE DOUBLE", &vocals, false, { "double" } } })
        {
            presets.push_back (std::make_unique<Preset> (s.name, s.dir, std::vector<juce::String> { "ALL" }, s.cats));
            presets.back()->favourite = s.favourite;
            if (s.dir == &user)
                presets.back()->source = PresetSource::User;
            list.push_back (presets.back().get());
        }
        addAndMakeVisible (shown);
    }
    void resized() override { shown.setBounds (getLocalBounds()); }

    PresetDirectory all { DirectoryType::All, {} };
    PresetDirectory user { DirectoryType::User, {} };
    PresetDirectory favourites { DirectoryType::Favourites, {} };
    PresetDirectory vocals { DirectoryType::Pack, "VOCAL TOOLS" };
    PresetDirectory choirs { DirectoryType::Pack, "CHOIRS" };
    std::vector<PresetDirectory*> directories;
    std::vector<std::unique_ptr<Preset>> presets;
    std::vector<Preset*> list;
    Shown shown;
};

using BrowserWithLibrary = WithLibrary<PresetBrowser>;

gallery::Entry browser (juce::String name, std::function<void (BrowserWithLibrary&)> setUp)
{
    return { name, 1500, 470,
             [] (gallery::Context&) {
                 auto b = std::make_unique<BrowserWithLibrary> (categories, false);
                 b->shown.setDirectories (b->directories);
                 b->shown.setPresets (b->list);
                 b->shown.setVisible (true);
                 return b;
             },
             [setUp] (juce::Component& c) { setUp (static_cast<BrowserWithLibrary&> (c)); },
             juce::Colour (0xff1d1d1d) };
}

gallery::Entry dialog (juce::String name, std::function<void (PresetBrowser&)> setUp)
{
    return browser (name, [setUp] (BrowserWithLibrary& b) { setUp (b.shown); });
}

using PackWithLibrary = WithLibrary<PresetPackInfoView>;

gallery::Entry pack (juce::String name, int status, float progress, bool package)
{
    return { name, 420, 470,
             [] (gallery::Context&) { return std::make_unique<PackWithLibrary>(); },
             [status, progress, package] (juce::Component& c) {
                 auto& p = static_cast<PackWithLibrary&> (c);
                 auto& info = p.vocals.packInfo;
                 info.packName = "VOCAL TOOLS";
                 info.description = "Tuning, doubling and character presets for lead vocals, made for quick starts on a session.";
                 info.webURL = juce::URL ("https://dorvik.invalid/packs/vocal-tools");
                 info.downloadStatus = status;
                 if (package)
                     info.packageURL = juce::URL ("https://dorvik.invalid/packs/vocal-tools.zip");
                 info.downloadProgress = progress;
                 p.vocals.presets = { p.list[0], p.list[2], p.list[4] };
                 p.shown.setDirectory (&p.vocals);
                 p.shown.statusBar.progress = progress;
             } };
}

struct HeaderView : juce::Component
{
    HeaderView() : header (nullptr, {}, {}, categories, false, "dvrkkalune") { addAndMakeVisible (header); }
    void resized() override { header.setBounds (getLocalBounds()); }
    PluginHeader header;
};

gallery::Entry header (juce::String name, std::function<void (PluginHeader&)> setUp)
{
    return { name, 1500, 50, [] (gallery::Context&) { return std::make_unique<HeaderView>(); },
             [setUp] (juce::Component& c) { setUp (static_cast<HeaderView&> (c).header); } };
}

gallery::Registrar browserViews { "preset browser", {
                                                        browser ("directories and presets", [] (BrowserWithLibrary&) {}),
                                                        browser ("selection, categories, favourites", [] (BrowserWithLibrary& b) {
                                                            b.shown.setCurrentPreset (b.list[3]);
                                                            b.shown.categoriesSelector.setSelectedCategories ({ "tune", "double" });
                                                            b.shown.directoryList.selectRow (0);
                                                        }),
                                                        browser ("search text", [] (BrowserWithLibrary& b) { b.shown.searchField.setText ("DOUBLE", false); }),
                                                        dialog ("confirm delete", [] (PresetBrowser& b) {
                                                            b.confirmDialog.setMode (ConfirmDialog::deleteMode);
                                                            b.confirmDialog.setVisible (true);
                                                        }),
                                                        dialog ("confirm overwrite", [] (PresetBrowser& b) {
                                                            b.confirmDialog.setMode (ConfirmDialog::overwriteMode);
                                                            b.confirmDialog.setVisible (true);
                                                        }),
                                                        dialog ("save as, empty", [] (PresetBrowser& b) { b.saveAsDialog.setVisible (true); }),
                                                        dialog ("save as, named", [] (PresetBrowser& b) {
                                                            b.saveAsDialog.nameField.setText ("My Lead", false);
                                                            b.saveAsDialog.updateSaveButton();
                                                            b.saveAsDialog.categoriesSelector.setSelectedCategories ({ "tune" });
                                                            b.saveAsDialog.setVisible (true);
                                                        }),
                                                        dialog ("save as, unsafe name", [] (PresetBrowser& b) {
                                                            b.saveAsDialog.nameField.setText ("../Lead", false);
                                                            b.saveAsDialog.updateSaveButton();
                                                            b.saveAsDialog.setVisible (true);
                                                        }),
                                                    } };

gallery::Registrar packViews { "pack view", {
                                                pack ("nothing to do", 0, 0.0f, true),
                                                pack ("download queued", 2, 0.0f, true),
                                                pack ("downloading 42%", 2, 0.42f, true),
                                                pack ("requested, no package", 2, 0.0f, false),
                                                pack ("installed", 3, 1.0f, true),
                                            } };

gallery::Registrar headerViews { "header", {
                                               header ("default", [] (PluginHeader& h) { h.setPresetName ("GOSPEL STACK"); }),
                                               header ("modified, undo", [] (PluginHeader& h) {
                                                   h.presetNameButton.setButtonText ("*GOSPEL STACK");
                                                   h.undoButton.setEnabled (true);
                                               }),
                                               header ("newer version and notice", [] (PluginHeader& h) {
                                                   h.setPresetName ("DEFAULT");
                                                   h.latestVersionText = "1.2.10";
                                                   h.noticeText = "https://dorvik.invalid/notice";
                                                   h.update();
                                               }),
                                           } };

struct AboutView : juce::Component
{
    AboutView() : about (nullptr, {})
    {
        addAndMakeVisible (about);
        about.setVisible (true);
    }
    void resized() override { about.setBounds (getLocalBounds()); }
    AboutOverlay about;
};

gallery::Registrar aboutViews { "about", {
                                             { "about", 1500, 470, [] (gallery::Context&) { return std::make_unique<AboutView>(); } },
                                         } };
} // namespace
