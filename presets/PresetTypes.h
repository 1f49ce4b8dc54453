// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

class PresetDirectory;

/** Where a preset's values come from. The numbers are stored and compared as they are. */
enum class PresetSource : int
{
    User = 1,
    DefaultState = 2,
    Archive = 3,
    FactoryFolder = 4
};

/** The kind of a preset directory; also its first sort key. */
enum class DirectoryType : int
{
    All = 0,
    User = 1,
    Favourites = 2,
    Pack = 3
};

/** A float that a download thread writes while the editor reads it, and that still
    lets the record holding it be copied. */
class CopyableAtomicFloat
{
public:
    CopyableAtomicFloat (float v = 0.0f) noexcept : value (v) {}
    CopyableAtomicFloat (const CopyableAtomicFloat& other) noexcept : value (other.load()) {}
    CopyableAtomicFloat& operator= (const CopyableAtomicFloat& other) noexcept
    {
        value.store (other.load());
        return *this;
    }
    CopyableAtomicFloat& operator= (float v) noexcept
    {
        value.store (v);
        return *this;
    }
    operator float() const noexcept { return load(); }
    float load() const noexcept { return value.load (std::memory_order_relaxed); }

private:
    std::atomic<float> value;
};

/** The description of a preset pack (or of a fixed directory, whose type it also holds). */
struct PackInfo
{
    /** 0 nothing requested, 2 download requested or running, 3 installed. */
    int downloadStatus = 0;
    DirectoryType type = DirectoryType::All;
    juce::String packName;
    juce::String description;
    juce::URL webURL;
    /** Empty: the pack cannot be downloaded. */
    juce::URL packageURL;
    /** 0..1, written by the running download. */
    CopyableAtomicFloat downloadProgress;
    /** The pack comes from the plug-in's maker. */
    bool makerPack = false;
};

/** Told when a directory's content changed (a pack was downloaded). May be called from any thread. */
class PresetDirectoryDelegate
{
public:
    virtual ~PresetDirectoryDelegate() = default;
    virtual void directoryChanged (PresetDirectory* directory) = 0;
};

/** What a queued download reports to the item that asked for it. */
class DownloadItemDelegate
{
public:
    virtual ~DownloadItemDelegate() = default;
    virtual void downloadProgressChanged (float fraction) = 0;
    virtual void downloadFinished (bool success) = 0;
};
