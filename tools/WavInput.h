#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace quendle::tools
{
/** What a WAV file's header says, checked against the file's real size. */
struct WavLayout
{
    int numChannels = 0;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    juce::int64 dataStart = 0;
    juce::int64 claimedFrames = 0;   // what the header promises
    juce::int64 availableFrames = 0; // what the file holds: never more than claimed
};

/** Reads the header of a WAV file without trusting its sizes. On failure, error says why in words
    a user can act on: no such file, not readable, not a WAV file, header cut short, sample format
    not read, too many channels. */
bool inspectWav (const juce::File& file, WavLayout& layout, juce::String& error);

/** A mono or stereo WAV read front to back, block by block, through the framework's reader,
    stopping where the file ends whatever its header claims. */
class WavInput
{
public:
    static std::unique_ptr<WavInput> open (const juce::File& file, juce::String& error);

    const WavLayout& layout() const { return wavLayout; }

    /** Reads the next numFrames frames (at most what remains) into the buffer's first channels. */
    bool readNext (juce::AudioBuffer<float>& buffer, int numFrames);

private:
    WavInput (const WavLayout& layout, std::unique_ptr<juce::AudioFormatReader> reader);

    WavLayout wavLayout;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE (WavInput)
};
} // namespace quendle::tools
