// A follow-bone camera with its own way in: it glides from the previous view
// toward its bone while looking at a second bone of the followed object, and
// from a chosen fraction of the blend on finishes as a plain timed blend
// from where the glide left the view. During the hero's stealth takedowns
// the whole blend is the plain one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Camera/CameraFollowBone.h"

class CameraFollowBoneAdvanced : public CameraFollowBone {
public:
    static constexpr size_t kArgLookAtBoneName = 124;
    static constexpr size_t kArgSwitchFraction = 128;

    static constexpr uint32_t kNoLookAtBone = 0xFFFFFFFF;
    // Asked of the hero (byte answered in place): 1 during a stealth
    // takedown.
    static constexpr uint32_t kMsgHeroIsStealthTakedown = 0x4F90E89A;
    // A look direction this short counts as none.
    static constexpr float kLookMinLength = 1e-6f;

    explicit CameraFollowBoneAdvanced(const BaseArgs* args);
    ~CameraFollowBoneAdvanced() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void UpdateInfo() override;
    void EnterTransition(CamTransition* transition) override;
    bool UpdateTransition(float dt, CamTransition* transition) override;

    // What tests read back.
    float GetSwitchFraction() const { return mfSwitchFraction; }
    uint32_t GetLookAtBone() const { return muiLookAtBone; }
    bool HasSwitched() const { return mbSwitched != 0; }

private:
    void FindLookAtBone();
    // One frame of the glide; true while it goes on.
    bool Glide(float dt, float h, CamTransition* transition);

    uint32_t muiLookAtBone = kNoLookAtBone;
    float mfSwitchFraction = 0.0f;
    BXVector3 mGlidePos;
    BXMatrix3 mGlideAxes;
    uint8_t mbSwitched = 0;
    uint8_t mbHeroAnswer = 0;
};

BaseObject* GLInstanciateCameraFollowBoneAdvanced(const BaseArgs* args, uint32_t* first, uint32_t* second);
