// SPDX-License-Identifier: GPL-3.0-or-later
// The preset browser, its dialogs, the pack view, the header and the About overlay. The
// browser, header and About are the product design's, over a real preset manager, as the
// editor draws them; the pack view shows a small library of its own.
#include "Gallery.h"

#include "core/processor/PitchProcessor.h"
#include "editor/OverlaysManager.h"
#include "editor/PitchDesign.h"
#include "editor/PluginHeader.h"
#include "editor/PresetActions.h"
#include "editor/browser/PresetBrowser.h"
#include "presets/PresetDirectory.h"
#include "presets/PresetManager.h"

namespace
{
/** What a completed click does: a toggle flips first, then the handler runs. */
void press (juce::Button& button)
{
    // Mirrors a completed click synchronously, because an entry is drawn right after afterLayout.
    // dontSendNotification keeps the toggle change silent, so only onClick then runs.
    if (button.getClickingTogglesState())
        button.setToggleState (! button.getToggleState(), juce::dontSendNotification);
    if (button.onClick)
        button.onClick();
}

/** Typing into a field: the text, then the change report the field would post. */
void type (juce::TextEditor& field, const juce::String& text)
{
    // setText with false sends no change message, so onTextChange is called here once, as a field
    // would report one edit.
    field.setText (text, false);
    if (field.onTextChange)
        field.onTextChange();
}

/** Owns a small library, as the preset manager would, beside the component that shows it. */
template <typename Shown>
struct WithLibrary : juce::Component
{
    // The arguments go to the shown component. Members are built in declaration order, so the
    // directories and preset storage exist before shown is constructed, and shown is destroyed
    // before them.
    template <typename... Args>
    explicit WithLibrary (Args&&... args) : shown (std::forward<Args> (args)...)
    {
        // directories holds the five directories in the order all, user, favourites, vocals,
        // choirs.
        for (auto* d : { &all, &user, &favourites, &vocals, &choirs })
            directories.push_back (d);
        struct Spec
        {
            const char* name;
            PresetDirectory* dir;
            bool favourite;
            std::vector<juce::String> cats;
        };
        // Seven presets in alphabetical order, and list keeps that order. So list[0], list[2] and
        // list[4] are CHIPMUNK, HARD TUNE and OCTAVE DOUBLE, the vocals presets that pack() uses.
        for (auto& s : std::vector<Spec> { { "CHIPMUNK", &vocals, false, { "morph" } },
                                           { "GOSPEL STACK", &choirs, true, { "harmonize" } },
                                           { "HARD TUNE", &vocals, false, { "tune" } },
                                           { "MY LEAD", &user, true, { "tune", "double" } },
                                           { "OCTAVE DOUBLE", &vocals, false, { "double" } },
                                           { "THIRDS ABOVE", &choirs, false, { "harmonize" } },
                                           { "WIDE DOUBLE", &vocals, false, { "double" } } })
        {
            // presets owns each Preset. list and any directory hold only raw pointers, which stay
            // valid as long as this component exists. Each preset gets the list { "ALL" } beside
            // its own categories.
            presets.push_back (std::make_unique<Preset> (s.name, s.dir, std::vector<juce::String> { "ALL" }, s.cats));
            presets.back()->favourite = s.favourite;
            // Only the preset in the user directory is marked with PresetSource::User; the others
            // keep Preset's default source.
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

/** The header side of an editor: the product design's header (its icon and categories) with
    the editor's preset actions on the preset manager of a processor of its own, so that what
    the entries choose or load leaves the other entries' parameters alone. */
struct HeaderOnItsOwnProcessor : juce::Component
{
    // Members are built in order: the processor, then the design built from its product
    // identifier, then the header taken from the design (the design owns it), then the actions on
    // processor and header.
    HeaderOnItsOwnProcessor()
    {
        design.build (processor.getProductIdentifier());
        header = design.header.get();
        actions = std::make_unique<PresetActions> (processor, *header);
        actions->attach();
    }
    // The order here matters. Children are removed first, the header's delegate is cleared, and
    // the actions are destroyed while the header, design and processor still exist; those members
    // then go in reverse declaration order.
    ~HeaderOnItsOwnProcessor() override
    {
        removeAllChildren();
        header->headerDelegate = nullptr;
        actions.reset();
    }

    /** Loads a factory preset as a click in the browser would, and ticks the editor once. */
    void load (const juce::String& name)
    {
        auto& manager = processor.getPresetManager();
        // main runs no message loop, so the list refresh and one tick stand in for the editor's
        // timer bringing header and browser up to the new preset.
        manager.selectPresetByName (name, true);
        actions->refreshPresetList();
        actions->tick();
    }

    PitchProcessor processor;
    PitchDesign design;
    PluginHeader* header = nullptr;
    std::unique_ptr<PresetActions> actions;
};

/** The browser as the editor shows it over its pages. */
struct BrowserView : HeaderOnItsOwnProcessor
{
    BrowserView()
    {
        // The browser becomes this component's own child and fills the cell.
        addChildComponent (*header->presetBrowser);
        header->presetBrowser->setVisible (true);
    }
    void resized() override { header->presetBrowser->setBounds (getLocalBounds()); }
};

gallery::Entry browser (juce::String name, std::function<void (BrowserView&)> setUp)
{
    // 1500 by 470 design pixels, so 750 by 235 at height 295 if the design height is 590. The
    // factory ignores the Context and builds a processor of its own. The static_cast relies on
    // this factory always making a BrowserView. The tick after setUp lets the browser show what
    // setUp changed.
    return { name, 1500, 470, [] (gallery::Context&) { return std::make_unique<BrowserView>(); },
             [setUp] (juce::Component& c) {
                 auto& view = static_cast<BrowserView&> (c);
                 setUp (view);
                 view.actions->tick();
             },
             juce::Colour (0xff1d1d1d) };
}

gallery::Entry dialog (juce::String name, std::function<void (PresetBrowser&)> setUp)
{
    // The same browser entry, with setUp handed the browser itself so it can open a dialog.
    return browser (name, [setUp] (BrowserView& b) { setUp (*b.header->presetBrowser); });
}

using PackWithLibrary = WithLibrary<PresetPackInfoView>;

gallery::Entry pack (juce::String name, int status, float progress, bool package)
{
    // status is stored as given in downloadStatus. progress goes both to the pack info and to the
    // status bar. packageURL is set only when package is true, so the "no package" state leaves it
    // unset.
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
                 // The directory is filled with its presets before setDirectory, so the view reads
                 // the finished pack info and list.
                 p.vocals.presets = { p.list[0], p.list[2], p.list[4] };
                 p.shown.setDirectory (&p.vocals);
                 p.shown.statusBar.progress = progress;
             } };
}

/** The header alone, as the editor places it. */
struct HeaderView : HeaderOnItsOwnProcessor
{
    HeaderView() { addAndMakeVisible (*header); }
    void resized() override { header->setBounds (getLocalBounds()); }
};

gallery::Entry header (juce::String name, std::function<void (HeaderView&)> setUp)
{
    // No background is passed, so the default editor colour is drawn under the header.
    return { name, 1500, 50, [] (gallery::Context&) { return std::make_unique<HeaderView>(); },
             [setUp] (juce::Component& c) { setUp (static_cast<HeaderView&> (c)); } };
}

// These entries register while this file's statics initialise, in the order listed.
gallery::Registrar browserViews { "preset browser", {
                                                        browser ("directories and presets", [] (BrowserView&) {}),
                                                        browser ("loaded preset far down the list", [] (BrowserView& b) { b.load ("THIRDS ABOVE"); }),
                                                        browser ("categories chosen", [] (BrowserView& b) {
                                                            b.load ("GOSPEL STACK");
                                                            auto& selector = b.header->presetBrowser->categoriesSelector;
                                                            // Each button whose text is "HARMONIZE" in either
                                                            // spelling is pressed once.
                                                            for (auto& button : selector.buttons)
                                                                if (button->getButtonText() == "HARMONIZE" || button->getButtonText() == "Harmonize")
                                                                    press (*button);
                                                        }),
                                                        browser ("search text", [] (BrowserView& b) { type (b.header->presetBrowser->searchField, "DOUBLE"); }),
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
                                                            // The name is set without notification, so
                                                            // updateSaveButton is called by hand to match the
                                                            // save button to the name.
                                                            b.saveAsDialog.nameField.setText ("My Lead", false);
                                                            b.saveAsDialog.updateSaveButton();
                                                            b.saveAsDialog.categoriesSelector.setSelectedCategories ({ "tune" });
                                                            b.saveAsDialog.setVisible (true);
                                                        }),
                                                        dialog ("save as, unsafe name", [] (PresetBrowser& b) {
                                                            // The same path as "save as, named", with a name
                                                            // that holds a parent-folder part and no categories
                                                            // chosen.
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

// Each header entry builds a fresh HeaderView on its own processor, so loading or randomising in
// one entry does not reach the others.
gallery::Registrar headerViews { "header", {
                                               header ("default", [] (HeaderView& h) { h.load ("GOSPEL STACK"); }),
                                               header ("modified, undo", [] (HeaderView& h) {
                                                   h.load ("GOSPEL STACK");
                                                   // The header's dice: one undoable step that modifies the preset.
                                                   h.processor.getParameterState().copyState();
                                                   h.processor.getUndoManager().clearUndoHistory();
                                                   h.processor.randomiseParameters();
                                                   // The state's own timer would bring the values into the undo history.
                                                   h.processor.getParameterState().copyState();
                                                   // The tick lets the header take in the changed state
                                                   // before it is drawn.
                                                   h.actions->tick();
                                               }),
                                               header ("newer version and notice", [] (HeaderView& h) {
                                                   // The header's version and notice fields are set
                                                   // directly, then one tick lets it show them.
                                                   h.header->latestVersionText = "1.2.10";
                                                   h.header->noticeText = "https://dorvik.invalid/notice";
                                                   h.actions->tick();
                                               }),
                                           } };

/** The About overlay of the product design's header, as the editor shows it. */
struct AboutView : HeaderOnItsOwnProcessor
{
    AboutView()
    {
        // The overlay comes from the design header's overlays manager and is shown as this
        // component's child, filling the cell.
        auto& about = *header->overlaysManager->aboutOverlay;
        addChildComponent (about);
        about.setVisible (true);
    }
    void resized() override { header->overlaysManager->aboutOverlay->setBounds (getLocalBounds()); }
};

gallery::Registrar aboutViews { "about", {
                                             { "about", 1500, 470, [] (gallery::Context&) { return std::make_unique<AboutView>(); } },
                                         } };
} // namespace
