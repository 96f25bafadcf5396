#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vantomere
{
/** Mono to mono, mono to stereo and stereo to stereo on the main buses; nothing else. */
bool isStandardLayoutSupported (const juce::AudioProcessor::BusesLayout& layouts);
} // namespace vantomere
