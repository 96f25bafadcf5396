#pragma once

#include "engine/FetComp.h"
#include "engine/MuComp.h"

namespace quendle
{
/** MU and FET on the same input, stepped in one loop so that their two serial chains overlap.
    Each model's output, state and meter come out exactly as from its own processComp on that
    input. No output may share its buffer with an input or another output; with stereo false only
    inL, muL and fetL are touched. */
void processMuAndFet (MuComp& mu, FetComp& fet, const float* inL, const float* inR, float* muL, float* muR,
                      float* fetL, float* fetR, int numSamples, bool stereo) noexcept;
} // namespace quendle
