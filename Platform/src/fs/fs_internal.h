// Shared between the file-system sources: archive paths, the game-card
// index and the save folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "nn/result.h"

namespace nn::fs::detail {

enum Archive : int32_t {
    kArchiveNone = 0,
    kArchiveRom = 1,
    kArchiveSave = 2,
};

// "ROM:/Data/A.pak" -> {kArchiveRom, "Data/A.pak"}; the root is "".
struct ArchivePath {
    Archive archive = kArchiveNone;
    std::string relative;
};

// Splits and normalises a wide archive path: UTF-16 to UTF-8, '\' to '/',
// one leading '/' dropped, "." and empty parts dropped. A path that is not
// valid UTF-16, names no known archive, is absolute or contains ".." fails
// as not found.
Result ParseArchivePath(const char16_t* path, ArchivePath& out);
std::string Utf16ToUtf8(const char16_t* text, bool& valid);
// False when the name does not fit (capacity includes the terminator).
bool Utf8ToUtf16(const std::string& text, char16_t* out, size_t capacity);

struct Entry {
    std::string name;
    bool isDirectory = false;
    int64_t size = 0;
};

// Game card.
Result RomUnmount();
Result RomOpen(const std::string& relative, int32_t& fd);
void RomClosed();
Result RomList(const std::string& relative, std::vector<Entry>& entries);

// Save archive.
Result SaveUnmount();
// Forgets the mounts and whether this run formatted the archive.
void SaveReset();
Result SaveOpen(const std::string& relative, bool write, bool create, int32_t& fd);
// Whether writing size bytes at position of the open file fits the capacity.
Result SaveCheckRoom(int32_t fd, int64_t position, size_t size);
Result SaveList(const std::string& relative, std::vector<Entry>& entries);
Result SaveDelete(const std::string& relative);
Result SaveRename(const std::string& currentRelative, const std::string& newRelative);

// SD card: scripted removal and insertion (the card stays absent without --sd).
void SetSdInserted(bool inserted);
void SdReset();

} // namespace nn::fs::detail
