// Spawns an impact effect where something hits a force field: one wall
// effect and one floor effect at a time, each kind free again when its
// effect time has passed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct BaseArgs;

// Where a force field was hit: the effect takes the two axes as its up and
// front.
struct ForceFieldColInfo {
    static constexpr uint8_t kKindWallAlternative = 1;
    static constexpr uint8_t kKindFloor = 2;

    BXVector3 mPosition;
    BXVector3 mAxis1;
    BXVector3 mAxis2;
    uint8_t mucKind;
};

class FXEnvForceFieldManager : public BaseLogic {
public:
    static constexpr uint32_t kMsgCollision = 0x0269F331; // ForceFieldColInfo
    // Posted to itself: SpawnObjectParams.
    static constexpr uint32_t kMsgSpawn = 0x0901F3CE;

    // Argument record: effect template names and times.
    static constexpr size_t kArgWallTemplateAlternative = 12;
    static constexpr size_t kArgWallTemplate = 16;
    static constexpr size_t kArgWallTime = 20;
    static constexpr size_t kArgFloorTemplate = 24;
    static constexpr size_t kArgFloorTime = 28;

    // Effects running; the timer of each kind has the bit's index as id.
    static constexpr uint32_t kFlagWall = 0x1;
    static constexpr uint32_t kFlagFloor = 0x2;
    static constexpr uint32_t kTimerWall = 0;
    static constexpr uint32_t kTimerFloor = 1;

    explicit FXEnvForceFieldManager(const BaseArgs* args);
    ~FXEnvForceFieldManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    void HandleWallHit(const ForceFieldColInfo& collision);
    void HandleFloorHit(const ForceFieldColInfo& collision);

    uint32_t GetFlags() const { return muiFlags; }

    static inline GameObjHandle smhManagerHandle = kNoGameObjHandle;

private:
    // Starts the effect of a kind unless one of that kind runs.
    void StartEffect(const ForceFieldColInfo& collision, uint32_t flag, size_t templateArg, size_t timeArg,
                     uint32_t timer);
    uint32_t Field(size_t offset) const;

    uint32_t muiFlags = 0;
};

BaseObject* GLInstanciateFXEnvForceFieldManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
