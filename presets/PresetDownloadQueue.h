// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "presets/DownloadItem.h"
#include "presets/OnlineSettings.h"
#include "presets/PackInstaller.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <deque>
#include <memory>

/** A pack's download state, as kept in its PackInfo::downloadStatus. */
namespace PackDownloadStatus
{
constexpr int none = 0;      ///< nothing requested, or downloads are switched off
constexpr int requested = 2; ///< queued or running
constexpr int installed = 3; ///< every file present, or the download was unpacked
constexpr int failed = 4;    ///< the download or its unpacking failed; nothing was installed
} // namespace PackDownloadStatus

/** Downloads preset packs one after another, in request order, on its own thread.

    The thread is started by the first request and then waits for work until the queue is
    destroyed, so a request can never slip in while it is ending. It never touches the
    network itself: each download runs as a cancellable transfer on a thread of its own, and
    the queue only starts transfers and removes finished items. Destroying the queue cancels
    the running transfer and returns once everything has stopped; no thread is killed. */
class PresetDownloadQueue : public juce::Thread
{
public:
    PresetDownloadQueue();
    ~PresetDownloadQueue() override;

    enum class AddResult
    {
        queued,
        alreadyQueued, ///< a download for the same delegate is queued or running
        refused        ///< the address is not permitted, or the queue is stopping
    };

    /** Queues a download unless one for the same delegate is queued. Any thread. */
    AddResult addDownload (DownloadItemDelegate* delegate, const juce::String& address, const juce::File& targetFile);

    /** Cancels every download and stops the thread; later requests are refused. Idempotent;
        the destructor calls it. */
    void shutdown();

    /** The addresses and switches in force; set before the first request. */
    void setSettings (const OnlineSettings& newSettings);
    OnlineSettings getSettings() const;

    PackLimits limits;
    /** Connection and stall time-out of one transfer. */
    int timeoutMs = 10000;
    /** The longest one transfer may take in all; a slower one fails and the next pack starts.
        Long enough for the largest pack (limits.maxArchiveBytes) at about 150 KB/s. */
    int deadlineMs = 8 * 60 * 1000;

    void run() override;

private:
    void beginDownload (DownloadItem& item);

    std::deque<std::unique_ptr<DownloadItem>> downloadItems;
    juce::CriticalSection queueLock;
    std::atomic<bool> stopRequested { false };
    bool threadStarted = false;
    juce::WaitableEvent wakeUp;
    OnlineSettings settings;

    JUCE_DECLARE_NON_COPYABLE (PresetDownloadQueue)
};

/** The address a pack's archive is fetched from, or empty text when it may not be fetched:
    downloads are off while the settings name no pack base address; a package address with a
    scheme is used as it stands (the scheme is kept) when it lies under the base address; one
    without a scheme is joined to the base address. The result must pass the settings' address
    rule (https, or loopback http under the test switch). */
juce::String makePackDownloadAddress (const juce::URL& packageURL, const OnlineSettings& settings);
