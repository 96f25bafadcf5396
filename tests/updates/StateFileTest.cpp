/*
 * Tests the update state store: parseState turns text into an object, stateText writes it back,
 * readState loads a file within a byte limit, writeState replaces the file through a temporary,
 * and removeStaleTemporaries sweeps temporaries a dead writer left. The disk tests build hostile
 * paths with NonRegularFile and force write failures by capping file size in a death-test child.
 * They then check both the returned value and what remains in the directory, inside a ScopedHome,
 * so listings count only files the test made.
 */
#include "support/NonRegularFile.h"
#include "support/ScopedHome.h"
#include "support/UpdateServiceSupport.h"
#include "updates/StateFile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <future>

using kvl::updates::parseState;
using quendle::testing::namesIn;

TEST (UpdateStateText, AnythingButAJsonObjectBecomesAnEmptyObject)
{
    // Covers empty text, an array, a number, a string, null, unterminated text, trailing text and
    // single quotes; each must still yield a DynamicObject with no properties rather than a void
    // var.
    for (const char* text : { "", "[1, 2]", "12", "\"text\"", "null", "{\"a\": 1", "{\"a\": 1} {}", "{'a': 1}" })
    {
        const auto state = parseState (text);
        ASSERT_NE (state.getDynamicObject(), nullptr) << text;
        EXPECT_TRUE (state.getDynamicObject()->getProperties().isEmpty()) << text;
    }
}

TEST (UpdateStateText, EscapedSurrogatePairsBecomeOneCharacterAndSurviveARoundTrip)
{
    const auto state = parseState ("{\"label\": \"\\uD83E\\uDDC3 1.1\"}");
    const auto expected = juce::String::fromUTF8 ("\xf0\x9f\xa7\x83 1.1");
    EXPECT_EQ (state["label"].toString(), expected);
    // The escaped pair must decode to one four-byte character; with the four bytes of " 1.1" that
    // makes 8.
    EXPECT_EQ (state["label"].toString().getNumBytesAsUTF8(), 8u);

    // Round trip: the text stateText emits must parse back to the same string.
    EXPECT_EQ (parseState (kvl::updates::stateText (state))["label"].toString(), expected);
}

//==============================================================================
namespace
{
using quendle::testing::isRegularFile;
using quendle::testing::NonRegularFile;

// Five kinds: three non-directory entries that a write may replace, and two directories it must
// fail at.
constexpr NonRegularFile::Kind everyKind[] = {
    NonRegularFile::Kind::namedPipe,      NonRegularFile::Kind::linkToDevice,         NonRegularFile::Kind::unixSocket,
    NonRegularFile::Kind::emptyDirectory, NonRegularFile::Kind::directoryWithContent,
};

// An object holding only beta set to true, so seeing beta read back shows that exact write landed.
juce::var betaOn()
{
    juce::var state (new juce::DynamicObject());
    state.getDynamicObject()->setProperty ("beta", true);
    return state;
}
} // namespace

TEST (UpdateStateFileOnDisk, AnythingButARegularFileReadsAsAnEmptyObjectWithoutBlocking)
{
    const quendle::testing::ScopedHome home;

    for (const auto kind : everyKind)
    {
        SCOPED_TRACE (quendle::testing::nameOf (kind));
        const auto path = home.path().getChildFile ("state-" + juce::String (static_cast<int> (kind)) + ".json");
        const NonRegularFile hostile (kind, path);
        ASSERT_TRUE (hostile.made());

        // The read runs on another thread so a read that blocks, as opening a named pipe with no
        // writer can, shows up as the timeout instead of hanging the test.
        auto reading = std::async (std::launch::async,
                                   [&path] { return kvl::updates::readState (path, kvl::updates::kStateSizeLimit); });
        const bool returned = reading.wait_for (std::chrono::seconds (5)) == std::future_status::ready;
        // Called after the wait and before get(), which waits for the read to end, so a read stuck
        // on the entry is released first.
        hostile.unblockReaders();
        EXPECT_TRUE (returned) << "the read blocked";

        const auto state = reading.get();
        ASSERT_NE (state.getDynamicObject(), nullptr);
        EXPECT_TRUE (state.getDynamicObject()->getProperties().isEmpty());
    }
}

TEST (UpdateStateFileOnDisk, ARegularFileIsReadUpToItsLimitAlsoThroughALink)
{
    const quendle::testing::ScopedHome home;
    const auto file = home.path().getChildFile ("state.json");
    const juce::String text ("{\"beta\": true}");
    ASSERT_TRUE (file.replaceWithText (text));
    const auto link = home.path().getChildFile ("link.json");
    ASSERT_EQ (::symlink (file.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    const auto size = static_cast<juce::int64> (text.getNumBytesAsUTF8());   // 14

    struct Case
    {
        const char* name;
        juce::File path;
        juce::int64 limit;
        bool read;
    };
    // A limit equal to the size reads; one byte under gives an empty object, not a partial parse.
    // The link case shows readState follows a symlink to a regular file, and a missing file also
    // gives an empty object.
    const Case cases[] = {
        { "14 bytes, limit 14", file, size, true },
        { "14 bytes, limit 13", file, size - 1, false },
        { "link to 14 bytes, limit 14", link, size, true },
        { "missing file", home.path().getChildFile ("none.json"), size, false },
    };

    for (const auto& c : cases)
    {
        const auto state = kvl::updates::readState (c.path, c.limit);
        ASSERT_NE (state.getDynamicObject(), nullptr) << c.name;
        EXPECT_EQ (static_cast<bool> (state["beta"]), c.read) << c.name;
        // The count shows nothing but beta was read, and that a refused read gives zero
        // properties.
        EXPECT_EQ (state.getDynamicObject()->getProperties().size(), c.read ? 1 : 0) << c.name;
    }
}

TEST (UpdateStateFileOnDisk, WritingReplacesAPipeSocketOrLinkAndFailsAtADirectoryWithNothingLeftBehind)
{
    const quendle::testing::ScopedHome home;

    for (const auto kind : everyKind)
    {
        SCOPED_TRACE (quendle::testing::nameOf (kind));
        // A separate folder per kind, so the child count at the end sees only this case.
        const auto folder = home.path().getChildFile ("case-" + juce::String (static_cast<int> (kind)));
        ASSERT_TRUE (folder.createDirectory().wasOk());
        const auto path = folder.getChildFile ("quendle.json");
        const NonRegularFile hostile (kind, path);
        ASSERT_TRUE (hostile.made());

        const bool isDirectory = kind == NonRegularFile::Kind::emptyDirectory
                              || kind == NonRegularFile::Kind::directoryWithContent;
        // Expected true for the pipe, the device link and the socket, and false for either
        // directory.
        EXPECT_EQ (kvl::updates::writeState (path, betaOn()), ! isDirectory);

        EXPECT_EQ (isRegularFile (path), ! isDirectory);
        // A replaced entry must be gone, while a directory must remain.
        EXPECT_EQ (hostile.stillThere(), isDirectory);
        EXPECT_EQ (static_cast<bool> (kvl::updates::readState (path, kvl::updates::kStateSizeLimit)["beta"]), ! isDirectory);
        // A directory with content must keep its file after the failed write.
        if (kind == NonRegularFile::Kind::directoryWithContent)
        {
            EXPECT_EQ (path.getChildFile ("inside.txt").loadFileAsString(), "kept");
        }

        // The temporary file is gone whether the rename worked or not.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    }
}

//==============================================================================
namespace
{
/** A state of about `bytes` bytes of text, so a write of it crosses a given file-size limit. */
juce::var stateOfSize (size_t bytes)
{
    auto state = betaOn();
    state.getDynamicObject()->setProperty ("pad", juce::String::repeatedString ("x", static_cast<int> (bytes)));
    return state;
}

void limitFileSize (rlim_t bytes)
{
    // Soft and hard limit are both set, so the child cannot raise the soft limit back.
    const rlimit limit { bytes, bytes };
    ::setrlimit (RLIMIT_FSIZE, &limit);
}

/** Runs write in a child process whose files cannot grow past limitBytes; SIGXFSZ ignored, so a write
    past the limit fails with EFBIG as on a full disk. The child's exit code is 1 when write said it worked. */
void writeAgainstAFullDisk (rlim_t limitBytes, const std::function<bool()>& write)
{
    // Runs inside the death-test child, so the size limit and ignored signal never reach the test
    // process.
    const auto writeInChild = [&] {
        std::signal (SIGXFSZ, SIG_IGN);
        limitFileSize (limitBytes);
        // _Exit skips atexit handlers and static destructors, so the exit code carries only
        // write's result.
        std::_Exit (write() ? 1 : 0);
    };
    // Exit code 0 means the write reported failure.
    EXPECT_EXIT (writeInChild(), ::testing::ExitedWithCode (0), "");
}
} // namespace

TEST (UpdateStateFileOnDisk, AWriteThatRunsOutOfSpaceFailsAndLeavesTheOldStateAndNoTemporary)
{
    struct Case
    {
        const char* name;
        rlim_t limitBytes;
        size_t stateBytes;
    };
    // Limits of 0, 100 and 20000 bytes against states of about 100, 300 and 40000 bytes make the
    // write fail on its first byte, partway through, and well past the buffer.
    const Case cases[] = {
        { "nothing fits", 0, 100 },
        { "a part fits", 100, 300 },
        { "past the framework's 16 KB write buffer", 20000, 40000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const quendle::testing::ScopedHome home;
        const auto stateFile = home.path().getChildFile ("quendle.json");
        // Written in the test process with no limit, giving the old content the failed write must
        // keep.
        ASSERT_TRUE (kvl::updates::writeState (stateFile, betaOn()));
        const auto before = stateFile.loadFileAsString();

        writeAgainstAFullDisk (c.limitBytes, [&] { return kvl::updates::writeState (stateFile, stateOfSize (c.stateBytes)); });

        EXPECT_EQ (stateFile.loadFileAsString(), before);
        // Only the state file remains, so the failed write removed its temporary.
        EXPECT_EQ (namesIn (home.path()), juce::StringArray ("quendle.json"));
    }
}

TEST (UpdateStateFileOnDisk, AWriterKilledWhileWritingLeavesATemporaryOnlyTheSweepRemoves)
{
    const quendle::testing::ScopedHome home;
    const auto stateFile = home.path().getChildFile ("quendle.json");
    ASSERT_TRUE (kvl::updates::writeState (stateFile, betaOn()));
    const auto before = stateFile.loadFileAsString();

    // SIGXFSZ left at its default ends the writer in the middle of its write.
    const auto writeInChild = [&] {
        // A 300-byte state against a 100-byte cap makes sure the write crosses the limit.
        limitFileSize (100);
        kvl::updates::writeState (stateFile, stateOfSize (300));
        // Reached only if the writer survived, which fails the expectation of death by SIGXFSZ.
        std::_Exit (0);
    };
    EXPECT_EXIT (writeInChild(), ::testing::KilledBySignal (SIGXFSZ), "");

    // The killed writer could neither rename nor clean up, so exactly one extra entry must be
    // there and be recognised as a temporary of stateFile.
    auto names = namesIn (home.path());
    names.removeString ("quendle.json");
    ASSERT_EQ (names.size(), 1) << "the killed writer left no temporary";
    EXPECT_TRUE (kvl::updates::isTemporaryNameOf (stateFile, names[0].toStdString())) << names[0];

    // The sweep must remove that temporary and leave the old state untouched.
    kvl::updates::removeStaleTemporaries (stateFile);
    EXPECT_EQ (namesIn (home.path()), juce::StringArray ("quendle.json"));
    EXPECT_EQ (stateFile.loadFileAsString(), before);
}

TEST (UpdateStateFileOnDisk, TheSweepRemovesOnlyRegularFilesOfTheStateFilesTemporaryNames)
{
    const quendle::testing::ScopedHome home;
    const auto stateFile = home.path().getChildFile ("quendle.json");
    ASSERT_TRUE (kvl::updates::writeState (stateFile, betaOn()));

    enum class Kind { regularFile, directory, linkToAFile };
    struct Case
    {
        const char* name;
        Kind kind;
        bool removed;
    };
    // The sweep keeps a bare prefix, uppercase hex, extra suffixes, another prefix and another
    // extension, and also keeps a matching name that is a directory or a symlink.
    const Case cases[] = {
        { "quendle_temp1f3a_2c.json", Kind::regularFile, true },     // this writer's: process and counter
        { "quendle_temp7fe3a01b.json", Kind::regularFile, true },    // the framework's, as earlier builds made them
        { "quendle_temp7fe3a01b_2.json", Kind::regularFile, true },  // the framework's, when its first name was taken
        { "quendle_temp.json", Kind::regularFile, false },
        { "quendle_temp7FE3.json", Kind::regularFile, false },
        { "quendle_temp7fe3.json.bak", Kind::regularFile, false },
        { "quendle_temp7fe3.jsonx", Kind::regularFile, false },
        { "quendle-2_temp7fe3.json", Kind::regularFile, false },     // another product's
        { "xquendle_temp7fe3.json", Kind::regularFile, false },
        { "quendle.lock", Kind::regularFile, false },
        { "quendle_temp9a.json", Kind::directory, false },
        { "quendle_temp9b.json", Kind::linkToAFile, false },
    };

    // The symlink case points here; its content, checked at the end, shows the sweep neither
    // deleted nor changed the link's target.
    const auto linkTarget = home.path().getChildFile ("target.txt");
    ASSERT_TRUE (linkTarget.replaceWithText ("kept"));
    for (const auto& c : cases)
    {
        const auto path = home.path().getChildFile (c.name);
        switch (c.kind)
        {
            case Kind::regularFile: ASSERT_TRUE (path.replaceWithText ("{}")); break;
            case Kind::directory: ASSERT_TRUE (path.createDirectory().wasOk()); break;
            case Kind::linkToAFile: ASSERT_EQ (::symlink (linkTarget.getFullPathName().toRawUTF8(), path.getFullPathName().toRawUTF8()), 0); break;
        }
    }

    kvl::updates::removeStaleTemporaries (stateFile);

    const auto names = namesIn (home.path());
    for (const auto& c : cases)
        EXPECT_EQ (names.contains (c.name), ! c.removed) << c.name;
    // The state file itself must survive the sweep.
    EXPECT_TRUE (names.contains ("quendle.json"));
    EXPECT_EQ (linkTarget.loadFileAsString(), "kept");
}
