#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace quendle::testing
{
/** Points HOME at a fresh empty folder for the object's life, so the update folder and its files live
    there; restores HOME and removes the folder afterwards. */
class TemporaryHome
{
public:
    TemporaryHome()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("quendle-home", ""))
    {
        folder.createDirectory();
        if (const char* home = std::getenv ("HOME"))
            previousHome = home;
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        if (previousHome.isNotEmpty())
            setenv ("HOME", previousHome.toRawUTF8(), 1);
        else
            unsetenv ("HOME");
        folder.deleteRecursively();
    }

    const juce::File folder;

private:
    juce::String previousHome;
};
} // namespace quendle::testing
