// One bone of one frame of a skeletal animation's per-frame records: six
// words stored as read; the animation code gives them their meaning.
#pragma once

#include <cstdint>

struct RZBoneKFInfo {
    static constexpr unsigned int kFileSize = 24;
    static constexpr unsigned int kWords = 6;

    uint32_t mauiWords[kWords];
};

static_assert(sizeof(RZBoneKFInfo) == RZBoneKFInfo::kFileSize, "bone records are read as raw bytes");
