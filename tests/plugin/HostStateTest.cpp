// SPDX-License-Identifier: GPL-3.0-or-later
// Fences host state faults: a wrong block layout, lost preset name or modified mark, restores of garbage that crash or corrupt the instance, and a settings path holding a FIFO that hung the constructor.
#include "core/processor/PitchProcessor.h"
#include "presets/CheckedXml.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <map>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
/** Every instance of a test lives in a home folder of its own. */
struct HostStateTest : public ::testing::Test
{
    // Declared first because the members below build their paths from it. HOME points into it, so
    // the settings file lands inside; the factory folder points at a subfolder this fixture never
    // creates.
    TempFolder temp;
    ScopedEnv home { "HOME", temp.folder.getFullPathName() };
    ScopedEnv userDir { "DORVIK_KALUNE_USER_DIR", "" };
    ScopedEnv factoryDir { "DORVIK_KALUNE_FACTORY_DIR", (temp / "no-factory").getFullPathName() };

    // Returns the block the host would store, through the same call a host makes.
    static juce::MemoryBlock stateOf (PitchProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    static juce::String xmlOf (PitchProcessor& p) { return p.copyCurrentState().toXmlString(); }

    // Builds a state block by hand: a four-byte int, the UTF-8 byte count of the text, the text,
    // then one zero byte, so the block is count + 9 bytes long. "hello" gives 4 + 4 + 5 + 1 = 14
    // bytes.
    static juce::MemoryBlock wrap (const juce::String& xmlText)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt ((int) 0x21324356);
        out.writeInt ((int) xmlText.getNumBytesAsUTF8());
        out << xmlText;
        out.writeByte (0);
        return block;
    }

    // Returns the first float parameter in host order, or null when the processor has none.
    static juce::RangedAudioParameter* firstFloatParameter (PitchProcessor& p)
    {
        for (auto* param : p.getParameters())
            if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (param))
                return f;
        return nullptr;
    }
};

/** While it lives, lets any reader waiting on a FIFO in a blocking open() through (it opens
    the FIFO for writing and closes it again, which the reader sees as an empty file) and
    counts them: a constructor that would hang on the FIFO shows as a count, not a hung suite. */
class FifoReaderRelease
{
public:
    explicit FifoReaderRelease (const juce::File& fifo) : path (fifo.getFullPathName().toStdString()) {}
    // Sets the flag and joins. The loop checks the flag once per 5 ms pause, so the join waits
    // about one pause plus one open.
    ~FifoReaderRelease()
    {
        stop = true;
        watcher.join();
    }
    int released() const { return count.load(); }

private:
    // Polls the path until stopped. Each open that succeeds means some reader had the FIFO open at
    // that moment.
    void watch()
    {
        while (! stop)
        {
            // Without a reader waiting, a non-blocking open for writing fails at once.
            if (const int fd = ::open (path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0)
            {
                ++count;
                ::close (fd);
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    const std::string path;
    std::atomic<bool> stop { false };
    std::atomic<int> count { 0 };
    // Declared last so that path, stop and count are built before the thread starts running
    // watch().
    std::thread watcher { [this] { watch(); } };
};

/** The type bits of what lies at the path, links not followed; 0 when nothing does. */
mode_t typeAt (const juce::File& file)
{
    struct stat info;
    // lstat reports a symbolic link as S_IFLNK rather than as its target's type; masking with
    // S_IFMT keeps only the type bits.
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

/** Runs the process as "nobody" while it lives, when the tests run as root: root may read a
    file of mode 000, so only an unprivileged user shows what such a file does. The folder is
    handed to that user first, as a user's home belongs to them. Without root nothing changes:
    file modes already count. */
class ScopedUnprivileged
{
public:
    // Without root, the constructor marks itself usable and changes nothing. With root, it goes on
    // only if a "nobody" user exists with a non-zero uid.
    explicit ScopedUnprivileged (const juce::File& home)
    {
        if (::geteuid() != 0)
        {
            usable = true;
            return;
        }
        const auto* nobody = ::getpwnam ("nobody");
        if (nobody == nullptr || nobody->pw_uid == 0)
            return;
        // lchown hands over a link itself, not its target.
        const auto hand = [nobody] (const juce::File& f) {
            return ::lchown (f.getFullPathName().toRawUTF8(), nobody->pw_uid, nobody->pw_gid) == 0;
        };
        bool handed = hand (home);
        // The hand call comes before && so that every entry is still tried after a failure, while
        // handed keeps a record of any failure.
        for (const auto& entry : juce::RangedDirectoryIterator (home, true, "*", juce::File::findFilesAndDirectories))
            handed = hand (entry.getFile()) && handed;
        // The group first: once the user is nobody, the group can no longer be changed.
        if (! handed || ::setegid (nobody->pw_gid) != 0)
            return;
        // If the user cannot be switched, the group is put back and the object stays unusable.
        if (::seteuid (nobody->pw_uid) != 0)
        {
            ::setegid (0);
            return;
        }
        dropped = true;
        usable = true;
    }
    // Restores the user first and then the group, the reverse of the order used to drop them, and
    // only when both were dropped.
    ~ScopedUnprivileged()
    {
        if (dropped)
        {
            ::seteuid (0);
            ::setegid (0);
        }
    }
    /** False when running as root and no unprivileged user could be taken on. */
    bool usable = false;

private:
    // True only when both ids were changed, so the destructor never touches ids it did not change.
    bool dropped = false;
};

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}
} // namespace

// The layout is four bytes, a little-endian byte count at offset 4, the text from offset 8, and a
// zero byte at the end, so the size is count + 9. The size assertion comes first so that none of
// those reads runs past the block. The text must be one line with a Parameters root carrying the
// preset name and the modified mark, plus one PARAM child per host parameter.
TEST_F (HostStateTest, ByteLayoutRightAfterConstruction)
{
    PitchProcessor processor;
    const auto block = stateOf (processor);
    ASSERT_GT (block.getSize(), 9u);

    const auto* bytes = static_cast<const char*> (block.getData());
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    const auto count = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ ((size_t) count + 9, block.getSize());
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 (bytes + 8, (int) count);
    EXPECT_FALSE (text.containsChar ('\n'));
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Parameters");
    EXPECT_EQ (xml->getStringAttribute ("PresetName"), "DEFAULT");
    EXPECT_EQ (xml->getStringAttribute ("HasPresetBeenModified"), "0");
    EXPECT_EQ (xml->getNumChildElements(), processor.getParameters().size());
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_TRUE (child->hasAttribute ("id"));
        EXPECT_TRUE (child->hasAttribute ("value"));
    }
}

// Moves one float parameter to 0.8 or 0.2, whichever lies farther from where it starts, and sets
// the modified mark before saving.
TEST_F (HostStateTest, RoundTripIntoAFreshInstance)
{
    juce::MemoryBlock block;
    float movedValue = 0.0f;
    juce::String movedId;
    {
        PitchProcessor processor;
        if (auto* param = firstFloatParameter (processor))
        {
            movedId = param->getParameterID();
            param->setValueNotifyingHost (param->getValue() < 0.5f ? 0.8f : 0.2f);
            movedValue = param->getValue();
        }
        processor.getPresetManager().presetModified = true;
        block = stateOf (processor);
        // Reading from offset 8 as a C string works because the block ends in a zero byte.
        EXPECT_TRUE (juce::String (static_cast<const char*> (block.getData()) + 8).contains ("HasPresetBeenModified=\"1\""));
    }

    PitchProcessor fresh;
    fresh.setStateInformation (block.getData(), (int) block.getSize());
    auto& manager = fresh.getPresetManager();
    EXPECT_TRUE (manager.presetModified.load());
    EXPECT_EQ (manager.statePresetName, "DEFAULT");
    ASSERT_NE (manager.currentPreset, nullptr);
    EXPECT_EQ (manager.currentPreset->name, "DEFAULT");
    // An empty id means no float parameter was found, so there is no value to compare.
    if (movedId.isNotEmpty())
    {
        EXPECT_FLOAT_EQ (fresh.getParameterState().getParameter (movedId)->getValue(), movedValue);
    }

    // Saved again, the restored instance gives the same block.
    EXPECT_TRUE (stateOf (fresh) == block);
}

// An unknown name leaves the current preset pointer in place, yet the stored name and the modified
// mark still come from the block.
TEST_F (HostStateTest, RestoringANameThatNoLongerExistsKeepsTheCurrentPreset)
{
    PitchProcessor processor;
    auto* before = processor.getPresetManager().currentPreset;
    const auto block = wrap ("<Parameters PresetName=\"GONE FOREVER\" HasPresetBeenModified=\"1\"/>");
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (processor.getPresetManager().currentPreset, before);
    EXPECT_EQ (processor.getPresetManager().statePresetName, "GONE FOREVER");
    EXPECT_TRUE (processor.getPresetManager().presetModified.load());
}

// The root tag is matched without regard to case, but the state tree keeps its own type name.
TEST_F (HostStateTest, LowerCaseRootIsAcceptedAndKeepsTheStateType)
{
    PitchProcessor processor;
    processor.getPresetManager().presetModified = false;
    const auto block = wrap ("<parameters PresetName=\"DEFAULT\" HasPresetBeenModified=\"1\"/>");
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_TRUE (processor.getPresetManager().presetModified.load());
    EXPECT_EQ (processor.getParameterState().state.getType().toString(), "Parameters");
}

// Each bad block in turn must leave both the state text and the modified mark as they were. The
// random block is seeded with 1234, so every run feeds the same bytes.
TEST_F (HostStateTest, BadBlocksLeaveTheInstanceUnchanged)
{
    PitchProcessor processor;
    auto& manager = processor.getPresetManager();
    manager.presetModified = true;
    const auto before = xmlOf (processor);
    const auto good = stateOf (processor);

    std::vector<std::pair<const char*, juce::MemoryBlock>> cases;
    cases.emplace_back ("empty", juce::MemoryBlock());
    cases.emplace_back ("eight bytes", juce::MemoryBlock (good.getData(), 8));
    juce::Random random (1234);
    juce::MemoryBlock garbage (4096);
    random.fillBitsRandomly (garbage.getData(), garbage.getSize());
    cases.emplace_back ("garbage", garbage);
    cases.emplace_back ("truncated", juce::MemoryBlock (good.getData(), good.getSize() / 2));
    auto zeroCount = good;
    zeroCount[4] = zeroCount[5] = zeroCount[6] = zeroCount[7] = 0;
    cases.emplace_back ("zero count", zeroCount);
    auto negativeCount = good;
    // Byte 7 is the most significant byte of the little-endian count, so setting its top bit makes
    // the count negative.
    negativeCount[7] = (char) 0x80;
    cases.emplace_back ("negative count", negativeCount);
    cases.emplace_back ("other root", wrap ("<State PresetName=\"X\" HasPresetBeenModified=\"0\"/>"));
    cases.emplace_back ("not xml", wrap ("hello"));
    // 50000 nested opening tags with no closing tags.
    cases.emplace_back ("deep", wrap (juce::String::repeatedString ("<Parameters>", 50000)));
    cases.emplace_back ("entities", wrap ("<!DOCTYPE Parameters [<!ENTITY a \"aaaaaaaa\">]><Parameters PresetName=\"&a;\"/>"));

    for (const auto& [name, block] : cases)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (xmlOf (processor), before) << name;
        EXPECT_TRUE (manager.presetModified.load()) << name;
    }
    // A null pointer with a non-zero size is refused as well.
    processor.setStateInformation (nullptr, 100);
    EXPECT_EQ (xmlOf (processor), before);
}

// Each non-finite text must leave the parameter at its earlier finite value. The test is skipped
// when there is no float parameter to try.
TEST_F (HostStateTest, NonFiniteValuesAreDroppedNotApplied)
{
    PitchProcessor processor;
    auto* param = firstFloatParameter (processor);
    if (param == nullptr)
        GTEST_SKIP() << "no host parameters yet";
    const auto id = param->getParameterID();
    const float before = param->getValue();

    for (const char* bad : { "nan", "inf", "-inf", "NaN" })
    {
        const auto block = wrap ("<Parameters PresetName=\"DEFAULT\" HasPresetBeenModified=\"0\"><PARAM id=\"" + id
                                 + "\" value=\"" + bad + "\"/></Parameters>");
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_TRUE (std::isfinite (param->getValue())) << bad;
        EXPECT_FLOAT_EQ (param->getValue(), before) << bad;
    }
}

TEST_F (HostStateTest, RestoredStateKeepsWhatItDoesNotNameOrCannotRead)
{
    // From a fresh instance, keeping the current value and going back to the default look
    // the same: the values are moved away from their defaults first.
    PitchProcessor processor;
    auto& state = processor.getParameterState();
    const char* const ids[] = { "OutputGain", "Voice1Pitch", "Voice2State", "MidiVolume" };
    std::map<juce::String, float> moved;
    for (const char* id : ids)
    {
        auto* param = state.getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        // Each value is moved to the end of the range away from its default, so "kept" and "reset
        // to default" give different results.
        param->setValueNotifyingHost (param->getDefaultValue() < 0.5f ? 1.0f : 0.0f);
        moved[id] = param->getValue();
        ASSERT_NE (moved[id], param->getDefaultValue()) << id;
    }
    const auto saved = juce::parseXML (xmlOf (processor));
    ASSERT_NE (saved, nullptr);

    // A missing entry, and entries whose value is no finite number: each one a case.
    for (const char* value : { (const char*) nullptr, "nan", "inf", "-inf", "loud", "12dB", "" })
    {
        SCOPED_TRACE (value == nullptr ? "missing" : value);
        juce::XmlElement xml (*saved);
        for (auto* child = xml.getFirstChildElement(); child != nullptr;)
        {
            // The next sibling is taken before the removal, which deletes the current child.
            auto* next = child->getNextElement();
            if (moved.count (child->getStringAttribute ("id")) != 0)
            {
                if (value == nullptr)
                    xml.removeChildElement (child, true);
                else
                    child->setAttribute ("value", value);
            }
            child = next;
        }
        // Written without a header on one line, the same form as a saved state.
        const auto block = wrap (xml.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        processor.setStateInformation (block.getData(), (int) block.getSize());
        for (const char* id : ids)
            EXPECT_FLOAT_EQ (state.getParameter (id)->getValue(), moved[id]) << id;
        // Each parameter still has exactly one entry, holding a number.
        const auto restored = processor.copyCurrentState();
        // One child per host parameter, and each checked value is held as a number rather than as
        // text.
        EXPECT_EQ (restored.getNumChildren(), (int) processor.getParameters().size());
        for (const char* id : ids)
            EXPECT_FALSE (restored.getChildWithProperty ("id", id).getProperty ("value").isString()) << id;
    }
}

// Every value gets 1000 x's appended, which makes the block more than 20 times its clean size.
// After the restore, the saved state must shrink back to exactly the clean size and stay within
// CheckedXml::maxBytes.
TEST_F (HostStateTest, TextInValuesLeavesACleanStateBehind)
{
    // Any text read as 0 (finite) was kept as text, so each later save carried it on, and a
    // state grown past the read cap came back as nothing at all.
    PitchProcessor processor;
    const auto clean = stateOf (processor);
    const juce::String text = juce::String::repeatedString ("x", 1000);

    auto xml = juce::parseXML (xmlOf (processor));
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("PresetName", "DEFAULT");
    xml->setAttribute ("HasPresetBeenModified", "0");
    for (auto* child : xml->getChildIterator())
        child->setAttribute ("value", child->getStringAttribute ("value") + text);
    const auto damaged = wrap (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    ASSERT_GT (damaged.getSize(), 20 * clean.getSize());

    processor.setStateInformation (damaged.getData(), (int) damaged.getSize());
    const auto after = stateOf (processor);
    EXPECT_EQ (after.getSize(), clean.getSize());
    EXPECT_LE (after.getSize(), CheckedXml::maxBytes);

    // The same through a user preset whose numbers hold text.
    auto& manager = processor.getPresetManager();
    // The preset file must keep its numbers in real elements, and the damaged copy must stay under
    // the user preset size cap so that the scan still reads it.
    ASSERT_TRUE (manager.saveUserPreset ("Damaged", {}));
    juce::File file;
    {
        const juce::ScopedLock sl (manager.presetLock);
        file = manager.currentPreset->file;
    }
    juce::String presetText = file.loadFileAsString();
    ASSERT_TRUE (presetText.contains ("<real>"));
    presetText = presetText.replace ("</real>", text + "</real>");
    ASSERT_LT ((size_t) presetText.getNumBytesAsUTF8(), PresetManager::maxUserPresetBytes);
    ASSERT_TRUE (file.replaceWithText (presetText));
    manager.scanUserPresets();
    // Selecting another preset first makes the second selection load the damaged file from disk.
    ASSERT_TRUE (manager.selectPresetByName ("Default", true));
    ASSERT_TRUE (manager.selectPresetByName ("Damaged", true));
    {
        const juce::ScopedLock sl (manager.presetLock);
        ASSERT_EQ (manager.currentPreset->name, "DAMAGED");
    }
    // "DAMAGED" is as long as "DEFAULT".
    EXPECT_EQ (stateOf (processor).getSize(), clean.getSize());
}

// The settings file must sit under HOME's .config folder, and no product folder may be made
// directly in HOME.
TEST_F (HostStateTest, SettingsFileLivesUnderHomeAndKeepsTheProduct)
{
    {
        PitchProcessor processor;
        ASSERT_NE (processor.getSettingsFile(), nullptr);
        EXPECT_EQ (processor.getSettingsFile()->getValue ("product"), "Dorvik Kalune");
    }
    const auto file = temp / ".config" / "Dorvik" / "Dorvik Kalune" / "Dorvik Kalune.settings";
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_FALSE ((temp / "Dorvik").exists());
}

TEST_F (HostStateTest, SettingsPathHoldingNoRegularFileIsNoSettings)
{
    const auto file = temp / ".config" / "Dorvik" / "Dorvik Kalune" / "Dorvik Kalune.settings";
    struct Case
    {
        const char* what;
        mode_t type;
    };
    // Three kinds of path that are not a regular file: a FIFO, a symbolic link to /dev/zero, and a
    // folder.
    for (const auto& c : { Case { "a FIFO", S_IFIFO }, Case { "a link to /dev/zero", S_IFLNK }, Case { "a folder", S_IFDIR } })
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        if (c.type == S_IFIFO)
            ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0644), 0);
        else if (c.type == S_IFLNK)
            ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (file, true));
        else
            ASSERT_TRUE (file.createDirectory());

        {
            // The watcher exists only for the FIFO case. It is built before the processor and
            // destroyed after it, so a constructor blocked on the FIFO is let through and counted
            // instead of hanging.
            std::optional<FifoReaderRelease> release;
            if (c.type == S_IFIFO)
                release.emplace (file);
            {
                PitchProcessor processor;
                EXPECT_EQ (processor.getSettingsFile(), nullptr);
                auto& manager = processor.getPresetManager();
                const juce::ScopedLock sl (manager.presetLock);
                ASSERT_NE (manager.currentPreset, nullptr);
                EXPECT_EQ (manager.currentPreset->name, "DEFAULT");
                // Neither storing nor restoring favourites touches the path.
                manager.presets.front()->setFavourite (true);
                manager.saveFavourites();
                processor.restoreFavourites();
            }
            if (release.has_value())
            {
                EXPECT_EQ (release->released(), 0) << "the instance waited to read the FIFO";
            }
        }

        // The path must still be the same kind of object afterwards, which shows no save replaced
        // it.
        EXPECT_EQ (typeAt (file), c.type) << "the instance saved over the path";
        if (c.type == S_IFDIR)
        {
            EXPECT_EQ (file.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        }
        // A folder needs recursive deletion; the other two are removed as single entries.
        ASSERT_TRUE (c.type == S_IFDIR ? file.deleteRecursively() : file.deleteFile());
    }
}

// Favourites 1 to 3 are saved and the file is then set to mode 000. An unprivileged instance must
// then get no settings file, log the path exactly once, and leave the bytes and the mode as they
// were. Once readable again, the file still holds only favourites 1 to 3, so favourite 4 was never
// written.
TEST_F (HostStateTest, SettingsFileThisProcessCannotReadIsLeftAlone)
{
    const auto file = temp / ".config" / "Dorvik" / "Dorvik Kalune" / "Dorvik Kalune.settings";
    {
        PitchProcessor processor;
        auto& manager = processor.getPresetManager();
        const juce::ScopedLock sl (manager.presetLock);
        for (size_t i = 1; i <= 3; ++i)
            manager.presets[i]->setFavourite (true);
        manager.saveFavourites();
    }
    const auto before = bytesOf (file);
    ASSERT_GT (before.getSize(), 0u);
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0), 0);

    {
        ScopedUnprivileged unprivileged (temp.folder);
        // Makes the file readable again before skipping.
        if (! unprivileged.usable)
        {
            ::chmod (file.getFullPathName().toRawUTF8(), 0600);
            GTEST_SKIP() << "running as root without an unprivileged user to switch to: a mode-000 file is readable";
        }
        LogCapture log;
        {
            PitchProcessor processor;
            EXPECT_EQ (processor.getSettingsFile(), nullptr);
            auto& manager = processor.getPresetManager();
            const juce::ScopedLock sl (manager.presetLock);
            manager.presets[4]->setFavourite (true);
            manager.saveFavourites();
            processor.restoreFavourites();
        }
        EXPECT_EQ (log.count (file.getFullPathName()), 1) << log.text();
    }

    struct stat info;
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0u) << "the file was replaced";
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_TRUE (bytesOf (file) == before);

    // Readable again, it still holds the three favourites.
    PitchProcessor processor;
    auto& manager = processor.getPresetManager();
    const juce::ScopedLock sl (manager.presetLock);
    for (size_t i = 1; i <= 3; ++i)
        EXPECT_TRUE (manager.presets[i]->favourite) << i;
}

// Random bytes seeded with 7 and a well-formed document with another root: each is moved to the
// ".unreadable" sibling byte for byte and logged once. A fresh settings file holding the product
// value takes its place.
TEST_F (HostStateTest, SettingsFileThatReadsAsNothingIsKeptAside)
{
    const auto file = temp / ".config" / "Dorvik" / "Dorvik Kalune" / "Dorvik Kalune.settings";
    const auto aside = file.getSiblingFile ("Dorvik Kalune.settings.unreadable");
    juce::Random random (7);
    juce::MemoryBlock garbage (2048);
    random.fillBitsRandomly (garbage.getData(), garbage.getSize());
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "random bytes", garbage },
        { "other XML", juce::MemoryBlock ("<notes>mine</notes>", 19) },
    };
    for (const auto& [what, content] : cases)
    {
        SCOPED_TRACE (what);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithData (content.getData(), content.getSize()));
        {
            LogCapture log;
            PitchProcessor processor;
            ASSERT_NE (processor.getSettingsFile(), nullptr);
            EXPECT_EQ (log.count (aside.getFullPathName()), 1);
        }
        EXPECT_TRUE (bytesOf (aside) == content);
        EXPECT_NE (juce::PropertiesFile (file, {}).getValue ("product"), juce::String());
        ASSERT_TRUE (aside.deleteFile());
        ASSERT_TRUE (file.deleteFile());
    }
}

// 43 favourites are saved first. A whole file must load all of them and set nothing aside.
TEST_F (HostStateTest, SettingsFileCutShortIsKeptAsideBeforeItIsWrittenOver)
{
    const auto file = temp / ".config" / "Dorvik" / "Dorvik Kalune" / "Dorvik Kalune.settings";
    const auto aside = file.getSiblingFile ("Dorvik Kalune.settings.unreadable");
    constexpr size_t marked = 43;
    const auto favouritesOf = [] (PitchProcessor& processor) {
        auto& manager = processor.getPresetManager();
        const juce::ScopedLock sl (manager.presetLock);
        size_t count = 0;
        for (const auto& preset : manager.presets)
            count += preset->favourite ? 1 : 0;
        return count;
    };
    {
        PitchProcessor processor;
        auto& manager = processor.getPresetManager();
        const juce::ScopedLock sl (manager.presetLock);
        ASSERT_GT (manager.presets.size(), marked);
        for (size_t i = 0; i < marked; ++i)
            manager.presets[i]->setFavourite (true);
        manager.saveFavourites();
    }
    const auto whole = bytesOf (file);
    {
        // A whole file is read as it is.
        PitchProcessor processor;
        EXPECT_EQ (favouritesOf (processor), marked);
    }
    ASSERT_FALSE (aside.exists());
    ASSERT_TRUE (bytesOf (file) == whole);

    // Cut short, the file still reads in part: a new instance keeps it aside before it saves.
    for (const double kept : { 0.5, 0.75, 0.9 })
    {
        SCOPED_TRACE (kept);
        // The kept fraction of the file's size, cut down to a whole byte count.
        const juce::MemoryBlock cut (whole.getData(), (size_t) ((double) whole.getSize() * kept));
        ASSERT_TRUE (file.replaceWithData (cut.getData(), cut.getSize()));
        {
            LogCapture log;
            PitchProcessor processor;
            ASSERT_NE (processor.getSettingsFile(), nullptr);
            EXPECT_EQ (log.count (aside.getFullPathName()), 1) << log.text();
        }
        EXPECT_TRUE (bytesOf (aside) == cut);
        EXPECT_EQ (juce::PropertiesFile (file, {}).getValue ("product"), "Dorvik Kalune");
        ASSERT_TRUE (aside.deleteFile());
    }

    // Cut short under a running instance, it is kept aside before that instance saves, which
    // saves the whole list it read, with its new mark.
    ASSERT_TRUE (file.replaceWithData (whole.getData(), whole.getSize()));
    {
        LogCapture log;
        PitchProcessor processor;
        ASSERT_EQ (favouritesOf (processor), marked);
        // The file is cut while this instance holds the full list of 43. Its next save must set
        // the cut file aside first, then write all 44 marks.
        const juce::MemoryBlock cut (whole.getData(), whole.getSize() / 2);
        ASSERT_TRUE (file.replaceWithData (cut.getData(), cut.getSize()));
        auto& manager = processor.getPresetManager();
        const juce::ScopedLock sl (manager.presetLock);
        manager.presets[marked]->setFavourite (true);
        manager.saveFavourites();
        EXPECT_TRUE (bytesOf (aside) == cut);
        EXPECT_EQ (log.count (aside.getFullPathName()), 1) << log.text();
    }
    PitchProcessor processor;
    EXPECT_EQ (favouritesOf (processor), marked + 1);
}

// A saved favourite must come back in a new instance, along with its last folder tag.
TEST_F (HostStateTest, FavouritesLastIntoANewInstance)
{
    {
        PitchProcessor processor;
        auto& manager = processor.getPresetManager();
        const juce::ScopedLock sl (manager.presetLock);
        manager.presets.front()->setFavourite (true);
        manager.saveFavourites();
    }
    {
        PitchProcessor processor;
        auto& manager = processor.getPresetManager();
        const juce::ScopedLock sl (manager.presetLock);
        EXPECT_TRUE (manager.presets.front()->favourite);
        EXPECT_EQ (manager.presets.front()->folderTags.back(), "FAVOURITES");

        // An empty text is stored, but restoring it leaves the flags alone.
        processor.storeFavourites ("");
        processor.restoreFavourites();
        EXPECT_TRUE (manager.presets.front()->favourite);
    }
}

TEST_F (HostStateTest, MovingOneControlMarksTheSavedStateModified)
{
    PitchProcessor processor;
    auto* param = firstFloatParameter (processor);
    ASSERT_NE (param, nullptr);
    param->setValueNotifyingHost (param->getValue() < 0.5f ? 0.9f : 0.1f);
    const auto block = stateOf (processor);
    // Parses count bytes from offset 8, which skips the 8-byte header and the trailing zero.
    const auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8,
                                                             (int) block.getSize() - 9));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("HasPresetBeenModified"), "1");
    EXPECT_EQ (xml->getStringAttribute ("PresetName"), "DEFAULT");
}

// The block names the same parameter twice (0.25, then 0.75) and adds an unknown id, a stray root
// attribute, an extra attribute and nested elements. Only the first entry may take effect, and
// none of the strays may reach a later save or a user preset.
TEST_F (HostStateTest, JunkInARestoredStateIsNotCarriedOn)
{
    PitchProcessor processor;
    auto* param = firstFloatParameter (processor);
    ASSERT_NE (param, nullptr);
    const auto id = param->getParameterID();

    // A known parameter, twice; an unknown id; another element; an extra root attribute.
    const juce::String junk (juce::String::repeatedString ("x", 4096));
    const auto block = wrap ("<Parameters PresetName=\"DEFAULT\" HasPresetBeenModified=\"1\" Stray=\"" + junk + "\">"
                                                                                                                "<PARAM id=\""
                             + id + "\" value=\"" + juce::String (param->convertFrom0to1 (0.25f)) + "\" extra=\"1\"/>"
                                                                                                    "<PARAM id=\""
                             + id + "\" value=\"" + juce::String (param->convertFrom0to1 (0.75f)) + "\"/>"
                                                                                                    "<PARAM id=\"NoSuchParameter\" value=\"1\" note=\""
                             + junk + "\"/>"
                                      "<Extra><Deeper/></Extra></Parameters>");
    processor.setStateInformation (block.getData(), (int) block.getSize());
    // The first entry of a parameter counts.
    EXPECT_NEAR (param->getValue(), param->convertTo0to1 (param->convertFrom0to1 (0.25f)), 1.0e-4f);

    const auto saved = stateOf (processor);
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (saved.getData()) + 8, (int) saved.getSize() - 9);
    for (const char* stray : { "NoSuchParameter", "Stray", "Extra", "Deeper", "extra=", "note=" })
        EXPECT_FALSE (text.contains (stray)) << stray;
    // The first and last place where the id appears coincide, so the saved state holds one entry
    // for it.
    EXPECT_EQ (xmlOf (processor).indexOf ("id=\"" + id + "\""), xmlOf (processor).lastIndexOf ("id=\"" + id + "\""));

    // Nor into a user preset saved afterwards.
    auto& manager = processor.getPresetManager();
    ASSERT_TRUE (manager.saveUserPreset ("After Junk", {}));
    const juce::ScopedLock sl (manager.presetLock);
    ASSERT_NE (manager.currentPreset, nullptr);
    const auto presetText = manager.currentPreset->file.loadFileAsString();
    EXPECT_FALSE (presetText.contains ("NoSuchParameter"));
    EXPECT_FALSE (presetText.contains (junk));
}

TEST_F (HostStateTest, TwoOpenInstancesKeepEachOthersFavourites)
{
    {
        PitchProcessor first;
        PitchProcessor second;
        auto& a = first.getPresetManager();
        auto& b = second.getPresetManager();
        ASSERT_GE (a.presets.size(), 3u);
        {
            const juce::ScopedLock sl (a.presetLock);
            a.presets[1]->setFavourite (true);
            a.saveFavourites();
        }
        {
            const juce::ScopedLock sl (b.presetLock);
            b.presets[2]->setFavourite (true);
            b.saveFavourites();
        }
        // Both also store on unload, in either order.
    }
    // A new instance must see both marks, so neither save wiped out the other's favourite.
    PitchProcessor third;
    auto& c = third.getPresetManager();
    const juce::ScopedLock sl (c.presetLock);
    EXPECT_FALSE (c.presets[0]->favourite);
    EXPECT_TRUE (c.presets[1]->favourite);
    EXPECT_TRUE (c.presets[2]->favourite);
}
