// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

/** The encoded picture of the "User Presets" directory (PNG); empty when none is built in. */
juce::MemoryBlock getUserPresetImage();
