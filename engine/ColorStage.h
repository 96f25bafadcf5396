#pragma once

#include "engine/Oversampler2x.h"

#include <algorithm>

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

/** One-pole low-pass, drive into a waveshaper (optionally at 2x rate), output trim. */
class ColorStage
{
public:
    void setParams (const ColorParams& p) noexcept;
    /** Allocates both oversamplers; must precede processBlock and any larger block. */
    void prepare (double newSampleRate, int maxBlock);
    void reset() noexcept;

    float shape (float x) const noexcept;

    /** In place; with stereo false only left is touched. */
    void processBlock (float* left, float* right, int numSamples, bool stereo) noexcept;

    double sampleRate = 44100.0;
    bool hq = false;
    float extraDriveDb = 0.0f;
    ColorParams params { 18000.0f, 0.0f, 0, 0.0f };
    float lpCoefL = 1.0f;
    float lpStateL = 0.0f;
    float lpCoefR = 1.0f;
    float lpStateR = 0.0f;
    Oversampler2x osL, osR;

private:
    void updateLowPass() noexcept;
    float driveGain() const noexcept;
    static float shapeDriven (float u, int shapeIndex) noexcept;

    static float shapeOdd (float u) noexcept
    {
        const float c = std::clamp (u, -1.5f, 1.5f);
        constexpr float cubic = -1.0f / 6.0f;
        return c + cubic * c * c * c;
    }

    static float shapeAsymmetric (float u) noexcept
    {
        const float c = std::clamp (u, -1.5f, 1.5f);
        constexpr float quadratic = -0.12f;
        constexpr float cubic = -1.0f / 6.0f;
        return c + quadratic * c * c + cubic * c * c * c;
    }

    void shapeAndTrim (float* data, int numSamples, Oversampler2x& os, float trimGain) noexcept;
};
} // namespace quendle
