// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

/** A small vector icon drawn with plain lines: the caller strokes or fills the path in its
    own colours and widths. Paths are built from the origin and lie in (0, 0)-(width,
    height); x and y are ignored (every caller passes 0). */
class IconPath
{
public:
    virtual ~IconPath() = default;
    virtual juce::Path createPath (float x, float y, float width, float height) = 0;
};

/** An anticlockwise "undo" arrow (the header mirrors it for redo). */
class UndoPath : public IconPath
{
public:
    juce::Path createPath (float x, float y, float width, float height) override;
};

/** A die showing five. */
class DicePath : public IconPath
{
public:
    juce::Path createPath (float x, float y, float width, float height) override;
};

/** An external-link icon: an open square and an arrow out of its corner. */
class WebUrlPath : public IconPath
{
public:
    juce::Path createPath (float x, float y, float width, float height) override;
};

/** A folder outline. */
class PresetPackPath : public IconPath
{
public:
    juce::Path createPath (float x, float y, float width, float height) override;
};

/** A five-pointed star, centred half the height from the left. */
class StarPath : public IconPath
{
public:
    juce::Path createPath (float x, float y, float width, float height) override;
};
