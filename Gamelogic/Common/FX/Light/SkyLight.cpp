/*
 * Moves one light's intensity to a target in a straight line over a given time. HandleAction reads
 * the target and duration, notes the live intensity as the start and enters the fade state;
 * UpdateFade then derives each intensity from the elapsed time and leaves the state at the end.
 */
#include "Gamelogic/Common/FX/Light/SkyLight.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPILight.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/FX/Light/LightRecords.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr size_t kSkyLightActionTarget = BaseArgs::kHeaderSize;
constexpr size_t kSkyLightActionDuration = BaseArgs::kHeaderSize + 4;

} // namespace

BaseObject* GLInstanciateSkyLight(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<SkyLight>(args, first, second);
}

SkyLight::SkyLight(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_FADE, static_cast<StepFn>(&SkyLight::UpdateFade), nullptr, nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

// Only a fade upward starts: a target at or below the current intensity
// leaves the light as it is.
uint32_t SkyLight::HandleAction(const ActionContext* context)
{
    const BaseArgs* action = context != nullptr ? context->mpAction : nullptr;
    if (action == nullptr || action->muiTypeId != kActionFadeTo)
        return BaseLogic::HandleAction(context);
    mfTarget = action->ReadField<float>(kSkyLightActionTarget, 0.0f);
    mfDuration = action->ReadField<float>(kSkyLightActionDuration, 0.0f);
    mfStart = gpAPILight->IntensityGet(kSelf, nullptr);
    mfElapsed = 0.0f;
    if (mfTarget - mfStart > LightRecords::kLightEpsilon)
        SetNextState(STATE_FADE, kExecutingSlot);
    return 1;
}

void SkyLight::UpdateFade(float dt)
{
    mfElapsed += dt;
    // Tested before the division below, so a duration of 0 sets the target on the first step and
    // does not divide by zero.
    if (mfElapsed >= mfDuration) {
        gpAPILight->IntensitySet(kSelf, nullptr, mfTarget);
        SetNextState(kFirstSpecialState, kExecutingSlot);
        return;
    }
    // From 0.2 to 1.0 over 4 seconds, 1 second in gives 0.2 + 0.25 * 0.8 = 0.4.
    gpAPILight->IntensitySet(kSelf, nullptr, mfStart + (mfElapsed / mfDuration) * (mfTarget - mfStart));
}
