// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "presets/PresetTypes.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

/** One queued pack download. It listens to its transfer and reports to the pack that asked.

    The transfer runs on a thread of its own and can be cancelled at any point: deleting the
    item cancels it, waits for that thread (which notices within about a second) and removes
    the temporary archive, so nothing half-written outlives the item. */
class DownloadItem : public juce::URL::DownloadTaskListener
{
public:
    DownloadItem (DownloadItemDelegate* delegate, juce::String url, juce::File targetFile);
    ~DownloadItem() override;

    /** Called on the transfer's thread when it ended, unless it was cancelled; writes the log's
        line for the end. The delegate
        finishes its work (unpacking) before the item counts as finished, so the queue never
        removes an item whose delegate is still busy. */
    void finished (juce::URL::DownloadTask* task, bool success) override;
    /** Called on the transfer's thread: reports the fraction to the delegate (the pack, whose
        view shows it), or indeterminateProgress when the total is unknown. Only the first
        call writes a line, to the log. */
    void progress (juce::URL::DownloadTask* task, juce::int64 bytesDownloaded, juce::int64 totalLength) override;

    /** The fraction reported while the total size is unknown. */
    static constexpr float indeterminateProgress = -1.0f;

    DownloadItemDelegate* const delegate;
    const juce::String url;
    const juce::File targetFile;
    std::unique_ptr<juce::URL::DownloadTask> task;
    std::atomic<bool> hasFinished { false };
    bool hasStarted = false;
    /** The log's line for the start is written. */
    std::atomic<bool> startLogged { false };
    /** Signalled when the item finishes, to wake its queue; may be null. */
    juce::WaitableEvent* finishedEvent = nullptr;

    /** Starts a cancellable transfer of url into target that reports to listener. It follows
        no redirects, treats any status but 200 as failure, gives up on a connection that
        does not answer or stalls for timeoutMs, and stops (failing) once more than maxBytes
        arrive or once deadlineMs have passed since it started, however steadily data still
        trickles in. Never null. */
    static std::unique_ptr<juce::URL::DownloadTask> startTransfer (const juce::URL& url, const juce::File& target,
                                                                   juce::URL::DownloadTaskListener* listener,
                                                                   juce::int64 maxBytes, int timeoutMs, int deadlineMs);

    JUCE_DECLARE_NON_COPYABLE (DownloadItem)
};
