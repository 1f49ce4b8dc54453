// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "presets/OnlineSettings.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <string>

/** The start-up question to the maker's update service: the newest version and a notice.

    run() performs both requests, one after the other, on the caller's thread (the
    processor runs it as a start-up task). Each request has a short time-out and reads at
    most a small body; cancel() ends a running request from another thread, so destroying
    the owner never waits on an unreachable or stalled server for long. The two answers are
    each guarded by a lock of their own, because the editor reads them on the message
    thread while the task writes them. */
class UpdateCheck
{
public:
    UpdateCheck() = default;
    ~UpdateCheck();

    /** Performs both requests with the product identifier as the query value. Empty
        addresses, refused addresses, failures and answers of the wrong form leave the
        corresponding result empty. */
    void run (const OnlineSettings& settings, const std::string& productIdentifier);

    /** Ends a running request and makes later ones fail at once. Any thread. */
    void cancel();

    /** The version answer as received (it may carry a trailing line break), or empty. */
    juce::String getLatestVersion() const;
    /** The notice answer as received, or empty. Only an https address is ever kept. */
    juce::String getUpdateNotice() const;

    /** True when received, read as numbers separated by dots, is above own at the first
        number in which they differ (missing numbers count as 0). Text that is not a
        version gives false. */
    static bool isNewerVersion (const juce::String& received, const juce::String& own);

    /** True for a version text: digits and dots, starting and ending with a digit, at
        most a trailing line break around it. */
    static bool isVersionText (const juce::String& text);

    /** True for a notice the editor may open as a link: an https address and nothing else. */
    static bool isNoticeLink (const juce::String& text);

    /** Name of the query parameter that carries the product identifier. */
    static constexpr const char* productParameter = "product";
    /** The longest answer accepted; anything longer is dropped whole. */
    static constexpr int maxBodyBytes = 2048;
    /** Connection and stall time-out of one request. */
    static constexpr int timeoutMs = 3000;

private:
    /** One GET with the product parameter; the body on status 200, else empty. */
    juce::String fetch (const juce::String& address, const OnlineSettings& settings,
                        const std::string& productIdentifier);

    std::atomic<bool> cancelled { false };
    juce::CriticalSection streamLock;
    juce::WebInputStream* activeStream = nullptr;

    juce::CriticalSection versionLock;
    juce::String latestVersion;
    juce::CriticalSection noticeLock;
    juce::String updateNotice;
};
