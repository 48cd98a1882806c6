// The save-data archive "data:": a flat host folder (--save). A folder is
// formatted when it holds the ".format" record, which keeps the limits the
// archive was formatted with. Space is counted in 512-byte blocks against
// --save-capacity; the file limit is enforced only with --strict-save-limits.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>

#include "../host/warn.h"
#include "fs_internal.h"
#include "host/faults.h"
#include "host/host.h"
#include "nn/fs.h"

namespace nn::fs {

namespace {

constexpr const char* kFormatName = ".format";
constexpr uint32_t kFormatMagic = 0x56415348; // "HSAV"
constexpr size_t kFormatSize = 16;
constexpr int64_t kBlockSize = 512;

// The mutex guards all other fields. dir is set by both mounting and formatting, and maxFiles
// means something only while limitsKnown is true.
struct SaveState {
    std::mutex mutex;
    bool mounted = false;
    bool formattedThisRun = false;
    std::string dir;
    bool limitsKnown = false;
    uint32_t maxFiles = 0;
};

SaveState& Save()
{
    static SaveState state;
    return state;
}

// Rounds up to whole blocks: 0 stays 0, 1 becomes 512 and 513 becomes 1024.
int64_t Blocks(int64_t size)
{
    return (size + kBlockSize - 1) / kBlockSize * kBlockSize;
}

// Uses lstat, so a link does not count even when it points to a regular file.
bool IsRegularFile(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The archive's own entries: every name but "." and ".." and the record.
template <typename Visit>
bool ForEachEntry(const std::string& dir, Visit visit)
{
    DIR* handle = opendir(dir.c_str());
    if (handle == nullptr) {
        return false;
    }
    while (const dirent* item = readdir(handle)) {
        const std::string name = item->d_name;
        if (name == "." || name == ".." || name == kFormatName) {
            continue;
        }
        struct stat info {};
        // An entry that cannot be examined, such as one removed since readdir returned it, is
        // skipped and does not end the walk.
        if (lstat((dir + "/" + name).c_str(), &info) == 0) {
            visit(name, info);
        }
    }
    closedir(handle);
    return true;
}

// Recomputed from the folder on each call, so no running total has to be kept in step with writes
// and deletes. The format record is not counted, and a folder that cannot be opened counts as 0.
int64_t UsedBytes(const std::string& dir)
{
    int64_t used = 0;
    ForEachEntry(dir, [&](const std::string&, const struct stat& info) {
        if (S_ISREG(info.st_mode)) {
            used += Blocks(info.st_size);
        }
    });
    return used;
}

int32_t FileCount(const std::string& dir)
{
    int32_t count = 0;
    ForEachEntry(dir, [&](const std::string&, const struct stat& info) { count += S_ISREG(info.st_mode) ? 1 : 0; });
    return count;
}

// Stores the low byte first whatever the host's byte order, so the magic stands in the file as the
// bytes 48 53 41 56. GetU32 is its inverse.
void PutU32(uint8_t* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint32_t GetU32(const uint8_t* in)
{
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16 |
           static_cast<uint32_t>(in[3]) << 24;
}

// The record: magic, file limit, directory limit, flags (bit 0 duplicate).
bool WriteFormatRecord(const std::string& dir, int32_t maxFiles, int32_t maxDirectories, bool duplicate)
{
    uint8_t record[kFormatSize];
    PutU32(record, kFormatMagic);
    PutU32(record + 4, static_cast<uint32_t>(maxFiles));
    PutU32(record + 8, static_cast<uint32_t>(maxDirectories));
    PutU32(record + 12, duplicate ? 1u : 0u);
    // O_TRUNC replaces an earlier record, and O_NOFOLLOW makes the open fail rather than write
    // through a link of that name.
    const int fd = open((dir + "/" + kFormatName).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const bool written = write(fd, record, sizeof(record)) == static_cast<ssize_t>(sizeof(record));
    close(fd);
    return written;
}

// A record that cannot be read leaves the limits unknown (not enforced).
void ReadFormatRecord(SaveState& save)
{
    // Cleared first, so that each early return below leaves the limits unknown and not those of an
    // earlier mount.
    save.limitsKnown = false;
    const int fd = open((save.dir + "/" + kFormatName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    uint8_t record[kFormatSize];
    const ssize_t got = read(fd, record, sizeof(record));
    close(fd);
    // A short file or a wrong magic is ignored. The archive still mounts, since IsFormatted asks
    // only whether the record exists as a regular file.
    if (got != static_cast<ssize_t>(sizeof(record)) || GetU32(record) != kFormatMagic) {
        return;
    }
    save.limitsKnown = true;
    save.maxFiles = GetU32(record + 4);
}

bool IsFormatted(const SaveState& save)
{
    // With saveUnformatted set, an existing record is ignored until FormatSaveData succeeds in
    // this run, so the application goes through its first-start path.
    if (host::Config().saveUnformatted && !save.formattedThisRun) {
        return false;
    }
    return IsRegularFile(save.dir + "/" + kFormatName);
}

// Wipes the archive's files. A folder that holds no record but other
// entries is not an archive of ours: it is left alone.
Result Wipe(const std::string& dir)
{
    // Has to be asked separately, because ForEachEntry hides the record from its visitor.
    const bool hadRecord = IsRegularFile(dir + "/" + kFormatName);
    std::vector<std::string> files;
    bool foreign = false;
    ForEachEntry(dir, [&](const std::string& name, const struct stat& info) {
        // Names are only collected here, and deletion waits until the walk is over and the folder
        // has been accepted. Everything but a folder is collected, links included.
        if (S_ISDIR(info.st_mode)) {
            foreign = true;
        } else {
            files.push_back(name);
        }
    });
    // An empty folder passes, so a new one can be formatted. Only files without a record cause the
    // refusal, and then nothing has been deleted yet.
    if (!hadRecord && !files.empty()) {
        host::detail::Warn("save folder \"%s\" holds files but no save archive; not formatted", dir.c_str());
        return ResultNotAccessible();
    }
    if (foreign) {
        host::detail::Warn("save folder \"%s\" holds folders; they are kept", dir.c_str());
    }
    // unlink removes a link itself and not its target. An old record is not in the list;
    // WriteFormatRecord overwrites it afterwards.
    for (const std::string& name : files) {
        unlink((dir + "/" + name).c_str());
    }
    return ResultSuccess();
}

// A file of the archive: one name, never the record.
bool IsArchiveFileName(const std::string& relative)
{
    // Refusing the record's name here keeps the application from opening, deleting or renaming
    // over it through the archive.
    return !relative.empty() && relative.find('/') == std::string::npos && relative != kFormatName;
}

} // namespace

Result MountSaveData(const char* archiveName)
{
    host::SystemAllocationScope system;
    if (archiveName == nullptr || std::string(archiveName) != "data:") {
        return ResultNotAccessible();
    }
    if (const Result injected = host::Faults().CheckFs("fs:save:mount"); injected.IsFailure()) {
        return injected;
    }
    SaveState& save = Save();
    std::lock_guard lock(save.mutex);
    // Must come before IsFormatted and ReadFormatRecord, which both build their path from it.
    save.dir = host::Config().saveDir;
    if (!IsFormatted(save)) {
        return ResultUnformatted();
    }
    ReadFormatRecord(save);
    save.mounted = true;
    return ResultSuccess();
}

// Formatting does not mount: mounted is left as it is, and the new limits take effect when
// MountSaveData next reads the record.
Result FormatSaveData(int32_t maxFiles, int32_t maxDirectories, bool isDuplicateAll)
{
    if (const Result injected = host::Faults().CheckFs("fs:save:format"); injected.IsFailure()) {
        return injected;
    }
    SaveState& save = Save();
    std::lock_guard lock(save.mutex);
    save.dir = host::Config().saveDir;
    std::error_code error;
    // Creates missing parent folders as well, and a folder that already exists is no error.
    std::filesystem::create_directories(save.dir, error);
    if (error) {
        return ResultNotAccessible();
    }
    // The folder must exist and be accepted before the record is written; otherwise a folder of
    // unrelated files would be marked as an archive.
    if (const Result wiped = Wipe(save.dir); wiped.IsFailure()) {
        return wiped;
    }
    if (!WriteFormatRecord(save.dir, maxFiles, maxDirectories, isDuplicateAll)) {
        return ResultNotAccessible();
    }
    // Set only after the record is written, since it lifts the saveUnformatted override in
    // IsFormatted.
    save.formattedThisRun = true;
    return ResultSuccess();
}

Result GetArchiveFreeBytes(int64_t* freeBytes, const char* archiveName)
{
    if (freeBytes == nullptr || archiveName == nullptr || std::string(archiveName) != "data:") {
        return ResultNotAccessible();
    }
    if (const Result injected = host::Faults().CheckFs("fs:save:free"); injected.IsFailure()) {
        return injected;
    }
    SaveState& save = Save();
    std::lock_guard lock(save.mutex);
    if (!save.mounted) {
        return ResultNotAccessible();
    }
    // With a capacity of 2048 and files of 100 and 600 bytes, 512 + 1024 are used and 512 are
    // free. Files placed in the folder from outside can exceed the capacity, hence the floor of 0.
    const int64_t capacity = static_cast<int64_t>(host::Config().saveCapacity);
    *freeBytes = std::max<int64_t>(0, capacity - UsedBytes(save.dir));
    return ResultSuccess();
}

namespace detail {

Result SaveUnmount()
{
    SaveState& save = Save();
    std::lock_guard lock(save.mutex);
    if (!save.mounted) {
        return ResultNotAccessible();
    }
    save.mounted = false;
    return ResultSuccess();
}

// Clears formattedThisRun too, so saveUnformatted applies again afterwards. SaveUnmount leaves
// that flag alone.
void SaveReset()
{
    SaveState& save = Save();
    std::lock_guard lock(save.mutex);
    save.mounted = false;
    save.formattedThisRun = false;
    save.limitsKnown = false;
}

Result SaveOpen(const std::string& relative, bool write, bool create, int32_t& fd)
{
    if (const Result injected = host::Faults().CheckFs("fs:save:open"); injected.IsFailure()) {
        return injected;
    }
    SaveState& save = Save();
    std::lock_guard lock(save.mutex);
    if (!save.mounted) {
        return ResultNotAccessible();
    }
    // The empty name is the archive's root, a folder, so it fails as not accessible and not as not
    // found.
    if (relative.empty()) {
        return ResultNotAccessible();
    }
    if (!IsArchiveFileName(relative)) {
        return ResultNotFound();
    }
    const std::string path = save.dir + "/" + relative;
    struct stat info {};
    // lstat shows a link as itself, so the next test turns it away as not found.
    const bool exists = lstat(path.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) {
        return S_ISDIR(info.st_mode) ? ResultNotAccessible() : ResultNotFound();
    }
    // Creating needs both flags; create without write does not make a file.
    if (!exists && !(write && create)) {
        return ResultNotFound();
    }
    // Applies only to new files, so existing ones still open in a full archive. With a limit of 3
    // and 3 files present, the next new name fails.
    if (!exists && host::Config().strictSaveLimits && save.limitsKnown &&
        FileCount(save.dir) >= static_cast<int32_t>(save.maxFiles)) {
        return ResultFull();
    }
    // There is no O_TRUNC, so opening for writing keeps the old contents. O_NONBLOCK keeps the
    // open from waiting should the name turn out to be a pipe.
    const int flags = (write ? O_WRONLY | O_CREAT : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    fd = open(path.c_str(), flags, 0644);
    if (fd < 0) {
        return errno == ENOENT ? ResultNotFound() : ResultNotAccessible();
    }
    // The name could have been replaced between lstat and open, so the type is checked again on
    // the descriptor itself. On failure it is closed here and fd is reset, leaving the caller
    // nothing to close.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        fd = -1;
        return ResultNotFound();
    }
    return ResultSuccess();
}

Result SaveCheckRoom(int32_t fd, int64_t position, size_t size)
{
    SaveState& save = Save();
    std::lock_guard lock(save.mutex);
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        return ResultNotAccessible();
    }
    // A write within the present size does not grow the file, so its end stays where it is.
    const int64_t end = std::max<int64_t>(info.st_size, position + static_cast<int64_t>(size));
    // Swaps the file's present blocks for those it would have afterwards. Appending 100 bytes to a
    // 500-byte file ends at 600, so its share goes from 512 to 1024.
    const int64_t used = UsedBytes(save.dir) - Blocks(info.st_size) + Blocks(end);
    if (used > static_cast<int64_t>(host::Config().saveCapacity)) {
        return ResultFull();
    }
    return ResultSuccess();
}

Result SaveList(const std::string& relative, std::vector<Entry>& entries)
{
    if (const Result injected = host::Faults().CheckFs("fs:save:dir"); injected.IsFailure()) {
        return injected;
    }
    SaveState& save = Save();
    std::lock_guard lock(save.mutex);
    if (!save.mounted) {
        return ResultNotAccessible();
    }
    // The archive is flat, so only its root can be listed.
    if (!relative.empty()) {
        return ResultNotFound();
    }
    entries.clear();
    const bool listed = ForEachEntry(save.dir, [&](const std::string& name, const struct stat& info) {
        // Links and special files are left out, in line with SaveOpen, which refuses them.
        if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) {
            entries.push_back({name, S_ISDIR(info.st_mode), S_ISREG(info.st_mode) ? info.st_size : 0});
        }
    });
    if (!listed) {
        return ResultNotAccessible();
    }
    // readdir promises no order; sorting by name makes the listing the same on every host.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return ResultSuccess();
}

Result SaveDelete(const std::string& relative)
{
    if (const Result injected = host::Faults().CheckFs("fs:save:delete"); injected.IsFailure()) {
        return injected;
    }
    SaveState& save = Save();
    std::lock_guard lock(save.mutex);
    if (!save.mounted) {
        return ResultNotAccessible();
    }
    if (!IsArchiveFileName(relative)) {
        return ResultNotFound();
    }
    const std::string path = save.dir + "/" + relative;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        return ResultNotFound();
    }
    // Told apart before unlink so that a folder always gives the same result. Links pass this
    // test, and unlink removes the link alone.
    if (S_ISDIR(info.st_mode)) {
        return ResultNotAccessible();
    }
    if (unlink(path.c_str()) != 0) {
        return ResultNotAccessible();
    }
    return ResultSuccess();
}

Result SaveRename(const std::string& currentRelative, const std::string& newRelative)
{
    if (const Result injected = host::Faults().CheckFs("fs:save:rename"); injected.IsFailure()) {
        return injected;
    }
    SaveState& save = Save();
    std::lock_guard lock(save.mutex);
    if (!save.mounted) {
        return ResultNotAccessible();
    }
    // Both names are checked: the record can be neither moved away nor overwritten, and a file
    // cannot be moved into a folder.
    if (!IsArchiveFileName(currentRelative) || !IsArchiveFileName(newRelative)) {
        return ResultNotFound();
    }
    const std::string from = save.dir + "/" + currentRelative;
    if (!IsRegularFile(from)) {
        return ResultNotFound();
    }
    const std::string to = save.dir + "/" + newRelative;
    struct stat info {};
    // A missing target is the normal case. An existing regular file passes as well and is replaced
    // by rename; a folder, link or special file is refused.
    if (lstat(to.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        return ResultNotAccessible();
    }
    if (rename(from.c_str(), to.c_str()) != 0) {
        return ResultNotAccessible();
    }
    return ResultSuccess();
}

} // namespace detail
} // namespace nn::fs
