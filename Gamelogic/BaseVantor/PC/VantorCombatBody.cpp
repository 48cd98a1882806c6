// The body settings a combat move changes: friction, gravity with its
// move-by-animation bit, the collision-disable flag of the body, the
// freeze frame of a hit and the time-scale effect of an animation event.
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/Physic/PSMoveByAnimationParams.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/Common/Manager/TimeScaleManager.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr float kfCombatGravity = -30.0f;
// The move-by-animation bit set while gravity is off.
constexpr uint32_t kMoveByAnimNoGravity = PSMoveByAnimationParams::kModeKeepYWhenStill;
// Short enough that a stopped time scale ends practically at once, without being an exact zero.
constexpr float kfTimeScaleStopBlend = 1e-6f;
// The disable-collision flag the combat sets on the hero's body primitive.
constexpr uint32_t kCombatDisableCollision = 16;
// Time-scale requests: their priority, the flags while the block's flag
// word is set, the hero's own factor; event blends count 30 Hz frames.
constexpr auto kTimeScalePriority = Enums::TIMESCALEPRIORITY_2;
constexpr uint32_t kTimeScaleFlagged = 8;
constexpr float kfTimeScaleHeroFactor = 1.0f;
// One frame at 30 Hz in seconds: a blend of 6 frames becomes 0.2 s.
constexpr float kfTimeScaleFrame = 0.03333334f;
constexpr float kfDefaultTimeScaleCoolDown = 3.0f;

float ReadFloat(const BaseArgs& record, uint32_t offset)
{
    return record.ReadField<float>(offset, 0.0f);
}

// Any nonzero flag word gives the same request flag; the word's own bits are not passed on. Both 1
// and 256 yield 8.
uint32_t TimeScaleFlags(const BaseArgs& record, uint32_t offset)
{
    return record.ReadField<uint32_t>(offset, 0) != 0 ? kTimeScaleFlagged : 0;
}

} // namespace

// Calls must come in pairs, saving first and restoring after. A second save in a row would read
// back the 0 written by the first and lose the real friction.
void VantorCombat::ModifyFriction(bool save)
{
    if (gpAPIPhysic == nullptr)
        return;
    PSPhysicParams params;
    // The current block is read first and written back whole, so the other physics parameters keep
    // their values.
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
    // Replaces the whole gravity vector rather than scaling it, so switching on always gives the
    // combat value, whatever was set before.
    params.gravity = BUVector3(0.0f, on ? kfCombatGravity : 0.0f, 0.0f);
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
    // Without a move-by-animation module the body's gravity has still been changed; only the mode
    // bit is skipped.
    const uint32_t module = GetMoveByAnimModule();
    if (module == Vantor::kNoIndex)
        return;
    PSMoveByAnimationParams moveByAnim;
    gpAPIPhysic->ModuleGetParams(module, &moveByAnim);
    // The bit is the inverse of gravity. Only this bit is touched, and the other mode flags
    // survive the read and write.
    if (on)
        moveByAnim.modeFlags &= ~kMoveByAnimNoGravity;
    else
        moveByAnim.modeFlags |= kMoveByAnimNoGravity;
    gpAPIPhysic->ModuleSetParams(module, &moveByAnim);
}

// Stops the effect held under kTimeScaleOwner, the owner ApplyFreezeFrame starts with.
// HandleTimeScaleEvent passes the hero's object handle as owner instead.
void VantorCombat::ResetTimeScale()
{
    TimeScaleManager::StopTimeScale(kTimeScaleOwner, kfTimeScaleStopBlend);
}

void VantorCombat::SetCombatDisableCollisionFlag(bool on)
{
    // The flag lives on the hero's main collision primitive, so without a hero, a physics API or
    // that primitive the call changes nothing.
    const Vantor* hero = GetVantor();
    if (hero == nullptr || gpAPIPhysic == nullptr || hero->GetMainColPrim() == Vantor::kNoIndex)
        return;
    if (on)
        gpAPIPhysic->ColPrimDisableCollisionFlagsAdd(kSelf, nullptr, hero->GetMainColPrim(), kCombatDisableCollision);
    else
        gpAPIPhysic->ColPrimDisableCollisionFlagsRemove(kSelf, nullptr, hero->GetMainColPrim(),
                                                        kCombatDisableCollision);
}

void VantorCombat::ApplyFreezeFrame()
{
    // Without a target nothing is touched, and a freeze already running goes on.
    if (mhMainTarget == kNoGameObjHandle)
        return;
    // Comes before the parameter check, so a hit with no freeze parameters still ends the previous
    // freeze.
    ResetTimeScale();
    if (mpFreezeFrameParams == nullptr)
        return;
    const BaseArgs& params = *mpFreezeFrameParams;
    TimeScaleManager::StartTimeScale(ReadFloat(params, kFreezeScale), kTimeScaleOwner, kTimeScalePriority,
                                     TimeScaleFlags(params, kFreezeFlags), ReadFloat(params, kFreezeBlendIn),
                                     ReadFloat(params, kFreezeHold), ReadFloat(params, kFreezeBlendOut),
                                     kNoGameObjHandle, kfTimeScaleHeroFactor);
}

// Once per cool-down: the event's slow motion, owned by the hero.
void VantorCombat::HandleTimeScaleEvent(const AnimEvent_MsgData& event)
{
    const BaseArgs* args = event.mpValue != nullptr ? event.mpValue->GetData() : nullptr;
    // Events arriving during the cool-down are dropped, not queued. An event without data does not
    // start a cool-down either.
    if (mbTimeScaleCoolDown != 0 || args == nullptr)
        return;
    // Blend lengths are stored as whole frames and converted to seconds, while the duration below
    // is passed on as the float it is stored as.
    const float blendIn = static_cast<float>(args->ReadField<uint32_t>(kTimeScaleEventBlendIn, 0)) * kfTimeScaleFrame;
    const float blendOut = static_cast<float>(args->ReadField<uint32_t>(kTimeScaleEventBlendOut, 0)) * kfTimeScaleFrame;
    TimeScaleManager::StartTimeScale(ReadFloat(*args, kTimeScaleEventScale), GLAPIGameObj::GetGameObj(kSelf, nullptr),
                                     kTimeScalePriority, TimeScaleFlags(*args, kTimeScaleEventFlags), blendIn,
                                     ReadFloat(*args, kTimeScaleEventDuration), blendOut, kNoGameObjHandle,
                                     kfTimeScaleHeroFactor);
    mbTimeScaleCoolDown = 1;
    const uint32_t timer = mauiTimers[TIMER_TIMESCALE_COOLDOWN];
    // The interval comes from the combat parameters, with 3 as the fallback. Resetting before
    // starting makes each cool-down count from zero instead of resuming an earlier run.
    GLAPIGameObj::TimerSetInterval(timer, GetCombatParam(kParamsTimeScaleCoolDown, kfDefaultTimeScaleCoolDown));
    GLAPIGameObj::TimerReset(timer);
    GLAPIGameObj::TimerStart(timer);
}
