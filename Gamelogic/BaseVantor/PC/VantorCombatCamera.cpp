// The combat camera override: staged cameras for special moves, registered
// with the camera manager from the side of the target that is free of
// obstacles, and released when the move ends or a cutscene takes over.
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace {

// The dedicated camera of kind 1.
constexpr uint32_t kDedicatedCameraName = 0xA6E2B391;
constexpr uint32_t kDedicatedPriority = 2;
// Also used for the close-up and web grab cameras. The close-up one is the dedicated camera, which
// therefore registers with 4 there and with 2 through RegisterOverrideCamera.
constexpr uint32_t kStagedPriority = 4;
constexpr uint32_t kOverrideLayer = 0;
constexpr uint8_t kOverrideTransition = CAMERA_TRANSITION_NEGOTIATE;
// The side probes around the target.
constexpr float kfProbeRaise = 1.5f;
constexpr float kfProbeLength = 4.0f;
constexpr float kfProbeRadius = 0.4f;
constexpr uint32_t kProbeFlags = 64;
constexpr uint32_t kProbeEnvironmentMask = 1;
constexpr uint32_t kProbeCount = 3;

// Sweeps a thick ray from the start point and reports whether it meets anything. Without a physics
// API it reports no hit, so the side counts as free.
bool ProbeHits(const BXVector3& start, const BXVector3& direction)
{
    if (gpAPIPhysic == nullptr)
        return false;
    PSRayIntersectionIn in;
    in.start = start;
    BXVector3 ray = direction;
    // Gives each probe the same reach. A diagonal of two perpendicular unit vectors is about 1.41
    // long and would otherwise probe farther than the plain side direction.
    ray.SetLength(kfProbeLength);
    in.rayVector = ray;
    in.radius = kfProbeRadius;
    in.flags = kProbeFlags;
    in.environmentMask = kProbeEnvironmentMask;
    // The hero often stands right beside the target, so its own body must not count as an
    // obstacle.
    in.ignoredObject = PlayerData::smPlayerInfo.mhHero != kNoGameObjHandle ? PlayerData::smPlayerInfo.mhHero
                                                                           : PSRayIntersectionIn::kCallingObject;
    PSRayIntersectionOut out;
    return gpAPIPhysic->RayIntersect(in, out) != PSRayIntersectionOut::kResultNone;
}

void PostCameraRequest(uint32_t id, uint32_t priority, uint32_t layer, GameObjHandle camera)
{
    if (gpAPILogic == nullptr)
        return;
    const RegisterCamData request{priority, layer, camera, kOverrideTransition};
    gpAPILogic->PostMessage(CameraManager::smhMyHandle, nullptr, id, &request, sizeof(request),
                            ENGINE_STATE_CURRENT_PHASE);
}

// Priority and layer are wildcards because a camera may have been registered with either priority;
// callers need only its handle.
void PostUnregister(GameObjHandle camera)
{
    PostCameraRequest(CameraMsg::kUnregister, Enums::CAMERA_PRIORITY_ANY, Enums::CAMERA_LAYER_ANY, camera);
}

} // namespace

void VantorCombat::InitOverrideCamera()
{
    // An attack type without a camera kind leaves a current override camera as it is.
    const uint32_t kind = GetOverrideCamera(mCurrentMove.muiAttackType);
    if (kind != COMBATCAMERA_NONE)
        RegisterOverrideCamera(kind, true);
}

// Turns the kind into a camera name, finds the object, then registers or releases it. Kinds other
// than dedicated and first staged choose between two staged cameras by the side the view is on and
// by obstacles.
void VantorCombat::RegisterOverrideCamera(uint32_t kind, bool registerCamera)
{
    uint32_t name = kDedicatedCameraName;
    if (kind == COMBATCAMERA_STAGED_FIRST) {
        name = skmuiStagedCameraObjArray[STAGED_CAMERA_0];
    } else if (kind != COMBATCAMERA_DEDICATED) {
        const BXVector3 hero = PlayerData::smHeroPos.GetTranslation();
        const BXVector3 side = PlayerData::smHeroPos.GetRow(BXMatrix3::kRightRow);
        // The side the view is already on is preferred. This is only a first choice, since
        // ValidateCameraRange may swap it.
        uint32_t staged = ComputeCameraSwervingSide(hero, side) > 0 ? STAGED_CAMERA_1 : STAGED_CAMERA_2;
        // With no target or with both sides blocked, the call ends here and the current override
        // camera stays.
        if (!ValidateCameraRange(staged))
            return;
        name = skmuiStagedCameraObjArray[staged];
    }
    const GameObjHandle camera = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, name);
    if (!registerCamera) {
        PostUnregister(camera);
        mhOverrideCamera = kNoGameObjHandle;
        return;
    }
    // Already the override camera, so no second request is posted.
    if (camera == mhOverrideCamera)
        return;
    // Release the old camera before its handle is overwritten, as this handle is what
    // ClearOverrideCamera uses to release it.
    if (mhOverrideCamera != kNoGameObjHandle)
        PostUnregister(mhOverrideCamera);
    // The camera object answers by writing this byte. No object, no logic API or no answer leaves
    // 0, which means refused.
    uint8_t accepts = 0;
    if (camera != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(camera, nullptr, CameraMsg::kMayRegister, &accepts);
    if (accepts != 0)
        PostCameraRequest(CameraMsg::kRegister, kind == COMBATCAMERA_DEDICATED ? kDedicatedPriority : kStagedPriority,
                          kOverrideLayer, camera);
    // Kept even when refused, so that the clear still releases it.
    mhOverrideCamera = camera;
}

int32_t VantorCombat::ComputeCameraSwervingSide(const BXVector3& position, const BXVector3& axis)
{
    const BXVector3 view = GetObjPos(PlayerData::smPlayerInfo.mhCameraHolder);
    // The sign of the dot product tells the side. With axis (1, 0, 0), position at the origin and
    // view (3, 2, -1), the product is 3 and the result 1. Exactly zero also gives 1, so the result
    // is never 0.
    return axis * (view - position) >= 0.0f ? 1 : -1;
}

// The argument is both input and output: the preferred staged camera goes in, and the one on the
// free side comes out. On false it is unchanged.
bool VantorCombat::ValidateCameraRange(uint32_t& staged) const
{
    if (mhMainTarget == kNoGameObjHandle)
        return false;
    BXMatrix3 frame;
    GetTargetOriFromHero(frame);
    const BXVector3 forward = frame.GetRow(BXMatrix3::kAtRow);
    const BXVector3 side = frame.GetRow(BXMatrix3::kRightRow);
    const BXVector3 start = GetObjPos(mhMainTarget) + BXVector3(0.0f, kfProbeRaise, 0.0f);
    const auto sideFree = [&](float s) {
        // Three directions fan out over one side: two diagonals and the side itself. A factor of
        // -1 mirrors all three through the target and so covers the opposite side.
        const BXVector3 directions[kProbeCount] = {(forward + side) * s, side * s, (side - forward) * s};
        for (const BXVector3& direction : directions)
            if (ProbeHits(start, direction))
                return false;
        return true;
    };
    // The sign must match RegisterOverrideCamera, where STAGED_CAMERA_1 stands for the positive
    // side.
    const float s = staged == STAGED_CAMERA_1 ? 1.0f : -1.0f;
    if (sideFree(s))
        return true;
    // The other side is probed only when the preferred one is blocked. If STAGED_CAMERA_1 comes
    // in, a positive probe hits and the three negative ones are clear, STAGED_CAMERA_2 goes out.
    if (!sideFree(-s))
        return false;
    staged = staged == STAGED_CAMERA_1 ? STAGED_CAMERA_2 : STAGED_CAMERA_1;
    return true;
}

// May be called repeatedly: the handle is emptied after the release, so a second call posts
// nothing.
void VantorCombat::ClearOverrideCamera()
{
    if (mhOverrideCamera == kNoGameObjHandle)
        return;
    PostUnregister(mhOverrideCamera);
    mhOverrideCamera = kNoGameObjHandle;
}

void VantorCombat::ClearDataForCutscene()
{
    KillCombatWebRope(nullptr, true);
    // The takedown message goes to the main target, so it has to be posted before the handle is
    // cleared below.
    if (kVNCombatStealthTakedown.Has(mCurrentMove.muiCombatNode))
        PostSimpleMessage(mhMainTarget, kMsgStealthTakedownCutscene, ENGINE_STATE_CURRENT_PHASE);
    mhMainTarget = kNoGameObjHandle;
}

// The close-up moves' camera is the dedicated one at the staged cameras'
// priority, remembered as the override camera so that the clear releases it.
void VantorCombat::RegisterCloseUpCamera()
{
    const GameObjHandle camera = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kDedicatedCameraName);
    if (camera == mhOverrideCamera)
        return;
    if (mhOverrideCamera != kNoGameObjHandle)
        PostUnregister(mhOverrideCamera);
    uint8_t accepts = 0;
    if (camera != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(camera, nullptr, CameraMsg::kMayRegister, &accepts);
    // A refused camera is not registered but is still remembered below. UpdateSingleTargetAttack
    // therefore checks the active camera before panning.
    if (accepts != 0)
        PostCameraRequest(CameraMsg::kRegister, kStagedPriority, kOverrideLayer, camera);
    mhOverrideCamera = camera;
}

// The web grab's own camera, at the staged cameras' priority; it stands as
// the registered override camera until the grab ends.
void VantorCombat::RegisterWebGrabCamera()
{
    // The camera comes from the world object table rather than a name lookup, and its registration
    // is posted without asking kMayRegister first.
    mhWebGrabCamera = mahWorldObjects[kWebGrabCameraObject];
    PostCameraRequest(CameraMsg::kRegister, kStagedPriority, kOverrideLayer, mhWebGrabCamera);
    // Sharing the override handle lets ClearOverrideCamera release this camera too, if a state
    // exit comes first.
    mhOverrideCamera = mhWebGrabCamera;
}

void VantorCombat::ReleaseWebGrabCamera()
{
    // Releases by the grab's own handle, so the right camera is named even if the override handle
    // has changed meanwhile.
    PostUnregister(mhWebGrabCamera);
    mhOverrideCamera = kNoGameObjHandle;
}
