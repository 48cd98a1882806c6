// File system: the read-only game card "ROM:" and the save-data archive
// "data:". Paths are wide strings ("ROM:/Data/Main.pak", "data:/slot0").
// Failures carry module 17 and one of the descriptions below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nn/result.h"

namespace nn::fs {

constexpr uint32_t kModuleFs = 17;
constexpr uint32_t kDescriptionNotFound = 120;
constexpr uint32_t kDescriptionNotAccessible = 150;
constexpr uint32_t kDescriptionFull = 210;
constexpr uint32_t kDescriptionUnformatted = 340;
constexpr uint32_t kDescriptionDamaged = 395;

constexpr Result MakeFsResult(uint32_t description)
{
    return Result::MakeFailure(kModuleFs, description);
}
constexpr Result ResultNotFound()
{
    return MakeFsResult(kDescriptionNotFound);
}
constexpr Result ResultNotAccessible()
{
    return MakeFsResult(kDescriptionNotAccessible);
}
constexpr Result ResultFull()
{
    return MakeFsResult(kDescriptionFull);
}
constexpr Result ResultUnformatted()
{
    return MakeFsResult(kDescriptionUnformatted);
}
constexpr Result ResultDamaged()
{
    return MakeFsResult(kDescriptionDamaged);
}

void Initialize();
void Finalize();

// Game card. The working memory must stay valid until Unmount("ROM:").
int32_t GetRomRequiredMemorySize(int32_t maxFile, int32_t maxDirectory, bool useCache = false);
Result MountRom(int32_t maxFile, int32_t maxDirectory, void* workingMemory, size_t workingMemorySize,
                bool useCache = false);

// Save data. Mounting an archive that was never formatted fails with
// kDescriptionUnformatted; FormatSaveData then prepares it.
Result MountSaveData(const char* archiveName = "data:");
Result FormatSaveData(int32_t maxFiles, int32_t maxDirectories, bool isDuplicateAll = false);
Result GetArchiveFreeBytes(int64_t* freeBytes, const char* archiveName);
Result TryDeleteFile(const char16_t* path);
// Renames a file of the save archive in one step; a file already named
// newPath is replaced, so a reader sees either the old file or the new one.
Result TryRenameFile(const char16_t* currentPath, const char16_t* newPath);

// "ROM:" or "data:".
Result Unmount(const char* archiveName);

bool IsSdmcInserted();

enum PositionBase : int32_t {
    POSITION_BASE_BEGIN = 0,
    POSITION_BASE_CURRENT = 1,
    POSITION_BASE_END = 2,
};

// Shared by the stream classes: one open file and its position.
class FileBase {
public:
    FileBase() = default;
    ~FileBase() { Finalize(); }
    FileBase(const FileBase&) = delete;
    FileBase& operator=(const FileBase&) = delete;

    Result TryGetSize(int64_t* size) const;
    Result TrySeek(int64_t offset, PositionBase base);
    Result TrySetPosition(int64_t position) { return TrySeek(position, POSITION_BASE_BEGIN); }
    Result TryGetPosition(int64_t* position) const;
    // These go to the fatal-error display on failure.
    int64_t GetSize() const;
    void Seek(int64_t offset, PositionBase base);
    void SetPosition(int64_t position);
    int64_t GetPosition() const;
    // Closes the file; a no-op when none is open.
    void Finalize();

protected:
    bool IsOpen() const { return mFd >= 0; }

    int32_t mFd = -1;
    int32_t mArchive = 0;
    int64_t mPosition = 0;
};

// Reads a file of "ROM:" or "data:". Reading past the end is no failure:
// the count read is the shorter one (0 at the end).
class FileInputStream : public FileBase {
public:
    FileInputStream() = default;
    explicit FileInputStream(const char16_t* path) { Initialize(path); }

    Result TryInitialize(const char16_t* path);
    void Initialize(const char16_t* path);
    Result TryRead(int32_t* bytesRead, void* buffer, size_t size);
    int32_t Read(void* buffer, size_t size);
};

// Writes a file of "data:". Opening creates the file when asked and never
// truncates it; writing starts at position 0.
class FileOutputStream : public FileBase {
public:
    FileOutputStream() = default;

    Result TryInitialize(const char16_t* path, bool createIfNotExist);
    void Initialize(const char16_t* path, bool createIfNotExist);
    Result TryWrite(int32_t* bytesWritten, const void* buffer, size_t size, bool flush);
    int32_t Write(const void* buffer, size_t size, bool flush);
    Result TryFlush();
};

constexpr size_t kMaxEntryNameLength = 255;

struct Attributes {
    bool isDirectory;
    bool isHidden;
    bool isArchive;
    bool isReadOnly;
};

struct DirectoryEntry {
    char16_t entryName[kMaxEntryNameLength + 1];
    Attributes attributes;
    int64_t entrySize;
};

// Lists a directory of "ROM:" or "data:" in name order; the save archive's
// own bookkeeping file is not listed.
class Directory {
public:
    Directory() = default;
    ~Directory();
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    Result TryInitialize(const char16_t* path);
    // Reads the next entries, at most maxEntries of them.
    Result TryRead(int32_t* numEntries, DirectoryEntry* entries, int32_t maxEntries);
    void Finalize();

private:
    struct State;
    State* mState = nullptr;
};

} // namespace nn::fs
