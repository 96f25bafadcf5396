#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace quendle::testing
{
/** Something other than a regular file, put where a program expects one. */
class NonRegularFile
{
public:
    enum class Kind
    {
        namedPipe,
        linkToDevice,         // a symbolic link to /dev/zero, which reads without end
        unixSocket,
        emptyDirectory,
        directoryWithContent
    };

    /** Makes it at path, which must not exist yet; made() tells whether that worked. */
    NonRegularFile (Kind kindToMake, const juce::File& pathToUse) : kind (kindToMake), path (pathToUse)
    {
        const auto name = path.getFullPathName();
        switch (kind)
        {
            case Kind::namedPipe: ok = ::mkfifo (name.toRawUTF8(), 0600) == 0; break;
            case Kind::linkToDevice: ok = ::symlink ("/dev/zero", name.toRawUTF8()) == 0; break;
            case Kind::unixSocket: ok = makeSocket(); break;
            case Kind::emptyDirectory: ok = path.createDirectory().wasOk(); break;
            case Kind::directoryWithContent:
                ok = path.createDirectory().wasOk() && path.getChildFile ("inside.txt").replaceWithText ("kept");
                break;
        }
    }

    ~NonRegularFile()
    {
        unblockReaders();
        if (socketFd >= 0)
            ::close (socketFd);
    }

    NonRegularFile (const NonRegularFile&) = delete;
    NonRegularFile& operator= (const NonRegularFile&) = delete;

    bool made() const { return ok; }

    /** True while the path still holds what was made (not replaced by a regular file). */
    bool stillThere() const
    {
        struct stat info {};
        if (::lstat (path.getFullPathName().toRawUTF8(), &info) != 0)
            return false;
        switch (kind)
        {
            case Kind::namedPipe: return S_ISFIFO (info.st_mode);
            case Kind::linkToDevice: return S_ISLNK (info.st_mode);
            case Kind::unixSocket: return S_ISSOCK (info.st_mode);
            case Kind::emptyDirectory:
            case Kind::directoryWithContent: return S_ISDIR (info.st_mode);
        }
        return false;
    }

    /** A reader stuck in a blocking open of the pipe gets its end of file, so a program that blocks
        there fails its test instead of hanging it. */
    void unblockReaders() const
    {
        if (kind != Kind::namedPipe || ! stillThere())
            return;
        const int fd = ::open (path.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close (fd);
    }

private:
    // A socket path holds at most 107 bytes, and a temporary HOME can make the path longer than that:
    // bind it under a short name and move it into place.
    bool makeSocket()
    {
        const auto shortName = "/tmp/qs-" + juce::Uuid().toString().substring (0, 12);
        socketFd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (socketFd < 0)
            return false;

        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy (address.sun_path, shortName.toRawUTF8(), sizeof (address.sun_path) - 1);
        if (::bind (socketFd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
            return false;
        if (std::rename (shortName.toRawUTF8(), path.getFullPathName().toRawUTF8()) != 0)
        {
            ::unlink (shortName.toRawUTF8());
            return false;
        }
        return true;
    }

    Kind kind;
    juce::File path;
    bool ok = false;
    int socketFd = -1;
};

/** True when the path itself (not what a link there points to) is a regular file. */
inline bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

/** The names of the kinds, for test traces. */
inline const char* nameOf (NonRegularFile::Kind kind)
{
    switch (kind)
    {
        case NonRegularFile::Kind::namedPipe: return "named pipe";
        case NonRegularFile::Kind::linkToDevice: return "link to /dev/zero";
        case NonRegularFile::Kind::unixSocket: return "unix socket";
        case NonRegularFile::Kind::emptyDirectory: return "empty directory";
        case NonRegularFile::Kind::directoryWithContent: return "directory with content";
    }
    return "";
}
} // namespace quendle::testing
