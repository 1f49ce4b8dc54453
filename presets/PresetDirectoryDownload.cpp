// The download side of a pack directory. A download reports from its own thread.
#include "presets/PresetDirectory.h"

void PresetDirectory::downloadProgressChanged (float fraction)
{
    packInfo.downloadProgress = fraction;
}

void PresetDirectory::downloadFinished (bool)
{
    const juce::ScopedLock sl (lock);
    packInfo.downloadStatus = 3;
    if (owner != nullptr)
        owner->directoryChanged (this);
}
