#include "updates/Feed.h"
#include "updates/JsonText.h"

#include "support/FeedText.h"

#include <gtest/gtest.h>

using kvl::updates::osVersion;
using kvl::updates::parseFeed;
using quendle::testing::FeedEntry;
using quendle::testing::feedOf;
using quendle::testing::feedOfElements;
using quendle::testing::feedWithReleases;

namespace
{
const juce::String kProduct = "quendle";

auto parse (const std::string& body) { return parseFeed (juce::String::fromUTF8 (body.data(), (int) body.size()), kProduct); }

/** A valid feed padded with an ignored key to exactly size bytes. */
std::string feedOfSize (size_t size)
{
    const std::string head = "{\"pad\": \"";
    const std::string tail = "\", \"schemaVersion\": 1, \"product\": \"quendle\", \"releases\": []}";
    return head + std::string (size - head.size() - tail.size(), ' ') + tail;
}

FeedEntry entryWith (void (*change) (FeedEntry&))
{
    FeedEntry entry;
    entry.sequence = "7";
    change (entry);
    return entry;
}

struct BadFeed
{
    const char* what;
    std::string body;
};
} // namespace

TEST (OsVersion, PacksOneToThreePartsOfAtMostTwoDigits)
{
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
    entry.sequence = "2147483647";
    entry.versionLabel = "\"2.0 beta \\u00e9\"";
    entry.channel = "\"beta\"";
    entry.minimumMacOS = "\"12.3.1\"";
    entry.architectures = "[\"x86_64\", \"x86_64\"]";
    entry.formats = "[\"Standalone\", \"AAX\", \"AU\", \"VST3\"]";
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
    const struct { const char* what; std::string body; size_t published; } cases[] = {
        { "64 releases", feedWithReleases (64), 64 },
        { "no releases", feedWithReleases (0), 0 },
        { "body of 65536 bytes", feedOfSize (65536), 0 },
        { "label of 80 bytes", feedOf ({ entryWith ([] (FeedEntry& e) { e.versionLabel = "\"" + std::string (80, 'v') + "\""; }) }), 1 },
        { "label with 0x7F", feedOf ({ entryWith ([] (FeedEntry& e) { e.versionLabel = "\"1.1\x7f\""; }) }), 1 },
        { "label with accents in bytes", feedOf ({ entryWith ([] (FeedEntry& e) { e.versionLabel = "\"" + std::string (78, 'v') + "\xc3\xa9\""; }) }), 1 },
        { "label as a number", feedOf ({ entryWith ([] (FeedEntry& e) { e.versionLabel = "12"; }) }), 1 },
        { "minimum of 11 as a number", feedOf ({ entryWith ([] (FeedEntry& e) { e.minimumMacOS = "11"; }) }), 1 },
        { "minimum of 11", feedOf ({ entryWith ([] (FeedEntry& e) { e.minimumMacOS = "\"11\""; }) }), 1 },
        { "sequence 1", feedOf ({ entryWith ([] (FeedEntry& e) { e.sequence = "1"; }) }), 1 },
        { "unknown keys at every level", "{\"x\": [], \"schemaVersion\": 1, \"product\": \"quendle\", \"releases\": []}", 0 },
        { "only unpublished releases", feedOf ({ entryWith ([] (FeedEntry& e) { e.published = "false"; }) }), 0 },
    };
    for (const auto& c : cases)
    {
        const auto releases = parse (c.body);
        ASSERT_TRUE (releases.has_value()) << c.what;
        EXPECT_EQ (releases->size(), c.published) << c.what;
    }
}

TEST (FeedValidation, ADocumentThatBreaksARuleIsRejectedWhole)
{
    const std::string valid = FeedEntry().json();
    const BadFeed cases[] = {
        { "empty body", "" },
        { "not JSON", "schemaVersion: 1" },
        { "top level is an array", "[" + feedWithReleases (1) + "]" },
        { "cut short", feedWithReleases (2).substr (0, 120) },
        { "text after the document", feedWithReleases (1) + " x" },
        { "body of 65537 bytes", feedOfSize (65537) },
        { "65 releases", feedWithReleases (65) },
        { "schemaVersion 1.0", feedOfElements ({ valid }, "1.0") },
        { "schemaVersion 2", feedOfElements ({ valid }, "2") },
        { "schemaVersion as text", feedOfElements ({ valid }, "\"1\"") },
        { "schemaVersion true", feedOfElements ({ valid }, "true") },
        { "no schemaVersion", "{\"product\": \"quendle\", \"releases\": []}" },
        { "product in another case", feedOfElements ({ valid }, "1", "\"Quendle\"") },
        { "another product", feedOfElements ({ valid }, "1", "\"quendle-pro\"") },
        { "no product", "{\"schemaVersion\": 1, \"releases\": []}" },
        { "releases as an object", "{\"schemaVersion\": 1, \"product\": \"quendle\", \"releases\": {}}" },
        { "no releases key", "{\"schemaVersion\": 1, \"product\": \"quendle\"}" },
        { "an element that is not an object", feedOfElements ({ valid, "7" }) },
        { "single-quoted text", "{'schemaVersion': 1, 'product': 'quendle', 'releases': []}" },
        { "nesting as deep as the size allows", feedOfElements ({ valid, std::string (32000, '[') + std::string (32000, ']') }) },
        { "nesting one level deeper than the reader allows", feedOfElements ({ valid, std::string (62, '[') + std::string (62, ']') }) },
    };
    for (const auto& c : cases)
        EXPECT_FALSE (parse (c.body).has_value()) << c.what;
}

TEST (FeedValidation, OneBadElementRejectsTheWholeFeed)
{
    using Change = void (*) (FeedEntry&);
    const struct { const char* what; Change change; } cases[] = {
        { "sequence 0", [] (FeedEntry& e) { e.sequence = "0"; } },
        { "sequence 2147483648", [] (FeedEntry& e) { e.sequence = "2147483648"; } },
        { "negative sequence", [] (FeedEntry& e) { e.sequence = "-7"; } },
        { "sequence with a fraction", [] (FeedEntry& e) { e.sequence = "7.0"; } },
        { "sequence as text", [] (FeedEntry& e) { e.sequence = "\"7\""; } },
        { "no sequence", [] (FeedEntry& e) { e.sequence = ""; } },
        { "published as text", [] (FeedEntry& e) { e.published = "\"true\""; } },
        { "published as a number", [] (FeedEntry& e) { e.published = "1"; } },
        { "no published", [] (FeedEntry& e) { e.published = ""; } },
        { "empty label", [] (FeedEntry& e) { e.versionLabel = "\"\""; } },
        { "no label", [] (FeedEntry& e) { e.versionLabel = ""; } },
        { "label of 81 bytes", [] (FeedEntry& e) { e.versionLabel = "\"" + std::string (81, 'v') + "\""; } },
        { "label of 81 bytes with accents", [] (FeedEntry& e) { e.versionLabel = "\"" + std::string (79, 'v') + "\xc3\xa9\""; } },
        { "label with a tab", [] (FeedEntry& e) { e.versionLabel = "\"1.1\\t\""; } },
        { "label with a line feed", [] (FeedEntry& e) { e.versionLabel = "\"1.1\\n\""; } },
        { "label with an escaped 0x01", [] (FeedEntry& e) { e.versionLabel = "\"1.1\\u0001\""; } },
        { "label with an escaped 0x00", [] (FeedEntry& e) { e.versionLabel = "\"1.1\\u0000\""; } },
        { "label with a raw 0x1F", [] (FeedEntry& e) { e.versionLabel = "\"1.1\x1f\""; } },
        { "label as a boolean", [] (FeedEntry& e) { e.versionLabel = "true"; } },
        { "label as an object", [] (FeedEntry& e) { e.versionLabel = "{}"; } },
        { "label with bytes that are not UTF-8", [] (FeedEntry& e) { e.versionLabel = "\"1.1\xff\""; } },
        { "channel Stable", [] (FeedEntry& e) { e.channel = "\"Stable\""; } },
        { "channel nightly", [] (FeedEntry& e) { e.channel = "\"nightly\""; } },
        { "no channel", [] (FeedEntry& e) { e.channel = ""; } },
        { "minimum 10.15", [] (FeedEntry& e) { e.minimumMacOS = "\"10.15\""; } },
        { "minimum 11.", [] (FeedEntry& e) { e.minimumMacOS = "\"11.\""; } },
        { "minimum 10.15 as a number", [] (FeedEntry& e) { e.minimumMacOS = "10.15"; } },
        { "sequence that wraps around 64 bits to 7", [] (FeedEntry& e) { e.sequence = "18446744073709551623"; } },
        { "no minimum", [] (FeedEntry& e) { e.minimumMacOS = ""; } },
        { "empty architectures", [] (FeedEntry& e) { e.architectures = "[]"; } },
        { "architectures as text", [] (FeedEntry& e) { e.architectures = "\"x86_64\""; } },
        { "architecture ppc", [] (FeedEntry& e) { e.architectures = "[\"x86_64\", \"ppc\"]"; } },
        { "architecture in another case", [] (FeedEntry& e) { e.architectures = "[\"X86_64\"]"; } },
        { "no architectures", [] (FeedEntry& e) { e.architectures = ""; } },
        { "empty formats", [] (FeedEntry& e) { e.formats = "[]"; } },
        { "format VST2", [] (FeedEntry& e) { e.formats = "[\"VST3\", \"VST2\"]"; } },
        { "format vst3", [] (FeedEntry& e) { e.formats = "[\"vst3\"]"; } },
        { "format as a number", [] (FeedEntry& e) { e.formats = "[3]"; } },
        { "no formats", [] (FeedEntry& e) { e.formats = ""; } },
        { "unpublished with a format outside the list", [] (FeedEntry& e) { e.published = "false"; e.formats = "[\"LV2\"]"; } },
        { "unpublished with sequence 0", [] (FeedEntry& e) { e.published = "false"; e.sequence = "0"; } },
        { "same sequence as the first", [] (FeedEntry& e) { e.sequence = "2"; } },
        { "unpublished with the first's sequence", [] (FeedEntry& e) { e.published = "false"; e.sequence = "2"; } },
    };
    for (const auto& c : cases)
    {
        FeedEntry good, bad;
        bad.sequence = "7";
        c.change (bad);
        EXPECT_FALSE (parse (feedOf ({ good, bad })).has_value()) << c.what;
        EXPECT_FALSE (parse (feedOf ({ bad, good })).has_value()) << c.what << " (first)";
    }
}

TEST (FeedValidation, AnEscapedSurrogatePairCountsAsOneFourByteCharacter)
{
    FeedEntry entry;
    entry.versionLabel = "\"1.0 \\uD83E\\uDDC3\"";

    const auto releases = parse (feedOf ({ entry }));

    ASSERT_TRUE (releases.has_value());
    ASSERT_EQ (releases->size(), 1u);
    EXPECT_EQ (releases->front().versionLabel, "1.0 \xf0\x9f\xa7\x83");
    EXPECT_EQ (releases->front().versionLabel.size(), 8u);
}

TEST (FeedValidation, ALabelOfTwentyEscapedPairsFitsEightyBytes)
{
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
    object->setProperty ("text", juce::String::fromUTF8 ("bell \a tab \t juice \xf0\x9f\xa7\x83 \xc3\xa9"));
    object->setProperty ("big", (juce::int64) 9007199254740993);
    object->setProperty ("list", juce::Array<juce::var> { -1, 2.5, true, juce::var() });
    const juce::var original (object);

    const auto text = juce::JSON::toString (original, true, 15);
    const auto read = kvl::updates::parseJson (text);

    ASSERT_TRUE (read.isObject()) << text;
    EXPECT_EQ (juce::JSON::toString (read, true, 15), text);
    EXPECT_EQ (read["text"].toString(), original["text"].toString());
}
