#pragma once

#include "engine/CompModel.h"
#include "engine/DetectorParts.h"

namespace quendle
{
/** Feed-forward RMS compressor, 4:1, with a release rate limit of 120 dB/s. */
class VcaComp final : public CompModel
{
public:
    VcaComp() noexcept;
    ~VcaComp() override {}

    void prepare (double newSampleRate) override;
    void reset() override;
    void setDriveNorm (float drive) override;
    void setScHpfHz (float hz) override;
    void processComp (const float* inL, const float* inR, float* outL, float* outR,
                      int numSamples, bool stereo) override;
    float getMeterGrDb() const override { return meterGrDb; }

    /** Wide (12 dB) or narrow (1 dB) soft knee. */
    void setEase (bool on) noexcept;

    /** Its detectors and release, fixed for the model's loop. */
    static constexpr bool kRmsDetector = true;
    static constexpr bool kRateLimited = true;

    /** The static curve: 4:1 with the current knee. */
    SoftKneeCurve curve() const noexcept { return { 0.75f, kneeDb }; }

    double sampleRate = 44100.0;
    float driveGain = 1.0f;
    float kneeDb = 1.0f;
    LevelDetector detectorL, detectorR;
    GrBallistics ballistics;
    ScHpf scHpf;
    float meterGrDb = 0.0f;
};
} // namespace quendle
