#include "presets/PresetDownloadQueue.h"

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

juce::String makePackDownloadAddress (const juce::URL& packageURL, const OnlineSettings& settings)
{
    const auto base = settings.packBaseAddress.trim();
    const auto address = packageURL.toString (false).trim();
    if (base.isEmpty() || address.isEmpty())
        return {};

    juce::String result;
    if (address.contains ("://"))
    {
        // Under the base address, not merely sharing its first characters with it.
        if (! address.startsWithIgnoreCase (base))
            return {};
        if (! base.endsWithChar ('/') && address.length() > base.length() && address[base.length()] != '/')
            return {};
        result = address;
    }
    else
    {
        const auto separator = base.endsWithChar ('/') || address.startsWithChar ('/') ? "" : "/";
        result = base + separator + (base.endsWithChar ('/') ? address.trimCharactersAtStart ("/") : address);
    }
    return settings.permits (result) ? result : juce::String();
}
