/*
 * Runs the four compressor models on one input block in a single sample loop. processAllModels
 * checks that the buffers do not overlap and picks the stereo or mono instantiation. stepAllModels
 * wraps MU and FET in feedback chains and VCA and CHNL in feed-forward stretches, pairs the two
 * feed-forward models so their detectors share one vector, and hands the feedback step to
 * runStretches as its per-sample work.
 */
#include "engine/AllModels.h"

#include "engine/CompressorLoop.h"

namespace quendle
{
namespace
{
template <bool stereo>
void stepAllModels (VcaComp& vca, MuComp& mu, FetComp& fet, ChannelComp& chnl, const float* inL, const float* inR,
                    const ModelOutputs& out, int numSamples) noexcept
{
    FeedbackChain<stereo, MuComp, MuComp::Curve> muChain (mu, mu.curve());
    FeedbackChain<stereo, FetComp, SoftKneeCurve> fetChain (fet, fet.curve());
    FeedForwardStretches<stereo, VcaComp::kRmsDetector, VcaComp::kRateLimited, VcaComp> vcaStretches (
        vca, inL, inR, out.vcaL, out.vcaR);
    FeedForwardStretches<stereo, ChannelComp::kRmsDetector, ChannelComp::kRateLimited, ChannelComp> chnlStretches (
        chnl, inL, inR, out.chnlL, out.chnlR);
    FeedForwardPair<stereo, decltype (vcaStretches), decltype (chnlStretches)> pair (vcaStretches, chnlStretches);
    runStretches (
        numSamples,
        // The FET's stage before the MU's at each step: measured faster this way round. The MU's is the
        // longer chain, so the loop runs at its pace.
        [&] (int i) noexcept { stepSideBySide (fetChain, muChain, inL, inR, out.fetL, out.fetR, out.muL, out.muR, i); },
        pair);
    // runStretches already stored the paired feed-forward models, but the feedback chains work on
    // local copies until these calls write their state back.
    muChain.storeIntoModel();
    fetChain.storeIntoModel();
}
} // namespace

void processAllModels (VcaComp& vca, MuComp& mu, FetComp& fet, ChannelComp& chnl, const float* inL, const float* inR,
                       const ModelOutputs& out, int numSamples, bool stereo) noexcept
{
    // An empty or negative block touches no buffer or state, so the meters keep their last values.
    if (numSamples <= 0)
        return;
    jassert (buffersApart ({ inL, out.vcaL, out.muL, out.fetL, out.chnlL }, numSamples));
    jassert (! stereo || buffersApart ({ inR, out.vcaR, out.muR, out.fetR, out.chnlR, out.vcaL, out.muL, out.fetL, out.chnlL },
                                       numSamples));
    if (stereo)
        stepAllModels<true> (vca, mu, fet, chnl, inL, inR, out, numSamples);
    else
        stepAllModels<false> (vca, mu, fet, chnl, inL, inR, out, numSamples);
}
} // namespace quendle
