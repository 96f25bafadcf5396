#pragma once

#include "updates/Preferences.h"
#include "updates/Select.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

namespace kvl::updates
{
/** Seconds after a fetch attempt before an automatic check tries again. */
constexpr juce::int64 kRetrySeconds = 3600;

/** now - then in seconds, held at the int64 limits where it would overflow. Stored times come from a
    file any program may write: one in the far past then counts as long ago, one in the far future as
    ahead, as a time within range would. */
constexpr juce::int64 secondsBetween (juce::int64 then, juce::int64 now) noexcept
{
    constexpr auto largest = std::numeric_limits<juce::int64>::max();
    constexpr auto smallest = std::numeric_limits<juce::int64>::min();
    if (then < 0 && now > largest + then)
        return largest;
    if (then > 0 && now < smallest + then)
        return smallest;
    return now - then;
}

/** A stored time read through the JSON library's conversion to an integer, but held at the int64
    limits: the framework's own conversion of a number or a text beyond them is undefined. */
inline juce::int64 storedSeconds (const juce::var& value)
{
    constexpr auto largest = std::numeric_limits<juce::int64>::max();
    constexpr auto smallest = std::numeric_limits<juce::int64>::min();

    if (value.isDouble())
    {
        const auto seconds = static_cast<double> (value);
        if (std::isnan (seconds))
            return 0;
        // 2^63 is one past the largest int64; -2^63 is the smallest.
        if (seconds >= 9223372036854775808.0)
            return largest;
        if (seconds <= -9223372036854775808.0)
            return smallest;
        return static_cast<juce::int64> (seconds);
    }

    if (value.isString())
    {
        // Leading blanks, a minus and the digits up to the first other character, as the framework reads them.
        const auto text = value.toString();
        auto p = text.getCharPointer().findEndOfWhitespace();
        const bool negative = *p == '-';
        if (negative)
            ++p;
        juce::int64 magnitude = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
        {
            const auto digit = static_cast<juce::int64> (*p - '0');
            if (magnitude > (largest - digit) / 10)
                return negative ? smallest : largest;
            magnitude = magnitude * 10 + digit;
        }
        return negative ? -magnitude : magnitude;
    }

    return static_cast<juce::int64> (value);
}

/** Times ahead of the clock (a clock set back, a hand-edited file) must not block checks or offers. */
inline void clampFutureTimes (Preferences& p, juce::int64 now)
{
    if (p.lastAttempt > now)
        p.lastAttempt = now;
    if (p.fetchedAt > now)
        p.fetchedAt = 0;
    if (p.shownAt > now)
        p.shownAt = now;
    if (secondsBetween (now, p.snoozeUntil) > kFreshSeconds)
        p.snoozeUntil = now + kFreshSeconds;   // below the stored value, so within range
}

/** An automatic check is due: automatic checks on, the cached feed stale and no attempt in the last hour
    (an attempt stamped ahead of now holds the check back). */
inline bool automaticFetchDue (const Preferences& p, juce::int64 now)
{
    return p.automatic && ! isFresh (p.fetchedAt, now)
        && (p.lastAttempt == 0 || (now >= p.lastAttempt && secondsBetween (p.lastAttempt, now) >= kRetrySeconds));
}
} // namespace kvl::updates
