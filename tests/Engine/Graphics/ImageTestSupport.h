// Shared by the image tests: a logic manager whose posted messages a test
// reads under the manager's own lock, a time-bounded wait for another
// thread, and tiled RGBA pictures.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include <sched.h>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GameLogic/GLFakeEngine.h"
#include "gpu/tiling.h"

struct PostedRecord {
    GameObjHandle target;
    uint32_t id;
    std::vector<uint8_t> payload;
};

class CapturingLogicMgr : public GLFakeLogicMgr {
public:
    // Every message waiting in the flush lists, in the order of each list.
    std::vector<PostedRecord> Posted()
    {
        BUScopedLock lock(mMessageLock);
        std::vector<PostedRecord> out;
        for (const GLPostedMessageList& list : mPhaseLists)
            for (const GLPostedMessage* m = list.GetHead(); m != nullptr; m = m->mpNext) {
                const auto* bytes = static_cast<const uint8_t*>(m->mpPayload);
                out.push_back({m->mhTarget, m->muiId, std::vector<uint8_t>(bytes, bytes + m->muiLength)});
            }
        return out;
    }
    void ClearPosted()
    {
        BUScopedLock lock(mMessageLock);
        for (GLPostedMessageList& list : mPhaseLists)
            Discard(list);
    }
    // The ids of the posted messages, in order.
    std::vector<uint32_t> PostedIds()
    {
        std::vector<uint32_t> ids;
        for (const PostedRecord& record : Posted())
            ids.push_back(record.id);
        return ids;
    }
};

// Yields until the condition holds or a minute has passed; false then.
template <typename Condition>
bool WaitUntil(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        sched_yield();
    }
    return true;
}

// A width x height RGBA picture in the GPU's tiled order, one colour.
inline void FillTiled(void* pixels, uint32_t width, uint32_t height, const uint8_t (&rgba)[4])
{
    auto* bytes = static_cast<uint8_t*>(pixels);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            std::memcpy(bytes + gpu::TiledOffset(x, y, width * gpu::kTileSide * 4, 4), rgba, 4);
}
