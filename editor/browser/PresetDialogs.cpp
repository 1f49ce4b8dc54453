// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/browser/PresetDialogs.h"

#include "presets/PresetFileNames.h"
#include "views/EmbeddedFont.h"

namespace
{
constexpr juce::uint32 background = 0xff1d1d1d;
constexpr juce::uint32 accent = 0xff00b8f8;
constexpr juce::uint32 warning = 0xffff6759;
constexpr juce::uint32 grey = 0xff808080;

// The Confirm and Save As dialogs share this styling; callers then override the on-text colour
// where needed.
void styleButton (juce::TextButton& button, juce::LookAndFeel& lookAndFeel, juce::uint32 textOn)
{
    button.setLookAndFeel (&lookAndFeel);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (background).brighter (0.04f));
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (textOn));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (background));
}
}

juce::Colour Dialog::panelColour()
{
    const auto a = juce::Colour (accent);
    // Each channel is cut to a third and truncated, e.g. 240 becomes 80.
    auto third = [] (juce::uint8 c) { return (juce::uint8) (int) ((float) c * 0.33333334f); };
    return juce::Colour (third (a.getRed()), third (a.getGreen()), third (a.getBlue()));
}

void Dialog::paint (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    // The whole dialog area is dimmed at half alpha before the panel is drawn.
    g.setColour (juce::Colour (background).withAlpha ((juce::uint8) 0x80));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 0.015f * h);

    // The panel backdrop extends 10% of the panel's size beyond each edge, e.g. a width of 400
    // starting at 100 draws 480 wide from 60.
    const auto expanded = juce::Rectangle<float> (panel.getX() - 0.1f * panel.getWidth(),
                                                  panel.getY() - 0.1f * panel.getHeight(),
                                                  juce::jmax (0.0f, 1.2f * panel.getWidth()),
                                                  juce::jmax (0.0f, 1.2f * panel.getHeight()));
    g.setColour (panelColour());
    g.fillRoundedRectangle (expanded, 0.015f * h);
}

//==============================================================================
ConfirmDialog::ConfirmDialog (ConfirmDialogDelegate* d) : delegate (d)
{
    addAndMakeVisible (messageLabel);
    messageLabel.setLookAndFeel (&lookAndFeel);
    messageLabel.setJustificationType (juce::Justification::centred);
    for (auto* b : { &confirmButton, &cancelButton })
    {
        addAndMakeVisible (*b);
        styleButton (*b, lookAndFeel, accent);
    }
    confirmButton.setColour (juce::TextButton::textColourOnId, juce::Colour (warning));
    cancelButton.setColour (juce::TextButton::textColourOnId, juce::Colour (grey));

    // Without a delegate the click does nothing and the dialog stays open.
    confirmButton.onClick = [this] {
        if (delegate == nullptr)
            return;
        delegate->dialogConfirmed (mode);
        setVisible (false);
    };
    cancelButton.onClick = [this] { setVisible (false); };
    // The dialog starts in delete mode until PresetBrowser sets the mode before showing it.
    setMode (deleteMode);
}

ConfirmDialog::~ConfirmDialog()
{
    messageLabel.setLookAndFeel (nullptr);
    confirmButton.setLookAndFeel (nullptr);
    cancelButton.setLookAndFeel (nullptr);
}

void ConfirmDialog::setMode (int newMode)
{
    mode = newMode;
    const auto overwrite = mode == overwriteMode;
    // The text colour set here replaces the one set in the constructor, so each mode keeps its own
    // colour.
    confirmButton.setButtonText (overwrite ? "SAVE" : "DELETE");
    confirmButton.setColour (juce::TextButton::textColourOnId, juce::Colour (overwrite ? accent : warning));
    messageLabel.setText (overwrite ? "Are you sure you want to overwrite this preset?"
                                    : "Are you sure you want to delete this preset?",
                          juce::dontSendNotification);
}

void ConfirmDialog::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    // The panel takes the middle 40% of the width and 20% of the height starting at 40% from the
    // top; the message fills the top half, and the two buttons split the lower half around a small
    // gap.
    panel = { 0.3f * W, 0.4f * H, W - 0.6f * W, H - 0.8f * H };
    const auto half = 0.5f * panel.getHeight();
    const auto gap = 0.1f * half;
    const auto g = 0.5f * gap;
    messageLabel.setBounds ((int) panel.getX(), (int) panel.getY(), (int) panel.getWidth(), (int) (half - g));
    const auto buttonY = (int) (panel.getY() + half + gap);
    const auto buttonW = (int) (0.5f * panel.getWidth() - g);
    const auto buttonH = (int) (half - gap);
    confirmButton.setBounds ((int) panel.getX(), buttonY, buttonW, buttonH);
    cancelButton.setBounds ((int) (panel.getX() + 0.5f * panel.getWidth() + g), buttonY, buttonW, buttonH);
}

void ConfirmDialog::visibilityChanged()
{
    if (! isVisible())
        return;
    toFront (true);
    // Focus is only grabbed when the button is actually on screen, which is not the case while a
    // parent is still hidden.
    if (confirmButton.isShowing())
        confirmButton.grabKeyboardFocus();
}

//==============================================================================
SaveAsDialog::SaveAsDialog (SaveAsDialogDelegate* d) : delegate (d)
{
    // A single row is used: the dialog has one band of height for the categories.
    categoriesSelector.singleRow = true;
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (nameField);
    addAndMakeVisible (categoriesSelector);
    titleLabel.setLookAndFeel (&lookAndFeel);
    titleLabel.setText (titleText, juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);

    for (auto* b : { &saveButton, &cancelButton })
    {
        addAndMakeVisible (*b);
        styleButton (*b, lookAndFeel, accent);
    }
    cancelButton.setColour (juce::TextButton::textColourOnId, juce::Colour (grey));

    nameField.setColour (juce::TextEditor::backgroundColourId, juce::Colour (background).brighter (0.04f));
    nameField.setColour (juce::TextEditor::outlineColourId, juce::Colours::white);
    nameField.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (accent));
    nameField.setTextToShowWhenEmpty ("ENTER PRESET NAME...", juce::Colour (grey));
    nameField.setSelectAllWhenFocused (true);
    nameField.onTextChange = [this] { updateSaveButton(); };
    // Return goes through the same checks as the Save button.
    nameField.onReturnKey = [this] { confirmSave(); };

    saveButton.onClick = [this] { confirmSave(); };
    cancelButton.onClick = [this] { setVisible (false); };
    updateSaveButton();
}

SaveAsDialog::~SaveAsDialog()
{
    titleLabel.setLookAndFeel (nullptr);
    saveButton.setLookAndFeel (nullptr);
    cancelButton.setLookAndFeel (nullptr);
}

juce::String SaveAsDialog::nameProblem (const juce::String& name)
{
    // The same rules the preset manager applies before it writes: say which one is broken.
    const auto trimmed = name.trim();
    // An untouched field reports no problem; the empty case is handled by the Save button's
    // character count instead.
    if (name.isEmpty())
        return {};
    // The later checks all look at the trimmed text, e.g. "   " fails here and " .x" fails the
    // next check.
    if (trimmed.isEmpty())
        return "A NAME NEEDS MORE THAN SPACES";
    if (trimmed.startsWithChar ('.') || trimmed.startsWithChar ('~'))
        return "A NAME CANNOT START WITH . OR ~";
    if (trimmed.containsAnyOf ("/\\"))
        return "A NAME CANNOT CONTAIN / OR \\";
    // Code points below 0x20 and DEL are rejected.
    for (auto p = trimmed.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return "A NAME CANNOT CONTAIN CONTROL CHARACTERS";
    // Only names that passed the earlier checks reach this point, so a failure here is reported as
    // a length problem.
    if (! isSafePresetName (trimmed, "ptprs"))
        return "THAT NAME IS TOO LONG";
    return {};
}

void SaveAsDialog::updateSaveButton()
{
    const auto text = nameField.getText();
    const auto problem = nameProblem (text);
    saveButton.setEnabled (nameField.getTotalNumChars() > 0 && problem.isEmpty());
    // The title line doubles as the error line, in the warning colour until the name is valid
    // again.
    titleLabel.setText (problem.isEmpty() ? juce::String (titleText) : problem, juce::dontSendNotification);
    titleLabel.setColour (juce::Label::textColourId, problem.isEmpty() ? juce::Colours::white : juce::Colour (warning));
}

void SaveAsDialog::confirmSave()
{
    // The checks are repeated here because Return reaches this point even while the Save button is
    // disabled.
    if (delegate == nullptr || nameField.getTotalNumChars() == 0 || nameProblem (nameField.getText()).isNotEmpty())
        return;
    // The untrimmed text is passed on, and PresetBrowser may still hold it for an overwrite
    // confirmation.
    delegate->saveAsConfirmed (nameField.getText(), categoriesSelector.selectedCategories);
    setVisible (false);
}

void SaveAsDialog::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    // The panel is the middle half of the width and 40% of the height, cut into four bands of
    // height f: title, name, categories and buttons.
    panel = { 0.25f * W, 0.3f * H, W - 0.5f * W, H - 0.6f * H };
    const auto f = 0.25f * panel.getHeight();
    const auto g = 0.1f * f;
    const auto k = 0.5f * g;
    const auto px = panel.getX(), py = panel.getY(), pw = panel.getWidth();
    titleLabel.setBounds ((int) px, (int) (py + k), (int) pw, (int) (f - g));
    nameField.setBounds ((int) px, (int) (py + f + k), (int) pw, (int) (f - g));
    // The rows are laid out before setBounds, so the selector's resized places buttons for this
    // width.
    categoriesSelector.layoutButtons (pw);
    categoriesSelector.setBounds ((int) px, (int) (py + 2.0f * f + 1.5f * g), (int) pw, (int) (f - 3.0f * g));
    saveButton.setBounds ((int) px, (int) (py + 3.0f * f + k), (int) (0.5f * pw - k), (int) (f - g));
    cancelButton.setBounds ((int) (px + 0.5f * pw + k), (int) (py + 3.0f * f + k), (int) (0.5f * pw - k), (int) (f - g));
    // The font is 75% of a band's height, limited to a valid range.
    nameField.setFont (getEmbeddedFont().withHeight (juce::jlimit (0.1f, 10000.0f, 0.75f * f)));
}

void SaveAsDialog::visibilityChanged()
{
    if (! isVisible())
        return;
    toFront (true);
    // Focus goes to the name field only once it is on screen, so typing starts right away.
    if (nameField.isShowing())
        nameField.grabKeyboardFocus();
}
