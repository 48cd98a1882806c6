// A level object that creates enemies at run time by copying template
// enemies placed in the level. Scripts ask it for a number of enemies; it
// picks spawn points (weighted, farthest from or nearest to the hero, or
// spread, preferring points the player cannot see), queues one request per
// enemy and creates one enemy per frame, each with its position, an
// optional walk-in destination, the spawn point's parameters and a target
// (a share of them aim at a designated object). In continuous mode it keeps
// a squad topped up. It follows its spawned enemies, fires an action list
// when one dies and tells a death listener.
#pragma once

#include <cfloat>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/StaticArray.h"

class EnemiesSpawner : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_SPAWN = 0,
        STATE_CONTINUOUS = 1,
        STATE_COUNT = 2,
    };
    enum Mode_e : uint32_t {
        MODE_WEIGHTED = 0,
        MODE_FARTHEST = 1,
        MODE_NEAREST = 2,
        MODE_SPREAD = 3,
    };

    static constexpr uint32_t kObjectGroup = 49;
    static constexpr uint32_t kQueueSize = 32;
    static constexpr uint32_t kMaxSpawned = 32;
    static constexpr uint32_t kMaxSpawnPoints = 64;
    static constexpr uint32_t kMaxTemplates = 16;
    static constexpr uint32_t kMaxLinkedPoints = 16;
    static constexpr uint32_t kNoPoint = 0xFFFFFFFFu;
    static constexpr uint32_t kNoSphere = 0xFFFFFFFFu;

    // Actions.
    static constexpr uint32_t kActionSpawn = 0xFE24F34F;
    static constexpr uint32_t kActionStart = 0x0F8D15E3;
    static constexpr uint32_t kActionStop = 0x3921E489;
    static constexpr uint32_t kActionSetTarget = 0x8AF60A12;
    static constexpr uint32_t kActionSetPercentage = 0x0546E740;
    static constexpr uint32_t kActionToSpawned = 0xBE5E8134;
    // Messages.
    static constexpr uint32_t kMsgSpawn = 0xC9F96813;
    static constexpr uint32_t kMsgSpawnOne = 0x3340BDF1;
    static constexpr uint32_t kMsgEnemyDied = 0xB206D01B;
    static constexpr uint32_t kMsgEnemyGone = 0x5FE7BEA4;
    static constexpr uint32_t kMsgLeftSquad = 0x26F656C1;
    static constexpr uint32_t kMsgSetDeathListener = 0x82231426;
    // Sent to templates and spawned enemies.
    static constexpr uint32_t kMsgNoModelVariation = 0xC37FAE62;
    static constexpr uint32_t kMsgSpawned = 0x459B2735;
    static constexpr uint32_t kMsgAssignTarget = 0x216482CB;

    // Level data.
    static constexpr uint32_t kArgTemplates = 12;
    static constexpr uint32_t kArgMode = 16;
    static constexpr uint32_t kArgPreferUnseen = 20;
    static constexpr uint32_t kArgDeathActions = 24;
    static constexpr uint32_t kArgTarget = 28;
    static constexpr uint32_t kArgPercentage = 32;
    static constexpr uint32_t kArgSpawnPoints = 36;
    static constexpr uint32_t kArgMaxSquad = 40;
    static constexpr uint32_t kArgTotal = 44;
    static constexpr uint32_t kArgInterval = 48;
    static constexpr uint32_t kArgSquad = 52;

    struct WantedSpawnData {
        GameObjHandle mhTemplate = kNoGameObjHandle;
        uint8_t mbSpawnPointFlag = 1;
        uint8_t mbHasDestination = 0;
        BXVector3 mavRows[3] = {};
        BXVector3 mvPosition;
        BXVector3 mvDestination{FLT_MAX, FLT_MAX, FLT_MAX};
        const BaseArgs* mpParams = nullptr;
    };

    struct SpawnPoint {
        GameObjHandle mhPoint = kNoGameObjHandle;
        uint32_t muiSphere = kNoSphere;
        StaticArray<GameObjHandle, kMaxLinkedPoints> mLinked;
        uint8_t mbFlag = 0;
        float mfWeight = 0.0f;
        float mfHeroDistanceSq = -1.0f;
        uint8_t mbSeen = 1;
        uint32_t muiCursor = 0;
        const BaseArgs* mpParams = nullptr;
    };

    struct Template {
        GameObjHandle mhObject = kNoGameObjHandle;
        float mfWeight = 0.0f;
    };

    struct SpawnedEnemy {
        GameObjHandle mhEnemy = kNoGameObjHandle;
        GameObjHandle mhTarget = kNoGameObjHandle;
    };

    struct AssignTarget_MsgData {
        GameObjHandle mhTarget;
        uint32_t muiAll;
    };

    explicit EnemiesSpawner(const BaseArgs* args);
    ~EnemiesSpawner() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void UpdateSpawn(float dt);
    void EnterRadivaActive(uint32_t previous);
    void UpdateRadivaActive(float dt);

    void AddEnemies(uint32_t count);
    void AddEnemiesOnBestSpawnPoint(uint32_t count);
    void AddEnemiesOnSpreadedSpawnPoint(uint32_t count);
    uint32_t FindBestSpawnPointIndex();
    void FindIndexListToUse(StaticArray<uint32_t, kMaxSpawnPoints>& out);
    void SpawnEnemy();
    void RefreshEnemiesTarget();
    bool RemoveSpawnedEnemyFromList(GameObjHandle enemy);

    bool IsQueueFull() const { return mbQueueFull != 0; }
    bool IsQueueEmpty() const { return mbQueueEmpty != 0; }
    uint32_t GetQueuedCount() const;

    StaticArray<SpawnPoint, kMaxSpawnPoints> maSpawnPoints;
    StaticArray<Template, kMaxTemplates> maTemplates;
    StaticArray<SpawnedEnemy, kMaxSpawned> maSpawned;
    uint32_t muiQueueRead = 0;
    uint32_t muiQueueWrite = 0;
    uint8_t mbQueueFull = 0;
    uint8_t mbQueueEmpty = 1;
    WantedSpawnData maQueue[kQueueSize];
    GameObjHandle mhSelf = kNoGameObjHandle;
    GameObjHandle mhDeathListener = kNoGameObjHandle;
    GameObjHandle mhDesignatedTarget = kNoGameObjHandle;
    float mfPercentage = 0.0f;
    uint32_t muiGiven = 0;
    uint32_t muiSquadCount = 0;
    // Set once the spawner hears its squad's losses: the squad count then
    // follows those notices alone.
    uint8_t mbCountsSquadLosses = 0;
    uint32_t muiSpawnsDone = 0;
    float mfTimer = 0.0f;
    uint8_t mbStarted = 0;

private:
    void Enqueue(const WantedSpawnData& entry);
    WantedSpawnData Dequeue();
    void FillEntry(WantedSpawnData& entry, SpawnPoint& point, uint32_t index, uint32_t count);
    GameObjHandle PickTemplate();
    void Shuffle(StaticArray<GameObjHandle, kMaxLinkedPoints>& list);
    void ShuffleIndices(StaticArray<uint32_t, kMaxSpawnPoints>& list);
    bool IsSeen(const SpawnPoint& point, const BXVector3& camera);
    void Deactivate();
    void LeaveSpawnedEnemy(GameObjHandle enemy, bool died);
};

BaseObject* GLInstanciateEnemiesSpawner(const BaseArgs* args, uint32_t* first, uint32_t* second);
