/*
 * Command-line host that loads a VST3 plug-in and either reports on it (--info) or renders an
 * input through it into a float WAV. main parses the options, opens the input (a generated groove
 * or a WAV file) and creates the output's replacement file, all before loading the plug-in. A
 * render sets the bus layout and parameters, prepares the plug-in, waits for its latency report,
 * and pushes every block through renderAligned. Each input block is also fed to an in-process
 * meter processor, and peaks are gathered on both sides. Every failure maps to one ExitCode, which
 * printUsage documents.
 */
#include "AlignedRender.h"
#include "FloatWavWriter.h"
#include "HostedPlugin.h"
#include "InProcessRender.h"
#include "TestSignal.h"
#include "WavInput.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cmath>
#include <iostream>
#include <limits>
#include <optional>

namespace
{
using namespace quendle::host;

// Latency reports reach the host from the plug-in's own message thread and then ours.
constexpr int kLatencySettleMs = 250;
constexpr double kGeneratedSeconds = 4.0;

struct Options
{
    // The default bundle is found from the module path fixed at build time, three directories up.
    juce::File plugin { bundleForModule (juce::File (QUENDLE_VST3_MODULE)) };
    bool info = false;
    bool help = false;
    juce::File inFile, outFile;
    // settings keeps the last value given per ID, and settingOrder keeps each ID's first position,
    // so "--set a=1 --set b=2 --set a=3" applies a=3 and then b=2.
    juce::StringPairArray settings;
    juce::StringArray settingOrder;
    double sampleRate = 48000.0;
    // Set only by an explicit --rate, so openInput rejects a mismatch with the input file only
    // when the user asked for a rate.
    bool rateGiven = false;
    int blockSize = 512;
};

/** What the program's exit status means; --help lists them. */
enum ExitCode
{
    // These values are the exit status, and the numbers printed by printUsage must match them.
    kSucceeded = 0,
    kPluginFailed = 1,
    kBadCommandLine = 2,
    kInputUnusable = 3,
    kOutputNotWritten = 4,
};

void printUsage (std::ostream& out)
{
    out << "usage: quendle_host [--plugin PATH] [--info]\n"
           "                    [--in FILE.wav] [--out FILE.wav] [--set ID=value]...\n"
           "                    [--rate HZ] [--block SAMPLES]\n"
           "  --plugin  a .vst3 bundle (default: the one this build produced)\n"
           "  --info    print identity, buses, parameters and latency, then exit\n"
           "  --in      input WAV, mono or stereo: 8/16/24/32-bit PCM or 32-bit float\n"
           "            (default: a generated stereo groove)\n"
           "  --out     output WAV, 32-bit float, as long as the input and lined up with it\n"
           "            (the plug-in's latency is compensated); written beside the path and\n"
           "            moved into place when complete, so a failed render changes nothing there\n"
           "  --set     a parameter by ID in its own units: dB, Hz, drive 0..10, switches 0/1\n"
           "  --rate    sample rate of the generated input, default 48000; with --in it must be\n"
           "            the file's own rate (the tool does not resample)\n"
           "  --block   block size, default 512\n"
           "exit status:\n"
           "  0  rendered (or --info, --help)\n"
           "  1  the plug-in could not be loaded or refused the channel layout\n"
           "  2  the command line is wrong: an unknown option, a malformed number, an unknown\n"
           "     parameter or value, --rate against the input's rate\n"
           "  3  the input cannot be used: missing, unreadable, not a WAV file, its header cut\n"
           "     short, a sample format the tool does not read, more than two channels\n"
           "  4  the output cannot be written; whatever stood at --out is left as it was\n";
}

// Stops at the first bad argument with error filled in. The range checks after the loop also run
// on the defaults.
bool parseArguments (const juce::StringArray& args, Options& options, juce::String& error)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Consumes the following argument by advancing i. The caller checks error rather than the
        // returned text, because an empty argument is still a valid value.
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

            // getChildFile resolves relative paths against the working directory and keeps
            // absolute ones as given.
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
                // Both sides are trimmed, and the value is everything after the first '=', so
                // "ratio = a=b" gives key "ratio" and value "a=b".
                const auto key = value.upToFirstOccurrenceOf ("=", false, false).trim();
                options.settings.set (key, value.fromFirstOccurrenceOf ("=", false, false).trim());
                options.settingOrder.addIfNotAlreadyThere (key);
            }
            else if (arg == "--rate")
            {
                if (! parseStrictNumber (value, options.sampleRate))
                {
                    error = "--rate wants a number of Hz, got \"" + value + "\"";
                    return false;
                }
                options.rateGiven = true;
            }
            else
            {
                double block = 0.0;
                // Both tests are needed: "1e3" parses as a number but has a non-digit, and "512.5"
                // or "-1" fail the digit test.
                if (! parseStrictNumber (value, block) || ! value.containsOnly ("0123456789"))
                {
                    error = "--block wants a whole number of samples, got \"" + value + "\"";
                    return false;
                }
                // Clamped before the int cast so a huge count cannot overflow it. The range check
                // below then rejects anything over 65536.
                options.blockSize = (int) juce::jlimit (0.0, 1.0e9, block);
            }
        }
        else
        {
            error = "unknown argument " + arg;
            return false;
        }
    }

    // Only reached when every argument parsed, so error is still empty here.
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

// Applies the --set values in settingOrder and stops at the first unknown ID or unusable value. If
// the plug-in's displayed number differs from the requested one by more than 0.1% of (1 +
// |requested|), the value was clamped: asking for 30 where the plug-in shows 24 gives |24 − 30| =
// 6 > 0.031, so a note is printed. Switch words have no digits and skip this check.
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

    // Each probe changes only the main input and output bus of a copy of the current layout.
    // checkBusesLayoutSupported asks the plug-in without changing its layout.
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
        // Prints "?" when the parameter's VST3 ID matches none of the IDs this tool knows.
        const auto known = knownIdFor (*parameter);
        const auto label = parameter->getLabel();
        std::cout << "  " << juce::String (i).paddedLeft (' ', 2) << "  " << parameter->getName (64).paddedRight (' ', 16)
                  << " id " << (known.isNotEmpty() ? known : juce::String ("?")) << " (vst3 " << parameter->getParameterID()
                  << ")  value \"" << parameter->getCurrentValueAsText() << (label.isNotEmpty() ? " " + label : "")
                  << "\" normalised " << juce::String (parameter->getValue(), 6)
                  << (parameter->isAutomatable() ? "  automatable" : "  not automatable") << "\n";
    }
}

/** Where the render's input frames come from: the generated groove or a WAV file, block by block. */
struct InputSource
{
    // Defaults describe the generated stereo groove; openInput overwrites them for a file.
    int numChannels = 2;
    double sampleRate = 48000.0;
    juce::int64 numFrames = 0;
    juce::AudioBuffer<float> generated;
    std::unique_ptr<quendle::tools::WavInput> file;
    // Read position in the generated buffer only; a WavInput keeps its own position.
    juce::int64 position = 0;

    bool readNext (juce::AudioBuffer<float>& block, int n)
    {
        // A view over the first numChannels channels of the block, so a mono input fills channel 0
        // and leaves the other channels as renderAligned cleared them.
        juce::AudioBuffer<float> channels (block.getArrayOfWritePointers(), numChannels, n);
        if (file != nullptr)
            return file->readNext (channels, n);

        for (int ch = 0; ch < numChannels; ++ch)
            channels.copyFrom (ch, 0, generated, ch, (int) position, n);
        position += n;
        return true;
    }
};

// Returns an ExitCode and fills source. Without --in, it generates the groove at --rate; with
// --in, the file's own rate, channels and readable frame count are used. A file whose header
// claims more frames than it holds is rendered at its real length with a warning.
int openInput (const Options& options, InputSource& source)
{
    if (options.inFile == juce::File())
    {
        source.sampleRate = options.sampleRate;
        source.generated = makeTestMix (source.sampleRate, kGeneratedSeconds);
        source.numFrames = source.generated.getNumSamples();
        std::cout << "input:     generated stereo groove, " << kGeneratedSeconds << " s\n";
        return kSucceeded;
    }

    juce::String error;
    source.file = quendle::tools::WavInput::open (options.inFile, error);
    if (source.file == nullptr)
    {
        std::cerr << "error: " << error << "\n";
        return kInputUnusable;
    }

    const auto& layout = source.file->layout();
    // An explicit --rate must equal the file's rate exactly.
    if (options.rateGiven && layout.sampleRate != options.sampleRate)
    {
        std::cerr << "error: --rate " << options.sampleRate << " differs from the input's " << layout.sampleRate
                  << " Hz; the tool does not resample (leave --rate out)\n";
        return kBadCommandLine;
    }

    source.numChannels = layout.numChannels;
    source.sampleRate = layout.sampleRate;
    source.numFrames = layout.availableFrames;
    std::cout << "input:     " << options.inFile.getFullPathName() << ", " << source.numChannels << " ch, "
              << source.numFrames << " samples\n";
    if (layout.availableFrames < layout.claimedFrames)
        std::cerr << "warning: " << options.inFile.getFullPathName() << " is shorter than its header says: the header claims "
                  << layout.claimedFrames << " frames, the file holds " << layout.availableFrames
                  << "; rendering those " << layout.availableFrames << "\n";
    return kSucceeded;
}

/** The largest absolute sample per channel, followed block by block. */
struct PeakFollower
{
    // Starts at zero so a silent channel prints -inf.
    std::array<float, 2> peaks {};

    void follow (const juce::AudioBuffer<float>& block, int channels, int first, int n)
    {
        for (int ch = 0; ch < channels; ++ch)
            peaks[(size_t) ch] = juce::jmax (peaks[(size_t) ch], block.getMagnitude (ch, first, n));
    }

    void print (const char* what, int channels) const
    {
        std::cout << what;
        for (int ch = 0; ch < channels; ++ch)
        {
            const auto peak = peaks[(size_t) ch];
            std::cout << (ch == 0 ? " " : ", ") << (channels == 1 ? "" : ch == 0 ? "L " : "R ")
                      << formatDb (peak > 0.0f ? 20.0f * std::log10 (peak) : -std::numeric_limits<float>::infinity());
        }
        std::cout << "\n";
    }
};

// No bypass parameter counts as not bypassed; otherwise any normalised value of 0.5 or more counts
// as on.
bool isBypassed (juce::AudioPluginInstance& plugin)
{
    auto* bypass = plugin.getBypassParameter();
    return bypass != nullptr && bypass->getValue() >= 0.5f;
}

/** The VST3 module keeps its meters to itself, so they come from the same processor run in this
    process over the same blocks, set to the hosted plug-in's parameter values. */
std::unique_ptr<quendle::tools::InProcessProcessor> makeMeterProcessor (juce::AudioPluginInstance& plugin,
                                                                        const InputSource& source, int blockSize)
{
    // Copies the normalised value of every hosted parameter whose ID is known. It then prepares
    // with the input's channels, rate and block size. On failure it prints the reason and returns
    // null, and the render goes on without meters.
    auto processor = std::make_unique<quendle::tools::InProcessProcessor>();
    for (int i = 0; i < plugin.getParameters().size(); ++i)
    {
        auto* parameter = plugin.getHostedParameter (i);
        const auto id = knownIdFor (*parameter);
        if (id.isNotEmpty())
            processor->setNormalised (id, parameter->getValue());
    }

    const auto error = processor->prepare (source.numChannels, source.sampleRate, blockSize);
    if (error.isNotEmpty())
    {
        std::cout << "gain reduction: not measured (" << error << ")\n";
        return nullptr;
    }
    return processor;
}

// Band names follow the fixed order of the four entries in lastGrDb and maxGrDb.
void printGainReduction (const quendle::tools::InProcessProcessor& meters)
{
    const char* names[] = { "VCA", "MU", "FET", "CHNL" };
    std::cout << "gain reduction (dB, in process): at the end";
    for (size_t b = 0; b < 4; ++b)
        std::cout << "  " << names[b] << " " << juce::String (meters.lastGrDb()[b], 2);
    std::cout << "\n                                 largest   ";
    for (size_t b = 0; b < 4; ++b)
        std::cout << "  " << names[b] << " " << juce::String (meters.maxGrDb()[b], 2);
    std::cout << "\n";
}

// Settings go in first so the printed values include --set. The plug-in is prepared and messages
// are pumped so the printed latency is the settled one, then resources are released.
int runInfo (juce::AudioPluginInstance& plugin, const Options& options)
{
    if (! applySettings (plugin, options))
        return kBadCommandLine;

    // Layouts are asked before activation: an active hosted VST3 cannot be asked about them.
    printInfo (plugin);
    plugin.prepareToPlay (options.sampleRate, options.blockSize);
    pumpMessages (kLatencySettleMs);
    std::cout << "latency:   " << plugin.getLatencySamples() << " samples after prepare at " << options.sampleRate
              << " Hz, block " << options.blockSize << "\n";
    plugin.releaseResources();
    return kSucceeded;
}

struct RenderOutcome
{
    // completed is false when any callback stopped the render; inputFailed tells a read failure
    // apart from a write failure.
    bool completed = false;
    bool inputFailed = false;
    PeakFollower inputPeaks, outputPeaks;
};

/** The whole input through the prepared plug-in, latency compensated, each input block also through
    the meter processor when there is one, each output block to the writer when there is one. */
RenderOutcome renderBlocks (juce::AudioPluginInstance& plugin, InputSource& source, int latency, int blockSize,
                            quendle::tools::InProcessProcessor* meters, quendle::tools::FloatWavWriter* writer)
{
    const int outChannels = plugin.getTotalNumOutputChannels();
    // processBlock works in place on one buffer, so scratch has the channel count of the wider
    // side: mono in and stereo out give 2 channels.
    juce::AudioBuffer<float> scratch (juce::jmax (plugin.getTotalNumInputChannels(), outChannels), blockSize);
    juce::MidiBuffer midi;
    RenderOutcome outcome;

    outcome.completed = quendle::tools::renderAligned (
        source.numFrames, latency, scratch,
        [&] (juce::AudioBuffer<float>& block, int n)
        {
            // Input peaks and meters see the block after reading and before the plug-in overwrites
            // it in place.
            outcome.inputFailed = ! source.readNext (block, n);
            outcome.inputPeaks.follow (block, source.numChannels, 0, n);
            if (meters != nullptr)
                meters->processCopy (block, n);
            return ! outcome.inputFailed;
        },
        [&] (juce::AudioBuffer<float>& block)
        {
            plugin.processBlock (block, midi);
            // No MIDI is sent, and clearing drops anything the plug-in left in the buffer so it is
            // not fed back with the next block.
            midi.clear();
            return true;
        },
        [&] (const juce::AudioBuffer<float>& block, int first, int n)
        {
            outcome.outputPeaks.follow (block, outChannels, first, n);
            // Without --out, only the output peaks are gathered.
            return writer == nullptr || writer->write (block, first, n);
        });
    return outcome;
}

// Runs one render in a fixed order: layout, then settings, then the writer, meters and prepare.
// The latency is read after the plug-in settles and is used for compensation. A failed header
// write in the writer's constructor shows up as a failed write, and the render then stops.
int runRender (juce::AudioPluginInstance& plugin, const Options& options, InputSource& source,
               quendle::tools::ReplacementFile* outFile)
{
    // The output is always requested as stereo, whatever the input's channel count.
    if (! applyLayout (plugin, source.numChannels, 2))
    {
        std::cerr << "error: the plug-in refuses " << source.numChannels << " input channel(s) on a stereo output\n";
        return kPluginFailed;
    }
    if (! applySettings (plugin, options))
        return kBadCommandLine;

    const int outChannels = plugin.getTotalNumOutputChannels();
    std::optional<quendle::tools::FloatWavWriter> writer;
    if (outFile != nullptr)
        writer.emplace (*outFile, outChannels, source.sampleRate);

    // Checked after applySettings so that a --set of the bypass parameter counts.
    const bool bypassed = isBypassed (plugin);
    auto meters = bypassed ? nullptr : makeMeterProcessor (plugin, source, options.blockSize);

    // Offline render, flagged before prepare.
    plugin.setNonRealtime (true);
    plugin.prepareToPlay (source.sampleRate, options.blockSize);
    // The latency read after this wait is the one the render compensates for.
    pumpMessages (kLatencySettleMs);
    const int latencyAfterPrepare = plugin.getLatencySamples();

    const auto outcome = renderBlocks (plugin, source, latencyAfterPrepare, options.blockSize, meters.get(),
                                       writer.has_value() ? &*writer : nullptr);

    // A second reading after the render only detects a change; the output already used
    // latencyAfterPrepare.
    pumpMessages (kLatencySettleMs);
    const int latencyAfterRender = plugin.getLatencySamples();
    plugin.releaseResources();

    // A read failure also makes renderAligned return false, so it must be checked first or it
    // would be reported as an output failure. finish is never reached here, so nothing is
    // committed to --out.
    if (outcome.inputFailed)
    {
        std::cerr << "error: reading " << options.inFile.getFullPathName() << " failed part-way"
                  << (writer.has_value() ? "; " + outFile->target() + " is left as it was" : std::string()) << "\n";
        return kInputUnusable;
    }
    // finish runs only when the render completed, because || stops at the first true test.
    if (writer.has_value() && (! outcome.completed || ! writer->finish()))
    {
        std::cerr << "error: " << writer->error() << "; " << options.outFile.getFullPathName() << " is left as it was\n";
        return kOutputNotWritten;
    }

    std::cout << "rendered:  " << source.numFrames << " samples, " << outChannels << " ch at " << source.sampleRate
              << " Hz in blocks of " << options.blockSize << "\n";
    outcome.inputPeaks.print ("input peak: ", source.numChannels);
    outcome.outputPeaks.print ("output peak:", outChannels);
    std::cout << "latency:   " << latencyAfterPrepare << " samples after prepare, " << latencyAfterRender
              << " after rendering (compensated: the output lines up with the input)\n";
    if (latencyAfterRender != latencyAfterPrepare)
        std::cerr << "warning: the plug-in changed its latency during the render; the output is compensated for "
                  << latencyAfterPrepare << " samples\n";

    if (bypassed)
        std::cout << "gain reduction: none, the plug-in is bypassed\n";
    else if (meters != nullptr)
        printGainReduction (*meters);

    if (writer.has_value())
        std::cout << "output:    " << options.outFile.getFullPathName() << " (32-bit float WAV)\n";
    return kSucceeded;
}
} // namespace

int main (int argc, char* argv[])
{
    // Sets up the message manager that plug-in loading and pumpMessages use.
    juce::ScopedJuceInitialiser_GUI juceSession;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    Options options;
    juce::String error;
    if (! parseArguments (args, options, error))
    {
        std::cerr << "error: " << error << "\n";
        printUsage (std::cerr);
        return kBadCommandLine;
    }
    if (options.help)
    {
        printUsage (std::cout);
        return kSucceeded;
    }

    InputSource source;
    // --info needs no input.
    if (! options.info)
        if (const auto status = openInput (options, source); status != kSucceeded)
            return status;

    // The destination is checked before any work, and stays untouched until the render is complete.
    std::unique_ptr<quendle::tools::ReplacementFile> outFile;
    // Creating the replacement file before loading the plug-in makes an unwritable destination
    // fail before any rendering work.
    if (! options.info && options.outFile != juce::File())
    {
        std::string reason;
        outFile = quendle::tools::ReplacementFile::create (options.outFile.getFullPathName().toStdString(), reason);
        if (outFile == nullptr)
        {
            std::cerr << "error: cannot write the output: " << reason << "\n";
            return kOutputNotWritten;
        }
    }

    // A render loads the plug-in at the input's rate; --info uses --rate.
    const double sampleRate = options.info ? options.sampleRate : source.sampleRate;
    auto plugin = loadPlugin (options.plugin, sampleRate, options.blockSize, error);
    if (plugin == nullptr)
    {
        std::cerr << "error: cannot load " << options.plugin.getFullPathName() << ": " << error << "\n";
        return kPluginFailed;
    }

    const int result = options.info ? runInfo (*plugin, options) : runRender (*plugin, options, source, outFile.get());
    // The plug-in is released here, while juceSession is still alive.
    plugin.reset();
    return result;
}
