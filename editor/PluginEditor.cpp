#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"

QuendleAudioProcessorEditor::QuendleAudioProcessorEditor (QuendleAudioProcessor& processor)
    : juce::AudioProcessorEditor (processor)
{
    setSize (620, 390);
}

void QuendleAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xfff3ecdc));
}
