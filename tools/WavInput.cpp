/*
 * Checks a WAV file's header by hand, then reads its samples through the framework's reader.
 * inspectWav walks the RIFF or RF64 chunks through ChunkReader, which refuses any read past the
 * file's real end, and takes the layout from the format chunk and the data chunk. Each failure
 * becomes a message that starts with the file's path. WavInput::open accepts the framework's
 * reader only when its length, channels and rate agree with that layout, and readNext stops at
 * availableFrames.
 */
#include "WavInput.h"

namespace quendle::tools
{
namespace
{
// WAV format tags: 1 is integer PCM, 3 is IEEE float, and 0xfffe marks the extensible form, whose
// real tag sits in its sub-format.
constexpr juce::uint16 kPcm = 1, kFloat = 3, kExtensible = 0xfffe;

// Little-endian readers built up byte by byte, so the result does not depend on the host; for
// example, the bytes 0x44 0xac 0x00 0x00 give 44100.
juce::uint16 u16At (const juce::uint8* p) { return (juce::uint16) (p[0] | (p[1] << 8)); }
juce::uint32 u32At (const juce::uint8* p) { return (juce::uint32) u16At (p) | ((juce::uint32) u16At (p + 2) << 16); }
juce::uint64 u64At (const juce::uint8* p) { return (juce::uint64) u32At (p) | ((juce::uint64) u32At (p + 4) << 32); }

struct ChunkReader
{
    juce::FileInputStream& in;
    const juce::int64 fileSize;

    /** Reads n bytes at offset; false when the file ends first. */
    bool readAt (juce::int64 offset, void* destination, int n)
    {
        // The size check comes before the seek, so a chunk that claims more than the file holds
        // fails here instead of giving a short read.
        return offset + n <= fileSize && in.setPosition (offset) && in.read (destination, n) == n;
    }
};

// Returns an empty string when the tag and bit depth are a pair the tool reads, and otherwise the
// reason; 64-bit float is tested first so that it gets its own advice.
juce::String sampleFormatProblem (juce::uint16 tag, int bits)
{
    if (tag == kFloat && bits == 64)
        return "64-bit float samples, which the framework's WAV reader does not read; "
               "convert the file to 32-bit float or to PCM";
    if (tag == kFloat && bits != 32)
        return juce::String (bits) + "-bit float samples are not a format the tool reads";
    if (tag == kPcm && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return juce::String (bits) + "-bit PCM is not a format the tool reads";
    if (tag != kPcm && tag != kFloat)
        return "sample format 0x" + juce::String::toHexString ((int) tag).paddedLeft ('0', 4)
               + " is neither PCM nor float";
    return {};
}

/** The format chunk's fields, the extensible form reduced to its sub-format. */
bool readFormat (ChunkReader& chunks, juce::int64 body, juce::uint32 size, WavLayout& layout, juce::uint16& tag,
                 juce::String& problem)
{
    juce::uint8 fmt[40] {};
    // A chunk shorter than 16 bytes lacks the basic fields. Only the first 40 bytes are read,
    // which is enough for the extensible sub-format, and bytes that are not read stay zero.
    if (size < 16 || ! chunks.readAt (body, fmt, (int) juce::jmin<juce::uint32> (size, 40)))
    {
        problem = "the header is cut short inside its format chunk";
        return false;
    }

    tag = u16At (fmt);
    if (tag == kExtensible)
        tag = size >= 40 ? u16At (fmt + 24) : 0;
    layout.numChannels = u16At (fmt + 2);
    layout.sampleRate = u32At (fmt + 4);
    layout.bitsPerSample = u16At (fmt + 14);
    return true;
}
} // namespace

bool inspectWav (const juce::File& file, WavLayout& layout, juce::String& error)
{
    const auto path = file.getFullPathName();
    // Every failure goes through here, so each message starts with the full path.
    const auto failWith = [&] (const juce::String& problem)
    {
        error = path + ": " + problem;
        return false;
    };

    if (! file.exists())
        return failWith ("no such file");
    if (file.isDirectory())
        return failWith ("a directory, not a WAV file");

    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return failWith ("cannot be read (" + in.getStatus().getErrorMessage() + ")");

    ChunkReader chunks { in, in.getTotalLength() };
    juce::uint8 riff[12] {};
    const bool wholeRiffHeader = chunks.readAt (0, riff, 12);
    // The first four bytes are compared before the length check. A short file that does not start
    // with RIFF or RF64 is reported as not a WAV; a short one that does is reported as cut short.
    const juce::String start (reinterpret_cast<const char*> (riff), 4);
    const bool rf64 = start == "RF64";
    if (start != "RIFF" && ! rf64)
        return failWith ("not a WAV file (it does not begin with RIFF)");
    if (! wholeRiffHeader)
        return failWith ("the header is cut short: the file ends after " + juce::String (chunks.fileSize) + " bytes");
    if (juce::String (reinterpret_cast<const char*> (riff + 8), 4) != "WAVE")
        return failWith ("not a WAV file (a RIFF file of another kind)");

    // claimedBytes and rf64DataBytes stay -1 until their chunks are seen; the walk ends once both
    // the format chunk and the data chunk are found, in either order.
    juce::int64 offset = 12, rf64DataBytes = -1, claimedBytes = -1;
    juce::uint16 tag = 0;
    bool haveFormat = false;
    juce::String problem;

    while (! haveFormat || claimedBytes < 0)
    {
        juce::uint8 chunkHeader[8];
        if (! chunks.readAt (offset, chunkHeader, 8))
            return failWith (juce::String ("the header is cut short: the file ends before its ")
                             + (haveFormat ? "data" : "format") + " chunk");

        const juce::String id (reinterpret_cast<const char*> (chunkHeader), 4);
        auto size = (juce::int64) u32At (chunkHeader + 4);
        const auto body = offset + 8;

        if (id == "ds64" && rf64)
        {
            juce::uint8 ds64[16];
            if (! chunks.readAt (body, ds64, 16))
                return failWith ("the header is cut short inside its ds64 chunk");
            // The second 64-bit field of ds64 is the data size; capping it at INT64_MAX / 2 keeps
            // body + size inside int64 when the next offset is computed.
            rf64DataBytes = (juce::int64) juce::jmin<juce::uint64> (u64At (ds64 + 8), (juce::uint64) INT64_MAX / 2);
        }
        else if (id == "fmt ")
        {
            if (! readFormat (chunks, body, (juce::uint32) size, layout, tag, problem))
                return failWith (problem);
            haveFormat = true;
        }
        else if (id == "data")
        {
            if (rf64 && rf64DataBytes > 0) // as the framework's reader takes it, whatever the chunk says
                size = rf64DataBytes;
            // A data chunk of size 0 still ends the walk, because claimedBytes becomes 0, which is
            // not negative.
            claimedBytes = size;
            layout.dataStart = body;
        }

        // Chunk bodies are padded to an even length: a 16-byte fmt chunk at offset 12 has its body
        // at 20 and the next header at 36, while a 5-byte chunk there moves on to 26.
        offset = body + size + (size & 1);
    }

    if (layout.numChannels < 1 || layout.sampleRate <= 0.0)
        return failWith ("the header gives no channels or no sample rate");
    problem = sampleFormatProblem (tag, layout.bitsPerSample);
    if (problem.isNotEmpty())
        return failWith (problem);
    if (layout.numChannels > 2)
        return failWith ("the input must be mono or stereo; it has " + juce::String (layout.numChannels) + " channels");

    // Odd bit depths were rejected above, so this is at least 1; stereo 24-bit gives 2 × 24 / 8 =
    // 6.
    const juce::int64 bytesPerFrame = layout.numChannels * layout.bitsPerSample / 8;
    layout.claimedFrames = claimedBytes / bytesPerFrame;
    // The file's real size caps the frames: stereo 16-bit data starting at 44 in a 1044-byte file
    // gives 1000 / 4 = 250 available frames, even when the header claims 1000.
    layout.availableFrames = juce::jmin (layout.claimedFrames,
                                         juce::jmax<juce::int64> (0, chunks.fileSize - layout.dataStart) / bytesPerFrame);
    return true;
}

std::unique_ptr<WavInput> WavInput::open (const juce::File& file, juce::String& error)
{
    WavLayout layout;
    if (! inspectWav (file, layout, error))
        return nullptr;

    // The framework's reader gets a stream of its own, and the true argument hands it ownership of
    // that stream.
    std::unique_ptr<juce::AudioFormatReader> reader (
        juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
    // The length is compared with claimedFrames, the header's figure, not with availableFrames;
    // any mismatch means the two parsers read the header differently.
    if (reader == nullptr || reader->lengthInSamples != layout.claimedFrames
        || (int) reader->numChannels != layout.numChannels || reader->sampleRate != layout.sampleRate)
    {
        error = file.getFullPathName() + ": the framework's WAV reader rejects this header";
        return nullptr;
    }
    return std::unique_ptr<WavInput> (new WavInput (layout, std::move (reader)));
}

WavInput::WavInput (const WavLayout& layoutOfFile, std::unique_ptr<juce::AudioFormatReader> formatReader)
    : wavLayout (layoutOfFile), reader (std::move (formatReader))
{
}

bool WavInput::readNext (juce::AudioBuffer<float>& buffer, int numFrames)
{
    // Each block is clamped to what the file really holds, so the last block may be short and a
    // call past the end returns false without reading; position moves only after a successful
    // read.
    const auto n = (int) juce::jmin<juce::int64> (numFrames, wavLayout.availableFrames - position);
    if (n <= 0)
        return false;
    if (! reader->read (&buffer, 0, n, position, true, true))
        return false;
    position += n;
    return true;
}
} // namespace quendle::tools
