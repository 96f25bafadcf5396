#pragma once

#include "engine/Lanes.h"
#include "engine/Oversampler2x.h"

#include <array>
#include <cstddef>

namespace quendle
{
struct ColorParams
{
    float lpfHz;
    float driveDb;
    int shape; // 0 odd cubic, 1 asymmetric cubic, 2 tanh
    float trimDb;
};

/** The fixed colour of a branch (0 VCA .. 3 CHNL, clamped). */
ColorParams defaultColorParams (int branch) noexcept;

/** tanh over a buffer, bit for bit as std::tanh on each sample, in the process's kernel width. */
void tanhInPlace (float* data, size_t numSamples) noexcept;

/** One-pole low-pass, drive into a waveshaper (optionally at 2x rate), output trim. */
class ColorStage
{
public:
    static constexpr size_t kBranches = 4;

    void setParams (const ColorParams& p) noexcept;
    /** Allocates both oversamplers; must precede processBlock and any larger block. */
    void prepare (double newSampleRate, int maxBlock);
    void reset() noexcept;

    float shape (float x) const noexcept;

    /** In place; with stereo false only left is touched. */
    void processBlock (float* left, float* right, int numSamples, bool stereo) noexcept;

    /** processBlock of each stage on its own pair of buffers, with the low-passes of all of them
        stepped in one loop so that their serial recursions overlap; the samples are the same. */
    static void processBranches (std::array<ColorStage, kBranches>& stages, const std::array<float*, kBranches>& left,
                                 const std::array<float*, kBranches>& right, int numSamples, bool stereo) noexcept;

    double sampleRate = 44100.0;
    bool hq = false;
    float extraDriveDb = 0.0f;
    ColorParams params { 18000.0f, 0.0f, 0, 0.0f };
    float lpCoefL = 1.0f;
    float lpStateL = 0.0f;
    float lpCoefR = 1.0f;
    float lpStateR = 0.0f;
    Oversampler2x osL, osR;

    /** The cubic curves, in place, for one float or for lanes of them. */
    template <typename T>
    static QUENDLE_LANES_INLINE void shapeOdd (T& u) noexcept
    {
        T c;
        clampForCubic (u, c);
        constexpr float cubic = -1.0f / 6.0f;
        u = c + cubic * c * c * c;
    }

    template <typename T>
    static QUENDLE_LANES_INLINE void shapeAsymmetric (T& u) noexcept
    {
        T c;
        clampForCubic (u, c);
        constexpr float quadratic = -0.12f;
        constexpr float cubic = -1.0f / 6.0f;
        u = c + quadratic * c * c + cubic * c * c * c;
    }

private:
    void updateLowPass() noexcept;
    float driveGain() const noexcept;
    static float shapeDriven (float u, int shapeIndex) noexcept;

    // As std::clamp to [-1.5, 1.5], NaN passing through, written so that it also serves lanes.
    template <typename T>
    static QUENDLE_LANES_INLINE void clampForCubic (const T& u, T& c) noexcept
    {
        c = u < -1.5f ? -1.5f : u;
        c = 1.5f < c ? 1.5f : c;
    }

    void shapeBlock (float* left, float* right, int numSamples, bool stereo) noexcept;
    void shapeAndTrim (float* data, int numSamples, Oversampler2x& os, float trimGain) noexcept;
};
} // namespace quendle
