// The hero's health: current and maximum health, regeneration after a pause
// without damage, a dizzy state some hits start, a short list of
// invincibility windows, and the health level (near death, weak, strong,
// normal) announced to the hero and to the health event manager.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct BaseArgs;

class HealthManager : public BaseLogic {
public:
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    static constexpr uint32_t kMsgInflictDamage = 0x040E0212; // InflictDamage_MsgData
    static constexpr uint32_t kMsgHeal = 0x9FBD931A;          // u32 amount
    static constexpr uint32_t kMsgRefill = 0xA05DE14A;
    static constexpr uint32_t kMsgSetActive = 0x1115F217;
    static constexpr uint32_t kMsgSetInactive = 0xF5349B92;
    static constexpr uint32_t kMsgResetRegenRatio = 0x04FA9DF8;
    static constexpr uint32_t kMsgSetRegenRatio = 0x3F5814A2;         // f32
    static constexpr uint32_t kMsgGetRegenRatio = 0x4BE6D8EE;         // f32 out
    static constexpr uint32_t kMsgGetHealth = 0x2E1EBE05;             // u32 out
    static constexpr uint32_t kMsgGetMaxHealth = 0x7DFECF4A;          // u32 out
    static constexpr uint32_t kMsgIsFull = 0x1188A914;                // bool out
    static constexpr uint32_t kMsgGetHealthLevel = 0x41FDA40C;        // u32 out
    static constexpr uint32_t kMsgGetWeakThreshold = 0x486414BA;      // f32 out
    static constexpr uint32_t kMsgGetNearDeathThreshold = 0x7E0E1772; // f32 out
    // Heals by the action's difficulty triple (at 12 of the action record).
    static constexpr uint32_t kActionDifficultyHeal = 0x9A885EA3;
    static constexpr uint32_t kActionRefill = 0xEC5C066E;
    static constexpr size_t kActionHealValuesOffset = 12;

    // To the hero: the level changed to 0, 1 or 2 (bool: the new level is
    // healthier), to 3 (no payload); no health left (no payload).
    static constexpr uint32_t kMsgHeroNearDeath = 0xA2BDF223;
    static constexpr uint32_t kMsgHeroWeak = 0xC69A0C80;
    static constexpr uint32_t kMsgHeroStrong = 0x761A1A34;
    static constexpr uint32_t kMsgHeroNormal = 0xCDACBCCB;
    static constexpr uint32_t kMsgHeroDied = 0xBB8630A2;
    // Questions to the hero: either blocking answer stops regeneration
    // (bool, false unless the hero says otherwise); its state flags (u32,
    // 0); whether a flagged state counts as moving (bool, true).
    static constexpr uint32_t kMsgHeroAskBlocksRegen = 0xEA53975C;
    static constexpr uint32_t kMsgHeroAskBlocksRegen2 = 0x6C67B59E;
    static constexpr uint32_t kMsgHeroAskStateFlags = 0x412CC4EC;
    static constexpr uint32_t kMsgHeroAskMovingInState = 0x3FC77326;
    static constexpr uint32_t kHeroStateMoving = 0x20;
    static constexpr uint32_t kHeroStateAsk = 0x80;

    // Group of the manager, and the level-respawn broadcast group.
    static constexpr uint32_t kGroupManager = 0x1;
    static constexpr uint32_t kGroupLevelRespawn = 0x2000;

    // Construction arguments.
    static constexpr size_t kMaxHealthOffset = 12;
    static constexpr size_t kRegenDelayOffset = 16;
    static constexpr size_t kRegenStillOffset = 20;
    static constexpr size_t kRegenMovingOffset = 24;
    static constexpr size_t kWeakThresholdOffset = 28;
    static constexpr size_t kStrongThresholdOffset = 32;
    static constexpr size_t kNearDeathThresholdOffset = 36;
    static constexpr size_t kDefaultRatioOffset = 40;

    // The level's dizzy settings: duration, start and end action lists.
    static constexpr uint32_t kDizzyBlock = 0xF9275BAF;
    static constexpr size_t kDizzyDurationOffset = 20;
    static constexpr size_t kDizzyStartListOffset = 24;
    static constexpr size_t kDizzyEndListOffset = 28;

    static constexpr uint32_t kMaxInvincibility = 4;

    enum HealthLevel_e : uint32_t {
        HEALTHLEVEL_NEARDEATH = 0,
        HEALTHLEVEL_WEAK = 1,
        HEALTHLEVEL_STRONG = 2,
        HEALTHLEVEL_NORMAL = 3,
        HEALTHLEVEL_NONE = 4,
    };

    struct InflictDamage_MsgData {
        uint32_t muiDamage;
        uint8_t mbDizzy;
    };

    explicit HealthManager(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // Opens a window: an entry with the same mask only ever lengthens; a
    // fifth distinct mask is dropped, and so is a window with mask 0 or no
    // time.
    static void AddInvincibility(const HitInvincibilityData& window);
    // True when the hit's kinds meet an open window.
    static bool CheckInvincibility(const HitInvincibilityData& hit);

    static inline uint32_t smuiCurrentHealth = 0;
    static inline uint32_t smuiMaxHealth = 0;
    static inline float smfRegenRatio = 1.0f;
    static inline bool smbDizzy = false;
    static inline GameObjHandle smhHealthManagerHandle = kNoGameObjHandle;
    static inline StaticArray<HitInvincibilityData, kMaxInvincibility> mInvincibility;

private:
    enum State_e : uint32_t {
        STATE_ACTIVE = 0,
        STATE_COUNT = 1,
    };

    void UpdateActive(float dt);
    void InitParams();
    void InflictDamage(const InflictDamage_MsgData& damage);
    void Heal(uint32_t amount);
    void Refill();
    void CheckRegen(float dt);
    bool IsHeroMoving() const;
    void CheckForEvent();
    void UpdateDizzy(float dt);
    void EndDizzy();
    void RunDizzyList(size_t offset) const;
    static void UpdateInvincibility(float dt);

    float ArgFloat(size_t offset) const;
    int32_t ArgInt(size_t offset) const;

    float mfRegenTimer = 0.0f;
    uint32_t muiHealthLevel = HEALTHLEVEL_NONE;
    float mfDizzyTimer = 0.0f;
    const BaseArgs* mpDizzyArgs = nullptr;
};

BaseObject* GLInstanciateHealthManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
