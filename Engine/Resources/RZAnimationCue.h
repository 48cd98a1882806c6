// An animation cue (type 23): a weighted list of alternative animations (a
// skeletal animation, a tree or a procedural animation), one of which is
// picked, by index or at random, each time the cue plays.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Resources/RZResource.h"

class RZAnimationCue : public RZResource {
    BU_DECLARE_POOL(RZAnimationCue, 16)

public:
    static constexpr unsigned int kEntryFileSize = 16;
    // Entry kinds.
    static constexpr uint32_t kKindSkeletal = 1;
    static constexpr uint32_t kKindTree = 2;
    static constexpr uint32_t kKindProcedural = 3;
    // Entry flags: the entry is passed over when it is the animation to avoid.
    static constexpr uint32_t kFlagNotTwice = 0x1;
    static constexpr unsigned int kDraws = 100;
    static constexpr float kDrawStep = 0.01f;
    static constexpr unsigned int kNoIndex = 0xFFFFFFFFu;

    struct Entry {
        uint32_t muiNameCRC;
        uint32_t muiKind;
        float mfWeight;
        uint32_t muiFlags;
    };

    explicit RZAnimationCue(unsigned int nameCRC) : RZResource(CM_RESOURCE_ANIMATION_CUE, nameCRC, false) {}
    ~RZAnimationCue() override;

    // u32 count, then the entries; a count the payload does not hold, or
    // a short read, leaves the cue empty.
    void Load(LDChunk& chunk, BUStream& stream) override;
    void Unload() override;
    void ResolveCRC(unsigned int package) override;
    void UnresolveCRC() override;
    bool IsSpecificSubResourcesLoaded(bool deep) override;
    void RequestSpecificSubResourcesLoad(RZResDiscardablePriority_e priority) override;
    void RequestSpecificSubResourcesUnload() override;

    // The first entry whose animation has the handle, or -1.
    int AnimationGetIndex(ResourceHandle handle) const;
    // min(count, max) handles, -1 for an entry not resolved; returns that number.
    unsigned int AnimationGetHandles(unsigned int max, ResourceHandle* out) const;
    // The entry at index when it is resolved, else a weighted draw that
    // passes over the animation to avoid; -1 when nothing can be picked.
    ResourceHandle AnimationGetRandom(unsigned int index, unsigned int avoid) const;

    uint32_t GetCount() const { return muiCount; }
    const Entry* GetEntries() const { return mpEntries; }
    RZResource* GetResolved(uint32_t i) const { return i < muiCount ? mapResolved[i] : nullptr; }

private:
    bool Resize(uint32_t count);
    void ReleaseResolved();
    void FreeBlock();
    bool IsAvoided(const Entry& entry, unsigned int avoid) const;
    ResourceHandle HandleOf(uint32_t i) const;
    static unsigned int TypeOfKind(uint32_t kind);

    Entry mInlineEntry{};
    RZResource* mpInlineResolved = nullptr;
    Entry* mpEntries = nullptr;
    RZResource** mapResolved = nullptr;
    uint32_t muiCount = 0;
};
