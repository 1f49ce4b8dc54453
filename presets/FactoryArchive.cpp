// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/FactoryArchive.h"

// Generated at build time from resources/presets (see cmake/DorvikFactoryContent.cmake).
extern const unsigned char dkFactoryArchiveData[];
extern const size_t dkFactoryArchiveSize;
extern const unsigned char dkUserPresetImageData[];
extern const size_t dkUserPresetImageSize;

// Returns the build-time array's address and size without copying anything; the array has static
// storage, so the pointer stays valid while the plug-in is loaded.
FactoryArchiveData getFactoryArchive()
{
    return { dkFactoryArchiveData, dkFactoryArchiveSize };
}

FactoryArchiveData getEmbeddedUserPresetImage()
{
    return { dkUserPresetImageData, dkUserPresetImageSize };
}
