/*
 * Routes the paired MU and FET pass to runFeedbackPair with each model's current curve, picking
 * the stereo or mono instantiation at run time.
 */
#include "engine/FeedbackPair.h"

#include "engine/CompressorLoop.h"

namespace quendle
{
void processMuAndFet (MuComp& mu, FetComp& fet, const float* inL, const float* inR, float* muL, float* muR,
                      float* fetL, float* fetR, int numSamples, bool stereo) noexcept
{
    // A zero or negative count leaves both models untouched.
    if (numSamples <= 0)
        return;
    if (stereo)
        runFeedbackPair<true> (mu, mu.curve(), fet, fet.curve(), inL, inR, muL, muR, fetL, fetR, numSamples);
    else
        runFeedbackPair<false> (mu, mu.curve(), fet, fet.curve(), inL, inR, muL, muR, fetL, fetR, numSamples);
}
} // namespace quendle
