#pragma once

#include "engine/DetectorParts.h"

#include <cmath>

namespace quendle
{
inline constexpr float kDbPerNeper = 8.6858896380650365f;    // 20 / ln 10
inline constexpr float kNepersPerDb = 0.11512925464970229f;  // ln 10 / 20

/** The per-sample loop every model shares. `Model` provides driveGain, the two detectors, ballistics,
    scHpf and meterGrDb, plus feedbackL/R when `feedback` is true; `curve` maps the detector level in
    dB to the target gain reduction with the model's slope and knee. */
template <bool feedback, bool stereo, typename Model, typename Curve>
void runCompressorLoop (Model& m, const float* inL, const float* inR, float* outL, float* outR,
                        int numSamples, Curve& curve) noexcept
{
    // Local copies: as far as the compiler knows the outputs could alias the model's state, which
    // would send every state update through memory on the serial per-sample path.
    auto detectorL = m.detectorL;
    auto detectorR = m.detectorR;
    auto hpf = m.scHpf;
    auto ballistics = m.ballistics;
    const float driveGain = m.driveGain;
    float feedbackL = 0.0f, feedbackR = 0.0f;
    if constexpr (feedback)
    {
        feedbackL = m.feedbackL;
        feedbackR = m.feedbackR;
    }
    float g = m.meterGrDb;

    for (int i = 0; i < numSamples; ++i)
    {
        const float xL = inL[i] * driveGain;
        const float xR = stereo ? inR[i] * driveGain : xL;

        float level = detectorL.process (hpf.processLeft (feedback ? feedbackL : xL));
        if constexpr (stereo)
            level = std::max (level, detectorR.process (hpf.processRight (feedback ? feedbackR : xR)));

        // Relative to -18 dBFS, so the curve is centred there. 20·log10(x) and 10^(-g/20) are taken
        // through the natural log and exp: equal up to float rounding and much cheaper per sample.
        const float levelDb = kDbPerNeper * std::log (level + 1e-9f) + 18.0f;
        g = std::max (ballistics.process (curve (levelDb)), 0.0f);
        const float gain = std::exp (-kNepersPerDb * g);

        outL[i] = xL * gain;
        if constexpr (stereo)
            outR[i] = xR * gain;

        if constexpr (feedback)
        {
            feedbackL = xL * gain;
            feedbackR = stereo ? xR * gain : feedbackL;
        }
    }

    m.detectorL = detectorL;
    m.detectorR = detectorR;
    m.scHpf = hpf;
    m.ballistics = ballistics;
    if constexpr (feedback)
    {
        m.feedbackL = feedbackL;
        m.feedbackR = feedbackR;
    }
    m.meterGrDb = g;
}

template <bool feedback, typename Model, typename Curve>
void runCompressor (Model& m, const float* inL, const float* inR, float* outL, float* outR,
                    int numSamples, bool stereo, Curve&& curve) noexcept
{
    if (numSamples <= 0)
        return;
    if (stereo)
        runCompressorLoop<feedback, true> (m, inL, inR, outL, outR, numSamples, curve);
    else
        runCompressorLoop<feedback, false> (m, inL, inR, outL, outR, numSamples, curve);
}

/** The preparation all models share: rate everywhere, followers and side-chain filter cleared. */
template <typename Model>
void prepareCommon (Model& m, double sampleRate) noexcept
{
    m.sampleRate = sampleRate;
    m.detectorL.sampleRate = sampleRate;
    m.detectorR.sampleRate = sampleRate;
    m.ballistics.sampleRate = sampleRate;
    m.ballistics.clear();
    m.scHpf.prepare (sampleRate);
}

/** Peak detectors with their (unused) RMS coefficient kept current, as the peak models want them. */
template <typename Model>
void preparePeakDetectors (Model& m, double sampleRate) noexcept
{
    for (auto* d : { &m.detectorL, &m.detectorR })
    {
        d->mode = 0;
        d->prepare (sampleRate);
    }
}

/** Clears what reset() clears on every model; feedback samples are the caller's. */
template <typename Model>
void resetCommon (Model& m) noexcept
{
    m.detectorL.meanSquare = 0.0f;
    m.detectorR.meanSquare = 0.0f;
    m.ballistics.clear();
    m.scHpf.clear();
    m.meterGrDb = 0.0f;
}
} // namespace quendle
