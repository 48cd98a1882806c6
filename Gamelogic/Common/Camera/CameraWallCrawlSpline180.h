// The view for the hero's turn-about on a crawl spline: it swings about the
// wall normal from the present view to the opposite heading in a fixed time
// with an eased speed, and tells the hero when a quarter, half and all of
// the swing are done.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Camera/BaseCameraController.h"

class CameraWallCrawlSpline180 : public BaseCameraController {
public:
    // SetData: the turn's duration, axis (the wall normal) and new heading.
    static constexpr uint32_t kMsgSetData = 0xA7751F4B;
    // The anchor object, sent by the manager when it adds a transition.
    static constexpr uint32_t kMsgAnchor = 0xD0E1BA37;
    // Notices to the hero, without payload.
    static constexpr uint32_t kMsgQuarterDone = 0x77CA6C7F;
    static constexpr uint32_t kMsgHalfDone = 0x7860876F;
    static constexpr uint32_t kMsgSwingDone = 0xE9BFBA86;

    struct SetData {
        float mfDuration;
        BXVector3 mAxis;
        BXVector3 mHeading;
    };
    static_assert(sizeof(SetData) == 28, "SetData is 28 bytes");

    explicit CameraWallCrawlSpline180(const BaseArgs* args);
    ~CameraWallCrawlSpline180() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void EnterActive() override;
    void UpdateActive(float dt) override;

    const BXVector3& GetStartPos() const { return mStartPos; }
    const BXVector3& GetEndPos() const { return mEndPos; }

private:
    BXVector3 mStartPos;
    BXVector3 mEndPos;
    BXMatrix3 mStartOri;
    BXMatrix3 mTargetOri;
    SetData mData{};
    float mfTimer = 0.0f;
    uint8_t mbQuarterPending = 0;
    uint8_t mbHalfDone = 0;
    // The swing has ended: idle until the next activation.
    uint8_t mbDone = 1;
};

BaseObject* GLInstanciateCameraWallCrawlSpline180(const BaseArgs* args, uint32_t* first, uint32_t* second);
