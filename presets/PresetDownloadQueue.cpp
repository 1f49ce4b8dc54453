// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/PresetDownloadQueue.h"

#include <optional>

PresetDownloadQueue::PresetDownloadQueue() : juce::Thread ("PresetDownloadQueue")
{
}

PresetDownloadQueue::~PresetDownloadQueue()
{
    shutdown();
}

void PresetDownloadQueue::setSettings (const OnlineSettings& newSettings)
{
    const juce::ScopedLock sl (queueLock);
    settings = newSettings;
}

OnlineSettings PresetDownloadQueue::getSettings() const
{
    const juce::ScopedLock sl (queueLock);
    return settings;
}

PresetDownloadQueue::AddResult PresetDownloadQueue::addDownload (DownloadItemDelegate* delegate, const juce::String& address,
                                                                 const juce::File& targetFile)
{
    const juce::ScopedLock sl (queueLock);
    if (stopRequested || delegate == nullptr || ! settings.permits (address))
        return AddResult::refused;

    for (const auto& item : downloadItems)
        if (item->delegate == delegate)
            return AddResult::alreadyQueued;

    auto item = std::make_unique<DownloadItem> (delegate, address, targetFile);
    item->finishedEvent = &wakeUp;
    downloadItems.push_back (std::move (item));

    // Started once, under the lock, and only ended by shutdown(): no request can be missed
    // by a thread that is just finishing.
    if (! threadStarted)
    {
        threadStarted = true;
        startThread();
    }
    wakeUp.signal();
    return AddResult::queued;
}

void PresetDownloadQueue::run()
{
    while (! stopRequested && ! threadShouldExit())
    {
        DownloadItem* front = nullptr;
        {
            const juce::ScopedLock sl (queueLock);
            if (! downloadItems.empty())
                front = downloadItems.front().get();
        }

        if (front == nullptr)
        {
            wakeUp.wait (1000);
            continue;
        }

        if (! front->hasStarted)
            beginDownload (*front);

        if (front->hasFinished)
        {
            std::unique_ptr<DownloadItem> done;
            {
                const juce::ScopedLock sl (queueLock);
                done = std::move (downloadItems.front());
                downloadItems.pop_front();
            }
            // Outside the lock: joins the finished transfer and removes its archive.
            done.reset();
            continue;
        }

        wakeUp.wait (100);
    }
}

void PresetDownloadQueue::beginDownload (DownloadItem& item)
{
    item.hasStarted = true;
    const juce::URL url (item.url);
    item.targetFile.getParentDirectory().createDirectory();
    item.task = DownloadItem::startTransfer (url, item.targetFile, &item, limits.maxArchiveBytes, timeoutMs, deadlineMs);
}

void PresetDownloadQueue::shutdown()
{
    stopRequested = true;
    signalThreadShouldExit();
    wakeUp.signal();
    // run() only ever waits on the event, so it ends at once.
    waitForThreadToExit (-1);

    std::deque<std::unique_ptr<DownloadItem>> remaining;
    {
        const juce::ScopedLock sl (queueLock);
        remaining.swap (downloadItems);
    }
    // Each item cancels its transfer, waits for it and removes its temporary archive.
    remaining.clear();
}

namespace
{
/** A segment as a server may end up reading it: decoded again while decoding changes it
    ("%252e" is "%2e" once, "." twice); nothing when it still changes after a few rounds. */
std::optional<juce::String> fullyDecoded (juce::String segment)
{
    for (int round = 0; round < 4; ++round)
    {
        const auto decoded = juce::URL::removeEscapeChars (segment);
        if (decoded == segment)
            return segment;
        segment = decoded;
    }
    return std::nullopt;
}

/** The path with its "." and ".." segments resolved as a server resolves them. Nothing for a
    segment that only decodes to a dot segment ("%2e%2e") or to a separator ("%2F", "%5C"), or
    that holds a ";" ("..;" is ".." to some servers): servers treat those in different ways, so
    the path one checks need not be the path one is served. */
std::optional<juce::String> withoutDotSegments (const juce::String& path)
{
    juce::StringArray segments;
    bool endsInFolder = false;
    int start = path.startsWithChar ('/') ? 1 : 0;
    while (start <= path.length())
    {
        const auto end = path.indexOfChar (start, '/');
        const auto segment = path.substring (start, end < 0 ? path.length() : end);
        endsInFolder = false;
        if (segment == "." || segment == "..")
        {
            if (segment == ".." && ! segments.isEmpty())
                segments.remove (segments.size() - 1);
            endsInFolder = true;
        }
        else
        {
            const auto decoded = fullyDecoded (segment);
            if (! decoded.has_value() || *decoded == "." || *decoded == ".." || decoded->containsAnyOf ("/\\;"))
                return std::nullopt;
            segments.add (segment);
        }
        if (end < 0)
            break;
        start = end + 1;
    }
    auto result = "/" + segments.joinIntoString ("/");
    if (endsInFolder && ! result.endsWithChar ('/'))
        result << "/";
    return result;
}
} // namespace

juce::String makePackDownloadAddress (const juce::URL& packageURL, const OnlineSettings& settings)
{
    const auto base = settings.packBaseAddress.trim();
    const auto address = packageURL.toString (false).trim();
    if (base.isEmpty() || address.isEmpty())
        return {};

    juce::String joined;
    if (address.contains ("://"))
    {
        joined = address;
    }
    else
    {
        const auto separator = base.endsWithChar ('/') || address.startsWithChar ('/') ? "" : "/";
        joined = base + separator + (base.endsWithChar ('/') ? address.trimCharactersAtStart ("/") : address);
    }

    // Compared as the server will see them: "x/../../y" leaves the base as surely as "/y" does.
    const auto baseParts = splitAddress (base);
    const auto parts = splitAddress (joined);
    if (! baseParts.has_value() || ! parts.has_value())
        return {};
    const auto basePath = withoutDotSegments (baseParts->path);
    const auto path = withoutDotSegments (parts->path);
    if (! basePath.has_value() || ! path.has_value())
        return {};
    // Under the base path, not merely sharing its first characters with it, nor the base itself.
    const auto folder = basePath->endsWithChar ('/') ? *basePath : *basePath + "/";
    if (! parts->origin().equalsIgnoreCase (baseParts->origin()) || ! path->startsWith (folder) || path->length() <= folder.length())
        return {};

    const auto result = parts->origin() + *path + parts->rest;
    return settings.permits (result) ? result : juce::String();
}
