/*
 * The string identifiers the processor registers its parameters under and later reads them back
 * by. The arrays are indexed by branch, and the processor uses that same index b for the engine's
 * branch settings.
 */
#pragma once

namespace quendle::ids
{
inline constexpr const char* inTrim = "QNDL_IN_TRIM";
inline constexpr const char* outTrim = "QNDL_OUT_TRIM";
inline constexpr const char* scHpf = "QNDL_SC_HPF";
inline constexpr const char* in = "QNDL_IN";
inline constexpr const char* hq = "QNDL_HQ";
inline constexpr const char* dryLevel = "QNDL_DRY_LEVEL";

/** Per-branch identifiers in branch order VCA, MU, FET, CHNL. */
inline constexpr const char* level[4] = { "QNDL_VCA_LEVEL", "QNDL_MU_LEVEL", "QNDL_FET_LEVEL", "QNDL_CHNL_LEVEL" };
// These identifiers double as the parameters' display names in createParameters, as do the solo,
// mute and dry-mute identifiers.
inline constexpr const char* drive[4] = { "QNDL_VCA_DRIVE", "QNDL_MU_DRIVE", "QNDL_FET_DRIVE", "QNDL_CHNL_DRIVE" };
inline constexpr const char* vcaEase = "QNDL_VCA_EASE";
inline constexpr const char* muTc = "QNDL_MU_TC";
inline constexpr const char* fetAll = "QNDL_FET_ALL";
inline constexpr const char* chnlFast = "QNDL_CHNL_FAST";
// Each solo and mute is passed to the engine by branch index. The dry path's mute is separate, and
// the dry path has no solo.
inline constexpr const char* solo[4] = { "QNDL_SOLO_VCA", "QNDL_SOLO_MU", "QNDL_SOLO_FET", "QNDL_SOLO_CHNL" };
inline constexpr const char* muteDry = "QNDL_MUTE_DRY";
inline constexpr const char* mute[4] = { "QNDL_MUTE_VCA", "QNDL_MUTE_MU", "QNDL_MUTE_FET", "QNDL_MUTE_CHNL" };
} // namespace quendle::ids
