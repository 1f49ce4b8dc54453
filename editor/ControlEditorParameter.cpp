// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ControlEditorParameter.h"

#include "core/params/Parameter.h"
#include "views/EmbeddedFont.h"
#include "views/FontOptions.h"

#include <cmath>
#include <cstdlib>

namespace
{
// One panel of the control editor. It shows a host parameter's value in display units, reads typed
// text back, and writes the result to the host as one gesture. showParameter binds the panel and
// fills its fields. The return key and OK run applyEnteredValue, and the default button runs
// applyDefaultValue. Both go through setHostValue and then tell the delegate to close.
// parseEnteredValue undoes toDisplayValue's steps in reverse order: first the display range, then
// the period conversion for rates without the frequency flag.
const juce::Colour fieldColour = juce::Colour (0xff1d1d1d).brighter (0.04f);
const juce::Colour accent { 0xff00b8f8 };
const juce::Colour rejectedOutline { 0xffff6759 };

juce::Font panelFont (float height)
{
    // The panel's own typeface, loaded once.
    static const juce::Typeface::Ptr typeface = getEmbeddedTypeface (EmbeddedFontWeight::light);
    // The height is clamped to 0.1..10000, so a panel laid out at zero height still asks for a
    // usable font.
    return makeFont (FontOptions (typeface).withHeight (juce::jlimit (0.1f, 10000.0f, height)));
}
} // namespace

ControlEditorParameter::ControlEditorParameter()
{
    titleLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    titleLabel.setJustificationType (juce::Justification::centred);
    unitLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    unitLabel.setJustificationType (juce::Justification::centredLeft);

    valueEditor.setColour (juce::TextEditor::backgroundColourId, fieldColour);
    valueEditor.setColour (juce::TextEditor::outlineColourId, juce::Colours::white);
    valueEditor.setColour (juce::TextEditor::focusedOutlineColourId, accent);
    valueEditor.setSelectAllWhenFocused (true);
    // Return and OK share one path, so typed text is handled the same either way.
    valueEditor.onReturnKey = [this] { applyEnteredValue(); };
    // Any edit clears the rejected outline until the next failed attempt.
    valueEditor.onTextChange = [this] { showRejected (false); };

    okButton.setColour (juce::TextButton::buttonColourId, fieldColour);
    okButton.setColour (juce::TextButton::textColourOnId, accent);
    okButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff1d1d1d));
    defaultButton.setColour (juce::TextButton::buttonColourId, fieldColour);
    defaultButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff808080));
    defaultButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff1d1d1d));
    okButton.onClick = [this] { applyEnteredValue(); };
    defaultButton.onClick = [this] { applyDefaultValue(); };

    valueEditor.setLookAndFeel (&panelLookAndFeel);
    okButton.setLookAndFeel (&panelLookAndFeel);
    defaultButton.setLookAndFeel (&panelLookAndFeel);

    for (auto* c : std::initializer_list<juce::Component*> { &titleLabel, &valueEditor, &unitLabel, &okButton, &defaultButton })
        addAndMakeVisible (c);
}

ControlEditorParameter::~ControlEditorParameter()
{
    // The look-and-feel member is declared after these components, so it is destroyed before them.
    // Detaching here keeps them from holding a pointer to it while they are destroyed.
    valueEditor.setLookAndFeel (nullptr);
    okButton.setLookAndFeel (nullptr);
    defaultButton.setLookAndFeel (nullptr);
}

bool ControlEditorParameter::showsPeriod() const noexcept
{
    // A rate is shown as a period only when its parameter lacks showsFrequencyFlag. Without a
    // parameter it never is.
    return item.parameter != nullptr && item.parameter->type == ParameterType::rate
           && (item.parameter->flags & showsFrequencyFlag) == 0;
}

float ControlEditorParameter::toDisplayValue (float v) const
{
    if (showsPeriod())
        v = v != 0.0f ? 1000.0f / v : 0.0f;

    if (item.hasDisplayRange)
    {
        if (item.toDisplay != nullptr)
            item.toDisplay (item.displayMin, item.displayMax, v, true);
        else
            v = (item.displayMax - item.displayMin) * v + item.displayMin;
    }
    return v;
}

void ControlEditorParameter::showParameter (ControlEditorEntry entry)
{
    hostParameter = entry.hostParameter;
    item = entry.item;

    // Without a host parameter the field shows the display value of 0.
    const float plain = hostParameter != nullptr ? hostParameter->convertFrom0to1 (hostParameter->getValue()) : 0.0f;
    // setText notifies, which already clears the rejected mark through onTextChange. The explicit
    // call below still clears it if no change was reported.
    valueEditor.setText (juce::String ((double) toDisplayValue (plain)), juce::sendNotification);
    showRejected (false);
    titleLabel.setText (item.title, juce::dontSendNotification);

    juce::String unit;
    // The item's own unit is used only with a display range, since it belongs to that range.
    // Otherwise the unit comes from the parameter's type.
    if (item.hasDisplayRange && item.unitText.isNotEmpty())
        unit = item.unitText;
    else if (item.parameter != nullptr)
        unit = getUnitText (*item.parameter);
    unitLabel.setText (unit, juce::dontSendNotification);

    valueEditor.toFront (true);
}

std::optional<float> ControlEditorParameter::parseEnteredValue (const juce::String& text) const
{
    // The whole text must be one number, optionally followed by the unit shown.
    auto trimmed = text.trim();
    const auto unit = unitLabel.getText().trim();
    // The unit is stripped without regard to case, so "250 MS" and "250ms" both reduce to "250".
    if (unit.isNotEmpty() && trimmed.endsWithIgnoreCase (unit))
        trimmed = trimmed.dropLastCharacters (unit.length()).trimEnd();
    if (trimmed.isEmpty())
        return std::nullopt;

    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    const double number = std::strtod (utf8.c_str(), &end);
    // The check on end rejects trailing text, so "12abc" fails even though strtod reads 12.
    // Infinities and NaN fail too.
    if (end == utf8.c_str() || *end != '\0' || ! std::isfinite (number))
        return std::nullopt;

    float x = (float) number;
    if (showsPeriod())
    {
        // A zero period has no frequency, so it is rejected rather than becoming infinite.
        // Otherwise 250 ms becomes 4.
        if (x == 0.0f)
            return std::nullopt;
        x = 1000.0f / x;
    }

    if (item.hasDisplayRange)
    {
        if (item.fromDisplay != nullptr)
            item.fromDisplay (item.displayMin, item.displayMax, x, true);
        else
        {
            // Equal bounds would divide by zero here. Otherwise with min 20 and max 100, 40
            // becomes 0.25.
            if (item.displayMax == item.displayMin)
                return std::nullopt;
            x = (x - item.displayMin) / (item.displayMax - item.displayMin);
        }
    }

    // A second finiteness check, since the division or the fromDisplay call can still produce a
    // non-finite value.
    if (! std::isfinite (x))
        return std::nullopt;
    return x;
}

bool ControlEditorParameter::applyEnteredValue()
{
    const auto value = parseEnteredValue (valueEditor.getText());
    if (! value.has_value())
    {
        // The parameter is left unchanged and the delegate is not told, so the panel stays open
        // with its field marked.
        showRejected (true);
        return false;
    }

    setHostValue (*value);
    if (parameterDelegate != nullptr)
        parameterDelegate->controlEditorDone();
    return true;
}

void ControlEditorParameter::applyDefaultValue()
{
    // With a display range the item's default is used. Otherwise the parameter's own default is
    // used, or 0 without a parameter.
    float d = item.defaultValue;
    if (! item.hasDisplayRange)
        d = item.parameter != nullptr ? item.parameter->defaultValue : 0.0f;
    // A non-finite default is skipped, but the panel still closes.
    if (std::isfinite (d))
        setHostValue (d);
    if (parameterDelegate != nullptr)
        parameterDelegate->controlEditorDone();
}

void ControlEditorParameter::setHostValue (float plainValue)
{
    if (hostParameter == nullptr)
        return;

    const auto& range = hostParameter->getNormalisableRange();
    // Out-of-range input is clamped to the host range rather than refused.
    const float clamped = juce::jlimit (range.start, range.end, plainValue);
    const float current = hostParameter->convertFrom0to1 (hostParameter->getValue());
    // A value equal to the current one opens no undo step and no host gesture.
    if (clamped == current)
        return;

    // The transaction opens before the gesture, so this change lands in an undo step of its own.
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();
    hostParameter->beginChangeGesture();
    hostParameter->setValueNotifyingHost (hostParameter->convertTo0to1 (clamped));
    hostParameter->endChangeGesture();
}

void ControlEditorParameter::showRejected (bool rejected)
{
    valueEditor.setColour (juce::TextEditor::outlineColourId, rejected ? rejectedOutline : juce::Colours::white);
    valueEditor.setColour (juce::TextEditor::focusedOutlineColourId, rejected ? rejectedOutline : accent);
    valueEditor.repaint();
}

juce::String ControlEditorParameter::getUnitText (const Parameter& parameter)
{
    switch (parameter.type)
    {
        case 3: return "%";
        case 4: return "s";
        case 5: return "ms";
        case 6:
        case 11: return juce::String::charToString ((juce::juce_wchar) 0x00b0);
        // Type 7 reads the same flag as showsPeriod, so its unit follows whether the value appears
        // as a frequency or a period.
        case 7: return (parameter.flags & showsFrequencyFlag) != 0 ? "Hz" : "ms";
        case 8: return "Hz";
        case 9: return "st";
        case 10: return "dB";
        default: return {};
    }
}

void ControlEditorParameter::resized()
{
    const int W = getWidth();
    const int H = getHeight();
    // Three rows of a third each: the title on top; the field, unit and OK in the middle on a grid
    // of sixths (3, 1 and 2 sixths); the default button at the bottom.
    titleLabel.setBounds (0, 0, W, H / 3);
    valueEditor.setBounds (4, H / 3 + 4, (3 * W) / 6 - 4, H / 3 - 8);
    unitLabel.setBounds ((3 * W) / 6 + 4, H / 3 + 4, W / 6 - 4, H / 3 - 8);
    okButton.setBounds ((4 * W) / 6 + 4, H / 3 + 4, (2 * W) / 6 - 8, H / 3 - 8);
    defaultButton.setBounds (4, (2 * H) / 3 + 4, W - 8, H / 3 - 8);

    const auto titleFont = panelFont (0.25f * (float) H);
    // Fonts are set only when the size changed, to avoid work on repeated resizes.
    // applyFontToAllText runs every time, because text typed since the last resize may not carry
    // the font.
    if (titleLabel.getFont() != titleFont)
        titleLabel.setFont (titleFont);
    const auto valueFont = panelFont (0.2f * (float) H);
    if (unitLabel.getFont() != valueFont)
        unitLabel.setFont (valueFont);
    valueEditor.applyFontToAllText (valueFont);
}
