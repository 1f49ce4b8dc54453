// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

/** Environment variables that move the preset folders (tests, packagers, portable set-ups).
    Each names the product's folder itself, and must hold an absolute path. */
#define DK_USER_FOLDER_ENV "DORVIK_KALUNE_USER_DIR"
#define DK_FACTORY_FOLDER_ENV "DORVIK_KALUNE_FACTORY_DIR"

/** Creates the folder and its parents when nothing exists at the path. False when that
    failed (an empty path always fails); true when anything, folder or not, is there. */
bool ensureDirectoryExists (const juce::File& folder);

/** The per-user product folder (Documents/Dorvik/Dorvik Kalune, or $DORVIK_KALUNE_USER_DIR),
    or its sub-folder when the name is not empty. Missing levels are created; an empty file
    when the documents folder is unknown, a level cannot be created, or the variable holds a
    relative path (said once on standard error). */
juce::File getUserFolder (const juce::String& subFolder);

/** Whether getUserFolder creates missing levels (the default). A tool that only reads the
    user's presets turns it off: a missing level then gives an empty file. Any thread. */
void setUserFolderCreation (bool create);

/** The shared factory folder's sub-folder (/usr/share/dorvik/Dorvik Kalune, or
    $DORVIK_KALUNE_FACTORY_DIR). The folder belongs to the system and is read-only for the
    plug-in, which never creates it: an empty file when it is not there. */
juce::File getFactoryFolder (const juce::String& subFolder);
