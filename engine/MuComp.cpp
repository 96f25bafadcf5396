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
    setTc (0);
    reset();
}

void MuComp::reset()
{
    resetCommon (*this);
    feedbackL = feedbackR = 0.0f;
}

void MuComp::setDriveNorm (float drive) { driveGain = driveGainForNorm (drive); }

void MuComp::setScHpfHz (float hz) { scHpf.setHz (hz); }

void MuComp::setTc (int tc) noexcept
{
    switch (juce::jlimit (0, 2, tc))
    {
        case 0:
            ballistics.attackMs = 0.3f;
            ballistics.releaseMs = 300.0f;
            ballistics.releaseAMs = ballistics.releaseBMs = 0.0f;
            ballistics.dualRelease = false;
            break;
        case 1:
            ballistics.attackMs = 0.8f;
            ballistics.releaseMs = 5000.0f;
            ballistics.releaseAMs = ballistics.releaseBMs = 0.0f;
            ballistics.dualRelease = false;
            break;
        default:
            ballistics.attackMs = 0.6f;
            ballistics.releaseAMs = 400.0f;
            ballistics.releaseBMs = 5000.0f;
            ballistics.dualRelease = true;
            break;
    }
    ballistics.updateCoefs();
}

void MuComp::processComp (const float* inL, const float* inR, float* outL, float* outR,
                          int numSamples, bool stereo)
{
    runCompressor<true> (*this, inL, inR, outL, outR, numSamples, stereo, [] (float levelDb)
    {
        const float slope = 1.0f + 4.0f * juce::jlimit (0.0f, 1.0f, levelDb / 24.0f);
        return computeTargetGr (levelDb, slope, 6.0f);
    });
}
} // namespace quendle
