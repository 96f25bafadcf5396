#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace quendle
{
/** One-channel 2x oversampling with the framework's maximum-quality half-band equiripple FIR pair:
    the same filter design and the same arithmetic, sample for sample, as
    juce::dsp::Oversampling<float> (1 channel, one 2x stage, filterHalfBandFIREquiripple, maximum
    quality, no integer latency). The framework's version shifts its whole filter state and sums one
    output at a time; this one keeps a linear history and sums many outputs side by side in the
    same order, so the results are bit-identical and the filters vectorise. */
class HalfBandOversampling
{
public:
    HalfBandOversampling();

    /** Allocates for blocks of up to maxSamples base-rate samples and clears the state. */
    void initProcessing (size_t maxSamples);
    void reset() noexcept;

    /** Samples of room the histories keep past a block, for the outputs a kernel sums side by side
        beyond the block's end. */
    static constexpr int kMaxLanes = 64;

    /** In base-rate samples: a quarter of the sum of the two filter orders. */
    float getLatencyInSamples() const noexcept;

    /** Returns the 2x block, valid until the next call. */
    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept;
    /** Filters the 2x block from the last processSamplesUp back into output. */
    void processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept;

    /** Up, phaseFn (samples, count) on the even and then the odd 2x samples, and down into data
        again: the same samples as processSamplesUp, a map of each 2x sample on its own, and
        processSamplesDown, without interleaving the phases the filters keep apart. With an
        outputGain, each result is then multiplied by it, as a pass of its own would. */
    template <typename PhaseFn>
    void processPhasesInPlace (float* data, int numSamples, PhaseFn&& phaseFn,
                               std::optional<float> outputGain = {}) noexcept
    {
        const int n = std::min (numSamples, (int) maxBlock);
        if (n <= 0)
            return;
        upPhases (data, n);
        phaseFn (evenPhase(), (size_t) n);
        phaseFn (oddPhase(), (size_t) n);
        downPhases (data, n, outputGain);
    }

private:
    /** The symmetric half of a half-band filter, as (history lag, history lag, coefficient) terms. */
    struct Kernel
    {
        std::vector<int> lagA, lagB;
        std::vector<float> coef;
        int order = 0;
        int maxLag = 0;
        float centre = 0.0f;

        void design (float transitionWidth, float stopbandDb);
        /** out[i] = sum over the terms, for i in [0, n); h[-maxLag .. n + kMaxLanes - 1]
            readable. In the kernel width chosen for the process. */
        void convolve (const float* h, int n, float* out) const noexcept;
    };

    /** The 2x samples of n inputs, as the down filter's phase histories take them. */
    void upPhases (const float* x, int n) noexcept;
    /** Filters n samples of each phase into y, times outputGain if given, and keeps the histories' tails. */
    void downPhases (float* y, int n, std::optional<float> outputGain) noexcept;
    float* evenPhase() noexcept { return evenHistory.data() + down.maxLag; }
    float* oddPhase() noexcept { return oddHistory.data() + downOddDelay; }

    Kernel up, down;
    int upCentreLag = 0;   // the odd output of the upsampler reads this far back; -1: always 0
    int downOddDelay = 0;  // the downsampler's odd branch is a pure delay of this many samples
    size_t maxBlock = 0;

    std::vector<float> upHistory;   // 2x the input, newest last
    std::vector<float> evenHistory; // even oversampled samples
    std::vector<float> oddHistory;  // odd oversampled samples
    std::vector<float> oversampled;
    float* upChannel[1] {};
    size_t lastUpSamples = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalfBandOversampling)
};
} // namespace quendle
