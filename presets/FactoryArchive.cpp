#include "presets/FactoryArchive.h"

FactoryArchiveData getFactoryArchive()
{
    return {};
}
