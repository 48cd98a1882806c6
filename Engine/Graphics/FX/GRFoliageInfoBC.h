// A package's foliage set (chunk 24): one block of records holding the
// foliage objects of the first group, those of the second group and the
// instances, one after the other. First-group objects and instances take
// sphere clip entries (kinds 2 and 3) while the set is registered; the
// second group has none.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "Engine/Graphics/FX/GRFoliage.h"
#include "Engine/Graphics/FX/GRFoliageInstance.h"
#include "Engine/Graphics/GRDelayedDeletion.h"

class BUStream;
class LDChunk;

class GRFoliageInfoBC : public GRDelayedDeletion {
public:
    static constexpr int kNoSlot = -1;
    static constexpr GRClipObjType_e kObjectClipKind = GRClipObjType_e(2);
    static constexpr GRClipObjType_e kInstanceClipKind = GRClipObjType_e(3);
    enum Group_e : unsigned { kFirstGroup = 0, kSecondGroup = 1, kInstances = 2, kGroupCount = 3 };

    GRFoliageInfoBC() = default;
    ~GRFoliageInfoBC() override;

    // A header sub-chunk whose payload starts with the three counts, then a
    // sub-chunk of per-object sub-chunks for each non-empty object group,
    // then one sub-chunk of instances, passed over whole. Counts the chunk
    // cannot hold, or a group sub-chunk that does not hold its objects, are
    // refused: false, and the set stays empty.
    bool Load(LDChunk& chunk, BUStream& stream, unsigned int packageIndex);
    // Takes the clip entries of the first group and the instances, then
    // applies the set's mask to them.
    void Register();
    void Unregister();
    // Stored; applied to the entries while the set is registered.
    void SetRenderCamMask(unsigned int mask);

    unsigned int GetCount(Group_e group) const { return mauiCounts[group]; }
    GRFoliage* GetObject(Group_e group, unsigned int index) const;
    GRFoliageInstance* GetInstance(unsigned int index) const;
    unsigned int GetRenderCamMask() const { return muiRenderCamMask; }
    int GetSlot() const { return miSlot; }
    bool IsRegistered() const { return miSlot != kNoSlot; }
    void SetSlot(int slot) { miSlot = slot; }

private:
    // Every record has room for an object or an instance.
    static constexpr size_t kRecordAlign = std::max(alignof(GRFoliage), alignof(GRFoliageInstance));
    static constexpr size_t kRecordSize =
        (std::max(sizeof(GRFoliage), sizeof(GRFoliageInstance)) + kRecordAlign - 1) / kRecordAlign * kRecordAlign;

    bool Allocate(uint32_t firstCount, uint32_t secondCount, uint32_t instanceCount);
    bool LoadGroup(LDChunk& chunk, BUStream& stream, Group_e group, unsigned int packageIndex);
    void Clear();
    void ApplyMask(GRClippableSphere& clip);
    template <class F>
    void ForEachClip(F&& f);

    uint8_t* mpBlock = nullptr;
    uint8_t* mapGroups[kGroupCount] = {};
    unsigned int mauiCounts[kGroupCount] = {};
    int miSlot = kNoSlot;
    unsigned int muiRenderCamMask = 0;
    // Whether Register took the entries.
    bool mbEntries = false;
};
