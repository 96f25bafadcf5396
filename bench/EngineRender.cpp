// Renders a long, varied programme through the engine and writes every output sample, every
// branch's output and the meters to a file, or compares a new render against such a file. Used to
// show that a faster engine differs from an earlier one by float rounding only. The comparison
// reports each part of the stream on its own: samples in float steps of the samples around them,
// meter readings (dB) in float steps of the reading, so neither unit is measured against the other.
//
//   quendle_engine_render write <file> [width]
//   quendle_engine_render compare <file> [width]
//
// width (Sse2, Avx2, Avx512) forces every vector path to that kernel width; by default the engine
// runs the widest this CPU has.

#include "engine/Decibels.h"
#include "engine/KernelWidth.h"
#include "engine/ParallelCompEngine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <vector>

namespace
{
constexpr auto& kWidths = quendle::kernels::kAllWidths;
constexpr double kRates[] = { 44100.0, 48000.0, 96000.0 };
constexpr double kSecondsPerRender = 30.0;
constexpr double kSecondsPerSetting = 0.2;
constexpr int kMaxBlock = 512;

float randomIn (juce::Random& random, float low, float high)
{
    return low + (high - low) * random.nextFloat();
}

// Every switch, drive, level and path gate changes at random; drives and the side-chain corner
// include values outside their ranges and the off position.
void applyRandomSettings (quendle::ParallelCompEngine& engine, juce::Random& random)
{
    engine.inGain.setTargetValue (quendle::dbToGain (randomIn (random, -12.0f, 12.0f)));
    engine.outGain.setTargetValue (quendle::dbToGain (randomIn (random, -12.0f, 6.0f)));
    if (random.nextFloat() < 0.1f)
        engine.engage.setTargetValue (engine.engage.getTargetValue() > 0.5f ? 0.0f : 1.0f);
    if (random.nextFloat() < 0.3f)
        engine.setHq (! engine.hq);

    const float hpfHz[] = { 20.0f, 80.0f, 150.0f, 400.0f };
    engine.setScHpfHz (hpfHz[random.nextInt (4)]);
    engine.setBranchLevelDb (-1, randomIn (random, -62.0f, 6.0f));
    engine.setBranchMute (-1, random.nextFloat() < 0.15f);
    for (int b = 0; b < 4; ++b)
    {
        engine.setBranchLevelDb (b, randomIn (random, -62.0f, 6.0f));
        engine.setBranchDrive (b, randomIn (random, -1.0f, 12.0f));
        engine.setBranchSolo (b, random.nextFloat() < 0.15f);
        engine.setBranchMute (b, random.nextFloat() < 0.15f);
    }

    engine.vca.setEase (random.nextBool());
    engine.mu.setTc (random.nextInt (3));
    const bool all = random.nextBool();
    engine.fet.setAll (all);
    engine.colorStages[2].extraDriveDb = all ? 6.0f : 0.0f;
    engine.chnl.setFast (random.nextBool());
}

// Tones, sweeps, noise and silence under an envelope from -70 to +12 dBFS, so every model spends
// time below, inside and far above its knee, and the colour stages reach their clamps.
std::vector<float> makeSignal (int numSamples, double rate, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<float> out ((size_t) numSamples);
    double phase = 0.0, hz = 100.0, targetHz = 100.0;
    float gainDb = -20.0f, targetDb = -20.0f, noise = 0.1f;
    const int segment = (int) (rate * 0.05);
    for (int i = 0; i < numSamples; ++i)
    {
        if (i % segment == 0)
        {
            targetDb = random.nextFloat() < 0.1f ? -200.0f : randomIn (random, -70.0f, 12.0f);
            targetHz = 30.0 * std::pow (2.0, 9.0 * random.nextDouble());
            noise = random.nextFloat() * random.nextFloat();
        }
        gainDb += (std::max (targetDb, -120.0f) - gainDb) * 0.002f;
        hz += (targetHz - hz) * 0.001;
        phase += juce::MathConstants<double>::twoPi * hz / rate;
        const float tone = (float) std::sin (phase) + noise * (2.0f * random.nextFloat() - 1.0f);
        out[(size_t) i] = targetDb < -150.0f ? 0.0f : tone * std::pow (10.0f, gainDb / 20.0f);
    }
    return out;
}

// What each value of the stream is. The file holds only the values; the parts are known again
// from a new render, whose layout depends on the block sizes alone.
enum class Part : std::uint8_t { output, vca, mu, fet, chnl, reductionMeters, levelMeters };
constexpr const char* kPartNames[] = { "output", "VCA branch", "MU branch", "FET branch", "CHNL branch",
                                       "gain-reduction meters (dB)", "level meters (dB)" };
constexpr int kNumParts = 7;

struct Render
{
    std::vector<float> values;
    std::vector<Part> parts;

    template <typename It>
    void append (It first, It last, Part part)
    {
        values.insert (values.end(), first, last);
        parts.resize (values.size(), part);
    }

    void append (float value, Part part) { append (&value, &value + 1, part); }
};

// The whole render as one stream of floats: outputs, branch outputs, meters.
Render render()
{
    Render stream;
    juce::int64 seed = 1;
    for (double rate : kRates)
        for (int channels : { 1, 2 })
        {
            quendle::ParallelCompEngine engine;
            engine.prepare (rate, kMaxBlock);
            juce::Random random (seed);
            applyRandomSettings (engine, random);
            engine.snapParameters();

            const int length = (int) (rate * kSecondsPerRender);
            std::vector<std::vector<float>> input;
            for (int ch = 0; ch < channels; ++ch)
                input.push_back (makeSignal (length, rate, seed * 10 + ch));
            ++seed;

            const int settingLength = (int) (rate * kSecondsPerSetting);
            int nextSetting = settingLength;
            juce::AudioBuffer<float> block (channels, 3 * kMaxBlock);
            for (int pos = 0; pos < length;)
            {
                // Mostly host blocks within the prepared size, sometimes longer ones that chunk.
                const int wanted = random.nextFloat() < 0.1f ? kMaxBlock + 1 + random.nextInt (2 * kMaxBlock)
                                                            : 1 + random.nextInt (kMaxBlock);
                const int n = std::min (wanted, length - pos);
                for (int ch = 0; ch < channels; ++ch)
                    block.copyFrom (ch, 0, input[(size_t) ch].data() + pos, n);
                engine.process (block, n);

                for (int ch = 0; ch < channels; ++ch)
                    stream.append (block.getReadPointer (ch), block.getReadPointer (ch) + n, Part::output);
                // Within one chunk the branch buffers hold the whole block.
                if (n <= kMaxBlock)
                    for (size_t b = 0; b < 4; ++b)
                    {
                        const auto part = static_cast<Part> (1 + b);
                        stream.append (engine.branchL[b].begin(), engine.branchL[b].begin() + n, part);
                        if (channels == 2)
                            stream.append (engine.branchR[b].begin(), engine.branchR[b].begin() + n, part);
                    }
                for (auto* model : engine.models)
                    stream.append (model->getMeterGrDb(), Part::reductionMeters);
                stream.append (engine.inLevelDb, Part::levelMeters);
                stream.append (engine.outLevelDb, Part::levelMeters);

                pos += n;
                if (pos >= nextSetting)
                {
                    applyRandomSettings (engine, random);
                    nextSetting += settingLength;
                }
            }
        }
    return stream;
}

// The size of the samples around each one: a difference in a sum of paths that nearly cancel is a
// rounding step of the paths, not of the small sum. A sample near a zero crossing measured against
// itself (a relative difference or a distance in floats) reads as a large change when it is not.
std::vector<float> localPeaks (const std::vector<float>& values)
{
    constexpr size_t span = 256;
    std::vector<float> blockPeak ((values.size() + span - 1) / span, 0.0f);
    for (size_t i = 0; i < values.size(); ++i)
        if (std::isfinite (values[i]))
            blockPeak[i / span] = std::max (blockPeak[i / span], std::abs (values[i]));
    std::vector<float> peaks (values.size());
    for (size_t i = 0; i < values.size(); ++i)
    {
        const size_t b = i / span;
        float peak = blockPeak[b];
        if (b > 0)
            peak = std::max (peak, blockPeak[b - 1]);
        if (b + 1 < blockPeak.size())
            peak = std::max (peak, blockPeak[b + 1]);
        peaks[i] = peak;
    }
    return peaks;
}

double floatStep (float scale)
{
    const float s = std::max (std::abs (scale), std::numeric_limits<float>::min());
    return (double) (std::nextafter (s, INFINITY) - s);
}

struct PartDifference
{
    size_t values = 0, differing = 0, worstAt = 0;
    double maxAbs = 0.0, maxSteps = 0.0;
    float scaleAtWorst = 0.0f;
};

int compare (const std::vector<float>& expected, const Render& actual)
{
    if (expected.size() != actual.values.size())
    {
        std::cout << "lengths differ: " << expected.size() << " and " << actual.values.size() << "\n";
        return 1;
    }

    // Each part's values in order, so a sample's neighbours are samples of the same part.
    std::array<std::vector<size_t>, kNumParts> indices;
    for (size_t i = 0; i < expected.size(); ++i)
        indices[(size_t) actual.parts[i]].push_back (i);

    size_t differing = 0, nonFinite = 0;
    std::array<PartDifference, kNumParts> parts;
    for (int p = 0; p < kNumParts; ++p)
    {
        const bool isMeter = p >= (int) Part::reductionMeters;
        std::vector<float> partValues;
        for (auto i : indices[(size_t) p])
            partValues.push_back (expected[i]);
        // A meter reading is measured in steps of itself, from 1 dB down as steps of 1 dB.
        const auto peaks = isMeter ? std::vector<float>() : localPeaks (partValues);

        auto& d = parts[(size_t) p];
        d.values = partValues.size();
        for (size_t k = 0; k < partValues.size(); ++k)
        {
            const size_t i = indices[(size_t) p][k];
            const float e = expected[i], a = actual.values[i];
            if (e == a || (std::isnan (e) && std::isnan (a)))
                continue;
            // Infinities of opposite sign, or a value finite in one render only.
            if (! std::isfinite (e) || ! std::isfinite (a))
            {
                ++nonFinite;
                continue;
            }
            ++d.differing;
            const double diff = std::abs ((double) e - (double) a);
            d.maxAbs = std::max (d.maxAbs, diff);
            const float scale = isMeter ? std::max (std::abs (e), 1.0f) : peaks[k];
            const double steps = diff / floatStep (scale);
            if (steps > d.maxSteps)
            {
                d.maxSteps = steps;
                d.worstAt = i;
                d.scaleAtWorst = scale;
            }
        }
        differing += d.differing;
    }

    std::cout << expected.size() << " values, " << differing << " differ, " << nonFinite
              << " non-finite in one render only or in both differently\n";
    for (int p = 0; p < kNumParts; ++p)
    {
        const auto& d = parts[(size_t) p];
        std::cout << "  " << kPartNames[p] << ": " << d.values << " values, " << d.differing << " differ";
        if (d.differing > 0)
            std::cout << "; largest difference " << d.maxAbs << ", at most " << d.maxSteps
                      << " float steps of " << (p >= (int) Part::reductionMeters ? "the reading" : "the samples around it")
                      << " (value " << d.worstAt << ": " << expected[d.worstAt] << " vs " << actual.values[d.worstAt]
                      << ", measured at " << d.scaleAtWorst << ")";
        std::cout << "\n";
    }
    return nonFinite == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3 || argc > 4 || (std::strcmp (argv[1], "write") != 0 && std::strcmp (argv[1], "compare") != 0))
    {
        std::cerr << "usage: " << argv[0] << " write|compare <file> [Sse2|Avx2|Avx512]\n";
        return 2;
    }

    using quendle::kernels::Width;
    auto width = quendle::kernels::activeWidth();
    if (argc == 4)
    {
        const auto named = std::find_if (std::begin (kWidths), std::end (kWidths),
                                         [&] (Width w) { return std::strcmp (quendle::kernels::nameOf (w), argv[3]) == 0; });
        if (named == std::end (kWidths) || ! quendle::kernels::forceWidth (*named))
        {
            std::cerr << argv[3] << ": not a kernel width this CPU runs\n";
            return 2;
        }
        width = *named;
    }
    std::cout << "kernel width " << quendle::kernels::nameOf (width) << "\n";

    const auto stream = render();
    if (std::strcmp (argv[1], "write") == 0)
    {
        std::ofstream file (argv[2], std::ios::binary);
        file.write (reinterpret_cast<const char*> (stream.values.data()),
                    (std::streamsize) (stream.values.size() * sizeof (float)));
        std::cout << "wrote " << stream.values.size() << " values\n";
        return file.good() ? 0 : 1;
    }

    std::ifstream file (argv[2], std::ios::binary | std::ios::ate);
    if (! file)
    {
        std::cerr << "cannot read " << argv[2] << "\n";
        return 1;
    }
    std::vector<float> expected ((size_t) file.tellg() / sizeof (float));
    file.seekg (0);
    file.read (reinterpret_cast<char*> (expected.data()), (std::streamsize) (expected.size() * sizeof (float)));
    return compare (expected, stream);
}
