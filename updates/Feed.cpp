/*
 * Validates a JSON release feed and turns it into Release values. parseFeed checks size, schema,
 * product and the releases array, then hands each element to readRelease, which checks every field
 * and records sequences in a shared list so duplicates are caught across elements. Any failure
 * anywhere makes parseFeed return no value; unpublished entries are checked too but left out of
 * the result. osVersion packs version texts for minimumMacOS and for callers reading system
 * versions.
 */
#include "updates/Feed.h"

#include "updates/JsonText.h"

#include <algorithm>

namespace kvl::updates
{
namespace
{
constexpr int kMaxFeedBytes = 65536;
constexpr int kMaxReleases = 64;
constexpr size_t kMaxLabelBytes = 80;
// The packed form of "11", which osVersion reads as 11.0.0.
constexpr int kOldestSupportedMacOS = 110000;

constexpr const char* kChannels[] = { "stable", "beta" };
constexpr const char* kArchitectures[] = { "arm64", "x86_64" };
constexpr const char* kFormats[] = { "AU", "VST3", "AAX", "Standalone" };

// A JSON integer may arrive as either size of int.
bool isInteger (const juce::var& v) { return v.isInt() || v.isInt64(); }

/** A value read as text: strings unchanged, numbers as their decimal text, anything else (a missing
    key, a boolean, an array, an object) as the empty text, which no rule accepts. */
juce::String textOf (const juce::var& v)
{
    // A JSON number 12 reads as "12" and 12.5 as "12.5", so minimumMacOS may be written as text or
    // as a number.
    return v.isString() || isInteger (v) || v.isDouble() ? v.toString() : juce::String();
}

template <size_t n>
bool isOneOf (const std::string& text, const char* const (&words)[n])
{
    // Exact, case-sensitive match against the word list.
    return std::any_of (std::begin (words), std::end (words), [&] (const char* w) { return text == w; });
}

bool hasNoControlBytes (const std::string& text)
{
    // Rejects bytes below 0x20 only; every byte of a multi-byte UTF-8 character is 0x80 or above
    // and passes.
    return std::none_of (text.begin(), text.end(), [] (char c) { return (unsigned char) c < 0x20; });
}

/** Appends every element of a feed array to out while each is one of the allowed words. */
template <size_t n>
bool appendWords (const juce::Array<juce::var>& elements, const char* const (&words)[n], std::vector<std::string>& out)
{
    for (const auto& element : elements)
    {
        // A non-text element becomes the empty text, which no list holds, so it fails.
        auto word = textOf (element).toStdString();
        if (! isOneOf (word, words))
            return false;
        out.push_back (std::move (word));
    }
    return true;
}

/** Validates one element of "releases"; seen holds the sequences of earlier elements. */
std::optional<Release> readRelease (const juce::var& element, std::vector<juce::int64>& seen)
{
    // "published" must be a boolean here even though only parseFeed reads it.
    if (! element.isObject() || ! isInteger (element["sequence"]) || ! element["published"].isBool())
        return {};

    Release release;
    release.sequence = (juce::int64) element["sequence"];
    release.versionLabel = textOf (element["versionLabel"]).toStdString();
    release.channel = textOf (element["channel"]).toStdString();
    // A missing or malformed minimumMacOS gives -1, which fails the oldest-supported check below.
    release.minimumMacOS = osVersion (textOf (element["minimumMacOS"]));

    if (release.sequence < 1 || release.sequence > kMaxReleaseSequence
        || release.versionLabel.empty() || release.versionLabel.size() > kMaxLabelBytes
        || release.minimumMacOS < kOldestSupportedMacOS || ! isOneOf (release.channel, kChannels))
        return {};

    const auto* architectures = element["architectures"].getArray();
    const auto* formats = element["formats"].getArray();
    if (architectures == nullptr || formats == nullptr)
        return {};

    // Runs after the scalar checks, so seen only gains sequences of elements that passed them.
    if (std::find (seen.begin(), seen.end(), release.sequence) != seen.end() || ! hasNoControlBytes (release.versionLabel))
        return {};
    seen.push_back (release.sequence);

    // Empty arrays pass appendWords but fail the empty checks, so every release names at least one
    // architecture and one format.
    if (! appendWords (*architectures, kArchitectures, release.architectures)
        || ! appendWords (*formats, kFormats, release.formats)
        || release.architectures.empty() || release.formats.empty())
        return {};

    return release;
}
} // namespace

int osVersion (const juce::String& text)
{
    // "11.2" gives the parts 11 and 2; a missing part counts as 0, so it packs to 11 * 10000 + 2 *
    // 100 + 0 = 110200.
    const auto parts = juce::StringArray::fromTokens (text, ".", "");
    if (parts.isEmpty() || parts.size() > 3)
        return -1;

    int packed = 0;
    for (int i = 0; i < 3; ++i)
    {
        int number = 0;
        if (i < parts.size())
        {
            const auto& part = parts[i];
            // At most two digits per part, so each fits its two decimal places without spilling
            // into the next.
            if (part.isEmpty() || part.length() > 2 || ! part.containsOnly ("0123456789"))
                return -1;
            number = part.getIntValue();
        }
        packed = packed * 100 + number;
    }
    return packed;
}

std::optional<std::vector<Release>> parseFeed (const juce::String& body, const juce::String& productId)
{
    // The limit is on UTF-8 bytes and is checked before any parsing.
    if (body.getNumBytesAsUTF8() > (size_t) kMaxFeedBytes)
        return {};

    const auto document = parseJson (body);
    if (! document.isObject())
        return {};

    const auto& schemaVersion = document["schemaVersion"];
    if (! isInteger (schemaVersion) || (juce::int64) schemaVersion != 1)
        return {};

    // textOf lets a numeric product compare as its decimal text; a missing product gives the empty
    // text.
    if (textOf (document["product"]) != productId)
        return {};

    const auto* elements = document["releases"].getArray();
    // An empty releases array is allowed and yields an empty list.
    if (elements == nullptr || elements->size() > kMaxReleases)
        return {};

    std::vector<Release> published;
    std::vector<juce::int64> seen;
    for (const auto& element : *elements)
    {
        auto release = readRelease (element, seen);
        if (! release)
            return {};
        // Unpublished entries still added their sequence to seen, so a later duplicate of one also
        // rejects the feed.
        if ((bool) element["published"])
            published.push_back (std::move (*release));
    }
    return published;
}
} // namespace kvl::updates
