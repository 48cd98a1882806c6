/*
 * Registers the fight camera and turns the view back to a point on the boss once the player stops
 * steering. StartPhase1 requests the single state; entering it registers the camera and stores the
 * look-at object, and leaving it asks the camera manager to drop the camera. In between, each
 * update reads the stick, runs an idle timer, picks a target and sends a pan request to the active
 * camera. The boss supplies the object, the bone and the reference point, and the two look-at
 * flags decide which target counts.
 */
#include "Gamelogic/BaseNPC/NPC/Boss/Destroyer03/Destroyer03CameraModule.h"

#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseNPC/NPC/Boss/Destroyer03/Destroyer03.h"
#include "Gamelogic/Common/Camera/BaseCameraController.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Common/Camera/Camera3rdCombat.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kPanKeepUp = 0x1;

BXVector3 PositionOf(GameObjHandle object)
{
    BUVector3 position(0.0f, 0.0f, 0.0f);
    gpAPIGameObj->GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
    return position;
}

BXVector3 BoneLocal(uint32_t bone)
{
    // Starts at zero, so the result is the origin if the call writes nothing.
    BUVector3 position(0.0f, 0.0f, 0.0f);
    gpAPI3dObj->BoneGetLocalPos(kSelf, nullptr, bone, nullptr, nullptr, nullptr, &position);
    return position;
}

// Plain squaring would lose the direction. Here -0.5 becomes -0.25 and 1 stays 1, so small
// deflections soften while zero stays exactly zero, which the idle test relies on.
float SignedSquare(float value)
{
    return std::fabs(value) * value;
}

} // namespace

Destroyer03CameraModule::Destroyer03CameraModule(Destroyer03& boss) : BaseModule(STATE_COUNT), mBoss(boss)
{
    using M = Destroyer03CameraModule;
    SetStateFn(STATE_FORCE_LOOK_AT, static_cast<StepFn>(&M::UpdateForceLookAt),
               static_cast<TransitionFn>(&M::EnterForceLookAt), static_cast<TransitionFn>(&M::ExitForceLookAt), nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
}

void Destroyer03CameraModule::Activate(LogicModuleEnabled_MsgData& data)
{
    BaseModule::Activate(data);
    mbLookAtObject = 0;
    mbLookAtBone = 0;
}

void Destroyer03CameraModule::StartPhase1()
{
    // Both targets are switched off here, so a look-at flag set before this call is lost. No pan
    // is sent until one is set again.
    mbLookAtObject = 0;
    mbLookAtBone = 0;
    SetNextState(STATE_FORCE_LOOK_AT, 0);
}

void Destroyer03CameraModule::EnterForceLookAt(uint32_t)
{
    // Starting at 0 makes an unanswered question count as a refusal.
    uint8_t accepts = 0;
    gpAPILogic->SendMessage(mhFightCamera, nullptr, CameraMsg::kMayRegister, &accepts);
    if (accepts != 0) {
        const RegisterCamData request{kCameraPriority, kCameraLayer, mhFightCamera, kCameraTransition};
        gpAPILogic->PostMessage(CameraManager::smhMyHandle, nullptr, CameraMsg::kRegister, &request, sizeof(request),
                                ENGINE_STATE_CURRENT_PHASE);
    }
    uint8_t force = 1;
    gpAPILogic->SendMessage(mhFightCamera, nullptr, Camera3rdCombat::kMsgSetForce, &force);
    mhLookAt = mBoss.GetLookAtTarget();
    // Zero lets the first update pan at once, without the one-second wait.
    mfIdleTimer = 0.0f;
}

void Destroyer03CameraModule::ExitForceLookAt(uint32_t)
{
    // Without a camera the wildcard release would empty every camera slot.
    if (mhFightCamera == kNoGameObjHandle)
        return;
    const RegisterCamData drop{kDropPriority, kDropLayer, mhFightCamera, kCameraTransition};
    gpAPILogic->PostMessage(CameraManager::smhMyHandle, nullptr, CameraMsg::kUnregister, &drop, sizeof(drop),
                            ENGINE_STATE_CURRENT_PHASE);
}

void Destroyer03CameraModule::ReadStick(float& x, float& y) const
{
    x = 0.0f;
    y = 0.0f;
    // The zeros set above then read as an idle stick, so panning goes on while manual control is
    // off.
    if (BaseCameraController::smbManualControlActivated == 0)
        return;
    if (PlayerData::mbIsWebRushSelectorActive) {
        x = gpAPIInput->GetInput(kSelectorStickX, kStickMask);
        y = gpAPIInput->GetInput(kSelectorStickY, kStickMask);
    } else {
        x = gpAPIInput->GetInput(kStickX, kStickMask);
        y = gpAPIInput->GetInput(kStickY, kStickMask);
        // The second stick counts only when both axes of the first are exactly zero, so the two
        // are never mixed.
        if (x == 0.0f && y == 0.0f) {
            x = gpAPIInput->GetInput(kAltStickX, kAltStickMask);
            y = gpAPIInput->GetInput(kAltStickY, kAltStickMask);
        }
    }
    if (GameManager::smbCameraXAxisInverted)
        x = -x;
    if (GameManager::smbCameraYAxisInverted)
        y = -y;
    x = SignedSquare(x);
    y = SignedSquare(y);
}

bool Destroyer03CameraModule::Target(BXVector3& target) const
{
    // The bone wins when both flags are set. With the look-at bone at (0, 12, 3), the boss bone at
    // (0, 10, 0) and the reference at (100, 0, 50), the target is (100, 2, 53).
    if (mbLookAtBone != 0) {
        // The bone's place in the ride frame.
        target = BoneLocal(muiLookAtBone) - BoneLocal(mBoss.GetBossBone()) + mBoss.GetReference();
        return true;
    }
    if (mbLookAtObject != 0) {
        target = PositionOf(mhLookAt);
        return true;
    }
    return false;
}

void Destroyer03CameraModule::UpdateForceLookAt(float dt)
{
    float x = 0.0f, y = 0.0f;
    ReadStick(x, y);
    mfIdleTimer -= dt;
    if (x != 0.0f || y != 0.0f) {
        // With dt = 0.25 after release, the timer runs 0.75, 0.5, 0.25, 0, and the fourth update
        // pans.
        mfIdleTimer = kfIdleDelay;
        return;
    }
    if (mfIdleTimer > 0.0f)
        return;
    BXVector3 target;
    if (!Target(target))
        return;
    const BXVector3 camera = PositionOf(PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT]);
    CameraPanToPointData pan{};
    pan.mPoint = target;
    pan.mfPanSpeed = kfPanSpeed;
    pan.mfVerticalFraming = 0.0f;
    // The limit of 70 is about 8.4 units: an offset of (6, 5, 0) gives 61 and sets the flag, while
    // (8, 3, 0) gives 73 and does not.
    pan.muiFlags = (camera - target).SquaredLength() < kfNearSquared ? kPanKeepUp : 0;
    pan.mhRequester = kNoGameObjHandle;
    pan.mbHold = 1;
    gpAPILogic->SendMessage(CameraManager::GetActiveCamHandle(), nullptr, Camera3rd::kMsgCameraPanToPoint, &pan);
}
