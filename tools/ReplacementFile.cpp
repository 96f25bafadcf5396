/*
 * Writes a new file under a unique hidden name beside the target and renames it over the target
 * only after fsync and close succeed. create checks the destination, follows its symlinks,
 * installs fatal-signal handlers and opens the temporary; the constructor records the temporary's
 * path in pendingTemporary so a handler can unlink it. write and writeAt go through pwrite at
 * explicit offsets. Any failure goes through fail and discard, which close and unlink the
 * temporary and clear pendingTemporary; the destructor does the same when commit never succeeded.
 */
#include "ReplacementFile.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quendle::tools
{
namespace
{
// The temporary a fatal signal must remove; read by the signal handler, so a plain array.
char pendingTemporary[PATH_MAX + 1] = {};

// Restoring the default action and raising the signal again ends the process as the signal would
// have, after the temporary is gone.
void removePendingTemporaryAndDie (int signalNumber)
{
    if (pendingTemporary[0] != 0)
        ::unlink (pendingTemporary);
    std::signal (signalNumber, SIG_DFL);
    std::raise (signalNumber);
}

void watchForFatalSignals()
{
    for (int signalNumber : { SIGINT, SIGTERM, SIGHUP, SIGPIPE })
        std::signal (signalNumber, removePendingTemporaryAndDie);

    // A file-size limit then fails the write with EFBIG, which removes the temporary, instead of
    // killing the process with the temporary left behind.
    std::signal (SIGXFSZ, SIG_IGN);
}

// This reads errno, so it must be called before anything else can change it.
std::string systemError (const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror (errno);
}

// "/x/out.wav" gives "/x", "out.wav" gives "." and "/out.wav" gives "/".
std::string directoryOf (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr (0, slash);
}

std::string nameOf (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    return slash == std::string::npos ? path : path.substr (slash + 1);
}

/** The path with every symlink along the last component followed, as a write through it would. */
bool followLinks (std::string& path, std::string& error)
{
    // A missing path ends the walk successfully, so a dangling link yields its missing target,
    // which the rename then creates.
    for (int hops = 0; hops < 40; ++hops)
    {
        struct stat info {};
        if (::lstat (path.c_str(), &info) != 0)
        {
            if (errno == ENOENT)
                return true;
            error = systemError ("cannot inspect", path);
            return false;
        }
        if (! S_ISLNK (info.st_mode))
            return true;

        char link[PATH_MAX + 1];
        // readlink does not terminate the text, so only length bytes are used. A relative link
        // resolves against the link's own directory, so /x/out.wav pointing at sub/f.wav becomes
        // /x/sub/f.wav.
        const auto length = ::readlink (path.c_str(), link, PATH_MAX);
        if (length < 0)
        {
            error = systemError ("cannot read the link", path);
            return false;
        }
        const std::string linked (link, (std::size_t) length);
        path = linked.front() == '/' ? linked : directoryOf (path) + "/" + linked;
    }

    error = path + ": too many levels of symbolic links";
    return false;
}

const char* kindOfNonRegularFile (mode_t mode)
{
    if (S_ISDIR (mode))
        return "a directory";
    if (S_ISCHR (mode) || S_ISBLK (mode))
        return "a device";
    if (S_ISFIFO (mode))
        return "a pipe";
    if (S_ISSOCK (mode))
        return "a socket";
    return "not a regular file";
}

int createUniqueBeside (const std::string& target, std::string& temporary, std::string& error)
{
    // For /x/out.wav in process 123, the first name tried is /x/.out.wav.part-123-0. O_EXCL makes
    // an existing name fail with EEXIST, and only that error moves on to the next number.
    const auto stem = directoryOf (target) + "/." + nameOf (target) + ".part-" + std::to_string (::getpid()) + "-";

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        temporary = stem + std::to_string (attempt);
        const int fd = ::open (temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
        {
            if (fd < 0)
                error = systemError ("cannot create a file in", directoryOf (target));
            return fd;
        }
    }

    error = "cannot create a file in " + directoryOf (target) + ": every temporary name is taken";
    return -1;
}
} // namespace

std::unique_ptr<ReplacementFile> ReplacementFile::create (const std::string& destination, std::string& error)
{
    // What the path leads to is judged before the links are followed by hand: a link such as
    // /dev/stdout leads to a pipe through a name that is no path.
    struct stat existing {};
    const bool replacing = ::stat (destination.c_str(), &existing) == 0;
    if (replacing && ! S_ISREG (existing.st_mode))
    {
        error = destination + " is " + kindOfNonRegularFile (existing.st_mode) + "; it is left as it is";
        return nullptr;
    }
    if (! replacing && errno != ENOENT)
    {
        error = systemError ("cannot inspect", destination);
        return nullptr;
    }

    auto target = destination;
    if (! followLinks (target, error))
        return nullptr;

    watchForFatalSignals();

    std::string temporary;
    const int fd = createUniqueBeside (target, temporary, error);
    if (fd < 0)
        return nullptr;

    // From here, a failed return destroys file, whose destructor discards the temporary.
    std::unique_ptr<ReplacementFile> file (new ReplacementFile (target, temporary, fd));
    if (replacing)
    {
        // The replacement keeps the permissions (and, for root, the owner) of the file it replaces.
        if (::fchmod (fd, existing.st_mode & 07777) != 0
            || (::geteuid() == 0 && ::fchown (fd, existing.st_uid, existing.st_gid) != 0))
        {
            error = systemError ("cannot set the permissions of", temporary);
            return nullptr;
        }
    }
    return file;
}

ReplacementFile::ReplacementFile (std::string target, std::string temporary, int descriptor)
    : targetPath (std::move (target)), temporaryPath (std::move (temporary)), fd (descriptor)
{
    // A path longer than PATH_MAX is not registered, so a fatal signal would not remove it.
    if (temporaryPath.size() <= PATH_MAX)
        std::memcpy (pendingTemporary, temporaryPath.c_str(), temporaryPath.size() + 1);
}

ReplacementFile::~ReplacementFile()
{
    if (! committed)
        discard();
}

bool ReplacementFile::write (const void* data, std::size_t numBytes)
{
    if (! writeAt (appendOffset, data, numBytes))
        return false;
    appendOffset += numBytes;
    return true;
}

bool ReplacementFile::writeAt (std::uint64_t offset, const void* data, std::size_t numBytes)
{
    auto* bytes = static_cast<const char*> (data);
    while (numBytes > 0)
    {
        // pwrite leaves the descriptor's own position alone; an interrupted call is retried, and a
        // zero-byte write counts as failure.
        const auto written = ::pwrite (fd, bytes, numBytes, (off_t) offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return fail ("cannot write");
        bytes += written;
        offset += (std::uint64_t) written;
        numBytes -= (std::size_t) written;
    }
    return true;
}

bool ReplacementFile::commit()
{
    if (::fsync (fd) != 0)
        return fail ("cannot flush");

    // fd is cleared before close, so a failed close does not let discard close it a second time.
    const int closing = fd;
    fd = -1;
    if (::close (closing) != 0)
        return fail ("cannot close");

    if (::rename (temporaryPath.c_str(), targetPath.c_str()) != 0)
        return fail ("cannot move the new file into place at");

    // This is set only after the rename, so the destructor skips discard only once the new file is
    // in place.
    committed = true;
    pendingTemporary[0] = 0;
    return true;
}

bool ReplacementFile::fail (const std::string& what)
{
    lastError = systemError (what, targetPath);
    discard();
    return false;
}

void ReplacementFile::discard()
{
    if (fd >= 0)
        ::close (fd);
    fd = -1;
    // Clearing the path makes a second discard, such as from fail and then the destructor, do
    // nothing.
    if (! temporaryPath.empty())
        ::unlink (temporaryPath.c_str());
    temporaryPath.clear();
    pendingTemporary[0] = 0;
}
} // namespace quendle::tools
