/*
 * Parses flag-value pairs, reads the WAV, renders it through the in-process processor and prints
 * the last and largest reading of the four meters. It exits with 2 on a usage error, 1 when the
 * file cannot be read or the render fails, and 0 otherwise.
 */
#include "InProcessRender.h"
#include "WavFiles.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

// Runs the plug-in's processor in this process over a WAV file and prints the gain-reduction meters,
// which the VST3 module does not expose to a host. quendle_host calls it after rendering the bundle.
int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceSession;

    juce::File inFile;
    double sampleRate = 0.0;
    int blockSize = 512;
    std::vector<std::pair<juce::String, float>> settings;

    // Arguments are taken in pairs, and a trailing lone argument is ignored. For example, --set
    // ID=2.5 adds the pair (ID, 2.5f), while a --set without '=' or an unknown flag ends with the
    // usage text.
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String arg (argv[i]), value (juce::String::fromUTF8 (argv[i + 1]));
        if (arg == "--in")
            inFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (arg == "--rate")
            sampleRate = value.getDoubleValue();
        else if (arg == "--block")
            blockSize = juce::jmax (1, value.getIntValue());
        else if (arg == "--set" && value.containsChar ('='))
            settings.emplace_back (value.upToFirstOccurrenceOf ("=", false, false),
                                   value.fromFirstOccurrenceOf ("=", false, false).getFloatValue());
        else
        {
            std::cerr << "usage: quendle_meters --in FILE.wav [--rate HZ] [--block N] [--set ID=value]...\n";
            return 2;
        }
    }

    juce::AudioBuffer<float> input;
    double fileRate = 0.0;
    if (! quendle::tools::readWav (inFile, input, fileRate))
    {
        std::cerr << "error: cannot read " << inFile.getFullPathName() << "\n";
        return 1;
    }

    // A --rate of zero or less, or none at all, falls back to the file's own rate; a missing --in
    // leaves inFile empty and the read fails.
    const auto result = quendle::tools::renderInProcess (settings, input, sampleRate > 0.0 ? sampleRate : fileRate,
                                                         blockSize);
    if (result.error.isNotEmpty())
    {
        std::cerr << "error: " << result.error << "\n";
        return 1;
    }

    const char* names[] = { "VCA", "MU", "FET", "CHNL" };
    std::cout << "gain reduction (dB, in process): last block";
    for (size_t b = 0; b < 4; ++b)
        std::cout << "  " << names[b] << " " << juce::String (result.lastGrDb[b], 2);
    std::cout << "\n                                 largest   ";
    for (size_t b = 0; b < 4; ++b)
        std::cout << "  " << names[b] << " " << juce::String (result.maxGrDb[b], 2);
    std::cout << "\n";
    return 0;
}
