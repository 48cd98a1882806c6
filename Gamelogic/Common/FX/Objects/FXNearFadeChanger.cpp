/*
 * Blends two emission values of one emitter from their current settings to the targets of a change
 * action. The action stores the targets and enters the only state, whose enter function records
 * the start values and clears the clocks. The update function just measures time and posts
 * kMsgStep to the object itself; the emitter is written when that message is handled, and the last
 * step leaves the state.
 */
#include "Gamelogic/Common/FX/Objects/FXNearFadeChanger.h"

#include <algorithm>

#include "Engine/GameLogic/GLAPIEmitter.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/EmissionParams.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {
constexpr uint32_t kNearFadeChangerNoName = 0xFFFFFFFFu;
} // namespace

BaseObject* GLInstanciateFXNearFadeChanger(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<FXNearFadeChanger>(args, first, second);
}

// The emitter is looked up once, by name, and its emission count is kept from then on. If none is
// found, the handle stays empty and a change action starts nothing.
FXNearFadeChanger::FXNearFadeChanger(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_DISTANCES, static_cast<StepFn>(&FXNearFadeChanger::UpdateDistances),
               static_cast<TransitionFn>(&FXNearFadeChanger::EnterDistances), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    const uint32_t name =
        args != nullptr ? args->ReadField<uint32_t>(kArgEmitter, kNearFadeChangerNoName) : kNearFadeChangerNoName;
    if (name != kNearFadeChangerNoName)
        mhEmitter = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_EMITTER, name);
    if (mhEmitter != kNoGameObjHandle)
        muiEmissionCount = gpAPIEmitter->GetEmissionCount(mhEmitter, nullptr);
}

uint32_t FXNearFadeChanger::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr || context->mpAction->muiTypeId != kActionChange)
        return BaseLogic::HandleAction(context);
    const BaseArgs& args = *context->mpAction;
    mfDuration = args.ReadField<float>(kChangeDuration, 0.0f);
    mfTargetNearFade = args.ReadField<float>(kChangeNearFade, 0.0f);
    mfTargetNearDistance = args.ReadField<float>(kChangeNearDistance, 0.0f);
    // Without an emitter the action still counts as handled, but the state is not entered.
    if (mhEmitter != kNoGameObjHandle)
        SetNextState(STATE_DISTANCES, kExecutingSlot);
    return 1;
}

uint32_t FXNearFadeChanger::HandleMessage(uint32_t id, void* data)
{
    if (id != kMsgStep)
        return BaseLogic::HandleMessage(id, data);
    ApplyStep();
    return 1;
}

void FXNearFadeChanger::EnterDistances(uint32_t)
{
    EmissionParams params;
    // Only emission 0 is read, and its values serve as the start for all emissions in ApplyStep().
    // If the read fails, the earlier start values stay.
    if (mhEmitter != kNoGameObjHandle && gpAPIEmitter->GetEmissionParams(mhEmitter, nullptr, 0, params)) {
        mfStartNearFade = params.nearFade;
        mfStartNearDistance = params.nearDistance;
    }
    mfTotalTime = 0.0f;
    mfStepTime = 0.0f;
}

void FXNearFadeChanger::UpdateDistances(float dt)
{
    mfTotalTime += dt;
    mfStepTime += dt;
    if (mfStepTime < kStepTime)
        return;
    // Time beyond the half second is dropped here, but mfTotalTime keeps it, so uneven frames
    // shift the steps without distorting the blend.
    mfStepTime = 0.0f;
    gpAPILogic->PostMessage(kSelf, nullptr, kMsgStep, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

// Computes each value from the start and the total time, not from the previous step, so no error
// builds up. From 10 to 20 over 2 s, the step at 0.5 s has a share of 0.25 and sets 12.5.
void FXNearFadeChanger::ApplyStep()
{
    // A duration of 0 or less reaches the targets at the first step.
    const float share = mfDuration > 0.0f ? std::clamp(mfTotalTime / mfDuration, 0.0f, 1.0f) : 1.0f;
    if (mhEmitter != kNoGameObjHandle) {
        for (uint32_t i = 0; i < muiEmissionCount; ++i) {
            EmissionParams params;
            // An emission that cannot be read is skipped; writing it would replace its other
            // parameters with defaults.
            if (!gpAPIEmitter->GetEmissionParams(mhEmitter, nullptr, i, params))
                continue;
            params.nearFade = mfStartNearFade + (mfTargetNearFade - mfStartNearFade) * share;
            params.nearDistance = mfStartNearDistance + (mfTargetNearDistance - mfStartNearDistance) * share;
            gpAPIEmitter->SetEmissionParams(mhEmitter, nullptr, i, params);
        }
    }
    // The exact comparison works because the clamp yields exactly 1 at or past the duration. With
    // 1.2 s and steps at 0.5, 1.0 and 1.5 s, the third step sets the targets and ends the change.
    if (share == 1.0f)
        SetNextState(kNoState, kExecutingSlot);
}
