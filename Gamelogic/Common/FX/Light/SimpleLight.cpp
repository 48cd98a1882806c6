/*
 * Drives one light's intensity between dark and the value captured in Init, at once or at a steady
 * rate. The actions and the fade-in message end up in SwitchOn, SwitchOff or FadeTo. FadeTo sets a
 * rate and a target, and UpdateTransition moves the live intensity toward that target on each step
 * until it is reached, switching the object off if the target is dark. A cross fade links two
 * lights by sending the fade-in message to the other one.
 */
#include "Gamelogic/Common/FX/Light/SimpleLight.h"

#include <cmath>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILight.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/FX/Light/LightRecords.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Fields of the action records after their header.
constexpr size_t kSimpleLightActionFirst = BaseArgs::kHeaderSize;
constexpr size_t kSimpleLightActionSecond = BaseArgs::kHeaderSize + 4;

} // namespace

BaseObject* GLInstanciateSimpleLight(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<SimpleLight>(args, first, second);
}

SimpleLight::SimpleLight(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_TRANSITION, static_cast<StepFn>(&SimpleLight::UpdateTransition), nullptr, nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
}

void SimpleLight::Init()
{
    BaseLogic::Init();
    // Read before the intensity is zeroed below, since SwitchOn and the fade-in message return to
    // this value.
    mfFullIntensity = gpAPILight->IntensityGet(kSelf, nullptr);
    mfTarget = mfFullIntensity;
    if (GLAPIGameObj::IsActive(kSelf, nullptr))
        return;
    GLAPIGameObj::Activate(kSelf, nullptr, 0);
    gpAPILight->IntensitySet(kSelf, nullptr, 0.0f);
    mfTarget = 0.0f;
}

uint32_t SimpleLight::HandleMessage(uint32_t id, void* data)
{
    if (id != kMsgFadeIn)
        return BaseLogic::HandleMessage(id, data);
    // With no payload the time is 0, which makes FadeTo switch at once.
    FadeTo(mfFullIntensity, data != nullptr ? *static_cast<const float*>(data) : 0.0f);
    return 1;
}

uint32_t SimpleLight::HandleAction(const ActionContext* context)
{
    const BaseArgs* action = context != nullptr ? context->mpAction : nullptr;
    if (action == nullptr)
        return BaseLogic::HandleAction(context);
    switch (action->muiTypeId) {
    case kActionOn:
        SwitchOn();
        return 1;
    case kActionOff:
        SwitchOff();
        return 1;
    case kActionFadeTo:
        FadeTo(action->ReadField<float>(kSimpleLightActionFirst, 0.0f),
               action->ReadField<float>(kSimpleLightActionSecond, 0.0f));
        return 1;
    // This light fades out even when no light of that name is found. The other one is sent the
    // same time.
    case kActionCrossFade: {
        float time = action->ReadField<float>(kSimpleLightActionSecond, 0.0f);
        FadeTo(0.0f, time);
        const uint32_t name = action->ReadField<uint32_t>(kSimpleLightActionFirst, 0);
        const GameObjHandle other = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_LIGHT, name);
        if (other != kNoGameObjHandle)
            gpAPILogic->SendMessage(other, nullptr, kMsgFadeIn, &time);
        return 1;
    }
    default:
        return BaseLogic::HandleAction(context);
    }
}

void SimpleLight::SwitchOn()
{
    gpAPILight->IntensitySet(kSelf, nullptr, mfFullIntensity);
    mfTarget = mfFullIntensity;
    GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
    SetNextState(kFirstSpecialState, kExecutingSlot);
}

void SimpleLight::SwitchOff()
{
    // With target and intensity both 0, a transition still running counts as reached on its next
    // step and goes idle.
    mfTarget = 0.0f;
    gpAPILight->IntensitySet(kSelf, nullptr, 0.0f);
    GLAPIGameObj::Activate(kSelf, nullptr, 0);
}

// A time too short to divide by switches at once: on at full for any
// target worth showing, else off.
void SimpleLight::FadeTo(float target, float time)
{
    mfDuration = time;
    if (time < LightRecords::kLightEpsilon) {
        if (target >= LightRecords::kLightEpsilon)
            SwitchOn();
        else
            SwitchOff();
        return;
    }
    mfTarget = target;
    // The rate is based on the live intensity: going from 0.5 to 2.0 in 3 seconds gives 0.5 per
    // second.
    mfRate = std::fabs(target - gpAPILight->IntensityGet(kSelf, nullptr)) / time;
    GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
    SetNextState(STATE_TRANSITION, kExecutingSlot);
}

void SimpleLight::UpdateTransition(float dt)
{
    const float current = gpAPILight->IntensityGet(kSelf, nullptr);
    const float step = mfRate * dt;
    float next = current < mfTarget ? current + step : current - step;
    // Overshoot is cut off at the target: at 1.9 with a target of 2.0, a step of 0.25 would give
    // 2.15, so 2.0 is written. An intensity already equal to the target takes the downward branch
    // and counts as reached.
    const bool reached = current < mfTarget ? next >= mfTarget : next <= mfTarget;
    if (reached) {
        next = mfTarget;
        if (mfTarget < LightRecords::kLightEpsilon)
            GLAPIGameObj::Activate(kSelf, nullptr, 0);
        SetNextState(STATE_IDLE, kExecutingSlot);
    }
    gpAPILight->IntensitySet(kSelf, nullptr, next);
}
