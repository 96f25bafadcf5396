#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace kvl::updates
{
/** A state file larger than this is not loaded by the worker's main pass. */
constexpr juce::int64 kStateSizeLimit = 131072;

/** The folder every instance of every product shares: "Application Support/KVL/Updates/v1" in the
    user's application-data folder. Looked up on every call, so it follows the current HOME. */
juce::File updateFolder();

/** The state object held in the text of a state file: always an object, an empty one when the text is
    not a JSON object. Pure: no file or clock access. */
juce::var parseState (const juce::String& text);

/** The one-line JSON text of a state object, as it is written to the state file. */
juce::String stateText (const juce::var& state);

/** The state object of a state file; an empty object when it is missing, unreadable, not a JSON object
    or larger than sizeLimit bytes. */
juce::var readState (const juce::File& stateFile, juce::int64 sizeLimit);

/** Writes the state through a temporary file beside the state file and moves it over, so a reader sees
    the old or the new text, never a part. True when every byte reached the disk and the move succeeded;
    otherwise the state file is left as it was and the temporary file is gone. */
bool writeState (const juce::File& stateFile, const juce::var& state);

/** writeState for a state already turned into its text with stateText. */
bool writeStateText (const juce::File& stateFile, const juce::String& text);

/** True for a name the writer of stateFile gives its temporary files, also those of earlier builds. */
bool isTemporaryNameOf (const juce::File& stateFile, const std::string& name);

/** Removes the regular files beside stateFile that carry its temporary names; links, folders and every
    other name are left alone. Call it only while holding the state lock: every write holds that lock, so
    a temporary found then belongs to a writer that died. */
void removeStaleTemporaries (const juce::File& stateFile);
} // namespace kvl::updates
