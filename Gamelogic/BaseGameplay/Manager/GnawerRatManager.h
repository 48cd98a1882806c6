// Keeps a pool of rats and places them at random spawn points of the rat
// zone the hero is in. Rats left in another zone go back to the pool once
// they are out of sight, and are placed again where the hero is.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct BaseArgs;

class GnawerRatManager : public BaseLogic {
public:
    // To a rat being placed.
    static constexpr uint32_t kMsgPlace = 0x289A755F; // Place_MsgData

    // Argument record.
    static constexpr size_t kArgZones = 12;
    static constexpr size_t kArgPoolSize = 16;
    static constexpr size_t kArgRatTemplate = 20;
    static constexpr size_t kArgModel = 24;
    static constexpr size_t kArgHidden = 28;
    // Zone record.
    static constexpr size_t kZoneSpawnPoints = 12;
    static constexpr size_t kZoneName = 16;
    static constexpr size_t kZoneFlag = 20;
    static constexpr size_t kZoneLow = 24;
    static constexpr size_t kZoneHigh = 36;
    static constexpr size_t kZoneRecordSize = 48;

    static constexpr uint32_t kNoZone = 0xFFFFFFFF;

    enum State_e : uint32_t { STATE_RUN = 0, STATE_COUNT = 1 };

    struct Place_MsgData {
        GameObjHandle mhSpawnPoint;
        BXVector3 mValue;
        uint8_t mbFlag;
    };

    struct PlacedRat {
        uint32_t muiZone;
        GameObjHandle mhRat;
    };

    explicit GnawerRatManager(const BaseArgs* args);
    ~GnawerRatManager() override;

    void PostInit() override;

    uint32_t GetCurrentZone() const { return muiCurrentZone; }
    uint32_t GetFreeCount() const { return muiFreeCount; }
    uint32_t GetPlacedCount() const { return muiPlacedCount; }
    const PlacedRat& GetPlaced(uint32_t index) const;

private:
    // The zone record, null when the record does not hold it.
    const BaseArgs* Zone(uint32_t index) const;
    uint32_t Field(size_t offset) const;
    static const GLArgArray<uint32_t>& SpawnPoints(const BaseArgs& zone);
    void Update(float dt);
    uint32_t FindHeroZone() const;
    void RecycleHiddenRats();
    void Place(uint32_t zone, const BaseArgs& record);

    GameObjHandle* mphFreeRats = nullptr;
    uint32_t muiFreeCount = 0;
    PlacedRat* mpPlacedRats = nullptr;
    uint32_t muiPlacedCount = 0;
    GameObjHandle* mphZones = nullptr;
    uint32_t muiZoneCount = 0;
    uint32_t muiPoolSize = 0;
    uint32_t muiCurrentZone = kNoZone;
};

BaseObject* GLInstanciateGnawerRatManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
