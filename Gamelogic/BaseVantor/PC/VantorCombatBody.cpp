// The body settings a combat move changes: friction, gravity with its
// move-by-animation bit, the collision-disable flag of the body and the
// freeze-frame time scale.
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSMoveByAnimationParams.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/Common/Manager/TimeScaleManager.h"

namespace {

constexpr GameObjHandle kSelf = 0x80000001u;
constexpr float kfCombatGravity = -30.0f;
// The move-by-animation bit set while gravity is off.
constexpr uint32_t kMoveByAnimNoGravity = PSMoveByAnimationParams::kModeKeepYWhenStill;
// The owner of the combat's time-scale requests.
constexpr GameObjHandle kTimeScaleOwner = 0xBEEFCAFE;
constexpr float kfTimeScaleStopBlend = 1e-6f;
// The disable-collision flag the combat sets on the hero's body primitive.
constexpr uint32_t kCombatDisableCollision = 16;

} // namespace

void VantorCombat::ModifyFriction(bool save)
{
    if (gpAPIPhysic == nullptr)
        return;
    PSPhysicParams params;
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    if (save) {
        mfSavedFriction = params.friction;
        params.friction = 0.0f;
    } else {
        params.friction = mfSavedFriction;
    }
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
}

void VantorCombat::ActivateGravity(bool on)
{
    if (gpAPIPhysic == nullptr)
        return;
    PSPhysicParams params;
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    params.gravity = BUVector3(0.0f, on ? kfCombatGravity : 0.0f, 0.0f);
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
    const uint32_t module = GetMoveByAnimModule();
    if (module == Vantor::kNoIndex)
        return;
    PSMoveByAnimationParams moveByAnim;
    gpAPIPhysic->ModuleGetParams(module, &moveByAnim);
    if (on)
        moveByAnim.modeFlags &= ~kMoveByAnimNoGravity;
    else
        moveByAnim.modeFlags |= kMoveByAnimNoGravity;
    gpAPIPhysic->ModuleSetParams(module, &moveByAnim);
}

void VantorCombat::ResetTimeScale()
{
    TimeScaleManager::StopTimeScale(kTimeScaleOwner, kfTimeScaleStopBlend);
}

void VantorCombat::SetCombatDisableCollisionFlag(bool on)
{
    const Vantor* hero = GetVantor();
    if (hero == nullptr || gpAPIPhysic == nullptr || hero->GetMainColPrim() == Vantor::kNoIndex)
        return;
    if (on)
        gpAPIPhysic->ColPrimDisableCollisionFlagsAdd(kSelf, nullptr, hero->GetMainColPrim(), kCombatDisableCollision);
    else
        gpAPIPhysic->ColPrimDisableCollisionFlagsRemove(kSelf, nullptr, hero->GetMainColPrim(),
                                                        kCombatDisableCollision);
}
