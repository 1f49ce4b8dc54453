// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/DownloadItem.h"

#include <thread>

namespace
{
/** A transfer that, unlike JUCE's own, connects on its own thread and can be cancelled while
    connecting, so the queue that starts it never blocks on the network. */
class PackTransfer : public juce::URL::DownloadTask, private juce::Thread
{
public:
    PackTransfer (const juce::URL& source, const juce::File& target, juce::URL::DownloadTaskListener* l,
                  juce::int64 maxBytesToAccept, int timeout, int deadline)
        : juce::Thread ("PackTransfer"),
          url (source),
          listener (l),
          maxBytes (maxBytesToAccept),
          timeoutMs (timeout),
          deadlineMs (juce::jmax (1, deadline))
    {
        targetLocation = target;
        startThread();
    }

    ~PackTransfer() override
    {
        signalThreadShouldExit();
        {
            const juce::ScopedLock sl (streamLock);
            if (stream != nullptr)
                stream->cancel();
        }
        // Every step of run() notices the request within about a second; never killed.
        waitForThreadToExit (-1);
    }

private:
    void run() override
    {
        // A server that sends a few bytes now and then never trips the stall time-out, and a
        // read waits until its whole block has arrived; only cancelling the stream ends it.
        std::thread deadlineWatch ([this] {
            if (transferEnded.wait (deadlineMs))
                return;
            const juce::ScopedLock sl (streamLock);
            pastDeadline = true;
            if (stream != nullptr)
                stream->cancel();
        });
        const bool ok = transfer();
        transferEnded.signal();
        deadlineWatch.join();
        finished = true;
        if (! threadShouldExit() && listener != nullptr)
            listener->finished (this, ok);
    }

    bool transfer()
    {
        auto web = std::make_unique<juce::WebInputStream> (url, false);
        // A redirect could lead to plain http; the download service answers directly.
        web->withConnectionTimeout (timeoutMs).withNumRedirectsToFollow (0);
        {
            const juce::ScopedLock sl (streamLock);
            if (threadShouldExit() || pastDeadline)
                return false;
            stream = web.get();
        }
        bool ok = receive (*web);
        {
            const juce::ScopedLock sl (streamLock);
            stream = nullptr;
            ok = ok && ! pastDeadline;
        }
        if (! ok)
            error = true;
        return ok;
    }

    bool receive (juce::WebInputStream& web)
    {
        if (! web.connect (nullptr) || threadShouldExit())
            return false;
        httpCode = web.getStatusCode();
        contentLength = web.getTotalLength();
        if (httpCode != 200 || contentLength > maxBytes)
            return false;

        targetLocation.deleteFile();
        juce::FileOutputStream out (targetLocation);
        if (out.failedToOpen())
            return false;

        juce::HeapBlock<char> buffer (32768);
        if (listener != nullptr)
            listener->progress (this, 0, contentLength);
        while (! web.isExhausted())
        {
            const auto n = web.read (buffer.get(), 32768);
            if (threadShouldExit() || web.isError() || n < 0)
                return false;
            if (n == 0)
                continue;
            downloaded += n;
            if (downloaded > maxBytes || ! out.write (buffer.get(), (size_t) n))
                return false;
            if (listener != nullptr)
                listener->progress (this, downloaded, contentLength);
        }
        out.flush();
        // A connection that closed early is an error, not a shorter file.
        return ! web.isError() && ! out.getStatus().failed() && (contentLength < 0 || downloaded == contentLength);
    }

    const juce::URL url;
    juce::URL::DownloadTaskListener* const listener;
    const juce::int64 maxBytes;
    const int timeoutMs;
    const int deadlineMs;
    juce::WaitableEvent transferEnded;
    /** Set under streamLock once the deadline passed; the transfer then counts as failed. */
    bool pastDeadline = false;
    juce::CriticalSection streamLock;
    juce::WebInputStream* stream = nullptr;
};
} // namespace

std::unique_ptr<juce::URL::DownloadTask> DownloadItem::startTransfer (const juce::URL& url, const juce::File& target,
                                                                      juce::URL::DownloadTaskListener* listener,
                                                                      juce::int64 maxBytes, int timeoutMs, int deadlineMs)
{
    return std::make_unique<PackTransfer> (url, target, listener, maxBytes, timeoutMs, deadlineMs);
}

DownloadItem::DownloadItem (DownloadItemDelegate* d, juce::String address, juce::File target)
    : delegate (d), url (std::move (address)), targetFile (std::move (target))
{
}

DownloadItem::~DownloadItem()
{
    task.reset();
    targetFile.deleteFile();
}

void DownloadItem::progress (juce::URL::DownloadTask*, juce::int64 done, juce::int64 total)
{
    // The standard output belongs to the host; the pack's view shows the progress.
    if (! startLogged.exchange (true))
        juce::Logger::writeToLog ("Dorvik Kalune: downloading " + url + " (" + (total >= 0 ? juce::String (total) : "unknown")
                                  + " bytes)");

    if (delegate != nullptr)
        delegate->downloadProgressChanged (total > 0 ? juce::jlimit (0.0f, 1.0f, (float) done / (float) total)
                                                     : indeterminateProgress);
}

void DownloadItem::finished (juce::URL::DownloadTask*, bool success)
{
    juce::Logger::writeToLog ("Dorvik Kalune: download of " + url + (success ? " finished" : " failed"));
    auto* wake = finishedEvent;
    if (delegate != nullptr)
        delegate->downloadFinished (success);
    hasFinished = true;
    if (wake != nullptr)
        wake->signal();
}
