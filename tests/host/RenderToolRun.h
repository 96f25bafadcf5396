#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace quendle::testing
{
/** What one run of the command-line render tool left behind. */
struct ToolRun
{
    int exitCode = -1;   // -1 when it did not exit normally
    int killedBy = 0;    // the signal that ended it, if one did
    std::string out, err;
    long peakRssKb = 0;  // the child's own peak resident set
};

/** How the child runs: under a file-size limit (with SIGXFSZ ignored, so a write past it fails
    instead of killing), and as an unprivileged user when the tests run as root (for permissions). */
struct ChildConditions
{
    rlim_t fileSizeLimit = RLIM_INFINITY;
    bool withoutRoot = false;
    std::function<bool()> interruptWhen; // checked while the child runs; once true, it gets interruptSignal
    int interruptSignal = SIGTERM;
};

/** Runs the render tool (QUENDLE_RENDER_TOOL in the environment overrides the one this build made)
    with args, its output captured in logFolder. Killed after timeoutSeconds. */
ToolRun runRenderTool (const std::vector<std::string>& args, const std::string& logFolder,
                       ChildConditions conditions = {}, int timeoutSeconds = 120);

/** A WAV file's bytes as a caller describes them, true or not. */
struct WavBytes
{
    std::uint16_t formatTag = 1; // 1 PCM, 3 float
    int numChannels = 2;
    std::uint32_t sampleRate = 48000;
    int bitsPerSample = 16;
    std::int64_t riffSize = -1; // -1: the true size
    std::int64_t dataSize = -1; // -1: the true size

    /** Header then the samples, interleaved, converted to the format. */
    std::string make (const juce::AudioBuffer<float>& samples) const;
};

bool writeBytes (const std::string& path, const std::string& bytes);
std::string readBytes (const std::string& path);

/** The names in a folder, sorted, for showing that nothing was left behind. */
std::vector<std::string> namesIn (const std::string& folder);
} // namespace quendle::testing
