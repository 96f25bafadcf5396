#include "engine/ParallelCompEngine.h"

#include "engine/Decibels.h"
#include "engine/Lanes.h"
#include "engine/AllModels.h"

#include <cmath>

namespace quendle
{
const float kMakeupLut[4][11] = {
    { 3.33f, 0.95f, -1.15f, -2.03f, -2.78f, -3.50f, -4.17f, -4.83f, -5.45f, -6.06f, -6.65f }, // VCA
    { 3.71f, 2.50f, 1.52f, 0.68f, -0.09f, -0.80f, -1.47f, -2.10f, -2.71f, -3.28f, -3.83f },   // MU
    { 2.25f, 1.42f, 0.73f, 0.08f, -0.56f, -1.20f, -1.82f, -2.44f, -3.04f, -3.64f, -4.22f },   // FET
    { 4.89f, 3.11f, 1.52f, 0.15f, -1.06f, -2.18f, -3.23f, -4.22f, -5.17f, -6.08f, -6.95f },   // CHNL
};

namespace
{
constexpr double kRampSeconds = 0.01;

// The chunk view refers to the caller's channels; below this count the framework keeps the pointer
// table inside the buffer object instead of allocating it. Only the first two channels are processed.
constexpr int kMaxViewChannels = 16;

// The guards and peaks below go over whole buffers in lanes rather than testing or comparing one
// sample after another: a pass of independent steps instead of a chain of dependent ones.
using GuardLanes = lanes::FloatLanes<4>;
using GuardMasks = lanes::UIntLanes<4>;

// All ones in the lanes whose float is an infinity or a NaN (its exponent bits all set).
QUENDLE_LANES_INLINE void nonFiniteLanes (const GuardLanes& v, GuardMasks& mask) noexcept
{
    lanes::bitCast (v, mask);
    mask = (mask & 0x7f800000u) == 0x7f800000u;
}

void zeroNonFinite (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        lanes::forEachVector<GuardLanes> ((size_t) numSamples, [data] (size_t i, auto count) QUENDLE_LANE_STEP
        {
            GuardLanes v;
            GuardMasks nonFinite;
            lanes::loadFirst (v, data + i, count);
            nonFiniteLanes (v, nonFinite);
            v = nonFinite ? 0.0f : v;
            lanes::storeFirst (data + i, v, count);
        });
    }
}

bool containsNonFinite (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    GuardMasks any {};
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* data = buffer.getReadPointer (ch);
        lanes::forEachVector<GuardLanes> ((size_t) numSamples, [data, &any] (size_t i, auto count) QUENDLE_LANE_STEP
        {
            GuardLanes v;
            GuardMasks nonFinite;
            lanes::loadFirst (v, data + i, count);
            nonFiniteLanes (v, nonFinite);
            any |= nonFinite;
        });
    }
    for (int j = 0; j < lanes::laneCount<GuardLanes>; ++j)
        if (any[j] != 0)
            return true;
    return false;
}

/** The larger of peak and the largest magnitude of n samples, as std::max (peak, std::abs (x)) over
    them in any order: a NaN is passed over, and zero padding changes nothing, since peak >= 0. */
float peakMagnitude (const float* data, int n, float peak) noexcept
{
    GuardLanes largest {};
    lanes::forEachVector<GuardLanes> ((size_t) n, [data, &largest] (size_t i, auto count) QUENDLE_LANE_STEP
    {
        GuardLanes v;
        GuardMasks bits;
        lanes::loadFirst (v, data + i, count);
        lanes::bitCast (v, bits);
        lanes::bitCast (GuardMasks (bits & 0x7fffffffu), v);
        largest = largest < v ? v : largest;
    });
    for (int j = 0; j < lanes::laneCount<GuardLanes>; ++j)
        peak = std::max (peak, largest[j]);
    return peak;
}

float peakToDb (float peak) noexcept { return 20.0f * std::log10 (peak + 1e-9f); }
} // namespace

ParallelCompEngine::ParallelCompEngine()
    : models { &vca, &mu, &fet, &chnl }
{
}

template <typename Fn>
void ParallelCompEngine::forEachSmoother (Fn&& fn)
{
    for (auto* s : { &inGain, &outGain, &engage, &dryLevel, &drySoloGate, &dryMuteGate })
        fn (*s);
    for (auto* group : { &level, &soloGate, &makeup, &muteGate })
        for (auto& s : *group)
            fn (s);
}

void ParallelCompEngine::prepare (double newSampleRate, int samplesPerBlock)
{
    sampleRate = newSampleRate;
    maxBlock = std::max (samplesPerBlock, 1);

    for (int b = 0; b < 4; ++b)
    {
        models[(size_t) b]->prepare (sampleRate);
        auto& stage = colorStages[(size_t) b];
        stage.setParams (defaultColorParams (b));
        stage.prepare (sampleRate, maxBlock);
        stage.hq = hq;
    }

    const int latency = colorStages[0].osL.latency;
    for (auto* line : delayLines())
        line->prepare (std::max (latency, 0) + 4);
    applyDelay();

    for (auto* v : { &rawL, &rawR, &trimL, &trimR, &dryL, &dryR, &rawDelayedL, &rawDelayedR })
        v->assign ((size_t) maxBlock, 0.0f);
    for (size_t b = 0; b < 4; ++b)
    {
        branchL[b].assign ((size_t) maxBlock, 0.0f);
        branchR[b].assign ((size_t) maxBlock, 0.0f);
    }

    forEachSmoother ([this] (Smoother& s) { s.reset (sampleRate, kRampSeconds); });
    prepared = true;
    clearSignalState();
    inLevelDb = outLevelDb = -100.0f;
}

void ParallelCompEngine::clearSignalState() noexcept
{
    for (auto* model : models)
        model->reset();
    for (auto& stage : colorStages)
        stage.reset();
    for (auto* line : delayLines())
        line->reset();
}

void ParallelCompEngine::reset() noexcept
{
    clearSignalState();
    inLevelDb = outLevelDb = -100.0f;
}

void ParallelCompEngine::setScHpfHz (float hz) noexcept
{
    for (auto* model : models)
        model->setScHpfHz (hz);
}

void ParallelCompEngine::setHq (bool on) noexcept
{
    hq = on;
    for (auto& stage : colorStages)
        stage.hq = on;
    applyDelay();
}

void ParallelCompEngine::applyDelay() noexcept
{
    const int delay = hq ? colorStages[0].osL.latency : 0;
    for (auto* line : delayLines())
        line->setDelay (delay);
}

void ParallelCompEngine::setBranchLevelDb (int branch, float levelDb) noexcept
{
    // The bottom of the fader range counts as off; a NaN level too.
    const float gain = levelDb > -59.5f ? dbToGain (levelDb) : 0.0f;
    (branch < 0 ? dryLevel : level[(size_t) branch]).setTargetValue (gain);
}

void ParallelCompEngine::setBranchDrive (int branch, float drive) noexcept
{
    models[(size_t) branch]->setDriveNorm (drive);
    makeup[(size_t) branch].setTargetValue (makeupGainForDrive (branch, drive));
}

float ParallelCompEngine::makeupGainForDrive (int branch, float drive) const noexcept
{
    // jlimit would pass a NaN through; this maps it to drive 0 and keeps the index in the table.
    const float x = drive > 0.0f ? std::min (drive, 10.0f) : 0.0f;
    const int i = static_cast<int> (std::floor (x));
    const int j = std::min (i, 9) + 1;
    const auto& row = kMakeupLut[branch];
    const float v = row[i] + (row[j] - row[i]) * (x - static_cast<float> (i));
    return dbToGain (v);
}

void ParallelCompEngine::setBranchSolo (int branch, bool on) noexcept
{
    solo[(size_t) branch] = on;
    updateSoloTargets();
}

void ParallelCompEngine::updateSoloTargets() noexcept
{
    const bool anySolo = std::find (solo.begin(), solo.end(), true) != solo.end();
    drySoloGate.setTargetValue (anySolo ? 0.0f : 1.0f);
    for (size_t b = 0; b < 4; ++b)
        soloGate[b].setTargetValue (! anySolo || solo[b] ? 1.0f : 0.0f);
}

void ParallelCompEngine::setBranchMute (int branch, bool on) noexcept
{
    (branch < 0 ? dryMuteGate : muteGate[(size_t) branch]).setTargetValue (on ? 0.0f : 1.0f);
}

void ParallelCompEngine::snapParameters() noexcept
{
    forEachSmoother ([] (Smoother& s) { s.snap(); });
}

void ParallelCompEngine::process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const int numChannels = buffer.getNumChannels();
    if (numChannels > 0 && numSamples > 0)
        zeroNonFinite (buffer, numSamples);

    inPeak = outPeak = 0.0f;

    // Before the first prepare there is nowhere to process into: the block passes unchanged.
    const bool canProcess = rawL.size() >= (size_t) maxBlock && numChannels > 0;
    const int viewChannels = std::min (numChannels, kMaxViewChannels);
    float* channels[kMaxViewChannels] {};

    for (int start = 0; canProcess && start < numSamples;)
    {
        const int chunk = std::min (numSamples - start, maxBlock);
        for (int ch = 0; ch < viewChannels; ++ch)
            channels[ch] = buffer.getWritePointer (ch) + start;
        juce::AudioBuffer<float> view (channels, viewChannels, chunk);
        processChunk (view, chunk);
        start += chunk;
    }

    if (numSamples > 0 && containsNonFinite (buffer, numSamples))
    {
        clearSignalState();
        if (! buffer.hasBeenCleared())
            for (int ch = 0; ch < numChannels; ++ch)
                juce::FloatVectorOperations::clear (buffer.getWritePointer (ch), numSamples);
        inPeak = outPeak = 0.0f;
    }

    inLevelDb = peakToDb (inPeak);
    outLevelDb = peakToDb (outPeak);
}

void ParallelCompEngine::processChunk (juce::AudioBuffer<float>& chunk, int n) noexcept
{
    const bool stereo = chunk.getNumChannels() >= 2;
    const float* left = chunk.getReadPointer (0);
    const float* right = chunk.getReadPointer (stereo ? 1 : 0);

    trimInput (left, right, n);
    runDelays (n);

    // All four models in one loop, where the feed-forward models run in the time the feedback
    // models' serial chains wait. Every model runs on every chunk, soloed, muted or not.
    processAllModels (vca, mu, fet, chnl, trimL.data(), trimR.data(),
                      { branchL[0].data(), branchR[0].data(), branchL[1].data(), branchR[1].data(), branchL[2].data(),
                        branchR[2].data(), branchL[3].data(), branchR[3].data() },
                      n, stereo);

    ColorStage::processBranches (colorStages, { branchL[0].data(), branchL[1].data(), branchL[2].data(), branchL[3].data() },
                                 { branchR[0].data(), branchR[1].data(), branchR[2].data(), branchR[3].data() }, n, stereo);

    mix (chunk, n, stereo);
}

void ParallelCompEngine::trimInput (const float* left, const float* right, int n) noexcept
{
    std::copy (left, left + n, rawL.begin());
    std::copy (right, right + n, rawR.begin());

    // While the trim does not ramp its gain is one number, and the pass vectorises.
    if (inGain.isSmoothing())
        for (size_t i = 0; i < (size_t) n; ++i)
        {
            const float g = inGain.getNextValue();
            trimL[i] = rawL[i] * g;
            trimR[i] = rawR[i] * g;
        }
    else
    {
        const float g = inGain.getTargetValue();
        for (size_t i = 0; i < (size_t) n; ++i)
        {
            trimL[i] = rawL[i] * g;
            trimR[i] = rawR[i] * g;
        }
    }

    const float chunkInPeak = peakMagnitude (trimR.data(), n, peakMagnitude (trimL.data(), n, 0.0f));
    inPeak = std::max (inPeak, chunkInPeak);
}

void ParallelCompEngine::runDelays (int n) noexcept
{
    dryDelayL.process (trimL.data(), dryL.data(), n);
    dryDelayR.process (trimR.data(), dryR.data(), n);
    rawDelayL.process (rawL.data(), rawDelayedL.data(), n);
    rawDelayR.process (rawR.data(), rawDelayedR.data(), n);
}

ParallelCompEngine::MixGains ParallelCompEngine::nextMixGains() noexcept
{
    MixGains g;
    g.dry = dryLevel.getNextValue() * drySoloGate.getNextValue() * dryMuteGate.getNextValue();
    for (size_t b = 0; b < 4; ++b)
    {
        const float lv = level[b].getNextValue();
        const float sg = soloGate[b].getNextValue();
        const float mg = muteGate[b].getNextValue();
        const float mk = makeup[b].getNextValue();
        g.branch[b] = ((lv * sg) * mg) * mk;
    }
    g.out = outGain.getNextValue();
    g.engage = engage.getNextValue();
    return g;
}

bool ParallelCompEngine::mixRamps() const noexcept
{
    for (const auto* s : { &outGain, &engage, &dryLevel, &drySoloGate, &dryMuteGate })
        if (s->isSmoothing())
            return true;
    for (const auto* group : { &level, &soloGate, &makeup, &muteGate })
        for (const auto& s : *group)
            if (s.isSmoothing())
                return true;
    return false;
}

namespace
{
// One output sample of the mix; the products and sums in the order the gains were always applied.
inline float mixSample (float dry, float b0, float b1, float b2, float b3, float raw,
                        const ParallelCompEngine::MixGains& g) noexcept
{
    float sum = dry * g.dry;
    sum += b0 * g.branch[0];
    sum += b1 * g.branch[1];
    sum += b2 * g.branch[2];
    sum += b3 * g.branch[3];
    return (sum * g.out) * g.engage + raw * (1.0f - g.engage);
}

// One channel of the mix with fixed gains: a plain pass that vectorises. Returns the peak.
float mixChannel (const float* dry, const std::array<const float*, 4>& branch, const float* raw,
                  float* out, int n, const ParallelCompEngine::MixGains& g) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = mixSample (dry[i], branch[0][i], branch[1][i], branch[2][i], branch[3][i], raw[i], g);
    return peakMagnitude (out, n, 0.0f);
}
} // namespace

void ParallelCompEngine::mix (juce::AudioBuffer<float>& chunk, int n, bool stereo) noexcept
{
    float* outL = chunk.getWritePointer (0);
    float* outR = stereo ? chunk.getWritePointer (1) : nullptr;
    const std::array<const float*, 4> left { branchL[0].data(), branchL[1].data(), branchL[2].data(), branchL[3].data() };
    const std::array<const float*, 4> right { branchR[0].data(), branchR[1].data(), branchR[2].data(), branchR[3].data() };
    float chunkOutPeak = 0.0f;

    if (! mixRamps())
    {
        // No smoother ramps: every step would return the same gains, so take them once.
        const auto g = nextMixGains();
        chunkOutPeak = mixChannel (dryL.data(), left, rawDelayedL.data(), outL, n, g);
        if (stereo)
            chunkOutPeak = std::max (chunkOutPeak, mixChannel (dryR.data(), right, rawDelayedR.data(), outR, n, g));
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            const auto s = (size_t) i;
            const auto g = nextMixGains();
            outL[i] = mixSample (dryL[s], left[0][i], left[1][i], left[2][i], left[3][i], rawDelayedL[s], g);
            chunkOutPeak = std::max (chunkOutPeak, std::abs (outL[i]));
            if (stereo)
            {
                outR[i] = mixSample (dryR[s], right[0][i], right[1][i], right[2][i], right[3][i], rawDelayedR[s], g);
                chunkOutPeak = std::max (chunkOutPeak, std::abs (outR[i]));
            }
        }
    }
    outPeak = std::max (outPeak, chunkOutPeak);
}
} // namespace quendle
