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
template <bool feedback, typename Model, typename Curve>
void runCompressor (Model& m, const float* inL, const float* inR, float* outL, float* outR,
                    int numSamples, bool stereo, Curve&& curve) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float xL = inL[i] * m.driveGain;
        const float xR = stereo ? inR[i] * m.driveGain : xL;

        float dL = xL, dR = xR;
        if constexpr (feedback)
        {
            dL = m.feedbackL;
            dR = m.feedbackR;
        }

        float level = m.detectorL.process (m.scHpf.processLeft (dL));
        if (stereo)
            level = std::max (level, m.detectorR.process (m.scHpf.processRight (dR)));

        // Relative to -18 dBFS, so the curve is centred there. 20·log10(x) and 10^(-g/20) are taken
        // through the natural log and exp: equal up to float rounding and much cheaper per sample.
        const float levelDb = kDbPerNeper * std::log (level + 1e-9f) + 18.0f;
        const float gr = m.ballistics.process (curve (levelDb));
        const float g = std::max (gr, 0.0f);
        const float gain = std::exp (-kNepersPerDb * g);

        outL[i] = xL * gain;
        if (stereo)
            outR[i] = xR * gain;

        if constexpr (feedback)
        {
            m.feedbackL = xL * gain;
            m.feedbackR = stereo ? xR * gain : m.feedbackL;
        }
        m.meterGrDb = g;
    }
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
