// What an open editor costs its host: loads a built VST3 bundle, plays a drum-and-bass signal through
// it in real time on an audio thread, opens its editor in a visible window and reports the CPU seconds
// of this process, of its audio thread, of its message thread (where the editor's timers and painting
// run) and of the X server over a fixed time.
//
//   quendle_editor_cpu [--seconds S] [--warmup S] [--no-editor] BUNDLE
//
// Run it under Xvfb; the X server is the process named Xvfb or Xorg serving $DISPLAY.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + 1.0e-6 * (double) t.tv_usec; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

/** utime + stime of another process from /proc, or -1 when it cannot be read. */
double otherProcessCpuSeconds (int pid)
{
    std::ifstream file ("/proc/" + std::to_string (pid) + "/stat");
    std::string text;
    if (pid <= 0 || ! std::getline (file, text))
        return -1.0;
    // Fields after the parenthesised command name; utime and stime are fields 14 and 15.
    std::istringstream rest (text.substr (text.rfind (')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
    {
        if (i == 14)
            utime = std::stoull (field);
        if (i == 15)
            stime = std::stoull (field);
    }
    return (double) (utime + stime) / (double) sysconf (_SC_CLK_TCK);
}

/** The X server process serving this display: an Xvfb or Xorg whose command line names it. */
int findXServer()
{
    const juce::String display (std::getenv ("DISPLAY") != nullptr ? std::getenv ("DISPLAY") : "");
    const auto number = display.fromFirstOccurrenceOf (":", false, false).upToFirstOccurrenceOf (".", false, false);
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto pid = entry.getFile().getFileName().getIntValue();
        if (pid <= 0)
            continue;
        // /proc files report a size of 0, so they are read as streams.
        std::ifstream file (entry.getFile().getChildFile ("cmdline").getFullPathName().toStdString());
        juce::StringArray args;
        for (std::string arg; std::getline (file, arg, '\0');)
            args.add (arg);
        if (args.isEmpty())
            continue;
        const auto name = juce::File::createFileWithoutCheckingPath (args[0]).getFileName();
        if ((name == "Xvfb" || name == "Xorg") && args.contains (":" + number))
            return pid;
    }
    return -1;
}

/** Drum hits over a bass tone, peaking a little above full scale on every fourth hit. */
float driveSample (long long n)
{
    const auto t = (double) n / kSampleRate;
    const auto beat = std::fmod (t, 0.25);
    const auto accent = ((long long) (t / 0.25)) % 4 == 0 ? 1.2 : 0.35;
    const auto hit = accent * std::exp (-beat * 30.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 70.0 * beat);
    const auto tone = 0.08 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t);
    return (float) (hit + tone);
}

/** Calls processBlock at the pace a sound card would, and keeps its own CPU time. */
class AudioPlayer
{
public:
    explicit AudioPlayer (juce::AudioProcessor& p) : processor (p) {}
    ~AudioPlayer() { stop(); }

    void start()
    {
        running = true;
        thread = std::thread ([this] { run(); });
    }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    double cpuSeconds() const { return cpu.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, kBlockSize);
        juce::MidiBuffer midi;
        const auto blockTime = std::chrono::duration<double> (kBlockSize / kSampleRate);
        auto next = std::chrono::steady_clock::now();
        long long sample = 0;
        while (running)
        {
            for (int i = 0; i < kBlockSize; ++i)
            {
                const auto s = driveSample (sample + i);
                buffer.setSample (0, i, s);
                buffer.setSample (1, i, 0.9f * s);
            }
            sample += kBlockSize;
            processor.processBlock (buffer, midi);
            cpu = threadCpuSeconds();
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockTime);
            std::this_thread::sleep_until (next);
        }
    }

    juce::AudioProcessor& processor;
    std::atomic<bool> running { false };
    std::atomic<double> cpu { 0.0 };
    std::thread thread;
};

struct HostWindow : juce::DocumentWindow
{
    HostWindow() : juce::DocumentWindow ("Quendle", juce::Colours::darkgrey, 0) {}
    void closeButtonPressed() override {}
};

struct Options
{
    juce::File bundle;
    double seconds = 10.0;
    double warmup = 2.0;
    bool withEditor = true;
};

bool parse (const juce::StringArray& args, Options& options)
{
    for (int i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--seconds" && i + 1 < args.size())
            options.seconds = args[++i].getDoubleValue();
        else if (args[i] == "--warmup" && i + 1 < args.size())
            options.warmup = args[++i].getDoubleValue();
        else if (args[i] == "--no-editor")
            options.withEditor = false;
        else
            options.bundle = juce::File::getCurrentWorkingDirectory().getChildFile (args[i]);
    }
    return options.bundle.exists() && options.seconds > 0.0;
}

int measure (const Options& options)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, options.bundle.getFullPathName());
    if (types.isEmpty())
    {
        std::fprintf (stderr, "no VST3 class in %s\n", options.bundle.getFullPathName().toRawUTF8());
        return 1;
    }
    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types.getFirst(), kSampleRate, kBlockSize, error);
    if (plugin == nullptr)
    {
        std::fprintf (stderr, "cannot load: %s\n", error.toRawUTF8());
        return 1;
    }
    plugin->setPlayConfigDetails (2, 2, kSampleRate, kBlockSize);
    plugin->prepareToPlay (kSampleRate, kBlockSize);

    auto* messages = juce::MessageManager::getInstance();
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<HostWindow> window;
    if (options.withEditor)
    {
        editor.reset (plugin->createEditorIfNeeded());
        if (editor == nullptr)
        {
            std::fprintf (stderr, "no editor\n");
            return 1;
        }
        window = std::make_unique<HostWindow>();
        window->setContentNonOwned (editor.get(), true);
        window->setTopLeftPosition (40, 40);
        window->setVisible (true);
    }

    AudioPlayer player (*plugin);
    player.start();
    messages->runDispatchLoopUntil ((int) (options.warmup * 1000.0));

    const auto xServer = findXServer();
    const auto messageThread0 = threadCpuSeconds();
    const auto process0 = processCpuSeconds();
    const auto audio0 = player.cpuSeconds();
    const auto server0 = otherProcessCpuSeconds (xServer);
    const auto wall0 = juce::Time::getMillisecondCounterHiRes();

    const auto end = wall0 + options.seconds * 1000.0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        messages->runDispatchLoopUntil ((int) juce::jmax (1.0, end - juce::Time::getMillisecondCounterHiRes()));

    const auto wall = (juce::Time::getMillisecondCounterHiRes() - wall0) / 1000.0;
    const auto process = processCpuSeconds() - process0;
    const auto messageThread = threadCpuSeconds() - messageThread0;
    const auto audio = player.cpuSeconds() - audio0;
    const auto server1 = otherProcessCpuSeconds (xServer);
    const auto server = server0 >= 0.0 && server1 >= 0.0 ? server1 - server0 : -1.0;

    player.stop();
    if (window != nullptr)
        window->clearContentComponent();
    window.reset();
    editor.reset();
    plugin->releaseResources();
    plugin.reset();

    std::printf ("wall %.2f s  process %.3f s  audio thread %.3f s  process less audio %.3f s  message thread %.3f s"
                 "  X server %.3f s\n",
                 wall, process, audio, process - audio, messageThread, server);
    std::fflush (stdout);
    return 0;
}

class EditorCpuApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "quendle_editor_cpu"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        Options options;
        if (! parse (getCommandLineParameterArray(), options))
        {
            std::fprintf (stderr, "usage: quendle_editor_cpu [--seconds S] [--warmup S] [--no-editor] BUNDLE\n");
            setApplicationReturnValue (2);
        }
        else
        {
            setApplicationReturnValue (measure (options));
        }
        quit();
    }

    void shutdown() override {}
};
} // namespace

START_JUCE_APPLICATION (EditorCpuApplication)
