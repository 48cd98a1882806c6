#include "Gamelogic/Common/Camera/CameraJump.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

BaseObject* GLInstanciateCameraJump(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraJump>(args, first, second);
}

CameraJump::CameraJump(const BaseArgs* args) : Camera3rd(args, true)
{
    muiPreferredIncomingTransition = CAMERA_TRANSITION_LINEAR;
}

CameraJump::~CameraJump() = default;

uint32_t CameraJump::HandleMessage(uint32_t id, void* data)
{
    if (id == kMsgTakeoff) {
        if (data != nullptr)
            mbTakeoff = *static_cast<const uint8_t*>(data);
        return 1;
    }
    // The hero's root-motion jumps move the anchor on their own: only a
    // blend needs to hear of them.
    if (id == CameraMsg::kApplyPlayAndMove && !IsInTransition() && !IsUpdatingOut())
        return 1;
    return Camera3rd::HandleMessage(id, data);
}

// The rest pitch as a pitch: the orbit camera returns to minus Args 120.
void CameraJump::UpdateInfo()
{
    Camera3rd::UpdateInfo();
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    mfBaseHeight = args->ReadField<float>(kArgHeight, 0.0f);
    mfBaseDistance = args->ReadField<float>(kArgRestDistance, 0.0f);
    mfBasePitch = -mfRestPitch;
}

void CameraJump::EnterActive()
{
    Camera3rd::EnterActive();
    mfJumpTimer = 0.0f;
    mbTakeoff = 0;
    mbVerticalInput = 0;
}

// The time to the apex is -v / g; without gravity pulling down the apex
// never comes.
float CameraJump::ApexProgress(float timer, float verticalSpeed, float gravity)
{
    float toApex;
    if (gravity < 0.0f)
        toApex = -verticalSpeed / gravity;
    else
        toApex = verticalSpeed == 0.0f ? 0.0f : skfMaxFloat;
    const float total = timer + toApex;
    if (total <= 0.0f)
        return 1.0f;
    return std::min(timer / total, 1.0f);
}

void CameraJump::UpdateActive(float dt)
{
    mfJumpTimer += dt;
    float x = 0.0f;
    float y = 0.0f;
    if (GetCameraInput(x, y, false) && std::fabs(y) > kVerticalInputThreshold)
        mbVerticalInput = 1;
    if (mbTakeoff && !mbVerticalInput) {
        const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
        BUVector3 velocity;
        if (gpAPIPhysic != nullptr)
            gpAPIPhysic->GetLinearVelocity(hero, nullptr, velocity);
        float p = 1.0f;
        if (velocity.y > 0.0f) {
            // Stays at the default gravity when the hero has no body.
            PSPhysicParams params;
            if (gpAPIPhysic != nullptr)
                gpAPIPhysic->GetPhysicParams(hero, nullptr, params);
            p = ApexProgress(mfJumpTimer, velocity.y, params.gravity.y);
            mDistance = mfBaseDistance + kApexDistance * p;
            mfHeight = mfBaseHeight - kApexHeightDrop * p;
        }
        // Past the apex the pitch keeps aiming at the full tilt; distance and
        // height stay where the rise left them.
        mfPitch = MathUtil::DoProportionalInterpolation(dt, mfPitch, mfBasePitch - kApexTilt * p, kPitchGain,
                                                        -skfMaxFloat, skfMaxFloat);
    }
    Camera3rd::UpdateActive(dt);
}
