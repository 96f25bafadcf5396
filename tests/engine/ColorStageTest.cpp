/*
 * Tests ColorStage, the colouring chain of a one-pole low-pass, drive into a selectable shaper and
 * an output trim, with an optional two-times oversampled path. Cases compare it with a
 * double-precision ReferenceColour, with its own one-sample shape() run sample by sample, and with
 * JUCE's half-band oversampler wrapped around that shape. Others pin defaultColorParams per
 * branch, the low-pass coefficient, zero-length and mono calls leaving state alone, reset and
 * re-prepare restarting like a fresh stage, the 49-sample latency, and processBranches matching
 * each stage run alone. Kernel tests run once per kernel width through EveryKernelWidth.
 */
#include "engine/ColorStage.h"
#include "engine/Decibels.h"

#include "tests/engine/EveryKernelWidth.h"
#include "tests/engine/FloatSweep.h"

#include "support/SampleAssertions.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

using quendle::ColorParams;
using quendle::ColorStage;
using quendle::defaultColorParams;
using quendle::testing::allSamplesEqual;
using quendle::testing::bitsOf;
using quendle::testing::floatOf;
using quendle::testing::makeNoise;
using quendle::testing::makeProgramme;
using quendle::testing::samplesIdentical;
using quendle::testing::samplesNear;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// Exact comparison field by field, since the expected rows are literal values.
void expectParamsEqual (const ColorParams& expected, const ColorParams& actual)
{
    EXPECT_EQ (actual.lpfHz, expected.lpfHz);
    EXPECT_EQ (actual.driveDb, expected.driveDb);
    EXPECT_EQ (actual.shape, expected.shape);
    EXPECT_EQ (actual.trimDb, expected.trimDb);
}

/** The stage's chain written out in double: one-pole low-pass, drive into the shaper, trim. */
struct ReferenceColour
{
    ColorParams params;
    // Added to params.driveDb before the shaper, as the stage's extraDriveDb is.
    double extraDriveDb = 0.0;
    double sampleRate = kRate;

    // Anything at or below -100 dB gives exact silence, so a trim of -100 zeroes the output rather
    // than leaving a tiny residue.
    static double gainOf (double db) { return db > -100.0 ? std::pow (10.0, db / 20.0) : 0.0; }

    // Shape 2 is tanh without a clamp; shape 1 is the cubic with an extra -0.12c² term, and every
    // other value is the odd cubic. Both cubics clamp their input to ±1.5 first: at 1.5 the odd
    // cubic gives 1.5 - 3.375 / 6 = 0.9375, and shape 1 gives 0.9375 - 0.27 = 0.6675.
    double shape (double x) const
    {
        const double u = x * gainOf (params.driveDb + extraDriveDb);
        if (params.shape == 2)
            return std::tanh (u);
        const double c = std::clamp (u, -1.5, 1.5);
        if (params.shape == 1)
            return c - 0.12 * c * c - c * c * c / 6.0;
        return c - c * c * c / 6.0;
    }

    std::vector<float> process (const std::vector<float>& input) const
    {
        // One-pole coefficient 1 - exp(-2π fc / fs); 18 kHz at 48 kHz gives about 1 - exp(-2.356)
        // ≈ 0.905.
        const double coef = 1.0 - std::exp (-juce::MathConstants<double>::twoPi * params.lpfHz / sampleRate);
        double state = 0.0;
        std::vector<float> out;
        for (float x : input)
        {
            // The low-pass starts from zero, as a freshly prepared stage does.
            state += (x - state) * coef;
            // Computed in double and rounded to float only here, which is why comparisons with the
            // stage allow 2e-5.
            out.push_back (static_cast<float> (shape (state) * gainOf (params.trimDb)));
        }
        return out;
    }
};

// setParams comes before prepare, and prepare recomputes the coefficient for the given rate; hq is
// set last, on the prepared stage.
void prepareStage (ColorStage& stage, const ColorParams& params, bool hq, double rate = kRate, int maxBlock = kBlock)
{
    stage.setParams (params);
    stage.prepare (rate, maxBlock);
    stage.hq = hq;
}

/** The shapers and the oversampler's filters in each kernel width. */
class ColorStageKernels : public quendle::testing::EveryKernelWidth
{
};

/** Processes a long signal in blocks of at most maxBlock, as the engine does. */
void processInBlocks (ColorStage& stage, std::vector<float>& left, std::vector<float>& right, bool stereo,
                      int block = kBlock)
{
    // The last block takes what remains: 1200 samples in blocks of 512 run as 512, 512 and 176.
    for (size_t start = 0; start < left.size(); start += (size_t) block)
    {
        const int n = std::min (block, (int) (left.size() - start));
        stage.processBlock (left.data() + start, right.data() + start, n, stereo);
    }
}
} // namespace

//==============================================================================
TEST (DefaultColorParams, RowPerBranchAndOutOfRangeBranchesClamped)
{
    // Fields in order: low-pass corner, drive, shape, trim.
    const ColorParams vca { 18000.0f, 3.0f, 0, -0.3f };
    const ColorParams mu { 16000.0f, 4.0f, 1, -0.6f };
    const ColorParams fet { 18000.0f, 6.0f, 2, -0.8f };
    const ColorParams chnl { 19000.0f, 1.5f, 0, -0.1f };

    const struct
    {
        int branch;
        ColorParams expected;
    } cases[] = { { -100, vca }, { -1, vca }, { 0, vca }, { 1, mu }, { 2, fet }, { 3, chnl }, { 4, chnl }, { 100, chnl } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.branch);
        expectParamsEqual (c.expected, defaultColorParams (c.branch));
    }
}

//==============================================================================
TEST (ColorStageShape, CurvesClampsAndDrive)
{
    struct Case
    {
        int shape;
        float driveDb, extraDriveDb, x;
        double expected;
    };
    // √2 is where the odd cubic's slope 1 - c²/2 reaches zero, giving √2 · 2/3 ≈ 0.9428. 6.0206 dB
    // doubles the input. Drives summing to -100 dB must silence.
    const Case cases[] = {
        { 0, 0.0f, 0.0f, 0.5f, 0.5 - 0.125 / 6.0 },
        { 0, 0.0f, 0.0f, 1.5f, 0.9375 },
        { 0, 0.0f, 0.0f, 2.0f, 0.9375 },
        { 0, 0.0f, 0.0f, 100.0f, 0.9375 },
        { 0, 0.0f, 0.0f, -1.5f, -0.9375 },
        { 0, 0.0f, 0.0f, -7.0f, -0.9375 },
        { 0, 0.0f, 0.0f, 1.41421356f, 0.9428090 },  // the curve's largest magnitude
        { 1, 0.0f, 0.0f, 1.5f, 0.6675 },
        { 1, 0.0f, 0.0f, 4.0f, 0.6675 },
        { 1, 0.0f, 0.0f, -1.5f, -1.2075 },
        { 1, 0.0f, 0.0f, -4.0f, -1.2075 },
        { 1, 0.0f, 0.0f, 0.5f, 0.5 - 0.03 - 0.125 / 6.0 },
        { 1, 0.0f, 0.0f, -0.5f, -0.5 - 0.03 + 0.125 / 6.0 },
        { 2, 0.0f, 0.0f, 0.5f, 0.46211715726 },
        { 2, 0.0f, 0.0f, 1.6f, 0.92166855441 },     // tanh has no clamp at 1.5
        { 2, 0.0f, 0.0f, -3.0f, -0.99505475369 },
        { 7, 0.0f, 0.0f, 2.0f, 0.9375 },            // unknown shapes are the odd cubic
        { -1, 0.0f, 0.0f, 0.5f, 0.5 - 0.125 / 6.0 },
        { 0, 6.0206f, 0.0f, 0.5f, 1.0 - 1.0 / 6.0 }, // twice the input: u = 1
        { 1, 6.0206f, 0.0f, -0.5f, -1.0 - 0.12 + 1.0 / 6.0 },
        { 2, 6.0f, 0.0f, 0.1f, std::tanh (0.1 * std::pow (10.0, 6.0 / 20.0)) },
        { 2, 6.0f, 6.0f, 0.1f, 0.37832822030 },     // FET "All": 12 dB into the tanh
        { 0, 0.0f, 6.0206f, 0.5f, 1.0 - 1.0 / 6.0 },
        { 0, -100.0f, 0.0f, 0.7f, 0.0 },
        { 2, -50.0f, -50.0f, 0.7f, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "shape " << c.shape << " drive " << c.driveDb << "+" << c.extraDriveDb
                                         << " x " << c.x);
        ColorStage stage;
        stage.setParams ({ 18000.0f, c.driveDb, c.shape, 0.0f });
        stage.extraDriveDb = c.extraDriveDb;
        // shape() is called on an unprepared stage, so it depends only on the params and
        // extraDriveDb.
        EXPECT_NEAR (stage.shape (c.x), c.expected, 2.0e-5);
    }
}

//==============================================================================
TEST (ColorStageLowPass, CoefficientFromCornerAndCurrentRate)
{
    // Before prepare the coefficient already exists for 44.1 kHz: 1 - exp(-2π · 18000 / 44100) ≈ 1
    // - 0.077 = 0.923.
    ColorStage stage;
    stage.setParams (defaultColorParams (0));
    const double at44k = 1.0 - std::exp (-juce::MathConstants<double>::twoPi * 18000.0 / 44100.0);
    EXPECT_NEAR (stage.lpCoefL, at44k, 1.0e-6);
    EXPECT_NEAR (stage.lpCoefL, 0.923, 5.0e-4);
    EXPECT_EQ (stage.lpCoefR, stage.lpCoefL);

    stage.prepare (96000.0, kBlock);
    const double at96k = 1.0 - std::exp (-juce::MathConstants<double>::twoPi * 18000.0 / 96000.0);
    EXPECT_NEAR (stage.lpCoefL, at96k, 1.0e-6);
    EXPECT_EQ (stage.lpCoefR, stage.lpCoefL);

    // A new corner after prepare uses the current rate, 96 kHz, not 44.1 kHz.
    stage.setParams (defaultColorParams (1));
    const double mu96k = 1.0 - std::exp (-juce::MathConstants<double>::twoPi * 16000.0 / 96000.0);
    EXPECT_NEAR (stage.lpCoefL, mu96k, 1.0e-6);
    EXPECT_EQ (stage.lpCoefR, stage.lpCoefL);
}

TEST (ColorStageProcess, LowPassThenShapeThenTrimAtTheBaseRate)
{
    struct Case
    {
        int branch;
        float extraDriveDb;
    };
    // Each default branch, plus the FET branch with 6 dB of extra drive.
    const Case cases[] = { { 0, 0.0f }, { 1, 0.0f }, { 2, 0.0f }, { 2, 6.0f }, { 3, 0.0f } };
    // Loud enough to reach the clamps of the cubic shapes.
    auto left = makeProgramme (4096, kRate, 41), right = makeProgramme (4096, kRate, 42);
    for (auto* channel : { &left, &right })
        for (auto& s : *channel)
            s *= 2.5f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "branch " << c.branch << " extra drive " << c.extraDriveDb);
        ColorStage stage;
        prepareStage (stage, defaultColorParams (c.branch), false);
        stage.extraDriveDb = c.extraDriveDb;

        // Copies are processed, so the untouched originals can feed the reference.
        auto l = left, r = right;
        processInBlocks (stage, l, r, true);

        ReferenceColour reference { defaultColorParams (c.branch), c.extraDriveDb };
        EXPECT_TRUE (samplesNear (reference.process (left).data(), l.data(), (int) l.size(), 2.0e-5f));
        EXPECT_TRUE (samplesNear (reference.process (right).data(), r.data(), (int) r.size(), 2.0e-5f));
    }
}

TEST (ColorStageProcess, TrimOfMinus100Silences)
{
    for (bool hq : { false, true })
    {
        SCOPED_TRACE (hq ? "HQ" : "base rate");
        ColorStage stage;
        // With the trim at -100 dB, both paths must give exact zeros, not merely tiny values.
        prepareStage (stage, { 18000.0f, 3.0f, 1, -100.0f }, hq);
        auto l = makeProgramme (2048, kRate, 43), r = makeProgramme (2048, kRate, 44);
        processInBlocks (stage, l, r, true);
        EXPECT_TRUE (allSamplesEqual (l.data(), (int) l.size(), 0.0f));
        EXPECT_TRUE (allSamplesEqual (r.data(), (int) r.size(), 0.0f));
    }
}

//==============================================================================
TEST (ColorStageProcess, MonoLeavesTheRightChannelAndItsFiltersAlone)
{
    const auto first = makeProgramme (1024, kRate, 45);
    const auto secondL = makeProgramme (1024, kRate, 46), secondR = makeProgramme (1024, kRate, 47);
    constexpr float untouched = -321.0f;

    for (bool hq : { false, true })
    {
        SCOPED_TRACE (hq ? "HQ" : "base rate");
        ColorStage stage, fresh;
        // The second stage stays unused until the stereo pass, as the baseline for an untouched
        // right channel.
        prepareStage (stage, defaultColorParams (1), hq);
        prepareStage (fresh, defaultColorParams (1), hq);

        auto l = first;
        std::vector<float> r (first.size(), untouched);
        processInBlocks (stage, l, r, false);
        // Mono must not write the right buffer at all, not even with its own input.
        EXPECT_TRUE (allSamplesEqual (r.data(), (int) r.size(), untouched));
        EXPECT_EQ (stage.lpStateR, 0.0f);

        // The right low-pass and oversampler never ran, so they still match a fresh stage's.
        auto l2 = secondL, r2 = secondR, freshL = secondL, freshR = secondR;
        // After the mono run, the right output matching a fresh stage's shows the right
        // oversampler's history was also untouched, which lpStateR alone cannot show.
        processInBlocks (stage, l2, r2, true);
        processInBlocks (fresh, freshL, freshR, true);
        EXPECT_TRUE (samplesIdentical (freshR, r2));
    }
}

TEST (ColorStageProcess, NoSamplesLeavesBuffersAndFilterStatesAlone)
{
    const auto l = makeProgramme (1024, kRate, 48), r = makeProgramme (1024, kRate, 49);

    for (bool hq : { false, true })
    {
        SCOPED_TRACE (hq ? "HQ" : "base rate");
        ColorStage stage, twin;
        prepareStage (stage, defaultColorParams (0), hq);
        prepareStage (twin, defaultColorParams (0), hq);

        // The twin never gets the zero-length call, so any hidden state change would show in the
        // later comparison.
        auto a = l, b = r, twinA = l, twinB = r;
        processInBlocks (stage, a, b, true);
        processInBlocks (twin, twinA, twinB, true);

        std::vector<float> probeL (8, 0.25f), probeR (8, 0.5f);
        const float stateL = stage.lpStateL, stateR = stage.lpStateR;
        stage.processBlock (probeL.data(), probeR.data(), 0, true);
        EXPECT_TRUE (allSamplesEqual (probeL.data(), 8, 0.25f));
        EXPECT_TRUE (allSamplesEqual (probeR.data(), 8, 0.5f));
        EXPECT_EQ (stage.lpStateL, stateL);
        EXPECT_EQ (stage.lpStateR, stateR);

        // Swapping the channels feeds each side a different signal from its earlier one.
        a = r, b = l, twinA = r, twinB = l;
        processInBlocks (stage, a, b, true);
        processInBlocks (twin, twinA, twinB, true);
        EXPECT_TRUE (samplesIdentical (twinA, a));
        EXPECT_TRUE (samplesIdentical (twinB, b));
    }
}

//==============================================================================
TEST (ColorStageLifecycle, ResetAndPrepareAgainRestartLikeAFreshStage)
{
    const auto l = makeProgramme (2048, kRate, 50), r = makeProgramme (2048, kRate, 51);
    const auto nextL = makeProgramme (1024, kRate, 52), nextR = makeProgramme (1024, kRate, 53);

    enum class Restart { reset, prepareSame, prepareLargerBlock };
    for (auto restart : { Restart::reset, Restart::prepareSame, Restart::prepareLargerBlock })
        for (bool hq : { false, true })
        {
            SCOPED_TRACE (testing::Message() << "restart " << (int) restart << (hq ? " HQ" : " base rate"));
            ColorStage used;
            prepareStage (used, defaultColorParams (2), hq, kRate, 64);
            auto a = l, b = r;
            processInBlocks (used, a, b, true, 64);
            // Ensures there is state to clear, so the zero checks below are meaningful.
            ASSERT_NE (used.lpStateL, 0.0f);

            // Only the prepareLargerBlock case changes the block size, to 1024, which re-prepares
            // the buffers as well as clearing state.
            const int nextBlock = restart == Restart::prepareLargerBlock ? 1024 : 64;
            if (restart == Restart::reset)
                used.reset();
            else
                used.prepare (kRate, nextBlock);
            EXPECT_EQ (used.lpStateL, 0.0f);
            EXPECT_EQ (used.lpStateR, 0.0f);

            ColorStage fresh;
            prepareStage (fresh, defaultColorParams (2), hq, kRate, nextBlock);
            auto usedL = nextL, usedR = nextR, freshL = nextL, freshR = nextR;
            processInBlocks (used, usedL, usedR, true, nextBlock);
            processInBlocks (fresh, freshL, freshR, true, nextBlock);
            EXPECT_TRUE (samplesIdentical (freshL, usedL));
            EXPECT_TRUE (samplesIdentical (freshR, usedR));
        }
}

//==============================================================================
TEST (ColorStageHq, OversamplerLatencyIs49SamplesWhateverTheRateOrBlock)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int maxBlock : { 0, 1, 64, 512, 4096 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, block " << maxBlock);
            ColorStage stage;
            // A zero latency marks an oversampler not yet built.
            EXPECT_EQ (stage.osL.latency, 0) << "no oversampler before prepare";
            prepareStage (stage, defaultColorParams (0), true, rate, maxBlock);
            EXPECT_EQ (stage.osL.latency, 49);
            EXPECT_EQ (stage.osR.latency, 49);
        }
}

// Finds the lag of the oversampled output from cross-correlation with the base-rate output, over
// lags 0 to 100, and requires it to equal the reported latency.
TEST (ColorStageHq, OversampledShapingLagsTheBaseRateByTheReportedLatency)
{
    // Quiet enough that the tanh is nearly linear, so the oversampled stage acts as a delay.
    const ColorParams nearlyLinear { 20000.0f, 0.0f, 2, 0.0f };
    const auto noise = makeNoise (8192, 0.01f, 54);

    ColorStage baseRate, oversampled;
    prepareStage (baseRate, nearlyLinear, false);
    prepareStage (oversampled, nearlyLinear, true);
    // The stages run in mono, so the right buffers only fill the argument.
    auto base = noise, hq = noise, unusedL = noise, unusedR = noise;
    processInBlocks (baseRate, base, unusedL, false);
    processInBlocks (oversampled, hq, unusedR, false);

    // -1 remains if no lag correlates positively, which fails the check.
    int bestLag = -1;
    double bestCorrelation = 0.0;
    for (int lag = 0; lag <= 100; ++lag)
    {
        double sum = 0.0;
        for (size_t i = (size_t) lag; i < hq.size(); ++i)
            sum += (double) hq[i] * (double) base[i - (size_t) lag];
        if (sum > bestCorrelation)
        {
            bestCorrelation = sum;
            bestLag = lag;
        }
    }
    EXPECT_EQ (bestLag, oversampled.osL.latency);
}

//==============================================================================
TEST_P (ColorStageKernels, TanhMatchesTheCLibraryToTheBitOnEvery997thFloatAndTheEdges)
{
    // Every 997th bit pattern visits every exponent of both signs; the edges are where the library
    // changes its method: 2^-55, 1, 22, the k of its exp(2x) - 1 reduction, zeros, denormals,
    // infinities and NaNs with payloads, quiet and signalling. Both in the default float mode and with
    // denormals flushed, as the plug-in processes.
    const auto inputs = quendle::testing::every997thFloatAnd (
        { 0x00000000, 0x80000000, 0x00000001, 0x807fffff, 0x00800000, 0x23ffffff, 0x24000000, 0xa4000000,
          0x32ffffff, 0x33000000, 0x3e317218, 0x3e317219, 0x3f051591, 0x3f051592, 0x3f7fffff, 0x3f800000,
          0xbf800000, 0x3ff8aa3b, 0x41afffff, 0x41b00000, 0xc1b00000, 0x41300000, 0x41600000, 0x7f7fffff,
          0x7f800000, 0xff800000, 0x7fc00000, 0xffc00000, 0x7f800001, 0xff812345, 0x7fd00bad });

    for (bool flushDenormals : { false, true })
    {
        SCOPED_TRACE (flushDenormals ? "denormals flushed" : "default float mode");
        // Held in an optional so denormal flushing applies only within this pass of the loop.
        std::optional<juce::ScopedNoDenormals> noDenormals;
        if (flushDenormals)
            noDenormals.emplace();

        auto lanes = inputs;
        quendle::tanhInPlace (lanes.data(), lanes.size());

        int mismatches = 0;
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            const std::uint32_t expected = bitsOf (std::tanh (inputs[i])), actual = bitsOf (lanes[i]);
            if (expected != actual && ++mismatches <= 5)
                ADD_FAILURE() << std::hex << "x " << bitsOf (inputs[i]) << ": library " << expected << ", lanes " << actual;
        }
        EXPECT_EQ (mismatches, 0) << "of " << inputs.size() << " inputs";
    }
}

TEST_P (ColorStageKernels, BlockShapingMatchesTheOneSampleShapeForEveryCurveAndLength)
{
    // Lengths around the vector widths, so the zero-padded last vector is used in every position.
    const int lengths[] = { 1, 3, 4, 5, 7, 8, 9, 15, 17, 512 };
    // Loud, with a NaN-free spread across both clamps of the cubic curves and tanh's ranges.
    auto signal = makeProgramme (512, kRate, 60);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] *= (i % 3 == 0) ? 30.0f : 3.0f;

    for (int shape : { 0, 1, 2 })
        for (int length : lengths)
        {
            SCOPED_TRACE (testing::Message() << "shape " << shape << ", length " << length);
            ColorStage stage;
            prepareStage (stage, { 18000.0f, 4.0f, shape, -0.6f }, false);

            // The right buffer is unused in mono.
            std::vector<float> block (signal.begin(), signal.begin() + length), unused (block.size());
            stage.processBlock (block.data(), unused.data(), length, false);

            // The low-pass as the stage's recursion, then the one-sample curve and the trim.
            std::vector<float> expected;
            float state = 0.0f;
            for (int i = 0; i < length; ++i)
            {
                state = state + (signal[(size_t) i] - state) * stage.lpCoefL;
                expected.push_back (stage.shape (state) * quendle::dbToGain (-0.6f));
            }
            EXPECT_TRUE (samplesIdentical (expected, block));
        }
}

TEST_P (ColorStageKernels, HqBlocksMatchTheFrameworksOversamplerAroundTheOneSampleShapeThenTheTrim)
{
    // Loud enough to reach both clamps of the cubic curves; blocks of uneven length, so that the
    // filters' histories carry over between them.
    auto signal = makeProgramme (1200, kRate, 61);
    for (auto& s : signal)
        s *= 4.0f;
    const int blocks[] = { 512, 1, 37, 200, 8, 442 };

    for (int shape : { 0, 1, 2 })
    {
        SCOPED_TRACE (testing::Message() << "shape " << shape);
        ColorStage stage;
        prepareStage (stage, { 18000.0f, 4.0f, shape, -0.6f }, true);
        // JUCE's oversampler with one channel and one two-times stage of equiripple half-band FIR
        // filters, kept across blocks like the stage's own.
        juce::dsp::Oversampling<float> reference (1, 1, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, false);
        reference.initProcessing (kBlock);

        float state = 0.0f;
        size_t start = 0;
        for (int length : blocks)
        {
            std::vector<float> actual (signal.begin() + (long) start, signal.begin() + (long) start + length);
            std::vector<float> expected = actual, unused (actual.size());
            start += (size_t) length;
            stage.processBlock (actual.data(), unused.data(), length, false);

            // The low-pass runs at the base rate before upsampling, with its state carried between
            // blocks.
            for (auto& x : expected)
                x = state = state + (x - state) * stage.lpCoefL;
            float* channels[] = { expected.data() };
            juce::dsp::AudioBlock<float> block (channels, 1, expected.size());
            auto up = reference.processSamplesUp (block);
            // The one-sample shape is applied to every oversampled sample, then downsampling
            // writes back into block, so the trim comes after decimation.
            for (size_t i = 0; i < up.getNumSamples(); ++i)
                up.setSample (0, (int) i, stage.shape (up.getSample (0, (int) i)));
            reference.processSamplesDown (block);
            for (auto& x : expected)
                x *= quendle::dbToGain (-0.6f);

            ASSERT_TRUE (samplesIdentical (expected, actual)) << "block of " << length << " ending at " << start;
        }
    }
}

// Checks that processBranches gives each of the four stages exactly what that stage's own
// processBlock gives, both in output and in low-pass state.
TEST_P (ColorStageKernels, BranchesSteppedTogetherMatchEachStageAloneSampleForSample)
{
    // Four default stages (FET with "All"'s extra drive), over blocks of uneven length, stereo and mono,
    // at the base rate and oversampled.
    const int blocks[] = { 512, 37, 1, 200, 8, 511 };
    for (bool hq : { false, true })
        for (bool stereo : { true, false })
        {
            SCOPED_TRACE (testing::Message() << (hq ? "HQ" : "base rate") << (stereo ? ", stereo" : ", mono"));
            std::array<ColorStage, ColorStage::kBranches> together, alone;
            for (size_t b = 0; b < ColorStage::kBranches; ++b)
                for (auto* stage : { &together[b], &alone[b] })
                {
                    prepareStage (*stage, defaultColorParams ((int) b), hq);
                    // Branch 2 is the FET branch and gets the 6 dB extra drive.
                    stage->extraDriveDb = b == 2 ? 6.0f : 0.0f;
                }

            // Incremented for every signal, so every branch and block gets different audio.
            juce::int64 seed = 70;
            for (int length : blocks)
            {
                std::array<std::vector<float>, ColorStage::kBranches> l, r, aloneL, aloneR;
                for (size_t b = 0; b < ColorStage::kBranches; ++b)
                {
                    l[b] = makeProgramme (length, kRate, seed++);
                    // In mono the right buffers hold -7, and both paths must leave them equal.
                    r[b] = stereo ? makeProgramme (length, kRate, seed++) : std::vector<float> ((size_t) length, -7.0f);
                    for (auto& s : l[b])
                        s *= 4.0f;
                    aloneL[b] = l[b];
                    aloneR[b] = r[b];
                    // Each alone stage runs on its copies before the joint call, and the two sets
                    // never share state.
                    alone[b].processBlock (aloneL[b].data(), aloneR[b].data(), length, stereo);
                }
                ColorStage::processBranches (together, { l[0].data(), l[1].data(), l[2].data(), l[3].data() },
                                             { r[0].data(), r[1].data(), r[2].data(), r[3].data() }, length, stereo);

                for (size_t b = 0; b < ColorStage::kBranches; ++b)
                {
                    SCOPED_TRACE (testing::Message() << "branch " << b << ", block of " << length);
                    ASSERT_TRUE (samplesIdentical (aloneL[b], l[b]));
                    ASSERT_TRUE (samplesIdentical (aloneR[b], r[b]));
                    EXPECT_EQ (together[b].lpStateL, alone[b].lpStateL);
                    EXPECT_EQ (together[b].lpStateR, alone[b].lpStateR);
                }
            }
        }
}

// Instantiates the ColorStageKernels tests once for each kernel width.
QUENDLE_FOR_EVERY_KERNEL_WIDTH (ColorStageKernels);
