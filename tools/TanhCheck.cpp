// Compares the colour stage's four- and eight-lane tanh with the C library's float tanh on every one
// of the 2^32 float bit patterns, to the bit (NaN payloads and the sign of zero included), with the
// default floating-point mode and with denormals flushed and read as zero, as the plug-in runs.

#include "engine/ColorStage.h"
#include "engine/KernelWidth.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <xmmintrin.h>
#include <thread>
#include <vector>

namespace
{
constexpr std::uint64_t kPatterns = std::uint64_t { 1 } << 32;
constexpr std::uint32_t kChunk = 1u << 16;

std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

struct Tally
{
    std::uint64_t checked = 0, mismatches = 0;
    std::uint64_t nans = 0, infinities = 0, zeros = 0, denormals = 0;
};

void checkChunks (std::atomic<std::uint64_t>& next, bool flushDenormals, Tally& tally, std::mutex& printLock)
{
    // Flush to zero (bit 15) and denormals are zero (bit 6), for this thread only.
    if (flushDenormals)
        _mm_setcsr (_mm_getcsr() | 0x8040);
    std::vector<float> input (kChunk), lanes (kChunk);
    for (;;)
    {
        const std::uint64_t first = next.fetch_add (kChunk);
        if (first >= kPatterns)
            return;
        for (std::uint32_t i = 0; i < kChunk; ++i)
        {
            const auto bits = (std::uint32_t) (first + i);
            std::memcpy (&input[i], &bits, sizeof bits);
        }
        lanes = input;
        quendle::tanhInPlace (lanes.data(), lanes.size());

        for (std::uint32_t i = 0; i < kChunk; ++i)
        {
            const float x = input[i];
            const std::uint32_t expected = bitsOf (std::tanh (x)), actual = bitsOf (lanes[i]);
            // By bit pattern: with denormals read as zero, the classifying functions would call them zero.
            const std::uint32_t exponent = bitsOf (x) & 0x7f800000, mantissa = bitsOf (x) & 0x007fffff;
            if (exponent == 0x7f800000)
                ++(mantissa != 0 ? tally.nans : tally.infinities);
            else if (exponent == 0)
                ++(mantissa != 0 ? tally.denormals : tally.zeros);
            ++tally.checked;
            if (expected != actual && tally.mismatches++ < 10)
            {
                const std::lock_guard<std::mutex> lock (printLock);
                std::printf ("  x %08x (%.9g): library %08x, lanes %08x\n", bitsOf (x), (double) x, expected, actual);
            }
        }
    }
}

std::uint64_t checkAll (quendle::kernels::Width width, bool flushDenormals, unsigned threads)
{
    std::atomic<std::uint64_t> next { 0 };
    std::mutex printLock;
    std::vector<Tally> tallies (threads);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back ([&, t] { checkChunks (next, flushDenormals, tallies[t], printLock); });
    for (auto& worker : workers)
        worker.join();

    Tally sum;
    for (const auto& t : tallies)
    {
        sum.checked += t.checked;
        sum.mismatches += t.mismatches;
        sum.nans += t.nans;
        sum.infinities += t.infinities;
        sum.zeros += t.zeros;
        sum.denormals += t.denormals;
    }
    std::printf ("%s, %s: %llu inputs (%llu NaN, %llu infinite, %llu zero, %llu denormal), %llu mismatches\n",
                 quendle::kernels::nameOf (width), flushDenormals ? "denormals flushed" : "default float mode",
                 (unsigned long long) sum.checked, (unsigned long long) sum.nans, (unsigned long long) sum.infinities,
                 (unsigned long long) sum.zeros, (unsigned long long) sum.denormals, (unsigned long long) sum.mismatches);
    std::fflush (stdout);
    return sum.mismatches;
}
} // namespace

int main (int argc, char** argv)
{
    const unsigned threads = argc > 1 ? (unsigned) std::max (1, std::atoi (argv[1])) : 4;
    std::uint64_t mismatches = 0;
    for (bool flushDenormals : { false, true })
        for (auto width : quendle::kernels::widthsThisCpuRuns())
        {
            // Set before the workers start and kept while they run.
            const quendle::kernels::ScopedWidth forced (width);
            mismatches += checkAll (width, flushDenormals, threads);
        }
    return mismatches == 0 ? 0 : 1;
}

