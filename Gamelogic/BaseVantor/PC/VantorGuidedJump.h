// The hero's guided leaps between landing objects: with the stick pushed
// nearly fully, an object within reach in the stick's direction that
// accepts a guided landing is chosen, a two-point curve is built from the
// hero to its top, and the hero is carried along it with an eased timing,
// turning to follow the curve. Each leap chains to the next object while
// the stick still points to one. Gravity is off while the module runs.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class VantorGuidedJump : public VantorModule {
public:
    static constexpr uint32_t kModuleType = 23;
    enum State_e : uint32_t {
        STATE_JUMP = 0,
        STATE_COUNT = 1,
    };
    static constexpr uint32_t kCueLeapA = 0x06001391;
    static constexpr uint32_t kCueLeapB = 0x3EA23518;
    static constexpr uint32_t kCameraType = 26;
    // The only player context with guided jumps.
    static constexpr uint32_t kPlayerContext = 0;
    static constexpr float kfMinStick = 0.9f;
    static constexpr float kfSearchRadius = 15.0f;
    static constexpr float kfPreferredDistance = 8.0f;
    static constexpr float kfAngleScoreScale = 10.0f;
    static constexpr uint32_t kLandingGroupId = 39;
    // f32 answer, preset FLT_MAX: at most 1.0 accepts a guided landing.
    static constexpr uint32_t kMsgCanLand = 0xF1280D29;
    // BXVector3: the hero's velocity on arrival.
    static constexpr uint32_t kMsgArrived = 0xE3EA6BA0;
    // f32: the camera's tilt.
    static constexpr uint32_t kMsgCameraTilt = 0xBFEF37C9;
    static constexpr float kfCameraTilt = 0.10472f;
    static constexpr float kfArrivalVelocityScale = 50.0f;

    static const float skfMaxGuidanceCosAngle;
    static const float skfStickToAtAngleThreshold;

    VantorGuidedJump();

    uint32_t GetModuleType() const override { return kModuleType; }
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    void InitAnimHandle() override;
    uint32_t HandlePhysicUpdate(PSRedirector_Update_MsgData* data) override;

    // Transition check.
    bool CheckGuidedJump(float dt);
    // The stick is pushed far enough; its camera-relative direction into
    // *dir when given.
    bool PlayerSeemsToAgree(BXVector3* dir);
    // Chooses the landing object in that direction and builds the path to
    // it; false when there is none.
    bool ComputePossibleLandingObject(const BXVector3& dir);
    void CreateJumpPath(const BXVector3& from, const BXVector3& forward, const BXVector3& to);

    // The eased position along the path at a time ratio in [0, 1].
    static float GetEasedRatio(float t);

    GameObjHandle GetLandingObject() const { return mhLandingObject; }
    GameObjHandle GetPath() const { return mhPath; }
    bool HasPath() const { return mbPathExists != 0; }
    uint8_t GetSide() const { return mbSide; }
    float GetLeapTime() const { return mfLeapTime; }
    float GetLeapDuration() const { return mfLeapDuration; }
    GameObjHandle GetCamera() const { return mhCamera; }

private:
    void EnterJump(uint32_t previous);
    void UpdateJump(float dt);
    void ExitJump(uint32_t next);
    void InitJump();
    // Moves and turns the hero to the path at the ratio; the tangent there.
    BXVector3 FollowPath(float ratio, float dt);
    void SendTilt();

    ResourceHandle mauiCues[2] = {kNoResourceHandle, kNoResourceHandle};
    GameObjHandle mhCamera = kNoGameObjHandle;
    GameObjHandle mhLandingObject = kNoGameObjHandle;
    float mfLeapTime = 0.0f;
    float mfLeapDuration = 0.0f;
    GameObjHandle mhPath = kNoGameObjHandle;
    uint8_t mbPathExists = 0;
    uint8_t mbSide = 0;
};
