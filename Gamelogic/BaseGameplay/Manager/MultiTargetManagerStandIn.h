// Stand-in: the multi-target manager's list of targetable objects (the hero
// first) and its target records, until the manager lands. Tests and the
// code that registers targets fill the list.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct TargetInfo {
    static constexpr uint8_t kNoBone = 255;

    GameObjHandle mhObject = kNoGameObjHandle;
    uint8_t muiCentralBone = kNoBone;
};

class MultiTargetManagerStandIn {
public:
    static constexpr uint32_t kMaxTargets = 5;

    // The first registered target; -1 when none is.
    static GameObjHandle GetFirstTarget() { return mTargets.IsEmpty() ? kNoGameObjHandle : mTargets[0].mhObject; }

    // Fills info from the target's record; false (info untouched) when the
    // object is not registered.
    static bool GetTargetInfo(GameObjHandle target, TargetInfo& info)
    {
        for (const TargetInfo& entry : mTargets) {
            if (entry.mhObject == target) {
                info = entry;
                return true;
            }
        }
        return false;
    }

    static inline StaticArray<TargetInfo, kMaxTargets> mTargets;
};
