#include "updates/StateFile.h"

#include "updates/JsonText.h"

namespace kvl::updates
{
juce::File updateFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Application Support/KVL/Updates/v1");
}

juce::var parseState (const juce::String& text)
{
    // Not isObject(): the framework counts arrays as objects too.
    auto state = parseJson (text);
    if (state.getDynamicObject() != nullptr)
        return state;
    return juce::var (new juce::DynamicObject());
}

juce::String stateText (const juce::var& state)
{
    return juce::JSON::toString (state, true, 15);
}

juce::var readState (const juce::File& stateFile, juce::int64 sizeLimit)
{
    if (stateFile.getSize() > sizeLimit)
        return parseState ({});
    return parseState (stateFile.loadFileAsString());
}

bool writeStateText (const juce::File& stateFile, const juce::String& text)
{
    // The temporary file is new, so appending writes it whole; one move then replaces the state file.
    juce::TemporaryFile temporary (stateFile);
    return temporary.getFile().appendText (text, false, false, "\r\n") && temporary.overwriteTargetFileWithTemporary();
}

bool writeState (const juce::File& stateFile, const juce::var& state)
{
    return writeStateText (stateFile, stateText (state));
}
} // namespace kvl::updates
