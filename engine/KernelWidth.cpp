#include "engine/KernelWidth.h"

#include <atomic>

namespace quendle::kernels
{
namespace
{
Width widestThisCpuRuns() noexcept
{
    // A host may load the bundle before the runtime has read the CPU model: read it first.
    __builtin_cpu_init();
    // The runtime counts a feature only where the OS also saves its registers.
    if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl"))
        return Width::avx512;
    return __builtin_cpu_supports ("avx2") ? Width::avx2 : Width::sse2;
}

Width widest() noexcept
{
    static const Width width = widestThisCpuRuns();
    return width;
}

std::atomic<Width>& choice() noexcept
{
    static std::atomic<Width> width { widest() };
    return width;
}
} // namespace

bool cpuRuns (Width width) noexcept { return static_cast<int> (width) <= static_cast<int> (widest()); }

std::vector<Width> widthsThisCpuRuns()
{
    std::vector<Width> widths;
    for (auto width : kAllWidths)
        if (cpuRuns (width))
            widths.push_back (width);
    return widths;
}

Width activeWidth() noexcept { return choice().load (std::memory_order_relaxed); }

bool forceWidth (Width width) noexcept
{
    if (! cpuRuns (width))
        return false;
    choice().store (width, std::memory_order_relaxed);
    return true;
}

const char* nameOf (Width width) noexcept
{
    switch (width)
    {
        case Width::avx512: return "Avx512";
        case Width::avx2: return "Avx2";
        case Width::sse2: break;
    }
    return "Sse2";
}
} // namespace quendle::kernels
