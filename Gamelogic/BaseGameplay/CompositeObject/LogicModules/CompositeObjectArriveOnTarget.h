// Throws a composite object with a physics body so that it lands on a point
// near a target object: one ballistic impulse under the body's gravity,
// with an optional spin, and action lists at launch, for each unit flown
// and on arrival. The redirector physics module reports the flight.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectBaseModule.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class CompositeObject;
struct PSRedirector_Update_MsgData;

namespace ParamDescBlocks {

// Read field by field at the offsets of the module.
struct CompositeObjectArriveOnTargetArgs : BaseArgs {
    static constexpr uint32_t kTypeId = 0x44CB30EF;
};

} // namespace ParamDescBlocks

class CompositeObjectArriveOnTarget : public CompositeObjectBaseModule {
public:
    using Args = ParamDescBlocks::CompositeObjectArriveOnTargetArgs;

    enum State_e : uint32_t {
        STATE_ACTIVE = 0,
        STATE_ARRIVED = 1,
        STATE_COUNT = 2,
    };

    static constexpr uint32_t kMsgLaunch = 0x1C784B58;
    static constexpr uint32_t kActionLaunch = 0xC37D7AB1;
    static constexpr uint32_t kMsgApplyImpulsion = 0xA358DA9F;
    // Payload: u32 name of a parameter resource whose first block replaces the arguments.
    static constexpr uint32_t kMsgSetArgs = 0x9EE5AD83;
    // The physic helper's counter of the redirector context.
    static constexpr uint32_t kRedirectorContext = 0;

    // Argument fields.
    static constexpr size_t kArgTarget = 12;
    static constexpr size_t kArgLaunchSpeed = 16;
    static constexpr size_t kArgSpinBoundX = 20;
    static constexpr size_t kArgMaxSpeed = 32;
    static constexpr size_t kArgRightBound = 36;
    static constexpr size_t kArgUpBound = 40;
    static constexpr size_t kArgFrontBound = 44;
    static constexpr size_t kArgMovingList = 48;
    static constexpr size_t kArgArrivalList = 52;
    static constexpr size_t kArgApexHeight = 56;
    static constexpr size_t kArgRight = 60;
    static constexpr size_t kArgUp = 64;
    static constexpr size_t kArgFront = 68;
    static constexpr size_t kArgRandomOffsets = 72;
    static constexpr size_t kArgRandomSpin = 76;
    static constexpr size_t kArgSpinX = 80;
    static constexpr size_t kArgRingMin = 92;
    static constexpr size_t kArgRingMax = 96;
    static constexpr size_t kArgRingMode = 100;
    static constexpr size_t kArgLaunchList = 104;

    explicit CompositeObjectArriveOnTarget(const Args* args);
    ~CompositeObjectArriveOnTarget() override = default;

    void OnModuleRegistered() override {}
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void CalculateTargetPos();
    void ApplyImpulsion();

    const BXVector3& GetTargetPoint() const { return mTargetPoint; }
    float GetFlightTimeLeft() const { return mfFlightTimeLeft; }
    // The flight time the last throw was computed for.
    float GetFlightTime() const { return mfFlightTime; }
    // The up offset of the last target point above the target object.
    float GetUpOffset() const { return mfUpOffset; }

private:
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void HandlePSRedirectorUpdate(const PSRedirector_Update_MsgData& msg);
    uint32_t Launch();
    float FlightTime(const BXVector3& d, const BXVector3& g) const;
    CompositeObject* Owner() const;
    void Fire(size_t list) const;
    float Float(size_t offset) const;
    uint32_t Word(size_t offset) const;

    const Args* mpArgs;
    BXVector3 mTargetPoint;
    float mfFlightTimeLeft = 0.0f;
    float mfFlightTime = 0.0f;
    float mfUpOffset = 0.0f;
    BXVector3 mLastPosition;
};

uint32_t CompositeObjectArriveOnTargetCreate(uint8_t* buffer, const BaseArgs* args);
