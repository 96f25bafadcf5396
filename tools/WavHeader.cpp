#include "WavHeader.h"

#include <cstring>

namespace quendle::tools
{
namespace
{
constexpr std::uint64_t kBytesPerSample = 4;

// 'WAVE', the ds64 or JUNK chunk, the format chunk and the data chunk's header, as counted by
// the RIFF size (the format chunk counted at its extensible length, as in the framework's writer).
constexpr std::uint64_t kRiffBytesBeforeData = 4 + (8 + 28) + (8 + 40) + 8;

// Both layouts fill the same fixed header: RIFF/RF64 and WAVE, JUNK or ds64, format chunk, data header.
static_assert (12 + (8 + 52) + (8 + 16) + 8 == kWavHeaderBytes);
static_assert (12 + (8 + 28) + (8 + 40) + 8 == kWavHeaderBytes);

struct HeaderBytes
{
    std::array<std::uint8_t, kWavHeaderBytes> bytes {};
    std::size_t used = 0;

    void tag (const char* fourCC) { append (fourCC, 4); }
    void u16 (std::uint16_t v) { std::uint8_t b[] = { (std::uint8_t) v, (std::uint8_t) (v >> 8) }; append (b, 2); }
    void u32 (std::uint32_t v) { u16 ((std::uint16_t) v); u16 ((std::uint16_t) (v >> 16)); }
    void u64 (std::uint64_t v) { u32 ((std::uint32_t) v); u32 ((std::uint32_t) (v >> 32)); }
    void zeros (std::size_t n) { used += n; }

    void append (const void* data, std::size_t n)
    {
        std::memcpy (bytes.data() + used, data, n);
        used += n;
    }
};

// KSDATAFORMAT_SUBTYPE_IEEE_FLOAT
constexpr std::uint8_t kFloatSubFormatTail[] = { 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
} // namespace

bool needsRf64 (int numChannels, std::uint64_t numFrames)
{
    const auto dataBytes = numFrames * (std::uint64_t) numChannels * kBytesPerSample;
    return kRiffBytesBeforeData + dataBytes > 0xffffffffull;
}

std::array<std::uint8_t, kWavHeaderBytes> floatWavHeader (int numChannels, double sampleRate, std::uint64_t numFrames)
{
    const auto bytesPerFrame = (std::uint64_t) numChannels * kBytesPerSample;
    const auto dataBytes = numFrames * bytesPerFrame;
    const auto riffBytes = kRiffBytesBeforeData + dataBytes;
    const bool rf64 = needsRf64 (numChannels, numFrames);

    HeaderBytes h;
    h.tag (rf64 ? "RF64" : "RIFF");
    h.u32 (rf64 ? 0xffffffffu : (std::uint32_t) riffBytes);
    h.tag ("WAVE");

    if (rf64)
    {
        h.tag ("ds64");
        h.u32 (28);
        h.u64 (riffBytes);
        h.u64 (dataBytes);
        h.zeros (12); // sample count and table length, left empty as the framework does
    }
    else
    {
        h.tag ("JUNK");
        h.u32 (52);
        h.zeros (52);
    }

    h.tag ("fmt ");
    h.u32 (rf64 ? 40 : 16);
    h.u16 (rf64 ? 0xfffe : 3);
    h.u16 ((std::uint16_t) numChannels);
    h.u32 ((std::uint32_t) sampleRate);
    h.u32 ((std::uint32_t) ((double) bytesPerFrame * sampleRate));
    h.u16 ((std::uint16_t) bytesPerFrame);
    h.u16 (32);

    if (rf64)
    {
        h.u16 (22);
        h.u16 (32);
        h.u32 (0); // channel mask: mono and stereo need none
        h.u32 (3);
        h.u16 (0);
        h.u16 (0x10);
        h.append (kFloatSubFormatTail, sizeof (kFloatSubFormatTail));
    }

    h.tag ("data");
    h.u32 (rf64 ? 0xffffffffu : (std::uint32_t) dataBytes);
    return h.bytes;
}
} // namespace quendle::tools
