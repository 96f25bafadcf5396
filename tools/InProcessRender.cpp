/*
 * Runs the plug-in's processor directly and reads its gain-reduction meters after each block.
 * InProcessProcessor owns the processor: parameters are set by ID, prepare fixes the input layout
 * and sizes, and each process call runs one block, copies the four grDb readings into lastDb and
 * raises maxDb where a reading is higher. renderInProcess applies every setting before prepare. It
 * then hands renderAligned the reported latency and three callbacks: one reads input at a running
 * position, one processes a block in place, and one appends output at a running position.
 */
#include "InProcessRender.h"
#include "AlignedRender.h"

#include "processor/PluginProcessor.h"

namespace quendle::tools
{
InProcessProcessor::InProcessProcessor() : processor (std::make_unique<QuendleAudioProcessor>()) {}

InProcessProcessor::~InProcessProcessor()
{
    processor->releaseResources();
}

bool InProcessProcessor::setInOwnUnits (const juce::String& id, float value)
{
    auto* parameter = processor->apvts.getParameter (id);
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    return parameter != nullptr;
}

bool InProcessProcessor::setNormalised (const juce::String& id, float value)
{
    auto* parameter = processor->apvts.getParameter (id);
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (value);
    return parameter != nullptr;
}

juce::String InProcessProcessor::prepare (int inputChannels, double sampleRate, int blockSize)
{
    // A stereo input keeps the default layout; only a mono input changes the main input bus, and
    // the output bus is left as it is.
    if (inputChannels == 1)
    {
        auto layout = processor->getBusesLayout();
        layout.getChannelSet (true, 0) = juce::AudioChannelSet::mono();
        if (! processor->setBusesLayout (layout))
            return "mono input refused";
    }

    processor->setNonRealtime (true);
    // The rate and size are recorded before prepareToPlay, and copyScratch is sized here, so
    // processCopy must not run before prepare or with more than blockSize frames.
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    copyScratch.setSize (2, blockSize);
    return {};
}

int InProcessProcessor::latencySamples() const
{
    return processor->getLatencySamples();
}

bool InProcessProcessor::process (juce::AudioBuffer<float>& block)
{
    juce::MidiBuffer midi;
    processor->processBlock (block, midi);

    // maxDb starts at zero, so a meter that only ever reads below zero keeps a largest of 0.
    for (size_t b = 0; b < lastDb.size(); ++b)
    {
        lastDb[b] = processor->grDb[b].load();
        maxDb[b] = juce::jmax (maxDb[b], lastDb[b]);
    }
    return true;
}

void InProcessProcessor::processCopy (const juce::AudioBuffer<float>& input, int n)
{
    // This wraps copyScratch's memory without allocating, so the caller's input is left untouched;
    // the clear leaves channel 1 silent for a mono input.
    juce::AudioBuffer<float> block (copyScratch.getArrayOfWritePointers(), 2, n);
    block.clear();
    for (int ch = 0; ch < juce::jmin (2, input.getNumChannels()); ++ch)
        block.copyFrom (ch, 0, input, ch, 0, n);
    process (block);
}

InProcessRender renderInProcess (const std::vector<std::pair<juce::String, float>>& settings,
                                 const juce::AudioBuffer<float>& input, double sampleRate, int blockSize)
{
    InProcessRender result;
    InProcessProcessor processor;

    // The first unknown ID stops the render with an error before prepare, so nothing is processed.
    for (const auto& [id, value] : settings)
    {
        if (! processor.setInOwnUnits (id, value))
        {
            result.error = "no parameter " + id;
            return result;
        }
    }

    result.error = processor.prepare (input.getNumChannels(), sampleRate, blockSize);
    if (result.error.isNotEmpty())
        return result;

    result.output.setSize (2, input.getNumSamples());
    juce::AudioBuffer<float> scratch (2, blockSize);
    int read = 0, written = 0;

    renderAligned (
        input.getNumSamples(), processor.latencySamples(), scratch,
        [&] (juce::AudioBuffer<float>& block, int n)
        {
            for (int ch = 0; ch < input.getNumChannels(); ++ch)
                block.copyFrom (ch, 0, input, ch, read, n);
            read += n;
            return true;
        },
        [&] (juce::AudioBuffer<float>& block) { return processor.process (block); },
        [&] (const juce::AudioBuffer<float>& block, int first, int n)
        {
            for (int ch = 0; ch < 2; ++ch)
                result.output.copyFrom (ch, written, block, ch, first, n);
            written += n;
            return true;
        });

    result.lastGrDb = processor.lastGrDb();
    result.maxGrDb = processor.maxGrDb();
    return result;
}
} // namespace quendle::tools
