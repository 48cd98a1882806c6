// The physics family of parameter records: each record starts with a tag (the family in the high 16 bits, the
// record number in the low 16) and the size of the whole record, so a receiver reads a trailing field only
// when the size covers it.
#pragma once

#include <cstdint>

namespace PSPhysicRecord {

constexpr uint32_t kFamily = 0x4E3F;

constexpr uint32_t Tag(uint32_t number)
{
    return kFamily << 16 | number;
}

constexpr uint32_t kRayIntersectionIn = Tag(0x03);
constexpr uint32_t kRayIntersectionOut = Tag(0x04);
constexpr uint32_t kPhysicParams = Tag(0x09);
constexpr uint32_t kContactPointInfo = Tag(0x0D);
constexpr uint32_t kMoveByAnimationParams = Tag(0x12);
constexpr uint32_t kArcCircleCollisionInput = Tag(0x14);
constexpr uint32_t kArcCircleCollisionOutput = Tag(0x18);

} // namespace PSPhysicRecord
