/*
 * Checks that the vectorised feed-forward passes give, to the bit, what their scalar per-sample
 * functions give, at each kernel width this CPU runs. The first test compares each pass against
 * those functions over roughly 4.24 million floats of both signs plus special values, and the
 * second checks that each pass writes exactly its first n samples. The last test runs the VCA and
 * CHNL models through processComp in many block lengths and requires every sample and the meter to
 * match a plain per-sample loop over the same units.
 */
#include "engine/ChannelComp.h"
#include "engine/CompressorLoop.h"
#include "engine/FeedForwardPasses.h"
#include "engine/VcaComp.h"

#include "tests/engine/EveryKernelWidth.h"

#include "support/SampleAssertions.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace feedforward = quendle::feedforward;

namespace
{
using quendle::testing::bitsOf;
using quendle::testing::floatOf;

constexpr double kRate = 48000.0;

/** The same bits, or NaN both. */
testing::AssertionResult sameFloats (const std::vector<float>& expected, const std::vector<float>& actual,
                                     const std::vector<float>& inputs)
{
    for (size_t i = 0; i < expected.size(); ++i)
        if (bitsOf (expected[i]) != bitsOf (actual[i]) && ! (std::isnan (expected[i]) && std::isnan (actual[i])))
            return testing::AssertionFailure() << "input " << inputs[i] << " (bits " << std::hex << bitsOf (inputs[i])
                                               << std::dec << "): expected " << expected[i] << ", got " << actual[i];
    return testing::AssertionSuccess();
}

/** Every 1009th float of either sign by bit pattern, so every exponent and mantissa slice comes up,
    then the special values. */
std::vector<float> sweepOfFloats()
{
    std::vector<float> values;
    // Counting stops below the bit pattern of +infinity, so only finite magnitudes are stepped
    // through. Starting at 0 gives about 2.12 million patterns, each pushed once positive and once
    // negated; b = 0 yields both +0 and -0.
    for (std::uint64_t b = 0; b < 0x7f800000u; b += 1009)
    {
        values.push_back (floatOf ((std::uint32_t) b));
        values.push_back (-floatOf ((std::uint32_t) b));
    }
    // Appended after the sweep, so some of these values appear twice; that only repeats a
    // comparison.
    const float specials[] = { 0.0f, -0.0f, 1e-9f, 1.0f, 18.0f, 0.5f, 1.0e19f, 2.0e19f,
                               std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(),
                               std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN() };
    values.insert (values.end(), std::begin (specials), std::end (specials));
    return values;
}

// Has no members of its own: every test inherits the width forced for its whole run.
class FeedForwardPasses : public quendle::testing::EveryKernelWidth
{
};
} // namespace

//==============================================================================
TEST_P (FeedForwardPasses, EachPassGivesTheBitsOfItsPerSampleFunctionsOverTheWholeFloatRange)
{
    const auto inputs = sweepOfFloats();
    const int n = (int) inputs.size();
    quendle::LevelDetector peak, rms;
    // Mode 1 is the detector that stands in for the RMS pass (isRms true); peak keeps its default
    // mode.
    rms.mode = 1;

    // The VCA's two knees and the CHNL's curve.
    const quendle::SoftKneeCurve curves[] = { { 0.75f, 1.0f }, { 0.75f, 12.0f }, { 0.6666666f, 2.0f } };

    for (bool isRms : { false, true })
    {
        const auto& detector = isRms ? rms : peak;
        std::vector<float> expected, mono (inputs.size()), stereo (inputs.size());
        // The reversed sweep serves as the right channel, so each stereo pair holds two different
        // inputs and the max in the expectation really picks between them.
        std::vector<float> reversed (inputs.rbegin(), inputs.rend()), expectedStereo;
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            expected.push_back (detector.levelOf (inputs[i]));
            expectedStereo.push_back (std::max (detector.levelOf (inputs[i]), detector.levelOf (reversed[i])));
        }
        // Mono is called with a null right input and stereo false; only the stereo call gets the
        // reversed buffer.
        feedforward::levelsOfStates (inputs.data(), nullptr, mono.data(), n, isRms, false);
        feedforward::levelsOfStates (inputs.data(), reversed.data(), stereo.data(), n, isRms, true);
        EXPECT_TRUE (sameFloats (expected, mono, inputs)) << (isRms ? "RMS" : "peak") << ", mono";
        EXPECT_TRUE (sameFloats (expectedStereo, stereo, inputs)) << (isRms ? "RMS" : "peak") << ", stereo";
    }

    for (const auto& c : curves)
    {
        std::vector<float> expected, actual = inputs;
        for (float x : inputs)
            expected.push_back (c (quendle::levelToDbInline (x)));
        // Works in place: the buffer goes in as levels and comes out as curve targets, so actual
        // starts as a copy of the inputs.
        feedforward::levelsToTargets (actual.data(), n, c.slope, c.kneeDb);
        EXPECT_TRUE (sameFloats (expected, actual, inputs)) << "slope " << c.slope << ", knee " << c.kneeDb;
    }

    // The inputs are read here as gain reductions, and this pass also overwrites its buffer.
    std::vector<float> expected, actual = inputs;
    for (float x : inputs)
        expected.push_back (quendle::grToGainInline (x));
    feedforward::reductionsToGains (actual.data(), n);
    EXPECT_TRUE (sameFloats (expected, actual, inputs)) << "gains";
}

TEST_P (FeedForwardPasses, EachPassWritesExactlyItsSamplesWhateverTheLength)
{
    // Lengths around every vector width; the floats after the last sample keep their guard value,
    // and the samples themselves are those of the whole-buffer pass.
    constexpr float guard = 12345.0f;
    constexpr size_t room = 40;
    std::vector<float> source (room);
    for (size_t i = 0; i < room; ++i)
        source[i] = 0.01f * (float) i;
    std::vector<float> wholeLevel (room), wholeTargets = source, wholeGains = source;
    // The full 40-sample results are the reference, so a short call must give the same samples at
    // the same positions as a long one.
    feedforward::levelsOfStates (source.data(), source.data(), wholeLevel.data(), (int) room, true, true);
    feedforward::levelsToTargets (wholeTargets.data(), (int) room, 0.75f, 1.0f);
    feedforward::reductionsToGains (wholeGains.data(), (int) room);

    for (int n : { 1, 3, 4, 5, 7, 8, 9, 13, 15, 16, 17, 31, 33 })
    {
        SCOPED_TRACE (n);
        std::vector<float> level (room, guard), targets (room, guard), gains (room, guard);
        // Only the first n samples get real input; the floats after them stay at the guard value
        // and must still hold it once the in-place passes have run.
        std::copy (source.begin(), source.begin() + n, targets.begin());
        std::copy (source.begin(), source.begin() + n, gains.begin());
        feedforward::levelsOfStates (source.data(), source.data(), level.data(), n, true, true);
        feedforward::levelsToTargets (targets.data(), n, 0.75f, 1.0f);
        feedforward::reductionsToGains (gains.data(), n);
        for (size_t i = 0; i < room; ++i)
        {
            const bool written = i < (size_t) n;
            ASSERT_EQ (level[i], written ? wholeLevel[i] : guard) << "levels, float " << i;
            ASSERT_EQ (targets[i], written ? wholeTargets[i] : guard) << "targets, float " << i;
            ASSERT_EQ (gains[i], written ? wholeGains[i] : guard) << "gains, float " << i;
        }
    }
}

//==============================================================================
namespace
{
/** The feed-forward model as one loop of its units, sample by sample: side-chain filter, detector,
    level in dB, curve, ballistics, gain. The reference the passes must equal to the bit. */
template <typename Model>
void perUnitReference (Model& m, const float* inL, const float* inR, float* outL, float* outR, int n, bool stereo,
                       quendle::SoftKneeCurve curve)
{
    for (int i = 0; i < n; ++i)
    {
        const float xL = inL[i] * m.driveGain;
        const float xR = stereo ? inR[i] * m.driveGain : xL;
        float level = m.detectorL.process (m.scHpf.processLeft (xL));
        if (stereo)
            level = std::max (level, m.detectorR.process (m.scHpf.processRight (xR)));
        // The ballistics output is clamped at zero before it is stored, and getMeterGrDb on the
        // passes model is compared against this stored value.
        m.meterGrDb = std::max (m.ballistics.process (curve (quendle::levelToDbInline (level))), 0.0f);
        const float gain = quendle::grToGainInline (m.meterGrDb);
        outL[i] = xL * gain;
        if (stereo)
            outR[i] = xR * gain;
    }
}

/** Runs a prepared model and a copy of it (through its units) over the same programme in blocks of
    many lengths, mono and stereo, with the side-chain filter on and off. */
template <typename Model>
void expectPassesEqualUnits (const Model& prepared, quendle::SoftKneeCurve curve)
{
    const int length = 6000;
    auto left = quendle::testing::makeProgramme (length, kRate, 11);
    auto right = quendle::testing::makeProgramme (length, kRate, 12);
    // This 400-sample burst, eight times louder (about +18 dB), guarantees compression and then a
    // release to track.
    for (int i = 2000; i < 2400; ++i)
        left[(size_t) i] *= 8.0f; // a burst far above the knee, and its release
    // The eight lengths add up to 1279 samples, so 6000 samples cycle through them almost five
    // times. A final block that would overrun is cut to whatever remains.
    const int blockLengths[] = { 1, 7, 64, 65, 128, 500, 3, 511 };

    for (bool stereo : { false, true })
        for (float hpfHz : { 80.0f, 20.0f })
        {
            SCOPED_TRACE (testing::Message() << (stereo ? "stereo" : "mono") << ", side-chain " << hpfHz << " Hz");
            // Each configuration starts from the prepared state. The unit copy is made after
            // setScHpfHz, so both copies carry the same filter setting.
            Model passes = prepared;
            passes.setScHpfHz (hpfHz);
            Model units = passes;
            // In mono the reference never writes the right channel, so outR still matches refR
            // only if processComp also leaves its -1 fill untouched.
            std::vector<float> outL (length), outR (length, -1.0f), refL (length), refR (length, -1.0f);

            int block = 0;
            for (int start = 0; start < length; ++block)
            {
                const int n = std::min (blockLengths[block % 8], length - start);
                const auto s = (size_t) start;
                passes.processComp (&left[s], &right[s], &outL[s], &outR[s], n, stereo);
                perUnitReference (units, &left[s], &right[s], &refL[s], &refR[s], n, stereo, curve);
                // The meter is checked after each block, so a mismatch is caught at the block
                // where it first appears rather than only at the end.
                ASSERT_EQ (passes.getMeterGrDb(), units.meterGrDb) << "after the block at " << start;
                start += n;
            }
            EXPECT_TRUE (quendle::testing::samplesIdentical (refL, outL));
            EXPECT_TRUE (quendle::testing::samplesIdentical (refR, outR));
            // Without compression, equal outputs would prove little, so the run must have left
            // gain-reduction state above zero.
            EXPECT_GT (units.ballistics.grState, 0.0f) << "the model compressed";
        }
}
} // namespace

TEST_P (FeedForwardPasses, VcaAndChnlEqualTheirUnitsSampleBySampleInEveryBlockLength)
{
    for (bool ease : { false, true })
    {
        SCOPED_TRACE (ease ? "VCA, Ease" : "VCA");
        quendle::VcaComp vca;
        vca.prepare (kRate);
        vca.setDriveNorm (7.0f);
        vca.setEase (ease);
        // The knee is read from the model after setEase, so the reference curve uses whatever knee
        // that setting leaves.
        expectPassesEqualUnits (vca, { 0.75f, vca.kneeDb });
    }
    for (bool fast : { false, true })
    {
        SCOPED_TRACE (fast ? "CHNL, Fast" : "CHNL");
        quendle::ChannelComp chnl;
        chnl.prepare (kRate);
        chnl.setDriveNorm (7.0f);
        chnl.setFast (fast);
        expectPassesEqualUnits (chnl, { 0.6666666f, 2.0f });
    }
}

// Creates one instance of every FeedForwardPasses test for each width in widthsThisCpuRuns, named
// by that width.
QUENDLE_FOR_EVERY_KERNEL_WIDTH (FeedForwardPasses);
