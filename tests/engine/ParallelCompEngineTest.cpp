/*
 * Tests the parallel compressor engine from the outside. Helpers prepare an engine, push a
 * MixSettings into it as the processor would, snap its smoothers, and run buffers through process,
 * either whole or in host blocks. Most tests compare two renders bit for bit rather than against
 * fixed numbers: a gated engine against one whose silenced paths sit at −60 dB, one long block
 * against prepared-size pieces, the active kernel width against SSE2, a faulty input against a
 * zeroed one, and a reset engine against a fresh one. The rest check the dB-to-gain mapping, the
 * interpolated make-up table, the 10 ms linear ramps, the HQ latency, the peak meters and the
 * guards against non-finite and overflowing signals.
 */
#include "engine/ParallelCompEngine.h"

#include "tests/engine/EveryKernelWidth.h"

#include "support/SampleAssertions.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>

using quendle::ColorStage;
using quendle::CompModel;
using quendle::ParallelCompEngine;
using quendle::testing::allSamplesEqual;
using quendle::testing::buffersIdentical;
using quendle::testing::channelsIdentical;
using quendle::testing::makeBuffer;
using quendle::testing::makeConstant;
using quendle::testing::makeNoise;
using quendle::testing::makeProgramme;
using quendle::testing::samplesIdentical;
using quendle::testing::samplesNear;
using quendle::testing::sliceOf;

namespace
{
// Sample rate for most tests. A 10 ms ramp at this rate lasts 480 samples, which is the ramp
// length the gate test uses.
constexpr double kRate = 48000.0;
// The HQ latency that prepare reports at both 44.1 and 48 kHz, whether or not HQ is on. With HQ
// on, the output lags the input by exactly this many samples.
constexpr int kHqLatency = 49;

/** What the processor would push into the engine before a block. */
struct MixSettings
{
    // Linear trims and the in crossfade. As the mix and HQ tests show, engage 1 hears only the
    // processed mix and engage 0 only the untrimmed input.
    float inGain = 1.0f, outGain = 1.0f, engage = 1.0f;
    float dryDb = -3.0f;
    // Level per branch in dB. Index 0 to 3 follows the engine's vca, mu, fet, chnl order.
    std::array<float, 4> branchDb { -2.0f, -4.0f, -6.0f, -8.0f };
    // Drive per branch, on the 0 to 10 scale the make-up table is indexed by.
    std::array<float, 4> drive { 5.0f, 4.0f, 6.0f, 3.0f };
    float scHpfHz = 80.0f;
    // HQ goes through setHq in apply, after prepare, like every other setting here.
    bool hq = false;
};

// Leaves only the dry path audible, at unity. −60 dB lies below the level the engine turns into a
// gain of exactly zero, so the branches add nothing at all.
MixSettings dryOnly()
{
    MixSettings s;
    s.dryDb = 0.0f;
    s.branchDb = { -60.0f, -60.0f, -60.0f, -60.0f };
    return s;
}

// Pushes every control, including unmute and unsolo for all five paths. Applying a fresh
// MixSettings therefore also clears switches left by an earlier call, and the gate test relies on
// this to restore its reference. Only targets are set here; they ramp unless snapParameters
// follows.
void apply (ParallelCompEngine& engine, const MixSettings& s)
{
    engine.inGain.setTargetValue (s.inGain);
    engine.outGain.setTargetValue (s.outGain);
    engine.engage.setTargetValue (s.engage);
    engine.setBranchLevelDb (-1, s.dryDb);
    engine.setBranchMute (-1, false);
    for (int b = 0; b < 4; ++b)
    {
        engine.setBranchLevelDb (b, s.branchDb[(size_t) b]);
        engine.setBranchDrive (b, s.drive[(size_t) b]);
        engine.setBranchMute (b, false);
        engine.setBranchSolo (b, false);
    }
    engine.setScHpfHz (s.scHpfHz);
    engine.setHq (s.hq);
}

/** An engine as the processor leaves it before its first block: prepared, set, snapped. */
std::unique_ptr<ParallelCompEngine> makeEngine (double rate, int block, const MixSettings& settings = {})
{
    auto engine = std::make_unique<ParallelCompEngine>();
    engine->prepare (rate, block);
    apply (*engine, settings);
    // Without the snap, the first block would ramp over 10 ms from the engine's initial values to
    // these targets. Tests expecting exact gains from sample 0 could then not hold.
    engine->snapParameters();
    return engine;
}

juce::AudioBuffer<float> processed (ParallelCompEngine& engine, juce::AudioBuffer<float> buffer)
{
    // process works in place on the copy taken by value, so the caller's buffer is never changed.
    engine.process (buffer, buffer.getNumSamples());
    return buffer;
}

/** The buffer run through the engine in host blocks of the given size. */
juce::AudioBuffer<float> processedInBlocks (ParallelCompEngine& engine, const juce::AudioBuffer<float>& input,
                                            int hostBlock)
{
    juce::AudioBuffer<float> out (input.getNumChannels(), input.getNumSamples());
    for (int start = 0; start < input.getNumSamples(); start += hostBlock)
    {
        // The final block may be short. For example, 2048 samples in host blocks of 300 end with a
        // block of 248.
        const int n = std::min (hostBlock, input.getNumSamples() - start);
        auto block = processed (engine, sliceOf (input, start, n));
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            out.copyFrom (ch, start, block, ch, 0, n);
    }
    return out;
}

juce::AudioBuffer<float> stereoProgramme (int numSamples, juce::int64 seed, double rate = kRate)
{
    // Consecutive seeds give the two channels different material, so swapping left and right would
    // show up.
    return makeBuffer ({ makeProgramme (numSamples, rate, seed), makeProgramme (numSamples, rate, seed + 1) });
}

// The dB-to-gain formula the expectations below use, computed in double and rounded to float once.
float gainOfDb (double db) { return static_cast<float> (std::pow (10.0, db / 20.0)); }
} // namespace

//==============================================================================
TEST (ParallelCompEngineSetup, BeforePrepareNothingIsReportedAndTargetsApplyAtOnce)
{
    // Before prepare, both meters read −100 dB and no HQ latency is reported.
    ParallelCompEngine engine;
    EXPECT_EQ (engine.inLevelDb, -100.0f);
    EXPECT_EQ (engine.outLevelDb, -100.0f);
    EXPECT_EQ (engine.getHqLatencySamples(), 0);
    EXPECT_FALSE (engine.hq);

    // On an unprepared engine, each setter below makes its smoother's current value equal to the
    // target at once, with no ramp.
    engine.setBranchLevelDb (-1, -6.0f);
    engine.setBranchLevelDb (2, 0.0f);
    engine.setBranchDrive (0, 2.5f);
    engine.setBranchMute (1, true);
    engine.setBranchSolo (3, true);
    engine.engage.setTargetValue (0.0f);

    // −6 dB gives 10^(−6/20) ≈ 0.501187.
    EXPECT_NEAR (engine.dryLevel.getCurrentValue(), 0.501187f, 1.0e-6f);
    EXPECT_EQ (engine.level[2].getCurrentValue(), 1.0f);
    // Drive 2.5 on branch 0 falls halfway between the table entries −1.15 and −2.03 dB. That gives
    // −1.59 dB, about 0.8327 as a gain.
    EXPECT_NEAR (engine.makeup[0].getCurrentValue(), 0.8327f, 1.0e-4f);
    EXPECT_EQ (engine.muteGate[1].getCurrentValue(), 0.0f);
    // Soloing any branch closes the dry path's solo gate, and also the gate of every branch that
    // is not soloed, branch 0 here.
    EXPECT_EQ (engine.drySoloGate.getCurrentValue(), 0.0f);
    EXPECT_EQ (engine.soloGate[3].getCurrentValue(), 1.0f);
    EXPECT_EQ (engine.soloGate[0].getCurrentValue(), 0.0f);
    EXPECT_EQ (engine.engage.getCurrentValue(), 0.0f);

    // HQ requested before prepare still reports no latency until prepare has run.
    engine.setHq (true);
    EXPECT_EQ (engine.getHqLatencySamples(), 0);
}

TEST (ParallelCompEngineSetup, PrepareReportsTheHqLatencyWhetherOrNotHqIsOn)
{
    for (double rate : { 44100.0, 48000.0 })
        for (bool hq : { false, true })
        {
            // At both rates the latency is 49 samples whatever the hq flag says, and a flag set
            // before prepare survives it.
            SCOPED_TRACE (testing::Message() << rate << (hq ? " HQ" : ""));
            ParallelCompEngine engine;
            engine.setHq (hq);
            engine.prepare (rate, 512);
            EXPECT_EQ (engine.getHqLatencySamples(), kHqLatency);
            EXPECT_EQ (engine.inLevelDb, -100.0f);
            EXPECT_EQ (engine.outLevelDb, -100.0f);
            EXPECT_EQ (engine.hq, hq);
        }
}

//==============================================================================
TEST (ParallelCompEngineLevels, LevelInDbBecomesAGainTargetWithTheBottomAsOff)
{
    struct Case
    {
        float levelDb;
        float expectedGain;
    };
    // −59.5 dB, anything lower, and NaN all give a target of exactly 0. −59.4 dB already gives its
    // plain gain, 10^(−59.4/20) ≈ 0.00107, so the cut-off lies between these two levels.
    const Case cases[] = {
        { -100.0f, 0.0f },  { -60.0f, 0.0f },   { -59.5f, 0.0f },       { std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { -59.4f, 0.00107152f }, { -6.0f, 0.501187f }, { 0.0f, 1.0f }, { 6.0f, 1.995262f },
    };
    // Branch −1 addresses the dry level and 0 to 3 the branch levels; the mapping must be the same
    // for all five.
    for (int branch = -1; branch < 4; ++branch)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "branch " << branch << " level " << c.levelDb);
            ParallelCompEngine engine;
            engine.prepare (kRate, 512);
            engine.setBranchLevelDb (branch, c.levelDb);
            const auto& smoother = branch < 0 ? engine.dryLevel : engine.level[(size_t) branch];
            // Silenced targets are checked for exact zero, not nearness, so a path turned off
            // contributes nothing to the mix.
            if (c.expectedGain == 0.0f)
                EXPECT_EQ (smoother.getTargetValue(), 0.0f);
            else
                EXPECT_NEAR (smoother.getTargetValue(), c.expectedGain, 1.0e-6f * std::max (1.0f, c.expectedGain));
        }
}

TEST (ParallelCompEngineMakeup, InterpolatesTheDriveTable)
{
    // Make-up in dB at drive 0..10, per branch.
    const float table[4][11] = {
        { 3.33f, 0.95f, -1.15f, -2.03f, -2.78f, -3.50f, -4.17f, -4.83f, -5.45f, -6.06f, -6.65f },
        { 3.71f, 2.50f, 1.52f, 0.68f, -0.09f, -0.80f, -1.47f, -2.10f, -2.71f, -3.28f, -3.83f },
        { 2.25f, 1.42f, 0.73f, 0.08f, -0.56f, -1.20f, -1.82f, -2.44f, -3.04f, -3.64f, -4.22f },
        { 4.89f, 3.11f, 1.52f, 0.15f, -1.06f, -2.18f, -3.23f, -4.22f, -5.17f, -6.08f, -6.95f },
    };
    // makeupGainForDrive needs no prepare. At whole drives it returns the table's dB value as a
    // gain.
    ParallelCompEngine engine;
    for (int b = 0; b < 4; ++b)
        for (int d = 0; d <= 10; ++d)
        {
            SCOPED_TRACE (testing::Message() << "branch " << b << " drive " << d);
            EXPECT_NEAR (engine.makeupGainForDrive (b, (float) d), gainOfDb (table[b][d]), 2.0e-6f);
        }

    struct Case
    {
        int branch;
        float drive;
        double expectedDb;
    };
    // Between whole drives the dB value is interpolated linearly. Branch 1 at 0.25 gives 3.71 +
    // 0.25 × (2.50 − 3.71) = 3.4075 dB, and branch 3 at 9.9 gives −6.08 + 0.9 × (−6.95 + 6.08) =
    // −6.863 dB. Drives above 10 hold the drive-10 entry and drives below 0 hold the drive-0
    // entry.
    const Case cases[] = {
        { 0, 2.5f, -1.59 }, { 0, 5.0f, -3.5 },   { 2, 4.5f, -0.88 },  { 1, 0.25f, 3.4075 },
        { 3, 9.9f, -6.863 }, { 0, 10.0f, -6.65 }, { 0, 12.0f, -6.65 }, { 3, 1000.0f, -6.95 },
        { 1, -1.0f, 3.71 },  { 2, 0.0f, 2.25 },   { 3, -50.0f, 4.89 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "branch " << c.branch << " drive " << c.drive);
        EXPECT_NEAR (engine.makeupGainForDrive (c.branch, c.drive), gainOfDb (c.expectedDb), 2.0e-6f);
    }
    EXPECT_NEAR (engine.makeupGainForDrive (0, 2.5f), 0.8327f, 1.0e-4f);
    // The clamped ends are checked for exact equality, not just nearness.
    EXPECT_EQ (engine.makeupGainForDrive (1, 10.0f), engine.makeupGainForDrive (1, 12.0f));
    EXPECT_EQ (engine.makeupGainForDrive (2, -1.0f), engine.makeupGainForDrive (2, 0.0f));
}

TEST (ParallelCompEngineMakeup, SetBranchDriveSetsTheModelDriveAndTheMakeupTarget)
{
    ParallelCompEngine engine;
    engine.prepare (kRate, 512);
    // Drives 10 and −2 exercise both clamped ends of the range.
    const float drives[] = { 2.5f, 10.0f, -2.0f, 7.25f };
    for (int b = 0; b < 4; ++b)
        engine.setBranchDrive (b, drives[b]);

    const float driveGains[] = { engine.vca.driveGain, engine.mu.driveGain, engine.fet.driveGain, engine.chnl.driveGain };
    // These expectations follow drive × 2.4 − 6 dB, with −2 giving the same −6 dB as drive 0. So
    // 2.5 gives 0 dB, 10 gives 18 dB and 7.25 gives 11.4 dB.
    const double expectedDriveDb[] = { 0.0, 18.0, -6.0, 7.25 * 2.4 - 6.0 };
    for (int b = 0; b < 4; ++b)
    {
        SCOPED_TRACE (b);
        EXPECT_NEAR (driveGains[b], gainOfDb (expectedDriveDb[b]), 1.0e-5f * gainOfDb (expectedDriveDb[b]));
        // The make-up target must equal makeupGainForDrive for the drive passed in, bit for bit,
        // including the out-of-range drives.
        EXPECT_EQ (engine.makeup[(size_t) b].getTargetValue(), engine.makeupGainForDrive (b, drives[b]));
    }
}

//==============================================================================
TEST (ParallelCompEngineSmoothing, RampLastsExactlyTenMillisecondsRoundedDown)
{
    struct Case
    {
        double rate;
        int rampSamples;
    };
    // Ramp length is 10 ms in samples, truncated: 22050 × 0.01 = 220.5 becomes 220.
    const Case cases[] = { { 22050.0, 220 }, { 44100.0, 441 }, { 48000.0, 480 }, { 96000.0, 960 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        // One 2048-sample block holds the longest ramp, 960 samples at 96 kHz, within a single
        // call.
        auto engine = makeEngine (c.rate, 2048, dryOnly());
        // −6.0206 dB is a gain of about 0.5, so the ramp runs from 1 down to about 0.5.
        engine->setBranchLevelDb (-1, -6.0206f);
        const float target = engine->dryLevel.getTargetValue();

        const auto ones = makeConstant (2048, 1.0f);
        const auto out = processed (*engine, makeBuffer ({ ones, ones }));
        const float* y = out.getReadPointer (0);

        for (int i = 0; i < c.rampSamples - 1; ++i)
        {
            // The ramp is linear and already moves one step on its first sample. At 48 kHz, sample
            // 0 is 1 + (target − 1)/480, and sample 479 is the first to sit on the target.
            const double expected = 1.0 + (target - 1.0) * (i + 1) / c.rampSamples;
            ASSERT_NEAR (y[i], expected, 1.0e-5) << "sample " << i;
            // Every sample inside the ramp must stay strictly above the target, so a ramp that
            // lands early fails.
            ASSERT_GT (y[i], target) << "sample " << i;
        }
        // From sample rampSamples − 1 onward, the output equals the target exactly rather than
        // within a tolerance.
        EXPECT_TRUE (allSamplesEqual (y + c.rampSamples - 1, 2048 - c.rampSamples + 1, target));
        EXPECT_TRUE (channelsIdentical (out, 0, out, 1));
    }
}

TEST (ParallelCompEngineSmoothing, ATargetWithinFloatNoiseLeavesTheRunningRampAlone)
{
    const float epsilon = std::numeric_limits<float>::epsilon();
    const float smallestNormal = std::numeric_limits<float>::min();
    struct Case
    {
        const char* name;
        float firstTarget, secondTarget;
        bool ignored;
    };
    // A second target within a float step of the first, or a denormal where zero was, must leave
    // the running ramp alone. A change of four epsilons relative, or twice the smallest normal,
    // must restart it.
    const Case cases[] = {
        { "same value", 0.5f, 0.5f, true },
        { "one step up", 0.5f, std::nextafter (0.5f, 1.0f), true },
        { "one step down", 0.5f, std::nextafter (0.5f, 0.0f), true },
        { "four epsilons up", 0.5f, 0.5f * (1.0f + 4.0f * epsilon), false },
        { "a denormal instead of zero", 0.0f, 1.0e-39f, true },
        { "twice the smallest normal instead of zero", 0.0f, 2.0f * smallestNormal, false },
    };
    const auto ones = makeConstant (1024, 1.0f);
    const auto input = makeBuffer ({ ones, ones });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Two identical engines. Only 'twice' gets a second target, 100 samples into the
        // 480-sample ramp, while 'once' shows the untouched ramp.
        auto once = makeEngine (kRate, 1024, dryOnly());
        auto twice = makeEngine (kRate, 1024, dryOnly());
        once->inGain.setTargetValue (c.firstTarget);
        twice->inGain.setTargetValue (c.firstTarget);

        const auto onceStart = processed (*once, sliceOf (input, 0, 100));
        const auto twiceStart = processed (*twice, sliceOf (input, 0, 100));
        twice->inGain.setTargetValue (c.secondTarget);
        const auto onceRest = processed (*once, sliceOf (input, 100, 900));
        const auto twiceRest = processed (*twice, sliceOf (input, 100, 900));

        // The first 100 samples must match, or the later comparison would prove nothing.
        ASSERT_TRUE (buffersIdentical (onceStart, twiceStart));
        if (c.ignored)
            EXPECT_TRUE (buffersIdentical (onceRest, twiceRest));
        else
            EXPECT_FALSE (buffersIdentical (onceRest, twiceRest)) << "a real change restarts the ramp";
    }
}

TEST (ParallelCompEngineSmoothing, SnapMakesTheNextSampleUseTheNewGains)
{
    auto engine = makeEngine (kRate, 512, dryOnly());
    engine->setBranchLevelDb (-1, -6.0f);
    engine->outGain.setTargetValue (0.5f);
    // snapParameters ends every ramp at once, so sample 0 already uses the new dry level and out
    // trim.
    engine->snapParameters();

    const auto input = stereoProgramme (512, 61);
    const auto out = processed (*engine, input);
    // Exact equality also requires the −60 dB branches to add exactly zero and nothing else to
    // alter the dry samples.
    const float dry = engine->dryLevel.getTargetValue();
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (out.getSample (ch, i), input.getSample (ch, i) * dry * 0.5f) << "channel " << ch << " sample " << i;
}

//==============================================================================
// Gates are checked against a second engine in which the silenced paths' levels are simply off:
// once the gate ramps are over, both must agree sample for sample.
struct GateCase
{
    const char* name;
    // Solo switch per branch.
    std::array<bool, 4> solo;
    bool muteDry;
    // Mute switch per branch.
    std::array<bool, 4> mute;
    // Whether the dry path is still heard. Any solo silences it, and so does its own mute.
    bool dryHeard;
    // Which branches stay heard: the soloed ones, or all of them when none is soloed, minus any
    // muted. A mute beats a solo on the same branch, so SoloAndMuteMu hears nothing.
    std::array<bool, 4> branchHeard;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo (const GateCase& c, std::ostream* os) { *os << c.name; }

class ParallelCompEngineGates : public ::testing::TestWithParam<GateCase>
{
};

TEST_P (ParallelCompEngineGates, SilenceTheRightPathsAfterTheRampAndComeBack)
{
    const auto& c = GetParam();
    // 480 samples is one 10 ms gate ramp at 48 kHz.
    constexpr int ramp = 480, length = 2048;
    const MixSettings settings;
    auto gated = makeEngine (kRate, length, settings);
    auto reference = makeEngine (kRate, length, settings);

    const auto warmUp = stereoProgramme (length, 71);
    // A warm-up block through both engines gives their compressors the same history before any
    // switch changes.
    ASSERT_TRUE (buffersIdentical (processed (*reference, warmUp), processed (*gated, warmUp)));

    for (int b = 0; b < 4; ++b)
    {
        gated->setBranchSolo (b, c.solo[(size_t) b]);
        gated->setBranchMute (b, c.mute[(size_t) b]);
    }
    gated->setBranchMute (-1, c.muteDry);

    // The reference expresses each silenced path as a −60 dB level, which maps to a gain of
    // exactly zero.
    MixSettings heard = settings;
    if (! c.dryHeard)
        heard.dryDb = -60.0f;
    for (size_t b = 0; b < 4; ++b)
        if (! c.branchHeard[b])
            heard.branchDb[b] = -60.0f;
    // apply also unmutes and unsolos, so the reference has no gates closed. The snap makes its
    // levels final at once, while the gated engine is still ramping.
    apply (*reference, heard);
    reference->snapParameters();

    const auto gatedInput = stereoProgramme (length, 73);
    const auto gatedOut = processed (*gated, gatedInput);
    const auto referenceOut = processed (*reference, gatedInput);
    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE (ch);
        // From sample 480 onward both outputs must be identical to the bit, so a closed gate must
        // silence its path as exactly as a zero level does.
        EXPECT_TRUE (samplesIdentical (referenceOut.getReadPointer (ch, ramp), gatedOut.getReadPointer (ch, ramp),
                                       length - ramp));
        // Two samples before the ramp ends, the gates must still be moving. This catches a gate
        // that switches instantly.
        EXPECT_NE (referenceOut.getSample (ch, ramp - 2), gatedOut.getSample (ch, ramp - 2))
            << "the gates should still be ramping";
    }

    // Clearing the switches brings every path back over one ramp.
    for (int b = 0; b < 4; ++b)
    {
        gated->setBranchSolo (b, false);
        gated->setBranchMute (b, false);
    }
    gated->setBranchMute (-1, false);
    // The reference jumps back to the full mix at once, while the gated engine opens its gates
    // over one ramp; both must agree once that ramp is over.
    apply (*reference, settings);
    reference->snapParameters();

    const auto afterInput = stereoProgramme (length, 75);
    const auto gatedAfter = processed (*gated, afterInput);
    const auto referenceAfter = processed (*reference, afterInput);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_TRUE (samplesIdentical (referenceAfter.getReadPointer (ch, ramp), gatedAfter.getReadPointer (ch, ramp),
                                       length - ramp));
}

// Each case lists the switches and the paths that must remain heard. The last argument names each
// test instance after its case.
INSTANTIATE_TEST_SUITE_P (
    SoloAndMute, ParallelCompEngineGates,
    ::testing::Values (
        GateCase { "SoloMu", { false, true, false, false }, false, {}, false, { false, true, false, false } },
        GateCase { "SoloAndMuteMu", { false, true, false, false }, false, { false, true, false, false }, false, {} },
        GateCase { "MuteDry", {}, true, {}, false, { true, true, true, true } },
        GateCase { "MuteChnl", {}, false, { false, false, false, true }, true, { true, true, true, false } },
        GateCase { "SoloVcaAndFet", { true, false, true, false }, false, {}, false, { true, false, true, false } },
        GateCase { "SoloMuMuteDry", { false, true, false, false }, true, {}, false, { false, true, false, false } },
        GateCase { "SoloFetMuteVca", { false, false, true, false }, false, { true, false, false, false }, false,
                   { false, false, true, false } }),
    [] (const ::testing::TestParamInfo<GateCase>& param) { return std::string (param.param.name); });

//==============================================================================
// Each branch alone in the mix must be exactly its model and colour stage, times its make-up.
struct BranchCase
{
    int branch;
    float drive;
    // Whether HQ is on, both in the engine and in the standalone colour stage.
    bool hq;
    // The character switch on the branch's model, plus 6 dB of extra colour drive when the branch
    // is fet.
    bool character;
};

/** A prepared model of the branch with its character switch set as the processor sets it. */
std::unique_ptr<CompModel> makeSwitchedModel (int branch, bool character)
{
    // Index 0 to 3 picks vca, mu, fet and chnl, as the engine's models array does. Each model is
    // prepared at kRate, like the engine's. The character switch becomes setEase, setTc 2 or 0,
    // setAll or setFast respectively.
    switch (branch)
    {
        case 0:
        {
            auto m = std::make_unique<quendle::VcaComp>();
            m->prepare (kRate);
            m->setEase (character);
            return m;
        }
        case 1:
        {
            auto m = std::make_unique<quendle::MuComp>();
            m->prepare (kRate);
            m->setTc (character ? 2 : 0);
            return m;
        }
        case 2:
        {
            auto m = std::make_unique<quendle::FetComp>();
            m->prepare (kRate);
            m->setAll (character);
            return m;
        }
        default:
        {
            auto m = std::make_unique<quendle::ChannelComp>();
            m->prepare (kRate);
            m->setFast (character);
            return m;
        }
    }
}

// Runs its tests once per kernel width, through EveryKernelWidth and the instantiation macro
// below.
class ParallelCompEngineKernels : public quendle::testing::EveryKernelWidth
{
};

TEST_P (ParallelCompEngineKernels, EachBranchIsItsModelThenItsColourStageTimesMakeup)
{
    // Every branch at ordinary drives, every branch switched at drive 8, and two HQ cases.
    const BranchCase cases[] = {
        { 0, 5.0f, false, false }, { 1, 4.0f, false, false }, { 2, 6.0f, false, false }, { 3, 3.0f, false, false },
        { 0, 8.0f, false, true },  { 1, 8.0f, false, true },  { 2, 8.0f, false, true },  { 3, 8.0f, false, true },
        { 1, 5.5f, true, false },  { 2, 9.0f, true, true },
    };
    constexpr int block = 512;
    const auto input = stereoProgramme (4 * block, 81);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "branch " << c.branch << " drive " << c.drive << (c.hq ? " HQ" : "")
                                         << (c.character ? " switched" : ""));
        // The dry path and the other branches at −60 dB are off, leaving only the branch under
        // test, at 0 dB.
        MixSettings solo = dryOnly();
        solo.dryDb = -60.0f;
        solo.branchDb[(size_t) c.branch] = 0.0f;
        solo.drive[(size_t) c.branch] = c.drive;
        // A side-chain filter frequency other than the default, given to both the engine and the
        // standalone model.
        solo.scHpfHz = 120.0f;
        solo.hq = c.hq;
        auto engine = makeEngine (kRate, block, solo);

        // The standalone chain gets the same treatment the processor would give the engine.
        auto model = makeSwitchedModel (c.branch, c.character);
        // The standalone model gets the same drive and side-chain cut that apply gave the engine.
        model->setDriveNorm (c.drive);
        model->setScHpfHz (120.0f);
        ColorStage stage;
        stage.setParams (quendle::defaultColorParams (c.branch));
        stage.prepare (kRate, block);
        stage.hq = c.hq;
        // Only the fet branch gets the extra 6 dB, matching what colorStages[2] receives below.
        stage.extraDriveDb = (c.branch == 2 && c.character) ? 6.0f : 0.0f;

        // The switches are set straight on the engine's members after makeEngine, so they hold for
        // every block processed.
        engine->vca.setEase (c.character);
        engine->mu.setTc (c.character ? 2 : 0);
        engine->fet.setAll (c.character);
        engine->chnl.setFast (c.character);
        engine->colorStages[2].extraDriveDb = (c.character ? 6.0f : 0.0f);

        auto expectedL = quendle::testing::channelOf (input, 0), expectedR = quendle::testing::channelOf (input, 1);
        for (int start = 0; start < input.getNumSamples(); start += block)
        {
            float* l = expectedL.data() + start;
            float* r = expectedR.data() + start;
            // Model first, then colour stage, in place and in 512-sample blocks, as the engine
            // receives them. Four blocks cover the 2048-sample input exactly.
            model->processComp (l, r, l, r, block, true);
            stage.processBlock (l, r, block, true);
        }
        // Make-up comes last, as one multiply per sample after the colour stage.
        const float makeup = engine->makeupGainForDrive (c.branch, c.drive);
        for (auto* channel : { &expectedL, &expectedR })
            for (auto& s : *channel)
                s *= makeup;

        const auto out = processedInBlocks (*engine, input, block);
        // The comparison is bit for bit, so the engine must run the branch in this order and these
        // block sizes.
        EXPECT_TRUE (samplesIdentical (expectedL.data(), out.getReadPointer (0), out.getNumSamples()));
        EXPECT_TRUE (samplesIdentical (expectedR.data(), out.getReadPointer (1), out.getNumSamples()));
        // The gain-reduction meters must agree exactly too, and must be positive so that each case
        // really compresses.
        EXPECT_EQ (engine->models[(size_t) c.branch]->getMeterGrDb(), model->getMeterGrDb());
        EXPECT_GT (model->getMeterGrDb(), 0.0f) << "the branch should be compressing";
    }
}

TEST_P (ParallelCompEngineKernels, OutputEqualsTheSse2KernelsToTheBitThroughHqSwitchingAndBlockSizes)
{
    // Loud and quiet material, every branch audible, HQ switched on and off between blocks of every
    // kind of length, some longer than the prepared size.
    const int blocks[] = { 512, 1, 7, 8, 9, 33, 300, 511, 513, 1100, 16, 17, 64, 200 };
    auto input = stereoProgramme (8 * 512, 131);
    // The first 512 samples are boosted eightfold, giving loud material next to quieter programme.
    input.applyGain (0, 512, 8.0f);

    // Renders with whichever width is active. It is called once with the default width and once
    // with SSE2 forced.
    const auto render = [&]
    {
        auto engine = makeEngine (kRate, 512);
        juce::AudioBuffer<float> out (2, input.getNumSamples());
        bool hq = false;
        for (int start = 0, b = 0; start < input.getNumSamples(); ++b)
        {
            // Block lengths repeat round-robin through the table, and the last block is cut to the
            // samples that remain.
            const int n = std::min (blocks[(size_t) b % std::size (blocks)], input.getNumSamples() - start);
            const auto block = processed (*engine, sliceOf (input, start, n));
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, start, block, ch, 0, n);
            start += n;
            // HQ flips after every block: the first block runs at base rate and each later block
            // switches.
            engine->setHq (hq = ! hq);
        }
        return out;
    };

    const auto actual = render();
    // The scope forces SSE2 until the test ends, so the second render uses the narrowest kernels
    // as its reference.
    const quendle::kernels::ScopedWidth narrowest (quendle::kernels::Width::sse2);
    const auto expected = render();
    EXPECT_TRUE (buffersIdentical (expected, actual));
}

// Instantiates the suite once per kernel width.
QUENDLE_FOR_EVERY_KERNEL_WIDTH (ParallelCompEngineKernels);

TEST (ParallelCompEngineMix, TrimsAndTheInCrossfadeActOnTheirOwnPaths)
{
    // Processed mix = input x 0.5 (in trim) x 4 (out trim) = 2x, faded 25 % in against 75 % of the
    // untrimmed input: 1.25x in all.
    MixSettings s = dryOnly();
    s.inGain = 0.5f;
    s.outGain = 4.0f;
    s.engage = 0.25f;
    auto engine = makeEngine (kRate, 512, s);
    const auto input = stereoProgramme (512, 91);
    const auto out = processed (*engine, input);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_NEAR (out.getSample (ch, i), 1.25f * input.getSample (ch, i), 1.0e-6f) << "channel " << ch << " sample " << i;
}

//==============================================================================
struct HqCase
{
    double rate;
    bool hq;
    // Whether setHq(true) is called before prepare instead of only through apply after it.
    bool hqBeforePrepare;
    // Host block length passed to processedInBlocks.
    int hostBlock;
};

TEST (ParallelCompEngineHq, WithInOffTheOutputIsTheInputDelayedByExactlyTheLatency)
{
    // Both rates, with HQ off, on after prepare, or on before prepare, and three host block sizes.
    const HqCase cases[] = {
        { 48000.0, false, false, 512 }, { 44100.0, false, false, 32 },
        { 48000.0, true, false, 512 },  { 48000.0, true, true, 512 },
        { 44100.0, true, false, 32 },   { 44100.0, true, true, 300 },
    };
    const auto input = makeBuffer ({ makeNoise (2048, 0.8f, 101), makeNoise (2048, 0.8f, 102) });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << (c.hq ? " HQ" : "") << (c.hqBeforePrepare ? " set before prepare" : "")
                                         << ", blocks of " << c.hostBlock);
        ParallelCompEngine engine;
        MixSettings s;
        // engage 0 passes the untrimmed input through alone, so only the HQ delay can alter it.
        s.engage = 0.0f;
        if (c.hqBeforePrepare)
            engine.setHq (true);
        engine.prepare (c.rate, 512);
        s.hq = c.hq;
        apply (engine, s);
        engine.snapParameters();

        // With HQ off there is no delay, even though 49 samples are still reported.
        const int delay = c.hq ? engine.getHqLatencySamples() : 0;
        EXPECT_EQ (engine.getHqLatencySamples(), kHqLatency);
        const auto out = processedInBlocks (engine, input, c.hostBlock);
        for (int ch = 0; ch < 2; ++ch)
        {
            SCOPED_TRACE (ch);
            // The first 'delay' samples are exactly zero; after that the input follows bit for
            // bit.
            EXPECT_TRUE (allSamplesEqual (out.getReadPointer (ch), delay, 0.0f));
            EXPECT_TRUE (samplesIdentical (input.getReadPointer (ch), out.getReadPointer (ch, delay),
                                           input.getNumSamples() - delay));
        }
    }
}

TEST (ParallelCompEngineHq, TheDryPathIsDelayedWithTheBranches)
{
    // Only the dry path is heard, trimmed by 0.5, with HQ on. The dry path must carry both the
    // trim and the 49-sample delay, so it stays aligned with the oversampled branches.
    MixSettings s = dryOnly();
    s.inGain = 0.5f;
    s.hq = true;
    auto engine = makeEngine (kRate, 512, s);
    const auto input = makeBuffer ({ makeNoise (1024, 0.8f, 103), makeNoise (1024, 0.8f, 104) });
    const auto out = processedInBlocks (*engine, input, 512);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_TRUE (allSamplesEqual (out.getReadPointer (ch), kHqLatency, 0.0f));
        for (int i = kHqLatency; i < 1024; ++i)
            ASSERT_EQ (out.getSample (ch, i), input.getSample (ch, i - kHqLatency) * 0.5f) << "sample " << i;
    }
}

TEST (ParallelCompEngineHq, SettingTheSameHqEveryBlockChangesNothing)
{
    for (bool hq : { false, true })
    {
        SCOPED_TRACE (hq ? "HQ" : "base rate");
        MixSettings s;
        s.hq = hq;
        auto once = makeEngine (kRate, 256, s);
        auto everyBlock = makeEngine (kRate, 256, s);
        const auto input = stereoProgramme (2048, 105);

        const auto expected = processedInBlocks (*once, input, 256);
        juce::AudioBuffer<float> actual (2, 2048);
        for (int start = 0; start < 2048; start += 256)
        {
            // Setting the same HQ again before every block must neither reset state nor start a
            // transition: the output must equal that of an engine set once.
            everyBlock->setHq (hq);
            const auto block = processed (*everyBlock, sliceOf (input, start, 256));
            for (int ch = 0; ch < 2; ++ch)
                actual.copyFrom (ch, start, block, ch, 0, 256);
        }
        EXPECT_TRUE (buffersIdentical (expected, actual));
    }
}

//==============================================================================
TEST (ParallelCompEngineChunking, ALongBlockEqualsTheSameSamplesInPreparedSizeBlocks)
{
    struct Case
    {
        double rate;
        bool hq;
    };
    // At 96 kHz the 960-sample ramps run across the chunk border at 512.
    const Case cases[] = { { 48000.0, false }, { 96000.0, false }, { 96000.0, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << (c.hq ? " HQ" : ""));
        MixSettings s;
        s.hq = c.hq;
        // Both engines are prepared for 512. 'whole' must split its 2048-sample call internally,
        // while 'pieces' receives prepared-size blocks.
        auto whole = makeEngine (c.rate, 512, s);
        auto pieces = makeEngine (c.rate, 512, s);

        const auto warmUp = stereoProgramme (512, 111, c.rate);
        ASSERT_TRUE (buffersIdentical (processed (*whole, warmUp), processed (*pieces, warmUp)));

        // New targets just before the long block: every kind of smoother ramps.
        for (auto* e : { whole.get(), pieces.get() })
        {
            // Every kind of smoother gets a new target: the dry and branch levels, a drive-driven
            // make-up, a mute gate, both trims and engage.
            e->setBranchLevelDb (-1, -12.0f);
            e->setBranchLevelDb (1, 2.0f);
            e->setBranchDrive (2, 9.0f);
            e->setBranchMute (3, true);
            e->inGain.setTargetValue (1.4f);
            e->outGain.setTargetValue (0.8f);
            e->engage.setTargetValue (0.6f);
        }

        const auto input = stereoProgramme (2048, 113, c.rate);
        const auto wholeOut = processed (*whole, input);
        float inLevel = -1000.0f, outLevel = -1000.0f;
        juce::AudioBuffer<float> piecesOut (2, 2048);
        for (int start = 0; start < 2048; start += 512)
        {
            const auto block = processed (*pieces, sliceOf (input, start, 512));
            for (int ch = 0; ch < 2; ++ch)
                piecesOut.copyFrom (ch, start, block, ch, 0, 512);
            // After the long call, the meters must equal the maximum over the four pieces. So they
            // report the peak of the whole call, not of its last internal chunk.
            inLevel = std::max (inLevel, pieces->inLevelDb);
            outLevel = std::max (outLevel, pieces->outLevelDb);
        }
        EXPECT_TRUE (buffersIdentical (piecesOut, wholeOut));
        EXPECT_EQ (whole->inLevelDb, inLevel);
        EXPECT_EQ (whole->outLevelDb, outLevel);
    }
}

TEST (ParallelCompEngineChunking, ABlockSizeBelowOneProcessesSampleBySample)
{
    // A prepared block size of 0 is raised to 1, so each sample is processed on its own; the
    // result must still equal the 64-sample engine's.
    auto single = makeEngine (44100.0, 0);
    auto regular = makeEngine (44100.0, 64);
    EXPECT_EQ (single->maxBlock, 1);

    for (auto* e : { single.get(), regular.get() })
        e->setBranchLevelDb (2, 3.0f);
    // Two blocks are run, so state carried from the first into the second is compared as well.
    for (juce::int64 seed : { 121, 123 })
    {
        const auto input = stereoProgramme (64, seed, 44100.0);
        EXPECT_TRUE (buffersIdentical (processed (*regular, input), processed (*single, input)));
    }
}

//==============================================================================
TEST (ParallelCompEngineGuards, NonFiniteInputIsSilencedAndTheRestProcessedNormally)
{
    struct Case
    {
        int channel, index;
        float value;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // NaN, +inf and −inf, at the first, an inner and the last sample of a channel.
    const Case cases[] = { { 0, 10, nan }, { 1, 300, inf }, { 0, 511, -inf }, { 1, 0, nan } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "channel " << c.channel << " sample " << c.index << " value " << c.value);
        auto withFault = makeEngine (kRate, 512);
        auto withZero = makeEngine (kRate, 512);
        auto faulty = stereoProgramme (512, 131);
        auto zeroed = faulty;
        faulty.setSample (c.channel, c.index, c.value);
        zeroed.setSample (c.channel, c.index, 0.0f);

        // A non-finite sample must behave exactly like a zero at that spot, in both output and
        // meters.
        EXPECT_TRUE (buffersIdentical (processed (*withZero, zeroed), processed (*withFault, faulty)));
        EXPECT_EQ (withFault->inLevelDb, withZero->inLevelDb);
        EXPECT_EQ (withFault->outLevelDb, withZero->outLevelDb);
        EXPECT_GT (withFault->outLevelDb, -40.0f) << "the block is processed, not dropped";
    }
}

TEST (ParallelCompEngineGuards, InfiniteOutputSilencesTheBlockAndRestartsFromClearedState)
{
    for (bool hq : { false, true })
        for (int channels : { 2, 4 })
        {
            SCOPED_TRACE (testing::Message() << channels << " channels" << (hq ? " HQ" : ""));
            // A legitimate input near the float limit overflows once the +6 dB input trim applies.
            MixSettings s;
            s.inGain = 2.0f;
            s.hq = hq;
            auto engine = makeEngine (kRate, 512, s);
            auto fresh = makeEngine (kRate, 512, s);

            auto makeBlock = [channels] (juce::int64 seed)
            {
                juce::AudioBuffer<float> block (channels, 512);
                for (int ch = 0; ch < channels; ++ch)
                    block.copyFrom (ch, 0, makeProgramme (512, kRate, seed + ch).data(), 512);
                return block;
            };

            // An ordinary first block gives the engine history that the guard must later clear.
            processed (*engine, makeBlock (141));
            auto overflowing = makeBlock (151);
            // 3e38 × 2 = 6e38, past the largest float of about 3.4e38.
            overflowing.setSample (0, 100, 3.0e38f);
            const auto silenced = processed (*engine, overflowing);
            // Every channel of the overflowing block comes out as zeros, the third and fourth
            // included when present.
            for (int ch = 0; ch < channels; ++ch)
                EXPECT_TRUE (allSamplesEqual (silenced.getReadPointer (ch), 512, 0.0f)) << "channel " << ch;
            // Both meters drop to −180 dB, the reading a silent block gives.
            EXPECT_EQ (engine->inLevelDb, -180.0f);
            EXPECT_EQ (engine->outLevelDb, -180.0f);

            const auto next = makeBlock (161);
            // 'fresh' never saw the first two blocks, so equality shows that the guard cleared all
            // state, not just the output.
            const auto expected = processed (*fresh, next);
            const auto actual = processed (*engine, next);
            EXPECT_TRUE (buffersIdentical (expected, actual));
            EXPECT_EQ (engine->inLevelDb, fresh->inLevelDb);
            EXPECT_EQ (engine->outLevelDb, fresh->outLevelDb);
        }
}

namespace
{
/** A soloed path's render in host blocks: the output and, after every block, the meters. */
struct SoloRender
{
    juce::AudioBuffer<float> output;
    std::vector<std::array<float, 6>> meters; // the four gain reductions, in level, out level
};

// All branches get the same drive, and the solo makes only the chosen one heard; the snap starts
// it without gate ramps. The input length must be a whole number of blocks, because every slice
// taken is a full block.
SoloRender renderSoloed (int branch, bool hq, float drive, const juce::AudioBuffer<float>& input, int block)
{
    MixSettings s;
    s.drive = { drive, drive, drive, drive };
    s.hq = hq;
    auto engine = makeEngine (kRate, block, s);
    engine->setBranchSolo (branch, true);
    engine->snapParameters();

    SoloRender r { juce::AudioBuffer<float> (input.getNumChannels(), input.getNumSamples()), {} };
    for (int start = 0; start < input.getNumSamples(); start += block)
    {
        const auto out = processed (*engine, sliceOf (input, start, block));
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            r.output.copyFrom (ch, start, out, ch, 0, block);
        // One meter snapshot per block: the four models' gain reduction, then the in and out
        // levels.
        r.meters.push_back ({ engine->vca.getMeterGrDb(), engine->mu.getMeterGrDb(), engine->fet.getMeterGrDb(),
                              engine->chnl.getMeterGrDb(), engine->inLevelDb, engine->outLevelDb });
    }
    return r;
}

testing::AssertionResult metersNear (const SoloRender& expected, const SoloRender& actual, int fromBlock, float tolerance)
{
    // The test is written as !(difference ≤ tolerance) so that a NaN meter fails too. Blocks
    // before fromBlock are not compared.
    for (size_t k = (size_t) fromBlock; k < expected.meters.size(); ++k)
        for (size_t m = 0; m < 6; ++m)
            if (! (std::abs (expected.meters[k][m] - actual.meters[k][m]) <= tolerance))
                return testing::AssertionFailure() << "meter " << m << " after block " << k << ": expected "
                                                   << expected.meters[k][m] << ", got " << actual.meters[k][m];
    return testing::AssertionSuccess();
}
} // namespace

TEST (ParallelCompEngineGuards, AHugeFiniteSampleLeavesEachSoloedPathAsWithoutItFourSecondsLater)
{
    // At unity drive 1e18 and 1e19 square to finite floats and 1e30 and the largest float do not;
    // at +6 dB 1e19 no longer does, and the largest float overflows the drive itself.
    constexpr int block = 512, spikeBlock = 4;
    constexpr int settledBlock = 375, blocks = 425; // 4.0 s and 4.5 s at 48 kHz
    constexpr float outputRounding = 4.0f * std::numeric_limits<float>::epsilon(); // the signal peaks near 1
    constexpr float meterRoundingDb = 1e-5f;
    const float largest = std::numeric_limits<float>::max();
    // Positive and negative extremes, each placed at the first and at the last sample of block 4,
    // which are samples 2048 and 2559.
    const float spikes[] = { 1e18f, 1e19f, 1e30f, largest, -largest };
    const int positions[] = { spikeBlock * block, spikeBlock * block + block - 1 };
    const auto programme = stereoProgramme (block * blocks, 307);
    // The compared tail runs over blocks 375 to 424: 25600 samples, starting 192000 samples in.
    const int settledStart = settledBlock * block, settledLength = (blocks - settledBlock) * block;

    for (float drive : { 2.5f, 5.0f })
        for (int branch = 0; branch < 4; ++branch)
            for (bool hq : { false, true })
            {
                // The clean render serves as the reference, and also shows that the path is
                // compressing and audible at the end.
                const auto clean = renderSoloed (branch, hq, drive, programme, block);
                ASSERT_GT (clean.meters.back()[(size_t) branch], 1.0f) << "the path compresses";
                ASSERT_GT (clean.meters.back()[5], -30.0f) << "the path is heard";

                for (float spike : spikes)
                    for (int at : positions)
                    {
                        SCOPED_TRACE (testing::Message() << "drive " << drive << ", path " << branch << (hq ? ", HQ" : "")
                                                         << ", " << spike << " at sample " << at);
                        auto input = programme;
                        // The spike goes into the left channel only.
                        input.setSample (0, at, spike);
                        const auto hit = renderSoloed (branch, hq, drive, input, block);

                        for (int ch = 0; ch < 2; ++ch)
                            EXPECT_TRUE (samplesNear (clean.output.getReadPointer (ch, settledStart),
                                      hit.output.getReadPointer (ch, settledStart),
                                      settledLength, outputRounding))
                                << "channel " << ch;
                        EXPECT_TRUE (metersNear (clean, hit, settledBlock, meterRoundingDb));
                    }
            }
}

//==============================================================================
TEST (ParallelCompEngineMeters, PeakLevelsOfTheLastBlock)
{
    struct Case
    {
        const char* name;
        float peak;
        float inGain;
        float expectedInDb;
    };
    // 20·log10(0.25) ≈ −12.0412 dB. Silence reads −180 dB, which is 20·log10(1e−9), the offset the
    // out-level expectation adds to its peak.
    const Case cases[] = {
        { "silence", 0.0f, 1.0f, -180.0f },
        { "full scale", 1.0f, 1.0f, 0.0f },
        { "half scale trimmed up", 0.5f, 2.0f, 0.0f },
        { "quarter scale", 0.25f, 1.0f, -12.0411998f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MixSettings s = dryOnly();
        s.inGain = c.inGain;
        // The out trim undoes the in trim, so the out meter sees the raw peak, while the in meter
        // reads after the in trim: 0.5 × 2 reads 0 dB.
        s.outGain = 1.0f / c.inGain;
        auto engine = makeEngine (kRate, 512, s);
        // The expectations assume the planted −peak sample in channel 1 is the block's largest
        // magnitude, and its negative sign means the meter must read magnitudes.
        auto block = makeBuffer ({ makeNoise (512, c.peak * 0.9f, 171), makeNoise (512, c.peak * 0.5f, 172) });
        block.setSample (1, 200, -c.peak);
        processed (*engine, block);
        EXPECT_NEAR (engine->inLevelDb, c.expectedInDb, 1.0e-5f);
        EXPECT_NEAR (engine->outLevelDb, 20.0f * std::log10 (c.peak + 1.0e-9f), 1.0e-5f);
        // At 0 dB and at the −180 dB floor, the meter must land on the value exactly.
        if (c.expectedInDb == 0.0f || c.expectedInDb == -180.0f)
        {
            EXPECT_EQ (engine->inLevelDb, c.expectedInDb);
        }
    }
}

TEST (ParallelCompEngineMeters, NoSamplesChangeNothingAndReadAsSilence)
{
    auto engine = makeEngine (kRate, 512);
    processed (*engine, stereoProgramme (512, 181));
    // The first block makes the meters read a real level, so the effect of the empty call on them
    // is visible.
    ASSERT_GT (engine->outLevelDb, -40.0f);

    auto untouched = stereoProgramme (64, 183);
    auto buffer = untouched;
    // A call with zero samples leaves every sample alone but sets both meters to −180 dB, the
    // silent-block reading, not −100 dB.
    engine->process (buffer, 0);
    EXPECT_TRUE (buffersIdentical (untouched, buffer));
    EXPECT_EQ (engine->inLevelDb, -180.0f);
    EXPECT_EQ (engine->outLevelDb, -180.0f);
}

TEST (ParallelCompEngineMeters, OnlyTheFirstNumSamplesAreProcessed)
{
    auto engine = makeEngine (kRate, 512);
    const auto input = stereoProgramme (256, 185);
    auto buffer = input;
    // The first 100 samples are processed, and samples 100 to 255 must stay exactly as they were.
    engine->process (buffer, 100);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_TRUE (samplesIdentical (input.getReadPointer (ch, 100), buffer.getReadPointer (ch, 100), 156));
        EXPECT_FALSE (samplesIdentical (input.getReadPointer (ch), buffer.getReadPointer (ch), 100));
    }
}

TEST (ParallelCompEngineLifecycle, ResetReportsNothingAndRestartsLikeAFreshEngine)
{
    for (bool hq : { false, true })
    {
        SCOPED_TRACE (hq ? "HQ" : "base rate");
        MixSettings s;
        s.hq = hq;
        auto engine = makeEngine (kRate, 512, s);
        auto fresh = makeEngine (kRate, 512, s);
        processed (*engine, stereoProgramme (512, 191));
        // reset puts the meters back to −100 dB, the pre-block value, and must clear all state so
        // that the next block matches a fresh engine.
        engine->reset();
        EXPECT_EQ (engine->inLevelDb, -100.0f);
        EXPECT_EQ (engine->outLevelDb, -100.0f);

        const auto next = stereoProgramme (512, 193);
        EXPECT_TRUE (buffersIdentical (processed (*fresh, next), processed (*engine, next)));
    }
}

TEST (ParallelCompEngineLifecycle, PrepareAgainKeepsTargetsSolosAndHqAndClearsTheRest)
{
    MixSettings s;
    s.hq = true;
    auto engine = makeEngine (44100.0, 256, s);
    processed (*engine, stereoProgramme (512, 195, 44100.0));

    // Changes mid-ramp, a solo and a foreign colour: prepare must land on the targets and defaults.
    engine->setBranchLevelDb (0, 3.0f);
    engine->outGain.setTargetValue (0.7f);
    engine->setBranchSolo (2, true);
    engine->colorStages[1].params.driveDb = 20.0f;
    processed (*engine, stereoProgramme (100, 197, 44100.0));
    // Prepared again mid-ramp, at another rate and block size. prepare must keep the targets, the
    // solo and HQ, restore the default colour drive, and land on the targets without a ramp.
    engine->prepare (kRate, 512);
    EXPECT_EQ (engine->inLevelDb, -100.0f);
    EXPECT_TRUE (engine->hq);
    EXPECT_EQ (engine->colorStages[1].params.driveDb, quendle::defaultColorParams (1).driveDb);

    MixSettings same = s;
    same.branchDb[0] = 3.0f;
    same.outGain = 0.7f;
    // The fresh engine holds, already snapped, the same targets and solo that prepare must leave
    // behind.
    auto fresh = makeEngine (kRate, 512, same);
    fresh->setBranchSolo (2, true);
    fresh->snapParameters();

    const auto next = stereoProgramme (1024, 199);
    EXPECT_TRUE (buffersIdentical (processed (*fresh, next), processed (*engine, next)));
}

//==============================================================================
TEST (ParallelCompEngineChannels, OneChannelIsTheLeftOfAStereoPairOfTheSameSignal)
{
    for (bool hq : { false, true })
    {
        SCOPED_TRACE (hq ? "HQ" : "base rate");
        MixSettings s;
        s.hq = hq;
        auto mono = makeEngine (kRate, 512, s);
        auto stereo = makeEngine (kRate, 512, s);

        const auto signal = makeProgramme (1536, kRate, 201);
        // The same signal, once as a single channel and once in both channels of a pair.
        const auto monoOut = processedInBlocks (*mono, makeBuffer ({ signal }), 512);
        const auto stereoOut = processedInBlocks (*stereo, makeBuffer ({ signal, signal }), 512);
        EXPECT_EQ (monoOut.getNumChannels(), 1);
        // The mono output, both meters and every model's gain reduction must equal the stereo
        // pair's left channel and readings exactly.
        EXPECT_TRUE (channelsIdentical (stereoOut, 0, monoOut, 0));
        EXPECT_EQ (mono->inLevelDb, stereo->inLevelDb);
        EXPECT_EQ (mono->outLevelDb, stereo->outLevelDb);
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ (mono->models[(size_t) b]->getMeterGrDb(), stereo->models[(size_t) b]->getMeterGrDb());
    }
}

TEST (ParallelCompEngineChannels, ChannelsBeyondTheSecondAreLeftAloneExceptByTheGuards)
{
    const auto left = makeProgramme (512, kRate, 211), right = makeProgramme (512, kRate, 212);
    const auto third = makeProgramme (512, kRate, 213), fourth = makeProgramme (512, kRate, 214);

    for (bool poisonFourth : { false, true })
    {
        SCOPED_TRACE (poisonFourth ? "infinity in channel 3" : "finite");
        auto quad = makeEngine (kRate, 512);
        auto pair = makeEngine (kRate, 512);
        auto input = makeBuffer ({ left, right, third, fourth });
        // In one variant, channel 3 gets an infinity. The guard zeroes that sample and changes
        // nothing else in the channel.
        if (poisonFourth)
            input.setSample (3, 17, std::numeric_limits<float>::infinity());

        const auto quadOut = processed (*quad, input);
        const auto pairOut = processed (*pair, makeBuffer ({ left, right }));
        EXPECT_TRUE (channelsIdentical (pairOut, 0, quadOut, 0));
        EXPECT_TRUE (channelsIdentical (pairOut, 1, quadOut, 1));
        // The first two channels must be exactly what a stereo engine gives, and channel 2 passes
        // through untouched.
        EXPECT_TRUE (samplesIdentical (third.data(), quadOut.getReadPointer (2), 512));

        auto expectedFourth = fourth;
        if (poisonFourth)
            expectedFourth[17] = 0.0f;
        EXPECT_TRUE (samplesIdentical (expectedFourth.data(), quadOut.getReadPointer (3), 512));
        // Only the first two channels feed the out meter.
        EXPECT_EQ (quad->outLevelDb, pair->outLevelDb);
    }
}
