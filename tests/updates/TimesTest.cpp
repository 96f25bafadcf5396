/*
 * Checks two time helpers against the int64 limits. secondsBetween must give now minus then, or
 * hold at the nearest limit when that difference leaves the int64 range instead of wrapping.
 * storedSeconds must read a stored var as whole seconds: integers, doubles, text, bools, absent
 * values and arrays, with out-of-range values clamped to the limits. The last test first runs JSON
 * text through parseState, so numbers too large for a double also reach storedSeconds.
 */
#include "updates/StateFile.h"
#include "updates/Times.h"

#include <gtest/gtest.h>

#include <limits>

using kvl::updates::secondsBetween;
using kvl::updates::storedSeconds;

namespace
{
constexpr auto kLargest = std::numeric_limits<juce::int64>::max();
constexpr auto kSmallest = std::numeric_limits<juce::int64>::min();
// An ordinary positive timestamp for the "now" side. Only its sign and size matter, and it sits
// far inside the range.
constexpr juce::int64 kNow = 1700000000;
} // namespace

TEST (UpdateTimes, DifferencesHoldAtTheInt64LimitsInsteadOfOverflowing)
{
    // Each row gives then, now and the expected now - then. For example, kSmallest with now 0 is
    // 2^63, one past kLargest, so the result holds at kLargest. kLargest with now -2 is -(2^63) -
    // 1, one below kSmallest.
    const struct { juce::int64 then, now, expected; } cases[] = {
        { kNow - 3600, kNow, 3600 },
        { kNow + 45, kNow, -45 },
        { kSmallest + 1, kNow, kLargest },
        { kSmallest, kNow, kLargest },
        { kSmallest, -1, kLargest },
        { kSmallest, 0, kLargest },   // exactly 2^63
        { kSmallest, -2, kLargest - 1 },
        { kLargest, kNow, kNow - kLargest },
        { kLargest, -2, kSmallest },   // exactly -(2^63) - 1
        { kLargest, -1, kSmallest },
        { 1, kSmallest, kSmallest },
        { -1, kLargest, kLargest },
        { 0, kSmallest, kSmallest },
        { kLargest, kLargest, 0 },
        { kSmallest, kSmallest, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (secondsBetween (c.then, c.now), c.expected) << c.now << " - " << c.then;
}

TEST (UpdateTimes, StoredTimesBeyondTheInt64RangeReadAsItsLimits)
{
    // NaN and non-numeric values read as 0. Text is read past its leading space, with the trailing
    // " s" ignored. Fractions are cut toward zero rather than rounded.
    const struct { const char* what; juce::var stored; juce::int64 expected; } cases[] = {
        { "integer", juce::var (kNow), kNow },
        { "largest integer", juce::var (kLargest), kLargest },
        { "smallest integer", juce::var (kSmallest), kSmallest },
        { "fraction is cut toward zero", juce::var (1700000000.9), 1700000000 },
        { "negative fraction is cut toward zero", juce::var (-0.5), 0 },
        { "1e300", juce::var (1e300), kLargest },
        { "-1e300", juce::var (-1e300), kSmallest },
        { "2^63", juce::var (9223372036854775808.0), kLargest },
        { "-2^63", juce::var (-9223372036854775808.0), kSmallest },
        { "infinity", juce::var (std::numeric_limits<double>::infinity()), kLargest },
        { "not a number", juce::var (std::numeric_limits<double>::quiet_NaN()), 0 },
        { "text", juce::var (" 1700000000 s"), kNow },
        { "text of the smallest", juce::var ("-9223372036854775808"), kSmallest },
        { "text past the largest", juce::var ("99999999999999999999"), kLargest },
        { "text past the smallest", juce::var ("-99999999999999999999"), kSmallest },
        { "text without digits", juce::var ("soon"), 0 },
        { "true", juce::var (true), 1 },
        { "absent", juce::var(), 0 },
        { "array", juce::var (juce::Array<juce::var> { 5 }), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (storedSeconds (c.stored), c.expected) << c.what;
}

TEST (UpdateTimes, ParsedNumbersPastTheInt64RangeReadAsItsLimits)
{
    // 1e9999 overflows a double to infinity while parsing and must still clamp.
    // -9223372036854775807 becomes -2^63 if it passes through a double, so expecting kSmallest + 1
    // shows the integer is kept exactly.
    const struct { const char* text; juce::int64 expected; } cases[] = {
        { "{\"t\": 1e300}", kLargest },
        { "{\"t\": -1e300}", kSmallest },
        { "{\"t\": 1e9999}", kLargest },
        { "{\"t\": -1e9999}", kSmallest },
        { "{\"t\": -9223372036854775807}", kSmallest + 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (storedSeconds (kvl::updates::parseState (c.text)["t"]), c.expected) << c.text;
}
