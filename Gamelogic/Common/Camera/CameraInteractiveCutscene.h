// The camera of an interactive cutscene: an orbit camera that, when the
// cutscene opens an interaction window, shows the interact button prompt and,
// if the player presses the interact input in time, hands over to a
// follow-up camera (one priority above, same layer) for a limited time. It
// stays registered below that camera.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Camera/Camera3rd.h"

class CameraInteractiveCutscene : public Camera3rd {
public:
    // Args: name of the follow-up camera (a plain game object).
    static constexpr size_t kArgFollowUpCamera = 352;

    // The cutscene rig passes the cutscene's events to the camera it is
    // given (own handle).
    static constexpr uint32_t kRigName = 0x27D4B1BB;
    static constexpr uint32_t kMsgRigSetEventTarget = 0xBC29ED09;
    // A cutscene event passed on by the rig; the animation-event kind and
    // the name of the event that opens a window. Its parameter record gives
    // the window time and the follow-up camera's time to live.
    static constexpr uint32_t kMsgCutsceneEvent = 0xBB9510F7;
    static constexpr uint32_t kEventKindAnim = 6;
    static constexpr uint32_t kEventOpenWindow = 0xEE1D0A8D;
    static constexpr size_t kParamWindowTime = 12;
    static constexpr size_t kParamFollowUpTimeToLive = 16;

    // The interact prompt and the interaction-prompt object.
    static constexpr uint32_t kPromptPriority = 7;
    static constexpr uint32_t kPromptDisplayKind = 1;
    static constexpr uint32_t kPromptText = 0x5E61EA05;
    static constexpr uint32_t kNoText = 0xFFFFFFFFu;
    static constexpr uint32_t kPromptObjectName = 0xD67EA982;
    static constexpr uint32_t kMsgPromptObjectShow = 0x4FA5942E;
    static constexpr uint32_t kPromptObjectShowValue = 2;
    static constexpr uint32_t kMsgPromptObjectTimeOut = 0x5C5096DF;

    static constexpr uint32_t kInputInteract = 57;
    static constexpr uint32_t kInteractMask = 0xFFFFFFFFu;

    explicit CameraInteractiveCutscene(const BaseArgs* args);
    ~CameraInteractiveCutscene() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void UpdateInfo() override;
    void UpdateActive(float dt) override;
    void GetAnchorPosOri(BXVector3& pos, BXMatrix3& ori) override;
    void AttachToTarget() override;
    void Update3rdPosOri(float dt) override;
    void ManageUpReference() override;

    // What tests read back.
    bool IsWindowActive() const { return mbWindowActive != 0; }
    bool IsPromptShown() const { return mbPromptShown != 0; }
    float GetWindowTime() const { return mfWindowTime; }
    float GetFollowUpTimeToLive() const { return mfFollowUpTimeToLive; }

private:
    uint32_t HandleCutsceneEvent(const void* data);
    void RemovePrompt() const;
    // Registers the follow-up camera above this one and gives it its time
    // to live; nothing when it is missing or refuses.
    void HandOverToFollowUp();

    uint8_t mbWindowActive = 0;
    uint8_t mbPromptShown = 0;
    float mfWindowTime = 0.0f;
    float mfFollowUpTimeToLive = 0.0f;
};

BaseObject* GLInstanciateCameraInteractiveCutscene(const BaseArgs* args, uint32_t* first, uint32_t* second);
