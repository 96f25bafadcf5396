/*
 * Checks the hand-built 32-bit float WAV header against the framework's own WAV writer and reader.
 * The first test writes silence through the framework writer into memory and compares the leading
 * header bytes with floatWavHeader for small lengths. The second builds sparse files on disk,
 * holding only the header and one final frame, at lengths around and past the 32-bit RIFF limit.
 * It then reads them back with the framework reader to confirm length, format and the last frame's
 * samples, and checks needsRf64 against the expected switch point.
 */
#include "WavHeader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace
{
using quendle::tools::floatWavHeader;
using quendle::tools::kWavHeaderBytes;

/** The first bytes the framework's own WAV writer gives for a 32-bit float file of this length. */
juce::MemoryBlock frameworkHeader (int numChannels, double sampleRate, int numFrames)
{
    // The writer is given this stream to write into and owns it from then on, so its bytes are
    // copied out inside the inner block, before the writer is destroyed.
    juce::MemoryOutputStream* stream = new juce::MemoryOutputStream();
    juce::MemoryBlock written;
    {
        // 32 bits per sample from the WAV format gives float data, the layout floatWavHeader is
        // compared against.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream, sampleRate, (unsigned int) numChannels, 32, {}, 0));
        juce::AudioBuffer<float> silence (numChannels, numFrames);
        silence.clear();
        writer->writeFromAudioSampleBuffer (silence, 0, numFrames);
        // Flushing makes the writer put the final length into its header before the bytes are
        // read.
        writer->flush();
        written = stream->getMemoryBlock();
    }
    // Only the header is compared; the silent samples after it are dropped.
    return juce::MemoryBlock (written.getData(), kWavHeaderBytes);
}

struct SmallCase
{
    int numChannels;
    double sampleRate;
    int numFrames;
};

TEST (FloatWavHeader, MatchesTheFrameworksWriterByteForByteBelowFourGigabytes)
{
    // Zero frames, a single frame, a longer stereo run at 44.1 kHz and an odd mono length at 96
    // kHz, all far below the 4 GiB limit.
    const SmallCase cases[] = { { 2, 48000.0, 0 }, { 2, 48000.0, 1 }, { 2, 44100.0, 192000 }, { 1, 96000.0, 12345 } };
    for (const auto& c : cases)
    {
        const auto ours = floatWavHeader (c.numChannels, c.sampleRate, (std::uint64_t) c.numFrames);
        EXPECT_EQ (juce::MemoryBlock (ours.data(), ours.size()), frameworkHeader (c.numChannels, c.sampleRate, c.numFrames))
            << c.numChannels << " ch, " << c.sampleRate << " Hz, " << c.numFrames << " frames";
    }
}

/** A sparse file: the header for numFrames stereo frames, one frame written at the end, holes between. */
struct SparseWav
{
    // An unused name in the temporary directory, removed again by the destructor.
    juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quendle-big", ".wav");
    std::uint64_t numFrames;

    SparseWav (std::uint64_t frames, const float lastFrame[2]) : numFrames (frames)
    {
        const auto header = floatWavHeader (2, 48000.0, numFrames);
        // POSIX calls rather than the framework's streams, so the last frame can be written at an
        // offset far past the header without writing the bytes between.
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Each stereo float frame takes 8 bytes, so the last frame starts at the header plus
        // (numFrames - 1) × 8; for 600000000 frames that is 4799999992 bytes past the header,
        // beyond any 32-bit offset.
        const auto lastFrameAt = (off_t) (kWavHeaderBytes + (numFrames - 1) * 8);
        // True only if the file opened and both writes went through in full; the test stops on
        // false rather than read a file that was not built.
        written = fd >= 0 && ::pwrite (fd, header.data(), header.size(), 0) == (ssize_t) header.size()
                  && ::pwrite (fd, lastFrame, 8, lastFrameAt) == 8;
        if (fd >= 0)
            ::close (fd);
    }

    ~SparseWav() { file.deleteFile(); }

    bool written = false;
};

TEST (FloatWavHeader, FrameworkReaderFindsEveryFrameOfFilesPastFourGigabytes)
{
    // 536870899 stereo frames are the longest whose RIFF size still fits in 32 bits; the next twelve
    // have less than 4 GiB of samples, yet their RIFF size would not fit; 600 million is past 4 GiB.
    const struct
    {
        std::uint64_t numFrames;
        bool rf64;
    } cases[] = { { 536870899, false }, { 536870900, true }, { 536870911, true }, { 600000000, true } };

    for (const auto& c : cases)
    {
        const float lastFrame[2] = { 0.25f, -0.5f };
        const SparseWav wav (c.numFrames, lastFrame);
        ASSERT_TRUE (wav.written);
        // The switch to RF64 must fall exactly between the first two cases.
        EXPECT_EQ (quendle::tools::needsRf64 (2, c.numFrames), c.rf64) << c.numFrames;

        // release() passes the stream to the reader; true lets the framework delete it if the file
        // can't be opened as WAV.
        std::unique_ptr<juce::AudioFormatReader> reader (
            juce::WavAudioFormat().createReaderFor (wav.file.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr) << c.numFrames;
        // The reader must take the length from the header, including the 64-bit count for the RF64
        // cases.
        EXPECT_EQ ((std::uint64_t) reader->lengthInSamples, c.numFrames);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_TRUE (reader->usesFloatingPointData);
        EXPECT_EQ (reader->sampleRate, 48000.0);

        juce::AudioBuffer<float> last (2, 1);
        // Reads only the final frame, the one written past the holes, so a wrong data offset or
        // length in the header shows up as wrong samples.
        ASSERT_TRUE (reader->read (&last, 0, 1, reader->lengthInSamples - 1, true, true));
        EXPECT_EQ (last.getSample (0, 0), 0.25f) << c.numFrames;
        EXPECT_EQ (last.getSample (1, 0), -0.5f) << c.numFrames;
    }
}
} // namespace
