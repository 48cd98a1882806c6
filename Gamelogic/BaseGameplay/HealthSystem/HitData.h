// The record of one hit, carried by the hit message: what the attacker
// fills and the victim reads. Plain data, copied by value.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXVector3.h"

// Invincibility the victim gains when the hit lands; mask 0 grants none.
struct HitInvincibilityData {
    uint32_t mask = 0;
    float duration = 0.0f;
};

struct HitData {
    static constexpr uint32_t kMsgHit = 0xCC7564CB;
    // The group-mask bit of the objects that take hits.
    static constexpr uint32_t kGroupCanBeHit = 0x20;
    static constexpr uint32_t kFlagOriginValid = 0x1;
    static constexpr uint32_t kFlagDirectionValid = 0x2;
    static constexpr uint32_t kFlagDamageSurface = 0x4000;
    static constexpr uint32_t kFlagOutOfCombat = 0x10000;
    static constexpr uint32_t kFlagStrong = 0x20000;
    static constexpr uint32_t kFlagHitsSpecialState = 0x80000;
    static constexpr uint32_t kFlagIgnoreHeroState = 0x20000000;

    uint32_t type = 0;
    uint32_t element = 0;
    // The hit level (stun duration, ...).
    uint32_t setting1 = 1;
    // The hit scale (knock-back distance, ...).
    float setting2 = 1.0f;
    bool setting3 = false;
    int32_t damage = 0;
    // A small attacker code; hazards put their damage-over-time effect here.
    uint32_t code = 0;
    uint32_t flags = 0;
    GameObjHandle attacker = kNoGameObjHandle;
    GameObjHandle source = kNoGameObjHandle;
    BXVector3 origin;
    BXVector3 direction;
    HitInvincibilityData invincibility;

    // Posts the hit to the victim for the current flush point, only when the
    // victim belongs to the group of objects that can be hit. True when sent.
    static bool PostHit(GameObjHandle victim, const HitData& hit);
};

// The record crosses messages as bytes: it must stay free of pointers.
static_assert(sizeof(HitData) == 72, "HitData is copied as a 72-byte message payload");
