#pragma once

#include "engine/KernelWidth.h"

#include <gtest/gtest.h>

#include <string>

namespace quendle::testing
{
/** A fixture whose tests run once for each kernel width this CPU runs, with that width forced on
    every vector path for the whole test. */
class EveryKernelWidth : public ::testing::TestWithParam<kernels::Width>
{
protected:
    void SetUp() override { ASSERT_TRUE (forced.wasAccepted()) << kernels::nameOf (GetParam()); }

private:
    kernels::ScopedWidth forced { GetParam() };
};

inline std::string kernelWidthName (const ::testing::TestParamInfo<kernels::Width>& info)
{
    return kernels::nameOf (info.param);
}
} // namespace quendle::testing

/** Runs the TEST_Ps of a suite derived from EveryKernelWidth at each width. */
#define QUENDLE_FOR_EVERY_KERNEL_WIDTH(Suite)                                                                      \
    INSTANTIATE_TEST_SUITE_P (Width, Suite, ::testing::ValuesIn (quendle::kernels::widthsThisCpuRuns()), \
                              quendle::testing::kernelWidthName)
