// The 88-byte resource header that precedes every resource record in a
// package file, as laid out on file (little-endian, read field by field).
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct CMChunkResourceHeader {
    static constexpr uint32_t kNameSize = 64;
    static constexpr uint32_t kAllLanguages = 0xFFFFFFFFu;

    uint32_t nameCRC = 0;
    uint32_t type = 0;
    uint32_t languageMask = kAllLanguages;
    uint32_t discardableOffset = 0;
    uint32_t unused = 0;
    uint32_t discardableKey = 0;
    char name[kNameSize] = {};
};
#pragma pack(pop)

static_assert(sizeof(CMChunkResourceHeader) == 88);
