#pragma once

namespace quendle::feedforward
{
/** The passes of the feed-forward models in which samples do not depend on one another, over a
    buffer at a time, in the kernel width chosen for the process (kernels::activeWidth).
    Each gives, sample for sample, the bits of the per-sample functions it stands for: every width
    does the same arithmetic in the same order, without fused multiply-adds. Each reads and writes
    exactly its n samples. */

/** level[i] = the detectors' LevelDetector::levelOf of stateL[i] (and of stateR[i], the louder of
    the two, when stereo). */
void levelsOfStates (const float* stateL, const float* stateR, float* level, int n, bool rms, bool stereo) noexcept;

/** data[i] = computeTargetGr (levelToDbInline (data[i]), slope, kneeDb). */
void levelsToTargets (float* data, int n, float slope, float kneeDb) noexcept;

/** data[i] = grToGainInline (data[i]). */
void reductionsToGains (float* data, int n) noexcept;
} // namespace quendle::feedforward
