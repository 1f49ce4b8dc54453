// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/browser/CategoriesSelector.h"
#include "views/HeaderLookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Told when the user accepts a confirmation. */
class ConfirmDialogDelegate
{
public:
    virtual ~ConfirmDialogDelegate() = default;
    /** 0 delete, 1 overwrite. */
    virtual void dialogConfirmed (int mode) = 0;
};

/** Told when the user saves under a new name. */
class SaveAsDialogDelegate
{
public:
    virtual ~SaveAsDialogDelegate() = default;
    virtual void saveAsConfirmed (juce::String name, std::vector<juce::String> categories) = 0;
};

/** A panel over the preset browser: dims it and draws a darker rounded panel round its
    controls. Not modal: it simply covers the browser. */
class Dialog : public juce::Component
{
public:
    Dialog() = default;

    void paint (juce::Graphics&) override;

    PresetButtonLookAndFeel lookAndFeel;
    juce::Rectangle<float> panel;

    /** The panel's fill: the accent at a third of its brightness. */
    static juce::Colour panelColour();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dialog)
};

/** Asks before a user preset is deleted or overwritten. */
class ConfirmDialog : public Dialog
{
public:
    explicit ConfirmDialog (ConfirmDialogDelegate* delegate);
    ~ConfirmDialog() override;

    enum Mode
    {
        deleteMode = 0,
        overwriteMode = 1
    };

    void setMode (int newMode);
    void resized() override;
    void visibilityChanged() override;

    ConfirmDialogDelegate* delegate = nullptr;
    juce::Label messageLabel;
    juce::TextButton confirmButton { "DELETE" };
    juce::TextButton cancelButton { "CANCEL" };
    int mode = deleteMode;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfirmDialog)
};

/** Asks for the name and categories of a new user preset. SAVE stays disabled, and the
    title says why, while the name cannot become a preset file. */
class SaveAsDialog : public Dialog
{
public:
    explicit SaveAsDialog (SaveAsDialogDelegate* delegate);
    ~SaveAsDialog() override;

    void resized() override;
    void visibilityChanged() override;
    void confirmSave();
    void updateSaveButton();

    /** Why a typed name cannot be saved; empty when it can (or when the field is empty). */
    static juce::String nameProblem (const juce::String& name);

    CategoriesSelector categoriesSelector;
    SaveAsDialogDelegate* delegate = nullptr;
    juce::Label titleLabel;
    juce::TextEditor nameField;
    juce::TextButton saveButton { "SAVE" };
    juce::TextButton cancelButton { "CANCEL" };

    static constexpr const char* titleText = "Save preset as...";

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaveAsDialog)
};
