// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/KeyboardView.h"

// The delegate may be null; every press and release checks it before reporting. Whether the key is
// black is worked out once here from the note.
KeyboardKey::KeyboardKey (int n, KeyboardKeyDelegate* d)
    : delegate (d), note (n), isBlack (isBlackNote (n))
{
}

KeyboardKey::~KeyboardKey()
{
    // release reports the note only if the mouse still holds the key, so a key destroyed mid-press
    // sends one release and an idle key sends none.
    release();
}

bool KeyboardKey::isBlackNote (int n) noexcept
{
    // The double modulo also maps negative notes into 0..11: for -1, (-1 % 12) is -1, plus 12 is
    // 11, and 11 % 12 is 11, which is not in the list, so the key is white. Classes 1, 3, 6, 8 and
    // 10 are the black keys of each octave.
    switch (((n % 12) + 12) % 12)
    {
        case 1:
        case 3:
        case 6:
        case 8:
        case 10: return true;
        default: return false;
    }
}

bool KeyboardKey::isShownPressed() const noexcept
{
    // Relaxed loads are enough because this flag only changes how the key is drawn; the repaint
    // that shows it is ordered through needsRepaint.
    return mouseHeld || inputNote.load (std::memory_order_relaxed);
}

juce::Colour KeyboardKey::getFillColour() const
{
    auto colour = useHighlightColour ? highlightColour : juce::Colour (isBlack ? blackColour : whiteColour);

    // Hover brightens black keys and darkens white ones, and only slightly brightens a highlight
    // colour.
    if (hovered)
        colour = useHighlightColour ? colour.brighter (0.2f) : (isBlack ? colour.brighter (0.4f) : colour.darker (0.4f));

    // An output note is checked before the pressed state, so its colour wins over hover, mouse and
    // input.
    if (outputNote.load (std::memory_order_relaxed))
        return juce::Colour (outputNoteColour);

    // A pressed key without a highlight uses the fixed pressed colour, which drops any hover
    // shift; a highlighted key keeps its hue, darkened.
    if (isShownPressed())
        return useHighlightColour ? colour.darker (0.35f) : juce::Colour (pressedColour);

    return colour;
}

void KeyboardKey::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The margin is 5% of the width on each side and at the bottom. For example, a width of 20
    // gives m = 1, a fill 18 wide starting at x = 1, and a corner radius of 2.
    const auto m = 0.05f * w;
    g.setColour (getFillColour());
    g.fillRoundedRectangle (m, 0.0f, w - 2.0f * m, h - m, 2.0f * m);
}

void KeyboardKey::mouseDown (const juce::MouseEvent& e)
{
    // A right click belongs to menus, never to the instrument.
    if (e.mods.isRightButtonDown() || mouseHeld)
        return;

    // The mouseHeld check above means a second mouseDown before mouseUp cannot send a second
    // note-on.
    mouseHeld = true;
    repaint();
    if (delegate != nullptr)
        delegate->keyboardKeyPressed (note);
}

void KeyboardKey::mouseUp (const juce::MouseEvent&)
{
    // mouseUp goes through release, so its note-off follows the same held check as the destructor.
    release();
    repaint();
}

void KeyboardKey::release()
{
    // This guard keeps release single: after mouseUp has cleared mouseHeld, the destructor's call
    // does nothing.
    if (! mouseHeld)
        return;

    mouseHeld = false;
    if (delegate != nullptr)
        delegate->keyboardKeyReleased (note);
}

void KeyboardKey::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void KeyboardKey::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

//==============================================================================
KeyboardView::KeyboardView (KeyboardKeyDelegate* delegate)
{
    // Notes 0..127 give 75 white keys: 7 in each of ten full octaves plus 5 in the last partial
    // octave, 120..127.
    for (int note = 0; (float) note < keyCount; ++note)
    {
        keys.push_back (std::make_unique<KeyboardKey> (note, delegate));
        if (! keys.back()->isBlack)
            whiteKeyCount += 1.0f;
    }

    // White keys first, so the black ones lie on top of them.
    for (const bool black : { false, true })
        for (auto& key : keys)
            if (key->isBlack == black)
                addAndMakeVisible (*key);
}

KeyboardView::~KeyboardView() = default;

KeyboardKey* KeyboardView::getKey (int note) const noexcept
{
    return note >= 0 && note < (int) keys.size() ? keys[(size_t) note].get() : nullptr;
}

void KeyboardView::resized()
{
    // The guard keeps the divisions below from using zero.
    if (whiteKeyCount <= 0.0f)
        return;

    const auto width = (float) getWidth();
    const auto height = getHeight();
    // Every key, black or white, is one white key wide, truncated to whole pixels.
    const auto keyWidth = (int) (1.0f / whiteKeyCount * width);
    float whitePosition = 0.0f;

    for (auto& key : keys)
    {
        if (key->isBlack)
        {
            // whitePosition is the number of white keys to the left, so a black key is centred on
            // the boundary between the two white keys around it and is 65% as tall. For example,
            // at width 750, C# (note 1) sits at x = 0.5 / 75 × 750 = 5 with width 10.
            key->setBounds ((int) ((whitePosition - 0.5f) / whiteKeyCount * width), 0, keyWidth, (int) ((float) height * 0.65f));
        }
        else
        {
            key->setBounds ((int) (whitePosition / whiteKeyCount * width), 0, keyWidth, height);
            whitePosition += 1.0f;
        }
    }
}

void KeyboardView::repaintMarkedKeys()
{
    // The acquire exchange pairs with the release store in PerformanceView::markNote, so the note
    // mark written before the flag is visible when the key repaints. Clearing the flag in the same
    // step means a flag raised after this runs waits for the next call.
    for (auto& key : keys)
        if (key->needsRepaint.exchange (false, std::memory_order_acquire))
            key->repaint();
}
