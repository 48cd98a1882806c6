// The scripted camera of a photo challenge: it starts where the photo lens
// is and glides in half a second to a place tied to two bones of the hero
// (the aim bone it starts from, the anchor bone it ends on), pushed along
// the anchor's axes by the level's scripts, turning smoothly and never
// coming nearer the hero's body than a few metres.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Camera/BaseCameraController.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class CameraPhotoChallenge : public BaseCameraController {
public:
    // Level record, after the common camera head: the point of interest
    // (an object and one of its bones) and the challenge's target object.
    static constexpr size_t kArgLookAtName = 108;
    static constexpr size_t kArgLookAtBone = 112;
    static constexpr size_t kArgTargetName = 116;
    static constexpr uint32_t kNoName = 0xFFFFFFFF;

    // The hero's 3D object and the two bones the glide is tied to.
    static constexpr uint32_t kHeroModelName = 0xEC133359;
    static constexpr uint32_t kAimBoneName = 0x0FEA0ACF;
    static constexpr uint32_t kAnchorBoneName = 0x5284488D;
    // The shared player bone the camera keeps its distance from.
    static constexpr uint32_t kHeroReferenceBoneEntry = 3;

    // Script messages: pushes along the anchor's first and second axes
    // (f32), hold, and a fresh glide from where the lens is now.
    static constexpr uint32_t kMsgSetForwardPush = 0x3E1A29BD;
    static constexpr uint32_t kMsgSetSidePush = 0x986D2209;
    static constexpr uint32_t kMsgHold = 0x156C4366;
    static constexpr uint32_t kMsgResume = 0x5AB6A7A1;
    static constexpr float kfHoldValue = 0.25f;

    // The glide lasts 1 / kfGlideRate seconds.
    static constexpr float kfGlideRate = 2.0f;
    static constexpr float kfOffsetRate = 5.0f;
    static constexpr float kfMinHeroDistance = 3.5f;
    static constexpr float kfMinLength = 1e-6f;

    explicit CameraPhotoChallenge(const BaseArgs* args);
    ~CameraPhotoChallenge() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void UpdateInfo() override;
    void EnterActive() override;
    void UpdateActive(float dt) override;

    // The glide's ease over w in [0, 1]: a cubic from 0 to 1 with the
    // control values 0.5 and 1.
    static float GlideEase(float w);
    // Pushed out to the minimum distance from the hero's reference point;
    // a camera right on it goes out along the at axis.
    static BXVector3 KeepHeroDistance(const BXVector3& position, const BXVector3& reference, const BXVector3& at);

    // What tests read back.
    GameObjHandle GetTarget() const { return mhTarget; }
    uint32_t GetAimBone() const { return muiAimBone; }
    uint32_t GetAnchorBone() const { return muiGlideAnchorBone; }
    float GetElapsed() const { return mfElapsed; }
    float GetForwardPush() const { return mfForwardPush; }
    float GetSidePush() const { return mfSidePush; }
    bool IsHeld() const { return mbHold != 0; }
    float GetHoldValue() const { return mfHoldValue; }

private:
    // Reads the aim bone and the lens: the glide starts again from there.
    void StartGlide();
    void UpdateGlide(float dt);
    uint32_t ArgWord(size_t offset) const;

    BXMatrix3 mStartRows;
    BXVector3 mBoneOffset;
    BXVector3 mOffset;
    BXVector3 mOffsetTarget;
    BXMatrix3 mOri;
    float mfElapsed = 0.0f;
    uint8_t mbHold = 0;
    float mfHoldValue = 0.0f;
    float mfForwardPush = 0.0f;
    float mfSidePush = 0.0f;
    GameObjHandle mhTarget = kNoGameObjHandle;
    uint32_t muiGlideAnchorBone = kNoBone;
    uint32_t muiAimBone = kNoBone;
};

BaseObject* GLInstanciateCameraPhotoChallenge(const BaseArgs* args, uint32_t* first, uint32_t* second);
