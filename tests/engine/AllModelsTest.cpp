/*
 * Checks that processAllModels, which steps the four compressor models in one call, gives output
 * bit-identical to running each model's processComp alone. Two sets of models get the same
 * prepare, the same settings changes and the same stepped programme cut into repeating block
 * patterns. After every block their gain-reduction meters must agree exactly. At the end every
 * output channel must match bit for bit, each model must have reached more than 3 dB of reduction,
 * and in mono the right outputs must still hold the fill value.
 */
#include "engine/AllModels.h"

#include "tests/engine/SteppedProgramme.h"

#include "support/SampleAssertions.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using quendle::testing::makeSteppedProgramme;
using quendle::testing::samplesBitIdentical;

namespace
{
// Fill value for the outputs before processing; a right channel still holding it after a mono run
// was never written.
constexpr float kUntouched = 7.0f;

struct Models
{
    quendle::VcaComp vca;
    quendle::MuComp mu;
    quendle::FetComp fet;
    quendle::ChannelComp chnl;

    // The order here fixes the channel pairs in Outputs: model b writes channels 2b and 2b + 1.
    std::array<quendle::CompModel*, 4> all() { return { &vca, &mu, &fet, &chnl }; }

    /** Every switch of every model; drives inside and beyond the knob's range. */
    void apply (int k)
    {
        const float hpfHz[] = { 20.0f, 80.0f, 400.0f };
        for (size_t b = 0; b < 4; ++b)
        {
            // (k * 3 + b * 4) % 13 spans 0 to 12, so the drive runs from -1 to 11; for example k =
            // 2, b = 1 gives (6 + 4) % 13 = 10, a drive of 9.
            all()[b]->setDriveNorm ((float) ((k * 3 + (int) b * 4) % 13) - 1.0f);
            // Offsetting by b gives the models different corners in the same step; k = 3, b = 2
            // gives (1 + 2) % 3 = 0, so 20 Hz.
            all()[b]->setScHpfHz (hpfHz[(size_t) (k / 2 + (int) b) % 3]);
        }
        // The switches change at different periods of k (every step, a cycle of three, every
        // third, every second), so many combinations of them occur.
        vca.setEase (k % 2 == 1);
        mu.setTc (k % 3);
        fet.setAll ((k / 3) % 2 == 1);
        chnl.setFast ((k / 2) % 2 == 1);
    }
};

struct Outputs
{
    explicit Outputs (size_t n)
    {
        for (auto& c : channels)
            c.assign (n, kUntouched);
    }

    std::array<std::vector<float>, 8> channels; // left, right of VCA, MU, FET, CHNL
};

struct Case
{
    bool stereo;
    double rate;
    std::vector<int> blocks; // repeated over the signal
};
} // namespace

TEST (AllModels, EqualEachModelInItsOwnLoopToTheBitWithSettingsChangingBetweenBlocks)
{
    // Blocks around the feed-forward models' stretch of 64 samples and the vector widths, single
    // samples, and the engine's largest.
    const Case cases[] = {
        { true, 48000.0, { 512 } },
        { true, 44100.0, { 1, 7, 63, 64, 65, 128, 129, 300 } },
        { false, 48000.0, { 512, 33 } },
        { false, 96000.0, { 1, 64, 200, 16, 17 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.stereo ? "stereo" : "mono") << " at " << c.rate);
        // 0.6 seconds of samples, for example 28800 at 48 kHz or 26460 at 44.1 kHz.
        const int length = (int) (c.rate * 0.6);
        // Different seeds make left and right differ, so a swapped or shared channel shows up in
        // stereo.
        const auto left = makeSteppedProgramme (length, c.rate, 11);
        const auto right = makeSteppedProgramme (length, c.rate, 12);

        Models alone, together;
        for (auto* models : { &alone, &together })
            for (auto* model : models->all())
                model->prepare (c.rate);
        Outputs aloneOut ((size_t) length), togetherOut ((size_t) length);
        // Largest meter reading per model over the whole run, starting from zero.
        std::array<float, 4> peakGrDb {};

        for (int start = 0, k = 0; start < length; ++k)
        {
            // Cycles through the block pattern and clips the last block to what remains: 28800
            // samples in blocks of 512 end with one of 128.
            const int n = std::min (c.blocks[(size_t) k % c.blocks.size()], length - start);
            // k / 5 changes the settings every fifth block, so the change and the blocks after it
            // are both compared.
            alone.apply (k / 5);
            together.apply (k / 5);
            const auto s = (size_t) start;
            for (size_t b = 0; b < 4; ++b)
                alone.all()[b]->processComp (&left[s], &right[s], &aloneOut.channels[2 * b][s],
                                             &aloneOut.channels[2 * b + 1][s], n, c.stereo);
            auto& t = togetherOut.channels;
            quendle::processAllModels (together.vca, together.mu, together.fet, together.chnl, &left[s], &right[s],
                                       { &t[0][s], &t[1][s], &t[2][s], &t[3][s], &t[4][s], &t[5][s], &t[6][s], &t[7][s] },
                                       n, c.stereo);
            for (size_t b = 0; b < 4; ++b)
            {
                // Stops the case at the first block whose meters differ, so the failure names
                // where the two paths parted.
                ASSERT_EQ (alone.all()[b]->getMeterGrDb(), together.all()[b]->getMeterGrDb())
                    << "model " << b << ", block at " << start;
                peakGrDb[b] = std::max (peakGrDb[b], alone.all()[b]->getMeterGrDb());
            }
            start += n;
        }

        for (size_t ch = 0; ch < 8; ++ch)
            EXPECT_TRUE (samplesBitIdentical (aloneOut.channels[ch].data(), togetherOut.channels[ch].data(), length))
                << "model " << ch / 2 << (ch % 2 == 0 ? " left" : " right");
        // Makes sure the comparison covered compressing audio and not only near-unity gain.
        for (size_t b = 0; b < 4; ++b)
            EXPECT_GT (peakGrDb[b], 3.0f) << "model " << b << " should compress";
        // Only in mono: the odd channels are the right outputs, which processing must not have
        // touched.
        for (size_t ch = 1; ch < 8 && ! c.stereo; ch += 2)
            EXPECT_TRUE (quendle::testing::allSamplesEqual (togetherOut.channels[ch].data(), length, kUntouched))
                << "model " << ch / 2 << " right, in mono";
    }
}
