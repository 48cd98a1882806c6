/*
 * Turns a step counter into a pose of a material animation on the object itself. Init finds the
 * material and then its animation, and requests the active state only when both exist; entering it
 * starts the animation paused at time 0. From then on nothing runs per frame: step messages and
 * actions raise the count and set the time, and leaving the state stops the animation.
 */
#include "Gamelogic/Levels/Bosses/Boss_Destroyer_01/Logics/MatAnimProgressFX.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateMatAnimProgressFX(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<MatAnimProgressFX>(args, first, second);
}

MatAnimProgressFX::MatAnimProgressFX(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    // No step function is given, so the pose changes only when a message or action arrives.
    SetStateFn(STATE_ACTIVE, nullptr, static_cast<TransitionFn>(&MatAnimProgressFX::EnterActive),
               static_cast<TransitionFn>(&MatAnimProgressFX::ExitActive), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

uint32_t MatAnimProgressFX::StepsNeeded() const
{
    return GetArgs() != nullptr ? GetArgs()->ReadField<uint32_t>(kArgStepsNeeded, 0) : 0;
}

void MatAnimProgressFX::Init()
{
    BaseLogic::Init();
    const BaseArgs* args = GetArgs();
    const uint32_t material = args != nullptr ? args->ReadField<uint32_t>(kArgMaterial, kNoName) : kNoName;
    const uint32_t animation = args != nullptr ? args->ReadField<uint32_t>(kArgMaterialAnim, kNoName) : kNoName;
    // Any missing name, material or animation leaves the object in no state, and the handle keeps
    // the value that kMsgActivate tests.
    if (material == kNoName || animation == kNoName || gpAPI3dObj == nullptr)
        return;
    muiMaterial = gpAPI3dObj->FindMaterialIndexFromCRC(kSelf, nullptr, material);
    if (muiMaterial == kNoMaterial)
        return;
    // The animation is looked up on the material index found just above, so the two searches
    // cannot change places.
    mhMaterialAnim = gpAPI3dObj->FindMaterialAnimHandleFromCRC(kSelf, nullptr, muiMaterial, animation);
    if (mhMaterialAnim != kNoMaterialAnimHandle)
        SetNextState(STATE_ACTIVE, 0);
}

void MatAnimProgressFX::Reset()
{
    if (gpAPI3dObj != nullptr) {
        // The old animation is stopped before the new one plays. The pause then keeps time from
        // running on, so that only MaterialAnimSetTime moves the pose.
        gpAPI3dObj->MaterialAnimStop(kSelf, nullptr, muiMaterial);
        gpAPI3dObj->MaterialAnimPlay(kSelf, nullptr, muiMaterial, mhMaterialAnim, kPlayFlags, kSelf, nullptr);
        gpAPI3dObj->MaterialAnimPause(kSelf, nullptr, muiMaterial, true);
        gpAPI3dObj->MaterialAnimSetTime(kSelf, nullptr, muiMaterial, 0.0f);
    }
    SetNextState(STATE_ACTIVE, 0);
    muiSteps = 0;
}

void MatAnimProgressFX::EnterActive(uint32_t)
{
    Reset();
    // The duration is asked for by material, without naming the animation, so Reset has to put the
    // animation on that material first.
    mfDuration = gpAPI3dObj != nullptr ? gpAPI3dObj->MaterialAnimGetDuration(kSelf, nullptr, muiMaterial) : 0.0f;
}

void MatAnimProgressFX::ExitActive(uint32_t)
{
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->MaterialAnimStop(kSelf, nullptr, muiMaterial);
}

// With 4 steps needed and a duration of 2.0, the third step sets 2.0 * 3 / 4 = 1.5. A fifth step
// leaves the count at 4: as a message it ends early, as an action it sets 2.0 again.
void MatAnimProgressFX::Step(bool poseAtEnd)
{
    const uint32_t needed = StepsNeeded();
    // Remembered before the increment, since after the last needed step the comparison would
    // already be false.
    const bool counted = muiSteps < needed;
    if (counted)
        ++muiSteps;
    if (!counted && !poseAtEnd)
        return;
    // The step has been counted by now even if it cannot be shown, but entering the active state
    // sets the count back to 0.
    if (GetCurrentState(0) != STATE_ACTIVE || gpAPI3dObj == nullptr)
        return;
    // With no steps needed there is nothing left to do: the full duration.
    const float time =
        needed != 0 ? mfDuration * static_cast<float>(muiSteps) / static_cast<float>(needed) : mfDuration;
    gpAPI3dObj->MaterialAnimSetTime(kSelf, nullptr, muiMaterial, time);
}

uint32_t MatAnimProgressFX::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgStep:
        Step(false);
        return 1;
    case kMsgReset:
        Reset();
        return 1;
    case kMsgActivate:
        muiSteps = 0;
        // Without an animation the message is still reported as handled, but no state is
        // requested.
        if (mhMaterialAnim != kNoMaterialAnimHandle)
            SetNextState(STATE_ACTIVE, 0);
        return 1;
    case kMsgDeActivate:
        SetNextState(kNoState, 0);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// Actions reuse the message ids for step and reset; activation and deactivation are left to
// messages and the base class.
uint32_t MatAnimProgressFX::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kMsgStep:
        Step(true);
        return 1;
    case kMsgReset:
        Reset();
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}
