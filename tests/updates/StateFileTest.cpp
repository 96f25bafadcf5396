#include "support/NonRegularFile.h"
#include "support/ScopedHome.h"
#include "updates/StateFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <future>

using kvl::updates::parseState;

TEST (UpdateStateText, AnythingButAJsonObjectBecomesAnEmptyObject)
{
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
    EXPECT_EQ (state["label"].toString().getNumBytesAsUTF8(), 8u);

    EXPECT_EQ (parseState (kvl::updates::stateText (state))["label"].toString(), expected);
}

//==============================================================================
namespace
{
using quendle::testing::isRegularFile;
using quendle::testing::NonRegularFile;

constexpr NonRegularFile::Kind everyKind[] = {
    NonRegularFile::Kind::namedPipe,      NonRegularFile::Kind::linkToDevice,         NonRegularFile::Kind::unixSocket,
    NonRegularFile::Kind::emptyDirectory, NonRegularFile::Kind::directoryWithContent,
};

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

        auto reading = std::async (std::launch::async,
                                   [&path] { return kvl::updates::readState (path, kvl::updates::kStateSizeLimit); });
        const bool returned = reading.wait_for (std::chrono::seconds (5)) == std::future_status::ready;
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
        EXPECT_EQ (state.getDynamicObject()->getProperties().size(), c.read ? 1 : 0) << c.name;
    }
}

TEST (UpdateStateFileOnDisk, WritingReplacesAPipeSocketOrLinkAndFailsAtADirectoryWithNothingLeftBehind)
{
    const quendle::testing::ScopedHome home;

    for (const auto kind : everyKind)
    {
        SCOPED_TRACE (quendle::testing::nameOf (kind));
        const auto folder = home.path().getChildFile ("case-" + juce::String (static_cast<int> (kind)));
        ASSERT_TRUE (folder.createDirectory().wasOk());
        const auto path = folder.getChildFile ("quendle.json");
        const NonRegularFile hostile (kind, path);
        ASSERT_TRUE (hostile.made());

        const bool isDirectory = kind == NonRegularFile::Kind::emptyDirectory
                              || kind == NonRegularFile::Kind::directoryWithContent;
        EXPECT_EQ (kvl::updates::writeState (path, betaOn()), ! isDirectory);

        EXPECT_EQ (isRegularFile (path), ! isDirectory);
        EXPECT_EQ (hostile.stillThere(), isDirectory);
        EXPECT_EQ (static_cast<bool> (kvl::updates::readState (path, kvl::updates::kStateSizeLimit)["beta"]), ! isDirectory);
        if (kind == NonRegularFile::Kind::directoryWithContent)
        {
            EXPECT_EQ (path.getChildFile ("inside.txt").loadFileAsString(), "kept");
        }

        // The temporary file is gone whether the rename worked or not.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    }
}
