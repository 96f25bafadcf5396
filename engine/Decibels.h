#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quendle
{
/** 10^(dB/20) in single precision, with silence at or below -100 dB (the framework's rule). */
inline float dbToGain (float db) noexcept
{
    return juce::Decibels::decibelsToGain (db);
}
} // namespace quendle
