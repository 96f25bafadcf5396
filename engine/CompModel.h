#pragma once

namespace quendle
{
/** One compressor path's model: drive, detector, static curve and gain-reduction ballistics. */
class CompModel
{
public:
    virtual ~CompModel() = default;

    /** Stores the rate, recomputes rate-dependent coefficients and ends with reset(). */
    virtual void prepare (double sampleRate) = 0;
    virtual void reset() = 0;

    /** Drive on the knob's 0..10 scale (clamped), i.e. -6..+18 dB. */
    virtual void setDriveNorm (float drive) = 0;
    virtual void setScHpfHz (float hz) = 0;

    /** Outputs may share their buffers with the matching inputs. With stereo false only
        inL and outL are touched. */
    virtual void processComp (const float* inL, const float* inR, float* outL, float* outR,
                              int numSamples, bool stereo) = 0;

    /** Gain reduction in dB applied to the last processed sample. */
    virtual float getMeterGrDb() const = 0;
};
} // namespace quendle
