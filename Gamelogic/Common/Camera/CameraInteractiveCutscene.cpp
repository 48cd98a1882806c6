/*
 * Adds a timed interaction window to the orbit camera. UpdateInfo gives the camera's own handle to
 * the cutscene rig, so that cutscene events arrive in HandleMessage, and HandleCutsceneEvent opens
 * the window and stores its two times. From then on UpdateActive drives it: it shows the prompt
 * once, counts the time down and closes the window on expiry or on the interact press. A press
 * also leads to HandOverToFollowUp, which asks the camera manager for this camera's slot and
 * registers the next camera relative to it.
 */
#include "Gamelogic/Common/Camera/CameraInteractiveCutscene.h"

#include <algorithm>

#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/Common/Camera/CameraDelegation.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/Util/RedirectionObj.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {
// Highest priority a slot has: the follow-up's "priority + 1" stops there.
constexpr uint32_t kTopPriority = Enums::CAMERA_PRIORITY_ANY - 1;

// Gives 0 and leaves data as it was when there is no logic API, so a caller that expects an answer
// in data must preset it to a value that means no.
uint32_t SendTo(GameObjHandle target, uint32_t id, void* data)
{
    return gpAPILogic != nullptr ? gpAPILogic->SendMessage(target, nullptr, id, data) : 0;
}

GameObjHandle PromptObject()
{
    return GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, CameraInteractiveCutscene::kPromptObjectName);
}
} // namespace

BaseObject* GLInstanciateCameraInteractiveCutscene(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraInteractiveCutscene>(args, first, second);
}

CameraInteractiveCutscene::CameraInteractiveCutscene(const BaseArgs* args) : Camera3rd(args, true)
{
    muiPreferredIncomingTransition = CAMERA_TRANSITION_LINEAR;
    muiPreferredOutgoingTransition = CAMERA_TRANSITION_LINEAR;
}

CameraInteractiveCutscene::~CameraInteractiveCutscene() = default;

void CameraInteractiveCutscene::Init()
{
    Camera3rd::Init();
}

void CameraInteractiveCutscene::UpdateInfo()
{
    Camera3rd::UpdateInfo();
    // The window time needs no reset here: the event that opens a window sets it before
    // UpdateActive reads it.
    mbWindowActive = 0;
    mbPromptShown = 0;
    GameObjHandle self = mhSelf;
    SendTo(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, kRigName), kMsgRigSetEventTarget, &self);
}

uint32_t CameraInteractiveCutscene::HandleMessage(uint32_t id, void* data)
{
    if (id == kMsgCutsceneEvent)
        return HandleCutsceneEvent(data);
    return Camera3rd::HandleMessage(id, data);
}

// HandleMessage returns this result directly, so a payload refused with 0 does not reach the orbit
// camera either. An event that comes while a window is open restarts its time without a second
// prompt, because mbPromptShown stays set.
uint32_t CameraInteractiveCutscene::HandleCutsceneEvent(const void* data)
{
    const auto* passed = static_cast<const RedirectionObj::Redirected*>(data);
    if (passed == nullptr || passed->muiId != kEventKindAnim || passed->mpData == nullptr)
        return 0;
    const auto* event = static_cast<const AnimEvent_MsgData*>(passed->mpData);
    if (event->muiId != kEventOpenWindow)
        return 0;
    mbWindowActive = 1;
    // Without a parameter record the window closes on its first update.
    const BaseArgs* params = event->mpValue != nullptr ? event->mpValue->GetData() : nullptr;
    mfWindowTime = params != nullptr ? params->ReadField<float>(kParamWindowTime, 0.0f) : 0.0f;
    mfFollowUpTimeToLive = params != nullptr ? params->ReadField<float>(kParamFollowUpTimeToLive, 0.0f) : 0.0f;
    return 1;
}

void CameraInteractiveCutscene::UpdateActive(float dt)
{
    Camera3rd::UpdateActive(dt);
    if (!mbWindowActive)
        return;
    if (!mbPromptShown) {
        mbPromptShown = 1;
        HUDButtonPromptData prompt{kPromptPriority, kPromptDisplayKind,
                                   HUDButtonPrompts::FindStringFromCRC(kPromptText), kNoText, 0};
        SendTo(HUDButtonPrompts::smhMyHandle, HUDButtonPrompts::kMsgSetPrompt, &prompt);
        uint32_t show = kPromptObjectShowValue;
        SendTo(PromptObject(), kMsgPromptObjectShow, &show);
    }
    // The time is tested before dt is taken off: 0.5 at a dt of 0.25 goes to 0.25, then to 0, and
    // the third update closes the window. A press in the second update still counts.
    if (mfWindowTime > 0.0f) {
        mfWindowTime -= dt;
    } else {
        mbWindowActive = 0;
        mbPromptShown = 0;
        RemovePrompt();
        SendTo(PromptObject(), kMsgPromptObjectTimeOut, nullptr);
    }
    // The window flag is tested again because the expiry branch above may have just cleared it; a
    // press in that same update comes too late.
    if (mbWindowActive && gpAPIInput != nullptr && gpAPIInput->IsInputDown(kInputInteract, kInteractMask)) {
        mbWindowActive = 0;
        mbPromptShown = 0;
        RemovePrompt();
        HandOverToFollowUp();
    }
}

void CameraInteractiveCutscene::RemovePrompt() const
{
    // The message takes a pointer to mutable data, so the constant is copied to a local.
    uint32_t priority = kPromptPriority;
    SendTo(HUDButtonPrompts::smhMyHandle, HUDButtonPrompts::kMsgRemovePrompt, &priority);
}

void CameraInteractiveCutscene::HandOverToFollowUp()
{
    CameraManager::SlotQuery query{Enums::CAMERA_PRIORITY_ANY, Enums::CAMERA_LAYER_ANY, mhSelf};
    SendTo(CameraManager::smhMyHandle, CameraMsg::kGetCameraSlot, &query);
    const BaseArgs* args = GetArgs();
    const GameObjHandle followUp =
        args != nullptr
            ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, args->ReadField<uint32_t>(kArgFollowUpCamera, kNoName))
            : kNoGameObjHandle;
    if (followUp == kNoGameObjHandle)
        return;
    // Preset to a refusal, so a follow-up that does not answer is not registered.
    uint8_t mayRegister = 0;
    SendTo(followUp, CameraMsg::kMayRegister, &mayRegister);
    // Without a slot of its own the camera has nothing to stack the
    // follow-up above: that counts as a refusal.
    if (mayRegister == 0 || !CameraDelegation::IsOwnSlot(query.muiPriority, query.muiLayer))
        return;
    // With this camera at priority 4 the follow-up gets 5; at kTopPriority the cap gives it the
    // same priority, since one more would be the "any" value.
    CameraDelegation::PostToManager(CameraMsg::kRegister,
                                    RegisterCamData{std::min(query.muiPriority + 1, kTopPriority), query.muiLayer,
                                                    followUp, CAMERA_TRANSITION_NEGOTIATE});
    float timeToLive = mfFollowUpTimeToLive;
    SendTo(followUp, CameraMsg::kCreateTimeToLive, &timeToLive);
    uint8_t restartOnInput = 0;
    SendTo(followUp, CameraMsg::kRestartTimeToLiveOnInput, &restartOnInput);
}

void CameraInteractiveCutscene::GetAnchorPosOri(BXVector3& pos, BXMatrix3& ori)
{
    Camera3rd::GetAnchorPosOri(pos, ori);
}

void CameraInteractiveCutscene::AttachToTarget()
{
    Camera3rd::AttachToTarget();
}

void CameraInteractiveCutscene::Update3rdPosOri(float dt)
{
    Camera3rd::Update3rdPosOri(dt);
}

void CameraInteractiveCutscene::ManageUpReference()
{
    Camera3rd::ManageUpReference();
}
