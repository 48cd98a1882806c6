// The web-rush ghost block a level object (or its geometry) carries: what
// kind of target the object is, where the hero lands on it and what he
// does there. Fields are read in place at fixed offsets; records that end
// early give the fields' fallbacks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgBlockArray.h"

namespace ParamDescBlocks {
struct PositionHelperArgs;
}

struct WebRushGhostParams : BaseArgs {
    static constexpr uint32_t kTypeId = 0xCB553C38;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;

    static constexpr size_t kAnimCueCRC = 0x0C;
    static constexpr size_t kLandType = 0x10;
    static constexpr size_t kOption14 = 0x14;
    static constexpr size_t kAskObject = 0x18;
    static constexpr size_t kAnchorBones = 0x1C;
    static constexpr size_t kBackTarget = 0x20;
    static constexpr size_t kMaterialCRC = 0x24;
    static constexpr size_t kPriority = 0x2C;
    static constexpr size_t kInteractMode = 0x30;
    static constexpr size_t kInteractNames = 0x34;
    static constexpr size_t kOption38 = 0x38;
    static constexpr size_t kGhostType = 0x48;
    static constexpr size_t kTransitionTarget = 0x4C;
    static constexpr size_t kAskPosition = 0x50;
    static constexpr size_t kUseMinDistance = 0x54;
    static constexpr size_t kUseMaxDistance = 0x58;
    static constexpr size_t kMinDistance = 0x5C;
    static constexpr size_t kMaxDistance = 0x60;
    static constexpr size_t kAskLinkedObject = 0x64;
    static constexpr size_t kStatic = 0x68;
    static constexpr size_t kMaxCentreDistance = 0x6C;
    static constexpr size_t kAllowIndoors = 0x70;
    static constexpr size_t kOption74 = 0x74;
    static constexpr size_t kOption78 = 0x78;
    static constexpr size_t kLinkedObjectCRC = 0x7C;
    static constexpr size_t kOption84 = 0x84;
    static constexpr size_t kUseBoundingSphere = 0x88;
    static constexpr size_t kTargetCRC = 0x8C;
    static constexpr size_t kPathPoints = 0x90;
    static constexpr size_t kOption94 = 0x94;
    static constexpr size_t kMarkerScale = 0x98;

    // The name element of the name arrays: {header, u32 name}.
    static constexpr size_t kNameElementField = BaseArgs::kHeaderSize;

    // The block when the record is one, else null.
    static const WebRushGhostParams* From(const BaseArgs* block)
    {
        return block != nullptr && block->muiTypeId == kTypeId ? static_cast<const WebRushGhostParams*>(block)
                                                               : nullptr;
    }

    uint32_t Word(size_t offset) const { return ReadField<uint32_t>(offset, 0); }
    bool Flag(size_t offset) const { return Word(offset) != 0; }
    float Float(size_t offset) const { return ReadField<float>(offset, 0.0f); }
    uint32_t Name(size_t offset) const { return ReadField<uint32_t>(offset, kNoName); }

    // Name arrays (anchor bones, interaction objects): the count of
    // elements lying inside the block and wide enough for the name; 0
    // otherwise.
    uint32_t NameCount(size_t offset) const;
    uint32_t NameAt(size_t offset, uint32_t index) const;

    // Path points, checked the same way.
    uint32_t PathPointCount() const;
    const ParamDescBlocks::PositionHelperArgs* PathPointAt(uint32_t index) const;

private:
    const GLArgBlockArray<BaseArgs>* ArrayAt(size_t offset) const;
    uint32_t CheckedCount(size_t offset, size_t elementSize) const;
};
