// Files and directories of both archives, and the archive-wide calls.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "../host/warn.h"
#include "fs_internal.h"
#include "host/faults.h"
#include "host/host.h"
#include "nn/err.h"
#include "nn/fs.h"

namespace nn::fs {

namespace {

// Provides file streams, directory listings and archive-wide calls on top of host descriptors,
// leaving path parsing and archive rules to the detail functions. Try calls return a Result; their
// plain counterparts pass it through OrFatal, which raises a fatal error on failure. Opening a
// stream closes the old one, parses the path, picks the archive, then stores the descriptor, the
// archive tag and position zero together. Reads and writes work from that stored position, not
// from the descriptor's own offset, and Finalize resets all three.
Result OrFatal(Result result)
{
    if (result.IsFailure()) {
        nn::err::ThrowFatalErr(result);
    }
    return result;
}

} // namespace

void Initialize() {}

void Finalize()
{
    detail::RomUnmount();
    detail::SaveReset();
    detail::SdReset();
}

Result Unmount(const char* archiveName)
{
    // A null name becomes an empty string, since std::string must not be built from null; it then
    // matches no archive.
    const std::string name = archiveName == nullptr ? std::string() : archiveName;
    if (name == "ROM:") {
        return detail::RomUnmount();
    }
    if (name == "data:") {
        return detail::SaveUnmount();
    }
    return ResultNotAccessible();
}

Result TryDeleteFile(const char16_t* path)
{
    detail::ArchivePath parsed;
    if (const Result result = detail::ParseArchivePath(path, parsed); result.IsFailure()) {
        return result;
    }
    // Only files in the save archive can be deleted; a valid path into another archive is refused
    // here.
    if (parsed.archive != detail::kArchiveSave) {
        return ResultNotAccessible();
    }
    return detail::SaveDelete(parsed.relative);
}

Result TryRenameFile(const char16_t* currentPath, const char16_t* newPath)
{
    detail::ArchivePath from;
    detail::ArchivePath to;
    if (const Result result = detail::ParseArchivePath(currentPath, from); result.IsFailure()) {
        return result;
    }
    if (const Result result = detail::ParseArchivePath(newPath, to); result.IsFailure()) {
        return result;
    }
    // Both paths must be in the save archive, so a rename cannot move a file between archives.
    if (from.archive != detail::kArchiveSave || to.archive != detail::kArchiveSave) {
        return ResultNotAccessible();
    }
    return detail::SaveRename(from.relative, to.relative);
}

// FileBase

Result FileBase::TryGetSize(int64_t* size) const
{
    struct stat info {};
    if (!IsOpen() || size == nullptr || fstat(mFd, &info) != 0) {
        return ResultNotAccessible();
    }
    *size = info.st_size;
    return ResultSuccess();
}

Result FileBase::TrySeek(int64_t offset, PositionBase base)
{
    if (!IsOpen()) {
        return ResultNotAccessible();
    }
    // The origin stays 0 for any base other than current or end, so such an offset counts from the
    // start of the file.
    int64_t origin = 0;
    if (base == POSITION_BASE_CURRENT) {
        origin = mPosition;
    } else if (base == POSITION_BASE_END) {
        if (const Result result = TryGetSize(&origin); result.IsFailure()) {
            return result;
        }
    }
    // Refuses a target before the start and a sum that would overflow, without computing either.
    // From origin 100, offset -100 reaches 0 and -101 fails. A target beyond the end of the file
    // is allowed.
    if (offset < -origin || offset > INT64_MAX - origin) {
        return ResultNotAccessible();
    }
    mPosition = origin + offset;
    return ResultSuccess();
}

Result FileBase::TryGetPosition(int64_t* position) const
{
    if (!IsOpen() || position == nullptr) {
        return ResultNotAccessible();
    }
    *position = mPosition;
    return ResultSuccess();
}

int64_t FileBase::GetSize() const
{
    int64_t size = 0;
    OrFatal(TryGetSize(&size));
    return size;
}

void FileBase::Seek(int64_t offset, PositionBase base)
{
    OrFatal(TrySeek(offset, base));
}

void FileBase::SetPosition(int64_t position)
{
    OrFatal(TrySetPosition(position));
}

int64_t FileBase::GetPosition() const
{
    int64_t position = 0;
    OrFatal(TryGetPosition(&position));
    return position;
}

void FileBase::Finalize()
{
    if (!IsOpen()) {
        return;
    }
    close(mFd);
    // The tag has to be read before it is reset below, as it decides whether the ROM side is told
    // that one of its files has closed.
    if (mArchive == detail::kArchiveRom) {
        detail::RomClosed();
    }
    // IsOpen is tested on entry, so clearing the descriptor makes a second call do nothing and
    // keeps a reused descriptor number from being closed.
    mFd = -1;
    mArchive = detail::kArchiveNone;
    mPosition = 0;
}

// FileInputStream

Result FileInputStream::TryInitialize(const char16_t* path)
{
    // The old file is closed before the new path is looked at, so a failed open leaves the stream
    // closed rather than on its former file.
    Finalize();
    detail::ArchivePath parsed;
    if (const Result result = detail::ParseArchivePath(path, parsed); result.IsFailure()) {
        return result;
    }
    int32_t fd = -1;
    // Every archive other than ROM is passed to the save side. The output stream passes true and
    // its own create flag where this call passes false twice.
    const Result result = parsed.archive == detail::kArchiveRom ? detail::RomOpen(parsed.relative, fd)
                                                                : detail::SaveOpen(parsed.relative, false, false, fd);
    if (result.IsFailure()) {
        return result;
    }
    mFd = fd;
    mArchive = parsed.archive;
    mPosition = 0;
    return ResultSuccess();
}

void FileInputStream::Initialize(const char16_t* path)
{
    OrFatal(TryInitialize(path));
}

Result FileInputStream::TryRead(int32_t* bytesRead, void* buffer, size_t size)
{
    if (!IsOpen() || bytesRead == nullptr || (buffer == nullptr && size > 0)) {
        return ResultNotAccessible();
    }
    // An injected failure returns before the read, leaving the position and the caller's count
    // unchanged.
    const Result injected = host::Faults().CheckFs(mArchive == detail::kArchiveRom ? "fs:rom:read" : "fs:save:read");
    if (injected.IsFailure()) {
        return injected;
    }
    // The count is reported as an int32_t, so a larger request is trimmed to INT32_MAX and ends as
    // a short read.
    const size_t wanted = size > static_cast<size_t>(INT32_MAX) ? static_cast<size_t>(INT32_MAX) : size;
    size_t done = 0;
    while (done < wanted) {
        // May return fewer bytes than asked, hence the loop; a call interrupted by a signal is
        // repeated.
        const ssize_t got = pread(mFd, static_cast<uint8_t*>(buffer) + done, wanted - done, mPosition + done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            // Neither the position nor the count is updated on an error, though part of the buffer
            // may already be overwritten.
            return ResultNotAccessible();
        }
        // The end of the file is not an error: at position 90 of a 100-byte file, a read of 20
        // succeeds with 10 bytes, and the next one with 0.
        if (got == 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    mPosition += static_cast<int64_t>(done);
    *bytesRead = static_cast<int32_t>(done);
    return ResultSuccess();
}

int32_t FileInputStream::Read(void* buffer, size_t size)
{
    int32_t bytesRead = 0;
    OrFatal(TryRead(&bytesRead, buffer, size));
    return bytesRead;
}

// FileOutputStream

Result FileOutputStream::TryInitialize(const char16_t* path, bool createIfNotExist)
{
    Finalize();
    detail::ArchivePath parsed;
    if (const Result result = detail::ParseArchivePath(path, parsed); result.IsFailure()) {
        return result;
    }
    // Output is possible only in the save archive; the ROM is refused before anything is opened.
    if (parsed.archive != detail::kArchiveSave) {
        return ResultNotAccessible();
    }
    int32_t fd = -1;
    if (const Result result = detail::SaveOpen(parsed.relative, true, createIfNotExist, fd); result.IsFailure()) {
        return result;
    }
    mFd = fd;
    mArchive = parsed.archive;
    mPosition = 0;
    return ResultSuccess();
}

void FileOutputStream::Initialize(const char16_t* path, bool createIfNotExist)
{
    OrFatal(TryInitialize(path, createIfNotExist));
}

Result FileOutputStream::TryWrite(int32_t* bytesWritten, const void* buffer, size_t size, bool flush)
{
    // Unlike a read, a request above INT32_MAX is refused outright instead of being trimmed.
    if (!IsOpen() || bytesWritten == nullptr || (buffer == nullptr && size > 0) ||
        size > static_cast<size_t>(INT32_MAX)) {
        return ResultNotAccessible();
    }
    *bytesWritten = 0;
    if (const Result injected = host::Faults().CheckFs("fs:save:write"); injected.IsFailure()) {
        return injected;
    }
    // Asked for the whole size before the first byte goes out, so a refusal leaves the file and
    // position untouched and the count at 0.
    if (const Result room = detail::SaveCheckRoom(mFd, mPosition, size); room.IsFailure()) {
        return room;
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t put = pwrite(mFd, static_cast<const uint8_t*>(buffer) + done, size - done, mPosition + done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            // Unlike a failed read, a failed write accounts for what got through: if 4096 of 10000
            // bytes were written, the position advances by 4096 and the count says so.
            mPosition += static_cast<int64_t>(done);
            *bytesWritten = static_cast<int32_t>(done);
            return errno == ENOSPC ? ResultFull() : ResultNotAccessible();
        }
        done += static_cast<size_t>(put);
    }
    mPosition += static_cast<int64_t>(done);
    *bytesWritten = static_cast<int32_t>(done);
    // The count and position are already set, so a failed flush returns an error even though the
    // bytes are reported as written.
    return flush ? TryFlush() : ResultSuccess();
}

int32_t FileOutputStream::Write(const void* buffer, size_t size, bool flush)
{
    int32_t bytesWritten = 0;
    OrFatal(TryWrite(&bytesWritten, buffer, size, flush));
    return bytesWritten;
}

Result FileOutputStream::TryFlush()
{
    if (!IsOpen()) {
        return ResultNotAccessible();
    }
    if (const Result injected = host::Faults().CheckFs("fs:save:flush"); injected.IsFailure()) {
        return injected;
    }
    // Waits until the host has passed the file's data to storage; pwrite alone may leave it in the
    // host's cache.
    return fdatasync(mFd) == 0 ? ResultSuccess() : ResultNotAccessible();
}

// Directory

struct Directory::State {
    // The listing as it was when the directory was opened; later changes to the folder do not show
    // up in it.
    std::vector<detail::Entry> entries;
    // Index of the next entry to hand out, kept between TryRead calls so that a long listing can
    // be read in pieces.
    size_t next = 0;
    bool readOnly = false;
};

Directory::~Directory()
{
    Finalize();
}

Result Directory::TryInitialize(const char16_t* path)
{
    host::SystemAllocationScope system;
    Finalize();
    detail::ArchivePath parsed;
    if (const Result result = detail::ParseArchivePath(path, parsed); result.IsFailure()) {
        return result;
    }
    std::vector<detail::Entry> entries;
    const bool rom = parsed.archive == detail::kArchiveRom;
    const Result result = rom ? detail::RomList(parsed.relative, entries) : detail::SaveList(parsed.relative, entries);
    if (result.IsFailure()) {
        return result;
    }
    // Allocated only after the listing succeeded, so a null mState marks a directory that is not
    // open.
    mState = new State{std::move(entries), 0, rom};
    return ResultSuccess();
}

Result Directory::TryRead(int32_t* numEntries, DirectoryEntry* entries, int32_t maxEntries)
{
    if (mState == nullptr || numEntries == nullptr || (entries == nullptr && maxEntries > 0)) {
        return ResultNotAccessible();
    }
    int32_t count = 0;
    // With room for at least one entry, a count of 0 means the listing is used up. Skipped entries
    // advance next but take no slot: from a good, a bad and a good name, a call for two returns
    // both good ones.
    while (count < maxEntries && mState->next < mState->entries.size()) {
        const detail::Entry& entry = mState->entries[mState->next++];
        DirectoryEntry& out = entries[count];
        // Clears the whole record so that nothing from the caller's buffer remains in fields or
        // name units not set below.
        std::memset(&out, 0, sizeof(out));
        // The extra unit leaves room for the terminator after a name of the greatest length.
        if (!detail::Utf8ToUtf16(entry.name, out.entryName, kMaxEntryNameLength + 1)) {
            host::detail::Warn("entry \"%s\" has no valid name of at most %zu characters; skipped", entry.name.c_str(),
                               kMaxEntryNameLength);
            continue;
        }
        out.attributes.isDirectory = entry.isDirectory;
        out.attributes.isArchive = !entry.isDirectory;
        out.attributes.isReadOnly = mState->readOnly;
        out.entrySize = entry.size;
        ++count;
    }
    *numEntries = count;
    return ResultSuccess();
}

void Directory::Finalize()
{
    // Deleting null does nothing, so this works on a directory that was never opened or is already
    // closed.
    delete mState;
    mState = nullptr;
}

} // namespace nn::fs
