#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"

QuendleAudioProcessorEditor::QuendleAudioProcessorEditor (QuendleAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner)
{
    setSize (620, 390);
}

void QuendleAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xfff3ecdc));
}
