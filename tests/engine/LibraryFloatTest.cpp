#include "engine/KernelWidth.h"
#include "engine/LibraryFloat.h"

#include "tests/engine/FloatSweep.h"

#include "support/SampleAssertions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using quendle::testing::bitsOf;

namespace
{
// Built for the CPU the inline functions are for, as the engine's kernel that uses them is.
__attribute__ ((target ("avx2,fma"), flatten)) void inlineExp (std::vector<float>& x)
{
    for (auto& v : x)
        v = quendle::libraryfloat::exp (v);
}

__attribute__ ((target ("avx2,fma"), flatten)) void inlineLog (std::vector<float>& x)
{
    for (auto& v : x)
        v = quendle::libraryfloat::log (v);
}

/** The edges of the library's ranges: zeros, denormals, 1, the limits of the exp's common range
    (88, -103.97 and the float before each), the largest float, infinities and NaNs; and the only two
    floats whose exp changes when the reduction's product is rounded before its subtraction. */
std::vector<float> inputs()
{
    return quendle::testing::every997thFloatAnd (
        { 0x00000000, 0x80000000, 0x00000001, 0x007fffff, 0x00800000, 0x3f800000, 0x3f7fffff, 0x3f800001,
          0x3f330000, 0x3f32ffff, 0x42b00000, 0x42afffff, 0xc2b00000, 0xc2afffff, 0xc2cff1b4, 0xc2cff1b5,
          0xc2ce8ed0, 0x7f7fffff, 0xff7fffff, 0x7f800000, 0xff800000, 0x7fc00000, 0xffc00000, 0x7f800001,
          0x7fd00bad, 0x4202422f, 0xc27c65d9 });
}
} // namespace

TEST (LibraryFloat, ExpAndLogGiveTheCLibrarysBitsWhereTheCpuRunsItsFmaVersion)
{
    if (! quendle::kernels::cpuRuns (quendle::kernels::Width::avx2))
        GTEST_SKIP() << "this CPU has no AVX2 and FMA";

    const auto x = inputs();
    auto exps = x, logs = x;
    inlineExp (exps);
    inlineLog (logs);
    int mismatches = 0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const std::uint32_t expected[] = { bitsOf (std::exp (x[i])), bitsOf (std::log (x[i])) };
        const std::uint32_t actual[] = { bitsOf (exps[i]), bitsOf (logs[i]) };
        for (int f = 0; f < 2; ++f)
            if (expected[f] != actual[f] && ++mismatches <= 5)
                ADD_FAILURE() << (f == 0 ? "exp" : "log") << " of " << std::hex << bitsOf (x[i]) << ": library "
                              << expected[f] << ", inline " << actual[f];
    }
    EXPECT_EQ (mismatches, 0) << "of " << 2 * x.size() << " values";
}
