#pragma once

#include "FloatWavWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace quendle::tools
{
/** Reads a whole WAV file; false when it cannot be read. */
inline bool readWav (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return false;
    sampleRate = reader->sampleRate;
    buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    return reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
}

/** Writes 32-bit IEEE float samples, so a render survives the file exactly; what stood at the path
    is replaced only once the new file is complete. */
inline bool writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    std::string error;
    auto replacement = ReplacementFile::create (file.getFullPathName().toStdString(), error);
    if (replacement == nullptr)
        return false;
    FloatWavWriter writer (*replacement, buffer.getNumChannels(), sampleRate);
    return writer.write (buffer, 0, buffer.getNumSamples()) && writer.finish();
}
} // namespace quendle::tools
