// A level camera riding on a rail spline: it takes the rail point nearest to
// its anchor (the hero by default), pulls it back along the anchor's forward
// axis, keeps it within a maximum distance of the anchor, pushes it in front
// of obstacles and looks at a point given in the anchor's frame. While the
// player holds the camera stick it hands over to a delegate camera or steps
// aside until the stick is quiet.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Camera/BaseCameraController.h"

class CameraRail : public BaseCameraController {
public:
    static constexpr size_t kArgAnchor = 108;
    static constexpr size_t kArgRail = 112;
    static constexpr size_t kArgWantedUp = 116;
    static constexpr size_t kArgPullBack = 128;
    static constexpr size_t kArgLookOffset = 132;
    static constexpr size_t kArgMaxDistance = 144;
    static constexpr size_t kArgNoCollision = 148;
    static constexpr size_t kArgStickThreshold = 152;
    static constexpr size_t kArgDelegateTime = 156;
    static constexpr size_t kArgDelegate = 160;

    // Posted to itself every update: runs the kick-in check.
    static constexpr uint32_t kMsgCheckDelegate = 0xC6C5DF5D;

    // Collision sweep: radius, start height above the hero, skin added to
    // the near clipping distance, recovery rate per second.
    static constexpr float kSweepRadius = 0.25f;
    static constexpr float kCollisionFromHeight = 1.0f;
    static constexpr float kSkinExtra = 0.01f + kSweepRadius;
    static constexpr float kRecoveryRate = 4.0f;
    static constexpr float kMinLength = 1e-6f;
    // Kick-in timer after a hand-over: none again until unregistered.
    static constexpr float kHandedOver = -FLT_MAX;

    explicit CameraRail(const BaseArgs* args);
    ~CameraRail() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void UpdateInfo() override;
    void EnterActive() override;
    void UpdateActive(float dt) override;
    void ExitActive() override;
    void OnUnregistered() override;
    void EnterTransition(CamTransition* transition) override;
    bool UpdateTransition(float dt, CamTransition* transition) override;

    using BaseCameraController::HandlePhysicCollision;
    BXVector3 HandlePhysicCollision(const BXVector3& pos, float dt);
    // True when it handed over or stepped aside.
    bool CheckDelegateKickInConditions(float dt);

    // The rail point moved to at most maxDistance from the anchor, on the
    // line from the anchor toward it.
    static BXVector3 LimitDistance(const BXVector3& anchor, const BXVector3& point, float maxDistance);
    // Next collision ratio: in at once to a nearer hit, out at kRecoveryRate.
    static float NextCollisionRatio(float ratio, bool hit, float fraction, float dt);
    // Blend progress of the own transition (cubic Bezier, 1 once elapsed).
    static float BlendProgress(float elapsed, float blendTime, float c1, float c2);

    GameObjHandle GetRail() const { return mhRail; }
    float GetKickInTimer() const { return mfKickInTimer; }
    uint32_t GetKickInPriority() const { return muiKickInPriority; }
    uint32_t GetKickInLayer() const { return muiKickInLayer; }

private:
    BXVector3 LookPoint() const;

    GameObjHandle mhRail = kNoGameObjHandle;
    GameObjHandle mhDelegate = kNoGameObjHandle;
    float mfTransitionTime = 0.0f;
    BXVector3 mTransitionStart;
    float mfStickThreshold = 0.0f;
    float mfDelegateTime = 0.0f;
    float mfKickInTimer = 0.0f;
    uint32_t muiKickInPriority;
    uint32_t muiKickInLayer;
};

BaseObject* GLInstanciateCameraRail(const BaseArgs* args, uint32_t* first, uint32_t* second);
