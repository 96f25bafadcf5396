#include "HostedPlugin.h"
#include "TestSignal.h"
#include "WavFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <iostream>

namespace
{
using namespace quendle::host;

// Latency reports reach the host from the plug-in's own message thread and then ours.
constexpr int kLatencySettleMs = 250;
constexpr double kGeneratedSeconds = 4.0;

struct Options
{
    juce::File plugin { bundleForModule (juce::File (QUENDLE_VST3_MODULE)) };
    bool info = false;
    bool help = false;
    juce::File inFile, outFile;
    juce::StringPairArray settings;
    juce::StringArray settingOrder;
    double sampleRate = 48000.0;
    bool rateGiven = false;
    int blockSize = 512;
};

void printUsage()
{
    std::cerr << "usage: quendle_host [--plugin PATH] [--info]\n"
                 "                    [--in FILE.wav] [--out FILE.wav] [--set ID=value]...\n"
                 "                    [--rate HZ] [--block SAMPLES]\n"
                 "  --plugin  a .vst3 bundle (default: the one this build produced)\n"
                 "  --info    print identity, buses, parameters and latency, then exit\n"
                 "  --in      input WAV, mono or stereo (default: a generated stereo groove)\n"
                 "  --out     output WAV, 32-bit float\n"
                 "  --set     a parameter by ID in its own units: dB, Hz, drive 0..10, switches 0/1\n"
                 "  --rate    sample rate, default 48000 (or the input file's rate)\n"
                 "  --block   block size, default 512\n";
}

bool parseArguments (const juce::StringArray& args, Options& options, juce::String& error)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto needValue = [&]() -> juce::String
        {
            if (i + 1 >= args.size())
            {
                error = arg + " needs a value";
                return {};
            }
            return args[++i];
        };

        if (arg == "--info")
            options.info = true;
        else if (arg == "--help" || arg == "-h")
            options.help = true;
        else if (arg == "--plugin" || arg == "--in" || arg == "--out" || arg == "--set" || arg == "--rate"
                 || arg == "--block")
        {
            const auto value = needValue();
            if (error.isNotEmpty())
                return false;

            if (arg == "--plugin")
                options.plugin = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            else if (arg == "--in")
                options.inFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            else if (arg == "--out")
                options.outFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            else if (arg == "--set")
            {
                if (! value.containsChar ('='))
                {
                    error = "--set wants ID=value, got " + value;
                    return false;
                }
                const auto key = value.upToFirstOccurrenceOf ("=", false, false).trim();
                options.settings.set (key, value.fromFirstOccurrenceOf ("=", false, false).trim());
                options.settingOrder.addIfNotAlreadyThere (key);
            }
            else if (arg == "--rate")
            {
                options.sampleRate = value.getDoubleValue();
                options.rateGiven = true;
            }
            else
                options.blockSize = value.getIntValue();
        }
        else
        {
            error = "unknown argument " + arg;
            return false;
        }
    }

    if (options.sampleRate < 8000.0 || options.sampleRate > 768000.0)
        error = "--rate out of range";
    else if (options.blockSize < 1 || options.blockSize > 65536)
        error = "--block out of range";

    return error.isEmpty();
}

juce::String formatDb (float db)
{
    return std::isfinite (db) ? juce::String (db, 2) + " dBFS" : juce::String ("-inf dBFS");
}

juce::String describeLayout (const juce::AudioChannelSet& set)
{
    return set.isDisabled() ? juce::String ("disabled") : set.getDescription();
}

bool applySettings (juce::AudioPluginInstance& plugin, const Options& options)
{
    for (auto& key : options.settingOrder)
    {
        auto* parameter = findParameter (plugin, key);
        if (parameter == nullptr)
        {
            std::cerr << "error: no parameter " << key << "\n";
            return false;
        }

        juce::String error;
        if (! setInOwnUnits (*parameter, options.settings[key], error))
        {
            std::cerr << "error: " << key << ": " << error << "\n";
            return false;
        }

        const auto requested = options.settings[key];
        const auto shown = parameter->getCurrentValueAsText();
        if (requested.containsAnyOf ("0123456789") && shown.containsAnyOf ("0123456789")
            && std::abs (shown.getFloatValue() - requested.getFloatValue()) > 1.0e-3f * (1.0f + std::abs (requested.getFloatValue())))
            std::cout << "note: " << key << " = " << requested << " is outside its range\n";

        std::cout << "set " << key << " = " << options.settings[key] << " (normalised "
                  << juce::String (parameter->getValue(), 6) << ", plug-in shows \""
                  << parameter->getCurrentValueAsText() << "\")\n";
    }
    return true;
}

void printInfo (juce::AudioPluginInstance& plugin)
{
    const auto description = plugin.getPluginDescription();
    std::cout << "name:      " << description.name << "\n"
              << "vendor:    " << description.manufacturerName << "\n"
              << "version:   " << description.version << "\n"
              << "category:  " << description.category << "\n"
              << "format:    " << description.pluginFormatName << "\n"
              << "uid:       0x" << juce::String::toHexString (description.uniqueId).paddedLeft ('0', 8)
              << " (identifier " << description.createIdentifierString() << ")\n"
              << "file:      " << description.fileOrIdentifier << "\n";

    for (const bool isInput : { true, false })
    {
        for (int b = 0; b < plugin.getBusCount (isInput); ++b)
        {
            auto* bus = plugin.getBus (isInput, b);
            std::cout << (isInput ? "input bus " : "output bus ") << b << ": \"" << bus->getName() << "\" "
                      << describeLayout (bus->getCurrentLayout()) << (bus->isEnabled() ? "" : " (disabled)")
                      << "\n";
        }
    }

    const struct { const char* label; juce::AudioChannelSet in, out; } layouts[] = {
        { "mono->mono", juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono() },
        { "mono->stereo", juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() },
        { "stereo->stereo", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo() },
        { "stereo->mono", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() },
    };
    std::cout << "layouts:  ";
    for (auto& layout : layouts)
    {
        auto candidate = plugin.getBusesLayout();
        candidate.getChannelSet (true, 0) = layout.in;
        candidate.getChannelSet (false, 0) = layout.out;
        std::cout << " " << layout.label << (plugin.checkBusesLayoutSupported (candidate) ? " yes" : " no");
    }
    std::cout << "\n";

    std::cout << "parameters: " << plugin.getParameters().size() << "\n";
    for (int i = 0; i < plugin.getParameters().size(); ++i)
    {
        auto* parameter = plugin.getHostedParameter (i);
        const auto known = knownIdFor (*parameter);
        const auto label = parameter->getLabel();
        std::cout << "  " << juce::String (i).paddedLeft (' ', 2) << "  " << parameter->getName (64).paddedRight (' ', 16)
                  << " id " << (known.isNotEmpty() ? known : juce::String ("?")) << " (vst3 " << parameter->getParameterID()
                  << ")  value \"" << parameter->getCurrentValueAsText() << (label.isNotEmpty() ? " " + label : "")
                  << "\" normalised " << juce::String (parameter->getValue(), 6)
                  << (parameter->isAutomatable() ? "  automatable" : "  not automatable") << "\n";
    }
}

bool readInput (const Options& options, juce::AudioBuffer<float>& input, double& sampleRate)
{
    if (options.inFile == juce::File())
    {
        input = makeTestMix (sampleRate, kGeneratedSeconds);
        std::cout << "input:     generated stereo groove, " << kGeneratedSeconds << " s\n";
        return true;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (options.inFile));
    if (reader == nullptr)
    {
        std::cerr << "error: cannot read " << options.inFile.getFullPathName() << "\n";
        return false;
    }
    if (reader->numChannels < 1 || reader->numChannels > 2)
    {
        std::cerr << "error: the input must be mono or stereo, it has " << (int) reader->numChannels << " channels\n";
        return false;
    }

    if (! options.rateGiven)
        sampleRate = reader->sampleRate;
    else if (reader->sampleRate != sampleRate)
        std::cout << "note: the file's rate is " << reader->sampleRate << " Hz; rendering at " << sampleRate << " Hz\n";

    input.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&input, 0, (int) reader->lengthInSamples, 0, true, true);
    std::cout << "input:     " << options.inFile.getFullPathName() << ", " << input.getNumChannels() << " ch, "
              << input.getNumSamples() << " samples\n";
    return true;
}

bool writeOutput (const juce::File& file, const juce::AudioBuffer<float>& output, double sampleRate)
{
    if (quendle::tools::writeFloatWav (file, output, sampleRate))
        return true;
    std::cerr << "error: cannot write " << file.getFullPathName() << "\n";
    return false;
}

/** The VST3 module keeps its meters to itself, so they come from the same processor run in process
    over the same input by the quendle_meters tool. */
void printGainReduction (const Options& options, const juce::AudioBuffer<float>& input, double sampleRate)
{
    juce::TemporaryFile inputCopy (".wav");
    if (! quendle::tools::writeFloatWav (inputCopy.getFile(), input, sampleRate))
        return;

    juce::StringArray command { QUENDLE_METERS_TOOL, "--in", inputCopy.getFile().getFullPathName(),
                                "--rate", juce::String (sampleRate), "--block", juce::String (options.blockSize) };
    for (const auto& id : options.settingOrder)
        command.addArray ({ "--set", id + "=" + options.settings[id] });

    juce::ChildProcess meters;
    if (! meters.start (command))
    {
        std::cout << "gain reduction: cannot start " << QUENDLE_METERS_TOOL << "\n";
        return;
    }
    std::cout << meters.readAllProcessOutput();
}

void printLevels (const char* what, const juce::AudioBuffer<float>& buffer)
{
    std::cout << what;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        std::cout << (ch == 0 ? " " : ", ") << (buffer.getNumChannels() == 1 ? "" : ch == 0 ? "L " : "R ")
                  << formatDb (peakDbfs (buffer, ch));
    std::cout << "\n";
}

int runInfo (juce::AudioPluginInstance& plugin, const Options& options)
{
    if (! applySettings (plugin, options))
        return 1;

    // Layouts are asked before activation: an active hosted VST3 cannot be asked about them.
    printInfo (plugin);
    plugin.prepareToPlay (options.sampleRate, options.blockSize);
    pumpMessages (kLatencySettleMs);
    std::cout << "latency:   " << plugin.getLatencySamples() << " samples after prepare at " << options.sampleRate
              << " Hz, block " << options.blockSize << "\n";
    plugin.releaseResources();
    return 0;
}

int runRender (juce::AudioPluginInstance& plugin, const Options& options, const juce::AudioBuffer<float>& input,
               double sampleRate)
{
    if (! applyLayout (plugin, input.getNumChannels(), 2))
    {
        std::cerr << "error: the plug-in refuses " << input.getNumChannels() << " input channel(s) on a stereo output\n";
        return 1;
    }
    if (! applySettings (plugin, options))
        return 1;

    plugin.setNonRealtime (true);
    plugin.prepareToPlay (sampleRate, options.blockSize);
    pumpMessages (kLatencySettleMs);
    const int latencyAfterPrepare = plugin.getLatencySamples();

    const auto output = render (plugin, input, options.blockSize);
    pumpMessages (kLatencySettleMs);
    const int latencyAfterRender = plugin.getLatencySamples();
    plugin.releaseResources();

    std::cout << "rendered:  " << output.getNumSamples() << " samples, " << output.getNumChannels() << " ch at "
              << sampleRate << " Hz in blocks of " << options.blockSize << "\n";
    printLevels ("input peak: ", input);
    printLevels ("output peak:", output);
    std::cout << "latency:   " << latencyAfterPrepare << " samples after prepare, " << latencyAfterRender
              << " after rendering (the output is not shifted)\n";
    printGainReduction (options, input, sampleRate);

    if (options.outFile != juce::File())
    {
        if (! writeOutput (options.outFile, output, sampleRate))
            return 1;
        std::cout << "output:    " << options.outFile.getFullPathName() << " (32-bit float WAV)\n";
    }
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceSession;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    Options options;
    juce::String error;
    if (! parseArguments (args, options, error))
    {
        if (error.isNotEmpty())
            std::cerr << "error: " << error << "\n";
        printUsage();
        return 2;
    }
    if (options.help)
    {
        printUsage();
        return 0;
    }

    double sampleRate = options.sampleRate;
    juce::AudioBuffer<float> input;
    if (! options.info && ! readInput (options, input, sampleRate))
        return 1;

    auto plugin = loadPlugin (options.plugin, sampleRate, options.blockSize, error);
    if (plugin == nullptr)
    {
        std::cerr << "error: cannot load " << options.plugin.getFullPathName() << ": " << error << "\n";
        return 1;
    }

    const int result = options.info ? runInfo (*plugin, options) : runRender (*plugin, options, input, sampleRate);
    plugin.reset();
    return result;
}
