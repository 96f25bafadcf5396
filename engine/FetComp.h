#pragma once

#include "engine/CompModel.h"
#include "engine/DetectorParts.h"

namespace quendle
{
/** Fast feedback peak compressor, 4:1, or 20:1 in "All" mode; always dual release. */
class FetComp final : public CompModel
{
public:
    ~FetComp() override {}

    void prepare (double newSampleRate) override;
    void reset() override;
    void setDriveNorm (float drive) override;
    void setScHpfHz (float hz) override;
    void processComp (const float* inL, const float* inR, float* outL, float* outR,
                      int numSamples, bool stereo) override;
    float getMeterGrDb() const override { return meterGrDb; }

    void setAll (bool on) noexcept;
    /** Applies the normal or "All" curve and timing of the stored allMode. */
    void applyMode() noexcept;

    /** The static curve with the slope and knee of the current mode. */
    SoftKneeCurve curve() const noexcept { return { slope, kneeDb }; }

    double sampleRate = 44100.0;
    float driveGain = 1.0f;
    float slope = 3.0f;
    float kneeDb = 3.0f;
    bool allMode = false;
    LevelDetector detectorL, detectorR;
    GrBallistics ballistics;
    ScHpf scHpf;
    float feedbackL = 0.0f;
    float feedbackR = 0.0f;
    float meterGrDb = 0.0f;
};
} // namespace quendle
