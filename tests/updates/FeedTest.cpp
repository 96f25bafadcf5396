/*
 * Tests for the update feed parser and its JSON reader. They cover the packing of minimum-system
 * version text, reading every field of a published release, and keeping document order while
 * dropping unpublished entries. They also cover rejection of the whole document, driven by shared
 * case tables, and UTF-8 handling of escaped surrogate pairs, including the byte limit on a
 * version label. parse reads the test's bytes as UTF-8 for the product id quendle and returns an
 * optional list that is empty on rejection.
 */
#include "updates/Feed.h"
#include "updates/JsonText.h"

#include "support/FeedCases.h"

#include <gtest/gtest.h>

using kvl::updates::osVersion;
using kvl::updates::parseFeed;
using quendle::testing::acceptedFeeds;
using quendle::testing::FeedEntry;
using quendle::testing::feedOf;
using quendle::testing::feedsWithOneBadElement;
using quendle::testing::rejectedFeeds;

namespace
{
const juce::String kProduct = "quendle";

// The explicit byte count makes the body be read as exactly those UTF-8 bytes, not as a C string
// that would stop at a NUL.
auto parse (const std::string& body) { return parseFeed (juce::String::fromUTF8 (body.data(), (int) body.size()), kProduct); }
} // namespace

TEST (OsVersion, PacksOneToThreePartsOfAtMostTwoDigits)
{
    // Each part has one or two digits, with at most three parts, packed as major*10000 + minor*100
    // + patch: "12.3.1" gives 120301 and "07.1" gives 70100. An empty part, a three-digit part, a
    // sign, a blank, a letter or a fourth part gives -1.
    const struct { const char* text; int packed; } cases[] = {
        { "11", 110000 },   { "11.0", 110000 }, { "14.5", 140500 }, { "12.3.1", 120301 },
        { "11.0.10", 110010 }, { "07.1", 70100 }, { "0", 0 },     { "99.99.99", 999999 },
        { "", -1 },         { "11.", -1 },      { ".5", -1 },       { "1.2.3.4", -1 },
        { "100", -1 },      { "11.a", -1 },     { "+11", -1 },      { "11..1", -1 },
        { " 11", -1 },      { "-1", -1 },       { "11.0.100", -1 }, { ".", -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (osVersion (c.text), c.packed) << '"' << c.text << '"';
}

TEST (FeedValidation, ReadsEveryFieldOfAPublishedRelease)
{
    FeedEntry entry;
    // The largest 32-bit signed value, to check that the sequence is read without loss.
    entry.sequence = "2147483647";
    entry.versionLabel = "\"2.0 beta \\u00e9\"";
    entry.channel = "\"beta\"";
    entry.minimumMacOS = "\"12.3.1\"";
    // A duplicated architecture is kept as written, not merged.
    entry.architectures = "[\"x86_64\", \"x86_64\"]";
    entry.formats = "[\"Standalone\", \"AAX\", \"AU\", \"VST3\"]";
    // An unknown property with nested values is ignored rather than rejected.
    entry.extra = "\"notes\": {\"en\": [1, 2.5, null]}";

    const auto releases = parse (feedOf ({ entry }));

    ASSERT_TRUE (releases.has_value());
    ASSERT_EQ (releases->size(), 1u);
    const auto& r = releases->front();
    EXPECT_EQ (r.sequence, 2147483647);
    EXPECT_EQ (r.versionLabel, "2.0 beta \xc3\xa9");
    EXPECT_EQ (r.channel, "beta");
    EXPECT_EQ (r.minimumMacOS, 120301);
    EXPECT_EQ (r.architectures, (std::vector<std::string> { "x86_64", "x86_64" }));
    EXPECT_EQ (r.formats, (std::vector<std::string> { "Standalone", "AAX", "AU", "VST3" }));
}

TEST (FeedValidation, KeepsPublishedReleasesInDocumentOrderAndDropsUnpublishedOnes)
{
    FeedEntry newest, hidden, oldest;
    newest.sequence = "9";
    hidden.sequence = "5";
    // published false drops only this entry; the others keep their document order, 9 then 3, with
    // no sorting.
    hidden.published = "false";
    oldest.sequence = "3";

    const auto releases = parse (feedOf ({ newest, hidden, oldest }));

    ASSERT_TRUE (releases.has_value());
    ASSERT_EQ (releases->size(), 2u);
    EXPECT_EQ ((*releases)[0].sequence, 9);
    EXPECT_EQ ((*releases)[1].sequence, 3);
}

TEST (FeedValidation, AcceptsTheLimitsAndReadsNumbersAsTheirText)
{
    for (const auto& c : acceptedFeeds())
    {
        const auto releases = parse (c.body);
        ASSERT_TRUE (releases.has_value()) << c.what;
        EXPECT_EQ (releases->size(), c.published) << c.what;
    }
}

TEST (FeedValidation, ADocumentThatBreaksARuleIsRejectedWhole)
{
    for (const auto& c : rejectedFeeds())
        EXPECT_FALSE (parse (c.body).has_value()) << c.what;
}

TEST (FeedValidation, OneBadElementRejectsTheWholeFeed)
{
    for (const auto& c : feedsWithOneBadElement())
        EXPECT_FALSE (parse (c.body).has_value()) << c.what;
}

TEST (FeedValidation, AnEscapedSurrogatePairCountsAsOneFourByteCharacter)
{
    FeedEntry entry;
    // The escaped pair must be joined into one four-byte UTF-8 character: "1.0 " is four bytes, so
    // the whole label is eight.
    entry.versionLabel = "\"1.0 \\uD83E\\uDDC3\"";

    const auto releases = parse (feedOf ({ entry }));

    ASSERT_TRUE (releases.has_value());
    ASSERT_EQ (releases->size(), 1u);
    EXPECT_EQ (releases->front().versionLabel, "1.0 \xf0\x9f\xa7\x83");
    EXPECT_EQ (releases->front().versionLabel.size(), 8u);
}

TEST (FeedValidation, ALabelOfTwentyEscapedPairsFitsEightyBytes)
{
    // Twenty pairs make exactly 80 bytes of UTF-8, which is accepted; one more ASCII byte makes 81
    // and rejects the whole feed. The limit counts decoded bytes, not the twelve characters of
    // each escaped pair in the text.
    std::string pairs;
    for (int i = 0; i < 20; ++i)
        pairs += "\\uD83E\\uDDC3";
    FeedEntry fits, tooLong;
    fits.versionLabel = "\"" + pairs + "\"";
    tooLong.versionLabel = "\"" + pairs + "x\"";

    const auto accepted = parse (feedOf ({ fits }));

    ASSERT_TRUE (accepted.has_value());
    EXPECT_EQ (accepted->front().versionLabel.size(), 80u);
    EXPECT_FALSE (parse (feedOf ({ tooLong })).has_value());
}

TEST (JsonText, JoinsSurrogatePairsInTextAndPropertyNamesAndReplacesLoneHalves)
{
    // Pairs are joined both in the property name and in text values; a high half followed by 'b',
    // or a low half standing alone, each becomes the three-byte replacement sequence.
    const auto value = kvl::updates::parseJson ("{\"k\\uD83E\\uDDC3\": [\"\\uD83E\\uDDC3\", \"a\\uD83Eb\", \"\\uDDC3\"]}");

    ASSERT_TRUE (value.isObject());
    const auto& properties = value.getDynamicObject()->getProperties();
    ASSERT_EQ (properties.size(), 1);
    EXPECT_EQ (properties.getName (0).toString().toStdString(), "k\xf0\x9f\xa7\x83");
    const auto* list = properties.getValueAt (0).getArray();
    ASSERT_NE (list, nullptr);
    ASSERT_EQ (list->size(), 3);
    EXPECT_EQ ((*list)[0].toString().toStdString(), "\xf0\x9f\xa7\x83");
    EXPECT_EQ ((*list)[1].toString().toStdString(), "a\xef\xbf\xbd" "b");
    EXPECT_EQ ((*list)[2].toString().toStdString(), "\xef\xbf\xbd");
}

TEST (JsonText, ReadsBackWhatTheFrameworkWrites)
{
    auto object = new juce::DynamicObject();
    // Control characters and multi-byte text must read back unchanged, however the framework
    // escapes them when writing.
    object->setProperty ("text", juce::String::fromUTF8 ("bell \a tab \t juice \xf0\x9f\xa7\x83 \xc3\xa9"));
    // One above 2^53, which a double cannot hold exactly, so the round trip checks that large
    // integers are not read as doubles.
    object->setProperty ("big", (juce::int64) 9007199254740993);
    object->setProperty ("list", juce::Array<juce::var> { -1, 2.5, true, juce::var() });
    const juce::var original (object);

    // The text is written on one line with up to 15 decimal places; reading it back and writing it
    // again must give identical text.
    const auto text = juce::JSON::toString (original, true, 15);
    const auto read = kvl::updates::parseJson (text);

    ASSERT_TRUE (read.isObject()) << text;
    EXPECT_EQ (juce::JSON::toString (read, true, 15), text);
    EXPECT_EQ (read["text"].toString(), original["text"].toString());
}
