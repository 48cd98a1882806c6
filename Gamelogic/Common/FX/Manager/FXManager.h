// The level's effect manager: carries out the effect actions that level
// action lists fire at it (spawning, moving, activating and killing objects,
// the copies templates left on parents, trails, decals, materials, time
// scale, camera shakes, post effects, multi-materials). Actions that change
// another object's hierarchy wait for the next flush of posted messages.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct ActionContext;
struct BaseArgs;

// What a deferred action keeps of its context: the acting object and the
// action's record, which lives in package data that outlives the flush.
struct FXManagerDeferred_MsgData {
    GameObjHandle mhActing;
    const BaseArgs* mpAction;
};

class FXManager : public BaseLogic {
public:
    static constexpr uint32_t kSpawnObjAction = 0x748AE824;
    static constexpr uint32_t kSpawnRandomObjAction = 0xB357B34A;
    // The transform a firing may carry: four rows of 16 bytes (right, up,
    // at, position).
    static constexpr uint32_t kPropTransform = 0x382C636A;
    static constexpr uint32_t kTransformSize = 64;
    static constexpr uint32_t kMsgTimer = 5;

    explicit FXManager(const BaseArgs* args);

    uint32_t HandleAction(const ActionContext* context) override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

private:
    // Posts the action's id to the manager with its acting object and record.
    static void Defer(uint32_t id, const ActionContext& context);
    // Runs a deferred action; false for an id that is not one.
    static bool RunDeferred(uint32_t id, const FXManagerDeferred_MsgData& deferred);
    static void Spawn(uint32_t id, const ActionContext& context);
    static void StartMultiMaterial(const BaseArgs& args, GameObjHandle acting);
    static void StopMultiMaterial(const BaseArgs& args, GameObjHandle acting);
    // Actions carried out at once; false for an id that is not one.
    static bool RunNow(uint32_t id, const BaseArgs& args, GameObjHandle acting);
    static bool IsDeferred(uint32_t id);
    static bool IsAcceptedNoOp(uint32_t id);
};

BaseObject* GLInstanciateFXManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
