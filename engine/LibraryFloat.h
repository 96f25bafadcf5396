#pragma once

#include "engine/FloatRules.h"

#include <cmath>
#include <cstdint>

namespace quendle::libraryfloat
{
/** The C library's float exp and log (glibc 2.36), bit for bit, as the library runs them where the
    CPU has AVX2 and FMA: its tables, constants and order of operations, its fused multiply-adds
    where it fuses. Inline, so that the feedback models' serial chain does not stop at a call that
    spills every register. Arguments outside the common range (huge, tiny, negative, zero, infinite,
    NaN) go to the library itself. Built for that CPU only: they inline into code built for it too,
    as a flattened kernel is (QUENDLE_FMA_INLINE). */
#define QUENDLE_FMA_INLINE inline __attribute__ ((target ("avx2,fma")))

namespace detail
{
template <typename Bits>
constexpr double doubleOf (Bits bits) noexcept
{
    return __builtin_bit_cast (double, (std::uint64_t) bits);
}

// exp: 2^(i/32) for i in 0..31, each less i/32 in its exponent bits, as the library stores them.
inline constexpr std::uint64_t kExp2Table[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51,
    0x3fef72b83c7d517b, 0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1,
    0x3fef06fe0a31b715, 0x3feef1a7373aa9cb, 0x3feedea64c123422, 0x3feece086061892d,
    0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429, 0x3feea47eb03a5585,
    0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d,
    0x3feee89f995ad3ad, 0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069,
    0x3fef5818dcfba487, 0x3fef7c97337b9b5f, 0x3fefa4afa2a490da, 0x3fefd0765b6e4540,
};
inline constexpr double kInvLn2Times32 = doubleOf (0x40471547652b82feull);
inline constexpr double kShift = doubleOf (0x4338000000000000ull); // 1.5 * 2^52
inline constexpr double kExpC0 = doubleOf (0x3ebc6af84b912394ull);
inline constexpr double kExpC1 = doubleOf (0x3f2ebfce50fac4f3ull);
inline constexpr double kExpC2 = doubleOf (0x3f962e42ff0c52d6ull);

// log: per slice of [0.6992, 1.3984), 1 / c and log(c) for its centre c.
struct LogSlice
{
    std::uint64_t invC, logC;
};
inline constexpr LogSlice kLogTable[16] = {
    { 0x3ff661ec79f8f3be, 0xbfd57bf7808caade },
    { 0x3ff571ed4aaf883d, 0xbfd2bef0a7c06ddb },
    { 0x3ff49539f0f010b0, 0xbfd01eae7f513a67 },
    { 0x3ff3c995b0b80385, 0xbfcb31d8a68224e9 },
    { 0x3ff30d190c8864a5, 0xbfc6574f0ac07758 },
    { 0x3ff25e227b0b8ea0, 0xbfc1aa2bc79c8100 },
    { 0x3ff1bb4a4a1a343f, 0xbfba4e76ce8c0e5e },
    { 0x3ff12358f08ae5ba, 0xbfb1973c5a611ccc },
    { 0x3ff0953f419900a7, 0xbfa252f438e10c1e },
    { 0x3ff0000000000000, 0x0000000000000000 },
    { 0x3fee608cfd9a47ac, 0x3faaa5aa5df25984 },
    { 0x3feca4b31f026aa0, 0x3fbc5e53aa362eb4 },
    { 0x3feb2036576afce6, 0x3fc526e57720db08 },
    { 0x3fe9c2d163a1aa2d, 0x3fcbc2860d224770 },
    { 0x3fe886e6037841ed, 0x3fd1058bc8a07ee1 },
    { 0x3fe767dcf5534862, 0x3fd4043057b6ee09 },
};
inline constexpr double kLn2 = doubleOf (0x3fe62e42fefa39efull);
inline constexpr double kLogA0 = doubleOf (0xbfd00ea348b88334ull);
inline constexpr double kLogA1 = doubleOf (0x3fd5575b0be00b6aull);
inline constexpr double kLogA2 = doubleOf (0xbfdffffef20a4123ull);
} // namespace detail

/** std::exp (x) for a float. */
QUENDLE_FMA_INLINE float exp (float x) noexcept
{
    using namespace detail;
    const auto bits = __builtin_bit_cast (std::uint32_t, x);
    if (__builtin_expect (((bits >> 20) & 0x7ff) > 0x42a, 0)) // |x| >= 88, infinities, NaN
        return std::exp (x);
    const auto xd = (double) x;
    const double kdShifted = __builtin_fma (kInvLn2Times32, xd, kShift);
    const auto ki = __builtin_bit_cast (std::uint64_t, kdShifted);
    const double kd = kdShifted - kShift;
    const double r = __builtin_fma (kInvLn2Times32, xd, -kd);
    const double s = __builtin_bit_cast (double, kExp2Table[ki % 32] + (ki << 47));
    const double z = __builtin_fma (r, kExpC0, kExpC1);
    const double r2 = r * r;
    const double y = __builtin_fma (r, kExpC2, 1.0);
    return (float) (__builtin_fma (z, r2, y) * s);
}

/** std::log (x) for a float. */
QUENDLE_FMA_INLINE float log (float x) noexcept
{
    using namespace detail;
    const auto ix = __builtin_bit_cast (std::uint32_t, x);
    if (ix == 0x3f800000)
        return 0.0f;
    if (__builtin_expect (ix - 0x00800000u > 0x7effffffu, 0)) // zero, denormal, negative, infinite, NaN
        return std::log (x);
    const std::uint32_t offset = ix - 0x3f330000u;
    const auto& slice = kLogTable[(offset >> 19) % 16];
    const int k = (std::int32_t) offset >> 23;
    const double z = (double) __builtin_bit_cast (float, ix - (offset & 0xff800000u));
    const double y0 = __builtin_fma ((double) k, kLn2, doubleOf (slice.logC));
    const double r = __builtin_fma (z, doubleOf (slice.invC), -1.0);
    const double r2 = r * r;
    double y = __builtin_fma (r, kLogA1, kLogA2);
    y = __builtin_fma (r2, kLogA0, y);
    return (float) __builtin_fma (r2, y, r + y0);
}
} // namespace quendle::libraryfloat
