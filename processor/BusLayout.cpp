/*
 * Accepts a layout only when the main input and output are each mono or stereo and the input does
 * not have more channels than the output. Of the four mono/stereo pairs, only stereo in with mono
 * out is refused.
 */
#include "processor/BusLayout.h"

namespace vantomere
{
bool isStandardLayoutSupported (const juce::AudioProcessor::BusesLayout& layouts)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    if (out != mono && out != stereo)
        return false;
    if (in != mono && in != stereo)
        return false;
    return ! (in == stereo && out == mono);
}
} // namespace vantomere
