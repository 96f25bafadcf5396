#include "updates/StateFile.h"

#include "updates/JsonText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

namespace kvl::updates
{
namespace
{
/** The bytes of a regular file, or nothing when the path holds anything else or more than maxBytes. */
std::optional<juce::MemoryBlock> regularFileBytes (const juce::File& file, juce::int64 maxBytes)
{
    // Non-blocking: a named pipe in the file's place must not hold the caller (and its lock) in open.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;

    // Decided on what was opened, not on the path, which another process may replace in between.
    struct stat info {};
    bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode);

    // One byte past the limit tells "too big" without reading the rest of a file that keeps growing.
    juce::MemoryBlock bytes (static_cast<size_t> (maxBytes) + 1);
    size_t filled = 0;
    while (ok && filled < bytes.getSize())
    {
        const auto got = ::read (fd, static_cast<char*> (bytes.getData()) + filled, bytes.getSize() - filled);
        if (got == 0)
            break;
        if (got < 0)
            ok = errno == EINTR;
        else
            filled += static_cast<size_t> (got);
    }
    ::close (fd);

    if (! ok || filled > static_cast<size_t> (maxBytes))
        return std::nullopt;
    bytes.setSize (filled);
    return bytes;
}
} // namespace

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
    const auto bytes = regularFileBytes (stateFile, sizeLimit);
    if (! bytes.has_value())
        return parseState ({});
    // Decoded as the framework loads a file as text: a byte-order mark picks UTF-16, else UTF-8.
    return parseState (juce::String::createStringFromData (bytes->getData(), static_cast<int> (bytes->getSize())));
}

bool writeStateText (const juce::File& stateFile, const juce::String& text)
{
    // The temporary file is new, so appending writes it whole; one rename then replaces the state file.
    // Only the rename: it never opens what stands in the state file's place (a pipe would block that),
    // and where it fails (a directory there) the framework's move would sleep and retry with the lock held.
    juce::TemporaryFile temporary (stateFile);
    return temporary.getFile().appendText (text, false, false, "\r\n")
        && std::rename (temporary.getFile().getFullPathName().toRawUTF8(), stateFile.getFullPathName().toRawUTF8()) == 0;
}

bool writeState (const juce::File& stateFile, const juce::var& state)
{
    return writeStateText (stateFile, stateText (state));
}
} // namespace kvl::updates
