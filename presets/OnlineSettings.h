// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

/** Where the plug-in may talk to its maker's services.

    Every address is empty by default, which switches that feature off. Each can be set in
    the settings file or, taking precedence, in the environment (see README.md). Whatever is
    set, only https leaves the machine: plain http is accepted solely towards 127.0.0.1 and
    only while the loopback switch is on, which exists for the tests' local servers. */
struct OnlineSettings
{
    /** The update service's address that answers with the newest version number. */
    juce::String versionAddress;
    /** The update service's address that answers with the notice link. */
    juce::String noticeAddress;
    /** The download service's base address for preset packs. */
    juce::String packBaseAddress;
    /** Accept plain http to 127.0.0.1 (tests only). */
    bool allowLoopbackHttp = false;

    /** Reads the settings file (may be null) and then the environment, which wins. */
    static OnlineSettings read (juce::PropertiesFile* settingsFile);

    /** True when the address may be requested under these settings. */
    bool permits (const juce::String& address) const;

    // Keys in the settings file and the environment.
    static constexpr const char* versionKey = "updateVersionURL";
    static constexpr const char* noticeKey = "updateNoticeURL";
    static constexpr const char* packKey = "packDownloadURL";
    static constexpr const char* loopbackKey = "allowLoopbackHttp";
    static constexpr const char* versionVariable = "DORVIK_KALUNE_UPDATE_VERSION_URL";
    static constexpr const char* noticeVariable = "DORVIK_KALUNE_UPDATE_NOTICE_URL";
    static constexpr const char* packVariable = "DORVIK_KALUNE_PACK_URL";
    static constexpr const char* loopbackVariable = "DORVIK_KALUNE_ALLOW_LOOPBACK_HTTP";
};

/** True for an https address with a host and no credentials, spaces or control characters,
    and, when allowLoopbackHttp is set, also for an http address whose host is exactly
    127.0.0.1 (with or without a port). Everything else is refused. */
bool isPermittedAddress (const juce::String& address, bool allowLoopbackHttp);

/** An absolute address cut into its scheme (as written), its authority (host and port), its
    path and what follows the path (query and fragment). */
struct AddressParts
{
    juce::String scheme;
    juce::String authority;
    juce::String path;
    juce::String rest;

    /** Scheme and authority, as written: "https://host:port". */
    juce::String origin() const { return scheme + "://" + authority; }
};

/** Nothing for an address without a scheme before "://". */
std::optional<AddressParts> splitAddress (const juce::String& address);
