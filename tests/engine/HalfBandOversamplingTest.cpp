#include "engine/HalfBandOversampling.h"

#include "tests/engine/EveryKernelWidth.h"

#include <gtest/gtest.h>

namespace
{
// The framework's own oversampler in the configuration ours reproduces.
std::unique_ptr<juce::dsp::Oversampling<float>> makeReference (size_t maxBlock)
{
    auto reference = std::make_unique<juce::dsp::Oversampling<float>> (
        1, 1, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, false);
    reference->initProcessing (maxBlock);
    return reference;
}

// Runs one block through up, a non-linear map of the 2x samples, and down; returns the result.
template <typename Oversampler>
std::vector<float> roundTrip (Oversampler& os, std::vector<float> block, std::vector<float>* up = nullptr)
{
    float* channels[] = { block.data() };
    juce::dsp::AudioBlock<float> audio (channels, 1, block.size());
    auto upBlock = os.processSamplesUp (audio);
    auto* upData = upBlock.getChannelPointer (0);
    if (up != nullptr)
        up->assign (upData, upData + upBlock.getNumSamples());
    for (size_t i = 0; i < upBlock.getNumSamples(); ++i)
        upData[i] = std::tanh (3.0f * upData[i]);
    os.processSamplesDown (audio);
    return block;
}

// Ours in the kernel under test beside the framework's, both for blocks of up to 300 samples.
class HalfBandOversamplingKernels : public quendle::testing::EveryKernelWidth
{
protected:
    static constexpr size_t maxBlock = 300;

    void SetUp() override
    {
        EveryKernelWidth::SetUp();
        ours.initProcessing (maxBlock);
    }

    std::unique_ptr<juce::dsp::Oversampling<float>> reference = makeReference (maxBlock);
    quendle::HalfBandOversampling ours;
};

TEST_P (HalfBandOversamplingKernels, isBitIdenticalToTheFrameworksOversampler)
{
    EXPECT_EQ (ours.getLatencyInSamples(), reference->getLatencyInSamples());

    juce::Random random (3);
    // Block lengths that cross the groups of 8, 16, 32 and 64 outputs in every way, including 0 and the maximum.
    const size_t lengths[] = { 1, 7, 8, 9, 300, 0, 64, 13, 255, 2, 31, 32, 33, 16, 17, 63, 65, 127, 128, 129 };
    for (int pass = 0; pass < 3; ++pass)
    {
        for (auto length : lengths)
        {
            std::vector<float> block (length);
            for (auto& s : block)
                s = 1.5f * (2.0f * random.nextFloat() - 1.0f);

            std::vector<float> upOurs, upReference;
            const auto expected = roundTrip (*reference, block, &upReference);
            const auto actual = roundTrip (ours, block, &upOurs);
            ASSERT_EQ (upOurs, upReference) << "upsampled, pass " << pass << ", length " << length;
            ASSERT_EQ (actual, expected) << "pass " << pass << ", length " << length;
        }

        // Both must come back from a reset to the same silence.
        reference->reset();
        ours.reset();
    }
}

TEST_P (HalfBandOversamplingKernels, PhasesInPlaceGiveTheFrameworksRoundTripSampleForSample)
{
    juce::Random random (5);
    // Past the maximum too: the phase path then filters only maxBlock samples, as the up path does.
    const size_t lengths[] = { 1, 300, 7, 0, 64, 129, 33, 2, 255, 320 };
    // The second pass asks for an output gain, to be applied as a pass of its own would.
    const std::optional<float> gains[] = { {}, 0.7f };
    for (int pass = 0; pass < 2; ++pass)
    {
        for (auto length : lengths)
        {
            std::vector<float> block (length);
            for (auto& s : block)
                s = 1.5f * (2.0f * random.nextFloat() - 1.0f);

            auto expected = block, actual = block;
            expected.resize (std::min (length, maxBlock));
            expected = roundTrip (*reference, expected);
            if (gains[pass].has_value())
                for (auto& x : expected)
                    x *= *gains[pass];
            std::copy (expected.begin(), expected.end(), block.begin());
            int calls = 0;
            ours.processPhasesInPlace (actual.data(), (int) actual.size(), [&calls] (float* phase, size_t n)
            {
                ++calls;
                for (size_t i = 0; i < n; ++i)
                    phase[i] = std::tanh (3.0f * phase[i]);
            }, gains[pass]);
            ASSERT_EQ (actual, block) << "pass " << pass << ", length " << length;
            EXPECT_EQ (calls, length == 0 ? 0 : 2) << "an even and an odd phase";
        }
        reference->reset();
        ours.reset();
    }
}

TEST_P (HalfBandOversamplingKernels, FullBlocksOfEveryPreparedSizeMatchTheFrameworksOversampler)
{
    // A full block reads the histories furthest past its end; at 513 the last group of outputs
    // summed side by side holds a single sample the block needs.
    for (size_t prepared : { 1u, 5u, 8u, 33u, 64u, 300u, 511u, 512u, 513u, 1000u })
    {
        SCOPED_TRACE (prepared);
        auto framework = makeReference (prepared);
        quendle::HalfBandOversampling filters;
        filters.initProcessing (prepared);
        juce::Random random ((juce::int64) prepared);
        for (int pass = 0; pass < 3; ++pass)
        {
            std::vector<float> block (prepared);
            for (auto& s : block)
                s = 1.5f * (2.0f * random.nextFloat() - 1.0f);
            ASSERT_EQ (roundTrip (filters, block), roundTrip (*framework, block)) << "block " << pass;
        }
    }
}

QUENDLE_FOR_EVERY_KERNEL_WIDTH (HalfBandOversamplingKernels);

TEST (HalfBandOversampling, latencyIsFortyNineSamplesHere)
{
    quendle::HalfBandOversampling ours;
    ours.initProcessing (64);
    EXPECT_EQ (juce::roundToInt (ours.getLatencyInSamples()), 49);
}
} // namespace
