// The argument record of a button-mashable object and its two kinds of
// nested blocks (animation sets and reactions), with readers that check
// every field, array and element against the record they come from.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgBlockArray.h"

namespace ParamDescBlocks {

struct ButtonMashableArgs : BaseArgs {
    // Fields, as byte offsets from the record start.
    static constexpr uint32_t kInput = 12;
    static constexpr uint32_t kPressesRequired = 16;
    static constexpr uint32_t kWebRushBack = 20;
    static constexpr uint32_t kRestartCount = 24;
    static constexpr uint32_t kFinishEndActions = 28;
    static constexpr uint32_t kSuccessActions = 32;
    static constexpr uint32_t kFailureActions = 36;
    static constexpr uint32_t kFinishStartActions = 40;
    static constexpr uint32_t kStartActions = 44;
    static constexpr uint32_t kAnimSets = 48;
    static constexpr uint32_t kReactions = 52;
    static constexpr uint32_t kDodgeActions = 56;
    static constexpr uint32_t kHitActions = 60;
    static constexpr uint32_t kEventActionsA = 64;
    static constexpr uint32_t kPressActions = 68;
    static constexpr uint32_t kDodgeEndActions = 72;
    static constexpr uint32_t kPauseEventActions = 76;
    static constexpr uint32_t kEventActionsB = 80;
    static constexpr uint32_t kPauseAtEvent = 84;
    static constexpr uint32_t kCameraVariant = 88;

    // Animation set block.
    static constexpr uint32_t kSetHeroIdle = 12;
    static constexpr uint32_t kSetHeroMash = 16;
    static constexpr uint32_t kSetStartInMash = 20;
    static constexpr uint32_t kSetObjectMash = 24;
    static constexpr uint32_t kSetObjectIdle = 28;
    static constexpr uint32_t kSetFastestRate = 32;
    static constexpr uint32_t kSetSlowestRate = 36;
    static constexpr uint32_t kSetFastSpeed = 40;
    static constexpr uint32_t kSetSlowSpeed = 44;
    static constexpr uint32_t kSetAlignTime = 48;
    static constexpr uint32_t kSetHeroFinish = 52;
    static constexpr uint32_t kSetObjectFinish = 56;
    static constexpr uint32_t kSetHeroWait = 60;
    static constexpr uint32_t kSetObjectWait = 64;
    static constexpr uint32_t kSetExtraObjects = 68;
    static constexpr uint32_t kSetBlockSize = 72;

    // Extra object entry of a set.
    static constexpr uint32_t kExtraMash = 12;
    static constexpr uint32_t kExtraIdle = 16;
    static constexpr uint32_t kExtraFinish = 20;
    static constexpr uint32_t kExtraName = 24;
    static constexpr uint32_t kExtraSlot = 28;
    static constexpr uint32_t kExtraBlockSize = 32;

    // Reaction block.
    static constexpr uint32_t kReactionHeroDodge = 12;
    static constexpr uint32_t kReactionHeroHit = 16;
    static constexpr uint32_t kReactionDamage = 20;
    static constexpr uint32_t kReactionDodgeBlend = 24;
    static constexpr uint32_t kReactionHitBlend = 28;
    static constexpr uint32_t kReactionObjectDodge = 32;
    static constexpr uint32_t kReactionObjectHit = 36;
    static constexpr uint32_t kReactionHurtCue = 44;
    static constexpr uint32_t kReactionBlockSize = 48;

    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    uint32_t ReadWord(uint32_t offset) const { return ReadField<uint32_t>(offset, 0); }

    // Counts and elements of the nested arrays; an array outside the record
    // or with elements shorter than the fields read is empty.
    uint32_t GetAnimSetCount() const { return CountAt(*this, kAnimSets, kSetBlockSize); }
    const BaseArgs* GetAnimSet(uint32_t index) const { return ElementAt(*this, kAnimSets, index, kSetBlockSize); }
    uint32_t GetReactionCount() const { return CountAt(*this, kReactions, kReactionBlockSize); }
    const BaseArgs* GetReaction(uint32_t index) const
    {
        return ElementAt(*this, kReactions, index, kReactionBlockSize);
    }
    // The extra objects of a set found in this record.
    uint32_t GetExtraCount(const BaseArgs& set) const
    {
        return Contains(&set, kSetBlockSize) ? NestedCount(set, kSetExtraObjects) : 0;
    }
    const BaseArgs* GetExtra(const BaseArgs& set, uint32_t index) const
    {
        if (index >= GetExtraCount(set))
            return nullptr;
        return Array(set, kSetExtraObjects).Get(index);
    }

private:
    static const GLArgBlockArray<BaseArgs>& Array(const BaseArgs& block, uint32_t offset)
    {
        return GLArgBlockArray<BaseArgs>::At(block, offset);
    }
    static uint32_t CountAt(const BaseArgs& record, uint32_t offset, uint32_t minSize)
    {
        return Array(record, offset).GetCount(record, minSize);
    }
    static const BaseArgs* ElementAt(const BaseArgs& record, uint32_t offset, uint32_t index, uint32_t minSize)
    {
        return Array(record, offset).Get(record, index, minSize);
    }
    // A set's own array checked against the whole record.
    uint32_t NestedCount(const BaseArgs& set, uint32_t offset) const
    {
        return Array(set, offset).GetCount(*this, kExtraBlockSize);
    }
};

} // namespace ParamDescBlocks
