/*
 * Sets up the 3:1 peak model's fixed detector mode and ballistics and runs its block through the
 * shared feed-forward loop.
 */
#include "engine/ChannelComp.h"

#include "engine/CompressorLoop.h"

namespace quendle
{
void ChannelComp::prepare (double newSampleRate)
{
    prepareCommon (*this, newSampleRate);
    preparePeakDetectors (*this, newSampleRate);
    // prepare always restores the 30 ms attack, so a fast setting must be applied again after it.
    ballistics.attackMs = 30.0f;
    ballistics.releaseMs = 300.0f;
    ballistics.updateCoefs();
    reset();
}

void ChannelComp::reset() { resetCommon (*this); }

void ChannelComp::setDriveNorm (float drive) { driveGain = driveGainForNorm (drive); }

void ChannelComp::setScHpfHz (float hz) { scHpf.setHz (hz); }

void ChannelComp::setFast (bool on) noexcept
{
    // Only the attack changes; the 300 ms release set in prepare stays.
    ballistics.attackMs = on ? 1.0f : 30.0f;
    ballistics.updateCoefs();
}

void ChannelComp::processComp (const float* inL, const float* inR, float* outL, float* outR,
                               int numSamples, bool stereo)
{
    runFeedForward<kRmsDetector, kRateLimited> (*this, inL, inR, outL, outR, numSamples, stereo);
}
} // namespace quendle
