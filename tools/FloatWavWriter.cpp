/*
 * Turns rendered blocks into a 32-bit float WAV through a replacement file. The constructor writes
 * a header with zero length, each write interleaves the block into a reused vector and appends it,
 * and finish rewrites the header at offset 0 with the counted frames before committing. After the
 * first failed file operation, healthy stays false and every later call returns false without
 * touching the file.
 */
#include "FloatWavWriter.h"
#include "WavHeader.h"

namespace quendle::tools
{
// The samples go to disk as the machine holds them: WAV is little-endian.
static_assert (JUCE_LITTLE_ENDIAN, "float samples are written in memory order");

FloatWavWriter::FloatWavWriter (ReplacementFile& target, int channels, double rate)
    : file (target), numChannels (channels), sampleRate (rate)
{
    const auto header = floatWavHeader (numChannels, sampleRate, 0);
    healthy = file.write (header.data(), header.size());
}

bool FloatWavWriter::write (const juce::AudioBuffer<float>& buffer, int startFrame, int numFrames)
{
    if (! healthy)
        return false;

    // Frame i of channel ch lands at i * numChannels + ch, so with stereo, frame 3's right sample
    // sits at index 7; the vector keeps its capacity between blocks.
    interleaved.resize ((std::size_t) numFrames * (std::size_t) numChannels);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const float* source = buffer.getReadPointer (ch, startFrame);
        for (int i = 0; i < numFrames; ++i)
            interleaved[(std::size_t) i * (std::size_t) numChannels + (std::size_t) ch] = source[i];
    }

    healthy = file.write (interleaved.data(), interleaved.size() * sizeof (float));
    // Frames are counted only when their bytes went out, so the final header never claims a block
    // that failed.
    if (healthy)
        numFramesWritten += (std::uint64_t) numFrames;
    return healthy;
}

bool FloatWavWriter::finish()
{
    if (! healthy)
        return false;

    const auto header = floatWavHeader (numChannels, sampleRate, numFramesWritten);
    healthy = file.writeAt (0, header.data(), header.size()) && file.commit();
    return healthy;
}
} // namespace quendle::tools
