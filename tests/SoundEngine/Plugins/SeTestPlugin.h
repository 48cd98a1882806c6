// What plug-in tests give a plug-in: an allocator over the C heap that
// counts the blocks it holds, and a source context with a loop count and a
// playing id.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "SoundEngine/SeAudiolib/SePluginInterfaces.h"

class SeTestPluginAlloc : public SE::ISePluginMemAlloc {
public:
    static constexpr uint32_t kAlign = 16;

    void* Malloc(uint32_t size) override
    {
        if (mbRefuse)
            return nullptr;
        void* block = std::aligned_alloc(kAlign, (size + kAlign - 1) / kAlign * kAlign);
        if (block)
            ++mHeld;
        return block;
    }
    void Free(void* block) override
    {
        if (!block)
            return;
        --mHeld;
        std::free(block);
    }

    int32_t mHeld = 0;
    bool mbRefuse = false;
};

class SeTestSourceContext : public SE::ISeSourcePluginContext {
public:
    SeTestSourceContext(uint16_t loops, SePlayingID playingID) : mLoops(loops), mPlayingID(playingID) {}
    uint16_t GetNumLoops() const override { return mLoops; }
    SePlayingID GetPlayingID() const override { return mPlayingID; }

    uint16_t mLoops;
    SePlayingID mPlayingID;
};
