// The register of the level's active enemies: who is in combat, who may be
// targeted or attack, the hero's target lists and range queries, the combat
// start/end notices to the listener managers, and the hero's combat music.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct BaseArgs;
class AIBaseKnowledgeBank;

// One target offered to the hero's combat; this manager leaves the weight at
// the lowest float.
struct CombatTargettingData {
    GameObjHandle mhEnemy = kNoGameObjHandle;
    float mfWeight = 0.0f;
};

// A list handed over by pointer: capacity, count, items.
template <class T>
struct CombatTableList {
    uint32_t muiCapacity = 0;
    uint32_t muiCount = 0;
    T* mpItems = nullptr;
};

class CombatTableManager : public BaseLogic {
public:
    static constexpr uint32_t kMaxEnemies = 64;
    static constexpr uint32_t kListenerCount = 5;

    enum ListenerSlot_e : uint32_t {
        LISTENER_HERO = 0,
        LISTENER_COMBATSLOT = 1,
        LISTENER_TOKEN = 2,
        LISTENER_SQUAD = 3,
        LISTENER_ALERT = 4,
    };

    // Bits of an entry's state byte.
    static constexpr uint8_t kStateInCombat = 0x01;
    static constexpr uint8_t kStateTargetable = 0x02;
    static constexpr uint8_t kStateMayNotAttack = 0x04;
    static constexpr uint8_t kStateBitTargetable = 1;
    static constexpr uint8_t kFullMask = 0xFF;

    enum CombatTableTargetingFlag_e : uint8_t {
        TARGETINGFLAG_0 = 0,
        TARGETINGFLAG_1 = 1,
        TARGETINGFLAG_2 = 2,
        // Accepts every entry in a query; sets or clears the whole mask.
        TARGETINGFLAG_ALL = 3,
    };

    enum VantorMusicState_e : uint8_t {
        MUSIC_NONE = 0,
        MUSIC_CALM = 1,
        MUSIC_ALERTED = 2,
        MUSIC_FIGHT = 3,
        MUSIC_CLOSE = 4,
    };

    struct CombatTableInfo {
        AIBaseKnowledgeBank* mpBank = nullptr;
        GameObjHandle mhEnemy = kNoGameObjHandle;
        uint8_t muiState = 0;
        uint8_t muiMask = 0;
    };

    // Range query: enemies between the minimum and maximum range of the
    // centre, in combat always; at most limit + 1 are counted (limit <= 0:
    // no limit). The found count stays as given when the list fills up.
    struct CombatTableSpecialiseTargetting {
        const BXVector3* mpCentre = nullptr;
        float mfMaxRange = 0.0f;
        float mfMinRange = 0.0f;
        int32_t miLimit = 0;
        StaticArray<CombatTargettingData, kMaxEnemies>* mpResult = nullptr;
        uint32_t muiFound = 0;
    };

    // Targeting list request: the list to fill and the flag to match.
    struct TargetingData_MsgData {
        StaticArray<CombatTargettingData, kMaxEnemies>* mpList;
        uint8_t muiFlag;
    };

    // A state bit or a mask bit switched for one enemy; the sender fills
    // every field (on: 1 set, 0 clear).
    struct SetBit_MsgData {
        uint8_t muiBit;
        uint8_t mbOn;
        uint16_t muiPad;
        GameObjHandle mhEnemy;
    };

    struct Listener_MsgData {
        GameObjHandle mhListener;
        uint32_t muiSlot;
    };

    using BankList = CombatTableList<AIBaseKnowledgeBank*>;

    static constexpr uint32_t kMsgRegister = 0x4144C0BC;
    static constexpr uint32_t kMsgUnregister = 0xC45EFA1E;
    static constexpr uint32_t kMsgEnterCombat = 0x611E8570;
    static constexpr uint32_t kMsgLeaveCombat = 0x7E40386E;
    static constexpr uint32_t kMsgNotTargetable = 0x7409E1DA;
    static constexpr uint32_t kMsgTargetable = 0xDE63BC69;
    static constexpr uint32_t kMsgSetStateBit = 0x4041D980;      // SetBit_MsgData
    static constexpr uint32_t kMsgSetMaskBit = 0x8E59F906;       // SetBit_MsgData
    static constexpr uint32_t kMsgGetInCombatCount = 0xBE1F7CE7; // u32 out
    static constexpr uint32_t kMsgGetTargetingData = 0x51857D8A; // TargetingData_MsgData
    static constexpr uint32_t kMsgGetTargetInRange = 0x9A7BFC21; // CombatTableSpecialiseTargetting
    static constexpr uint32_t kMsgGetInCombatBanks = 0x257A0F78; // BankList
    static constexpr uint32_t kMsgGetAllBanks = 0x64D54C92;      // BankList
    static constexpr uint32_t kMsgClear = 0x48C942ED;
    static constexpr uint32_t kMsgAddListener = 0xF09BA544;    // Listener_MsgData
    static constexpr uint32_t kMsgRemoveListener = 0x25E3B5A3; // Listener_MsgData
    static constexpr uint32_t kMsgTargetReleased = 0x583A6C7E; // handle
    static constexpr uint32_t kMsgToTokenListener = 0xE12E5FC3;
    static constexpr uint32_t kMsgHeroWebRushAway = 0x111E5F52;
    static constexpr uint32_t kMsgToBankedEnemies = 0xCC2C4AD2;   // u32 message id
    static constexpr uint32_t kMsgToInCombatEnemies = 0xDFFAB1E1; // u32 message id
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;

    // Sent by this manager.
    static constexpr uint32_t kMsgAskBank = 0x2BF34848; // AIBaseKnowledgeBank* out
    static constexpr uint32_t kMsgDeactivateEnemy = 0x524C9DA5;
    static constexpr uint32_t kMsgNotifyCombatStarted = 0x2FD054BE;
    static constexpr uint32_t kMsgCombatOver = 0xD03789F6;
    static constexpr uint32_t kMsgTableEmptied = 0x53408FD9;
    static constexpr uint32_t kMsgHeroInCombat = 0x50A066C5;   // bool
    static constexpr uint32_t kMsgHeroAlerted = 0x1D099AB5;    // bool
    static constexpr uint32_t kMsgAskAlertRaised = 0xB371914C; // bool out
    static constexpr uint32_t kMsgUnregisterTarget = 0x59F5394D;
    static constexpr uint32_t kMsgTokenNotice = 0xFB4B3CD4;
    static constexpr uint32_t kMsgEnemyWebRushAway = 0xD01163FB;
    static constexpr uint32_t kMsgSquadWebRushAway = 0x202F0C68;

    static constexpr uint32_t kGroupLevelRespawn = 0x2000;

    // Action lists of the music states.
    static constexpr size_t kCalmContextListOffset = 12;
    static constexpr size_t kAlertedListOffset = 16;
    static constexpr size_t kFightListOffset = 20;
    static constexpr size_t kCloseListOffset = 24;
    static constexpr size_t kCalmListOffset = 28;

    // Squared distances of the music and of the targeting list.
    static constexpr float kfCloseSqDist = 9.0f;
    static constexpr float kfNearSqDist = 36.0f;
    static constexpr float kfCalmSqDist = 225.0f;
    static constexpr float kfFarSqDist = 400.0f;
    static constexpr float kfTargetingSqDist = 10000.0f;

    explicit CombatTableManager(const BaseArgs* args);
    ~CombatTableManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    // Withdraws the enemy from the web-shot targets, deactivates it (not
    // from a destructor) and removes it from the table.
    static void UnregisterEnemy(GameObjHandle enemy);

    static bool ProcessCanEnemyAttack();
    static void ProcessGetTargetingData(StaticArray<CombatTargettingData, kMaxEnemies>& list, uint8_t flag);
    static void ProcessGetTargetInRange(CombatTableSpecialiseTargetting& query, bool acceptInCombat = true);
    static uint32_t ProcessGetInCombatCount();
    static float GetSqrDistOfClosestEnemy();

    static inline StaticArray<CombatTableInfo, kMaxEnemies> smEnemiesArray;
    static inline GameObjHandle smhCombatTableManager = kNoGameObjHandle;

    uint8_t GetMusicState() const { return muiMusicState; }
    bool IsCombatRunning() const { return (muiCombatFlags & kCombatRunning) != 0; }

private:
    enum State_e : uint32_t {
        STATE_ACTIVE = 0,
        STATE_COUNT = 2,
    };
    static constexpr uint8_t kCombatRunning = 0x01;

    void UpdateMusic(float dt);
    void TriggerVantorMusicState(uint8_t state);
    void FireList(size_t offset) const;

    void Register(GameObjHandle enemy);
    void Unregister(GameObjHandle enemy);
    void EnterCombat(GameObjHandle enemy);
    void LeaveCombat(GameObjHandle enemy);
    void EndCombat(uint32_t notice, bool skipKilled);
    void SetHeroInCombat(bool on) const;
    // The slot's handle; -1 before initialisation.
    GameObjHandle Listener(uint32_t slot) const;
    void NotifyListeners(uint32_t id, bool skipKilled) const;
    void SendToEnemies(uint32_t id, bool inCombatOnly) const;
    void FillBanks(BankList& list, bool inCombatOnly) const;
    static CombatTableInfo* Find(GameObjHandle enemy);

    StaticArray<GameObjHandle, kListenerCount> mListeners;
    uint8_t muiCombatFlags = 0;
    uint8_t muiMusicState = MUSIC_NONE;
};

BaseObject* GLInstanciateCombatTableManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
