#pragma once

#include "engine/Lanes.h"

#include <algorithm>
#include <cmath>

namespace quendle
{
/** 1 - exp(-1 / (rate * t * 0.001)) for a time t in ms, at least 0.001 ms. */
float timeCoefficient (float timeMs, double sampleRate) noexcept;

/** 1 - exp(-2 pi hz / rate): one-pole low/high-pass coefficient. */
float onePoleCoefficient (float hz, double sampleRate) noexcept;

/** Soft-knee static curve shared by all models: target gain reduction in dB, for a float or for
    lanes of them. For a float only the piece that applies is computed; lanes compute all three and
    pick per lane. A NaN falls through both comparisons to the quadratic either way. */
template <typename T>
QUENDLE_LANES_INLINE void targetGrOf (const T& levelDb, float slope, float kneeDb, T& target) noexcept
{
    const float halfKnee = kneeDb * 0.5f;
    const T x = levelDb + halfKnee;
    target = levelDb <= -halfKnee ? T {} : (levelDb >= halfKnee ? slope * levelDb : slope * x * x / (2.0f * kneeDb));
}

/** Inline: it sits on every model's per-sample path. */
inline float computeTargetGr (float levelDb, float slope, float kneeDb) noexcept
{
    float target;
    targetGrOf (levelDb, slope, kneeDb, target);
    return target;
}

/** The static curve with one slope and knee, as a feed-forward model hands it to its passes. */
struct SoftKneeCurve
{
    float slope, kneeDb;

    float operator() (float levelDb) const noexcept { return computeTargetGr (levelDb, slope, kneeDb); }
};

/** Drive knob 0..10 to a linear gain of -6..+18 dB. */
float driveGainForNorm (float drive) noexcept;

struct LevelDetector
{
    double sampleRate = 44100.0;
    int mode = 0; // 0 peak, 1 RMS
    float windowMs = 15.0f;
    float coef = 0.0f;
    float meanSquare = 0.0f;

    void prepare (double newSampleRate) noexcept;

    float process (float v) noexcept { return levelOf (mode == 1 ? step<true> (v) : step<false> (v)); }

    /** process() in its two halves, so that the serial state update and the level of what it
        returns can run in passes of their own: the new mean square in RMS mode, else v. The caller
        names the mode (`rms`), which holds for a whole block. */
    template <bool rms>
    float step (float v) noexcept
    {
        if constexpr (rms)
        {
            meanSquare = nextMeanSquare (v, meanSquare, coef);
            return meanSquare;
        }
        return v;
    }

    /** The RMS state after v, for a float or lanes of them. */
    template <typename T>
    static QUENDLE_LANES_INLINE T nextMeanSquare (const T& v, const T& meanSquare, const T& coef) noexcept
    {
        return meanSquare + (v * v - meanSquare) * coef;
    }

    float levelOf (float stepped) const noexcept
    {
        return mode == 1 ? std::sqrt (std::max (stepped, 0.0f)) : std::abs (stepped);
    }
};

struct GrBallistics
{
    double sampleRate = 44100.0;
    float attackMs = 1.0f;
    float releaseMs = 200.0f;
    float releaseAMs = 40.0f;
    float releaseBMs = 400.0f;
    float coefs[4] {};
    bool dualRelease = false;
    bool rateLimit = false;
    float maxReleaseStepDb = 1.0f;
    float grState = 0.0f;
    float grStateA = 0.0f;
    float grStateB = 0.0f;

    void updateCoefs() noexcept;
    void clear() noexcept { grState = grStateA = grStateB = 0.0f; }

    float process (float target) noexcept
    {
        if (dualRelease)
        {
            grStateA += (target - grStateA) * (target > grStateA ? coefs[0] : coefs[2]);
            grStateB += (target - grStateB) * (target > grStateB ? coefs[0] : coefs[3]);
            return (grStateA + grStateB) * 0.5f;
        }

        return rateLimit ? processSingle<true> (target) : processSingle<false> (target);
    }

    /** process() without dual release, for a caller that knows the rate limit: a loop over many
        samples then holds no test that never changes. */
    template <bool limited>
    float processSingle (float target) noexcept
    {
        const float prev = grState;
        float next = prev + (target - prev) * (target > prev ? coefs[0] : coefs[1]);
        if (limited && next < prev)
            next = std::max (prev - maxReleaseStepDb, next);
        grState = next;
        return next;
    }
};

/** Two cascaded one-pole high-passes per channel in front of the detector. */
struct ScHpf
{
    double sampleRate = 44100.0;
    float hz = 80.0f;
    bool enabled = true;
    float coefL1 = 1.0f, stateL1 = 0.0f, coefL2 = 1.0f, stateL2 = 0.0f;
    float coefR1 = 1.0f, stateR1 = 0.0f, coefR2 = 1.0f, stateR2 = 0.0f;

    void setHz (float newHz) noexcept;
    void prepare (double newSampleRate) noexcept;
    void clear() noexcept { stateL1 = stateL2 = stateR1 = stateR2 = 0.0f; }

    float processLeft (float d) noexcept { return run (d, coefL1, stateL1, coefL2, stateL2, enabled); }
    float processRight (float d) noexcept { return run (d, coefR1, stateR1, coefR2, stateR2, enabled); }

    /** Both stages on d, for a float or lanes of them; `on` is a bool or a mask of lanes. The states
        follow the signal even while disabled, so enabling later starts from a settled filter. */
    template <typename T, typename Switch>
    static QUENDLE_LANES_INLINE T run (const T& d, const T& c1, T& s1, const T& c2, T& s2, const Switch& on) noexcept
    {
        s1 = s1 + (d - s1) * c1;
        const T h1 = d - s1;
        s2 = s2 + (h1 - s2) * c2;
        const T h2 = h1 - s2;
        return on ? h2 : d;
    }

private:
    void updateCoefs() noexcept;
};
} // namespace quendle
