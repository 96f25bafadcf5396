#pragma once

#include "engine/DetectorParts.h"
#include "engine/FastMath.h"
#include "engine/FeedForwardPasses.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace quendle
{
inline constexpr float kDbPerNeper = 8.6858896380650365f;    // 20 / ln 10
inline constexpr float kNepersPerDb = 0.11512925464970229f;  // ln 10 / 20

/** The detector level relative to -18 dBFS, so the curve is centred there. 20·log10(x) is taken
    through the natural log: equal up to float rounding and cheaper per sample. */
inline float levelToDb (float level) noexcept
{
    return kDbPerNeper * std::log (level + 1e-9f) + 18.0f;
}

/** 10^(-g/20) through e^x, as levelToDb. */
inline float grToGain (float grDb) noexcept
{
    return std::exp (-kNepersPerDb * grDb);
}

/** The same as levelToDb and grToGain to float rounding, for a float (N = 1) or lanes of them,
    inline and free of library calls. Only the feed-forward models use them: the feedback models'
    loop turns a difference of one rounding step anywhere on its path into audible differences
    within a second (their gain chatters from sample to sample at the fastest attacks), so their
    arithmetic stays exactly as it is. */
template <int N>
QUENDLE_LANES_INLINE void levelToDbOf (const lanes::FloatLanes<N>& level, lanes::FloatLanes<N>& db) noexcept
{
    lanes::DoubleLanes<N> logLevel;
    fastmath::naturalLogOf<N> (level + 1e-9f, logLevel);
    lanes::FloatLanes<N> logLevelAsFloat;
    lanes::convert (logLevel, logLevelAsFloat);
    // A level that overflowed (an RMS state past the float range after one huge sample) must come
    // out non-finite, as through the library's log, so the engine's output guard sees it and
    // resets; the inline log alone turns it into a finite number and the state stays poisoned.
    // For a finite level the added term is an exact zero.
    db = kDbPerNeper * logLevelAsFloat + 18.0f + (level - level);
}

template <int N>
QUENDLE_LANES_INLINE void grToGainOf (const lanes::FloatLanes<N>& grDb, lanes::FloatLanes<N>& gain) noexcept
{
    lanes::DoubleLanes<N> scaled;
    lanes::convert (lanes::FloatLanes<N> (-kNepersPerDb * grDb), scaled);
    lanes::DoubleLanes<N> result;
    fastmath::exp2Of32ndsOf<N> (scaled * fastmath::k32Log2e, result);
    lanes::convert (result, gain);
}

inline float levelToDbInline (float level) noexcept { return lanes::onOneLane<levelToDbOf<1>, float> (level); }

inline float grToGainInline (float grDb) noexcept { return lanes::onOneLane<grToGainOf<1>, float> (grDb); }

/** The state a model's loop works on. Local copies: as far as the compiler knows the outputs could
    alias the model's state, which would send every state update through memory on the serial
    per-sample path. */
template <typename Model>
struct LoopState
{
    explicit LoopState (const Model& m) noexcept
        : detectorL (m.detectorL), detectorR (m.detectorR), hpf (m.scHpf), ballistics (m.ballistics),
          driveGain (m.driveGain), g (m.meterGrDb)
    {
    }

    void storeInto (Model& m) const noexcept
    {
        m.detectorL = detectorL;
        m.detectorR = detectorR;
        m.scHpf = hpf;
        m.ballistics = ballistics;
        m.meterGrDb = g;
    }

    LevelDetector detectorL, detectorR;
    ScHpf hpf;
    GrBallistics ballistics;
    float driveGain;
    float g;
};

/** Whether no two of the buffers of n floats overlap (null ones are left out), as loops that keep
    their state in registers across buffers assume. Two inputs may be the same buffer. */
inline bool buffersApart (std::initializer_list<const float*> buffers, int n) noexcept
{
    for (auto i = buffers.begin(); i != buffers.end(); ++i)
        for (auto j = i + 1; j != buffers.end(); ++j)
            if (*i != nullptr && *j != nullptr && *i < *j + n && *j < *i + n)
                return false;
    return true;
}

/** One feedback model's chain, a sample per step: the detector hears the previous output, so every
    step waits on the one before and the whole chain runs sample by sample. `Model` provides
    driveGain, the two detectors, ballistics, scHpf, meterGrDb and feedbackL/R; `curve` maps the
    detector level in dB to the target gain reduction with the model's slope and knee. */
template <bool stereo, typename Model, typename Curve>
struct FeedbackChain
{
    FeedbackChain (Model& model, const Curve& modelCurve) noexcept
        : m (model), st (model), curve (modelCurve), feedbackL (model.feedbackL), feedbackR (model.feedbackR)
    {
    }

    /** Sample i; in mono inR is not read and outR not written. */
    void step (const float* inL, const float* inR, float* outL, float* outR, int i) noexcept
    {
        stepGainReduction (levelToDb (detectedLevel()));
        output (inL, inR, outL, outR, i, gain());
    }

    /** The detector level of the previous output: the first stage of step. */
    float detectedLevel() noexcept
    {
        const float level = st.detectorL.process (st.hpf.processLeft (feedbackL));
        if constexpr (stereo)
            return std::max (level, st.detectorR.process (st.hpf.processRight (feedbackR)));
        return level;
    }

    /** The gain reduction for a level in dB: the stage of step between the log and the exp. */
    void stepGainReduction (float levelDb) noexcept { st.g = std::max (st.ballistics.process (curve (levelDb)), 0.0f); }

    float gain() const noexcept { return grToGain (st.g); }

    /** The last stage of step: sample i at the gain. */
    void output (const float* inL, const float* inR, float* outL, float* outR, int i, float gain) noexcept
    {
        const float xL = inL[i] * st.driveGain;
        const float xR = stereo ? inR[i] * st.driveGain : xL;
        outL[i] = xL * gain;
        if constexpr (stereo)
            outR[i] = xR * gain;
        feedbackL = xL * gain;
        feedbackR = stereo ? xR * gain : feedbackL;
    }

    void storeIntoModel() const noexcept
    {
        st.storeInto (m);
        m.feedbackL = feedbackL;
        m.feedbackR = feedbackR;
    }

    Model& m;
    LoopState<Model> st;
    Curve curve;
    float feedbackL, feedbackR;
};

template <bool stereo, typename Model, typename Curve>
void runFeedbackLoop (Model& m, const float* inL, const float* inR, float* outL, float* outR,
                      int numSamples, const Curve& curve) noexcept
{
    FeedbackChain<stereo, Model, Curve> chain (m, curve);
    for (int i = 0; i < numSamples; ++i)
        chain.step (inL, inR, outL, outR, i);
    chain.storeIntoModel();
}

/** Sample i of two chains (FeedbackChain), a stage of one beside the same stage of the other. Each
    chain waits on itself at every stage; in this order the processor finds work of both among the
    instructions it holds, where a whole step of one after the other would fill its queue with one
    chain's waiting steps. */
template <typename ChainA, typename ChainB>
QUENDLE_LANES_INLINE void stepSideBySide (ChainA& a, ChainB& b, const float* inL, const float* inR, float* aL, float* aR,
                                          float* bL, float* bR, int i) noexcept
{
    const float levelA = a.detectedLevel();
    const float levelB = b.detectedLevel();
    const float dbA = levelToDb (levelA);
    const float dbB = levelToDb (levelB);
    a.stepGainReduction (dbA);
    b.stepGainReduction (dbB);
    const float gainA = a.gain();
    const float gainB = b.gain();
    a.output (inL, inR, aL, aR, i, gainA);
    b.output (inL, inR, bL, bR, i, gainB);
}

/** Two feedback models on the same input in one loop. Their chains do not depend on each other, so
    the processor runs a step of one while the other waits on its own; each model's arithmetic is
    exactly that of its own loop. No output may share its buffer with the input or another output. */
template <bool stereo, typename ModelA, typename CurveA, typename ModelB, typename CurveB>
void runFeedbackPair (ModelA& a, const CurveA& curveA, ModelB& b, const CurveB& curveB,
                      const float* inL, const float* inR, float* aL, float* aR, float* bL, float* bR,
                      int numSamples) noexcept
{
    jassert (buffersApart ({ inL, aL, bL, stereo ? inR : nullptr, stereo ? aR : nullptr, stereo ? bR : nullptr },
                           numSamples));
    FeedbackChain<stereo, ModelA, CurveA> chainA (a, curveA);
    FeedbackChain<stereo, ModelB, CurveB> chainB (b, curveB);
    for (int i = 0; i < numSamples; ++i)
        stepSideBySide (chainA, chainB, inL, inR, aL, aR, bL, bR, i);
    chainA.storeIntoModel();
    chainB.storeIntoModel();
}

/** Samples in a stretch of FeedForwardStretches: what its buffers hold and what runStretches steps by. */
inline constexpr int kFeedForwardStretch = 64;

/** The feed-forward models in passes over a short stretch: only the side-chain filters, the RMS
    state and the ballistics depend on the previous sample, so the detector level, the logarithm and
    curve, and the exponential run in vector passes of their own (feedforward::) instead of
    lengthening one serial chain. Two stretches are in flight: the ballistics of one step along with
    the filters and detectors of the next, so those two serial chains overlap. The arithmetic of
    every sample is the same as in one loop of the per-sample functions.

    runStretches drives one or more of these, and at every sample whatever else should run in the
    same loop. Each input sample is read before the same index is written (the buffers may be
    shared), and the stretch ahead has been read already. */
template <bool stereo, bool rms, bool limited, typename Model>
class FeedForwardStretches
{
public:
    static constexpr bool kRms = rms;

    FeedForwardStretches (Model& model, const float* inputL, const float* inputR, float* outputL, float* outputR) noexcept
        : m (model), st (model), curve (model.curve()), inL (inputL), inR (inputR), outL (outputL), outR (outputR)
    {
        jassert (model.detectorL.mode == (rms ? 1 : 0) && model.detectorR.mode == model.detectorL.mode);
        jassert (model.ballistics.rateLimit == limited && ! model.ballistics.dualRelease);
    }

    /** Detects the first n samples (the first stretch) and takes their targets. */
    void begin (int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            detect (i);
        targetsOfStates (work[0], n);
    }

    /** Sample i of the current stretch through the ballistics. */
    void stepBallistics (int i) noexcept { work[current][i] = std::max (st.ballistics.template processSingle<limited> (work[current][i]), 0.0f); }

    /** Input sample `index`, in the stretch ahead, through the filters and detectors. */
    void detect (int index) noexcept
    {
        const int i = index % kFeedForwardStretch;
        stateL[i] = st.detectorL.template step<rms> (st.hpf.processLeft (inL[index] * st.driveGain));
        if constexpr (stereo)
            stateR[i] = st.detectorR.template step<rms> (st.hpf.processRight (inR[index] * st.driveGain));
    }

    /** After the current stretch of n samples from start, with `ahead` samples of the next detected:
        the next stretch's targets, this one's gains and output samples. */
    void endStretch (int start, int n, int ahead) noexcept
    {
        float* w = work[current];
        st.g = w[n - 1];
        if (ahead > 0)
            targetsOfStates (work[current ^ 1], ahead);
        feedforward::reductionsToGains (w, n);
        for (int i = 0; i < n; ++i)
        {
            outL[start + i] = inL[start + i] * st.driveGain * w[i];
            if constexpr (stereo)
                outR[start + i] = inR[start + i] * st.driveGain * w[i];
        }
        current ^= 1;
    }

    void storeIntoModel() const noexcept { st.storeInto (m); }

private:
    template <bool, typename, typename>
    friend class FeedForwardPair;

    void targetsOfStates (float* targets, int n) noexcept
    {
        feedforward::levelsOfStates (stateL, stateR, targets, n, rms, stereo);
        feedforward::levelsToTargets (targets, n, curve.slope, curve.kneeDb);
    }

    Model& m;
    LoopState<Model> st;
    SoftKneeCurve curve;
    const float* inL;
    const float* inR;
    float* outL;
    float* outR;
    // Detector states of the stretch ahead; level, target, gain reduction and gain of the two.
    float stateL[kFeedForwardStretch] {}, stateR[kFeedForwardStretch] {};
    float work[2][kFeedForwardStretch] {};
    int current = 0;
};

/** Two feed-forward models' stretches (FeedForwardStretches) on the same input, whose side-chain
    filters and detectors step in the four lanes of one vector: left and right of the first model,
    then of the second. Each lane does exactly the arithmetic of that model's own detect; the vector
    does it in a quarter of the instructions, which leaves room in the shared loop for the feedback
    models' chains. Runs in runStretches as one model. */
template <bool stereo, typename StretchesA, typename StretchesB>
class FeedForwardPair
{
public:
    FeedForwardPair (StretchesA& first, StretchesB& second) noexcept : a (first), b (second)
    {
        jassert (a.inL == b.inL && (! stereo || a.inR == b.inR));
        const auto lanesOf = [this] (auto member)
        { return Lanes { member (a.st, false), member (a.st, true), member (b.st, false), member (b.st, true) }; };
        drive = lanesOf ([] (const auto& st, bool) { return st.driveGain; });
        coef1 = lanesOf ([] (const auto& st, bool right) { return right ? st.hpf.coefR1 : st.hpf.coefL1; });
        coef2 = lanesOf ([] (const auto& st, bool right) { return right ? st.hpf.coefR2 : st.hpf.coefL2; });
        state1 = lanesOf ([] (const auto& st, bool right) { return right ? st.hpf.stateR1 : st.hpf.stateL1; });
        state2 = lanesOf ([] (const auto& st, bool right) { return right ? st.hpf.stateR2 : st.hpf.stateL2; });
        meanSquare = lanesOf ([] (const auto& st, bool right) { return (right ? st.detectorR : st.detectorL).meanSquare; });
        rmsCoef = lanesOf ([] (const auto& st, bool right) { return (right ? st.detectorR : st.detectorL).coef; });
        filtered = Mask { -a.st.hpf.enabled, -a.st.hpf.enabled, -b.st.hpf.enabled, -b.st.hpf.enabled };
        rms = Mask { -StretchesA::kRms, -StretchesA::kRms, -StretchesB::kRms, -StretchesB::kRms };
    }

    void begin (int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            detect (i);
        a.targetsOfStates (a.work[0], n);
        b.targetsOfStates (b.work[0], n);
    }

    void stepBallistics (int i) noexcept
    {
        a.stepBallistics (i);
        b.stepBallistics (i);
    }

    /** FeedForwardStretches::detect of both models. In mono the right lanes follow the left input
        and are never stored. */
    void detect (int index) noexcept
    {
        const float left = a.inL[index];
        const float right = stereo ? a.inR[index] : left;
        const Lanes d = Lanes { left, right, left, right } * drive;
        const Lanes v = ScHpf::run (d, coef1, state1, coef2, state2, filtered);
        const Lanes stepped = LevelDetector::nextMeanSquare (v, meanSquare, rmsCoef);
        meanSquare = rms ? stepped : meanSquare;
        const Lanes state = rms ? stepped : v;
        const int i = index % kFeedForwardStretch;
        a.stateL[i] = state[0];
        b.stateL[i] = state[2];
        if constexpr (stereo)
        {
            a.stateR[i] = state[1];
            b.stateR[i] = state[3];
        }
    }

    void endStretch (int start, int n, int ahead) noexcept
    {
        a.endStretch (start, n, ahead);
        b.endStretch (start, n, ahead);
    }

    void storeIntoModel() noexcept
    {
        storeLanes (a.st, 0);
        storeLanes (b.st, 2);
        a.storeIntoModel();
        b.storeIntoModel();
    }

private:
    using Lanes = lanes::FloatLanes<4>;
    using Mask = lanes::IntLanes<4>;

    template <typename State>
    void storeLanes (State& st, int left) const noexcept
    {
        st.hpf.stateL1 = state1[left];
        st.hpf.stateL2 = state2[left];
        st.detectorL.meanSquare = meanSquare[left];
        if constexpr (stereo)
        {
            st.hpf.stateR1 = state1[left + 1];
            st.hpf.stateR2 = state2[left + 1];
            st.detectorR.meanSquare = meanSquare[left + 1];
        }
    }

    StretchesA& a;
    StretchesB& b;
    Lanes drive, coef1, coef2, state1, state2, meanSquare, rmsCoef;
    Mask filtered, rms;
};

/** Runs numSamples through the stretches of each of `models` (FeedForwardStretches), calling
    alongside (i) for every sample i in the same loop, before that sample's steps. */
template <typename Alongside, typename... Stretches>
void runStretches (int numSamples, Alongside&& alongside, Stretches&... models) noexcept
{
    constexpr int stretch = kFeedForwardStretch;
    (models.begin (std::min (stretch, numSamples)), ...);
    for (int start = 0; start < numSamples; start += stretch)
    {
        const int n = std::min (stretch, numSamples - start);
        const int ahead = std::clamp (numSamples - start - stretch, 0, stretch);
        int i = 0;
        for (; i < ahead; ++i)
        {
            alongside (start + i);
            (models.stepBallistics (i), ...);
            (models.detect (start + stretch + i), ...);
        }
        for (; i < n; ++i)
        {
            alongside (start + i);
            (models.stepBallistics (i), ...);
        }
        (models.endStretch (start, n, ahead), ...);
    }
    (models.storeIntoModel(), ...);
}

/** A feed-forward model's block: its detector mode (`rms`) and release rate limit (`limited`)
    are fixed by the model, so each model compiles only its own loop, which tests neither per
    sample. Both detectors share that mode; these models never use dual release. */
template <bool rms, bool limited, typename Model>
void runFeedForward (Model& m, const float* inL, const float* inR, float* outL, float* outR, int numSamples,
                     bool stereo) noexcept
{
    if (numSamples <= 0)
        return;
    const auto nothingElse = [] (int) noexcept {};
    if (stereo)
    {
        FeedForwardStretches<true, rms, limited, Model> stretches (m, inL, inR, outL, outR);
        runStretches (numSamples, nothingElse, stretches);
    }
    else
    {
        FeedForwardStretches<false, rms, limited, Model> stretches (m, inL, inR, outL, outR);
        runStretches (numSamples, nothingElse, stretches);
    }
}

/** A feedback model's block. */
template <typename Model, typename Curve>
void runFeedback (Model& m, const float* inL, const float* inR, float* outL, float* outR, int numSamples,
                  bool stereo, Curve curve) noexcept
{
    if (numSamples <= 0)
        return;
    if (stereo)
        runFeedbackLoop<true> (m, inL, inR, outL, outR, numSamples, curve);
    else
        runFeedbackLoop<false> (m, inL, inR, outL, outR, numSamples, curve);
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
