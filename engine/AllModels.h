#pragma once

#include "engine/ChannelComp.h"
#include "engine/FetComp.h"
#include "engine/MuComp.h"
#include "engine/VcaComp.h"

namespace quendle
{
/** Where the four models write a block: left and right per model. */
struct ModelOutputs
{
    float* vcaL;
    float* vcaR;
    float* muL;
    float* muR;
    float* fetL;
    float* fetR;
    float* chnlL;
    float* chnlR;
};

/** All four models on the same input, stepped sample by sample in one loop. The MU and FET chains
    wait on their own feedback at every sample; the VCA's and CHNL's steps depend on nothing of
    theirs, so they run in that waiting time. Each model's output, state and meter come out exactly
    as from its own processComp on that input. No output may share its buffer with an input or
    another output; with stereo false only inL and the left outputs are touched. */
void processAllModels (VcaComp& vca, MuComp& mu, FetComp& fet, ChannelComp& chnl, const float* inL, const float* inR,
                       const ModelOutputs& out, int numSamples, bool stereo) noexcept;
} // namespace quendle
