#pragma once

#include <iterator>
#include <vector>

namespace quendle::kernels
{
/** Floats per register in the engine's vector kernels. The build targets any x86-64, where SSE2 is
    always there; a wider kernel runs only where the CPU has its instructions. Every width gives the
    same bits. */
enum class Width
{
    sse2 = 4,
    avx2 = 8,
    avx512 = 16
};

/** What a kernel of each wider width is built for; the CPU check asks for each of these features.
    AVX-512 kernels work mostly in 8 lanes (the double-precision steps, the tanh) and need the
    256-bit forms' compares into mask registers, which is what avx512vl adds. */
#define QUENDLE_KERNEL_AVX2 __attribute__ ((target ("avx2")))
#define QUENDLE_KERNEL_AVX512 __attribute__ ((target ("avx512f,avx512vl")))

/** Every width the build has kernels for, narrowest first. */
inline constexpr Width kAllWidths[] = { Width::sse2, Width::avx2, Width::avx512 };

/** The widest width the build has kernels for: what buffers that vectors overrun must allow for. */
inline constexpr Width kWidest = kAllWidths[std::size (kAllWidths) - 1];
inline constexpr int kWidestFloats = static_cast<int> (kWidest);

/** Whether this CPU runs kernels of that width. */
bool cpuRuns (Width width) noexcept;

/** The widths this CPU runs, narrowest first. */
std::vector<Width> widthsThisCpuRuns();

/** The one process-wide choice that every vector path reads: the widest this CPU runs, unless forced. */
Width activeWidth() noexcept;

/** Makes every vector path use `width` from now on, for tests and benchmarks of each kernel. A width
    the CPU does not run is refused: false, and the choice stays as it was. Not for use while
    another thread processes. */
bool forceWidth (Width width) noexcept;

const char* nameOf (Width width) noexcept;

/** Forces a width for its lifetime and then restores the choice before it. */
class ScopedWidth
{
public:
    explicit ScopedWidth (Width width) noexcept : previous (activeWidth()), accepted (forceWidth (width)) {}
    ~ScopedWidth() { forceWidth (previous); }

    /** False where the CPU does not run the width: nothing was forced. */
    bool wasAccepted() const noexcept { return accepted; }

    ScopedWidth (const ScopedWidth&) = delete;
    ScopedWidth& operator= (const ScopedWidth&) = delete;

private:
    Width previous;
    bool accepted;
};

/** A kernel in each width, all with the same signature; `chosen` is the one for the active width. */
template <typename Fn>
struct PerWidth
{
    Fn* sse2;
    Fn* avx2;
    Fn* avx512;

    Fn* chosen() const noexcept
    {
        switch (activeWidth())
        {
            case Width::avx512: return avx512;
            case Width::avx2: return avx2;
            case Width::sse2: break;
        }
        return sse2;
    }
};
} // namespace quendle::kernels
