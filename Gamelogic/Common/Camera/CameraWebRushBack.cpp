/*
 * Three orbit cameras that leave most of their work to Camera3rd and differ in a few hooks. The
 * rush-back camera stores a frame when a message brings it, and AttachToTarget later copies it
 * into the reference frame, so the message has to come before the attach; until then the stored
 * frame is all zeros. Its collision test asks the anchor for a bone and builds the ray origin from
 * that bone and the hero's axes. The ground-shot camera swallows one message, and the mini-boss
 * camera sends actions straight to BaseCameraController.
 */
#include "Gamelogic/Common/Camera/CameraWebRushBack.h"

#include <cstring>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateCameraWebRushBack(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraWebRushBack>(args, first, second);
}

BaseObject* GLInstanciateCameraWebShotGround(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraWebShotGround>(args, first, second);
}

BaseObject* GLInstanciateCameraMiniBoss(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraMiniBoss>(args, first, second);
}

// --- Web rush back ------------------------------------------------------------------------------

CameraWebRushBack::CameraWebRushBack(const BaseArgs* args) : Camera3rd(args, true) {}

CameraWebRushBack::~CameraWebRushBack() = default;

void CameraWebRushBack::Init()
{
    Camera3rd::Init();
}

uint32_t CameraWebRushBack::HandleMessage(uint32_t id, void* data)
{
    if (id == kMsgRushBackFrame) {
        if (data != nullptr) {
            float values[9];
            // The payload is nine packed floats, three per row, so the sender must supply all
            // nine; values[3] to values[5] become row 1. Copying them out asks nothing of the
            // alignment behind data.
            std::memcpy(values, data, sizeof(values));
            for (int row = 0; row < 3; ++row)
                mRushBackFrame.SetRow(row, BXVector3(values[row * 3], values[row * 3 + 1], values[row * 3 + 2]));
        }
        // A null payload is still consumed: the stored frame stays as it was and Camera3rd does
        // not see the message.
        return 1;
    }
    return Camera3rd::HandleMessage(id, data);
}

void CameraWebRushBack::UpdateInfo()
{
    Camera3rd::UpdateInfo();
}

void CameraWebRushBack::EnterActive()
{
    Camera3rd::EnterActive();
}

void CameraWebRushBack::UpdateActive(float dt)
{
    Camera3rd::UpdateActive(dt);
}

void CameraWebRushBack::EnterTransition(CamTransition* transition)
{
    Camera3rd::EnterTransition(transition);
}

bool CameraWebRushBack::UpdateTransition(float dt, CamTransition* transition)
{
    // Goes past Camera3rd to the base controller, although EnterTransition goes through Camera3rd,
    // so nothing Camera3rd might add to this step takes part.
    return BaseCameraController::UpdateTransition(dt, transition);
}

// Starts behind the hero at the rest pitch in the rush-back frame; the orbit
// camera's own choice of frame and angles is not used.
void CameraWebRushBack::AttachToTarget()
{
    mReferenceFrame = mRushBackFrame;
    mfYaw = 0.0f;
    mfPitch = -mfRestPitch;
    mfRoll = 0.0f;
}

bool CameraWebRushBack::HandlePhysicCollision(float dt, PSRayIntersectionOut* out)
{
    // Preset so that an anchor that gives no answer leaves the no-bone index rather than an
    // arbitrary one.
    uint32_t bone = kNoCameraBone;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhAnchor, nullptr, kMsgAnchorGetCameraBone, &bone);
    BUVector3 bonePos;
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->BoneGetWorldPos(mhAnchor, nullptr, bone, nullptr, nullptr, nullptr, &bonePos);
    const BXMatrix4 hero = PlayerData::GetHeroPos();
    // The offsets run along the hero's own axes, so the origin turns with him. With the bone at
    // (0, 2, 0), right (1, 0, 0) and up (0, 1, 0) the ray starts at (0.5, 2.3, 0).
    const BXVector3 origin = BXVector3(bonePos) + hero.GetRow(BXMatrix3::kRightRow) * kRayOriginRight +
                             hero.GetRow(BXMatrix3::kUpRow) * kRayOriginUp;
    return BaseCameraController::HandlePhysicCollision(dt, mfRecoveryRate, origin, mCameraPos, false, out);
}

// --- Web shot from the ground -----------------------------------------------------------------

CameraWebShotGround::CameraWebShotGround(const BaseArgs* args) : Camera3rd(args, true) {}

CameraWebShotGround::~CameraWebShotGround() = default;

uint32_t CameraWebShotGround::HandleMessage(uint32_t id, void* data)
{
    // The camera keeps its own blend time.
    if (id == CameraMsg::kSetBlendTime)
        return 1;
    return Camera3rd::HandleMessage(id, data);
}

void CameraWebShotGround::UpdateActive(float dt)
{
    Camera3rd::UpdateActive(dt);
}

// --- Mini boss --------------------------------------------------------------------------------

CameraMiniBoss::CameraMiniBoss(const BaseArgs* args) : Camera3rd(args, true) {}

CameraMiniBoss::~CameraMiniBoss() = default;

void CameraMiniBoss::Init()
{
    Camera3rd::Init();
}

uint32_t CameraMiniBoss::HandleMessage(uint32_t id, void* data)
{
    return Camera3rd::HandleMessage(id, data);
}

uint32_t CameraMiniBoss::HandleAction(const ActionContext* context)
{
    return BaseCameraController::HandleAction(context);
}

void CameraMiniBoss::UpdateInfo()
{
    Camera3rd::UpdateInfo();
}

void CameraMiniBoss::EnterActive()
{
    Camera3rd::EnterActive();
}

void CameraMiniBoss::UpdateActive(float dt)
{
    Camera3rd::UpdateActive(dt);
}
