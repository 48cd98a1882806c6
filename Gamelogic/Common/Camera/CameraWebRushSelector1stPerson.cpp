/*
 * An orbit camera that changes only how Camera3rd starts. AttachToTarget lets Camera3rd attach
 * first, then replaces the pitch with one measured from the camera holder's forward axis, or with
 * the rest pitch depending on the hero's answer. The yaw is left as Camera3rd set it.
 */
#include "Gamelogic/Common/Camera/CameraWebRushSelector1stPerson.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

BaseObject* GLInstanciateCameraWebRushSelector1stPerson(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraWebRushSelector1stPerson>(args, first, second);
}

CameraWebRushSelector1stPerson::CameraWebRushSelector1stPerson(const BaseArgs* args) : Camera3rd(args, true) {}

CameraWebRushSelector1stPerson::~CameraWebRushSelector1stPerson() = default;

void CameraWebRushSelector1stPerson::Init()
{
    Camera3rd::Init();
}

uint32_t CameraWebRushSelector1stPerson::HandleMessage(uint32_t id, void* data)
{
    // The camera keeps its own blend time.
    if (id == CameraMsg::kSetBlendTime)
        return 1;
    return Camera3rd::HandleMessage(id, data);
}

void CameraWebRushSelector1stPerson::AttachToTarget()
{
    Camera3rd::AttachToTarget();
    BXVector3 holderFront;
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, nullptr, nullptr, &holderFront, nullptr);
    // Angle above the plane square to the reference up: a forward 60 degrees from up gives a pitch
    // of 30 degrees, and one beyond 90 degrees gives a negative pitch.
    const float pitch = skfHalfPi - MathUtil::Get3DVectorAngle(holderFront, mReferenceFrame.GetUp());
    // The hero writes a u32 answer.
    uint32_t moduleType = kMainModuleQueryPreset;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgHeroGetMainModuleType, &moduleType);
    // The preset differs from the ground value, so a hero that does not answer keeps the measured
    // pitch. On the ground -0.4 becomes the negated rest pitch, while 0.3 stays.
    mfPitch = moduleType == kMainModuleGround && pitch < 0.0f ? -mfRestPitch : pitch;
    ClampAngleY();
}
