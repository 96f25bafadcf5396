#include "processor/ParameterIds.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
namespace ids = quendle::ids;

void pumpFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Noise with the occasional huge sample, so the audio thread meets every guard on the way. */
void fillBlock (juce::AudioBuffer<float>& block, juce::Random& random)
{
    for (int ch = 0; ch < block.getNumChannels(); ++ch)
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (ch, i, random.nextInt (5000) == 0 ? 1.0e20f : random.nextFloat() - 0.5f);
}

/** What a host's automation and project handling do on a thread of its own. */
void writeLikeAHost (QuendleAudioProcessor& processor, const std::atomic<bool>& stop, int seed)
{
    juce::Random random (seed);
    const auto& params = processor.getParameters();
    std::vector<juce::MemoryBlock> saved;
    auto* hq = processor.apvts.getParameter (ids::hq);

    for (int step = 0; ! stop.load(); ++step)
    {
        params[random.nextInt (params.size())]->setValueNotifyingHost (random.nextFloat());
        if (step % 7 == 0)
            hq->setValueNotifyingHost (hq->getValue() > 0.5f ? 0.0f : 1.0f);
        if (step % 50 == 0)
            processor.getStateInformation (saved.emplace_back());
        if (step % 50 == 25 && ! saved.empty())
        {
            const auto& state = saved[(size_t) random.nextInt ((int) saved.size())];
            processor.setStateInformation (state.getData(), (int) state.getSize());
        }
        std::this_thread::yield();
    }
}

TEST (ProcessorStress, AudioStaysFiniteAndTheReportedLatencyEndsMatchingHqUnderConcurrentWrites)
{
    QuendleAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> stopAudio { false }, allFinite { true };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&] {
        juce::Random random (3);
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        while (! stopAudio.load())
        {
            fillBlock (block, random);
            processor.processBlock (block, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    if (! std::isfinite (block.getSample (ch, i)))
                        allFinite.store (false);
            blocks.fetch_add (1);
        }
    });

    // Rounds of writes, each followed by a quiet moment in which the audio thread meets the final
    // "HQ" and the message thread reports it; every quiet moment must end with the truth.
    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE (round);
        std::atomic<bool> stopWriter { false };
        std::thread writer ([&] { writeLikeAHost (processor, stopWriter, round); });
        pumpFor (150);
        stopWriter.store (true);
        writer.join();

        const int blocksAtStop = blocks.load();
        while (blocks.load() < blocksAtStop + 4)
            pumpFor (2);
        pumpFor (20);

        const bool hqOn = processor.apvts.getRawParameterValue (ids::hq)->load() > 0.5f;
        EXPECT_EQ (processor.getLatencySamples(), hqOn ? 49 : 0);
    }

    stopAudio.store (true);
    audio.join();
    EXPECT_TRUE (allFinite.load());
    EXPECT_GT (blocks.load(), 100);
}
} // namespace
