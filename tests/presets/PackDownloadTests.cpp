// SPDX-License-Identifier: GPL-3.0-or-later
// Fences pack downloads: a broken or hostile download must fail cleanly, write nothing outside its pack and never hang shutdown.
#include "presets/PackInstaller.h"
#include "presets/PresetDirectory.h"
#include "presets/PresetDownloadQueue.h"
#include "presets/PresetFolders.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempFolder.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <thread>

using dktest::LoopbackHttpServer;
using dktest::ZipWriter;

namespace
{
// Notes each pack whose contents changed, in the order the notifications arrive.
struct RecordingOwner : PresetDirectoryDelegate
{
    // The mutex lets names() take a copy while notifications are still being recorded.
    void directoryChanged (PresetDirectory* d) override
    {
        std::lock_guard<std::mutex> l (mutex);
        changed.push_back (d->name);
    }
    // Returns a copy, so the caller can compare it without holding the lock.
    std::vector<juce::String> names()
    {
        std::lock_guard<std::mutex> l (mutex);
        return changed;
    }
    std::mutex mutex;
    std::vector<juce::String> changed;
};

// A valid archive holding the four kinds of entry a pack may hold: two presets, the pack info and
// the image.
std::string goodPack()
{
    return ZipWriter()
        .add ("Alpha.ptprs", "<plist>alpha</plist>")
        .add ("Beta.ptprs", "<plist>beta</plist>")
        .add ("packInfo.plist", "<plist>info</plist>")
        .add ("packImage.png", std::string ("\x89PNG\r\n\x1a\n", 8) + "image")
        .build();
}

// A response with only its body set; callers change the status, the length or the pacing
// afterwards.
LoopbackHttpServer::Response serve (std::string body)
{
    LoopbackHttpServer::Response r;
    r.body = std::move (body);
    return r;
}

// Every file and folder below root, as paths relative to it.
std::set<juce::String> tree (const juce::File& root)
{
    std::set<juce::String> paths;
    // Walks the folder recursively and records files and folders alike, so an empty folder left
    // behind also changes the result.
    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories))
        paths.insert (entry.getFile().getRelativePathFrom (root));
    return paths;
}

/** A user folder, a factory pack folder with missing preset files, a server and a queue. */
class PackDownload : public ::testing::Test
{
protected:
    // Points the user-folder variable at a temporary folder, so installs land under root/user. The
    // pack base is this test server's /packs/; loopback http is allowed because the server speaks
    // plain http on 127.0.0.1.
    PackDownload() : userFolder (root / "user"), userEnv (DK_USER_FOLDER_ENV, (root / "user").getFullPathName())
    {
        userFolder.createDirectory();
        OnlineSettings s;
        s.packBaseAddress = juce::String (server.url ("/packs/"));
        s.allowLoopbackHttp = true;
        queue.setSettings (s);
        // A short stall time-out keeps failing cases from slowing the suite.
        queue.timeoutMs = 3000;
    }

    // Creates an empty factory folder and lists one preset in it, so the pack is incomplete and
    // its package address is downloaded. The package may be relative to the base or absolute.
    PresetDirectory* makePack (const juce::String& folderName, const juce::String& package)
    {
        const auto folder = (root / "factory").getChildFile (folderName);
        folder.createDirectory();
        auto pack = std::make_unique<PresetDirectory> (folder);
        pack->owner = &owner;
        pack->packInfo.packageURL = juce::URL (package);
        // Listed but not on disk: the pack needs its download.
        presets.push_back (std::make_unique<Preset> (folder / "Alpha.ptprs", "ALPHA", pack.get(),
                                                     std::vector<juce::String> {}, std::vector<juce::String> {}));
        packs.push_back (std::move (pack));
        return packs.back().get();
    }

    // Polls every 10 ms, reading the status under the pack's lock, until it leaves requested. It
    // returns requested itself when the time runs out, and the callers' comparisons then fail.
    static int waitForOutcome (PresetDirectory& pack, int timeoutMs = 20000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (juce::Time::getMillisecondCounter() < end)
        {
            {
                const juce::ScopedLock sl (pack.lock);
                if (pack.packInfo.downloadStatus != PackDownloadStatus::requested)
                    return pack.packInfo.downloadStatus;
            }
            juce::Thread::sleep (10);
        }
        return PackDownloadStatus::requested;
    }

    // Installed packs go here, under the uppercase pack name (Vocal becomes VOCAL).
    juce::File packsFolder() const { return userFolder / "Packs"; }
    // Holds the temporary archive and the staging folder during an install.
    juce::File workFolder() const { return userFolder / ".downloads"; }

    // Declared first, so it is destroyed last, after everything that writes below it.
    TempFolder root;
    juce::File userFolder;
    // Restores the user-folder variable when the fixture is destroyed.
    ScopedEnv userEnv;
    LoopbackHttpServer server;
    RecordingOwner owner;
    // Directories outlive their presets, and the queue (destroyed first) outlives neither.
    std::vector<std::unique_ptr<PresetDirectory>> packs;
    std::vector<std::unique_ptr<Preset>> presets;
    PresetDownloadQueue queue;
};
} // namespace

// A full, successful download: the files land in the pack folder, the work folder is emptied, and
// the owner is told once.
TEST_F (PackDownload, UnpacksIntoItsPackFolderAndReports)
{
    // Large enough for many blocks: each one wrote a line to the host's standard output.
    auto zip = ZipWriter().add ("Alpha.ptprs", "<plist>alpha</plist>").add ("Beta.ptprs", "<plist>beta</plist>");
    // A fixed seed makes the megabyte of noise the same on every run, and random bytes make the
    // archive large.
    juce::Random random (3);
    std::string noise (1024 * 1024, ' ');
    for (auto& c : noise)
        c = (char) random.nextInt (256);
    const auto archive = zip.add ("packInfo.plist", "<plist>info</plist>")
                             .add ("packImage.png", std::string ("\x89PNG\r\n\x1a\n", 8) + noise)
                             .build();
    server.setRoute ("/packs/vocal.zip", serve (archive));
    auto pack = makePack ("Vocal", "vocal.zip");

    LogCapture log;
    testing::internal::CaptureStdout();
    pack->requestDownload (queue);
    // The request only queues the work, so the status is still requested when requestDownload
    // returns.
    EXPECT_EQ (pack->packInfo.downloadStatus, PackDownloadStatus::requested);
    const auto status = waitForOutcome (*pack);
    // Shutting down first ensures the worker has finished before captured output and the folders
    // are checked.
    queue.shutdown();
    const auto output = testing::internal::GetCapturedStdout();

    EXPECT_EQ (status, PackDownloadStatus::installed);
    const auto target = packsFolder() / "VOCAL";
    EXPECT_EQ ((target / "Alpha.ptprs").loadFileAsString(), "<plist>alpha</plist>");
    EXPECT_EQ ((target / "Beta.ptprs").loadFileAsString(), "<plist>beta</plist>");
    EXPECT_TRUE ((target / "packInfo.plist").existsAsFile());
    EXPECT_TRUE ((target / "packImage.png").existsAsFile());
    // Exactly the four archive entries: nothing extra was unpacked.
    EXPECT_EQ (target.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 4);
    // The temporary archive and the staging folder are gone.
    EXPECT_EQ (workFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    // Once installed, the pack no longer names a downloaded archive.
    EXPECT_EQ (pack->downloadFile, juce::File());
    EXPECT_FLOAT_EQ (pack->packInfo.downloadProgress.load(), 1.0f);
    EXPECT_EQ (owner.names(), std::vector<juce::String> { "VOCAL" });
    EXPECT_EQ (server.requests(), std::vector<std::string> { "/packs/vocal.zip" });

    // The progress reaches the pack (and its view), not the host's output; the log has a
    // line for the start and one for the end.
    EXPECT_EQ (output, "");
    // A progress line for each block would raise this count above two.
    EXPECT_EQ (log.count ("vocal.zip"), 2) << log.text();
}

// An absolute package address on the base's host is fetched as given; its query and fragment never
// reach the server.
TEST_F (PackDownload, AbsolutePackageAddressKeepsItsScheme)
{
    server.setRoute ("/packs/vocal.zip", serve (goodPack()));
    auto pack = makePack ("Vocal", juce::String (server.url ("/packs/vocal.zip")) + "?ignored=1#anchor");
    testing::internal::CaptureStdout();
    pack->requestDownload (queue);
    EXPECT_EQ (waitForOutcome (*pack), PackDownloadStatus::installed);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ (server.requests(), std::vector<std::string> { "/packs/vocal.zip" });
}

// Once the listed preset exists on disk, the request marks the pack installed on the spot. The
// owner is told, and after a pause the server has still had no request.
TEST_F (PackDownload, CompletePackIsInstalledAtOnceWithoutDownloading)
{
    auto pack = makePack ("Vocal", "vocal.zip");
    pack->presets.front()->file.replaceWithText ("<plist/>");
    pack->requestDownload (queue);
    EXPECT_EQ (pack->packInfo.downloadStatus, PackDownloadStatus::installed);
    EXPECT_EQ (owner.names(), std::vector<juce::String> { "VOCAL" });
    juce::Thread::sleep (200);
    EXPECT_TRUE (server.requests().empty());
}

// Each refused case is settled inside requestDownload, so the status is already final when it
// returns.
TEST_F (PackDownload, RefusedAddressesQueueNothing)
{
    struct Case
    {
        const char* package;
        const char* base;
        bool loopback;
        int status;
    };
    // A null base in a row stands for this server's /packs/ address.
    const auto local = juce::String (server.base());
    const Case cases[] = {
        { "vocal.zip", "", true, PackDownloadStatus::none },                                  // switched off
        { "vocal.zip", nullptr, false, PackDownloadStatus::failed },                          // plain http without the test switch
        { "https://elsewhere.invalid/vocal.zip", nullptr, true, PackDownloadStatus::failed }, // not the maker's service
        { "../../../etc/passwd", nullptr, true, PackDownloadStatus::failed },                 // out of the base path
        { "", nullptr, true, PackDownloadStatus::none },                                      // nothing to download
    };
    for (const auto& c : cases)
    {
        // A fresh queue for each row, so one row's settings cannot carry into the next.
        PresetDownloadQueue q;
        OnlineSettings s;
        s.packBaseAddress = c.base != nullptr ? juce::String (c.base) : local + "/packs/";
        s.allowLoopbackHttp = c.loopback;
        q.setSettings (s);
        auto pack = makePack ("Vocal", c.package);
        pack->requestDownload (q);
        EXPECT_EQ (pack->packInfo.downloadStatus, c.status) << c.package;
    }
    // The pause gives any wrongly started transfer time to reach the server before the check
    // below.
    juce::Thread::sleep (200);
    EXPECT_TRUE (server.requests().empty());
    EXPECT_FALSE (packsFolder().exists());
}

// Without its folder the pack has nowhere to install, so the request ends at none and nothing is
// fetched.
TEST_F (PackDownload, PackWithoutItsFolderQueuesNothing)
{
    auto pack = makePack ("Vocal", "vocal.zip");
    pack->file.deleteRecursively();
    pack->requestDownload (queue);
    EXPECT_EQ (pack->packInfo.downloadStatus, PackDownloadStatus::none);
    juce::Thread::sleep (200);
    EXPECT_TRUE (server.requests().empty());
}

// The base gets a trailing slash before joining, so "vocal.zip" and "/vocal.zip" both become
// .../packs/vocal.zip; a leading slash is taken from the base, not from the host root. An absolute
// address is kept without its query. A path that only begins with the base text, such as
// packsevil, a different scheme or host, and an empty package all yield "".
TEST (PackDownloadAddress, JoinsOrKeepsAddressesUnderTheBase)
{
    OnlineSettings s;
    s.packBaseAddress = "https://dl.dorvik.invalid/packs";
    const auto make = [&] (const char* package) { return makePackDownloadAddress (juce::URL (package), s); };
    EXPECT_EQ (make ("vocal.zip"), "https://dl.dorvik.invalid/packs/vocal.zip");
    EXPECT_EQ (make ("/vocal.zip"), "https://dl.dorvik.invalid/packs/vocal.zip");
    EXPECT_EQ (make ("https://dl.dorvik.invalid/packs/v.zip?x=1"), "https://dl.dorvik.invalid/packs/v.zip");
    EXPECT_EQ (make ("https://dl.dorvik.invalid/packsevil/v.zip"), "");
    EXPECT_EQ (make ("http://dl.dorvik.invalid/packs/v.zip"), "");
    EXPECT_EQ (make ("https://other.invalid/packs/v.zip"), "");
    EXPECT_EQ (make (""), "");

    // Dot segments are resolved as the server resolves them before the address is checked.
    EXPECT_EQ (make ("./v.zip"), "https://dl.dorvik.invalid/packs/v.zip");
    EXPECT_EQ (make ("a/../v.zip"), "https://dl.dorvik.invalid/packs/v.zip");
    EXPECT_EQ (make ("https://dl.dorvik.invalid/packs/a/./../v.zip"), "https://dl.dorvik.invalid/packs/v.zip");
    // Each of these, once its dot segments are resolved, decoded or not, ends at or above the base
    // folder, so each is refused.
    for (const char* escaping : { "../../../etc/passwd", "..", "a/../../v.zip", "../packsevil/v.zip", "x/..",
                                  "https://dl.dorvik.invalid/packs/../v.zip", "https://dl.dorvik.invalid/packs/..",
                                  "%2e%2e/%2e%2e/etc/passwd", "a/%2E./v.zip" })
        EXPECT_EQ (make (escaping), "") << escaping;
    // The base is normalised too: a/../packs/ becomes packs/, and a package may not climb out of
    // the normalised base.
    s.packBaseAddress = "https://dl.dorvik.invalid/a/../packs/";
    EXPECT_EQ (make ("vocal.zip"), "https://dl.dorvik.invalid/packs/vocal.zip");
    EXPECT_EQ (make ("../a/vocal.zip"), "");
    s.packBaseAddress = "http://dl.dorvik.invalid/packs/";
    EXPECT_EQ (make ("vocal.zip"), "");
    // With no base configured, even an address on the download host is refused.
    s.packBaseAddress = {};
    EXPECT_EQ (make ("https://dl.dorvik.invalid/packs/v.zip"), "");
}

TEST (PackDownloadAddress, RefusesSegmentsThatDecodeToSeparatorsOrDotSegments)
{
    // A server may decode a segment once more than the check did, or split it at an encoded
    // slash, a backslash or a ";", and so serve a path outside the base.
    OnlineSettings s;
    // Every refused row hides a separator or a dot segment behind one or more levels of encoding,
    // a backslash or a ";".
    s.packBaseAddress = "https://dl.dorvik.invalid/packs/";
    const auto make = [&] (const char* package) { return makePackDownloadAddress (juce::URL (package), s); };
    for (const char* refused : {
             "..%2F..%2Fetc%2Fpasswd", "%2e%2e%2fy.zip", "..;/y.zip", "a/..;/..;/y.zip", "%2E%2E%2Fy.zip",
             "a%2f..%2f..%2fy.zip", "..%5c..%5cy.zip", "..\\y.zip", "a\\..\\..\\y.zip", "v.zip;x=1", "%3B/y.zip",
             "%252e%252e/y.zip", "%252e%252e%252fy.zip", "a/%25252e%25252e/y.zip", "%25%32%65%25%32%65/y.zip", "%2e/v.zip",
             "https://dl.dorvik.invalid/packs/..%2fv.zip", "https://dl.dorvik.invalid/packs/%2e%2e;/v.zip" })
        EXPECT_EQ (make (refused), "") << refused;

    // Escapes that decode to ordinary characters stay as they are.
    EXPECT_EQ (make ("vocal%20pack.zip"), "https://dl.dorvik.invalid/packs/vocal%20pack.zip");
    // %2E inside a longer segment and an escaped % are plain characters, so the encoded text is
    // passed through unchanged.
    EXPECT_EQ (make ("a%2Eb/v%25.zip"), "https://dl.dorvik.invalid/packs/a%2Eb/v%25.zip");
    // Three dots are not a dot segment.
    EXPECT_EQ (make (".../v.zip"), "https://dl.dorvik.invalid/packs/.../v.zip");
}

//==============================================================================
struct HostileCase
{
    // Used as the test's printed name and as its instance suffix.
    const char* name;
    // Called once per test to build what the server answers for the pack.
    std::function<LoopbackHttpServer::Response()> response;
    // The archive size limit for this row; only the oversize rows lower it to 1 KiB.
    juce::int64 maxArchiveBytes = 64 * 1024 * 1024;
};

// Lets gtest print the row's name instead of its raw bytes when a case fails.
inline void PrintTo (const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileDownload : public PackDownload, public ::testing::WithParamInterface<HostileCase>
{
};

// Every hostile answer must end as failed and leave the folder tree exactly as it was.
TEST_P (HostileDownload, FailsAndLeavesNoTrace)
{
    // Set before the request, so the worker sees the row's limit.
    queue.limits.maxArchiveBytes = GetParam().maxArchiveBytes;
    server.setRoute ("/packs/vocal.zip", GetParam().response());
    auto pack = makePack ("Vocal", "vocal.zip");
    // The download's own work folder may stay behind, empty; nothing else may appear.
    packsFolder().createDirectory();
    workFolder().createDirectory();
    // Taken after the two folders exist, so only new entries show up in the comparison.
    const auto before = tree (root.folder);

    testing::internal::CaptureStdout();
    pack->requestDownload (queue);
    const auto status = waitForOutcome (*pack);
    queue.shutdown();
    testing::internal::GetCapturedStdout();

    EXPECT_EQ (status, PackDownloadStatus::failed);
    EXPECT_FALSE ((packsFolder() / "VOCAL").exists());
    // Nothing was added anywhere: no partial pack, no escaped file, no leftover archive.
    EXPECT_EQ (tree (root.folder), before);
    // The absolute-path row aims an entry at this location outside the test folder.
    EXPECT_FALSE (juce::File ("/tmp/dk-escaped.ptprs").exists());
    EXPECT_EQ (owner.names(), std::vector<juce::String> { "VOCAL" });
}

namespace
{
// Serves the archive the writer builds.
LoopbackHttpServer::Response zipOf (ZipWriter z) { return serve (z.build()); }

// Two acceptable entries, so each hostile row fails because of its one bad addition and not
// because the archive is otherwise unusable.
ZipWriter withGoodEntries()
{
    return ZipWriter().add ("Alpha.ptprs", "<plist>alpha</plist>").add ("packInfo.plist", "<plist/>");
}

// A 404 whose body is not an archive.
LoopbackHttpServer::Response notFound()
{
    auto r = serve ("no such pack");
    r.status = 404;
    return r;
}
} // namespace

// Each row breaks one thing: the HTTP status; a promised length twice the real body, so the
// connection ends early; damaged or empty archives; entry names that climb out, are absolute, use
// a backslash or a drive, look like the temporary archive, have a wrong extension, are hidden, or
// clash by case with Alpha.ptprs; Unix mode bits marking a link, folder, pipe or device; and sizes
// above the limit, with or without a length header. The last lambda names each instance after its
// row.
INSTANTIATE_TEST_SUITE_P (Table, HostileDownload,
                          ::testing::Values (
                              HostileCase { "NotFound", [] { return notFound(); } },
                              HostileCase { "ServerError", [] { auto r = serve (goodPack()); r.status = 500; return r; } },
                              HostileCase { "Redirect", [] { auto r = serve (goodPack()); r.status = 302; return r; } },
                              HostileCase { "ConnectionCutShort", [] { auto r = serve (goodPack()); r.announcedLength = (long long) r.body.size() * 2; return r; } },
                              HostileCase { "TruncatedArchive", [] { auto z = goodPack(); return serve (z.substr (0, z.size() / 2)); } },
                              HostileCase { "NotAnArchive", [] { return serve ("<html>hello</html>"); } },
                              HostileCase { "EmptyArchive", [] { return zipOf (ZipWriter()); } },
                              HostileCase { "DotDotEntry", [] { return zipOf (withGoodEntries().add ("../escaped.ptprs", "x")); } },
                              HostileCase { "NestedDotDotEntry", [] { return zipOf (withGoodEntries().add ("a/../../../escaped.ptprs", "x")); } },
                              HostileCase { "AbsolutePath", [] { return zipOf (withGoodEntries().add ("/tmp/dk-escaped.ptprs", "x")); } },
                              HostileCase { "BackslashPath", [] { return zipOf (withGoodEntries().add ("..\\escaped.ptprs", "x")); } },
                              HostileCase { "DrivePath", [] { return zipOf (withGoodEntries().add ("C:escaped.ptprs", "x")); } },
                              HostileCase { "SymbolicLink", [] { return zipOf (withGoodEntries().add ("Link.ptprs", "/etc/passwd", 0120777)); } },
                              HostileCase { "EntryNamedLikeTheTemporaryFile", [] { return zipOf (withGoodEntries().add ("VOCAL-download.zip", "x").add ("temp.zip", "x")); } },
                              HostileCase { "UnexpectedFileKind", [] { return zipOf (withGoodEntries().add ("readme.txt", "x")); } },
                              HostileCase { "Library", [] { return zipOf (withGoodEntries().add ("plugin.so", "\x7f"
                                                                                                              "ELF")); } },
                              HostileCase { "FolderEntry", [] { return zipOf (withGoodEntries().add ("Extra/", "", 040755)); } },
                              HostileCase { "NamedPipe", [] { return zipOf (withGoodEntries().add ("Pipe.ptprs", "", 010644)); } },
                              HostileCase { "DeviceFile", [] { return zipOf (withGoodEntries().add ("Device.ptprs", "", 020644)); } },
                              HostileCase { "HiddenFile", [] { return zipOf (withGoodEntries().add (".hidden.ptprs", "x")); } },
                              HostileCase { "NamesDifferingInCase", [] { return zipOf (withGoodEntries().add ("ALPHA.ptprs", "x")); } },
                              HostileCase { "OversizedDownload", [] { return serve (goodPack() + std::string (4096, 'x')); }, 1024 },
                              HostileCase { "OversizedDownloadOfUnknownLength", [] { auto r = serve (std::string (8192, 'x')); r.omitLength = true; return r; }, 1024 },
                              HostileCase { "OversizedWhenUnpacked", [] {
                                               // Seventeen MiB of zeros deflates to a small entry,
                                               // so only its unpacked size can be over a limit.
                                               ZipWriter::Entry bomb;
                                               bomb.name = "Bomb.ptprs";
                                               bomb.data = std::string (17 * 1024 * 1024, '\0');
                                               bomb.deflate = true;
                                               return zipOf (withGoodEntries().add (bomb));
                                           } },
                              HostileCase { "InflatesBeyondItsAnnouncedSize", [] {
                                               // The header claims 10 bytes while the data inflates
                                               // to 100000, so the size has to be checked while
                                               // inflating rather than taken from the header.
                                               ZipWriter::Entry liar;
                                               liar.name = "Liar.ptprs";
                                               liar.data = std::string (100000, 'a');
                                               liar.deflate = true;
                                               liar.announcedSize = 10;
                                               return zipOf (withGoodEntries().add (liar));
                                           } }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST_F (PackDownload, FailedUpdateKeepsThePreviousInstall)
{
    const auto target = packsFolder() / "VOCAL";
    target.createDirectory();
    (target / "Old.ptprs").replaceWithText ("old");
    // The climbing entry makes the archive fail only after it has been fetched.
    server.setRoute ("/packs/vocal.zip", zipOf (withGoodEntries().add ("../escaped.ptprs", "x")));
    auto pack = makePack ("Vocal", "vocal.zip");

    testing::internal::CaptureStdout();
    pack->requestDownload (queue);
    EXPECT_EQ (waitForOutcome (*pack), PackDownloadStatus::failed);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ ((target / "Old.ptprs").loadFileAsString(), "old");
    EXPECT_EQ (target.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

// 64 bytes every 5 ms keeps the transfer running while the later requests come in: one before the
// server has seen anything and one after. Both are merged into the one transfer.
TEST_F (PackDownload, TwoRequestsForOnePackMakeOneDownload)
{
    auto slow = serve (goodPack());
    slow.chunkBytes = 64;
    slow.dripDelayMs = 5;
    server.setRoute ("/packs/vocal.zip", slow);
    auto pack = makePack ("Vocal", "vocal.zip");

    testing::internal::CaptureStdout();
    pack->requestDownload (queue);
    pack->requestDownload (queue);
    ASSERT_TRUE (server.waitForRequests (1));
    pack->requestDownload (queue);
    EXPECT_EQ (waitForOutcome (*pack), PackDownloadStatus::installed);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ (server.requests().size(), 1u);
}

// The requests are not made in alphabetical order, so a request order that survives shows the
// queue keeps arrival order. A peak of one connection shows the transfers run one at a time.
TEST_F (PackDownload, PacksDownloadOneAfterAnotherInRequestOrder)
{
    auto slow = serve (goodPack());
    slow.chunkBytes = 128;
    slow.dripDelayMs = 5;
    server.setRoute ("/packs/c.zip", slow);
    server.setRoute ("/packs/a.zip", slow);
    server.setRoute ("/packs/b.zip", slow);
    auto c = makePack ("Cee", "c.zip");
    auto a = makePack ("Ay", "a.zip");
    auto b = makePack ("Bee", "b.zip");

    testing::internal::CaptureStdout();
    c->requestDownload (queue);
    a->requestDownload (queue);
    b->requestDownload (queue);
    EXPECT_EQ (waitForOutcome (*c), PackDownloadStatus::installed);
    EXPECT_EQ (waitForOutcome (*a), PackDownloadStatus::installed);
    EXPECT_EQ (waitForOutcome (*b), PackDownloadStatus::installed);
    testing::internal::GetCapturedStdout();

    const std::vector<std::string> order { "/packs/c.zip", "/packs/a.zip", "/packs/b.zip" };
    EXPECT_EQ (server.requests(), order);
    EXPECT_EQ (server.peakConnections(), 1);
    EXPECT_EQ (owner.names(), (std::vector<juce::String> { "CEE", "AY", "BEE" }));
}

// After the queue has been idle for 300 ms, a new request must still be picked up and completed.
TEST_F (PackDownload, LaterRequestsAfterAnIdleSpellStillRun)
{
    server.setRoute ("/packs/a.zip", serve (goodPack()));
    server.setRoute ("/packs/b.zip", serve (goodPack()));
    auto a = makePack ("Ay", "a.zip");
    auto b = makePack ("Bee", "b.zip");

    testing::internal::CaptureStdout();
    a->requestDownload (queue);
    EXPECT_EQ (waitForOutcome (*a), PackDownloadStatus::installed);
    juce::Thread::sleep (300);
    b->requestDownload (queue);
    EXPECT_EQ (waitForOutcome (*b), PackDownloadStatus::installed);
    testing::internal::GetCapturedStdout();
}

struct StopCase
{
    const char* name;
    // True stalls before any header is sent; false stalls after 50000 bytes of the padded body.
    bool beforeHeaders;
};

inline void PrintTo (const StopCase& c, std::ostream* os) { *os << c.name; }

class DestroyedMidDownload : public PackDownload, public ::testing::WithParamInterface<StopCase>
{
};

// Destroying the queue must cancel a stalled transfer well before its 20-second time-out, remove
// anything half-written, and never start the pack queued after it.
TEST_P (DestroyedMidDownload, ReturnsPromptlyAndLeavesNothingHalfWritten)
{
    // Padding ensures the body is longer than the 50000-byte stall point.
    auto stalled = serve (goodPack() + std::string (100000, 'x'));
    if (GetParam().beforeHeaders)
        stalled.stallBeforeHeaders = true;
    else
        stalled.stallAfterBytes = 50000;
    server.setRoute ("/packs/vocal.zip", stalled);
    server.setRoute ("/packs/next.zip", serve (goodPack()));
    auto pack = makePack ("Vocal", "vocal.zip");
    auto next = makePack ("Next", "next.zip");

    // A queue of its own, with a long time-out, so only the cancellation can end the transfer
    // quickly.
    auto q = std::make_unique<PresetDownloadQueue>();
    q->setSettings (queue.getSettings());
    q->timeoutMs = 20000;
    testing::internal::CaptureStdout();
    pack->requestDownload (*q);
    next->requestDownload (*q);
    ASSERT_TRUE (server.waitForRequests (1));
    if (! GetParam().beforeHeaders)
    {
        // Wait until part of the archive is on disk.
        for (int i = 0; i < 500 && pack->packInfo.downloadProgress.load() <= 0.0f; ++i)
            juce::Thread::sleep (10);
    }

    // Destroying on another thread lets the test bound the wait instead of hanging if the
    // destructor blocks.
    auto destroyed = std::async (std::launch::async, [&] { q.reset(); });
    // Well below the transfer's own time-out: the destruction cancels it.
    EXPECT_EQ (destroyed.wait_for (std::chrono::seconds (8)), std::future_status::ready);
    // Waits without a bound so the thread is finished before the folders are checked, even when
    // the bounded wait failed.
    destroyed.wait();
    testing::internal::GetCapturedStdout();

    EXPECT_FALSE (packsFolder().exists() && packsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories) > 0);
    EXPECT_EQ (workFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_NE (pack->packInfo.downloadStatus, PackDownloadStatus::installed);
    // Only the stalled pack was ever fetched; the queued next.zip never started.
    EXPECT_EQ (server.requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P (Table, DestroyedMidDownload,
                          ::testing::Values (StopCase { "WhileConnecting", true }, StopCase { "WhileReceiving", false }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
namespace
{
// Records every progress fraction and the final result; the atomics let the test poll done from
// its own thread.
struct RecordingDelegate : DownloadItemDelegate
{
    void downloadProgressChanged (float f) override
    {
        std::lock_guard<std::mutex> l (mutex);
        fractions.push_back (f);
    }
    void downloadFinished (bool ok) override
    {
        success = ok;
        done = true;
    }
    std::mutex mutex;
    std::vector<float> fractions;
    std::atomic<bool> success { false }, done { false };
};
} // namespace

// 1024 of 4096 bytes gives 0.25; a total of 0 or -1 cannot give a fraction, so both report the
// indeterminate value. Three calls log the address only once, and print nothing to standard
// output.
TEST (DownloadItem, ProgressIsAFractionOrIndeterminate)
{
    TempFolder folder;
    RecordingDelegate delegate;
    const auto target = folder / "p.zip";
    DownloadItem item (&delegate, "https://dl.dorvik.invalid/p.zip", target);

    LogCapture log;
    testing::internal::CaptureStdout();
    item.progress (nullptr, 1024, 4096);
    item.progress (nullptr, 0, 0);
    item.progress (nullptr, 500, -1);
    const auto output = testing::internal::GetCapturedStdout();

    EXPECT_EQ (output, "");
    EXPECT_EQ (log.count ("https://dl.dorvik.invalid/p.zip"), 1) << log.text();
    ASSERT_EQ (delegate.fractions.size(), 3u);
    EXPECT_FLOAT_EQ (delegate.fractions[0], 0.25f);
    EXPECT_EQ (delegate.fractions[1], DownloadItem::indeterminateProgress);
    EXPECT_EQ (delegate.fractions[2], DownloadItem::indeterminateProgress);
}

// Without a length header no fraction can be computed, so every report is indeterminate, yet the
// download still succeeds.
TEST (DownloadItem, UnknownLengthDownloadReportsIndeterminateProgress)
{
    LoopbackHttpServer server;
    auto r = serve (goodPack());
    r.omitLength = true;
    server.setRoute ("/p.zip", r);
    TempFolder folder;
    RecordingDelegate delegate;
    PresetDownloadQueue queue;
    OnlineSettings s;
    s.allowLoopbackHttp = true;
    // No pack base is set, and the full loopback address is given to addDownload directly.
    queue.setSettings (s);

    testing::internal::CaptureStdout();
    ASSERT_EQ (queue.addDownload (&delegate, juce::String (server.url ("/p.zip")), folder / "p.zip"),
               PresetDownloadQueue::AddResult::queued);
    // Polls for up to ten seconds.
    for (int i = 0; i < 1000 && ! delegate.done; ++i)
        juce::Thread::sleep (10);
    queue.shutdown();
    testing::internal::GetCapturedStdout();

    EXPECT_TRUE (delegate.success);
    ASSERT_FALSE (delegate.fractions.empty());
    for (auto f : delegate.fractions)
        EXPECT_EQ (f, DownloadItem::indeterminateProgress);
    // The item removed its archive when it was done.
    EXPECT_FALSE ((folder / "p.zip").exists());
}

// After shutdown the queue answers refused, and the port-1 address is never contacted.
TEST (DownloadQueue, RefusesRequestsAfterShutdown)
{
    RecordingDelegate delegate;
    PresetDownloadQueue queue;
    OnlineSettings s;
    s.allowLoopbackHttp = true;
    queue.setSettings (s);
    queue.shutdown();
    EXPECT_EQ (queue.addDownload (&delegate, "http://127.0.0.1:1/p.zip", juce::File ("/nonexistent/p.zip")),
               PresetDownloadQueue::AddResult::refused);
}

//==============================================================================
TEST (PackInstaller, ReplacesAPreviousInstallWhole)
{
    // Installing over an existing folder replaces it whole: the old preset is gone, the new ones
    // are present, and the work folder ends empty.
    TempFolder folder;
    const auto work = folder / "work";
    work.createDirectory();
    const auto target = folder / "PACK";
    target.createDirectory();
    (target / "Old.ptprs").replaceWithText ("old");
    const auto archive = folder / "pack.zip";
    const auto bytes = goodPack();
    archive.replaceWithData (bytes.data(), bytes.size());

    const auto result = installPackArchive (archive, target, work, "ptprs", {}, {});
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_FALSE ((target / "Old.ptprs").exists());
    EXPECT_TRUE ((target / "Alpha.ptprs").existsAsFile());
    EXPECT_EQ (work.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (PackInstaller, StopRequestLeavesNothing)
{
    TempFolder folder;
    const auto work = folder / "work";
    work.createDirectory();
    const auto archive = folder / "pack.zip";
    const auto bytes = goodPack();
    archive.replaceWithData (bytes.data(), bytes.size());

    int calls = 0;
    // The stop callback returns true from its third call on, so the install is abandoned partway
    // through. No target folder is created and the work folder ends empty.
    const auto result = installPackArchive (archive, folder / "PACK", work, "ptprs", {}, [&] { return ++calls > 2; });
    EXPECT_TRUE (result.failed());
    EXPECT_FALSE ((folder / "PACK").exists());
    EXPECT_EQ (work.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (PackInstaller, ExpectedNames)
{
    // Only a visible name ending in the lowercase extension, or the exact packInfo.plist or
    // packImage.png, is accepted.
    EXPECT_TRUE (isExpectedPackEntryName ("My Lead.ptprs", "ptprs"));
    EXPECT_TRUE (isExpectedPackEntryName ("packInfo.plist", "ptprs"));
    EXPECT_TRUE (isExpectedPackEntryName ("packImage.png", "ptprs"));
    // Refused names: no stem, wrong case, a subfolder, a second extension, a control character, a
    // case variant of packInfo, a drive prefix, dot names and the empty name.
    for (auto* bad : { ".ptprs", "x.PTPRS", "sub/x.ptprs", "..", ".", "", "x.ptprs.exe", "x\x01.ptprs", "packinfo.plist", "C:x.ptprs" })
        EXPECT_FALSE (isExpectedPackEntryName (bad, "ptprs")) << bad;
}

// A steady trickle never triggers the stall time-out, so only the overall deadline ends the
// transfer; the pack queued behind it must still install.
TEST_F (PackDownload, SlowServerFailsAtItsDeadlineAndTheQueueMovesOn)
{
    // About 300 bytes a second: never a stall, but the pack would take minutes.
    auto trickle = serve (ZipWriter()
                              .add ("Alpha.ptprs", std::string (100000, 'a'))
                              .add ("packInfo.plist", "<plist>info</plist>")
                              .build());
    // 30 bytes every 100 ms is about 300 bytes a second.
    trickle.chunkBytes = 30;
    trickle.dripDelayMs = 100;
    server.setRoute ("/packs/slow.zip", trickle);
    server.setRoute ("/packs/good.zip", serve (goodPack()));
    // The whole transfer gets 1.5 s, while the fixture's 3 s time-out is only for a stall.
    queue.deadlineMs = 1500;
    auto slow = makePack ("Slow", "slow.zip");
    auto good = makePack ("Good", "good.zip");

    testing::internal::CaptureStdout();
    slow->requestDownload (queue);
    good->requestDownload (queue);
    const auto slowStatus = waitForOutcome (*slow);
    const auto goodStatus = waitForOutcome (*good);
    queue.shutdown();
    testing::internal::GetCapturedStdout();

    EXPECT_EQ (slowStatus, PackDownloadStatus::failed);
    EXPECT_EQ (goodStatus, PackDownloadStatus::installed);
    EXPECT_FALSE ((packsFolder() / "SLOW").exists());
    EXPECT_TRUE ((packsFolder() / "GOOD" / "Alpha.ptprs").existsAsFile());
}
