// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

/** A block of bytes built into the plug-in. */
struct FactoryArchiveData
{
    const void* data = nullptr;
    size_t size = 0;
};

/** The factory presets embedded in the plug-in as a ZIP archive. */
FactoryArchiveData getFactoryArchive();

/** The encoded "User Presets" picture embedded in the plug-in (empty when none was built in). */
FactoryArchiveData getEmbeddedUserPresetImage();
