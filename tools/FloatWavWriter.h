#pragma once

#include "ReplacementFile.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace quendle::tools
{
/** Streams 32-bit float frames into a replacement file, block by block, and writes the header for
    the final length once the last block is in. A render survives the file exactly.
    The framework's own WAV writer is not used for this: it writes its final header from its
    destructor, where an error goes unseen, and it keeps a RIFF header (with a size that wraps) for
    the last 96 bytes below 4 GiB of samples. */
class FloatWavWriter
{
public:
    /** Writes a provisional header; check error() before writing samples. */
    FloatWavWriter (ReplacementFile& file, int numChannels, double sampleRate);

    /** Appends numFrames frames from startFrame on of the buffer's first numChannels channels. */
    bool write (const juce::AudioBuffer<float>& buffer, int startFrame, int numFrames);

    /** Writes the final header and moves the file into place. */
    bool finish();

    const std::string& error() const { return file.error(); }

private:
    ReplacementFile& file;
    const int numChannels;
    const double sampleRate;
    std::uint64_t numFramesWritten = 0;
    std::vector<float> interleaved;
    bool healthy;

    JUCE_DECLARE_NON_COPYABLE (FloatWavWriter)
};
} // namespace quendle::tools
