#include "updates/StateFile.h"

#include "updates/JsonText.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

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

/** What a temporary file's name starts with; the framework's temporary files beside a target, which
    earlier builds wrote through, start the same way. */
juce::String temporaryHead (const juce::File& stateFile)
{
    return stateFile.getFileNameWithoutExtension() + "_temp";
}

/** A new file of a temporary name beside the state file, open for writing, and its path. */
struct NewTemporary
{
    int fd = -1;
    std::string path;
};

NewTemporary createTemporary (const juce::File& stateFile)
{
    // The process id tells processes apart and the counter a process's own writes; O_EXCL steps past a
    // name that a dead process with the same id left behind.
    static std::atomic<juce::uint32> counter { 0 };
    const auto head = stateFile.getParentDirectory().getChildFile (temporaryHead (stateFile)).getFullPathName()
                    + juce::String::toHexString (static_cast<juce::uint32> (::getpid())) + "_";

    for (int attempt = 0; attempt < 64; ++attempt)
    {
        NewTemporary made;
        made.path = (head + juce::String::toHexString (counter++) + stateFile.getFileExtension()).toStdString();
        made.fd = ::open (made.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (made.fd >= 0 || (errno != EEXIST && errno != EINTR))
            return made;
    }
    return {};
}

bool writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t> (written);
    }
    return true;
}

/** The bytes the framework's text writer gives a file: UTF-8 without a byte-order mark, "\r\n" line feeds. */
juce::MemoryBlock fileBytesOf (const juce::String& text)
{
    juce::MemoryOutputStream bytes;
    bytes.writeText (text, false, false, "\r\n");
    return bytes.getMemoryBlock();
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
    const auto bytes = fileBytesOf (text);
    const auto temporary = createTemporary (stateFile);
    if (temporary.fd < 0)
        return false;

    // Every step checked before the rename: on a full disk a buffered writer reports nothing, and a short
    // temporary moved over the state would lose the preferences and make every pass fetch again.
    // Synced first, so a crash of the machine after the rename finds the new text rather than an empty file.
    bool written = writeAll (temporary.fd, static_cast<const char*> (bytes.getData()), bytes.getSize())
                && ::fsync (temporary.fd) == 0;
    written = ::close (temporary.fd) == 0 && written;

    // Only the rename: it never opens what stands in the state file's place (a pipe would block that),
    // and where it fails (a directory there) the framework's move would sleep and retry with the lock held.
    written = written && std::rename (temporary.path.c_str(), stateFile.getFullPathName().toRawUTF8()) == 0;
    if (! written)
        ::unlink (temporary.path.c_str());
    return written;
}

bool writeState (const juce::File& stateFile, const juce::var& state)
{
    return writeStateText (stateFile, stateText (state));
}

bool isTemporaryNameOf (const juce::File& stateFile, const std::string& name)
{
    const auto head = temporaryHead (stateFile).toStdString();
    const auto tail = stateFile.getFileExtension().toStdString();
    if (name.size() <= head.size() + tail.size() || name.compare (0, head.size(), head) != 0
        || name.compare (name.size() - tail.size(), tail.size(), tail) != 0)
        return false;

    // Hexadecimal digits, with "_" before a counter: both this writer's names and the framework's.
    const auto middle = name.substr (head.size(), name.size() - head.size() - tail.size());
    return middle.find_first_not_of ("0123456789abcdef_") == std::string::npos;
}

void removeStaleTemporaries (const juce::File& stateFile)
{
    DIR* folder = ::opendir (stateFile.getParentDirectory().getFullPathName().toRawUTF8());
    if (folder == nullptr)
        return;

    const int folderFd = ::dirfd (folder);
    while (const auto* entry = ::readdir (folder))
    {
        // Not followed: a link of that name is not this writer's, and neither is what it points at.
        struct stat info {};
        if (isTemporaryNameOf (stateFile, entry->d_name)
            && ::fstatat (folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG (info.st_mode))
            ::unlinkat (folderFd, entry->d_name, 0);
    }
    ::closedir (folder);
}
} // namespace kvl::updates
