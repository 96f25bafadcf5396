#pragma once

#include "engine/CompModel.h"
#include "engine/DetectorParts.h"

namespace quendle
{
/** Feed-forward peak compressor, 3:1, with a slow or fast attack. */
class ChannelComp final : public CompModel
{
public:
    ~ChannelComp() override {}

    void prepare (double newSampleRate) override;
    void reset() override;
    void setDriveNorm (float drive) override;
    void setScHpfHz (float hz) override;
    void processComp (const float* inL, const float* inR, float* outL, float* outR,
                      int numSamples, bool stereo) override;
    float getMeterGrDb() const override { return meterGrDb; }

    /** Attack 1 ms when on, 30 ms when off. */
    void setFast (bool on) noexcept;

    /** Its detectors and release, fixed for the model's loop. */
    static constexpr bool kRmsDetector = false;
    static constexpr bool kRateLimited = false;

    /** The static curve: 3:1 (the float nearest 0.6666666, one step below the float nearest 2/3)
        with a 2 dB knee. */
    SoftKneeCurve curve() const noexcept { return { 0.6666666f, 2.0f }; }

    double sampleRate = 44100.0;
    float driveGain = 1.0f;
    LevelDetector detectorL, detectorR;
    GrBallistics ballistics;
    ScHpf scHpf;
    float meterGrDb = 0.0f;
};
} // namespace quendle
