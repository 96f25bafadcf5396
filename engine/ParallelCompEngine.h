#pragma once

#include "engine/ChannelComp.h"
#include "engine/ColorStage.h"
#include "engine/FetComp.h"
#include "engine/LinearSmoother.h"
#include "engine/MuComp.h"
#include "engine/SampleDelay.h"
#include "engine/VcaComp.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace quendle
{
/** Make-up gain in dB per branch (VCA, MU, FET, CHNL) at drive 0, 1, ..., 10. */
extern const float kMakeupLut[4][11];

/** The signal path: a dry path and four compressor branches with colour stages, summed with
    smoothed gains, an output trim and an "In" crossfade to the unprocessed input. Processes a host
    block in place; all memory is taken in prepare(). Branch -1 is the dry path, 0..3 VCA, MU, FET,
    CHNL. */
class ParallelCompEngine
{
public:
    using Smoother = LinearSmoother;
    using Delay = SampleDelay;

    ParallelCompEngine();
    ~ParallelCompEngine() = default;

    /** The only operation that allocates. */
    void prepare (double newSampleRate, int samplesPerBlock);
    /** Clears signal state; keeps smoothers, solos and "HQ". Never allocates. */
    void reset() noexcept;

    void setScHpfHz (float hz) noexcept;
    void setHq (bool on) noexcept;
    void setBranchLevelDb (int branch, float levelDb) noexcept;
    void setBranchDrive (int branch, float drive) noexcept;
    float makeupGainForDrive (int branch, float drive) const noexcept;
    void setBranchSolo (int branch, bool on) noexcept;
    void updateSoloTargets() noexcept;
    void setBranchMute (int branch, bool on) noexcept;
    void snapParameters() noexcept;

    void process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void processChunk (juce::AudioBuffer<float>& chunk, int numSamples) noexcept;

    /** The passes of processChunk that are not a model or a colour stage, public so that each can
        be timed alone. */
    void trimInput (const float* left, const float* right, int n) noexcept;
    void runDelays (int n) noexcept;
    void mix (juce::AudioBuffer<float>& chunk, int n, bool stereo) noexcept;

    /** The gains of the five paths, the output trim and "In" for one sample of the mix. */
    struct MixGains
    {
        float dry;
        float branch[4];
        float out;
        float engage;
    };

    /** Oversampler latency once prepared, whether or not "HQ" is on. */
    int getHqLatencySamples() const noexcept { return prepared ? colorStages[0].osL.latency : 0; }

    double sampleRate = 44100.0;
    int maxBlock = 512;
    bool prepared = false;
    bool hq = false;

    VcaComp vca;
    MuComp mu;
    FetComp fet;
    ChannelComp chnl;
    std::array<CompModel*, 4> models;
    std::array<ColorStage, 4> colorStages;

    std::vector<float> rawL, rawR;
    std::vector<float> trimL, trimR;
    std::vector<float> dryL, dryR;
    std::vector<float> rawDelayedL, rawDelayedR;
    std::array<std::vector<float>, 4> branchL, branchR;

    Delay dryDelayL { 256 }, dryDelayR { 256 }, rawDelayL { 256 }, rawDelayR { 256 };

    Smoother inGain { 1.0f };
    Smoother outGain { 1.0f };
    Smoother engage { 1.0f };
    Smoother dryLevel { 1.0f };
    Smoother drySoloGate { 1.0f };
    Smoother dryMuteGate { 1.0f };
    std::array<Smoother, 4> level;
    std::array<Smoother, 4> soloGate;
    std::array<Smoother, 4> makeup;
    std::array<Smoother, 4> muteGate { Smoother { 1.0f }, Smoother { 1.0f }, Smoother { 1.0f }, Smoother { 1.0f } };
    std::array<bool, 4> solo {};

    float inLevelDb = -100.0f;
    float outLevelDb = -100.0f;
    float inPeak = 0.0f;
    float outPeak = 0.0f;

private:
    void clearSignalState() noexcept;
    void applyDelay() noexcept;
    std::array<Delay*, 4> delayLines() noexcept { return { &dryDelayL, &dryDelayR, &rawDelayL, &rawDelayR }; }
    template <typename Fn> void forEachSmoother (Fn&& fn);
    /** Steps the 21 smoothers of the mix once, in the order the mix has always stepped them. */
    MixGains nextMixGains() noexcept;
    bool mixRamps() const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParallelCompEngine)
};
} // namespace quendle
