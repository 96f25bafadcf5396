/*
 * Checks how the kernel width is chosen. The widths the CPU runs start at SSE2, and the active
 * width defaults to the widest of them. A ScopedWidth switches the active width for its lifetime
 * and gives back the one it replaced, so nested scopes unwind like a stack. A width the CPU cannot
 * run is refused and leaves the active width as it was.
 */
#include "engine/KernelWidth.h"

#include <gtest/gtest.h>

using quendle::kernels::Width;
namespace kernels = quendle::kernels;

TEST (KernelWidth, TheChoiceIsTheWidestTheCpuRunsUntilForcedAndAScopeRestoresIt)
{
    const auto widths = kernels::widthsThisCpuRuns();
    ASSERT_FALSE (widths.empty());
    EXPECT_EQ (widths.front(), Width::sse2) << "every x86-64 runs the narrowest";
    EXPECT_EQ (kernels::activeWidth(), widths.back());

    for (auto width : widths)
    {
        SCOPED_TRACE (kernels::nameOf (width));
        {
            const kernels::ScopedWidth forced (width);
            EXPECT_TRUE (forced.wasAccepted());
            EXPECT_EQ (kernels::activeWidth(), width);
            {
                const kernels::ScopedWidth inner (Width::sse2);
                EXPECT_EQ (kernels::activeWidth(), Width::sse2);
            }
            EXPECT_EQ (kernels::activeWidth(), width) << "the inner scope gives back the outer choice";
        }
        // Once both scopes have ended, the default comes back, which is the widest width the CPU
        // runs.
        EXPECT_EQ (kernels::activeWidth(), widths.back());
    }
}

TEST (KernelWidth, AWidthTheCpuDoesNotRunIsRefusedAndChangesNothing)
{
    for (auto width : kernels::kAllWidths)
    {
        SCOPED_TRACE (kernels::nameOf (width));
        const auto before = kernels::activeWidth();
        const kernels::ScopedWidth forced (width);
        EXPECT_EQ (forced.wasAccepted(), kernels::cpuRuns (width));
        EXPECT_EQ (kernels::activeWidth(), forced.wasAccepted() ? width : before);
    }
}
