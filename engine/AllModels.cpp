#include "engine/AllModels.h"

#include "engine/CompressorLoop.h"
#include "engine/KernelWidth.h"
#include "engine/LibraryFloat.h"

namespace quendle
{
namespace
{
// The C library's log and exp inline, for code built for CPUs with AVX2 and FMA: there the
// library runs exactly these.
struct InlineLibrary
{
    QUENDLE_FMA_INLINE static float log (float x) noexcept { return libraryfloat::log (x); }
    QUENDLE_FMA_INLINE static float exp (float x) noexcept { return libraryfloat::exp (x); }
};

template <bool stereo, typename Library>
QUENDLE_LANES_INLINE void stepAllModels (VcaComp& vca, MuComp& mu, FetComp& fet, ChannelComp& chnl, const float* inL,
                                         const float* inR, const ModelOutputs& out, int numSamples) noexcept
{
    FeedbackChain<stereo, MuComp, MuComp::Curve, Library> muChain (mu, mu.curve());
    FeedbackChain<stereo, FetComp, SoftKneeCurve, Library> fetChain (fet, fet.curve());
    FeedForwardStretches<stereo, VcaComp::kRmsDetector, VcaComp::kRateLimited, VcaComp> vcaStretches (
        vca, inL, inR, out.vcaL, out.vcaR);
    FeedForwardStretches<stereo, ChannelComp::kRmsDetector, ChannelComp::kRateLimited, ChannelComp> chnlStretches (
        chnl, inL, inR, out.chnlL, out.chnlR);
    runStretches (
        numSamples,
        [&] (int i) noexcept
        {
            muChain.step (inL, inR, out.muL, out.muR, i);
            fetChain.step (inL, inR, out.fetL, out.fetR, i);
        },
        vcaStretches, chnlStretches);
    muChain.storeIntoModel();
    fetChain.storeIntoModel();
}

template <bool stereo>
void stepAllModelsCalling (VcaComp& vca, MuComp& mu, FetComp& fet, ChannelComp& chnl, const float* inL, const float* inR,
                           const ModelOutputs& out, int numSamples) noexcept
{
    stepAllModels<stereo, LibraryCalls> (vca, mu, fet, chnl, inL, inR, out, numSamples);
}

// Flattened: every call in it inlines, the library's log and exp too, which only inline into code
// built for their CPU.
template <bool stereo>
__attribute__ ((target ("avx2,fma"), flatten)) void stepAllModelsInline (VcaComp& vca, MuComp& mu, FetComp& fet, ChannelComp& chnl,
                                                                const float* inL, const float* inR,
                                                                const ModelOutputs& out, int numSamples) noexcept
{
    stepAllModels<stereo, InlineLibrary> (vca, mu, fet, chnl, inL, inR, out, numSamples);
}

template <bool stereo>
constexpr kernels::PerWidth<decltype (stepAllModelsCalling<stereo>)> kStepAllModels {
    stepAllModelsCalling<stereo>, stepAllModelsInline<stereo>, stepAllModelsInline<stereo>
};
} // namespace

void processAllModels (VcaComp& vca, MuComp& mu, FetComp& fet, ChannelComp& chnl, const float* inL, const float* inR,
                       const ModelOutputs& out, int numSamples, bool stereo) noexcept
{
    if (numSamples <= 0)
        return;
    jassert (buffersApart ({ inL, out.vcaL, out.muL, out.fetL, out.chnlL }, numSamples));
    jassert (! stereo || buffersApart ({ inR, out.vcaR, out.muR, out.fetR, out.chnlR, out.vcaL, out.muL, out.fetL, out.chnlL },
                                       numSamples));
    jassert (! vca.ballistics.dualRelease && ! chnl.ballistics.dualRelease);
    jassert (vca.ballistics.rateLimit == VcaComp::kRateLimited && chnl.ballistics.rateLimit == ChannelComp::kRateLimited);
    if (stereo)
        kStepAllModels<true>.chosen() (vca, mu, fet, chnl, inL, inR, out, numSamples);
    else
        kStepAllModels<false>.chosen() (vca, mu, fet, chnl, inL, inR, out, numSamples);
}
} // namespace quendle
