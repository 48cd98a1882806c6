/*
 * Fades a light's shadow strength in and out over time and switches the light object on and off
 * around the fades. Init captures the live shadow record as the full one; Reset writes it back and
 * switches the object off. The activate and deactivate messages go through StartFade, which notes
 * the strength to fade from, and the two step functions work from that and the full record. A
 * finished fade out posts the reset message to its own object, so the full record returns when
 * that message is handled.
 */
#include "Gamelogic/Common/FX/Light/ManagedLightModule.h"

#include <cmath>

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILight.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/FX/Light/LightRecords.h"
#include "Gamelogic/Main/SelfHandle.h"

ManagedLightModule::ManagedLightModule()
    : BaseModule(STATE_COUNT), mFull(LightRecords::MakeShadowMapCast()), mCurrent(LightRecords::MakeShadowMapCast())
{
    SetStateFn(STATE_FADE_IN, static_cast<StepFn>(&ManagedLightModule::UpdateFadeIn), nullptr, nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_FADE_OUT, static_cast<StepFn>(&ManagedLightModule::UpdateFadeOut), nullptr, nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
}

void ManagedLightModule::Init()
{
    // The capture must come before Reset, which writes mFull back to the light.
    gpAPILight->ShadowMapCastGet(kSelf, nullptr, mFull);
    Reset();
}

void ManagedLightModule::Reset()
{
    gpAPILight->ShadowMapCastSet(kSelf, nullptr, mFull);
    SetNextState(kFirstSpecialState, 0);
    GLAPIGameObj::Activate(kSelf, nullptr, 0);
}

uint32_t ManagedLightModule::HandleMessage(uint32_t id, void* data)
{
    // Without an owner the base class takes the message and no fade starts here.
    if (GetOwner() == nullptr)
        return BaseModule::HandleMessage(id, data);
    switch (id) {
    // Passed on: the light's other modules switch with it.
    case kMsgActivate:
        StartFade(data, true);
        return kResultPassOn;
    case kMsgDeActivate:
        StartFade(data, false);
        return kResultPassOn;
    case kMsgReset:
        Reset();
        return 1;
    case kMsgReadArgs:
        gpAPILight->ShadowMapCastGet(kSelf, nullptr, mFull);
        Reset();
        return 0;
    default:
        return BaseModule::HandleMessage(id, data);
    }
}

// The payload is an optional f32 fade time.
void ManagedLightModule::StartFade(const void* data, bool in)
{
    mfElapsed = 0.0f;
    mfDuration = data != nullptr ? *static_cast<const float*>(data) : 0.0f;
    // The live strength is the starting point, so a fade that interrupts another goes on from
    // where that one stood.
    gpAPILight->ShadowMapCastGet(kSelf, nullptr, mCurrent);
    if (!in) {
        SetNextState(STATE_FADE_OUT, 0);
        return;
    }
    // An inactive light starts from zero strength with no map cast. This is written before the
    // object is switched on, so it does not appear with its full shadow.
    if (!GLAPIGameObj::IsActive(kSelf, nullptr) && mFull.casts != 0) {
        LightRecords::SetShadowValue(mCurrent, LightRecords::kShadowStrength, 0.0f);
        mCurrent.casts = 0;
        mCurrent.second = 0;
        gpAPILight->ShadowMapCastSet(kSelf, nullptr, mCurrent);
    }
    GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
    SetNextState(STATE_FADE_IN, 0);
}

void ManagedLightModule::WriteShadow(float strength, bool castMap) const
{
    ShadowMapCast shown = mFull;
    LightRecords::SetShadowValue(shown, LightRecords::kShadowStrength, strength);
    if (!castMap)
        shown.casts = 0;
    gpAPILight->ShadowMapCastSet(kSelf, nullptr, shown);
}

void ManagedLightModule::UpdateFadeIn(float dt)
{
    mfElapsed += dt;
    const float k = LightRecords::FadeProgress(mfElapsed, mfDuration);
    // Going from 0.2 to 0.8, the strength is 0.5 at k = 0.5; the map is cast once k reaches
    // kShadowCastSwitch.
    if (mFull.casts != 0) {
        const float from = LightRecords::GetShadowValue(mCurrent, LightRecords::kShadowStrength);
        const float to = LightRecords::GetShadowValue(mFull, LightRecords::kShadowStrength);
        WriteShadow(from + (to - from) * k, k >= LightRecords::kShadowCastSwitch);
    }
    if (std::fabs(1.0f - k) <= LightRecords::kLightEpsilon)
        SetNextState(STATE_FULL, 0);
}

// A light without a shadow map has no strength to bring down: its fade out
// ends with the time alone.
void ManagedLightModule::UpdateFadeOut(float dt)
{
    mfElapsed += dt;
    const float k = LightRecords::FadeProgress(mfElapsed, mfDuration);
    float strength = 0.0f;
    if (mFull.casts != 0) {
        strength = LightRecords::GetShadowValue(mCurrent, LightRecords::kShadowStrength) * (1.0f - k);
        WriteShadow(strength, k < LightRecords::kShadowCastSwitch);
    }
    // Both tests count: from a start strength of 4, the strength can still be above the epsilon
    // when k is already within it of 1.
    if (std::fabs(1.0f - k) > LightRecords::kLightEpsilon || std::fabs(strength) > LightRecords::kLightEpsilon)
        return;
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    gpAPILogic->PostMessage(self, nullptr, kMsgReset, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    SetNextState(kFirstSpecialState, 0);
}
