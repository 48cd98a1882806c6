// The game card "ROM:": a read-only host folder. Mounting indexes it once
// (the card never changes), so names resolve case-insensitively, and only
// what the index holds can be opened: nothing outside the folder.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>

#include "../host/warn.h"
#include "fs_internal.h"
#include "host/faults.h"
#include "host/host.h"
#include "nn/fs.h"

namespace nn::fs {

namespace {

constexpr int32_t kRomWorkingMemorySize = 4096;

// The map key is lower-cased, so the entry keeps the host's own spelling: RomOpen needs it on a
// case-sensitive file system and RomList reports it.
struct IndexEntry {
    std::string path; // real path, relative to the root
    bool isDirectory = false;
    int64_t size = 0;
};

// The mutex guards every other field. The root and index are meaningful only while mounted is
// true; openFiles is changed only by RomOpen and RomClosed, so it carries over an unmount.
struct RomState {
    std::mutex mutex;
    bool mounted = false;
    std::string root;
    std::map<std::string, IndexEntry> index; // by lower-cased relative path
    int32_t maxFile = 0;
    int32_t openFiles = 0;
};

RomState& Rom()
{
    static RomState state;
    return state;
}

// Changes ASCII letters only. Bytes of multi-byte UTF-8 characters stay as they are and the length
// never changes, which RomList relies on.
std::string Lower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Returns an empty string when the path cannot be resolved, for instance for a dangling link.
// Inside then answers false for it.
std::string RealPath(const std::string& path)
{
    char buffer[PATH_MAX];
    if (realpath(path.c_str(), buffer) == nullptr) {
        return std::string();
    }
    return buffer;
}

// Both paths must already be resolved. The slash check rejects siblings that share the prefix:
// with root "/card", "/card/a" is inside but "/cards/a" is not, nor is "/card" itself.
bool Inside(const std::string& root, const std::string& path)
{
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

void AddEntry(RomState& rom, const std::string& relative, bool isDirectory, int64_t size)
{
    // emplace leaves an existing key untouched, so of two names that differ only in case the one
    // readdir returns first wins.
    const auto [it, added] = rom.index.emplace(Lower(relative), IndexEntry{relative, isDirectory, size});
    if (!added) {
        host::detail::Warn("ROM: \"%s\" and \"%s\" differ only in case; the first is used", it->second.path.c_str(),
                           relative.c_str());
    }
}

// Indexes the folder below relative. Links count only when they stay inside
// the card; linked folders are not followed.
void IndexFolder(RomState& rom, const std::string& relative)
{
    const std::string folder = relative.empty() ? rom.root : rom.root + "/" + relative;
    // A folder that cannot be opened is skipped without failing the mount; its own entry, added by
    // the caller, stays and lists as empty.
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* item = readdir(dir)) {
        const std::string name = item->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string child = relative.empty() ? name : relative + "/" + name;
        const std::string full = rom.root + "/" + child;
        struct stat info {};
        // lstat rather than stat, so that a link is seen as a link and goes through the check
        // below.
        if (lstat(full.c_str(), &info) != 0) {
            continue;
        }
        if (S_ISLNK(info.st_mode)) {
            // The stat call here also replaces info with the target's data, so the code below
            // records the size of the file and not of the link. A link to a folder fails the
            // S_ISREG test.
            if (!Inside(rom.root, RealPath(full)) || stat(full.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
                host::detail::Warn("ROM: link \"%s\" leaves the card or names no file; ignored", child.c_str());
                continue;
            }
        }
        if (S_ISDIR(info.st_mode)) {
            AddEntry(rom, child, true, 0);
            // The current folder stays open during the descent, so one directory handle is held
            // per level.
            IndexFolder(rom, child);
        } else if (S_ISREG(info.st_mode)) {
            AddEntry(rom, child, false, info.st_size);
        }
    }
    closedir(dir);
}

} // namespace

int32_t GetRomRequiredMemorySize(int32_t maxFile, int32_t maxDirectory, bool useCache)
{
    static_cast<void>(maxFile);
    static_cast<void>(maxDirectory);
    static_cast<void>(useCache);
    return kRomWorkingMemorySize;
}

// The working memory is only checked against the size GetRomRequiredMemorySize reports; the index
// lives in RomState. Nothing in the state changes until all checks have passed, so a failed call
// leaves an earlier mount as it was.
Result MountRom(int32_t maxFile, int32_t maxDirectory, void* workingMemory, size_t workingMemorySize, bool useCache)
{
    host::SystemAllocationScope system;
    static_cast<void>(maxDirectory);
    static_cast<void>(useCache);
    if (workingMemory == nullptr || workingMemorySize < static_cast<size_t>(kRomWorkingMemorySize)) {
        return ResultNotAccessible();
    }
    if (const Result injected = host::Faults().CheckFs("fs:rom:mount"); injected.IsFailure()) {
        return injected;
    }
    RomState& rom = Rom();
    std::lock_guard lock(rom.mutex);
    // The root is resolved because Inside compares it with resolved link targets.
    const std::string root = RealPath(host::Config().romDir);
    struct stat info {};
    if (root.empty() || stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return ResultNotFound();
    }
    rom.root = root;
    // Needed on a second mount: emplace would otherwise keep the old entries.
    rom.index.clear();
    IndexFolder(rom, std::string());
    rom.maxFile = maxFile;
    rom.mounted = true;
    return ResultSuccess();
}

namespace detail {

Result RomUnmount()
{
    RomState& rom = Rom();
    std::lock_guard lock(rom.mutex);
    if (!rom.mounted) {
        return ResultNotAccessible();
    }
    rom.mounted = false;
    rom.index.clear();
    return ResultSuccess();
}

Result RomOpen(const std::string& relative, int32_t& fd)
{
    if (const Result injected = host::Faults().CheckFs("fs:rom:open"); injected.IsFailure()) {
        return injected;
    }
    RomState& rom = Rom();
    std::lock_guard lock(rom.mutex);
    if (!rom.mounted) {
        return ResultNotAccessible();
    }
    const auto it = rom.index.find(Lower(relative));
    if (it == rom.index.end()) {
        return ResultNotFound();
    }
    if (it->second.isDirectory) {
        return ResultNotAccessible();
    }
    // For a card mounted for 2 files, the third open arrives with openFiles at 2. It fails under
    // strictRomLimits; otherwise it is only warned about, as 3 files, and goes on.
    if (rom.openFiles >= rom.maxFile) {
        if (host::Config().strictRomLimits) {
            return ResultNotAccessible();
        }
        host::detail::Warn("ROM: %d files open at once, more than the %d the card was mounted for", rom.openFiles + 1,
                           rom.maxFile);
    }
    fd = open((rom.root + "/" + it->second.path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return ResultNotFound();
    }
    // Counted only once the open succeeded, so each success needs one RomClosed call to balance
    // it.
    ++rom.openFiles;
    return ResultSuccess();
}

void RomClosed()
{
    RomState& rom = Rom();
    std::lock_guard lock(rom.mutex);
    // Keeps an unmatched call from driving the count below zero.
    if (rom.openFiles > 0) {
        --rom.openFiles;
    }
}

Result RomList(const std::string& relative, std::vector<Entry>& entries)
{
    RomState& rom = Rom();
    std::lock_guard lock(rom.mutex);
    if (!rom.mounted) {
        return ResultNotAccessible();
    }
    const std::string key = Lower(relative);
    // The root has no index entry of its own, so an empty key skips the lookup.
    if (!key.empty()) {
        const auto it = rom.index.find(key);
        if (it == rom.index.end()) {
            return ResultNotFound();
        }
        if (!it->second.isDirectory) {
            return ResultNotAccessible();
        }
    }
    // The trailing slash keeps "data" from also matching "database/x".
    const std::string prefix = key.empty() ? std::string() : key + "/";
    entries.clear();
    // The map is ordered, so all keys with the prefix stand together: start at the first and stop
    // at the first mismatch.
    for (auto it = rom.index.lower_bound(prefix); it != rom.index.end(); ++it) {
        if (it->first.compare(0, prefix.size(), prefix) != 0) {
            break;
        }
        const std::string rest = it->first.substr(prefix.size());
        // A further slash means the entry lies in a subfolder, not directly in this one.
        if (rest.empty() || rest.find('/') != std::string::npos) {
            continue;
        }
        const std::string& path = it->second.path;
        // Takes the same number of bytes off the end of the real path: key "data/a.pak" leaves
        // rest "a.pak", so "Data/A.pak" gives "A.pak".
        entries.push_back({path.substr(path.size() - rest.size()), it->second.isDirectory, it->second.size});
    }
    // The map is ordered by lower-cased key; this orders by the reported name, in which capitals
    // come before small letters.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return ResultSuccess();
}

} // namespace detail
} // namespace nn::fs
