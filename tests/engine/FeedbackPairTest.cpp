/*
 * Checks that processMuAndFet, which runs an MU and a FET model in one shared loop, matches each
 * model run alone through its own processComp. PairRun holds the four models: construct it (this
 * prepares all four), give both pairs the same settings, assign sized PairOut buffers, feed
 * blocks, then expectIdentical compares outputs, meters and feedback samples to the bit.
 * Parameterised cases vary time constants, FET mode, drives, side-chain high-pass, rate and block
 * length. Further tests change settings every block and show that a count of zero or below touches
 * neither outputs nor state.
 */
#include "engine/FeedbackPair.h"

#include "tests/engine/SteppedProgramme.h"

#include "support/SampleAssertions.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using quendle::FetComp;
using quendle::MuComp;
using quendle::testing::makeProgramme;
using quendle::testing::makeSteppedProgramme;
using quendle::testing::samplesBitIdentical;

namespace
{
// Every output is prefilled with this value, so a channel that processing never writes keeps it
// and can be detected.
constexpr float kUntouched = 7.0f;

struct PairSettings
{
    int muTc;
    bool fetAll;
    float muDrive, fetDrive;
    float scHpfHz;
};

// Both pairs receive the same setters in the same order, so any effect of that order is the same
// on both sides.
void apply (MuComp& mu, FetComp& fet, const PairSettings& s)
{
    mu.setTc (s.muTc);
    fet.setAll (s.fetAll);
    mu.setDriveNorm (s.muDrive);
    fet.setDriveNorm (s.fetDrive);
    mu.setScHpfHz (s.scHpfHz);
    fet.setScHpfHz (s.scHpfHz);
}

/** Four outputs, filled beforehand so that a channel left alone shows. */
struct PairOut
{
    explicit PairOut (size_t n) : muL (n, kUntouched), muR (n, kUntouched), fetL (n, kUntouched), fetR (n, kUntouched) {}
    std::vector<float> muL, muR, fetL, fetR;
};

/** One pair of models run each through its own processComp, the other through the shared loop, on
    the same blocks with the same settings. */
struct PairRun
{
    // All four models are prepared at the one rate, so the alone and shared pairs start from
    // matching states.
    explicit PairRun (double rate)
    {
        for (auto* mu : { &muAlone, &muShared })
            mu->prepare (rate);
        for (auto* fet : { &fetAlone, &fetShared })
            fet->prepare (rate);
    }

    void applyToBoth (const PairSettings& s)
    {
        apply (muAlone, fetAlone, s);
        apply (muShared, fetShared, s);
    }

    // start is an absolute offset into the whole programme and into every output, so blocks of any
    // length tile the buffers in the same way for both paths.
    void processBlock (const float* inL, const float* inR, size_t start, int n, bool stereo)
    {
        muAlone.processComp (inL + start, inR + start, alone.muL.data() + start, alone.muR.data() + start, n, stereo);
        fetAlone.processComp (inL + start, inR + start, alone.fetL.data() + start, alone.fetR.data() + start, n, stereo);
        quendle::processMuAndFet (muShared, fetShared, inL + start, inR + start, shared.muL.data() + start,
                                  shared.muR.data() + start, shared.fetL.data() + start, shared.fetR.data() + start,
                                  n, stereo);
    }

    /** Outputs, meters and the feedback samples the next block starts from, all to the bit. */
    void expectIdentical() const
    {
        const int n = (int) alone.muL.size();
        EXPECT_TRUE (samplesBitIdentical (alone.muL.data(), shared.muL.data(), n)) << "MU left";
        EXPECT_TRUE (samplesBitIdentical (alone.muR.data(), shared.muR.data(), n)) << "MU right";
        EXPECT_TRUE (samplesBitIdentical (alone.fetL.data(), shared.fetL.data(), n)) << "FET left";
        EXPECT_TRUE (samplesBitIdentical (alone.fetR.data(), shared.fetR.data(), n)) << "FET right";
        // The feedback samples carry into the next block, so comparing them catches a divergence
        // that has not yet reached any output.
        const float aloneState[] = { muAlone.getMeterGrDb(), muAlone.feedbackL, muAlone.feedbackR,
                                     fetAlone.getMeterGrDb(), fetAlone.feedbackL, fetAlone.feedbackR };
        const float sharedState[] = { muShared.getMeterGrDb(), muShared.feedbackL, muShared.feedbackR,
                                      fetShared.getMeterGrDb(), fetShared.feedbackL, fetShared.feedbackR };
        EXPECT_TRUE (samplesBitIdentical (aloneState, sharedState, 6)) << "meter, feedbackL, feedbackR of MU then FET";
    }

    MuComp muAlone, muShared;
    FetComp fetAlone, fetShared;
    // These start empty, so each test has to assign length-sized buffers before calling
    // processBlock.
    PairOut alone { 0 }, shared { 0 };
    // Peak gain reduction is taken from the alone models only, to show that the programme made
    // each model compress.
    float muPeakGrDb = 0.0f, fetPeakGrDb = 0.0f;
};

struct PairCase
{
    const char* name;
    bool stereo;
    double rate;
    int block;
    PairSettings settings;
};

// Lets gtest print a case by its name instead of a dump of raw bytes.
void PrintTo (const PairCase& c, std::ostream* os) { *os << c.name; }

class FeedbackPair : public ::testing::TestWithParam<PairCase>
{
};
} // namespace

//==============================================================================
TEST_P (FeedbackPair, EqualsEachModelInItsOwnLoopToTheBit)
{
    const auto& c = GetParam();
    // This is 0.8 s of programme: 38400 samples at 48 kHz. With blocks of 7 at 44.1 kHz, the 35280
    // samples split into 5040 blocks.
    const int length = (int) (c.rate * 0.8);
    const auto left = makeSteppedProgramme (length, c.rate, 3);
    const auto right = makeSteppedProgramme (length, c.rate, 4);

    PairRun run (c.rate);
    run.applyToBoth (c.settings);
    run.alone = run.shared = PairOut ((size_t) length);

    for (int start = 0; start < length; start += c.block)
    {
        run.processBlock (left.data(), right.data(), (size_t) start, std::min (c.block, length - start), c.stereo);
        run.muPeakGrDb = std::max (run.muPeakGrDb, run.muAlone.getMeterGrDb());
        run.fetPeakGrDb = std::max (run.fetPeakGrDb, run.fetAlone.getMeterGrDb());
    }

    run.expectIdentical();
    EXPECT_GT (run.muPeakGrDb, 3.0f) << "MU should compress";
    EXPECT_GT (run.fetPeakGrDb, 3.0f) << "FET should compress";
    // Mono must leave both right outputs untouched; only the shared outputs are checked, since
    // expectIdentical has already matched them to the alone outputs.
    if (! c.stereo)
    {
        EXPECT_TRUE (quendle::testing::allSamplesEqual (run.shared.muR.data(), length, kUntouched));
        EXPECT_TRUE (quendle::testing::allSamplesEqual (run.shared.fetR.data(), length, kUntouched));
    }
}

// Every MU time-constant set and both FET modes in stereo and mono, with drives inside and beyond
// the knob's range, the side-chain high-pass off (20 Hz) and on, and blocks from one sample up.
INSTANTIATE_TEST_SUITE_P (
    SettingsAndBlocks, FeedbackPair,
    ::testing::Values (
        PairCase { "StereoSet0Normal", true, 48000.0, 512, { 0, false, 5.0f, 5.0f, 80.0f } },
        PairCase { "StereoSet1All", true, 48000.0, 64, { 1, true, 8.0f, 3.0f, 80.0f } },
        PairCase { "StereoSet2AllDrive10", true, 48000.0, 512, { 2, true, 10.0f, 10.0f, 150.0f } },
        PairCase { "StereoSet0AllHpfOffSingleSamples", true, 48000.0, 1, { 0, true, 2.0f, 7.0f, 20.0f } },
        PairCase { "StereoSet2DrivesOutOfRangeOddBlocks", true, 44100.0, 7, { 2, false, 12.0f, -3.0f, 400.0f } },
        PairCase { "StereoSet1At96k", true, 96000.0, 333, { 1, false, 6.0f, 6.0f, 80.0f } },
        PairCase { "MonoSet0Normal", false, 48000.0, 512, { 0, false, 5.0f, 5.0f, 80.0f } },
        PairCase { "MonoSet1AllHpfOff", false, 48000.0, 33, { 1, true, 9.0f, 9.0f, 20.0f } },
        PairCase { "MonoSet2SingleSamples", false, 48000.0, 1, { 2, false, 0.0f, 10.0f, 400.0f } },
        PairCase { "MonoSet2AllAt44k", false, 44100.0, 128, { 2, true, 4.0f, 0.0f, 150.0f } }),
    [] (const ::testing::TestParamInfo<PairCase>& param) { return std::string (param.param.name); });

TEST (FeedbackPairSwitching, SettingsChangedEveryBlockKeepBothModelsEqualToTheirOwnLoops)
{
    // As the processor does: every switch, drive and the side-chain are set before each block,
    // and change while both models are compressing.
    constexpr double rate = 48000.0;
    // 48000 samples in 256-sample blocks make 188 calls, the last of them 128 samples long.
    constexpr int block = 256, length = 48000;
    const auto left = makeSteppedProgramme (length, rate, 5);
    const auto right = makeSteppedProgramme (length, rate, 6);
    const float hpfHz[] = { 20.0f, 80.0f, 400.0f };

    for (bool stereo : { true, false })
    {
        SCOPED_TRACE (stereo ? "stereo" : "mono");
        PairRun run (rate);
        run.alone = run.shared = PairOut ((size_t) length);
        for (int k = 0; k * block < length; ++k)
        {
            // Each setting changes at its own period. For block k = 7 this gives MU set 2, FET all
            // on, MU drive 7, FET drive 5 and an 80 Hz high-pass. The drives cycle from 0 to 10 as
            // the blocks advance.
            run.applyToBoth ({ (k / 3) % 3, (k / 5) % 2 == 1, (float) (k % 11), (float) ((k * 7) % 11), hpfHz[(k / 4) % 3] });
            run.processBlock (left.data(), right.data(), (size_t) (k * block), std::min (block, length - k * block), stereo);
            run.muPeakGrDb = std::max (run.muPeakGrDb, run.muAlone.getMeterGrDb());
            run.fetPeakGrDb = std::max (run.fetPeakGrDb, run.fetAlone.getMeterGrDb());
        }
        run.expectIdentical();
        EXPECT_GT (run.muPeakGrDb, 3.0f);
        EXPECT_GT (run.fetPeakGrDb, 3.0f);
    }
}

TEST (FeedbackPairSwitching, NoSamplesTouchNeitherOutputsNorState)
{
    constexpr double rate = 48000.0;
    // A first full block with strong drive leaves nonzero meters and feedback, so an unchanged
    // state afterwards actually means something.
    const auto programme = makeSteppedProgramme (4800, rate, 9);
    PairRun run (rate);
    run.applyToBoth ({ 2, true, 8.0f, 8.0f, 80.0f });
    run.alone = run.shared = PairOut (programme.size());
    run.processBlock (programme.data(), programme.data(), 0, (int) programme.size(), true);
    ASSERT_GT (run.muShared.getMeterGrDb(), 0.0f);
    ASSERT_GT (run.fetShared.getMeterGrDb(), 0.0f);

    // Both zero and a negative count are tried, and each must be a no-op for the meters, the left
    // feedback samples and all four 16-sample outputs.
    for (int count : { 0, -1 })
    {
        PairOut out (16);
        const float before[] = { run.muShared.getMeterGrDb(), run.muShared.feedbackL, run.fetShared.getMeterGrDb(),
                                 run.fetShared.feedbackL };
        quendle::processMuAndFet (run.muShared, run.fetShared, programme.data(), programme.data(), out.muL.data(),
                                  out.muR.data(), out.fetL.data(), out.fetR.data(), count, true);
        const float after[] = { run.muShared.getMeterGrDb(), run.muShared.feedbackL, run.fetShared.getMeterGrDb(),
                                run.fetShared.feedbackL };
        EXPECT_TRUE (samplesBitIdentical (before, after, 4)) << "count " << count;
        for (const auto* channel : { &out.muL, &out.muR, &out.fetL, &out.fetR })
            EXPECT_TRUE (quendle::testing::allSamplesEqual (channel->data(), 16, kUntouched)) << "count " << count;
    }
}
