// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/UpdateCheck.h"

namespace
{
juce::String trimLineBreak (const juce::String& text)
{
    // Removes any run of CR and LF characters at the end, so "1.2\r\n" becomes "1.2".
    return text.trimCharactersAtEnd ("\r\n");
}

juce::StringArray versionNumbers (const juce::String& text)
{
    // Splits on dots with no quote characters: "1.2.3\n" gives "1", "2" and "3".
    juce::StringArray parts;
    parts.addTokens (trimLineBreak (text), ".", {});
    return parts;
}

// Compares digit strings without converting them, so huge numbers cannot overflow.
int compareNumberText (juce::String a, juce::String b)
{
    // Leading zeros are dropped, so "007" against "10" compares "7" with "10", and the shorter
    // text is smaller. "0" and "00" both become empty and compare equal.
    a = a.trimCharactersAtStart ("0");
    b = b.trimCharactersAtStart ("0");
    if (a.length() != b.length())
        return a.length() < b.length() ? -1 : 1;
    // Digit strings of equal length sort the same lexicographically as numerically.
    return a.compare (b);
}
} // namespace

UpdateCheck::~UpdateCheck()
{
    cancel();
}

void UpdateCheck::cancel()
{
    // The flag is set before the lock is taken, and fetch checks it under the same lock before
    // registering its stream. So either fetch sees the flag or this call sees the stream.
    cancelled = true;
    const juce::ScopedLock sl (streamLock);
    if (activeStream != nullptr)
        activeStream->cancel();
}

juce::String UpdateCheck::getLatestVersion() const
{
    const juce::ScopedLock sl (versionLock);
    return latestVersion;
}

juce::String UpdateCheck::getUpdateNotice() const
{
    const juce::ScopedLock sl (noticeLock);
    return updateNotice;
}

void UpdateCheck::run (const OnlineSettings& settings, const std::string& productIdentifier)
{
    // The first answer does not influence the second request.
    auto version = fetch (settings.versionAddress, settings, productIdentifier);
    if (! isVersionText (version))
        version = {};
    {
        const juce::ScopedLock sl (versionLock);
        // Each answer is published as soon as its request ends, so the version can already be read
        // while the notice request still runs.
        latestVersion = version;
    }

    auto notice = fetch (settings.noticeAddress, settings, productIdentifier);
    if (! isNoticeLink (notice))
        notice = {};
    {
        const juce::ScopedLock sl (noticeLock);
        updateNotice = notice;
    }
}

juce::String UpdateCheck::fetch (const juce::String& address, const OnlineSettings& settings,
                                 const std::string& productIdentifier)
{
    if (cancelled || ! settings.permits (address))
        return {};

    const auto url = juce::URL (address).withParameter (productParameter, juce::String (productIdentifier));
    // false keeps the parameters in the URL, so the request is a GET.
    auto stream = std::make_unique<juce::WebInputStream> (url, false);
    // A redirect could lead to plain http elsewhere; the service answers directly.
    stream->withConnectionTimeout (timeoutMs).withNumRedirectsToFollow (0);

    {
        const juce::ScopedLock sl (streamLock);
        if (cancelled)
            return {};
        // Registered so that cancel() on another thread can reach this stream.
        activeStream = stream.get();
    }

    juce::MemoryOutputStream body;
    // getTotalLength gives -1 when the server sends no length, which passes this test; the cap is
    // then enforced while reading.
    bool ok = stream->connect (nullptr) && ! cancelled && stream->getStatusCode() == 200
              && stream->getTotalLength() <= maxBodyBytes;

    // The whole body must arrive within twice the time-out (6000 ms) after connecting, however
    // slowly the bytes trickle in.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) (2 * timeoutMs);
    char buffer[512];
    while (ok && ! stream->isExhausted())
    {
        const auto n = stream->read (buffer, (int) sizeof (buffer));
        if (n < 0 || cancelled || stream->isError() || juce::Time::getMillisecondCounter() > deadline)
            ok = false;
        else if (n > 0)
            body.write (buffer, (size_t) n);
        if (body.getDataSize() > (size_t) maxBodyBytes)
            ok = false;
        // A read of 0 bytes before the end counts as a stall and ends the loop, so the loop cannot
        // spin.
        if (n == 0 && ! stream->isExhausted())
            ok = false;
    }

    {
        const juce::ScopedLock sl (streamLock);
        // Unregistered before the stream is destroyed at return, so cancel() never touches a freed
        // stream.
        activeStream = nullptr;
    }

    if (! ok || cancelled || stream->isError())
        return {};
    return body.toUTF8();
}

bool UpdateCheck::isVersionText (const juce::String& text)
{
    const auto core = trimLineBreak (text);
    // "1.2.3\r\n" passes; "1..2", ".5", "1.2." and "1.2 " fail.
    if (core.isEmpty() || core.length() > 64 || ! core.containsOnly ("0123456789."))
        return false;
    if (core.startsWithChar ('.') || core.endsWithChar ('.') || core.contains (".."))
        return false;
    return true;
}

bool UpdateCheck::isNewerVersion (const juce::String& received, const juce::String& own)
{
    if (! isVersionText (received) || ! isVersionText (own))
        return false;

    const auto a = versionNumbers (received);
    const auto b = versionNumbers (own);
    // Missing parts count as 0, so "1.2" against "1.2.0" is equal and gives false. "1.10" against
    // "1.9" is newer because "10" is longer than "9".
    for (int i = 0; i < juce::jmax (a.size(), b.size()); ++i)
    {
        const auto x = i < a.size() ? a[i] : juce::String ("0");
        const auto y = i < b.size() ? b[i] : juce::String ("0");
        if (const auto c = compareNumberText (x, y); c != 0)
            return c > 0;
    }
    return false;
}

bool UpdateCheck::isNoticeLink (const juce::String& text)
{
    const auto core = trimLineBreak (text);
    // The scheme's case is ignored, and the trimmed text must also pass isPermittedAddress.
    return core.startsWithIgnoreCase ("https://") && isPermittedAddress (core, false);
}
