#include "updates/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <utility>

namespace kvl::updates
{
FileLock::FileLock (const juce::File& lockFile)
{
    // O_NOFOLLOW: a link planted in place of the lock file is refused rather than followed.
    const int opened = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (opened < 0)
        return;

    if (::flock (opened, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (opened);
        return;
    }

    fd = opened;
}

FileLock::FileLock (FileLock&& other) noexcept : fd (std::exchange (other.fd, -1)) {}

FileLock::~FileLock() { release(); }

void FileLock::release() noexcept
{
    if (fd < 0)
        return;

    ::flock (fd, LOCK_UN);
    ::close (fd);
    fd = -1;
}
} // namespace kvl::updates
