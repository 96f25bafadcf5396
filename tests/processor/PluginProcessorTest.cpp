/*
 * Drives QuendleAudioProcessor the way a host does, through runBlock and setParam, and reads its
 * ParallelCompEngine through QuendleProcessorProbe to see what each parameter turned into. A
 * block, even one of zero samples, is what carries parameter values into the engine, so most tests
 * set parameters, run an empty block and then inspect engine fields. The latency tests follow the
 * HQ switch through prepare, state restore, the audio thread and the message thread, pumping the
 * message loop so asynchronous latency reports land. Further tests cover meters, mono input,
 * bypass delay, programs and finite output under NaN, infinite, huge or overlong input.
 */
#include "engine/Decibels.h"
#include "processor/ParameterIds.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace
{
using quendle::testing::runBlock;
using quendle::testing::setParam;
namespace ids = quendle::ids;

juce::AudioBuffer<float> sineBlock (int channels, int samples, float amplitude, float cyclesPerSample = 0.01f)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, amplitude * std::sin (juce::MathConstants<float>::twoPi * cyclesPerSample * (float) i + (float) ch));
    return buffer;
}

// engine is declared after processor, so the probe binds it to a processor that is already
// constructed.
struct ProcessorFixture : ::testing::Test
{
    QuendleAudioProcessor processor;
    quendle::ParallelCompEngine& engine = QuendleProcessorProbe::engine (processor);

    void prepare (double rate = 48000.0, int block = 512) { processor.prepareToPlay (rate, block); }
    // Zero samples on two channels: applies pending parameter values without processing any audio.
    void emptyBlock() { runBlock (processor, juce::AudioBuffer<float> (2, 0)); }

    /** Leaves the processor running with "HQ" off and reported so; returns a state with it on. */
    juce::MemoryBlock stateWithHqOnWhileRunningWithout()
    {
        prepare();
        // The engine runs once with HQ off before the switch is touched.
        emptyBlock();
        setParam (processor, ids::hq, 1.0f);
        juce::MemoryBlock hqOn;
        // This snapshot carries HQ on, though no block ever ran with it.
        processor.getStateInformation (hqOn);
        setParam (processor, ids::hq, 0.0f);
        // This block sees HQ off again; any latency change is reported later, from the message
        // thread.
        emptyBlock();
        // 50 ms of dispatch lets pending reports land, so the running state and the reported
        // latency agree before the test goes on.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_EQ (processor.getLatencySamples(), 0);
        return hqOn;
    }
};

TEST_F (ProcessorFixture, parametersAreDeclaredInHostOrderWithTheirNames)
{
    // Drive, solo and mute entries carry their ID as their display name.
    const char* expected[][2] = {
        { "QNDL_IN_TRIM", "In Trim" }, { "QNDL_OUT_TRIM", "Out Trim" }, { "QNDL_SC_HPF", "SC HPF" },
        { "QNDL_IN", "In" }, { "QNDL_HQ", "HQ" }, { "QNDL_DRY_LEVEL", "Dry" },
        { "QNDL_VCA_LEVEL", "VCA" }, { "QNDL_MU_LEVEL", "MU" }, { "QNDL_FET_LEVEL", "FET" },
        { "QNDL_CHNL_LEVEL", "CHNL" }, { "QNDL_VCA_DRIVE", "QNDL_VCA_DRIVE" },
        { "QNDL_MU_DRIVE", "QNDL_MU_DRIVE" }, { "QNDL_FET_DRIVE", "QNDL_FET_DRIVE" },
        { "QNDL_CHNL_DRIVE", "QNDL_CHNL_DRIVE" }, { "QNDL_VCA_EASE", "VCA Ease" },
        { "QNDL_MU_TC", "MU TC" }, { "QNDL_FET_ALL", "FET All" }, { "QNDL_CHNL_FAST", "CHNL Fast" },
        { "QNDL_SOLO_VCA", "QNDL_SOLO_VCA" }, { "QNDL_SOLO_MU", "QNDL_SOLO_MU" },
        { "QNDL_SOLO_FET", "QNDL_SOLO_FET" }, { "QNDL_SOLO_CHNL", "QNDL_SOLO_CHNL" },
        { "QNDL_MUTE_DRY", "QNDL_MUTE_DRY" }, { "QNDL_MUTE_VCA", "QNDL_MUTE_VCA" },
        { "QNDL_MUTE_MU", "QNDL_MUTE_MU" }, { "QNDL_MUTE_FET", "QNDL_MUTE_FET" },
        { "QNDL_MUTE_CHNL", "QNDL_MUTE_CHNL" },
    };

    const auto& params = processor.getParameters();
    // Host order is index order, so a missing or extra parameter shifts every row after it.
    ASSERT_EQ (params.size(), 27);
    for (int i = 0; i < params.size(); ++i)
    {
        // Every parameter must be a ranged one so its ID can be read.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), expected[i][0]);
        EXPECT_EQ (ranged->getName (64), expected[i][1]);
        // HQ alone is not automatable; every other parameter is.
        EXPECT_EQ (ranged->isAutomatable(), juce::String (expected[i][0]) != "QNDL_HQ") << expected[i][0];
    }

    // The side-chain range is skewed: 80 Hz sits at about two thirds of the travel.
    EXPECT_NEAR (processor.apvts.getParameter (ids::scHpf)->convertTo0to1 (80.0f), 0.67f, 0.01f);
}

TEST_F (ProcessorFixture, defaultsReachTheEngine)
{
    prepare();
    emptyBlock();

    // Defaults: unity in trim, out trim of -4 dB (about 0.631), side-chain filter on at 80 Hz,
    // engine engaged and HQ off.
    EXPECT_FLOAT_EQ (engine.inGain.getTargetValue(), 1.0f);
    EXPECT_NEAR (engine.outGain.getTargetValue(), std::pow (10.0f, -4.0f / 20.0f), 1e-6f);
    EXPECT_NEAR (engine.vca.scHpf.hz, 80.0f, 1e-3f); // the skewed range's round trip may move it a little
    EXPECT_TRUE (engine.vca.scHpf.enabled);
    EXPECT_FLOAT_EQ (engine.engage.getTargetValue(), 1.0f);
    EXPECT_FALSE (engine.hq);
    EXPECT_FLOAT_EQ (engine.dryLevel.getTargetValue(), 1.0f);
    for (int b = 0; b < 4; ++b)
    {
        // Each branch level defaults to -6 dB, about 0.501 in gain; makeup is checked through the
        // engine's own makeupGainForDrive at a drive of 5 rather than a restated formula.
        EXPECT_NEAR (engine.level[(size_t) b].getTargetValue(), std::pow (10.0f, -6.0f / 20.0f), 1e-6f);
        EXPECT_FLOAT_EQ (engine.makeup[(size_t) b].getTargetValue(), engine.makeupGainForDrive (b, 5.0f));
        EXPECT_FLOAT_EQ (engine.soloGate[(size_t) b].getTargetValue(), 1.0f);
        EXPECT_FLOAT_EQ (engine.muteGate[(size_t) b].getTargetValue(), 1.0f);
    }
    // A VCA drive gain of 6 dB is about 1.995.
    EXPECT_NEAR (engine.vca.driveGain, std::pow (10.0f, 6.0f / 20.0f), 1e-5f);
    EXPECT_EQ (engine.vca.kneeDb, 1.0f);
    EXPECT_FALSE (engine.mu.ballistics.dualRelease);
    EXPECT_EQ (engine.mu.ballistics.attackMs, 0.3f);
    EXPECT_FALSE (engine.fet.allMode);
    EXPECT_EQ (engine.colorStages[2].extraDriveDb, 0.0f);
    EXPECT_EQ (engine.chnl.ballistics.attackMs, 30.0f);
    EXPECT_FLOAT_EQ (engine.drySoloGate.getTargetValue(), 1.0f);
    EXPECT_FLOAT_EQ (engine.dryMuteGate.getTargetValue(), 1.0f);
}

TEST_F (ProcessorFixture, extremesAndSwitchThresholds)
{
    prepare();

    // 20 Hz, the bottom of the range, turns the side-chain filter off on all four models; 21 Hz
    // turns it back on.
    setParam (processor, ids::scHpf, 20.0f);
    // The lowest branch level gives a gain of exactly zero rather than 10^(-60/20).
    setParam (processor, ids::level[0], -60.0f);
    setParam (processor, ids::inTrim, -12.0f);
    setParam (processor, ids::outTrim, 12.0f);
    setParam (processor, ids::in, 0.0f);
    emptyBlock();
    for (auto* model : { &engine.vca.scHpf, &engine.mu.scHpf, &engine.fet.scHpf, &engine.chnl.scHpf })
        EXPECT_FALSE (model->enabled);
    EXPECT_EQ (engine.level[0].getTargetValue(), 0.0f);
    // -12 dB in is 10^(-12/20) ≈ 0.2512 and +12 dB out is 10^(12/20) ≈ 3.981; In at 0 takes the
    // engage target to 0.
    EXPECT_NEAR (engine.inGain.getTargetValue(), 0.2512f, 1e-4f);
    EXPECT_NEAR (engine.outGain.getTargetValue(), 3.981f, 1e-3f);
    EXPECT_EQ (engine.engage.getTargetValue(), 0.0f);

    setParam (processor, ids::scHpf, 21.0f);
    emptyBlock();
    for (auto* model : { &engine.vca.scHpf, &engine.mu.scHpf, &engine.fet.scHpf, &engine.chnl.scHpf })
        EXPECT_TRUE (model->enabled);

    // A raw switch value of exactly one half is off, though the framework's own reading says on.
    // Hosts can't reach it through the snapping parameter, so it is stored into the raw value itself.
    for (const char* id : { ids::muteDry, ids::solo[0], ids::vcaEase })
        processor.apvts.getRawParameterValue (id)->store (0.5f);
    emptyBlock();
    // Each switch reads as off: the dry mute gate stays at 1, branch 0 is not soloed and the VCA
    // knee keeps 1 dB.
    EXPECT_EQ (engine.dryMuteGate.getTargetValue(), 1.0f);
    EXPECT_FALSE (engine.solo[0]);
    EXPECT_EQ (engine.vca.kneeDb, 1.0f);
}

TEST_F (ProcessorFixture, characterSwitchesFollowTheirParameters)
{
    prepare();
    for (const char* id : { ids::vcaEase, ids::muTc, ids::fetAll, ids::chnlFast })
        setParam (processor, id, 1.0f);
    emptyBlock();
    // On: VCA Ease widens the knee from 1 to 12 dB, MU TC adds a second 5000 ms release, FET All
    // raises the slope from 3 to 19 and sets 6 dB extra drive on color stage 2, CHNL Fast cuts
    // attack from 30 to 1 ms.
    EXPECT_EQ (engine.vca.kneeDb, 12.0f);
    EXPECT_TRUE (engine.mu.ballistics.dualRelease);
    EXPECT_EQ (engine.mu.ballistics.releaseBMs, 5000.0f);
    EXPECT_TRUE (engine.fet.allMode);
    EXPECT_EQ (engine.fet.slope, 19.0f);
    EXPECT_EQ (engine.colorStages[2].extraDriveDb, 6.0f);
    EXPECT_EQ (engine.chnl.ballistics.attackMs, 1.0f);

    // A prepare returns the MU and CHNL to their start-up timing; the next block restores the switches.
    prepare (44100.0, 256);
    EXPECT_FALSE (engine.mu.ballistics.dualRelease);
    EXPECT_EQ (engine.chnl.ballistics.attackMs, 30.0f);
    // An empty block at the new rate is enough to put the switches back.
    emptyBlock();
    EXPECT_TRUE (engine.mu.ballistics.dualRelease);
    EXPECT_EQ (engine.chnl.ballistics.attackMs, 1.0f);

    setParam (processor, ids::fetAll, 0.0f);
    emptyBlock();
    EXPECT_FALSE (engine.fet.allMode);
    EXPECT_EQ (engine.fet.slope, 3.0f);
    EXPECT_EQ (engine.colorStages[2].extraDriveDb, 0.0f);
}

TEST_F (ProcessorFixture, firstBlockAfterPrepareOrRestoreStartsWithoutRamp)
{
    // Set before prepare, so this is the value the first block starts at.
    setParam (processor, ids::level[1], -20.0f);
    prepare();
    emptyBlock();
    // No ramp: the smoother already sits at -20 dB, 0.1 in gain.
    EXPECT_FALSE (engine.level[1].isSmoothing());
    EXPECT_FLOAT_EQ (engine.level[1].getCurrentValue(), quendle::dbToGain (-20.0f));

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    // A later change ramps over 10 ms...
    setParam (processor, ids::level[1], 0.0f);
    emptyBlock();
    EXPECT_TRUE (engine.level[1].isSmoothing());

    // ...but a restored state is in place with the next block.
    processor.setStateInformation (state.getData(), (int) state.getSize());
    emptyBlock();
    EXPECT_FALSE (engine.level[1].isSmoothing());
    EXPECT_FLOAT_EQ (engine.level[1].getCurrentValue(), quendle::dbToGain (-20.0f));
}

TEST_F (ProcessorFixture, trimChangeRampsFromTheNextBlockAndRepeatsLeaveTheRampAlone)
{
    prepare (48000.0, 128);
    // A first block so the trim ramp that follows starts from unity.
    runBlock (processor, sineBlock (2, 128, 0.1f));

    setParam (processor, ids::inTrim, -12.0f);
    runBlock (processor, sineBlock (2, 128, 0.1f));
    const float afterOneBlock = engine.inGain.getCurrentValue();
    EXPECT_TRUE (engine.inGain.isSmoothing());
    // A linear 10 ms ramp is 480 samples at 48 kHz, so 128 samples cover 128/480 of the drop: 1 -
    // (1 - 0.2512) × 0.267 ≈ 0.800.
    EXPECT_NEAR (afterOneBlock, 1.0f - (1.0f - quendle::dbToGain (-12.0f)) * 128.0f / 480.0f, 1e-4f);

    // Same value pushed again: the ramp goes on rather than restarting.
    for (int block = 0; block < 3; ++block)
        runBlock (processor, sineBlock (2, 128, 0.1f));
    // 128 + 3 × 128 = 512 samples have passed, more than 480, so the ramp has finished at -12 dB;
    // a ramp restarted on each block would still be smoothing.
    EXPECT_FALSE (engine.inGain.isSmoothing());
    EXPECT_FLOAT_EQ (engine.inGain.getCurrentValue(), quendle::dbToGain (-12.0f));
}

TEST_F (ProcessorFixture, metersBeforeAndAfterBlocks)
{
    // Before any prepare the meters hold their initial values: 0 dB reduction and -100 dB levels.
    for (auto& gr : processor.grDb)
        EXPECT_EQ (gr.load(), 0.0f);
    EXPECT_EQ (processor.inLevelDb.load(), -100.0f);
    EXPECT_EQ (processor.outLevelDb.load(), -100.0f);

    prepare();
    emptyBlock();
    // A block of no samples reads as -180 dB, distinct from the initial -100.
    EXPECT_EQ (processor.inLevelDb.load(), -180.0f);
    EXPECT_EQ (processor.outLevelDb.load(), -180.0f);

    juce::AudioBuffer<float> loud (2, 512);
    loud.clear();
    // Impulses of 1.0 every fourth sample on the left only: a peak of exactly 0 dB with enough
    // energy to make every branch reduce gain.
    for (int i = 0; i < 512; i += 4)
        loud.setSample (0, i, 1.0f);
    const auto out = runBlock (processor, loud);
    EXPECT_FLOAT_EQ (processor.inLevelDb.load(), 0.0f);
    const float outPeak = std::max (out.getMagnitude (0, 0, 512), out.getMagnitude (1, 0, 512));
    // The out meter follows the output block's peak in dB; the 1e-9 keeps the log finite for
    // silence.
    EXPECT_NEAR (processor.outLevelDb.load(), 20.0f * std::log10 (outPeak + 1e-9f), 1e-4f);
    for (size_t b = 0; b < 4; ++b)
    {
        EXPECT_GT (processor.grDb[b].load(), 0.0f) << "branch " << b;
        // Each published reduction equals the model's own meter reading exactly.
        EXPECT_EQ (processor.grDb[b].load(), engine.models[b]->getMeterGrDb());
    }
}

TEST_F (ProcessorFixture, monoInputIsCopiedToTheRightOutputBeforeProcessing)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    // A mono input feeding a stereo output must be an accepted layout.
    ASSERT_TRUE (processor.setBusesLayout (layout));
    prepare();

    auto buffer = sineBlock (2, 512, 0.5f);
    buffer.clear (1, 0, 512); // whatever the host left on the right channel must not be heard
    const auto out = runBlock (processor, buffer);

    EXPECT_GT (out.getMagnitude (1, 0, 512), 0.1f);
    // Equal sample for sample and not silent: the right channel carries the left input through the
    // same processing, not the cleared host channel.
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (out.getSample (1, i), out.getSample (0, i)) << "sample " << i;
}

TEST_F (ProcessorFixture, latencyFollowsHqSynchronouslyOnPrepareAndRestore)
{
    prepare();
    // Without HQ there is no oversampling delay.
    EXPECT_EQ (processor.getLatencySamples(), 0);

    setParam (processor, ids::hq, 1.0f);
    prepare();
    // With HQ on, prepare reports 49 samples at once.
    EXPECT_EQ (processor.getLatencySamples(), 49);

    juce::MemoryBlock hqOff;
    setParam (processor, ids::hq, 0.0f);
    processor.getStateInformation (hqOff);
    // A restore on this thread updates the latency before it returns.
    processor.setStateInformation (hqOff.getData(), (int) hqOff.getSize());
    EXPECT_EQ (processor.getLatencySamples(), 0);

    // A restore before any prepare has no oversampler to ask yet.
    QuendleAudioProcessor fresh;
    juce::MemoryBlock hqOn;
    setParam (processor, ids::hq, 1.0f);
    processor.getStateInformation (hqOn);
    fresh.setStateInformation (hqOn.getData(), (int) hqOn.getSize());
    EXPECT_EQ (fresh.getLatencySamples(), 0);
    fresh.prepareToPlay (48000.0, 512);
    EXPECT_EQ (fresh.getLatencySamples(), 49);

    // Bytes that are no state still report the (unchanged) switch.
    const char junk[] = "not a state";
    // Unreadable bytes leave HQ on, so the latency stays 49.
    fresh.setStateInformation (junk, (int) sizeof (junk));
    EXPECT_EQ (fresh.getLatencySamples(), 49);
}

TEST_F (ProcessorFixture, hqChangeWhileProcessingIsReportedFromTheMessageThread)
{
    prepare();
    runBlock (processor, sineBlock (2, 512, 0.1f));

    setParam (processor, ids::hq, 1.0f);
    runBlock (processor, sineBlock (2, 512, 0.1f));
    EXPECT_TRUE (engine.hq);                          // the engine switched in the same block
    EXPECT_EQ (processor.getLatencySamples(), 0);     // the host has not been told yet
    // Pumping the message loop delivers the report.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (processor.getLatencySamples(), 49);

    // On and off again before the message thread runs: one report of the final state.
    setParam (processor, ids::hq, 0.0f);
    runBlock (processor, sineBlock (2, 512, 0.1f));
    setParam (processor, ids::hq, 1.0f);
    runBlock (processor, sineBlock (2, 512, 0.1f));
    setParam (processor, ids::hq, 0.0f);
    runBlock (processor, sineBlock (2, 512, 0.1f));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

struct LatencyListener : juce::AudioProcessorListener
{
    // Counts only changes that carry the latency flag.
    int latencyReports = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        latencyReports += details.latencyChanged ? 1 : 0;
    }
};

TEST (ProcessorLifetime, destroyingWithAPendingLatencyReportCancelsIt)
{
    LatencyListener listener;
    {
        QuendleAudioProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        processor.addListener (&listener); // after prepare's own report, and kept to the end
        setParam (processor, ids::hq, 1.0f);
        // This block switches the engine to HQ and queues a report for the message thread; the
        // processor is then destroyed before that thread runs.
        runBlock (processor, juce::AudioBuffer<float> (2, 256));
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // Nothing reached the listener, so the queued report did not outlive the processor.
    EXPECT_EQ (listener.latencyReports, 0);
}

// The host must always end up told the latency of what the engine runs, whatever order the
// parameter, the audio thread and the message thread meet in.
TEST_F (ProcessorFixture, AsyncLatencyReportTellsWhatTheEngineRanNotWhatTheParameterSaysSince)
{
    prepare();
    emptyBlock();
    setParam (processor, ids::hq, 1.0f);
    emptyBlock();                      // the engine runs with "HQ" on and triggers the report
    setParam (processor, ids::hq, 0.0f); // no block has seen this yet
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // The engine still runs HQ since no block has seen it turned off, and the report gives its 49
    // samples, not the 0 the parameter now implies.
    EXPECT_TRUE (engine.hq);
    EXPECT_EQ (processor.getLatencySamples(), 49);

    // Once a block runs with HQ off, the next report brings the latency back to 0.
    emptyBlock();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (engine.hq);
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

// Moves "HQ" from inside a latency report, the narrowest window a concurrent writer can hit.
struct HqFlipOnReport : juce::AudioProcessorListener
{
    // armed limits the listener to a single flip.
    QuendleAudioProcessor& processor;
    bool armed = true;
    explicit HqFlipOnReport (QuendleAudioProcessor& p) : processor (p) {}
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (! details.latencyChanged || ! armed)
            return;
        armed = false;
        auto* hq = processor.apvts.getParameter (ids::hq);
        // Toggles HQ by reading the current normalized value against one half.
        hq->setValueNotifyingHost (hq->getValue() > 0.5f ? 0.0f : 1.0f);
    }
};

TEST_F (ProcessorFixture, HqChangedDuringARestoresReportEndsReportedOnceABlockHasRun)
{
    const auto hqOn = stateWithHqOnWhileRunningWithout();

    HqFlipOnReport flip (processor);
    processor.addListener (&flip);
    // The restore turns HQ on and reports the latency on this thread; the listener turns HQ off
    // inside that report.
    processor.setStateInformation (hqOn.getData(), (int) hqOn.getSize());
    processor.removeListener (&flip);
    // armed is false only if the report came while setStateInformation ran.
    ASSERT_FALSE (flip.armed);

    // The next block runs with HQ off, and its report leaves the latency at 0.
    emptyBlock();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (engine.hq);
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

struct ReportThreads : juce::AudioProcessorListener
{
    // One entry per latency report, true when it ran on the message thread.
    std::vector<bool> onMessageThread;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            onMessageThread.push_back (juce::MessageManager::existsAndIsCurrentThread());
    }
};

TEST_F (ProcessorFixture, RestoreOffTheMessageThreadLeavesTheLatencyReportToIt)
{
    const auto hqOn = stateWithHqOnWhileRunningWithout();

    ReportThreads reports;
    processor.addListener (&reports);
    // The restore runs on another thread and is joined before anything is checked.
    std::thread restorer ([&] { processor.setStateInformation (hqOn.getData(), (int) hqOn.getSize()); });
    restorer.join();
    // The latency is unchanged until the message thread runs.
    EXPECT_EQ (processor.getLatencySamples(), 0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    processor.removeListener (&reports);

    EXPECT_EQ (processor.getLatencySamples(), 49);
    // Exactly one report, delivered on the message thread.
    ASSERT_EQ (reports.onMessageThread.size(), 1u);
    EXPECT_TRUE (reports.onMessageThread[0]);
}

struct BypassFixture : ProcessorFixture
{
    /** A signal no delay can mistake for another: every sample differs from its neighbours. */
    static float signal (int ch, juce::int64 n) { return 0.5f * std::sin (0.0123f * (float) n + (float) ch) + 1.0e-6f * (float) (n % 1000); }

    // Samples handed out so far, so the signal continues across blocks of any size.
    juce::int64 written = 0;

    juce::AudioBuffer<float> nextInput (int channels, int samples)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (ch, i, signal (ch, written + i));
        written += samples;
        return buffer;
    }
};

TEST_F (BypassFixture, BypassedBlocksComeOutAsLateAsTheReportedLatencyAcrossBlockSizes)
{
    const struct
    {
        bool hq;
        int delay;
    } cases[] = { { false, 0 }, { true, 49 } };
    // Sizes below, at and above the 49-sample delay, plus odd sizes, so delayed samples must carry
    // across block boundaries.
    const int blockSizes[] = { 1, 48, 49, 50, 7, 512, 1000, 3 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hq ? "HQ on" : "HQ off");
        setParam (processor, ids::hq, c.hq ? 1.0f : 0.0f);
        // Prepare after setting HQ so the latency is reported at once.
        prepare (48000.0, 512);
        written = 0;
        ASSERT_EQ (processor.getLatencySamples(), c.delay);

        for (int size : blockSizes)
        {
            const auto start = written;
            auto block = nextInput (2, size);
            juce::MidiBuffer midi;
            processor.processBlockBypassed (block, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < size; ++i)
                {
                    const auto n = start + i;
                    // The first delay samples are silence, then the input shifted by exactly the
                    // reported latency.
                    const float expected = n >= c.delay ? signal (ch, n - c.delay) : 0.0f;
                    ASSERT_EQ (block.getSample (ch, i), expected) << "block " << size << " ch " << ch << " i " << i;
                }
        }
        // Released before the next case prepares again with the other HQ setting.
        processor.releaseResources();
    }
}

TEST_F (ProcessorFixture, MetersPublishOnlyFiniteValuesForHugeFiniteInput)
{
    // One huge sample at the end of a quiet block: the VCA detector's square overflows on the very
    // sample its meter reports, before anything downstream turns non-finite. The blocks after it
    // show whether anything was left behind in the models.
    for (float amplitude : { 1.2e19f, 1.0e20f, 3.0e38f })
    {
        // 1.2e19 squared is about 1.44e38, still below the float maximum of about 3.4e38; 1.0e20
        // squared is 1e40 and overflows to infinity; 3.0e38 is close to the maximum itself. Each
        // amplitude starts from a fresh prepare.
        prepare (48000.0, 64);
        auto spiked = sineBlock (2, 64, 0.1f);
        // Opposite signs on the two channels, on the block's last sample.
        spiked.setSample (0, 63, amplitude);
        spiked.setSample (1, 63, -amplitude);
        for (int k = 0; k < 4; ++k)
        {
            runBlock (processor, k == 0 ? spiked : sineBlock (2, 64, 0.1f));
            for (size_t b = 0; b < processor.grDb.size(); ++b)
                EXPECT_TRUE (std::isfinite (processor.grDb[b].load()))
                    << "amplitude " << amplitude << " block " << k << " branch " << b;
            EXPECT_TRUE (std::isfinite (processor.inLevelDb.load())) << amplitude << " block " << k;
            EXPECT_TRUE (std::isfinite (processor.outLevelDb.load())) << amplitude << " block " << k;
        }
    }
}

TEST_F (ProcessorFixture, programsAreASingleOneNamedDefault)
{
    // One program named Default: out-of-range indices, switching and renaming change nothing.
    EXPECT_EQ (processor.getNumPrograms(), 1);
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.getProgramName (5), "Default");
    EXPECT_EQ (processor.getName(), "Quendle");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi() || processor.producesMidi() || processor.isMidiEffect());
}

TEST_F (ProcessorFixture, badHostInputGivesFiniteOutput)
{
    juce::AudioProcessor::BusesLayout monoLayout;
    monoLayout.inputBuses.add (juce::AudioChannelSet::mono());
    monoLayout.outputBuses.add (juce::AudioChannelSet::mono());
    QuendleAudioProcessor monoProcessor;
    // Mono blocks go to this processor with a mono layout; two-channel blocks go to the stereo
    // one.
    ASSERT_TRUE (monoProcessor.setBusesLayout (monoLayout));
    monoProcessor.prepareToPlay (44100.0, 64);
    prepare (44100.0, 64);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct BadBlock
    {
        const char* name;
        int channels;
        int samples;
        float poison;
    };
    const BadBlock blocks[] = {
        { "NaN", 2, 64, nan },
        { "infinity", 2, 64, inf },
        { "longer than prepared", 2, 1000, 0.0f },
        { "huge finite", 2, 64, 3.0e38f },
        { "empty", 2, 0, 0.0f },
        { "mono NaN", 1, 64, nan },
        { "mono, longer than prepared", 1, 333, inf },
    };

    for (const auto& b : blocks)
    {
        auto buffer = sineBlock (b.channels, b.samples, 0.8f);
        // Sample 10 is replaced only when the block reaches it; a poison of 0 keeps the sine
        // value, leaving length or magnitude as what the case tests.
        if (b.samples > 10)
            for (int ch = 0; ch < b.channels; ++ch)
                buffer.setSample (ch, 10, b.poison == 0.0f ? buffer.getSample (ch, 10) : b.poison);
        auto& target = b.channels == 1 ? monoProcessor : processor;
        const auto out = runBlock (target, buffer);
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (ch, i))) << b.name << " ch " << ch << " i " << i;
        // The out meter must stay finite too, not only the samples.
        EXPECT_TRUE (std::isfinite (target.outLevelDb.load())) << b.name;
    }
}
} // namespace
