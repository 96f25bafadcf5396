#pragma once

#include <juce_core/juce_core.h>

namespace kvl::updates
{
/** An exclusive advisory lock on a file that is only ever tried, never waited for. Held for the life of
    the object, so a section's lock is released on every way out of it. */
class FileLock
{
public:
    /** Tries the lock once; isHeld() tells whether it was free. The file is made when missing. */
    explicit FileLock (const juce::File& lockFile);
    ~FileLock();

    FileLock (FileLock&& other) noexcept;
    FileLock& operator= (FileLock&&) = delete;
    FileLock (const FileLock&) = delete;
    FileLock& operator= (const FileLock&) = delete;

    bool isHeld() const noexcept { return fd >= 0; }

    /** Releases the lock now rather than at destruction. */
    void release() noexcept;

private:
    int fd = -1;
};
} // namespace kvl::updates
