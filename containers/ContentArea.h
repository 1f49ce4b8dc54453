// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "containers/UIContainer.h"

/** Places a container's main view over its content area (below the title, inside the
    paddings), truncated to whole pixels. */
inline void fillContentArea (UIContainer& container, juce::Component& view)
{
    const auto area = container.getContentArea();
    view.setBounds ((int) area.getX(), (int) area.getY(), (int) area.getWidth(), (int) area.getHeight());
}
