/*
 * Sets up and runs the feed-forward VCA model. The constructor fixes the detector mode and release
 * rate limiting before anything else. prepare sets a 15 ms detector window, 1 ms attack, 80 ms
 * release and a release step limit, then clears state. processComp runs the shared feed-forward
 * loop.
 */
#include "engine/VcaComp.h"

#include "engine/CompressorLoop.h"

namespace quendle
{
// RMS detectors and the release rate limit from the start: the model's loop is built for them alone.
VcaComp::VcaComp() noexcept
{
    detectorL.mode = detectorR.mode = kRmsDetector ? 1 : 0;
    ballistics.rateLimit = kRateLimited;
}

void VcaComp::prepare (double newSampleRate)
{
    prepareCommon (*this, newSampleRate);
    for (auto* d : { &detectorL, &detectorR })
    {
        d->windowMs = 15.0f;
        d->prepare (newSampleRate);
    }
    ballistics.attackMs = 1.0f;
    ballistics.releaseMs = 80.0f;
    ballistics.updateCoefs();
    // 120 dB per second becomes a per-sample step: at 48000 Hz that is 0.0025 dB.
    ballistics.maxReleaseStepDb = 120.0f / static_cast<float> (newSampleRate);
    reset();
}

void VcaComp::reset() { resetCommon (*this); }

void VcaComp::setDriveNorm (float drive) { driveGain = driveGainForNorm (drive); }

void VcaComp::setScHpfHz (float hz) { scHpf.setHz (hz); }

// Turning ease on widens the knee from 1 dB to 12 dB.
void VcaComp::setEase (bool on) noexcept { kneeDb = on ? 12.0f : 1.0f; }

void VcaComp::processComp (const float* inL, const float* inR, float* outL, float* outR,
                           int numSamples, bool stereo)
{
    runFeedForward<kRmsDetector, kRateLimited> (*this, inL, inR, outL, outR, numSamples, stereo);
}
} // namespace quendle
