// Run-time decals: groups of decal slots, one texture each, created by game
// code; each instance is projected onto the environment once and reuses
// the least noticeable slot when its group is full. Instance ids are the
// slot in the low 16 bits and the slot's generation in the high 16 bits,
// so an id stops working once its slot is reused. Main thread only.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Graphics/FX/GRDecal.h"

class RZTexture;

class GRDecalsMgrBC {
public:
    static constexpr unsigned kNoId = 0xFFFFFFFFu;
    static constexpr unsigned kFirstGroupId = 1;
    static constexpr unsigned kSlotBits = 16;
    static constexpr unsigned kSlotMask = 0xFFFF;
    // The most vertices one placement keeps.
    static constexpr unsigned kMaxProjectedVertices = 2048;
    // Every material takes decals.
    static constexpr unsigned kAllMaterials = 0xFFFFFFFFu;

    struct Group {
        unsigned muiId = 0;
        RZTexture* mpTexture = nullptr;
        float mfFadeStart = 0.0f;
        float mfFadeEnd = 0.0f;
        uint8_t mucMode = 0;
        float mfOpacity = 1.0f;
        GRDecal* mpSlots = nullptr;
        uint16_t musUsed = 0;
        uint16_t musCapacity = 0;
        Group* mpNext = nullptr;
    };

    GRDecalsMgrBC() = default;
    ~GRDecalsMgrBC();
    GRDecalsMgrBC(const GRDecalsMgrBC&) = delete;
    GRDecalsMgrBC& operator=(const GRDecalsMgrBC&) = delete;

    // A group of capacity empty slots drawn with the texture (held, its
    // discardable data acquired, for the group's life); its id, or kNoId
    // without memory.
    unsigned CreateGroup(RZTexture* texture, unsigned short capacity, float fadeStart, float fadeEnd, bool mode);
    // Unknown ids are ignored.
    void DestroyGroup(unsigned id);
    void DestroyInstance(unsigned group, unsigned instance);
    void SetGroupOpacity(unsigned group, float opacity);
    void SetInstanceOpacity(unsigned group, unsigned instance, float opacity);

    const Group* GetFirstGroup() const { return mpFirstGroup; }
    Group* FindGroup(unsigned id) const;
    // The slot of a live instance id; null for a stale or unknown one.
    GRDecal* FindInstance(unsigned group, unsigned instance) const;

protected:
    // Projects from -> to and keeps the triangles in the group's next slot;
    // the instance id, or kNoId.
    unsigned CreateInstanceInternal(unsigned group, const BUVector3& from, const BUVector3& to, const BUVector3& up,
                                    float size);
    // The unseen slot farthest from the active cameras; when every slot is
    // seen, the first of the lowest generation; -1 without slots.
    int GetBestSlotForDecal(const Group& group) const;

    Group* mpFirstGroup = nullptr;
    Group* mpLastGroup = nullptr;
    unsigned muiNextId = kFirstGroupId;

private:
    static void FreeGroup(Group* group);
};
