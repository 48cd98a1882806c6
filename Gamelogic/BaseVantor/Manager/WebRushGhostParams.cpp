/*
 * Reads the arrays inside a ghost block in place, without copying. Names and path points share one
 * check, which turns an absent or too narrow array into a count of 0. The element getters compare
 * their index with that count before they touch the array, so callers may pass any index.
 */
#include "Gamelogic/BaseVantor/Manager/WebRushGhostParams.h"

#include "Gamelogic/Common/Helper/PositionHelperArgs.h"

namespace {

// A path point element holds the whole position record.
constexpr size_t kPathPointSize = sizeof(ParamDescBlocks::PositionHelperArgs);
constexpr size_t kNameElementSize = WebRushGhostParams::kNameElementField + sizeof(uint32_t);

} // namespace

const GLArgBlockArray<BaseArgs>* WebRushGhostParams::ArrayAt(size_t offset) const
{
    // A record that ends before this array field gives null, so no pointer past its end is formed.
    if (!Covers(offset, sizeof(GLArgBlockArray<BaseArgs>)))
        return nullptr;
    return reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(this) + offset);
}

// The stride is the first element's size: it must cover the fields read,
// and every element must lie inside the block.
uint32_t WebRushGhostParams::CheckedCount(size_t offset, size_t elementSize) const
{
    const GLArgBlockArray<BaseArgs>* array = ArrayAt(offset);
    if (array == nullptr)
        return 0;
    const uint32_t count = array->GetCount(*this);
    // The zero test comes first because an empty array has no element 0 whose size could be read.
    if (count == 0 || array->Get(0)->muiSize < elementSize)
        return 0;
    return count;
}

uint32_t WebRushGhostParams::NameCount(size_t offset) const
{
    return CheckedCount(offset, kNameElementSize);
}

uint32_t WebRushGhostParams::NameAt(size_t offset, uint32_t index) const
{
    // A count of 0 rejects every index, so ArrayAt cannot be null below. With 3 names, index 3
    // gives kNoName.
    if (index >= NameCount(offset))
        return kNoName;
    return ArrayAt(offset)->Get(index)->ReadField<uint32_t>(kNameElementField, kNoName);
}

uint32_t WebRushGhostParams::PathPointCount() const
{
    return CheckedCount(kPathPoints, kPathPointSize);
}

const ParamDescBlocks::PositionHelperArgs* WebRushGhostParams::PathPointAt(uint32_t index) const
{
    if (index >= PathPointCount())
        return nullptr;
    return static_cast<const ParamDescBlocks::PositionHelperArgs*>(ArrayAt(kPathPoints)->Get(index));
}
