// The combat record of one target: filled partly by the hero (distances,
// relative positions, state flags) and partly by the target itself when
// asked. Hero and enemies share this one struct; nothing addresses its
// fields by offset.
#pragma once

#include <cstdint>
#include <limits>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct BaseArgs;
namespace ParamDescBlocks {
struct CombatMoveArgs;
}

// The attack types a target refuses to play synchronised: none, all, or
// those its block lists (array at offset 12 unless the target names
// another; an entry 0 means all).
struct CombatSyncExclusions {
    enum Kind_e : uint8_t { kNone = 0, kAll = 1, kList = 2 };
    static constexpr uint32_t kDefaultListOffset = 12;

    Kind_e meKind = kNone;
    const BaseArgs* mpList = nullptr;
    uint32_t muiListOffset = kDefaultListOffset;
};

struct CombatHelperData {
    // Environment result while nothing was detected.
    static constexpr uint8_t kNoEnvironment = 4;

    // Targets to none, no environment, landing position unset (infinite),
    // no blocks, every other field 0.
    void Reset() { *this = CombatHelperData(); }

    GameObjHandle mhTarget = kNoGameObjHandle;
    // The partner target of a two-target web-rush move.
    GameObjHandle mhPartner = kNoGameObjHandle;
    // Squared distance between hero and target.
    float mfDistance = 0.0f;
    // Tested by a move's archetype flag rule.
    int8_t mcFlag = 0;
    // The target supplies its own web-grab move.
    uint8_t mbOwnWebGrab = 0;
    // The target allows only the restricted web attacks and stand-alone
    // attacks.
    uint8_t mbRestricted = 0;
    // The hero has no clearance to the target.
    uint8_t mbBlockedPath = 0;
    uint32_t muiHeroStateFlags = 0;
    uint32_t muiTargetStateFlags = 0;
    uint32_t muiArchetype = 0;
    // Where the target stands seen from the hero: 1 front, 2/3 sides,
    // 4 behind.
    uint32_t muiEnemyPosition = 0;
    // Where the hero stands seen from the target (bits 2/4/8/16/32).
    uint32_t muiHeroPositionBits = 0;
    // Set by the target when its surroundings matter.
    uint8_t mbEnvironmentCheck = 0;
    uint8_t mucEnvironment = kNoEnvironment;
    BXVector3 mLandingPosition =
        BXVector3(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::infinity());
    // A block whose array at offset 12 lists the attack types the target
    // blocks; null blocks nothing.
    const BaseArgs* mpBlockingList = nullptr;
    CombatSyncExclusions mSyncExclusions;
    const ParamDescBlocks::CombatMoveArgs* mpOwnWebGrabMove = nullptr;
};
