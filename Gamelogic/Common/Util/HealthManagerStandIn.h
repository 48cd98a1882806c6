// Stand-in: the hero's health manager as the hero's modules use it (its
// handle, the current and maximum health, the invincibility entries), until
// the health system lands. The handle takes "InflictDamage".
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"

class HealthManagerStandIn {
public:
    static constexpr uint32_t kMsgInflictDamage = 0x040E0212;
    static constexpr uint32_t kDefaultHealth = 100;

    // Payload of kMsgInflictDamage.
    struct InflictDamage_MsgData {
        uint32_t muiDamage;
        uint8_t mucFirst;
        uint8_t mucSecond;
    };

    static inline GameObjHandle smhHealthManagerHandle = kNoGameObjHandle;
    static inline uint32_t smuiCurrentHealth = kDefaultHealth;
    static inline uint32_t smuiMaxHealth = kDefaultHealth;
    // The invincibility kinds granted so far; entries never run out here.
    static inline uint32_t smuiInvincibilityMask = 0;

    // True while a granted entry covers the hit's kinds.
    static bool CheckInvincibility(const HitInvincibilityData& entry)
    {
        return (entry.mask & smuiInvincibilityMask) != 0;
    }
    static void AddInvincibility(const HitInvincibilityData& entry)
    {
        if (entry.mask != 0 && entry.duration > 0.0f)
            smuiInvincibilityMask |= entry.mask;
    }
    static void Reset()
    {
        smhHealthManagerHandle = kNoGameObjHandle;
        smuiCurrentHealth = kDefaultHealth;
        smuiMaxHealth = kDefaultHealth;
        smuiInvincibilityMask = 0;
    }
};
