#pragma once

#include <cstddef>

struct FactoryArchiveData
{
    const void* data = nullptr;
    size_t size = 0;
};

/** The factory presets embedded in the plug-in as a ZIP archive. */
FactoryArchiveData getFactoryArchive();
