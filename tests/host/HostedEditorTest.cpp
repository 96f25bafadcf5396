#include "HostSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{
using namespace quendle::testing;

/** Resident memory of this process in kilobytes. */
long residentKb()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stol (line.substr (6));
    return -1;
}

/** A host's plug-in window: the editor as the content of a visible top-level window. */
struct HostWindow : juce::DocumentWindow
{
    HostWindow() : juce::DocumentWindow ("Quendle", juce::Colours::darkgrey, 0) {}
    void closeButtonPressed() override {}
};

void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** Opens the editor as a host does, shows it, moves a parameter while it is open and closes it. */
void openChangeAndClose (juce::AudioPluginInstance& plugin, juce::HostedAudioProcessorParameter& drive, float value)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 620);
    EXPECT_EQ (editor->getHeight(), 390);

    {
        HostWindow window;
        window.setContentNonOwned (editor.get(), true);
        window.setVisible (true);
        pump (30);
        EXPECT_NE (window.getPeer(), nullptr);

        drive.setValueNotifyingHost (value);
        pump (30);
        EXPECT_NEAR (drive.getValue(), value, 1e-6);

        window.clearContentComponent();
    }
    editor.reset();
    pump (10);
    EXPECT_EQ (plugin.getActiveEditor(), nullptr);
}
} // namespace

TEST (HostedEditor, OpensAt620By390InAHostWindowFollowsTheHostAndClosesCleanlyManyTimes)
{
    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    plugin->prepareToPlay (48000.0, 512);

    auto* drive = findHostedParameter (*plugin, "QNDL_VCA_DRIVE");
    ASSERT_NE (drive, nullptr);

    // The first rounds load fonts and the like once; leaks show as growth after them.
    for (int i = 0; i < 5; ++i)
        openChangeAndClose (*plugin, *drive, 0.1f * (float) i);
    const auto settled = residentKb();

    for (int i = 0; i < 60; ++i)
        openChangeAndClose (*plugin, *drive, (float) (i % 10) / 10.0f);
    const auto after = residentKb();

    // An editor with its forty widgets holds tens of kilobytes: sixty kept ones would show here.
    EXPECT_LT (after - settled, 1000) << "resident memory grew from " << settled << " kB to " << after << " kB";

    plugin->releaseResources();
}

TEST (HostedEditor, ClosingWhileAudioRunsOnAnotherThreadIsSafe)
{
    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    auto* drive = findHostedParameter (*plugin, "QNDL_FET_DRIVE");
    ASSERT_NE (drive, nullptr);

    std::atomic<bool> running { true };
    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (2, 512);
                           juce::MidiBuffer midi;
                           juce::Random random (3);
                           while (running.load())
                           {
                               for (int ch = 0; ch < 2; ++ch)
                                   for (int i = 0; i < 512; ++i)
                                       buffer.setSample (ch, i, random.nextFloat() * 2.2f - 1.1f);
                               plugin->processBlock (buffer, midi);
                           }
                       });

    for (int i = 0; i < 15; ++i)
        openChangeAndClose (*plugin, *drive, (float) i / 15.0f);

    running.store (false);
    audio.join();
    plugin->releaseResources();
}
