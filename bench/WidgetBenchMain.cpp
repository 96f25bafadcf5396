#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

// Components, fonts and timers need the framework's message machinery, even without a display.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
