/*
 * Sets up the FET model. prepare runs the shared setup and the peak-detector setup, applies the
 * stored mode and then clears state. setAll switches the curve and timing, and processComp runs
 * the shared feedback loop with the current curve.
 */
#include "engine/FetComp.h"

#include "engine/CompressorLoop.h"

namespace quendle
{
void FetComp::prepare (double newSampleRate)
{
    prepareCommon (*this, newSampleRate);
    preparePeakDetectors (*this, newSampleRate);
    applyMode();
    reset();
}

void FetComp::reset()
{
    resetCommon (*this);
    // The feedback values are cleared along with the common state, so nothing from before the
    // reset feeds the next block.
    feedbackL = feedbackR = 0.0f;
}

void FetComp::setDriveNorm (float drive) { driveGain = driveGainForNorm (drive); }

void FetComp::setScHpfHz (float hz) { scHpf.setHz (hz); }

void FetComp::setAll (bool on) noexcept
{
    allMode = on;
    applyMode();
}

void FetComp::applyMode() noexcept
{
    slope = allMode ? 19.0f : 3.0f;
    kneeDb = allMode ? 10.0f : 3.0f;
    ballistics.attackMs = allMode ? 0.1f : 0.5f;
    ballistics.releaseAMs = allMode ? 60.0f : 150.0f;
    ballistics.releaseBMs = allMode ? 300.0f : 400.0f;
    ballistics.dualRelease = true;
    ballistics.updateCoefs();
}

void FetComp::processComp (const float* inL, const float* inR, float* outL, float* outR,
                           int numSamples, bool stereo)
{
    runFeedback (*this, inL, inR, outL, outR, numSamples, stereo, curve());
}
} // namespace quendle
