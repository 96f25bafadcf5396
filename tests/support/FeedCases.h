/*
 * Builds a table of update-feed documents, each with the verdict a feed reader must reach, for the
 * feed tests and as fuzzer starting points. Accepted feeds sit at the limits and carry their count
 * of published releases. Rejected documents break a rule of the whole document. Feeds pairing one
 * valid and one broken element are rejected as well, in both orders, so the broken element's
 * position cannot matter. Bodies come from FeedText's builders, with single fields swapped for raw
 * JSON text, and every rejected case expects zero published releases.
 */
#pragma once

#include "support/FeedText.h"

#include <string>
#include <vector>

namespace quendle::testing
{
/** A feed document and what reading it must give: accepted with so many published releases, or
    rejected whole. The feed tests check them; the fuzzers start from them. */
struct FeedCase
{
    // what names the case in test output, body is the document, and published is checked only when
    // accepted is true.
    std::string what;
    std::string body;
    bool accepted = false;
    size_t published = 0;
};

/** A valid feed padded with an ignored key to exactly size bytes. */
inline std::string feedOfSize (size_t size)
{
    // The padding is size minus both fixed parts, so size must be at least their combined length.
    const std::string head = "{\"pad\": \"";
    const std::string tail = "\", \"schemaVersion\": 1, \"product\": \"quendle\", \"releases\": []}";
    return head + std::string (size - head.size() - tail.size(), ' ') + tail;
}

// Starts from a default entry with sequence "7", then applies one change; the change is a plain
// function pointer, so only captureless lambdas fit.
inline FeedEntry entryWith (void (*change) (FeedEntry&))
{
    FeedEntry entry;
    entry.sequence = "7";
    change (entry);
    return entry;
}

/** Valid feeds at the limits, and values read through their text. */
inline std::vector<FeedCase> acceptedFeeds()
{
    // Several cases sit one step inside a limit that rejectedFeeds or feedsWithOneBadElement
    // crosses: 64 against 65 releases, 65536 against 65537 bytes, and labels of 80 against 81
    // bytes. The accented label is 78 ASCII bytes plus a two-byte UTF-8 character, 80 bytes in
    // all, so the label limit counts bytes, not characters. Raw 0x7F is accepted while raw 0x1F is
    // rejected. A label may be a number, and a minimum of 11 may be a number or text. Releases
    // with published false are accepted but not counted.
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
    // Every case here expects acceptance.
    std::vector<FeedCase> out;
    for (const auto& c : cases)
        out.push_back ({ c.what, c.body, true, c.published });
    return out;
}

/** Documents that break a rule of the document as a whole. */
inline std::vector<FeedCase> rejectedFeeds()
{
    // The JSON of a default entry, used as the valid element where a case varies only the document
    // around it.
    const std::string valid = FeedEntry().json();
    // schemaVersion must be the number 1, not 1.0, 2, text or a boolean. product must match
    // "quendle" exactly, case included. releases must be an array whose elements are all objects.
    // The two nesting cases separate depth from size: 32000 pairs of brackets are 64000 bytes,
    // under the 65536 limit, and fail on depth alone, while 62 levels is one deeper than the
    // reader allows.
    const struct { const char* what; std::string body; } cases[] = {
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
    // Rejected cases count no published releases.
    std::vector<FeedCase> out;
    for (const auto& c : cases)
        out.push_back ({ c.what, c.body, false, 0 });
    return out;
}

/** Feeds of one valid element and one that breaks a rule, in both orders. */
inline std::vector<FeedCase> feedsWithOneBadElement()
{
    using Change = void (*) (FeedEntry&);
    // The element rules: a sequence must be a whole number from 1 to 2147483647 and must not wrap
    // around 64 bits, and it must not repeat the other entry's, even on an unpublished entry.
    // Labels must be non-empty text of at most 80 bytes in valid UTF-8, with no control
    // characters. Channel, architecture and format values are case-sensitive; architectures and
    // formats must be non-empty arrays of known names. Unpublished entries are held to these rules
    // too.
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
    std::vector<FeedCase> out;
    for (const auto& c : cases)
    {
        // The good entry is a default FeedEntry and the bad one starts from sequence 7, so the
        // applied change is the only defect.
        FeedEntry good, bad;
        bad.sequence = "7";
        c.change (bad);
        out.push_back ({ std::string (c.what), feedOf ({ good, bad }), false, 0 });
        // The same pair with the broken element first, marked " (first)" in its name.
        out.push_back ({ std::string (c.what) + " (first)", feedOf ({ bad, good }), false, 0 });
    }
    return out;
}
} // namespace quendle::testing
