/*
 * Tests four compressor models through their shared CompModel interface, checking each against
 * double-precision references written here. Free helpers build a model for each Kind and wrap
 * type-specific switches as Setting callables that downcast. Other helpers run processComp either
 * one sample at a time, recording the meter after every sample, or over whole buffers in mono or
 * stereo. The checks cover the soft-knee static curve, drive gain, the attack step and release
 * after one impulse, the VCA release rate limit, MU time-constant switching, the side-chain
 * high-pass cut-off, channel linking, empty and in-place calls, reset, and repeated settings.
 * Every model is prepared before it processes, and several cases check which switches survive
 * prepare.
 */
#include "engine/ChannelComp.h"
#include "engine/FetComp.h"
#include "engine/MuComp.h"
#include "engine/VcaComp.h"

#include "support/SampleAssertions.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using quendle::ChannelComp;
using quendle::CompModel;
using quendle::FetComp;
using quendle::MuComp;
using quendle::VcaComp;
using quendle::testing::amplitudeForDetectorDb;
using quendle::testing::makeConstant;
using quendle::testing::makeProgramme;
using quendle::testing::makeSine;
using quendle::testing::samplesIdentical;

namespace
{
// Every time constant in the references below is converted to a coefficient at this rate, so a
// model prepared at any other rate would not match.
constexpr double kRate = 48000.0;

// One enumerator per model; kAllKinds lists all four so the loop-driven tests cover each model.
enum class Kind { vca, mu, fet, chnl };
constexpr Kind kAllKinds[] = { Kind::vca, Kind::mu, Kind::fet, Kind::chnl };

const char* nameOf (Kind kind)
{
    switch (kind)
    {
        case Kind::vca: return "VCA";
        case Kind::mu: return "MU";
        case Kind::fet: return "FET";
        case Kind::chnl: return "CHNL";
    }
    // Only reached for a value outside the four enumerators.
    return "?";
}

std::unique_ptr<CompModel> makeModel (Kind kind)
{
    switch (kind)
    {
        case Kind::vca: return std::make_unique<VcaComp>();
        case Kind::mu: return std::make_unique<MuComp>();
        case Kind::fet: return std::make_unique<FetComp>();
        case Kind::chnl: return std::make_unique<ChannelComp>();
    }
    // Only reached for a value outside the four enumerators; callers dereference the result
    // without a check.
    return nullptr;
}

// Mu and fet detectors read the previous output sample, so their response to an input lags by one
// sample; the impulse test shifts its expected attack index by this.
bool isFeedback (Kind kind) { return kind == Kind::mu || kind == Kind::fet; }

using Setting = std::function<void (CompModel&)>;

// Each of these downcasts with static_cast, so a Setting must only be applied to a model of the
// matching class.
Setting muTc (int tc) { return [tc] (CompModel& m) { static_cast<MuComp&> (m).setTc (tc); }; }
Setting fetAll (bool on) { return [on] (CompModel& m) { static_cast<FetComp&> (m).setAll (on); }; }
Setting vcaEase (bool on) { return [on] (CompModel& m) { static_cast<VcaComp&> (m).setEase (on); }; }
Setting chnlFast (bool on) { return [on] (CompModel& m) { static_cast<ChannelComp&> (m).setFast (on); }; }

// Runs first and then second on the same model, so both (vcaEase (true), vcaEase (false)) ends
// with ease off after having switched it on.
Setting both (Setting first, Setting second)
{
    return [first, second] (CompModel& m) { first (m); second (m); };
}

/** The coefficient of a time constant in milliseconds, computed in double as a reference. */
double timeCoef (double ms, double rate = kRate) { return 1.0 - std::exp (-1.0 / (rate * ms * 0.001)); }

/** The soft-knee static curve, written out independently of the product's. */
double referenceCurve (double levelDb, double slope, double kneeDb)
{
    // Below the lower edge no reduction; above the upper edge a straight line through the origin;
    // between them a quadratic that meets both. At the upper edge the quadratic gives slope * k^2
    // / (2k) = slope * k/2, the same as the line.
    if (levelDb <= -kneeDb / 2)
        return 0.0;
    if (levelDb >= kneeDb / 2)
        return slope * levelDb;
    return slope * (levelDb + kneeDb / 2) * (levelDb + kneeDb / 2) / (2 * kneeDb);
}

double muTarget (double levelDb)
{
    // The slope rises linearly from 1 at 0 dB to 5 at 24 dB and is clamped outside that range,
    // with a 6 dB knee. At 12 dB the slope is 3, giving 36; at 2 dB it is 4/3, giving 4/3 * 25/12
    // = 25/9.
    return referenceCurve (levelDb, 1.0 + 4.0 * std::clamp (levelDb / 24.0, 0.0, 1.0), 6.0);
}

/** Mono, one sample per call, so the meter of every sample is seen. */
std::vector<float> meterTrace (CompModel& model, const std::vector<float>& input,
                               std::vector<float>* output = nullptr)
{
    // Reserving lets the loop push one meter reading per input sample without reallocating.
    std::vector<float> meters;
    meters.reserve (input.size());
    for (float x : input)
    {
        float out = 0.0f, unusedRight = 0.0f;
        // Passes the same sample as both inputs and a dummy right output; in mono mode the right
        // channel is expected to be ignored.
        model.processComp (&x, &x, &out, &unusedRight, 1, false);
        meters.push_back (model.getMeterGrDb());
        if (output != nullptr)
            output->push_back (out);
    }
    return meters;
}

struct StereoOut
{
    std::vector<float> left, right;
};

StereoOut processStereo (CompModel& model, const std::vector<float>& left, const std::vector<float>& right)
{
    // Both outputs are sized from their inputs, but the sample count passed on is left.size(), so
    // right must be at least as long as left.
    StereoOut out { std::vector<float> (left.size()), std::vector<float> (right.size()) };
    model.processComp (left.data(), right.data(), out.left.data(), out.right.data(),
                       static_cast<int> (left.size()), true);
    return out;
}

std::vector<float> processMono (CompModel& model, const std::vector<float>& input)
{
    std::vector<float> out (input.size());
    // The same output buffer is passed for both channels; this is fine only because mono mode
    // writes just the left output.
    model.processComp (input.data(), input.data(), out.data(), out.data(), static_cast<int> (input.size()), false);
    return out;
}
} // namespace

//==============================================================================
TEST (StaticCurve, KneeEdgesQuadraticAndSlope)
{
    // Each row gives one input to computeTargetGr and the gain reduction the reference curve
    // predicts for it.
    struct Case
    {
        float levelDb, slope, kneeDb, expectedGrDb;
    };
    const Case cases[] = {
        { -10.0f, 0.75f, 1.0f, 0.0f },
        { -0.5f, 0.75f, 1.0f, 0.0f },          // lower knee edge
        { -0.4f, 0.75f, 1.0f, 0.00375f },      // just inside: 0.75 * 0.1^2 / 2
        { 0.0f, 0.75f, 1.0f, 0.09375f },
        { 0.25f, 0.75f, 1.0f, 0.2109375f },
        { 0.5f, 0.75f, 1.0f, 0.375f },         // upper edge: slope * k/2, where the quadratic ends too
        { 0.6f, 0.75f, 1.0f, 0.45f },          // just above: the straight line, not the quadratic (0.45375)
        { 12.0f, 0.75f, 1.0f, 9.0f },
        { -6.0f, 0.75f, 12.0f, 0.0f },
        { 0.0f, 0.75f, 12.0f, 1.125f },
        { 3.0f, 0.75f, 12.0f, 2.53125f },
        { 6.0f, 0.75f, 12.0f, 4.5f },
        { -1.5f, 3.0f, 3.0f, 0.0f },
        { 0.0f, 3.0f, 3.0f, 1.125f },
        { 1.5f, 3.0f, 3.0f, 4.5f },
        { 1.6f, 3.0f, 3.0f, 4.8f },
        { -5.0f, 19.0f, 10.0f, 0.0f },
        { 0.0f, 19.0f, 10.0f, 23.75f },
        { 5.0f, 19.0f, 10.0f, 95.0f },
        { 5.1f, 19.0f, 10.0f, 96.9f },
        { 20.0f, 19.0f, 10.0f, 380.0f },
        { -162.0f, 5.0f, 6.0f, 0.0f },
    };
    // Tolerance is 1e-6 absolute up to 1 dB and relative above, so the 380 dB row may differ by
    // 3.8e-4.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "level " << c.levelDb << " slope " << c.slope << " knee " << c.kneeDb);
        EXPECT_NEAR (quendle::computeTargetGr (c.levelDb, c.slope, c.kneeDb), c.expectedGrDb,
                     1.0e-6f * std::max (1.0f, c.expectedGrDb));
    }
}

TEST (StaticCurve, IsContinuousAtBothKneeEdges)
{
    for (float knee : { 1.0f, 3.0f, 6.0f, 10.0f, 12.0f })
    {
        SCOPED_TRACE (knee);
        const float half = knee / 2;
        // The largest float below the upper edge, where the quadratic is still in use, must agree
        // with the straight-line value at the edge.
        const float below = std::nextafter (half, 0.0f);
        EXPECT_NEAR (quendle::computeTargetGr (below, 0.75f, knee), quendle::computeTargetGr (half, 0.75f, knee), 1.0e-5f);
        // Just above the lower edge the quadratic is of the order slope * ulp^2, far below the
        // 1e-9 tolerance, so the curve starts from zero with no step.
        EXPECT_NEAR (quendle::computeTargetGr (std::nextafter (-half, 0.0f), 0.75f, knee), 0.0f, 1.0e-9f);
    }
}

//==============================================================================
TEST (CompModelDrive, QuietSignalPassesWithExactlyTheDriveGain)
{
    struct Case
    {
        float drive;
        double gainDb;
    };
    // The cases expect drive to map linearly from 0 to 10 onto -6 to +18 dB, 2.4 dB per unit,
    // clamped at both ends: 2.5 gives 0 dB, -3 stays at -6 and 12 stays at +18.
    const Case cases[] = { { -3.0f, -6.0 }, { 0.0f, -6.0 }, { 2.5f, 0.0 },  { 5.0f, 6.0 },
                           { 7.5f, 12.0 },  { 10.0f, 18.0 }, { 12.0f, 18.0 } };
    // Far below every knee even at +18 dB of drive, so the gain reduction stays exactly 0.
    const auto input = makeSine (2000, kRate, 440.0, 1.0e-4f);

    for (auto kind : kAllKinds)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << nameOf (kind) << " drive " << c.drive);
            // A fresh model per case, so no state carries from one drive setting to the next.
            auto model = makeModel (kind);
            model->prepare (kRate);
            model->setDriveNorm (c.drive);
            const auto out = processMono (*model, input);

            const double gain = std::pow (10.0, c.gainDb / 20.0);
            for (size_t i = 0; i < input.size(); ++i)
                ASSERT_NEAR (out[i], input[i] * gain, 2.0e-6 * std::abs (input[i] * gain)) << "sample " << i;
            EXPECT_EQ (model->getMeterGrDb(), 0.0f);
        }
}

//==============================================================================
// One loud sample, then silence, with the side-chain filter off: the first sample the detector
// sees gives exactly one attack step of the static curve's target, and the silence that follows
// shows the release followers alone.
struct ImpulseCase
{
    // Used as the test-instance suffix, so each name must be unique and a valid identifier.
    const char* name;
    Kind kind;
    // Either may be empty; beforePrepare runs before prepare and so tests whether prepare keeps a
    // switch, afterPrepare runs after it.
    Setting beforePrepare, afterPrepare;
    double detectorDb;     // level the detector sees on the loud sample
    double expectedTarget; // static curve there, dB
    double attackMs;
    double releaseAMs, releaseBMs; // equal for a single follower; 0 = release not checked
};

// Lets gtest print a parameter by its name instead of its raw bytes.
void PrintTo (const ImpulseCase& c, std::ostream* os) { *os << c.name; }

class CompModelImpulse : public ::testing::TestWithParam<ImpulseCase>
{
};

TEST_P (CompModelImpulse, AttackStepIsTargetTimesAttackCoefficientThenReleases)
{
    // Each instance builds its own model, so cases are independent of their order.
    const auto& c = GetParam();
    auto model = makeModel (c.kind);
    if (c.beforePrepare)
        c.beforePrepare (*model);
    model->prepare (kRate);
    if (c.afterPrepare)
        c.afterPrepare (*model);
    // 20 Hz turns the side-chain high-pass off, as the side-chain test shows, so the detector sees
    // the impulse unfiltered.
    model->setScHpfHz (20.0f);

    // amplitudeForDetectorDb gives the amplitude the detector reads at the wanted level. For the
    // VCA, dividing by sqrt(timeCoef (15)) makes the first mean-square step x^2 * c equal that
    // level squared.
    float loud = amplitudeForDetectorDb (c.detectorDb);
    if (c.kind == Kind::vca) // RMS: the first sample's mean square is x^2 times the 15 ms coefficient
        loud /= static_cast<float> (std::sqrt (timeCoef (15.0)));

    // 12000 samples cover the furthest release check at attackAt + 10000.
    std::vector<float> input (12000, 0.0f);
    input[0] = loud;
    const auto meters = meterTrace (*model, input);

    // A feedback detector sees the previous output, so its first loud sample passes untouched.
    const size_t attackAt = isFeedback (c.kind) ? 1 : 0;
    if (isFeedback (c.kind))
    {
        // On sample 0 the feedback detector still sees a silent previous output, so no reduction
        // yet.
        EXPECT_EQ (meters[0], 0.0f);
    }

    // From zero, one step of a one-pole follower moves by target * coefficient; for VCA above the
    // knee, 9 * 0.0206 gives about 0.185 dB.
    const double expectedAttack = c.expectedTarget * timeCoef (c.attackMs);
    EXPECT_NEAR (meters[attackAt], expectedAttack, 1.0e-4 * expectedAttack + 1.0e-6) << "attack step";

    // Cases with a release time of 0 stop after checking the attack step.
    if (c.releaseAMs <= 0.0)
        return;

    const double start = meters[attackAt];
    // Per-sample decay factors of the two release followers; for a single follower both are equal.
    const double qa = 1.0 - timeCoef (c.releaseAMs), qb = 1.0 - timeCoef (c.releaseBMs);
    for (int n : { 1, 10, 100, 1000, 10000 })
    {
        // Each follower starts at the attack value and decays geometrically, and the meter is
        // expected to be their mean: with 300 ms at 48 kHz, q is exp(-1/14400), so after 10000
        // samples about half of start remains.
        const double expected = start * 0.5 * (std::pow (qa, n) + std::pow (qb, n));
        EXPECT_NEAR (meters[attackAt + (size_t) n], expected, 2.0e-3 * expected + 1.0e-6)
            << n << " samples into the release";
    }
}

// The rows pin down each model's curve and times: VCA slope 0.75 with a 1 dB knee, or 12 dB with
// ease; FET slope 3 with a 3 dB knee, or 19 and 10 dB with all; channel slope 2/3 with a 2 dB knee
// and 30 or 1 ms attack. MU tc values are clamped to 0..2, and prepare is expected to reset MU tc
// and channel fast but keep VCA ease and FET all.
INSTANTIATE_TEST_SUITE_P (
    Models, CompModelImpulse,
    ::testing::Values (
        ImpulseCase { "VcaBelowKnee", Kind::vca, {}, {}, -0.6, 0.0, 1.0, 0, 0 },
        ImpulseCase { "VcaInsideKnee", Kind::vca, {}, {}, 0.0, 0.09375, 1.0, 0, 0 },
        ImpulseCase { "VcaUpperKneeEdge", Kind::vca, {}, {}, 0.5, 0.375, 1.0, 0, 0 },
        ImpulseCase { "VcaAboveKnee", Kind::vca, {}, {}, 12.0, 9.0, 1.0, 0, 0 },
        ImpulseCase { "VcaEaseInsideKnee", Kind::vca, {}, vcaEase (true), 0.0, 1.125, 1.0, 0, 0 },
        ImpulseCase { "VcaEaseAboveKnee", Kind::vca, {}, vcaEase (true), 6.5, 4.875, 1.0, 0, 0 },
        ImpulseCase { "VcaEaseKeptByPrepare", Kind::vca, vcaEase (true), {}, 0.0, 1.125, 1.0, 0, 0 },
        ImpulseCase { "VcaEaseOffAgain", Kind::vca, {}, both (vcaEase (true), vcaEase (false)), 0.0, 0.09375, 1.0, 0, 0 },

        ImpulseCase { "MuBelowKnee", Kind::mu, {}, {}, -4.0, 0.0, 0.3, 300, 300 },
        ImpulseCase { "MuKneeSlopeOne", Kind::mu, {}, {}, -1.0, 1.0 / 3.0, 0.3, 300, 300 },
        ImpulseCase { "MuKneeCentre", Kind::mu, {}, {}, 0.0, 0.75, 0.3, 300, 300 },
        ImpulseCase { "MuKneeRisingSlope", Kind::mu, {}, {}, 2.0, 25.0 / 9.0, 0.3, 300, 300 },
        ImpulseCase { "MuUpperKneeEdge", Kind::mu, {}, {}, 3.0, 4.5, 0.3, 300, 300 },
        ImpulseCase { "MuSlopeThree", Kind::mu, {}, {}, 12.0, 36.0, 0.3, 300, 300 },
        ImpulseCase { "MuSlopeFiveAt24", Kind::mu, {}, {}, 24.0, 120.0, 0.3, 300, 300 },
        ImpulseCase { "MuSlopeFiveAbove", Kind::mu, {}, {}, 30.0, 150.0, 0.3, 300, 300 },
        ImpulseCase { "MuTcBelowRangeIsSet0", Kind::mu, {}, muTc (-1), 12.0, 36.0, 0.3, 300, 300 },
        ImpulseCase { "MuTcSet1", Kind::mu, {}, muTc (1), 12.0, 36.0, 0.8, 5000, 5000 },
        ImpulseCase { "MuTcSet2DualRelease", Kind::mu, {}, muTc (2), 12.0, 36.0, 0.6, 400, 5000 },
        ImpulseCase { "MuTcAboveRangeIsSet2", Kind::mu, {}, muTc (7), 12.0, 36.0, 0.6, 400, 5000 },
        ImpulseCase { "MuPrepareReturnsToSet0", Kind::mu, muTc (2), {}, 12.0, 36.0, 0.3, 300, 300 },

        ImpulseCase { "FetLowerKneeEdge", Kind::fet, {}, {}, -1.5, 0.0, 0.5, 150, 400 },
        ImpulseCase { "FetInsideKnee", Kind::fet, {}, {}, -1.0, 0.125, 0.5, 150, 400 },
        ImpulseCase { "FetKneeCentre", Kind::fet, {}, {}, 0.0, 1.125, 0.5, 150, 400 },
        ImpulseCase { "FetUpperKneeEdge", Kind::fet, {}, {}, 1.5, 4.5, 0.5, 150, 400 },
        ImpulseCase { "FetAboveKnee", Kind::fet, {}, {}, 12.0, 36.0, 0.5, 150, 400 },
        ImpulseCase { "FetAllBelowKnee", Kind::fet, {}, fetAll (true), -6.0, 0.0, 0.1, 60, 300 },
        ImpulseCase { "FetAllKneeCentre", Kind::fet, {}, fetAll (true), 0.0, 23.75, 0.1, 60, 300 },
        ImpulseCase { "FetAllUpperKneeEdge", Kind::fet, {}, fetAll (true), 5.0, 95.0, 0.1, 60, 300 },
        ImpulseCase { "FetAllAboveKnee", Kind::fet, {}, fetAll (true), 12.0, 228.0, 0.1, 60, 300 },
        ImpulseCase { "FetAllKeptByPrepare", Kind::fet, fetAll (true), {}, 12.0, 228.0, 0.1, 60, 300 },
        ImpulseCase { "FetAllKneeKeptByPrepare", Kind::fet, fetAll (true), {}, 0.0, 23.75, 0.1, 60, 300 },
        ImpulseCase { "FetAllOffAgain", Kind::fet, fetAll (true), fetAll (false), 12.0, 36.0, 0.5, 150, 400 },

        ImpulseCase { "ChnlBelowKnee", Kind::chnl, {}, {}, -1.0, 0.0, 30.0, 300, 300 },
        ImpulseCase { "ChnlKneeCentre", Kind::chnl, {}, {}, 0.0, 0.6666666 / 4.0, 30.0, 300, 300 },
        ImpulseCase { "ChnlUpperKneeEdge", Kind::chnl, {}, {}, 1.0, 0.6666666, 30.0, 300, 300 },
        ImpulseCase { "ChnlAboveKnee", Kind::chnl, {}, {}, 12.0, 12.0 * 0.6666666, 30.0, 300, 300 },
        ImpulseCase { "ChnlFast", Kind::chnl, {}, chnlFast (true), 12.0, 12.0 * 0.6666666, 1.0, 300, 300 },
        ImpulseCase { "ChnlPrepareReturnsToSlow", Kind::chnl, chnlFast (true), {}, 12.0, 12.0 * 0.6666666, 30.0, 300, 300 }),
    [] (const ::testing::TestParamInfo<ImpulseCase>& param) { return std::string (param.param.name); });

//==============================================================================
TEST (VcaComp, PreparedAt48kHasOneMillisecondAttackAndTheRateLimit)
{
    // Reads the ballistics members directly, so this test depends on their names and layout.
    VcaComp vca;
    vca.prepare (48000.0);
    EXPECT_NEAR (vca.ballistics.coefs[0], 0.0206, 5.0e-5);
    // coefs[0] is the attack coefficient: 1 ms at 48 kHz is 48 samples, so 1 - exp(-1/48).
    EXPECT_NEAR (vca.ballistics.coefs[0], 1.0 - std::exp (-1.0 / 48.0), 1.0e-6);
    // 120 dB per second at 48000 samples per second is 0.0025 dB per sample.
    EXPECT_NEAR (vca.ballistics.maxReleaseStepDb, 0.0025, 1.0e-9);
    EXPECT_TRUE (vca.ballistics.rateLimit);
    EXPECT_FALSE (vca.ballistics.dualRelease);
}

TEST (VcaComp, GainReductionFallsAtMost120DbPerSecond)
{
    for (double rate : { 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        VcaComp vca;
        vca.prepare (rate);
        vca.setScHpfHz (20.0f);

        // 45 dB of gain reduction, then silence: the 80 ms follower alone would fall faster.
        const int loudLength = (int) (rate / 2), silentLength = (int) (rate * 1.5);
        // At 60 dB the VCA's 0.75 slope gives 45 dB of reduction, checked after half a second.
        auto input = makeConstant (loudLength, amplitudeForDetectorDb (60.0));
        input.resize ((size_t) (loudLength + silentLength), 0.0f);
        const auto meters = meterTrace (vca, input);
        ASSERT_NEAR (meters[(size_t) loudLength - 1], 45.0, 0.01);

        // Largest per-sample fall allowed: 0.0025 dB at 48 kHz, 0.00125 dB at 96 kHz.
        const double limit = 120.0 / rate;
        double largestFall = 0.0;
        for (size_t i = (size_t) loudLength; i < meters.size(); ++i)
            largestFall = std::max (largestFall, (double) meters[i - 1] - (double) meters[i]);
        EXPECT_LE (largestFall, limit + 1.0e-5);
        // Requiring the largest fall to reach the limit shows the limiter, not the follower, is
        // what holds the release.
        EXPECT_GE (largestFall, limit - 1.0e-5) << "the limit should be what holds the release back here";
        // From 45 dB at 120 dB per second the fall takes 0.375 s, well within the 1.5 s of
        // silence.
        EXPECT_LT (meters.back(), 0.5f) << "the release still ends";
    }
}

TEST (VcaComp, SteadyStateFollowsTheCurveWithFourToOneAboveTheKnee)
{
    struct Case
    {
        bool ease;
        double levelDb, expectedGrDb;
    };
    // Rows without ease use the 1 dB knee, rows with ease the 12 dB knee; the 4:1 ratio shows as
    // 0.75 dB of reduction per dB above the knee, as in 20 dB giving 15 dB.
    const Case cases[] = { { false, -0.5, 0.0 }, { false, 0.0, 0.09375 }, { false, 0.5, 0.375 },
                           { false, 12.0, 9.0 }, { true, -6.0, 0.0 },     { true, 0.0, 1.125 },
                           { true, 6.0, 4.5 },   { true, 20.0, 15.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "ease " << c.ease << " level " << c.levelDb);
        VcaComp vca;
        vca.prepare (kRate);
        vca.setEase (c.ease);
        vca.setScHpfHz (20.0f);
        const float x = amplitudeForDetectorDb (c.levelDb);
        // One second of a constant settles the followers, so the meter reflects the static curve
        // alone.
        const auto out = processMono (vca, makeConstant ((int) kRate, x));

        EXPECT_NEAR (vca.getMeterGrDb(), c.expectedGrDb, 1.0e-3);
        // The last output sample must equal the input scaled by the reduction, so the meter and
        // the applied gain agree.
        const double expectedOut = x * std::pow (10.0, -c.expectedGrDb / 20.0);
        EXPECT_NEAR (out.back(), expectedOut, 2.0e-4 * expectedOut);
    }
}

//==============================================================================
TEST (MuComp, LeavingDualReleaseContinuesTheSingleFollowerFromWhereItWas)
{
    MuComp mu;
    mu.prepare (kRate);
    mu.setScHpfHz (20.0f);
    // Set 2 runs the two release followers; 4800 samples at +12 dB build up more than 3 dB.
    mu.setTc (2);

    const float loud = amplitudeForDetectorDb (12.0);
    std::vector<float> out;
    const auto dualMeters = meterTrace (mu, makeConstant (4800, loud), &out);
    const float dualGr = dualMeters.back();
    ASSERT_GT (dualGr, 3.0f);

    // Set 0's single follower has not run since prepare, so it starts again from 0.
    mu.setTc (0);
    // The feedback detector's level comes from the last output sample, converted to dB with the
    // same offset used again further down.
    const double feedbackDb = 20.0 * std::log10 (std::abs ((double) out.back())) + 18.0;
    const double expected = muTarget (feedbackDb) * timeCoef (0.3);
    const auto singleMeters = meterTrace (mu, { loud }, &out);
    // One attack step from zero towards the target, as for a fresh follower; it must stay below
    // half the dual value, so the dual state was not carried over.
    EXPECT_NEAR (singleMeters[0], expected, 1.0e-3 * expected);
    EXPECT_LT (singleMeters[0], 0.5f * dualGr);

    // And back: the two followers take up from where they were left, one attack step on.
    mu.setTc (2);
    // out now ends with the single output sample processed just before, which had less reduction
    // and is therefore louder.
    const double louderFeedbackDb = 20.0 * std::log10 (std::abs ((double) out.back())) + 18.0;
    // One 0.6 ms attack step from dualGr towards the new target, which holds only if the dual
    // followers kept their value while set 0 ran.
    const double expectedBack = dualGr + (muTarget (louderFeedbackDb) - dualGr) * timeCoef (0.6);
    const auto backMeters = meterTrace (mu, { loud });
    EXPECT_NEAR (backMeters[0], expectedBack, 1.0e-3 * expectedBack);
}

//==============================================================================
TEST (CompModelSideChain, TwentyAndTwentyPointFiveHertzSwitchTheHighPassOff)
{
    struct Case
    {
        float hz;
        bool filtering;
    };
    // The cut-off between 20.5 and 21 Hz separates off from on.
    const Case cases[] = { { 20.0f, false }, { 20.5f, false }, { 21.0f, true }, { 80.0f, true }, { 300.0f, true } };
    const float dc = amplitudeForDetectorDb (12.0);

    for (auto kind : kAllKinds)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << nameOf (kind) << " at " << c.hz << " Hz");
            auto model = makeModel (kind);
            model->prepare (kRate);
            model->setScHpfHz (c.hz);
            // One second of DC is enough for the high-pass to remove it from the detector when it
            // filters.
            processMono (*model, makeConstant ((int) kRate, dc));

            // Without the filter the detector holds the constant's level; through it, DC fades out.
            if (c.filtering)
                EXPECT_LT (model->getMeterGrDb(), 0.5f);
            else
                EXPECT_GT (model->getMeterGrDb(), 3.0f);
        }
}

TEST (CompModelSideChain, HighPassSettingAppliesBeforePrepareToo)
{
    ChannelComp before, after;
    before.setScHpfHz (20.0f);
    // before sets the frequency before prepare, after sets it afterwards; identical outputs mean
    // prepare keeps the setting.
    before.prepare (kRate);
    after.prepare (kRate);
    after.setScHpfHz (20.0f);

    const auto input = makeConstant (4800, amplitudeForDetectorDb (12.0));
    EXPECT_TRUE (samplesIdentical (processMono (after, input), processMono (before, input)));
}

//==============================================================================
TEST (CompModelMono, RightChannelIsNeitherReadNorWritten)
{
    const auto programme = makeProgramme (4096, kRate, 3);
    // The right input is all NaN, so any read of it would show up as NaN in the left output.
    const std::vector<float> poisonedRight (programme.size(), std::numeric_limits<float>::quiet_NaN());
    // Pre-filled right output; it must still hold this value after the mono call.
    constexpr float untouched = 12345.0f;

    for (auto kind : kAllKinds)
    {
        SCOPED_TRACE (nameOf (kind));
        auto mono = makeModel (kind);
        auto stereo = makeModel (kind);
        for (auto* m : { mono.get(), stereo.get() })
        {
            m->prepare (kRate);
            // Both models get the same drive so that the programme is compressed and the two runs
            // are comparable.
            m->setDriveNorm (6.0f);
        }

        std::vector<float> outL (programme.size()), outR (programme.size(), untouched);
        mono->processComp (programme.data(), poisonedRight.data(), outL.data(), outR.data(),
                           (int) programme.size(), false);

        EXPECT_TRUE (quendle::testing::allSamplesEqual (outR.data(), (int) outR.size(), untouched));
        // Linking by the louder of two equal channels is the same as one channel.
        const auto reference = processStereo (*stereo, programme, programme);
        // Linking both equal channels by the louder of them must give exactly the mono result.
        EXPECT_TRUE (samplesIdentical (reference.left, outL));
        EXPECT_GT (mono->getMeterGrDb(), 0.5f) << "the programme should be compressed";

        if (auto* mu = dynamic_cast<MuComp*> (mono.get()))
        {
            // In mono the feedback models keep the right feedback state equal to the left.
            EXPECT_EQ (mu->feedbackR, mu->feedbackL);
        }
        if (auto* fet = dynamic_cast<FetComp*> (mono.get()))
        {
            EXPECT_EQ (fet->feedbackR, fet->feedbackL);
        }
    }
}

TEST (CompModelStereo, LinksByTheLouderChannel)
{
    const auto loud = makeProgramme (4096, kRate, 5);
    std::vector<float> quiet (loud.size());
    // The quiet channel is the loud one at 1% amplitude, 40 dB lower, so the loud side always
    // drives the detector.
    std::transform (loud.begin(), loud.end(), quiet.begin(), [] (float x) { return x * 0.01f; });

    for (auto kind : kAllKinds)
    {
        SCOPED_TRACE (nameOf (kind));
        auto linked = makeModel (kind);
        auto alone = makeModel (kind);
        linked->prepare (kRate);
        alone->prepare (kRate);

        const auto stereo = processStereo (*linked, quiet, loud);
        const auto loudAlone = processMono (*alone, loud);
        // The loud channel processed in stereo must match it processed alone, so the quiet channel
        // has no effect on the detector.
        EXPECT_TRUE (samplesIdentical (loudAlone, stereo.right));
        EXPECT_EQ (linked->getMeterGrDb(), alone->getMeterGrDb());
        // The quiet side gets the loud side's gain.
        for (size_t i = 0; i < loud.size(); i += 97)
        {
            if (loud[i] != 0.0f)
            {
                // Equal output/input ratios show one gain applied to both channels; every 97th
                // sample is checked, skipping zeros to avoid dividing by zero.
                ASSERT_NEAR (stereo.left[i] / quiet[i], stereo.right[i] / loud[i], 1.0e-4) << "sample " << i;
            }
        }
    }
}

//==============================================================================
TEST (CompModelProcess, NoSamplesChangesNothing)
{
    const auto programme = makeProgramme (2048, kRate, 7);

    for (auto kind : kAllKinds)
        for (int count : { 0, -1 })
        {
            SCOPED_TRACE (testing::Message() << nameOf (kind) << " count " << count);
            auto model = makeModel (kind);
            auto twin = makeModel (kind);
            // The twin gets the same history but no empty call, as the reference for what follows.
            for (auto* m : { model.get(), twin.get() })
            {
                m->prepare (kRate);
                m->setDriveNorm (7.0f);
                processStereo (*m, programme, programme);
            }
            const float meterBefore = model->getMeterGrDb();
            ASSERT_GT (meterBefore, 0.0f);

            std::vector<float> outL (16, 7.0f), outR (16, 7.0f);
            model->processComp (programme.data(), programme.data(), outL.data(), outR.data(), count, true);
            EXPECT_TRUE (quendle::testing::allSamplesEqual (outL.data(), 16, 7.0f));
            EXPECT_TRUE (quendle::testing::allSamplesEqual (outR.data(), 16, 7.0f));
            EXPECT_EQ (model->getMeterGrDb(), meterBefore);

            const auto after = processStereo (*model, programme, programme);
            const auto twinAfter = processStereo (*twin, programme, programme);
            // Identical later output shows the empty call did not advance any internal state.
            EXPECT_TRUE (samplesIdentical (twinAfter.left, after.left));
        }
}

TEST (CompModelProcess, OutputMayShareTheInputBuffer)
{
    const auto left = makeProgramme (2048, kRate, 11), right = makeProgramme (2048, kRate, 12);
    for (auto kind : kAllKinds)
    {
        SCOPED_TRACE (nameOf (kind));
        auto separate = makeModel (kind);
        auto inPlace = makeModel (kind);
        separate->prepare (kRate);
        inPlace->prepare (kRate);

        const auto expected = processStereo (*separate, left, right);
        auto l = left, r = right;
        // Input and output pointers alias for both channels; the result must equal processing into
        // separate buffers.
        inPlace->processComp (l.data(), r.data(), l.data(), r.data(), (int) l.size(), true);
        EXPECT_TRUE (samplesIdentical (expected.left, l));
        EXPECT_TRUE (samplesIdentical (expected.right, r));
    }
}

//==============================================================================
// Each model with its character switch on, since a reset must keep settings but clear state.
struct ModelSetup
{
    Kind kind;
    Setting character;
};

// One switch per model, each away from its default, so a reset that cleared settings would change
// the output.
const ModelSetup kCharacterSetups[] = {
    { Kind::vca, vcaEase (true) },
    { Kind::mu, muTc (2) },
    { Kind::fet, fetAll (true) },
    { Kind::chnl, chnlFast (true) },
};

TEST (CompModelReset, RestartsExactlyLikeAFreshlyPreparedModel)
{
    const auto left = makeProgramme (4800, kRate, 21), right = makeProgramme (4800, kRate, 22);
    const auto next = makeProgramme (4800, kRate, 23);

    for (const auto& setup : kCharacterSetups)
    {
        SCOPED_TRACE (nameOf (setup.kind));
        auto used = makeModel (setup.kind);
        auto fresh = makeModel (setup.kind);
        for (auto* m : { used.get(), fresh.get() })
        {
            m->prepare (kRate);
            m->setDriveNorm (8.0f);
            // Both models get identical settings in the same order, so after reset only internal
            // state could make them differ.
            m->setScHpfHz (120.0f);
            setup.character (*m);
        }

        processStereo (*used, left, right);
        ASSERT_GT (used->getMeterGrDb(), 1.0f) << "reset should happen during a compressed passage";
        used->reset();
        // Reset must clear the meter immediately, before any further processing.
        EXPECT_EQ (used->getMeterGrDb(), 0.0f);

        // Different material after reset, so any leftover follower or filter state would show up.
        const auto afterReset = processStereo (*used, next, left);
        const auto reference = processStereo (*fresh, next, left);
        EXPECT_TRUE (samplesIdentical (reference.left, afterReset.left));
        EXPECT_TRUE (samplesIdentical (reference.right, afterReset.right));
    }
}

TEST (CompModelSettings, RepeatingAnUnchangedSwitchEveryBlockChangesNothing)
{
    const auto left = makeProgramme (8192, kRate, 31), right = makeProgramme (8192, kRate, 32);
    constexpr int block = 256;

    for (const auto& setup : kCharacterSetups)
    {
        SCOPED_TRACE (nameOf (setup.kind));
        auto once = makeModel (setup.kind);
        auto everyBlock = makeModel (setup.kind);
        for (auto* m : { once.get(), everyBlock.get() })
        {
            m->prepare (kRate);
            m->setDriveNorm (7.0f);
        }
        // once gets its switch a single time; everyBlock gets it, plus drive and high-pass, before
        // each of its 256-sample blocks.
        setup.character (*once);

        std::vector<float> onceL (left.size()), onceR (left.size()), everyL (left.size()), everyR (left.size());
        for (size_t start = 0; start < left.size(); start += block)
        {
            setup.character (*everyBlock);
            everyBlock->setDriveNorm (7.0f);
            // once never sets the high-pass, so identical outputs require 80 Hz to match what
            // prepare leaves in effect.
            everyBlock->setScHpfHz (80.0f);
            everyBlock->processComp (left.data() + start, right.data() + start, everyL.data() + start,
                                     everyR.data() + start, block, true);
            once->processComp (left.data() + start, right.data() + start, onceL.data() + start,
                               onceR.data() + start, block, true);
        }
        // Identical outputs show that setting a switch to its current value resets no state and
        // restarts no smoothing.
        EXPECT_TRUE (samplesIdentical (onceL, everyL));
        EXPECT_TRUE (samplesIdentical (onceR, everyR));
    }
}
