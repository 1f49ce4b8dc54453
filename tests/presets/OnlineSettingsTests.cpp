// SPDX-License-Identifier: GPL-3.0-or-later
// Fences the address policy: nothing may go out in clear or to a disguised host, and empty settings mean off.
#include "presets/OnlineSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST (OnlineSettings, AddressPolicy)
{
    // One row of the table: the address, whether plain http to the loopback host is switched on,
    // and the verdict expected from isPermittedAddress.
    struct Case
    {
        const char* address;
        bool loopbackAllowed;
        bool permitted;
    };
    const Case cases[] = {
        { "https://dl.dorvik.invalid/packs/", false, true },
        { "HTTPS://dl.dorvik.invalid", false, true },
        { "https://dl.dorvik.invalid:8443/x", false, true },
        { "http://dl.dorvik.invalid/packs/", false, false },
        { "http://dl.dorvik.invalid/packs/", true, false },
        { "http://127.0.0.1:8080/x", false, false },
        { "http://127.0.0.1:8080/x", true, true },
        { "http://127.0.0.1/x", true, true },
        { "http://127.0.0.1.evil.invalid/x", true, false },
        { "http://127.0.0.1@evil.invalid/x", true, false },
        { "https://user:pw@dl.dorvik.invalid/", false, false },
        { "http://localhost:8080/x", true, false },
        { "http://127.0.0.2/x", true, false },
        { "dl.dorvik.invalid/packs/x.zip", true, false },
        { "//dl.dorvik.invalid/x", false, false },
        { "ftp://dl.dorvik.invalid/x", true, false },
        { "file:///etc/passwd", true, false },
        { "https:///path-only", false, false },
        { "https://dl.dorvik.invalid/a b", false, false },
        { "https://dl.dorvik.invalid/a\nb", false, false },
        { "https://dl.dorvik.invalid:/x", false, false },
        { "https://dl.dorvik.invalid:80a/x", false, false },
        { "", true, false },
    };
    // The streamed address and switch name the failing row, since one loop covers every case.
    for (const auto& c : cases)
        EXPECT_EQ (isPermittedAddress (c.address, c.loopbackAllowed), c.permitted)
            << c.address << " loopback " << c.loopbackAllowed;
}

// Settings start empty, a properties file fills them, and the environment overrides the file one
// field at a time.
TEST (OnlineSettings, EmptyByDefaultAndTheEnvironmentWins)
{
    // Clears the variables first so values from the shell running the tests cannot reach the reads
    // below.
    for (auto* v : { OnlineSettings::versionVariable, OnlineSettings::noticeVariable,
                     OnlineSettings::packVariable, OnlineSettings::loopbackVariable })
        ::unsetenv (v);

    // With no properties file and no variables, every address is empty and the loopback switch is
    // off.
    const auto plain = OnlineSettings::read (nullptr);
    EXPECT_TRUE (plain.versionAddress.isEmpty());
    EXPECT_TRUE (plain.noticeAddress.isEmpty());
    EXPECT_TRUE (plain.packBaseAddress.isEmpty());
    EXPECT_FALSE (plain.allowLoopbackHttp);

    // The file lives only as long as the test, and only two keys are set in it, so the notice
    // address stays empty.
    juce::TemporaryFile temp (".settings");
    juce::PropertiesFile::Options options;
    juce::PropertiesFile file (temp.getFile(), options);
    file.setValue (OnlineSettings::versionKey, "https://a.invalid/v");
    file.setValue (OnlineSettings::packKey, "https://a.invalid/packs/");
    const auto fromFile = OnlineSettings::read (&file);
    EXPECT_EQ (fromFile.versionAddress, "https://a.invalid/v");
    EXPECT_EQ (fromFile.packBaseAddress, "https://a.invalid/packs/");
    EXPECT_FALSE (fromFile.allowLoopbackHttp);

    ::setenv (OnlineSettings::versionVariable, "https://b.invalid/v", 1);
    ::setenv (OnlineSettings::loopbackVariable, "1", 1);
    // Only the version variable is set, so the version comes from the environment while the pack
    // base still comes from the file; the loopback switch turns on from the variable "1".
    const auto fromEnvironment = OnlineSettings::read (&file);
    EXPECT_EQ (fromEnvironment.versionAddress, "https://b.invalid/v");
    EXPECT_EQ (fromEnvironment.packBaseAddress, "https://a.invalid/packs/");
    EXPECT_TRUE (fromEnvironment.allowLoopbackHttp);

    // An empty variable switches a feature off even when the file names an address.
    ::setenv (OnlineSettings::versionVariable, "", 1);
    // The variable exists but is empty, and that counts as set: it beats the file's address
    // instead of letting the file show through.
    EXPECT_TRUE (OnlineSettings::read (&file).versionAddress.isEmpty());

    ::unsetenv (OnlineSettings::versionVariable);
    ::unsetenv (OnlineSettings::loopbackVariable);
}
