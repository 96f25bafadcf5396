#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace quendle::testing
{
/** The sample magnitude whose detector level reads levelDb (the detectors measure relative to
    -18 dBFS). */
inline float amplitudeForDetectorDb (double levelDb)
{
    return static_cast<float> (std::pow (10.0, (levelDb - 18.0) / 20.0));
}

inline std::vector<float> makeConstant (int numSamples, float value)
{
    return std::vector<float> ((size_t) numSamples, value);
}

inline std::vector<float> makeSine (int numSamples, double sampleRate, double hz, float amplitude)
{
    std::vector<float> out ((size_t) numSamples);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * hz
                                                           * static_cast<double> (i) / sampleRate));
    return out;
}

/** Seeded white noise, the same for the same seed. */
inline std::vector<float> makeNoise (int numSamples, float amplitude, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<float> out ((size_t) numSamples);
    for (auto& s : out)
        s = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return out;
}

/** Programme-like material: a low note, a few harmonics, a slow swell and some noise, loud enough
    for every compressor to work. Different seeds give different channels. */
inline std::vector<float> makeProgramme (int numSamples, double sampleRate, juce::int64 seed)
{
    auto noise = makeNoise (numSamples, 0.05f, seed);
    const double base = 90.0 + 7.0 * static_cast<double> (seed % 5);
    std::vector<float> out ((size_t) numSamples);
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double t = static_cast<double> (i) / sampleRate;
        const double swell = 0.35 + 0.3 * std::sin (juce::MathConstants<double>::twoPi * 3.0 * t);
        double tone = 0.0;
        for (int h = 1; h <= 4; ++h)
            tone += std::sin (juce::MathConstants<double>::twoPi * base * h * t) / h;
        out[i] = static_cast<float> (swell * tone * 0.6) + noise[i];
    }
    return out;
}

/** A buffer holding the given channels (all of the same length). */
inline juce::AudioBuffer<float> makeBuffer (std::initializer_list<std::vector<float>> channels)
{
    const int numChannels = static_cast<int> (channels.size());
    const int numSamples = numChannels > 0 ? static_cast<int> (channels.begin()->size()) : 0;
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    int ch = 0;
    for (const auto& data : channels)
        buffer.copyFrom (ch++, 0, data.data(), numSamples);
    return buffer;
}

/** Samples [start, start + numSamples) of a buffer as a new buffer. */
inline juce::AudioBuffer<float> sliceOf (const juce::AudioBuffer<float>& source, int start, int numSamples)
{
    juce::AudioBuffer<float> slice (source.getNumChannels(), numSamples);
    for (int ch = 0; ch < source.getNumChannels(); ++ch)
        slice.copyFrom (ch, 0, source, ch, start, numSamples);
    return slice;
}

inline std::vector<float> channelOf (const juce::AudioBuffer<float>& buffer, int channel)
{
    const auto* data = buffer.getReadPointer (channel);
    return std::vector<float> (data, data + buffer.getNumSamples());
}
} // namespace quendle::testing
