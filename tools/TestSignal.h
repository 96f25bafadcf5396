#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quendle::host
{
/** A stereo drum-and-chord groove at 120 bpm: kick, snare, hats, bass and chord stabs, each a decaying
    burst, peaking at -3 dBFS. The same arguments always give the same samples. */
juce::AudioBuffer<float> makeTestMix (double sampleRate, double seconds);
} // namespace quendle::host
