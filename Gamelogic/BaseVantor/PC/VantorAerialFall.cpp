#include "Gamelogic/BaseVantor/PC/VantorAerialFall.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/PSRedirector_Base_MsgData.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/Misc/ForcedAerialFallZone.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerDataStandIn.h"

namespace {

constexpr GameObjHandle kSelf = 0x80000001u;
constexpr float kfSmall = 0.000001f;
constexpr uint32_t kuiZonePlayerContext = 1;
constexpr uint32_t kuiPhysicContextAir = 6;
constexpr uint32_t kuiCameraType = 7;
// The hero's bone that the flight prediction starts from.
constexpr uint32_t kuiPredictionBone = 18;
constexpr float kfOrientMinSpeed = 0.02f;
// CheckColOnTrajectory's answers.
constexpr uint32_t kuiNoCollision = 0;
constexpr uint32_t kuiFloorCollision = 1;

const BXVector3 skvNoTarget(FLT_MAX, FLT_MAX, FLT_MAX);

BXVector3 Horizontal(const BXVector3& v)
{
    return BXVector3(v.x, 0.0f, v.z);
}

} // namespace

VantorAerialFall::VantorAerialFall() : VantorModule(1, 1), mSteerTarget(skvNoTarget)
{
    SetStateFn(kStateFall, static_cast<StepFn>(&VantorAerialFall::UpdateFall),
               static_cast<TransitionFn>(&VantorAerialFall::EnterFall), nullptr, nullptr, nullptr, nullptr, kNoState);
}

float VantorAerialFall::GetLeanTarget(float dotWithRight)
{
    if (dotWithRight > skfLeanThreshold)
        return 1.0f;
    return dotWithRight < -skfLeanThreshold ? 0.0f : kfLeanNeutral;
}

float VantorAerialFall::MoveLean(float lean, float target, float dt)
{
    const float step = kfLeanSpeed * dt;
    return lean < target ? std::min(lean + step, target) : std::max(lean - step, target);
}

float VantorAerialFall::MoveGravity(float gravity, float dt)
{
    const float step = kfGravityRate * dt;
    return gravity < kfDefaultGravity ? std::min(gravity + step, kfDefaultGravity)
                                      : std::max(gravity - step, kfDefaultGravity);
}

BXVector3 VantorAerialFall::GetSteerVelocity(const BXVector3& position, const BXVector3& target,
                                             const BXVector3& velocity, float dt, float maxSpeed)
{
    BXVector3 horizontal = Horizontal(target - position) * (1.0f / dt);
    if (horizontal.SquaredLength() > maxSpeed * maxSpeed)
        horizontal.SetLength(maxSpeed);
    return BXVector3(horizontal.x, std::max(velocity.y, kfTerminalSpeed), horizontal.z);
}

bool VantorAerialFall::CheckAerialFall()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return false;
    bool fall = false;
    if (PlayerDataStandIn::smPlayerInfo.muiPlayerContext == kuiZonePlayerContext) {
        fall = ForcedAerialFallZone::IsInZone(nullptr);
    } else {
        BXVector3 start;
        GLAPI3dObj::BoneGetWorldPos(kSelf, nullptr, hero->GetBone(kuiPredictionBone), nullptr, nullptr, nullptr,
                                    &start);
        BXVector3 velocity;
        gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, velocity);
        float magnitude = 0.0f;
        const BXVector3 input = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
        BXVector3 hitPos;
        BXVector3 hitNormal;
        BXVector3 hitVel;
        const uint32_t hit = CheckColOnTrajectory(start, velocity, hero->GetAirControl(), input, magnitude,
                                                  kfPredictionStep, kfPredictionTime, &hitPos, &hitNormal, &hitVel);
        if (hit == kuiNoCollision) {
            fall = true;
        } else if (hit != kuiFloorCollision) {
            const BXVector3 from = hitPos + hitNormal * kfNormalOffset;
            const BXVector3 down(0.0f, start.y - kfFloorSearchDepth - from.y, 0.0f);
            PSRayIntersectionOut out;
            fall = PhysicUtil::Raycast(from, down, 0.0f, 0, kuiFloorRayEnvironmentMask, kSelf, out, 0) ==
                   PSRayIntersectionOut::kResultNone;
        }
    }
    if (fall)
        hero->SafeSetNextMainModule(this);
    return fall;
}

uint32_t VantorAerialFall::HandleMessage(uint32_t id, void* data)
{
    if (id == kMsgHold && data != nullptr)
        mbHold = *static_cast<const uint8_t*>(data);
    else if (id == kMsgOrientByVel && data != nullptr)
        mbOrientByVel = *static_cast<const uint8_t*>(data);
    else if (id == kMsgSteerTarget && data == nullptr)
        return 1;
    else if (id == kMsgSteerTarget)
        mSteerTarget = *static_cast<const PositionHelper*>(data);
    return VantorModule::HandleMessage(id, data);
}

// With no module before (a forced start), there is no intro nor state flags
// to take from it.
void VantorAerialFall::Activate(LogicModuleEnabled_MsgData&)
{
    SetNextState(muiInitialState == kNoInitialState ? kStateFall : muiInitialState, kExecutingSlot);
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        mhCamera = hero->RegisterCamera(static_cast<Vantor::VNCameraType_e>(kuiCameraType));
    mbFastFallNotified = 0;
    PSPhysicParams params;
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    mfGravity = params.gravity.y < 0.0f ? params.gravity.y : kfDefaultGravity;
    gpAPIPhysic->SetContext(kSelf, nullptr, kuiPhysicContextAir);
    mfLean = kfLeanNeutral;
}

void VantorAerialFall::Deactivate(LogicModuleDisabled_MsgData&)
{
    muiInitialState = kNoInitialState;
    if (gpAPILogic != nullptr && mhCamera != kNoGameObjHandle) {
        uint8_t off = 0;
        gpAPILogic->SendMessage(mhCamera, nullptr, kMsgFastFall, &off);
    }
    mhCamera = kNoGameObjHandle;
    mSteerTarget = PositionHelper(skvNoTarget);
    mbOrientByVel = 1;
}

void VantorAerialFall::EnterFall(uint32_t) {}

void VantorAerialFall::UpdateFall(float dt)
{
    if ((gpAPIPhysic->GetContext(kSelf, nullptr) & 1) == 0) {
        mfGravity = MoveGravity(mfGravity, dt);
        PhysicUtil::SetGravity(0.0f, mfGravity, 0.0f);
    }
    Vantor* hero = GetVantor();
    if (hero == nullptr || hero->CheckTransition(Vantor::CHECK_AERIALFALL, dt))
        return;
    UpdateLean(dt);
    BXVector3 velocity;
    gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, velocity);
    if (!mbFastFallNotified && velocity.y < kfFastFallSpeed && gpAPILogic != nullptr && mhCamera != kNoGameObjHandle) {
        uint8_t on = 1;
        gpAPILogic->SendMessage(mhCamera, nullptr, kMsgFastFall, &on);
        mbFastFallNotified = 1;
    }
}

void VantorAerialFall::UpdateLean(float dt)
{
    float magnitude = 0.0f;
    const BXVector3 input = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
    const BXVector3 right = PlayerDataStandIn::smHeroPos.GetRow(0);
    mfLean = MoveLean(mfLean, GetLeanTarget(input * right), dt);
}

uint32_t VantorAerialFall::HandlePhysicPreUpdate(PSRedirector_Base_MsgData* data)
{
    Vantor* hero = GetVantor();
    if (data == nullptr || hero == nullptr)
        return 0;
    BXVector3 velocity;
    gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, velocity);
    const BXVector3 target = mSteerTarget.GetPos();
    if (target.x == FLT_MAX) {
        float magnitude = 0.0f;
        const BXVector3 input = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
        hero->GetAirControl().AdjustInAirVelocity(data->step, input, magnitude, &velocity);
        velocity.y = std::max(velocity.y, kfTerminalSpeed);
    } else if (data->step > kfSmall) {
        BXVector3 position;
        PhysicUtil::GetPhysicPos(kSelf, nullptr, position);
        velocity = GetSteerVelocity(position, target, velocity, data->step, hero->GetAirControl().mfMaxSpeed);
    }
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, velocity);
    if (mbOrientByVel)
        UpdateOriByVelWithMoveHelper(data->step, hero->GetFall().GetInAirMove(), nullptr, nullptr, kfOrientMinSpeed);
    return 1;
}
