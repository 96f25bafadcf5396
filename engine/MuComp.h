#pragma once

#include "engine/CompModel.h"
#include "engine/DetectorParts.h"

#include <algorithm>

namespace quendle
{
/** Feedback peak compressor whose ratio rises with level (2:1 to 6:1). */
class MuComp final : public CompModel
{
public:
    ~MuComp() override {}

    void prepare (double newSampleRate) override;
    void reset() override;
    void setDriveNorm (float drive) override;
    void setScHpfHz (float hz) override;
    void processComp (const float* inL, const float* inR, float* outL, float* outR,
                      int numSamples, bool stereo) override;
    float getMeterGrDb() const override { return meterGrDb; }

    /** Time-constant set 0, 1 or 2 (clamped); set 2 releases with two averaged followers. */
    void setTc (int tc) noexcept;

    /** The static curve: the slope rises from 1 to 5 as the detector level goes from 0 to 24 dB. */
    struct Curve
    {
        float operator() (float levelDb) const noexcept
        {
            const float slope = 1.0f + 4.0f * std::clamp (levelDb / 24.0f, 0.0f, 1.0f);
            return computeTargetGr (levelDb, slope, 6.0f);
        }
    };
    Curve curve() const noexcept { return {}; }

    double sampleRate = 44100.0;
    float driveGain = 1.0f;
    LevelDetector detectorL, detectorR;
    GrBallistics ballistics;
    ScHpf scHpf;
    float feedbackL = 0.0f;
    float feedbackR = 0.0f;
    float meterGrDb = 0.0f;
};
} // namespace quendle
