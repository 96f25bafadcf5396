#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace quendle::tools
{
/** A file written beside its destination and renamed over it only once complete, so whatever stood
    at the destination stays as it was until the new content is safely on disk. A symlink is followed
    (its target is replaced, the link kept); a directory, device, pipe or socket is refused. The
    temporary is removed on any failure, on destruction without commit and on a fatal signal. */
class ReplacementFile
{
public:
    /** Checks the destination and creates the temporary; null with a reason when that fails. */
    static std::unique_ptr<ReplacementFile> create (const std::string& destination, std::string& error);

    ~ReplacementFile();

    /** Appends after what earlier calls of write put down; writeAt leaves that place alone. */
    bool write (const void* data, std::size_t numBytes);
    bool writeAt (std::uint64_t offset, const void* data, std::size_t numBytes);

    /** Flushes, closes and renames the temporary into place, checking every step. */
    bool commit();

    /** Why the last call failed. */
    const std::string& error() const { return lastError; }

    /** The file that will be replaced: the destination with its symlinks followed. */
    const std::string& target() const { return targetPath; }

    ReplacementFile (const ReplacementFile&) = delete;
    ReplacementFile& operator= (const ReplacementFile&) = delete;

private:
    ReplacementFile (std::string target, std::string temporary, int fd);
    bool fail (const std::string& what);
    void discard();

    std::string targetPath, temporaryPath, lastError;
    int fd = -1;
    std::uint64_t appendOffset = 0;
    bool committed = false;
};
} // namespace quendle::tools
