#pragma once

#include "support/ScopedHome.h"
#include "updates/StateFile.h"

namespace quendle::testing
{
/** A temporary HOME with the update folder's state file at hand. Create it before any service that
    looks the folder up, destroy it after them. */
class TemporaryHome : public ScopedHome
{
public:
    /** The state file of the product, with its folder made. */
    juce::File stateFile (const juce::String& productId = "quendle") const
    {
        const auto updates = kvl::updates::updateFolder();
        updates.createDirectory();
        return updates.getChildFile (productId + ".json");
    }
};
} // namespace quendle::testing
