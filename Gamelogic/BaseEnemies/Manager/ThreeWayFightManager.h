// Two hostile sides of enemies fighting each other as well as the hero:
// keeps the enemies of both sides, hands an enemy the nearest opponent of
// the other side, tells a side when an opponent has gone, and watches the
// level's three-way-fight zones, inside which enemies are harmed only by
// the hero while he stays out.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct BaseArgs;

class ThreeWayFightManager : public BaseLogic {
public:
    static constexpr uint32_t kSideCount = 2;
    static constexpr uint32_t kMaxPerSide = 30;
    static constexpr uint32_t kMaxZones = 32;

    static constexpr uint32_t kMsgRegister = 0x98C6CD75;      // Fighter_MsgData
    static constexpr uint32_t kMsgUnregister = 0x1C9585CF;    // Fighter_MsgData
    static constexpr uint32_t kMsgTargetRequest = 0x2C179E23; // Fighter_MsgData, side to pick from

    // Sent by this manager.
    static constexpr uint32_t kMsgAssignTarget = 0x216482CB;   // EnemyInfo*, its first word the opponent
    static constexpr uint32_t kMsgOpponentGone = 0x54470386;   // Fighter_MsgData
    static constexpr uint32_t kMsgHarmedByOthers = 0xA7090937; // u8

    struct Fighter_MsgData {
        GameObjHandle mhEnemy;
        uint32_t muiSide;
    };

    struct EnemyInfo {
        GameObjHandle mhEnemy;
        GameObjHandle mhZone;
    };

    explicit ThreeWayFightManager(const BaseArgs* args);
    ~ThreeWayFightManager() override = default;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    const StaticArray<EnemyInfo, kMaxPerSide>& GetSide(uint32_t side) const { return maSides[side]; }
    uint8_t GetPendingRequests() const { return muiPending; }

    static inline GameObjHandle smhThreeWayFight = kNoGameObjHandle;
    static inline StaticArray<GameObjHandle, kMaxZones> smZoneArray;

private:
    enum State_e : uint32_t {
        STATE_ACTIVE = 0,
        STATE_COUNT = 1,
    };

    static uint32_t OtherSide(uint32_t side) { return (side + 1) % kSideCount; }

    void UpdateActive(float dt);
    void UpdateZoneOwnership(float dt);
    void ProcessRegister(GameObjHandle enemy, uint32_t side);
    void ProcessUnregister(GameObjHandle enemy, uint32_t side);
    void ProcessTargetRequest(GameObjHandle requester, uint32_t side);
    // Drops the entries of killed enemies, keeping the order of the others.
    void PruneKilled(uint32_t side);

    uint8_t muiPending = 0;
    StaticArray<EnemyInfo, kMaxPerSide> maSides[kSideCount];
    uint32_t muiZoneCursor = 0;
};

BaseObject* GLInstanciateThreeWayFightManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
