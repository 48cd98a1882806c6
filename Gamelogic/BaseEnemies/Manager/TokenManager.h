// Limits how many enemies attack the hero at once: one melee token and one
// range token. Attack modules list their enemy as a candidate while they
// are active; a free token goes, after a delay, to the candidate most
// visible and central on screen (melee) or to a random one (range), when it
// has a clear line to the hero through the crowd and agrees to take it.
// The manager also orders attacks on targets other than the hero, passes
// the stun-grenade permission round the fighting enemies, and can be
// suspended by script. Main thread only.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct BaseArgs;
class EnemyKnowledgeBank;
class EnemyCombatKnowledgeBank;

class TokenManager : public BaseLogic {
public:
    static constexpr uint32_t kMaxCandidates = 64;
    static constexpr uint32_t kRangeSlotCount = 1;
    static constexpr uint32_t kMaxTargets = 25;
    static constexpr uint32_t kMaxAttackers = 12;
    static constexpr uint32_t kMaxCombatMembers = 15;
    static constexpr uint32_t kKindRange = 1;

    static constexpr uint32_t kMsgRegister = 0x56EE8E0E;       // RegisterInfo
    static constexpr uint32_t kMsgUnregister = 0xBC80B65B;     // RegisterInfo
    static constexpr uint32_t kMsgMeleeTokenBack = 0x08D23D6A; // enemy handle
    static constexpr uint32_t kMsgRangeTokenBack = 0x4C1AF838; // enemy handle
    static constexpr uint32_t kMsgForceMeleeTokenBack = 0xB5210086;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    static constexpr uint32_t kMsgRevalidateRange = 0x3327A066;    // enemy handle
    static constexpr uint32_t kMsgForceMeleeToken = 0x5A65E3AD;    // EnemyKnowledgeBank*
    static constexpr uint32_t kMsgAddCombatMember = 0x25BC836C;    // EnemyCombatKnowledgeBank*
    static constexpr uint32_t kMsgRemoveCombatMember = 0xE2BF320A; // EnemyCombatKnowledgeBank*
    static constexpr uint32_t kMsgAddTarget = 0x70039E52;          // AttackTarget_MsgData
    static constexpr uint32_t kMsgAddAttacker = 0x7111C7A8;        // Attacker_MsgData
    static constexpr uint32_t kMsgRemoveAttacker = 0xF4F9D68B;     // Attacker_MsgData
    static constexpr uint32_t kMsgUnregisterTarget = 0x59F5394D;   // target handle
    static constexpr uint32_t kMsgEnable = 0x3A11691D;             // u8
    static constexpr uint32_t kMsgSuspend = 0xAE930356;            // f32 seconds
    static constexpr uint32_t kMsgTableNotice = 0xFB4B3CD4;

    // Sent to enemies.
    static constexpr uint32_t kMsgOfferMeleeToken = 0x0B7CAFA4; // u8 answer
    static constexpr uint32_t kMsgOfferRangeToken = 0xB77A5F0A; // u8 answer
    static constexpr uint32_t kMsgAttackTarget = 0x4DBB45BA;
    static constexpr uint32_t kMsgMeleeTokenTaken = 0xA8B3EBEB;
    static constexpr uint32_t kMsgMeleeTokenForced = 0xDE519CB0;

    static constexpr uint32_t kGroupLevelRespawn = 0x2000;

    // Level data.
    static constexpr size_t kArgTokenDelay = 12;
    static constexpr size_t kArgExtraDelay = 16;
    static constexpr size_t kArgConeDegrees = 20;
    static constexpr size_t kArgViewMargin = 24;
    static constexpr size_t kArgRangeWidthFactor = 32;
    static constexpr size_t kArgMeleeWidthFactor = 36;
    static constexpr size_t kArgGrantsBeforeClear = 40;

    struct EnemyTokenData {
        EnemyKnowledgeBank* mpBank = nullptr;
        uint8_t mbHadToken = 0;
        float mfScreenX = 0.0f;
        float mfScreenY = 0.0f;
        // Below 0: behind the camera.
        float mfScreenDepth = 0.0f;
    };

    struct RegisterInfo {
        EnemyKnowledgeBank* mpBank;
        uint32_t muiKind;
    };

    struct RangeTokenSlot {
        GameObjHandle mhHolder;
        float mfTimer;
    };

    struct AttackTarget {
        GameObjHandle mhTarget = kNoGameObjHandle;
        uint32_t muiAttackersPerPeriod = 0;
        float mfPeriod = 0.0f;
        float mfTimer = 0.0f;
        StaticArray<GameObjHandle, kMaxAttackers> mAttackers;
    };

    struct AttackTarget_MsgData {
        GameObjHandle mhTarget;
        uint32_t muiAttackersPerPeriod;
        float mfPeriod;
    };

    struct Attacker_MsgData {
        GameObjHandle mhAttacker;
        GameObjHandle mhTarget;
    };

    using BankList = CombatTableManager::BankList;

    explicit TokenManager(const BaseArgs* args);
    ~TokenManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    // True when a should be offered the melee token before b.
    static bool CompareEnemyPriority(const EnemyTokenData& a, const EnemyTokenData& b);
    // True when no other enemy of banks stands in the corridor from p to
    // the hero (or, with checkCone, faces the hero from inside the circle
    // through both).
    bool ValidatePath(const BXVector3& p, const EnemyKnowledgeBank& bank, const BankList& banks, float widthFactor,
                      bool allowHighHero, bool checkCone) const;

    const StaticArray<EnemyTokenData, kMaxCandidates>& GetMeleeCandidates() const { return maMelee; }
    const StaticArray<EnemyTokenData, kMaxCandidates>& GetRangeCandidates() const { return maRange; }
    const StaticArray<RangeTokenSlot, kRangeSlotCount>& GetRangeSlots() const { return maRangeSlots; }
    const StaticArray<AttackTarget, kMaxTargets>& GetTargets() const { return maTargets; }
    const StaticArray<EnemyCombatKnowledgeBank*, kMaxCombatMembers>& GetCombatMembers() const { return maMembers; }
    GameObjHandle GetMeleeHolder() const { return mhMeleeHolder; }
    float GetMeleeTimer() const { return mfMeleeTimer; }
    uint32_t GetGrantCount() const { return muiGrantCount; }
    bool AreTokensEnabled() const { return mbEnabled != 0; }

    static inline GameObjHandle smhTokenManager = kNoGameObjHandle;

private:
    enum State_e : uint32_t {
        STATE_ACTIVE = 1,
        STATE_COUNT = 2,
    };

    float TokenDelay() const;
    float ExtraDelay() const;
    float ArgFloat(size_t offset) const;
    // Minus a random part of the extra delay: the wait before a token
    // given back is offered again.
    float GiveBackTimer() const;
    void FillCombatBanks(BankList& banks, AIBaseKnowledgeBank** storage) const;

    void UpdateActive(float dt);
    void UpdateTargets(float dt);
    void UpdateStunGrenade(float dt);
    void UpdateRangeSlot(RangeTokenSlot& slot, float dt, const BankList& banks);
    void GiveMeleeToken(const BankList& banks);
    void AddCandidate(const RegisterInfo& info);
    void ProcessUnregister(const RegisterInfo& info);
    void GiveBackRange(GameObjHandle enemy);
    void RevalidateRange(GameObjHandle enemy);
    void ForceMeleeToken(EnemyKnowledgeBank& bank);
    void RemoveCombatMember(EnemyCombatKnowledgeBank* member);
    AttackTarget* FindTarget(GameObjHandle target);

    StaticArray<EnemyTokenData, kMaxCandidates> maMelee;
    StaticArray<EnemyTokenData, kMaxCandidates> maRange;
    StaticArray<RangeTokenSlot, kRangeSlotCount> maRangeSlots;
    StaticArray<AttackTarget, kMaxTargets> maTargets;
    StaticArray<EnemyCombatKnowledgeBank*, kMaxCombatMembers> maMembers;
    float mfMeleeTimer = 0.0f;
    float mfStunGrenadeClock = 0.0f;
    EnemyCombatKnowledgeBank* mpStunGrenadeHolder = nullptr;
    GameObjHandle mhMeleeHolder = kNoGameObjHandle;
    uint32_t muiGrantCount = 0;
    uint8_t mbEnabled = 1;
    float mfSuspension = 0.0f;
    float mfConeCos = 1.0f;
    GameObjHandle mhMyHandle = kNoGameObjHandle;
};

BaseObject* GLInstanciateTokenManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
