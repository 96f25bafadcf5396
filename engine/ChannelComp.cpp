#include "engine/ChannelComp.h"

#include "engine/CompressorLoop.h"

namespace quendle
{
void ChannelComp::prepare (double newSampleRate)
{
    prepareCommon (*this, newSampleRate);
    preparePeakDetectors (*this, newSampleRate);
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
    ballistics.attackMs = on ? 1.0f : 30.0f;
    ballistics.updateCoefs();
}

void ChannelComp::processComp (const float* inL, const float* inR, float* outL, float* outR,
                               int numSamples, bool stereo)
{
    // The float nearest 0.6666666, one step below the float nearest 2/3.
    constexpr float slope = 0.6666666f;
    runFeedForward<false, false> (*this, inL, inR, outL, outR, numSamples, stereo, SoftKneeCurve { slope, 2.0f });
}
} // namespace quendle
