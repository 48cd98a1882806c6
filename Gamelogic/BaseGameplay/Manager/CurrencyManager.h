// Pays the hero's experience points (XP) and tech points (TP) for what the
// player does: defeated enemies, combos and counters of a fight, dungeon and
// city events, collectibles, photos, stealth takedowns and vigilante
// missions. Every event becomes a reward record in a queue; the rewards play
// one at a time, each showing its lines on the reward display and adding its
// amounts to the player data and to the current save slot. A second layer
// tracks the current fight and, when it ends, turns it into one combat
// reward. All amounts are fields of the manager's arguments.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Package/StringHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct BaseArgs;

class CurrencyManager : public BaseLogic {
public:
    // Layer 1 runs the reward states; layer 0 tracks the fight.
    enum State_e : uint32_t {
        STATE_REWARDIDLE = 0,
        STATE_REWARD = 1,
        STATE_COMBAT = 2,
        STATE_DUNGEON = 3,
        STATE_MAGAZINE = 4,
        STATE_TECH = 5,
        STATE_PHOTO = 6,
        STATE_CITY = 7,
        STATE_STEALTH = 8,
        STATE_VIGILANTE = 9,
        STATE_FIGHT = 10,
        STATE_COUNT = 11,
    };
    static constexpr uint32_t kLayerFight = 0;
    static constexpr uint32_t kLayerReward = 1;
    static constexpr uint32_t kLayerCount = 2;

    enum RewardKind_e : uint8_t {
        REWARD_NONE = 0,
        REWARD_PHOTO = 1,
        REWARD_COMBAT = 2,
        REWARD_DUNGEON = 3,
        REWARD_MAGAZINE = 4,
        REWARD_TECH = 5,
        REWARD_CITY = 6,
        REWARD_STEALTH = 7,
        REWARD_VIGILANTE = 8,
        REWARD_KIND_COUNT = 9,
    };

    static constexpr uint32_t kQueueCapacity = 10;
    // A combat reward shows up to six lines: kill XP, kill TP, combo, A, B, C.
    static constexpr uint32_t kDisplayCapacity = 6;
    static constexpr uint32_t kSummaryTextCount = 6;
    static constexpr uint32_t kTextUnits = 64;
    static constexpr uint32_t kMaxTextLength = 62;
    static constexpr uint32_t kMinComboHits = 5;

    // Messages the manager answers.
    static constexpr uint32_t kMsgEnemyDeath = 0x461C9F4B;    // EnemyDeathData
    static constexpr uint32_t kMsgCombo = 0x61C60416;         // u32 hits
    static constexpr uint32_t kMsgCounterA = 0x5224CA40;      // u32 n
    static constexpr uint32_t kMsgCounterB = 0xD6A7E516;      // u32 n
    static constexpr uint32_t kMsgCounterC = 0xF645F2D9;      // u32 n
    static constexpr uint32_t kMsgFightOver = 0xD27F3CE4;     // none
    static constexpr uint32_t kMsgCombatSummary = 0x4BDA13B2; // CombatSummary
    static constexpr uint32_t kMsgStealth = 0x25713E33;       // StealthTakedown_MsgData
    static constexpr uint32_t kMsgMagazine = 0xABE610BC;      // u8 kind
    static constexpr uint32_t kMsgTechPiece = 0x60F61F6D;     // any
    static constexpr uint32_t kMsgPhoto = 0xB3614B19;         // PhotoReward_MsgData
    static constexpr uint32_t kMsgTaskComplete = 0x33EF6B05;  // u32 reward id
    static constexpr uint32_t kMsgDungeon = 0xCD3A1080;       // DungeonReward_MsgData
    static constexpr uint32_t kMsgCity = 0x357B74C6;          // u32 reward id
    static constexpr uint32_t kMsgPostRespawn = 0xAC9C2961;
    // Action: {u32 XP, u32 text name hash} after the action's header.
    static constexpr uint32_t kActionCityReward = 0x1A09F470;
    static constexpr size_t kActionXPOffset = 12;
    static constexpr size_t kActionTextOffset = 16;

    // To the reward display: a formatted line.
    static constexpr uint32_t kMsgAddXP = 0xD95DEA3A; // AddXP_MsgData
    static constexpr uint32_t kMsgAddTP = 0xB6E2DF81; // AddXP_MsgData
    static constexpr uint32_t kRewardDisplayName = 0x112F91CF;

    static constexpr uint32_t kGroupPostRespawn = 0x8000;

    // Reward texts by name hash.
    static constexpr uint32_t kSummaryTexts[kSummaryTextCount] = {0xAEF023B1, 0x8405B29C, 0x6FC5D159,
                                                                  0x325122DF, 0xBEA84996, 0x09802541};
    static constexpr uint32_t kTextStealth = 0xB77EF5F3;
    static constexpr uint32_t kTextTechPiece = 0xEEB9E426;
    static constexpr uint32_t kTextPhotoExtra = 0x1CBF7B91;
    static constexpr uint32_t kTextVigilante = 0x49DE2480;

    struct EnemyDeathData {
        GameObjHandle mhEnemy;
        uint32_t muiType;
    };

    // The fight's totals as the fight-tracking layer sends them to the
    // reward layer; the texts go as -1 and are filled when it is queued.
    struct CombatSummary {
        uint32_t muiKillXP;
        uint32_t muiKillTP;
        uint32_t muiKills;
        uint32_t muiComboXP;
        uint32_t muiLargestCombo;
        uint32_t muiCounterA;
        uint32_t muiCountA;
        uint32_t muiCounterB;
        uint32_t muiCountB;
        uint32_t muiCounterC;
        uint32_t muiCountC;
        StringHandle mahTexts[kSummaryTextCount];
    };

    struct StealthTakedown_MsgData {
        uint32_t muiUnused0;
        uint32_t muiUnused1;
        uint32_t muiCount;
    };

    struct PhotoReward_MsgData {
        uint32_t muiUnused;
        uint32_t muiPhotoKind;
        uint32_t muiUnusedText;
        uint8_t mbExtra;
    };

    struct DungeonReward_MsgData {
        uint32_t muiRewardId;
        uint32_t muiUnused;
        uint32_t muiNoText;
    };

    // B16: the text goes as a pointer; the message is always sent at once.
    struct AddXP_MsgData {
        uint32_t muiValue;
        const char16_t* mpText;
        uint32_t muiLength;
    };

    // One queued reward: the kind and its payload.
    struct RewardRecord {
        struct Photo {
            uint32_t muiXP;
            uint32_t muiPhotoKind;
            StringHandle mhText;
            uint32_t mbExtra;
        };
        struct Award {
            uint32_t muiRewardId;
            uint32_t muiXP;
            StringHandle mhText;
        };
        struct Tech {
            uint32_t muiTP;
            StringHandle mhText;
        };
        struct Stealth {
            uint32_t muiXP;
            StringHandle mhText;
            uint32_t muiCount;
        };
        struct Vigilante {
            uint32_t muiXP;
            StringHandle mhText;
        };

        uint8_t muiKind = REWARD_NONE;
        union {
            Photo mPhoto;
            CombatSummary mCombat;
            Award mAward; // dungeon, magazine (id: the kind) and city
            Tech mTech;
            Stealth mStealth;
            Vigilante mVigilante;
        };

        RewardRecord() : mCombat{} {}
    };

    class DisplayItem;
    using TextFn = void (CurrencyManager::*)(const DisplayItem&);

    // One line of the reward on show.
    class DisplayItem {
    public:
        TextFn mpfnText = nullptr;
        uint32_t muiXP = 0;
        uint32_t muiTP = 0;
        uint32_t muiCount = 0;
        StringHandle mhText = 0;
    };

    explicit CurrencyManager(const BaseArgs* args);
    ~CurrencyManager() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // What the tests and the reward screens read.
    const StaticArray<RewardRecord, kQueueCapacity>& GetQueue() const { return mQueue; }
    const CombatSummary& GetFightTotals() const { return mFight; }
    const BXVector3& GetLastEnemyPos() const { return mvLastEnemyPos; }

    static inline GameObjHandle smhMyHandle = kNoGameObjHandle;
    static inline bool smbCombatOver = false;

private:
    uint32_t Field(uint32_t index) const;
    static StringHandle FindText(uint32_t name);

    // Queues a record of kinds 1 to 8; other kinds and a full queue drop it.
    void QueueReward(const RewardRecord& record);
    void QueueAward(RewardKind_e kind, uint32_t id, uint32_t xp, uint32_t textName);

    void RegisterEnemyDeathImp(const EnemyDeathData& data);
    void RegisterCombo(uint32_t hits);
    void TriggerDungeonRewardImp(uint32_t id);
    void TriggerCityGameplayRewardImp(uint32_t id);
    void QueueCombatReward(const CombatSummary& summary);
    void QueueMagazineReward(uint8_t kind);
    void QueuePhotoReward(const PhotoReward_MsgData& data);
    void QueueStealthReward(uint32_t count);
    void QueueTechReward();
    void PayVigilante();
    void ClearFight();

    // Layer 0.
    void EnterFight(uint32_t previous);
    void UpdateFight(float step);
    // Layer 1.
    void UpdateRewardIdle(float step);
    void EnterReward(uint32_t previous);
    void UpdateCombat(float step);
    void UpdateDungeon(float step);
    void UpdateMagazine(float step);
    void UpdateTech(float step);
    void UpdatePhoto(float step);
    void UpdateCity(float step);
    void UpdateStealth(float step);
    void UpdateVigilante(float step);

    void AddLine(TextFn text, uint32_t xp, uint32_t tp, uint32_t count, StringHandle handle);
    void UpdateReward();
    void SetXPText(const DisplayItem& item);
    void SetTPText(const DisplayItem& item);
    void SetXPAndCountText(const DisplayItem& item);
    void SetText(StringHandle text, uint32_t value, uint32_t count, bool isXP);

    GameObjHandle mhSelf = kNoGameObjHandle;
    StaticArray<RewardRecord, kQueueCapacity> mQueue;
    StaticArray<DisplayItem, kDisplayCapacity> mDisplay;
    const DisplayItem* mpCurrentLine = nullptr;
    // The reward on show, one block per kind.
    RewardRecord maPlaying[REWARD_KIND_COUNT];
    // The current fight's totals (texts unused).
    CombatSummary mFight{};
    BXVector3 mvLastEnemyPos;
};

BaseObject* GLInstanciateCurrencyManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
