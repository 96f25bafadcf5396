#pragma once

#include <array>
#include <cstdint>

namespace quendle::tools
{
/** Bytes before the first sample in every file the tools write, whatever its length. */
inline constexpr std::size_t kWavHeaderBytes = 104;

/** The header of a 32-bit float WAV holding numFrames frames, laid out as the framework's WAV writer
    lays it out: a RIFF file with a 52-byte JUNK chunk where an RF64 file's ds64 chunk goes, and RF64
    (ds64, extensible format chunk) once the sizes no longer fit in 32 bits. The fixed size lets a
    writer stream the samples and go back for the header at the end. */
std::array<std::uint8_t, kWavHeaderBytes> floatWavHeader (int numChannels, double sampleRate, std::uint64_t numFrames);

/** True when a float WAV of this many frames must be RF64: its RIFF size would pass 32 bits. */
bool needsRf64 (int numChannels, std::uint64_t numFrames);
} // namespace quendle::tools
