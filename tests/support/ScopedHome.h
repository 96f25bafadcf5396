#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace quendle::testing
{
/** Points HOME at a fresh temporary folder for its lifetime and removes the folder afterwards, so
    whatever the code under test keeps in the user's folders (the shared update state) never reaches
    the real one. */
class ScopedHome
{
public:
    ScopedHome()
        // A fresh random name: test processes started together must never share a HOME.
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("quendle-home-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
        if (const char* home = std::getenv ("HOME"))
            previous = home;
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHome()
    {
        if (previous.has_value())
            ::setenv ("HOME", previous->c_str(), 1);
        else
            ::unsetenv ("HOME");
        folder.deleteRecursively();
    }

    ScopedHome (const ScopedHome&) = delete;
    ScopedHome& operator= (const ScopedHome&) = delete;

    const juce::File& path() const { return folder; }

private:
    juce::File folder;
    std::optional<std::string> previous;
};
} // namespace quendle::testing
