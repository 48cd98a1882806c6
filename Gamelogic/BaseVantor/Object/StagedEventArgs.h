// The argument record of a staged event and the layer blocks it lists,
// with readers that check every list, link and array against the record
// they come from: package data that points outside it reads as empty.
#pragma once

#include <cstdint>
#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgBlockArray.h"

namespace ParamDescBlocks {

struct StagedEventArgs : BaseArgs {
    // Fields, as byte offsets from the record start.
    static constexpr uint32_t kStagedLayers = 12;
    static constexpr uint32_t kStartActions = 20;
    static constexpr uint32_t kSuccessActions = 24;
    static constexpr uint32_t kFailureActions = 28;
    static constexpr uint32_t kCustomLayers = 32;
    static constexpr uint32_t kCameraVariant = 40;
    static constexpr uint32_t kAnimEventActions = 44;
    static constexpr uint32_t kGravityOff = 48;
    static constexpr uint32_t kUseCamera = 52;
    static constexpr uint32_t kNotifyFollow = 56;
    static constexpr uint32_t kCameraTransition = 60;
    static constexpr uint32_t kFieldsEnd = 64;

    // A block list: {u16, u16 count, u16 offset of the offset table, u16},
    // then one u16 per block, each block's offset from the list header.
    static constexpr uint32_t kListCount = 2;
    static constexpr uint32_t kListTable = 4;
    static constexpr uint32_t kListHeaderSize = 8;

    // Layer block types.
    static constexpr uint32_t kBlockBase = 0x2E88DB20;
    static constexpr uint32_t kBlockTransition = 0x14C07DB1;
    static constexpr uint32_t kBlockProgressiveMash = 0xAEBCE037;
    static constexpr uint32_t kBlockLoopMash = 0xEA9CC326;
    static constexpr uint32_t kBlockCustomTransition = 0xE967226B;
    static constexpr uint32_t kBlockDodge = 0x60416C56;

    // Base layer (the head of every layer that plays on the hero).
    static constexpr uint32_t kLayerCue = 12;
    static constexpr uint32_t kLayerFollow = 16;
    static constexpr uint32_t kLayerFollowPos = 20;
    static constexpr uint32_t kLayerStartActions = 24;
    static constexpr uint32_t kLayerEndActions = 28;
    static constexpr uint32_t kLayerPlayOnce = 32;
    static constexpr uint32_t kLayerBlendIn = 36;
    static constexpr uint32_t kLayerWebRushType = 40;
    static constexpr uint32_t kLayerFollowEventObject = 44;
    // Transition layer.
    static constexpr uint32_t kTransitionObjects = 48;
    static constexpr uint32_t kTransitionReturn = 52;
    static constexpr uint32_t kTransitionKeepProgress = 56;
    // Dodge layer: links to the two branches, then its event actions.
    static constexpr uint32_t kDodgeA = 12;
    static constexpr uint32_t kDodgeB = 16;
    static constexpr uint32_t kDodgeEventActions = 20;
    // Mash layers (both kinds).
    static constexpr uint32_t kMashIdleCue = 48;
    static constexpr uint32_t kMashInput = 52;
    static constexpr uint32_t kMashObjects = 56;
    static constexpr uint32_t kMashPressActions = 60;
    // Progressive mash.
    static constexpr uint32_t kProgressiveAdditiveCue = 64;
    static constexpr uint32_t kProgressiveSlowRate = 68;
    static constexpr uint32_t kProgressiveFastRate = 72;
    static constexpr uint32_t kProgressiveDecay = 76;
    static constexpr uint32_t kProgressiveSlowPush = 80;
    static constexpr uint32_t kProgressiveFastPush = 84;
    static constexpr uint32_t kProgressiveObjectsFollowAnim = 88;
    // Loop mash.
    static constexpr uint32_t kLoopFastestRate = 68;
    static constexpr uint32_t kLoopSlowestRate = 72;
    static constexpr uint32_t kLoopFastSpeed = 76;
    static constexpr uint32_t kLoopSlowSpeed = 80;
    static constexpr uint32_t kLoopPressesRequired = 84;
    static constexpr uint32_t kLoopResume = 88;
    // Animation-event action block: its action list.
    static constexpr uint32_t kEventBlockActions = 12;
    static constexpr uint32_t kEventBlockSize = 16;

    // An animated object of a layer (ObjAnimInfoArgs).
    static constexpr uint32_t kObjectName = 12;
    static constexpr uint32_t kObjectCue = 16;
    static constexpr uint32_t kObjectSlot = 20;
    static constexpr uint32_t kObjectAdditiveCue = 24;
    static constexpr uint32_t kObjectIdleCue = 28;
    static constexpr uint32_t kObjectMinSize = 24;
    static constexpr uint32_t kObjectMashForm = 0x620ABD45;

    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    uint32_t ReadWord(uint32_t offset) const { return ReadField<uint32_t>(offset, 0); }

    uint32_t GetStagedCount() const { return ListCount(kStagedLayers); }
    const BaseArgs* GetStagedLayer(uint32_t index) const { return ListBlock(kStagedLayers, index); }
    uint32_t GetCustomCount() const { return ListCount(kCustomLayers); }
    const BaseArgs* GetCustomLayer(uint32_t index) const { return ListBlock(kCustomLayers, index); }

    uint32_t GetAnimEventBlockCount() const
    {
        return GLArgBlockArray<BaseArgs>::At(*this, kAnimEventActions).GetCount(*this, kEventBlockSize);
    }
    const BaseArgs* GetAnimEventBlock(uint32_t index) const
    {
        return GLArgBlockArray<BaseArgs>::At(*this, kAnimEventActions).Get(*this, index, kEventBlockSize);
    }

    // The block a u16 self-relative link at field of block names; null when
    // it does not lie whole inside this record.
    const BaseArgs* LinkedBlock(const BaseArgs& block, uint32_t field) const
    {
        if (!Holds(&block) || !block.Covers(field, sizeof(uint16_t)))
            return nullptr;
        const auto* at = reinterpret_cast<const uint8_t*>(&block) + field;
        uint16_t offset = 0;
        std::memcpy(&offset, at, sizeof(offset));
        return Holds(at + offset) ? reinterpret_cast<const BaseArgs*>(at + offset) : nullptr;
    }

    // The animated objects listed at field of a layer block, checked
    // against this record.
    uint32_t GetObjectCount(const BaseArgs& block, uint32_t field) const
    {
        if (!Holds(&block) || !block.Covers(field, sizeof(GLArgBlockArray<BaseArgs>)))
            return 0;
        return GLArgBlockArray<BaseArgs>::At(block, field).GetCount(*this, kObjectMinSize);
    }
    const BaseArgs* GetObject(const BaseArgs& block, uint32_t field, uint32_t index) const
    {
        if (index >= GetObjectCount(block, field))
            return nullptr;
        return GLArgBlockArray<BaseArgs>::At(block, field).Get(index);
    }

    // True when a whole block (header and the size it claims) lies inside
    // this record on a 4-byte boundary.
    bool Holds(const void* at) const
    {
        if (reinterpret_cast<uintptr_t>(at) % sizeof(uint32_t) != 0 || !Contains(at, kHeaderSize))
            return false;
        uint32_t size = 0;
        std::memcpy(&size, at, sizeof(size));
        return size >= kHeaderSize && Contains(at, size);
    }

private:
    const uint8_t* ListHeader(uint32_t field) const
    {
        return Covers(field, kListHeaderSize) ? reinterpret_cast<const uint8_t*>(this) + field : nullptr;
    }
    static uint16_t ReadU16(const uint8_t* at)
    {
        uint16_t value = 0;
        std::memcpy(&value, at, sizeof(value));
        return value;
    }
    const BaseArgs* EntryOf(const uint8_t* header, uint32_t index) const
    {
        const uint8_t* table = header + ReadU16(header + kListTable);
        const uint8_t* block = header + ReadU16(table + size_t{index} * sizeof(uint16_t));
        return Holds(block) ? reinterpret_cast<const BaseArgs*>(block) : nullptr;
    }
    // A list whose table or any block lies outside the record is empty.
    uint32_t ListCount(uint32_t field) const
    {
        const uint8_t* header = ListHeader(field);
        if (header == nullptr)
            return 0;
        const uint32_t count = ReadU16(header + kListCount);
        if (count == 0 || !Contains(header + ReadU16(header + kListTable), size_t{count} * sizeof(uint16_t)))
            return 0;
        for (uint32_t i = 0; i < count; ++i) {
            if (EntryOf(header, i) == nullptr)
                return 0;
        }
        return count;
    }
    const BaseArgs* ListBlock(uint32_t field, uint32_t index) const
    {
        return index < ListCount(field) ? EntryOf(ListHeader(field), index) : nullptr;
    }
};

} // namespace ParamDescBlocks
