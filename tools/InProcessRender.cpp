#include "InProcessRender.h"

#include "processor/PluginProcessor.h"

namespace quendle::tools
{
InProcessRender renderInProcess (const std::vector<std::pair<juce::String, float>>& settings,
                                 const juce::AudioBuffer<float>& input, double sampleRate, int blockSize)
{
    InProcessRender result;
    QuendleAudioProcessor processor;

    if (input.getNumChannels() == 1)
    {
        auto layout = processor.getBusesLayout();
        layout.getChannelSet (true, 0) = juce::AudioChannelSet::mono();
        if (! processor.setBusesLayout (layout))
        {
            result.error = "mono input refused";
            return result;
        }
    }

    for (const auto& [id, value] : settings)
    {
        auto* parameter = processor.apvts.getParameter (id);
        if (parameter == nullptr)
        {
            result.error = "no parameter " + id;
            return result;
        }
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    result.output.setSize (2, input.getNumSamples());
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin (blockSize, input.getNumSamples() - start);
        block.setSize (2, n, false, false, true);
        block.clear();
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            block.copyFrom (ch, 0, input, ch, start, n);

        processor.processBlock (block, midi);

        for (int ch = 0; ch < 2; ++ch)
            result.output.copyFrom (ch, start, block, ch, 0, n);
        for (size_t b = 0; b < 4; ++b)
        {
            result.lastGrDb[b] = processor.grDb[b].load();
            result.maxGrDb[b] = juce::jmax (result.maxGrDb[b], result.lastGrDb[b]);
        }
    }

    processor.releaseResources();
    return result;
}
} // namespace quendle::tools
