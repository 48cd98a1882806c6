#include "Gamelogic/Common/Camera/CameraCrawlOut.h"

#include <cmath>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {
// A level view direction shorter than this (squared) counts as none.
constexpr float kLevelEpsilon = 1e-12f;
} // namespace

BaseObject* GLInstanciateCameraCrawlOut(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraCrawlOut>(args, first, second);
}

CameraCrawlOut::CameraCrawlOut(const BaseArgs* args) : Camera3rd(args, true)
{
    muiPreferredIncomingTransition = CAMERA_TRANSITION_LINEAR;
}

CameraCrawlOut::~CameraCrawlOut() = default;

// The previous camera is not recorded.
void CameraCrawlOut::HandleCameraControllerSwitchPending(ActiveCameraChangedData*) {}

// Starts from the view on screen: level, with its roll about the level view
// direction.
void CameraCrawlOut::AttachToTarget()
{
    mReferenceFrame = mAnchorFrame;
    BXVector3 right, up, at;
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, &right, &up, &at, nullptr);
    mfPitch = 0.0f;
    BXVector3 f(at.x, 0.0f, at.z);
    if (f.SquaredLength() > kLevelEpsilon)
        f.Normalize();
    if (f.SquaredLength() == 0.0f) {
        // Straight up or down: no roll to keep; the view's right gives the yaw.
        f = right;
        mfRoll = 0.0f;
    } else {
        mfRoll = MathUtil::Get2DVectorAngle(up, BXVector3::sUnitY, f);
        if (mfRoll > skfPi)
            mfRoll -= skfTwoPi;
        else if (mfRoll < -skfPi)
            mfRoll += skfTwoPi;
    }
    mfYaw = GetXAngleToVectorFromRef(f);
}

void CameraCrawlOut::UpdateActive(float dt)
{
    ReturnRoll(dt);
    Camera3rd::UpdateActive(dt);
}

// The roll returns to 0 at a speed growing with what is left, from 2 degrees
// per second up to a half turn per half blend time; never past 0.
void CameraCrawlOut::ReturnRoll(float dt)
{
    const BaseArgs* args = GetArgs();
    const float blendTime = args != nullptr ? args->ReadField<float>(kArgBlendTime, 0.0f) : 0.0f;
    // Without a blend time the roll is gone at once.
    if (blendTime <= 0.0f) {
        mfRoll = 0.0f;
        return;
    }
    const float fullSpeed = skfPi / (blendTime * 0.5f);
    const float a = std::fabs(mfRoll);
    float v;
    if (a < kSmallRoll)
        v = kMinRollSpeed;
    else if (a >= skfPi)
        v = fullSpeed;
    else
        v = kMinRollSpeed + (fullSpeed - kMinRollSpeed) * (a - kSmallRoll) / kRollRamp;
    const float step = mfRoll > 0.0f ? -v * dt : v * dt;
    mfRoll = std::fabs(step) <= a ? mfRoll + step : 0.0f;
}
