// One package's description in the package table: its file name, the
// packages it needs loaded first, and how it is loaded.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct PKPackageInfo {
    static constexpr unsigned int kNameSize = 128;
    static constexpr unsigned int kMaxDependencies = 8;

    char szFileName[kNameSize];
    uint32_t uiDependencyCount;
    uint16_t auiDependencies[kMaxDependencies];
    uint32_t uiLoadFlags;
    uint32_t uiCachePriority;
};
#pragma pack(pop)

static_assert(sizeof(PKPackageInfo) == 156, "the package API copies the record out whole");
