/*
 * Searches the properties that lie in memory directly behind a context.
 */
#include "Gamelogic/Common/Base/ActionContext.h"

#include <cstring>

namespace {

constexpr uint32_t kPropertyHeaderSize = 8;

uint64_t RoundUp4(uint32_t size)
{
    // Rounds 5 up to 8 and leaves 8 alone; 64 bits keep sizes near the 32-bit limit from wrapping
    // to 0.
    return (uint64_t{size} + 3u) & ~uint64_t{3};
}

} // namespace

ActionContext::ActionContext(GameObjHandle sender, uint32_t saved) : mhSender(sender), muiSavedSize(saved) {}

// The walk stays inside the property size: a property whose length runs
// past it ends the walk.
const void* ActionContext::FindProperty(uint32_t id, uint32_t size) const
{
    const uint8_t* properties = reinterpret_cast<const uint8_t*>(this + 1);
    const uint64_t end = muiPropertySize;
    uint64_t at = 0;
    while (at + kPropertyHeaderSize <= end) {
        uint32_t header[2];
        std::memcpy(header, properties + at, sizeof(header));
        const uint64_t dataAt = at + kPropertyHeaderSize;
        // The loop condition guarantees dataAt <= end, so this subtraction cannot underflow.
        if (header[1] > end - dataAt)
            return nullptr;
        // The first match decides, even if its length is wrong.
        if (header[0] == id)
            return header[1] == RoundUp4(size) ? properties + dataAt : nullptr;
        at = dataAt + RoundUp4(header[1]);
    }
    return nullptr;
}
