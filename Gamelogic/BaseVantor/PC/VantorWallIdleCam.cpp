// The wall idle's camera set-up: the idle position nudged off the geometry
// above and beside it, the wall frame and side handed to the wall-idle
// camera, and its registration.
#include <cstdint>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/BaseVantor/PC/VantorWallIdle.h"
#include "Gamelogic/Common/Camera/CameraWallIdle.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The clearance sweeps: a sphere 0.3 out from the wall.
constexpr float kfClearRadius = 0.25f;
constexpr float kfClearOut = 0.3f;
constexpr float kfOverheadReach = 1.1f;
constexpr float kfSideReach = 1.0f;
constexpr uint32_t kuiClearFlags = PSRayIntersectionIn::kFlagSurfacePointWithinSegment;
constexpr uint32_t kuiClearObjects = 2;
constexpr uint32_t kuiClearSurface = 1;
// The camera's anchor lies this far out from the wall.
constexpr float kfAnchorOut = 0.5f;

// The untravelled share of the sweep, 0 when it meets nothing.
float Blocked(const BXVector3& start, const BXVector3& sweep)
{
    PSRayIntersectionOut out;
    if (PhysicUtil::Raycast(start, sweep, kfClearRadius, kuiClearObjects, kuiClearSurface, kSelf, out, kuiClearFlags) ==
        PSRayIntersectionOut::kResultNone)
        return 0.0f;
    return 1.0f - out.fraction;
}

} // namespace

void VantorWallIdle::InitCam()
{
    const BXVector3 normal = mWallOri.GetUp();
    const BXVector3 front = mWallOri.GetAt();
    const BXVector3 right = mWallOri.GetRight();
    mvWallPos.y -= Blocked(mvWallPos + normal * kfClearOut, front * kfOverheadReach) * kfOverheadReach;
    const BXVector3 start = mvWallPos + normal * kfClearOut;
    const float rightBlocked = Blocked(start, right * kfSideReach);
    const float leftBlocked = Blocked(start, right * -kfSideReach);
    mvWallPos = mvWallPos - right * rightBlocked;
    mvWallPos = mvWallPos + right * leftBlocked;

    uint8_t wallLeft = mbWallLeft ? 1 : 0;
    SendToCamera(CameraWallIdle::kMsgSetYawLimits, &wallLeft);
    if (mbCamFlag) {
        uint8_t camFlag = 1;
        SendToCamera(CameraWallIdle::kMsgStartAtWallView, &camFlag);
    }
    BXVector3 anchor = mvWallPos;
    if (mbAnchorOnCamera) {
        BUVector3 camPos;
        GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mahCameras[0], nullptr, nullptr, nullptr, nullptr, &camPos);
        anchor = camPos;
    }
    maCamFrame[0] = {normal, 0.0f};
    maCamFrame[1] = {front, 0.0f};
    maCamFrame[2] = {right, 0.0f};
    maCamFrame[3] = {anchor + normal * kfAnchorOut, 1.0f};
    SendToCamera(CameraWallIdle::kMsgWallRecord, maCamFrame);
    VantorHurtHelper::RegisterCamera(mhCameraObj, kCamPriority);
}
