#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class QuendleAudioProcessor;

/** The plug-in window. */
class QuendleAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit QuendleAudioProcessorEditor (QuendleAudioProcessor& owner);
    ~QuendleAudioProcessorEditor() override = default;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuendleAudioProcessorEditor)
};
