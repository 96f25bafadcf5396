#pragma once

#include "updates/StateFile.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace quendle::testing
{
/** Points HOME at a fresh temporary folder for its lifetime, so the update folder (looked up through
    HOME on Linux) lies inside it. Create it before any service that looks the folder up, destroy it
    after them. */
class TemporaryHome
{
public:
    TemporaryHome()
        // A fresh random name: test processes started together must never share a HOME.
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("quendle-home-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
        if (const char* home = std::getenv ("HOME"))
            previous = home;
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        if (previous.has_value())
            ::setenv ("HOME", previous->c_str(), 1);
        else
            ::unsetenv ("HOME");
        folder.deleteRecursively();
    }

    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;

    const juce::File& path() const { return folder; }

    /** The state file of the product, with its folder made. */
    juce::File stateFile (const juce::String& productId = "quendle") const
    {
        const auto updates = kvl::updates::updateFolder();
        updates.createDirectory();
        return updates.getChildFile (productId + ".json");
    }

private:
    juce::File folder;
    std::optional<std::string> previous;
};
} // namespace quendle::testing
