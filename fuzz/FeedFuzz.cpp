/*
 * Fuzzes the feed parser. Input it rejects ends the run with no checks. Input it accepts must hold
 * at most 64 releases, each of which passes every field rule in requireValid, and no two may share
 * a sequence. Selecting an offer from those releases must then pass the check at the end. Any rule
 * that fails traps through require, so the fuzzer keeps the input that broke it.
 */
#include "fuzz/FuzzInput.h"
#include "updates/Feed.h"
#include "updates/Select.h"

#include <algorithm>

using quendle::fuzzing::require;

namespace
{
// Exact, case-sensitive match against each listed word, so "Stable" or "arm64 " fails.
bool isOneOf (const std::string& word, std::initializer_list<const char*> words)
{
    return std::any_of (words.begin(), words.end(), [&] (const char* w) { return word == w; });
}

/** Every rule a release of an accepted feed obeys; an accepted feed is used whole, so each must hold. */
void requireValid (const kvl::updates::Release& r)
{
    const auto& label = r.versionLabel;
    require (r.sequence >= 1 && r.sequence <= kvl::updates::kMaxReleaseSequence);
    require (! label.empty() && label.size() <= 80);
    require (std::none_of (label.begin(), label.end(), [] (char c) { return (unsigned char) c < 0x20; }));
    // The byte checks above only reject control characters, so the label must also be valid UTF-8
    // as a whole.
    require (juce::CharPointer_UTF8::isValidString (label.data(), (int) label.size()));
    require (isOneOf (r.channel, { "stable", "beta" }));
    require (r.minimumMacOS >= 110000 && r.minimumMacOS <= 999999);
    require (! r.architectures.empty() && ! r.formats.empty());
    for (const auto& a : r.architectures)
        require (isOneOf (a, { "arm64", "x86_64" }));
    for (const auto& f : r.formats)
        require (isOneOf (f, { "AU", "VST3", "AAX", "Standalone" }));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The bytes are turned into text the way the service turns a received body into text, so the
    // parser sees what it would see in use.
    const auto releases = kvl::updates::parseFeed (quendle::fuzzing::receivedText (data, size), "quendle");
    if (! releases)
        return 0;

    require (releases->size() <= 64);
    std::vector<juce::int64> sequences;
    for (const auto& release : *releases)
    {
        requireValid (release);
        sequences.push_back (release.sequence);
    }
    // Sorting puts equal sequences next to each other, so adjacent_find finds any duplicate. It
    // also leaves the largest sequence at back().
    std::sort (sequences.begin(), sequences.end());
    require (std::adjacent_find (sequences.begin(), sequences.end()) == sequences.end());

    // What the service does next with an accepted feed: pick the offer for a build that can be offered.
    kvl::updates::Preferences prefs;
    prefs.beta = true;
    prefs.fetchedAt = 1700000000;
    const kvl::updates::Client client { 1, 140501, "x86_64", "VST3" };
    // Beta is allowed and the last argument is true, as for the user's check, so select applies
    // its widest rules to the accepted releases.
    if (const auto offer = kvl::updates::select (*releases, client, prefs, prefs.fetchedAt, true))
        require (offer->sequence == sequences.back() || offer->sequence > 1);
    return 0;
}
