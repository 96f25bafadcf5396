/*
 * Google Test helpers that compare float sample runs, vectors and JUCE audio buffers and return an
 * AssertionResult, so a failing EXPECT_TRUE prints the first differing sample index with both
 * values at nine decimal places. The vector and buffer forms check sizes or channel counts first
 * and then hand off to the pointer forms, which read numSamples floats from each pointer
 * unchecked. Plain equality uses ==, so 0 and -0 match and a NaN never does. samplesBitIdentical
 * compares raw bytes instead, and bitsOf and floatOf move between a float and its pattern through
 * memcpy.
 */
#pragma once

#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quendle::testing
{
/** Sample-for-sample equality (0 and -0 count as equal); names the first sample that differs. */
inline ::testing::AssertionResult samplesIdentical (const float* expected, const float* actual, int numSamples)
{
    // The negated == makes NaN fail: with NaN on either side == is false, so a NaN sample never
    // matches, not even a NaN expected value.
    for (int i = 0; i < numSamples; ++i)
        if (! (expected[i] == actual[i]))
            return ::testing::AssertionFailure()
                   << "sample " << i << ": expected " << juce::String (expected[i], 9)
                   << ", got " << juce::String (actual[i], 9);
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult samplesIdentical (const std::vector<float>& expected,
                                                    const std::vector<float>& actual)
{
    // Comparing lengths first keeps the pointer form from reading past the end of the shorter
    // vector.
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << "lengths differ: " << expected.size() << " and " << actual.size();
    return samplesIdentical (expected.data(), actual.data(), static_cast<int> (expected.size()));
}

inline ::testing::AssertionResult channelsIdentical (const juce::AudioBuffer<float>& expected, int expectedChannel,
                                                     const juce::AudioBuffer<float>& actual, int actualChannel)
{
    // Only lengths are compared; the channel indices go to getReadPointer unchecked, so each must
    // exist in its own buffer.
    if (expected.getNumSamples() != actual.getNumSamples())
        return ::testing::AssertionFailure() << "lengths differ";
    return samplesIdentical (expected.getReadPointer (expectedChannel), actual.getReadPointer (actualChannel),
                             expected.getNumSamples());
}

/** Every channel of both buffers equal sample for sample. */
inline ::testing::AssertionResult buffersIdentical (const juce::AudioBuffer<float>& expected,
                                                    const juce::AudioBuffer<float>& actual)
{
    // Comparing channel counts first guarantees that every index the loop visits exists in both
    // buffers.
    if (expected.getNumChannels() != actual.getNumChannels())
        return ::testing::AssertionFailure() << "channel counts differ";
    // Stops at the first channel that differs and appends its index to the message from
    // channelsIdentical, e.g. "sample 12: expected 0.5, got 0.25 (channel 1)".
    for (int ch = 0; ch < expected.getNumChannels(); ++ch)
        if (auto result = channelsIdentical (expected, ch, actual, ch); ! result)
            return result << " (channel " << ch << ")";
    return ::testing::AssertionSuccess();
}

/** |expected - actual| <= tolerance for every sample. */
inline ::testing::AssertionResult samplesNear (const float* expected, const float* actual, int numSamples,
                                               float tolerance)
{
    // Written as !(diff <= tolerance) so that a NaN difference fails. E.g. expected 1.0, actual
    // 1.0004 and tolerance 0.001 passes; a NaN in either sample fails.
    for (int i = 0; i < numSamples; ++i)
        if (! (std::abs (expected[i] - actual[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "sample " << i << ": expected " << juce::String (expected[i], 9)
                   << ", got " << juce::String (actual[i], 9) << " (tolerance " << tolerance << ")";
    return ::testing::AssertionSuccess();
}

/** A float's bit pattern and back, for tests that walk or compare bit patterns. */
inline std::uint32_t bitsOf (float x)
{
    // memcpy copies the four bytes without reading float storage through an integer type. E.g.
    // bitsOf(0.0f) is 0 while bitsOf(-0.0f) is 0x80000000.
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

inline float floatOf (std::uint32_t bits)
{
    float x;
    // The inverse of bitsOf: floatOf(bitsOf(x)) has the same bit pattern as x.
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

/** The same bit pattern sample for sample: unlike samplesIdentical, 0 and -0 differ. */
inline ::testing::AssertionResult samplesBitIdentical (const float* expected, const float* actual, int numSamples)
{
    // memcmp on each four-byte sample reverses both special cases of samplesIdentical: -0 and 0
    // differ, and two NaNs with the same pattern match.
    for (int i = 0; i < numSamples; ++i)
        if (std::memcmp (expected + i, actual + i, sizeof (float)) != 0)
            return ::testing::AssertionFailure()
                   << "sample " << i << ": expected " << juce::String (expected[i], 9)
                   << ", got " << juce::String (actual[i], 9);
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult allSamplesEqual (const float* data, int numSamples, float value)
{
    // Same rule as samplesIdentical: a NaN value fails on the first sample, and a numSamples of
    // zero succeeds because the loop never runs.
    for (int i = 0; i < numSamples; ++i)
        if (! (data[i] == value))
            return ::testing::AssertionFailure()
                   << "sample " << i << " is " << juce::String (data[i], 9) << ", expected "
                   << juce::String (value, 9);
    return ::testing::AssertionSuccess();
}
} // namespace quendle::testing
