// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <vector>

/** Told when the user presses or releases a key of the on-screen keyboard. */
class KeyboardKeyDelegate
{
public:
    virtual ~KeyboardKeyDelegate() = default;

    virtual void keyboardKeyPressed (int note) = 0;
    virtual void keyboardKeyReleased (int note) = 0;
};

/** One key of the on-screen keyboard.

    A key is drawn pressed while the mouse holds it or while the MIDI input or the
    plug-in's own MIDI output plays its note. The three are kept apart, so a note-off
    from the host never releases a key the mouse still holds. The two note marks and
    needsRepaint are written from the audio thread by the performance strip (the mark
    first, then the flag); everything else belongs to the message thread. */
class KeyboardKey : public juce::Component
{
public:
    KeyboardKey (int note, KeyboardKeyDelegate* delegate);

    /** A key that goes away while the mouse holds it reports its release, so no note
        is left sounding when the strip is closed mid-press. */
    ~KeyboardKey() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    /** The colour the key is filled with in its present state. */
    juce::Colour getFillColour() const;

    bool isShownPressed() const noexcept;

    static bool isBlackNote (int note) noexcept;

    static constexpr juce::uint32 whiteColour = 0xffeee2df;
    static constexpr juce::uint32 blackColour = 0xff000000;
    static constexpr juce::uint32 pressedColour = 0xff00b8f8;
    static constexpr juce::uint32 outputNoteColour = 0xffffa600;

    KeyboardKeyDelegate* delegate = nullptr;
    const int note;
    const bool isBlack;
    bool hovered = false;
    bool mouseHeld = false;
    std::atomic<bool> inputNote { false };
    std::atomic<bool> outputNote { false };
    bool useHighlightColour = false;
    juce::Colour highlightColour { 0xffff6759 };
    std::atomic<bool> needsRepaint { false };

private:
    void release();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardKey)
};

/** The on-screen keyboard: 128 keys side by side, black keys over the white ones. */
class KeyboardView : public juce::Component
{
public:
    explicit KeyboardView (KeyboardKeyDelegate* delegate);
    ~KeyboardView() override;

    void resized() override;

    /** The key of a note, or null outside the keyboard. */
    KeyboardKey* getKey (int note) const noexcept;

    /** Repaints every key whose repaint flag is raised and lowers it. Message thread. */
    void repaintMarkedKeys();

    std::vector<std::unique_ptr<KeyboardKey>> keys;
    float keyCount = 128.0f;
    float whiteKeyCount = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardView)
};
