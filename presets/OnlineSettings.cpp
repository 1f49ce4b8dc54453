// SPDX-License-Identifier: GPL-3.0-or-later
#include "presets/OnlineSettings.h"

#include <cstdlib>

namespace
{
// An unset variable gives the empty string; a set one is trimmed, so a variable holding only
// spaces also yields an empty value.
juce::String environmentValue (const char* name)
{
    if (const char* value = std::getenv (name))
        return juce::String::fromUTF8 (value).trim();
    return {};
}

// Trimmed and case-insensitive: " Yes " and "ON" count as true, while "0", "no" or any other text
// is false.
bool isTrue (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    return t == "1" || t == "true" || t == "yes" || t == "on";
}

bool isPlainAddressText (const juce::String& address)
{
    // Anything a transfer library might interpret differently from us is refused outright.
    for (auto p = address.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c <= 0x20 || c == 0x7f || c == '\\' || c >= 0x80)
            return false;
    }
    return true;
}
} // namespace

OnlineSettings OnlineSettings::read (juce::PropertiesFile* settingsFile)
{
    OnlineSettings s;
    if (settingsFile != nullptr)
    {
        s.versionAddress = settingsFile->getValue (versionKey).trim();
        s.noticeAddress = settingsFile->getValue (noticeKey).trim();
        s.packBaseAddress = settingsFile->getValue (packKey).trim();
        s.allowLoopbackHttp = isTrue (settingsFile->getValue (loopbackKey));
    }

    // Presence decides, not content: a variable that is set but empty still overrides the file and
    // clears that address.
    const auto take = [] (juce::String& field, const char* variable) {
        if (std::getenv (variable) != nullptr)
            field = environmentValue (variable);
    };
    take (s.versionAddress, versionVariable);
    take (s.noticeAddress, noticeVariable);
    take (s.packBaseAddress, packVariable);
    // The same rule holds for the switch: a set variable reading "0" turns it off even when the
    // settings file turned it on.
    if (std::getenv (loopbackVariable) != nullptr)
        s.allowLoopbackHttp = isTrue (environmentValue (loopbackVariable));
    return s;
}

bool OnlineSettings::permits (const juce::String& address) const
{
    return isPermittedAddress (address, allowLoopbackHttp);
}

std::optional<AddressParts> splitAddress (const juce::String& address)
{
    // schemeEnd must be above zero, so "://host" (empty scheme) and text without "://" both give
    // nothing.
    const auto schemeEnd = address.indexOf ("://");
    if (schemeEnd <= 0)
        return std::nullopt;
    AddressParts parts;
    parts.scheme = address.substring (0, schemeEnd);
    const auto authorityEnd = address.indexOfAnyOf ("/?#", schemeEnd + 3);
    parts.authority = address.substring (schemeEnd + 3, authorityEnd < 0 ? address.length() : authorityEnd);
    if (authorityEnd < 0)
        return parts;
    const auto tail = address.substring (authorityEnd);
    const auto pathEnd = tail.indexOfAnyOf ("?#");
    parts.path = pathEnd < 0 ? tail : tail.substring (0, pathEnd);
    parts.rest = pathEnd < 0 ? juce::String() : tail.substring (pathEnd);
    return parts;
}

bool isPermittedAddress (const juce::String& address, bool allowLoopbackHttp)
{
    // The length cap and the character check run before any splitting.
    if (address.isEmpty() || address.length() > 2048 || ! isPlainAddressText (address))
        return false;

    const auto parts = splitAddress (address);
    if (! parts.has_value())
        return false;

    const auto scheme = parts->scheme.toLowerCase();
    const auto& authority = parts->authority;

    // Credentials in an address hide the real host from a reader ("https://a@b").
    if (authority.isEmpty() || authority.containsChar ('@'))
        return false;

    // The port is whatever follows the last colon: "h:8080" gives host "h" and port "8080", while
    // "h:" or "h:80a" is refused, as is a port of six or more digits.
    const auto host = authority.upToLastOccurrenceOf (":", false, false);
    const auto hostText = authority.containsChar (':') ? host : authority;
    if (authority.containsChar (':'))
    {
        const auto port = authority.fromLastOccurrenceOf (":", false, false);
        if (port.isEmpty() || ! port.containsOnly ("0123456789") || port.length() > 5)
            return false;
    }
    if (hostText.isEmpty())
        return false;

    if (scheme == "https")
        return true;

    return scheme == "http" && allowLoopbackHttp && hostText == "127.0.0.1";
}
