/*
 * Prepares, resets and runs the feedback peak compressor model. prepare sets up the shared parts
 * and peak detectors, loads time-constant set 0 and clears state. setTc copies one of three
 * attack/release sets into the ballistics and recomputes their coefficients. processComp hands
 * each block to the shared feedback loop with the level-dependent curve.
 */
#include "engine/MuComp.h"

#include "engine/CompressorLoop.h"

#include <juce_core/juce_core.h>

namespace quendle
{
void MuComp::prepare (double newSampleRate)
{
    prepareCommon (*this, newSampleRate);
    preparePeakDetectors (*this, newSampleRate);
    ballistics.updateCoefs();
    // prepare always returns to set 0, whatever set was chosen before.
    setTc (0);
    reset();
}

void MuComp::reset()
{
    resetCommon (*this);
    // The fed-back samples restart from zero along with the shared state.
    feedbackL = feedbackR = 0.0f;
}

void MuComp::setDriveNorm (float drive) { driveGain = driveGainForNorm (drive); }

void MuComp::setScHpfHz (float hz) { scHpf.setHz (hz); }

void MuComp::setTc (int tc) noexcept
{
    struct TimeConstants
    {
        float attackMs, releaseMs, releaseAMs, releaseBMs;
        bool dualRelease;
    };
    // Set 2 keeps the single release time it had: only its two followers are used there.
    constexpr float keep = -1.0f;
    static constexpr TimeConstants sets[3] = {
        { 0.3f, 300.0f, 0.0f, 0.0f, false },
        { 0.8f, 5000.0f, 0.0f, 0.0f, false },
        { 0.6f, keep, 400.0f, 5000.0f, true },
    };

    // Out-of-range values are clamped: -1 picks set 0 and 7 picks set 2.
    const auto& set = sets[juce::jlimit (0, 2, tc)];
    ballistics.attackMs = set.attackMs;
    // With the sentinel, releaseMs keeps whatever an earlier set wrote, for example 5000 after set
    // 1.
    if (set.releaseMs != keep)
        ballistics.releaseMs = set.releaseMs;
    ballistics.releaseAMs = set.releaseAMs;
    ballistics.releaseBMs = set.releaseBMs;
    ballistics.dualRelease = set.dualRelease;
    ballistics.updateCoefs();
}

void MuComp::processComp (const float* inL, const float* inR, float* outL, float* outR,
                          int numSamples, bool stereo)
{
    runFeedback (*this, inL, inR, outL, outR, numSamples, stereo, curve());
}
} // namespace quendle
