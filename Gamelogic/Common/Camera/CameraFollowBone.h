// A camera that rides on a bone of an animated object: it takes the bone's
// position and axes through its anchor, optionally pushed in front of
// obstacles seen from a reference object. Scripts and the cutscene player
// re-bind it to another object and bone with the follow message.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Camera/BaseCameraController.h"

class CameraFollowBone : public BaseCameraController {
public:
    static constexpr size_t kArgObjectName = 108;
    static constexpr size_t kArgBoneName = 112;
    static constexpr size_t kArgHandleObstacles = 116;
    static constexpr size_t kArgReferenceName = 120;

    static constexpr uint32_t kNoName = 0xFFFFFFFF;
    // Follow {u32 object handle, u32 bone index}.
    static constexpr uint32_t kMsgFollow = 0x2945086D;

    struct FollowData {
        GameObjHandle mhObject;
        uint32_t muiBone;
    };

    explicit CameraFollowBone(const BaseArgs* args);
    ~CameraFollowBone() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void UpdateInfo() override;
    void UpdateActive(float dt) override;
    void UpdateActiveOut(float dt) override;
    bool UpdateTransition(float dt, CamTransition* transition) override;
    void GetPointOfInterestPos(BXVector3& out) const override;

    using BaseCameraController::HandlePhysicCollision;
    // A sphere of the near-plane radius cast from the reference toward the
    // position; on a hit the position moves to the hit.
    void HandlePhysicCollision(BXVector3& position, const BXVector3& reference) const;

    GameObjHandle GetReferenceObject() const { return mhReference; }
    uint32_t GetAnchorBone() const { return muiAnchorBone; }

protected:
    bool HandlesObstacles() const;
    // The reference object's position, or the fallback without one.
    BXVector3 ReferencePoint(const BXVector3& fallback) const;

    GameObjHandle mhReference = kNoGameObjHandle;
};

BaseObject* GLInstanciateCameraFollowBone(const BaseArgs* args, uint32_t* first, uint32_t* second);
