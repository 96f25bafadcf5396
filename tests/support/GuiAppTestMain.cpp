#include <gtest/gtest.h>

#include "ScopedHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Tests that open real windows run inside a GUI application: its start-up connects to the display
// the way a host does, which a plain main() with an initialiser does not.
namespace
{
class GoogleTestApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "quendle tests"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        setApplicationReturnValue (RUN_ALL_TESTS());
        quit();
    }

    void shutdown() override {}
};

juce::JUCEApplicationBase* createTestApplication()
{
    return new GoogleTestApplication();
}
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    // A shown editor starts the update service, which keeps its state under HOME.
    const quendle::testing::ScopedHome home;
    juce::JUCEApplicationBase::createInstance = &createTestApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
