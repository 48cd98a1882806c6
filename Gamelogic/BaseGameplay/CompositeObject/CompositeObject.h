// A gameplay object assembled from data: the factories build one module per
// module parameter block of its game object (at most five) and module i runs
// in layer i. Around the modules it owns the physics helper, the optional
// pathfinding block, its initial placement, activation and deactivation
// with their action lists, distance-based update throttling and checkpoint
// saving of its activation word and its modules' bytes.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectModuleData.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectPhysicHelper.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct BaseArgs;

class CompositeObject : public BaseLogic {
public:
    static constexpr uint32_t kLayerCount = CompositeObjectModuleData::kCapacity;

    // Messages it answers.
    static constexpr uint32_t kMsgRegisterConflict = 0x01EB5991;
    static constexpr uint32_t kMsgInitialize = 0x0FD4B3F6;
    static constexpr uint32_t kMsgActivate = 0x5C960E98;
    static constexpr uint32_t kMsgCheckpointReached = 0x5D3D2690;
    // Payload: pointer to one byte, 1 when argument 4 is set.
    static constexpr uint32_t kMsgQueryFlag = 0x7EC041D6;
    // Messages it sends itself for its modules.
    // Payload: pointer to the u32 mask of physics modules wanted.
    static constexpr uint32_t kMsgPhysicsMask = 0xAEC76672;
    static constexpr uint32_t kMsgPhysicsReady = 0x3E2275A6;
    // Payload: uint8_t** read cursor (null: nothing saved).
    static constexpr uint32_t kMsgRestoreCursor = 0xB7B423B9;
    // Payload: uint8_t** write cursor (null: no record).
    static constexpr uint32_t kMsgSaveCursor = 0xD9506C46;
    // Actions.
    static constexpr uint32_t kActionDeactivateObject = 0x12381661;
    static constexpr uint32_t kActionActivateObject = 0x5C960E98;
    // Groups.
    static constexpr uint32_t kGroupRespawn = 0x6000;
    static constexpr uint32_t kGroupFlagged = 0x400000;
    static constexpr uint32_t kGroupCheckpointReached = 0x100000;
    // Argument offsets.
    static constexpr uint32_t kArgMode = 12;
    static constexpr uint32_t kArgDistanceUpdate = 16;
    static constexpr uint32_t kArgGroupFlag = 20;
    static constexpr uint32_t kArgQueryAnswer = 24;
    static constexpr uint32_t kArgActivateList = 28;
    static constexpr uint32_t kArgDeactivateList = 32;
    static constexpr uint32_t kArgConflict = 36;
    // Argument 1 with this value keeps the object out of the respawn groups.
    static constexpr uint32_t kModeWithoutRespawn = 2;
    // Argument 7 with this value registers with the conflict manager.
    static constexpr uint32_t kConflictRegister = 1;
    // The saved activation word.
    static constexpr uint32_t kSavedActive = 0xFFFFFFFF;
    static constexpr uint32_t kSavedInactive = 0;

    explicit CompositeObject(const BaseArgs* args);
    ~CompositeObject() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    // Completes the set-up once every object of the package ran PostInit.
    virtual void Initialize();

    void Activate();
    void Deactivate();
    void Reset();
    // Reads the placement that Reset puts the object back to.
    void SetInitialPos();
    // Takes only the position of the placement (a module's saved one).
    void SetInitialPos(const BXVector3& position) { mInitialPosition = position; }
    void SetUpdateFrequency();
    // The object's physics parameter block, else its geometry's; null.
    const ParamDescBlocks::CompositeObjectPhysicParamsArgs* GetPhysicsParams() const;

    CompositeObjectPhysicHelper& GetPhysicHelper() { return mPhysicHelper; }
    const CompositeObjectModuleData& GetModuleData() const { return mModules; }
    bool WasActiveAtInitialize() const { return (muiCompositeFlags & kFlagActiveAtInitialize) != 0; }
    const BXVector3& GetInitialPosition() const { return mInitialPosition; }

private:
    static constexpr uint8_t kFlagActiveAtInitialize = 0x1;

    uint32_t Arg(uint32_t offset) const;
    void FireList(uint32_t offset) const;
    void PutModulesInLayers();
    void Restore();
    void Save();
    void SendConflictRecord(bool registering) const;
    void SetPathRadius(const ParamDescBlocks::CompositeObjectPhysicParamsArgs& params);

    GameObjHandle mhSelf = kNoGameObjHandle;
    uint8_t muiCompositeFlags = 0;
    BXVector3 mInitialUp;
    BXVector3 mInitialFront;
    BXVector3 mInitialPosition;
    CompositeObjectModuleData mModules;
    CompositeObjectPhysicHelper mPhysicHelper;
};

BaseObject* GLInstanciateCompositeObject(const BaseArgs* args, uint32_t* first, uint32_t* second);
