// Reads an enemy animation list (entries of an animation-cue name and a
// kind) for the movement modules: every entry of a kind other than 0 gives
// its cue, looked up by name, to the caller.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/Resources/ResourceHandle.h"

namespace EnemyNavigationAnims {

enum Kind_e : uint32_t {
    KIND_NONE = 0,
    KIND_FORWARD = 17,
    KIND_FINISHED = 47,
    KIND_JUMP_FIRST = 74,
    KIND_JUMP_LAST = 79,
    KIND_WALK = 92,
    KIND_START = 113,
    KIND_SIDE_NEGATIVE = 114,
    KIND_SIDE_POSITIVE = 116,
    KIND_TURN_FIRST = 119,
    KIND_TURN_SECOND = 120,
};

constexpr uint32_t kListOffset = 0x0C;
constexpr uint32_t kEntryName = 0x0C;
constexpr uint32_t kEntryKind = 0x10;
constexpr uint32_t kNoName = 0xFFFFFFFFu;

// fn(kind, cue) for the first count entries of the list (all of them for
// a count past its end).
template <class Fn>
void ForEach(const BaseArgs& list, unsigned int count, Fn fn)
{
    if (!list.Covers(kListOffset, sizeof(GLArgBlockArray<BaseArgs>)) || gpAPIResource == nullptr)
        return;
    const auto* entries =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(&list) + kListOffset);
    const unsigned int listed = entries->GetCount(list);
    const unsigned int n = count < listed ? count : listed;
    for (unsigned int i = 0; i < n; ++i) {
        const BaseArgs* entry = entries->Get(i);
        const uint32_t kind = entry != nullptr ? entry->ReadField<uint32_t>(kEntryKind, KIND_NONE) : KIND_NONE;
        if (kind == KIND_NONE)
            continue;
        fn(kind, gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE,
                                                    entry->ReadField<uint32_t>(kEntryName, kNoName)));
    }
}

} // namespace EnemyNavigationAnims
