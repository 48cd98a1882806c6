// The hero's long free fall: a spread pose eased in over time, a lean with
// the stick, steering by the air control or straight toward a given point,
// and a terminal speed. A prediction of the next moments of the flight, or
// forced zones in the second player context, choose it over the plain fall.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"

class VantorAerialFall : public VantorModule {
public:
    static constexpr uint32_t kModuleType = 17;
    static constexpr uint32_t kStateFall = 0;
    static constexpr uint32_t kNoInitialState = 0xFFFF;
    static constexpr uint32_t kStateFlags = 0x8208;

    static constexpr float kfTerminalSpeed = -80.0f;
    static constexpr float kfDefaultGravity = -30.0f;
    static constexpr float kfGravityRate = 50.0f;
    static constexpr float kfLeanNeutral = 0.5f;
    static constexpr float kfLeanSpeed = 0.2f;
    // sin 15 degrees: the stick must lean further than this from the facing.
    static constexpr float skfLeanThreshold = 0.258819f;
    static constexpr float kfFastFallSpeed = -10.0f;
    // The flight prediction: steps, duration, and the floor depth below its
    // start.
    static constexpr float kfPredictionStep = 0.25f;
    static constexpr float kfPredictionTime = 1.25f;
    static constexpr float kfFloorSearchDepth = 45.0f;
    static constexpr float kfNormalOffset = 0.2f;
    static constexpr uint32_t kuiFloorRayEnvironmentMask = 0x21;
    static constexpr uint32_t kMsgHold = 0x949DE825;
    static constexpr uint32_t kMsgOrientByVel = 0x9978F996;
    static constexpr uint32_t kMsgSteerTarget = 0x760DFFB7;
    static constexpr uint32_t kMsgFastFall = 0xEBA79DCA;

    VantorAerialFall();

    uint32_t GetModuleType() const override { return kModuleType; }
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandlePhysicPreUpdate(PSRedirector_Base_MsgData* data) override;
    uint32_t GetStateFlag() override { return kStateFlags; }

    // Transition check, also asked by the jump and the ground movement.
    bool CheckAerialFall();

    // The lean the stick asks for: 1 toward the hero's +X side, 0 toward -X.
    static float GetLeanTarget(float dotWithRight);
    // The lean one step of dt later.
    static float MoveLean(float lean, float target, float dt);
    // The gravity one step of dt later.
    static float MoveGravity(float gravity, float dt);
    // The velocity that reaches target in dt, its horizontal part no faster
    // than maxSpeed, its vertical part never below the terminal speed.
    static BXVector3 GetSteerVelocity(const BXVector3& position, const BXVector3& target, const BXVector3& velocity,
                                      float dt, float maxSpeed);

    float GetLean() const { return mfLean; }
    float GetGravityValue() const { return mfGravity; }

private:
    void EnterFall(uint32_t previous);
    void UpdateFall(float dt);
    void UpdateLean(float dt);

    uint32_t muiInitialState = kNoInitialState;
    GameObjHandle mhCamera = kNoGameObjHandle;
    float mfGravity = kfDefaultGravity;
    float mfLean = kfLeanNeutral;
    uint8_t mbFastFallNotified = 0;
    PositionHelper mSteerTarget;
    uint8_t mbHold = 0;
    uint8_t mbOrientByVel = 1;
};
