/*
 * Runs the render tool as a child process and builds the files the tests hand it or inspect
 * afterwards. runRenderTool forks, points the child's stdout and stderr at two files in the log
 * folder, applies the requested limits and execs the tool. It then polls until the child ends and
 * reads both files back into a ToolRun. WavBytes::make builds WAV bytes whose header sizes may be
 * set false, and writeBytes, readBytes and namesIn are the file helpers the checks use.
 */
#include "RenderToolRun.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quendle::testing
{
namespace
{
std::string toolPath()
{
    // A path in the environment wins over the one compiled in as QUENDLE_HOST_TOOL.
    if (const char* overridden = std::getenv ("QUENDLE_RENDER_TOOL"))
        return overridden;
    return QUENDLE_HOST_TOOL;
}

// Appends the low numBytes bytes of value, least significant first, as WAV fields need: 0x1234
// with numBytes 2 appends 0x34 then 0x12, and a negative sample cast to uint64 keeps its
// two's-complement low bytes.
void put (std::string& bytes, std::uint64_t value, int numBytes)
{
    for (int i = 0; i < numBytes; ++i)
        bytes.push_back ((char) ((value >> (8 * i)) & 0xff));
}
} // namespace

ToolRun runRenderTool (const std::vector<std::string>& args, const std::string& logFolder, ChildConditions conditions,
                       int timeoutSeconds)
{
    const auto tool = toolPath();
    const auto outPath = logFolder + "/stdout.txt", errPath = logFolder + "/stderr.txt";
    std::vector<char*> argv { const_cast<char*> (tool.c_str()) };
    for (const auto& arg : args)
        argv.push_back (const_cast<char*> (arg.c_str()));
    argv.push_back (nullptr);

    // O_CLOEXEC keeps these descriptors out of the tool itself; the copies dup2 puts on stdout and
    // stderr do not carry the flag, so they survive execv.
    const int outFd = ::open (outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int errFd = ::open (errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ToolRun run;
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::dup2 (outFd, STDOUT_FILENO);
        ::dup2 (errFd, STDERR_FILENO);
        if (conditions.fileSizeLimit != RLIM_INFINITY)
        {
            // Soft and hard limits are equal, so the tool cannot raise them; both the limit and
            // the ignored SIGXFSZ carry across execv, so a write past it returns an error instead
            // of ending the process.
            const rlimit limit { conditions.fileSizeLimit, conditions.fileSizeLimit };
            ::setrlimit (RLIMIT_FSIZE, &limit);
            std::signal (SIGXFSZ, SIG_IGN);
        }
        constexpr uid_t nobody = 65534;
        // Groups, then group, then user, because once the user is no longer root the other two
        // calls would be refused. Exit 126 marks a failed drop and 127 a failed exec.
        if (conditions.withoutRoot && ::geteuid() == 0
            && (::setgroups (0, nullptr) != 0 || ::setgid (nobody) != 0 || ::setuid (nobody) != 0))
            ::_exit (126);
        ::execv (tool.c_str(), argv.data());
        ::_exit (127);
    }
    ::close (outFd);
    ::close (errFd);
    if (pid < 0)
        return run;

    int status = 0;
    rusage usage {};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (timeoutSeconds);
    bool interrupted = false;
    // Polls every 10 ms instead of blocking so that interruptWhen and the deadline get checked;
    // interruptWhen stops being asked once a kill succeeds, so the signal is sent only once.
    while (::wait4 (pid, &status, WNOHANG, &usage) == 0)
    {
        if (! interrupted && conditions.interruptWhen && conditions.interruptWhen())
            interrupted = ::kill (pid, conditions.interruptSignal) == 0;
        if (std::chrono::steady_clock::now() > deadline)
        {
            ::kill (pid, SIGKILL);
            ::wait4 (pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    run.killedBy = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
    run.peakRssKb = usage.ru_maxrss;
    run.out = readBytes (outPath);
    run.err = readBytes (errPath);
    return run;
}

std::string WavBytes::make (const juce::AudioBuffer<float>& samples) const
{
    const int bytesPerSample = bitsPerSample / 8;
    std::string data;
    for (int i = 0; i < samples.getNumSamples(); ++i)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            // A file with more channels than the buffer repeats the buffer's last channel, so
            // three channels from a stereo buffer come out as 0, 1, 1.
            const float x = samples.getSample (juce::jmin (ch, samples.getNumChannels() - 1), i);
            if (formatTag == 3 && bitsPerSample == 64)
            {
                const double wide = x;
                std::uint64_t bits;
                std::memcpy (&bits, &wide, 8);
                put (data, bits, 8);
            }
            else if (formatTag == 3)
            {
                std::uint32_t bits;
                std::memcpy (&bits, &x, 4);
                put (data, bits, 4);
            }
            else
            {
                // For 16 bits fullScale is 32768 and x is clamped to 1 - 1/32768, so 1.0 becomes
                // 32767 and -1.0 becomes -32768, both within 16 bits.
                const auto fullScale = (double) (1ll << (bitsPerSample - 1));
                const auto value = (std::int64_t) std::lround (juce::jlimit (-1.0, 1.0 - 1.0 / fullScale, (double) x) * fullScale);
                put (data, (std::uint64_t) value, bytesPerSample);
            }
        }
    }

    std::string bytes = "RIFF";
    // The true RIFF size counts "WAVE" (4), the fmt chunk with its header (24), the data header
    // (8) and the data: 4800 stereo 16-bit frames give 19200 data bytes and a RIFF size of 19236.
    put (bytes, (std::uint64_t) (riffSize >= 0 ? riffSize : (std::int64_t) (4 + 24 + 8 + data.size())), 4);
    bytes += "WAVEfmt ";
    put (bytes, 16, 4);
    put (bytes, formatTag, 2);
    put (bytes, (std::uint64_t) numChannels, 2);
    put (bytes, sampleRate, 4);
    put (bytes, sampleRate * (std::uint64_t) (numChannels * bytesPerSample), 4);
    put (bytes, (std::uint64_t) (numChannels * bytesPerSample), 2);
    put (bytes, (std::uint64_t) bitsPerSample, 2);
    bytes += "data";
    put (bytes, (std::uint64_t) (dataSize >= 0 ? dataSize : (std::int64_t) data.size()), 4);
    return bytes + data;
}

bool writeBytes (const std::string& path, const std::string& bytes)
{
    std::ofstream file (path, std::ios::binary | std::ios::trunc);
    file.write (bytes.data(), (std::streamsize) bytes.size());
    file.close();
    return ! file.fail();
}

std::string readBytes (const std::string& path)
{
    std::ifstream file (path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened gives no bytes, so a log that was never written reads back as
    // an empty string.
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> namesIn (const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir (folder.c_str()))
    {
        while (const dirent* entry = ::readdir (dir))
            if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
                names.emplace_back (entry->d_name);
        ::closedir (dir);
    }
    // Sorting makes comparisons independent of readdir's order; a folder that cannot be opened
    // gives an empty list.
    std::sort (names.begin(), names.end());
    return names;
}
} // namespace quendle::testing
