#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quendle::fastmath
{
/** Logarithm and powers of two for the per-sample paths. The C library's versions are calls
    through the PLT that sit on the feedback models' serial chain and keep a pass over a buffer from
    vectorising; these are inline, branch-free and work in double, within about 1e-11 of the exact
    value before the result is rounded to float. So they round as the library's do except in the
    rare case where the exact value lies within that distance of a rounding boundary. */

namespace detail
{
constexpr double kLn2 = 0.69314718055994530942;

// Series good to the last bit of a double for the small arguments the tables need.
constexpr double seriesExp (double x)
{
    double sum = 1.0, term = 1.0;
    for (int n = 1; n < 30; ++n)
    {
        term *= x / n;
        sum += term;
    }
    return sum;
}

constexpr double seriesLog (double x)
{
    const double s = (x - 1.0) / (x + 1.0);
    double sum = 0.0, power = s;
    for (int n = 1; n < 60; n += 2)
    {
        sum += power / n;
        power *= s * s;
    }
    return 2.0 * sum;
}

// The logarithm reduces x to z in [0.6992, 1.3984) by its exponent, then to z / c for the centre c
// of one of 16 slices of that range, chosen by the top four mantissa bits of z.
constexpr std::uint32_t kLogOffset = 0x3f330000; // 0.69921875
constexpr int kLogSlices = 16;

// The value of the float whose bits are kLogOffset + slice * 2^19.
constexpr double logSliceStart (int slice)
{
    const double m = 0.3984375 + slice / 16.0;
    return m < 1.0 ? 0.5 + 0.5 * m : m;
}

struct LogSlice
{
    double invC, logC;
};

constexpr std::array<LogSlice, kLogSlices> makeLogSlices()
{
    std::array<LogSlice, kLogSlices> slices {};
    for (int i = 0; i < kLogSlices; ++i)
    {
        const double invC = 2.0 / (logSliceStart (i) + logSliceStart (i + 1));
        // log(z) = log(z * invC) - log(invC) holds exactly for the rounded invC.
        slices[(size_t) i] = { invC, -seriesLog (invC) };
    }
    return slices;
}

constexpr std::array<double, 32> makeExp2Table()
{
    std::array<double, 32> table {};
    for (int j = 0; j < 32; ++j)
        table[(size_t) j] = seriesExp (j / 32.0 * kLn2);
    return table;
}

inline constexpr auto kLogSlicesTable = makeLogSlices();
inline constexpr auto kExp2Table = makeExp2Table(); // 2^(j/32)

template <typename To, typename From>
inline To bitsAs (From from) noexcept
{
    static_assert (sizeof (To) == sizeof (From));
    To to;
    std::memcpy (&to, &from, sizeof to);
    return to;
}
} // namespace detail

/** ln(x) for a positive finite float. */
inline double naturalLog (float x) noexcept
{
    using namespace detail;
    const auto ix = bitsAs<std::uint32_t> (x);
    const std::uint32_t offsetBits = ix - kLogOffset;
    const int slice = (int) ((offsetBits >> 19) % kLogSlices);
    const int exponent = (int) (std::int32_t) offsetBits >> 23; // arithmetic: x below the offset is negative
    const double z = (double) bitsAs<float> (ix - (offsetBits & 0xff800000u));

    const auto& s = kLogSlicesTable[(size_t) slice];
    const double r = z * s.invC - 1.0; // |r| < 0.032
    // ln(1 + r) to the sixth power of r, in Estrin's order to keep the chain short.
    const double r2 = r * r;
    const double low = r + r2 * (-0.5 + r * (1.0 / 3.0));
    const double high = -0.25 + r * 0.2 + r2 * (-1.0 / 6.0);
    return (s.logC + exponent * kLn2) + (low + (r2 * r2) * high);
}

/** 2^(scaled / 32) for scaled within +-32000 (beyond, it is limited to that; floats end long before).
    Callers fold their own scaling into the one multiplication that makes `scaled`. */
inline double exp2Of32nds (double scaled) noexcept
{
    using namespace detail;
    constexpr double shift = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer
    const double limited = std::clamp (scaled, -32000.0, 32000.0);
    const double shifted = limited + shift;
    const double whole = shifted - shift;
    const double f = limited - whole; // in [-0.5, 0.5]
    const auto bits = bitsAs<std::uint64_t> (shifted);

    // 2^(whole / 32) from the table and the exponent; 2^(f / 32) from its series to the fourth power.
    const auto power = bitsAs<std::uint64_t> (kExp2Table[bits % 32]) + ((bits >> 5) << 52);
    constexpr double a = kLn2 / 32.0;
    constexpr double c1 = a, c2 = a * a / 2.0, c3 = a * a * a / 6.0, c4 = a * a * a * a / 24.0;
    const double f2 = f * f;
    const double poly = (1.0 + f * c1) + f2 * (c2 + f * c3 + f2 * c4);
    return bitsAs<double> (power) * poly;
}

inline constexpr double k32Log2e = 32.0 * 1.4426950408889634074;

/** e^x. */
inline double exponential (double x) noexcept { return exp2Of32nds (x * k32Log2e); }

} // namespace quendle::fastmath
