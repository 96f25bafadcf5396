#include "TestSignal.h"

#include <cmath>

namespace quendle::host
{
namespace
{
constexpr double beatSeconds = 0.5; // 120 bpm
constexpr double twoPi = 6.283185307179586;
constexpr float targetPeak = 0.7079458f; // -3 dBFS

/** Adds a decaying event at a start time; the voice gives the sample at time t after the start. */
template <typename Voice>
void addEvent (juce::AudioBuffer<float>& mix, double sampleRate, double startSeconds, double lengthSeconds,
               float gainLeft, float gainRight, Voice&& voice)
{
    const int first = (int) std::lround (startSeconds * sampleRate);
    const int count = (int) std::lround (lengthSeconds * sampleRate);

    for (int i = 0; i < count && first + i < mix.getNumSamples(); ++i)
    {
        const float s = voice ((double) i / sampleRate);
        mix.addSample (0, first + i, gainLeft * s);
        mix.addSample (1, first + i, gainRight * s);
    }
}

float decay (double t, double tau) { return (float) std::exp (-t / tau); }
} // namespace

juce::AudioBuffer<float> makeTestMix (double sampleRate, double seconds)
{
    const int numSamples = (int) std::lround (seconds * sampleRate);
    juce::AudioBuffer<float> mix (2, numSamples);
    mix.clear();

    juce::Random random (0x51d1);
    const int beats = (int) std::ceil (seconds / beatSeconds);

    for (int beat = 0; beat < beats; ++beat)
    {
        const double t0 = beat * beatSeconds;

        // Kick: a sine falling from 150 Hz to 50 Hz.
        addEvent (mix, sampleRate, t0, 0.45, 0.8f, 0.8f, [phase = 0.0, sampleRate] (double t) mutable
        {
            phase += twoPi * (50.0 + 100.0 * std::exp (-t / 0.03)) / sampleRate;
            return decay (t, 0.12) * (float) std::sin (phase);
        });

        // Bass on the off-beat: A1 with its second harmonic.
        addEvent (mix, sampleRate, t0 + 0.25, 0.25, 0.35f, 0.35f, [] (double t)
        {
            const double w = twoPi * 55.0 * t;
            return decay (t, 0.15) * (float) (std::sin (w) + 0.3 * std::sin (2.0 * w));
        });

        // Snare on beats 2 and 4: noise and a 190 Hz body, a little right of centre.
        if (beat % 2 == 1)
        {
            addEvent (mix, sampleRate, t0, 0.35, 0.42f, 0.5f, [&random] (double t)
            {
                const float noise = random.nextFloat() * 2.0f - 1.0f;
                return decay (t, 0.07) * noise + 0.6f * decay (t, 0.05) * (float) std::sin (twoPi * 190.0 * t);
            });
        }

        // Hats on every eighth, alternating sides; the difference of two noise samples tilts them bright.
        for (int half = 0; half < 2; ++half)
        {
            addEvent (mix, sampleRate, t0 + half * beatSeconds * 0.5, 0.08,
                      half == 0 ? 0.12f : 0.06f, half == 0 ? 0.06f : 0.12f,
                      [&random, previous = 0.0f] (double t) mutable
            {
                const float noise = random.nextFloat() * 2.0f - 1.0f;
                const float bright = noise - previous;
                previous = noise;
                return decay (t, 0.015) * bright;
            });
        }

        // A minor chord stab on every other beat, left of centre.
        if (beat % 2 == 0)
        {
            addEvent (mix, sampleRate, t0 + 0.125, 0.9, 0.22f, 0.12f, [] (double t)
            {
                float s = 0.0f;
                for (const double f : { 220.0, 261.63, 329.63 })
                    s += (float) (std::sin (twoPi * f * t) + 0.3 * std::sin (twoPi * 2.0 * f * t));
                return decay (t, 0.35) * s;
            });
        }
    }

    float peak = 0.0f;
    for (int ch = 0; ch < mix.getNumChannels(); ++ch)
        peak = juce::jmax (peak, mix.getMagnitude (ch, 0, numSamples));
    if (peak > 0.0f)
        mix.applyGain (targetPeak / peak);

    return mix;
}
} // namespace quendle::host
