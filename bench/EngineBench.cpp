#include "engine/CompressorLoop.h"
#include "engine/Decibels.h"
#include "engine/FeedbackPair.h"
#include "engine/FeedForwardPasses.h"
#include "engine/HalfBandOversampling.h"
#include "engine/KernelWidth.h"
#include "engine/ParallelCompEngine.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlock = 512;

constexpr auto& kWidths = quendle::kernels::kAllWidths;

// Whether the kernel width a benchmark forced is running; skips the benchmark where the CPU lacks it.
bool widthRuns (benchmark::State& state, const quendle::kernels::ScopedWidth& forced)
{
    if (! forced.wasAccepted())
        state.SkipWithError ("this CPU does not run that width");
    return forced.wasAccepted();
}

// The plug-in's default settings: out trim -4 dB, side-chain 80 Hz, dry at 0 dB, each branch at
// -6 dB with drive 5, no character switch, solo or mute.
void applyDefaults (quendle::ParallelCompEngine& engine, bool hq)
{
    engine.inGain.setTargetValue (1.0f);
    engine.outGain.setTargetValue (quendle::dbToGain (-4.0f));
    engine.engage.setTargetValue (1.0f);
    engine.setScHpfHz (80.0f);
    engine.setHq (hq);
    engine.setBranchLevelDb (-1, 0.0f);
    for (int b = 0; b < 4; ++b)
    {
        engine.setBranchLevelDb (b, -6.0f);
        engine.setBranchDrive (b, 5.0f);
        engine.setBranchSolo (b, false);
        engine.setBranchMute (b, false);
    }
    engine.setBranchMute (-1, false);
    engine.vca.setEase (false);
    engine.mu.setTc (0);
    engine.fet.setAll (false);
    engine.colorStages[2].extraDriveDb = 0.0f;
    engine.chnl.setFast (false);
    engine.snapParameters();
}

// A few seconds of programme-like material (a tone with noise at about -12 dBFS), so the
// compressors actually work.
juce::AudioBuffer<float> makeProgramme (int numSamples)
{
    juce::AudioBuffer<float> programme (2, numSamples);
    juce::Random random (42);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
        {
            const float tone = 0.2f * std::sin (0.03f * (float) i + (float) ch);
            programme.setSample (ch, i, tone + 0.05f * (2.0f * random.nextFloat() - 1.0f));
        }
    return programme;
}

void engineProcess (benchmark::State& state)
{
    const bool hq = state.range (0) != 0;
    quendle::ParallelCompEngine engine;
    engine.prepare (kSampleRate, kBlock);
    applyDefaults (engine, hq);

    const int programmeLength = 4 * (int) kSampleRate / kBlock * kBlock;
    const auto programme = makeProgramme (programmeLength);
    juce::AudioBuffer<float> block (2, kBlock);
    int position = 0;

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, programme, ch, position, kBlock);
        engine.process (block, kBlock);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        position = (position + kBlock) % programmeLength;
    }

    const double audioSeconds = (double) state.iterations() * kBlock / kSampleRate;
    state.counters["realtime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    state.SetLabel (hq ? "HQ on" : "HQ off");
}

// engineProcess with every vector path forced to one kernel width (second argument: SSE2, AVX2,
// AVX-512, the last two where the CPU has them).
void engineProcessAtWidth (benchmark::State& state)
{
    const auto width = kWidths[state.range (1)];
    const quendle::kernels::ScopedWidth forced (width);
    if (widthRuns (state, forced))
        engineProcess (state);
    state.SetLabel (std::string (state.range (0) != 0 ? "HQ on, " : "HQ off, ") + quendle::kernels::nameOf (width));
}

// Where a block's time goes: each model alone on the same material, at the same drive.
void modelProcess (benchmark::State& state)
{
    quendle::ParallelCompEngine engine;
    engine.prepare (kSampleRate, kBlock);
    applyDefaults (engine, false);
    auto* model = engine.models[(size_t) state.range (0)];

    const auto programme = makeProgramme (kBlock);
    juce::AudioBuffer<float> out (2, kBlock);
    for (auto _ : state)
    {
        model->processComp (programme.getReadPointer (0), programme.getReadPointer (1),
                            out.getWritePointer (0), out.getWritePointer (1), kBlock, true);
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    const char* names[] = { "VCA", "MU", "FET", "CHNL" };
    state.SetLabel (names[state.range (0)]);
}

// MU and FET on the same material: each through its own loop, or both in the engine's shared loop.
void feedbackPairProcess (benchmark::State& state)
{
    quendle::ParallelCompEngine engine;
    engine.prepare (kSampleRate, kBlock);
    applyDefaults (engine, false);
    const bool shared = state.range (0) != 0;

    const auto programme = makeProgramme (kBlock);
    const float* inL = programme.getReadPointer (0);
    const float* inR = programme.getReadPointer (1);
    juce::AudioBuffer<float> mu (2, kBlock), fet (2, kBlock);
    for (auto _ : state)
    {
        if (shared)
            quendle::processMuAndFet (engine.mu, engine.fet, inL, inR, mu.getWritePointer (0), mu.getWritePointer (1),
                                      fet.getWritePointer (0), fet.getWritePointer (1), kBlock, true);
        else
        {
            engine.mu.processComp (inL, inR, mu.getWritePointer (0), mu.getWritePointer (1), kBlock, true);
            engine.fet.processComp (inL, inR, fet.getWritePointer (0), fet.getWritePointer (1), kBlock, true);
        }
        benchmark::DoNotOptimize (mu.getReadPointer (0));
        benchmark::DoNotOptimize (fet.getReadPointer (0));
    }
    state.SetLabel (shared ? "MU and FET, one loop" : "MU then FET");
}

// The vector passes of the VCA and CHNL over one block, in each kernel: the scalar functions they
// stand for (0), SSE2 (1), AVX2 (2), AVX-512 (3), the last two where the CPU has them. The serial rest of a model is its
// modelProcess time less these.
void feedForwardPass (benchmark::State& state)
{
    const int pass = (int) state.range (0), kernel = (int) state.range (1);
    const quendle::kernels::ScopedWidth forced (kWidths[std::max (kernel - 1, 0)]);
    if (! widthRuns (state, forced))
        return;
    const auto programme = makeProgramme (kBlock);
    std::vector<float> source (programme.getReadPointer (0), programme.getReadPointer (0) + kBlock);
    for (auto& x : source)
        x = pass == 2 ? 40.0f * std::abs (x) : x * x; // gain reductions in dB, or mean squares
    std::vector<float> data (kBlock);
    const quendle::LevelDetector rms { 48000.0, 1 };

    for (auto _ : state)
    {
        if (pass == 0)
        {
            if (kernel == 0)
                for (int i = 0; i < kBlock; ++i)
                    data[(size_t) i] = std::max (rms.levelOf (source[(size_t) i]), rms.levelOf (source[(size_t) (kBlock - 1 - i)]));
            else
                quendle::feedforward::levelsOfStates (source.data(), source.data(), data.data(), kBlock, true, true);
        }
        else
        {
            std::copy (source.begin(), source.end(), data.begin());
            if (kernel > 0)
                (pass == 1 ? quendle::feedforward::levelsToTargets (data.data(), kBlock, 0.75f, 1.0f)
                           : quendle::feedforward::reductionsToGains (data.data(), kBlock));
            else if (pass == 1)
                for (auto& x : data)
                    x = quendle::computeTargetGr (quendle::levelToDbInline (x), 0.75f, 1.0f);
            else
                for (auto& x : data)
                    x = quendle::grToGainInline (x);
        }
        benchmark::DoNotOptimize (data.data());
        benchmark::ClobberMemory();
    }
    const char* passes[] = { "detector levels, stereo", "level and curve", "gain" };
    const char* kernels[] = { "scalar", "SSE2", "AVX2", "AVX-512" };
    state.SetLabel (std::string (passes[pass]) + ", " + kernels[kernel]);
}

void colourStageProcess (benchmark::State& state)
{
    quendle::ColorStage stage;
    stage.setParams (quendle::defaultColorParams ((int) state.range (0)));
    stage.prepare (kSampleRate, kBlock);
    stage.hq = state.range (1) != 0;

    auto block = makeProgramme (kBlock);
    for (auto _ : state)
    {
        stage.processBlock (block.getWritePointer (0), block.getWritePointer (1), kBlock, true);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    state.SetLabel (stage.hq ? "HQ on" : "HQ off");
}

// One channel of the HQ path over one block: the up filter alone (0), up and down around a pass
// that leaves the 2x samples as they are (1), with the FET colour's tanh in between (2), and the
// tanh round trip on the filters' phases as the colour stage runs it (3), in each kernel: SSE2 (0),
// AVX2 (1), AVX-512 (2), the last two where the CPU has them.
void oversamplerProcess (benchmark::State& state)
{
    const int work = (int) state.range (0);
    const auto width = kWidths[state.range (1)];
    const quendle::kernels::ScopedWidth forced (width);
    if (! widthRuns (state, forced))
        return;
    quendle::HalfBandOversampling os;
    os.initProcessing (kBlock);
    const auto programme = makeProgramme (kBlock);
    std::vector<float> data (kBlock);
    float* channels[] = { data.data() };
    juce::dsp::AudioBlock<float> block (channels, 1, kBlock);

    for (auto _ : state)
    {
        std::copy (programme.getReadPointer (0), programme.getReadPointer (0) + kBlock, data.begin());
        if (work == 3)
            os.processPhasesInPlace (data.data(), kBlock, [] (float* phase, size_t n) { quendle::tanhInPlace (phase, n); });
        else
        {
            auto up = os.processSamplesUp (block);
            if (work == 2)
                quendle::tanhInPlace (up.getChannelPointer (0), up.getNumSamples());
            if (work > 0)
                os.processSamplesDown (block);
        }
        benchmark::DoNotOptimize (data.data());
        benchmark::ClobberMemory();
    }
    const char* works[] = { "up", "up and down", "up, tanh, down", "up, tanh, down by phases" };
    state.SetLabel (std::string (works[work]) + ", " + quendle::kernels::nameOf (width));
}

// All four colour stages as the engine runs them, their low-passes stepped in one loop, in each kernel
// width (second argument: SSE2, AVX2, AVX-512, the last two where the CPU has them).
void colourBranchesProcess (benchmark::State& state)
{
    const auto width = kWidths[state.range (1)];
    const quendle::kernels::ScopedWidth forced (width);
    if (! widthRuns (state, forced))
        return;
    std::array<quendle::ColorStage, quendle::ColorStage::kBranches> stages;
    for (size_t b = 0; b < stages.size(); ++b)
    {
        stages[b].setParams (quendle::defaultColorParams ((int) b));
        stages[b].prepare (kSampleRate, kBlock);
        stages[b].hq = state.range (0) != 0;
    }

    std::array<juce::AudioBuffer<float>, quendle::ColorStage::kBranches> blocks;
    std::array<float*, quendle::ColorStage::kBranches> left {}, right {};
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        blocks[b] = makeProgramme (kBlock);
        left[b] = blocks[b].getWritePointer (0);
        right[b] = blocks[b].getWritePointer (1);
    }
    for (auto _ : state)
    {
        quendle::ColorStage::processBranches (stages, left, right, kBlock, true);
        benchmark::DoNotOptimize (left[0]);
    }
    state.SetLabel (std::string (state.range (0) != 0 ? "all four, HQ on, " : "all four, HQ off, ") + quendle::kernels::nameOf (width));
}

// The engine's own passes around the models and colour stages, on one chunk.
void enginePass (benchmark::State& state)
{
    quendle::ParallelCompEngine engine;
    engine.prepare (kSampleRate, kBlock);
    applyDefaults (engine, state.range (1) != 0);
    auto block = makeProgramme (kBlock);
    const int pass = (int) state.range (0);
    for (auto _ : state)
    {
        if (pass == 0)
            engine.trimInput (block.getReadPointer (0), block.getReadPointer (1), kBlock);
        else if (pass == 1)
            engine.runDelays (kBlock);
        else
            engine.mix (block, kBlock, true);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        benchmark::DoNotOptimize (engine.dryL.data());
    }
    const char* names[] = { "input and trim", "delay lines", "mix" };
    state.SetLabel ((juce::String (names[pass]) + (state.range (1) != 0 ? ", HQ on" : ", HQ off")).toStdString());
}
} // namespace

BENCHMARK (engineProcess)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (engineProcessAtWidth)->ArgsProduct ({ { 0, 1 }, { 0, 1, 2 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (modelProcess)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (feedbackPairProcess)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (feedForwardPass)->ArgsProduct ({ { 0, 1, 2 }, { 0, 1, 2, 3 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (colourStageProcess)->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (oversamplerProcess)->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1, 2 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (colourBranchesProcess)->ArgsProduct ({ { 0, 1 }, { 0, 1, 2 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (enginePass)->ArgsProduct ({ { 0, 1, 2 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
