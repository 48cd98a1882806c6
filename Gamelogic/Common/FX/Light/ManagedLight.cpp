/*
 * Fades a light and its shadow between off and the full values captured at Init. An activate or
 * deactivate message records what the light shows now as the start of the fade, and a step in the
 * fade slot moves it on each frame. A finished fade out posts a reset, which puts the full values
 * back and switches the object off. The halo runs in its own slot, unaffected by the fades.
 */
#include "Gamelogic/Common/FX/Light/ManagedLight.h"

#include <cmath>
#include <cstddef>

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILight.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/FX/Light/LightRecords.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateManagedLight(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<ManagedLight>(args, first, second);
}

ManagedLight::ManagedLight(const BaseArgs* args)
    : BaseLogic(STATE_COUNT, args, kSlotHalo + 1), mFullShadow(LightRecords::MakeShadowMapCast()),
      mCurrentShadow(LightRecords::MakeShadowMapCast())
{
    Construct();
}

void ManagedLight::Construct()
{
    SetStateFn(STATE_FADE_IN, static_cast<StepFn>(&ManagedLight::UpdateFadeIn), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_FADE_OUT, static_cast<StepFn>(&ManagedLight::UpdateFadeOut), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_HALO_QUERY, static_cast<StepFn>(&ManagedLight::UpdateVQuery), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    // Done before the argument check, so that a light without arguments can still be found by the
    // light managers.
    GLAPIGameObj::SetGroupId(kSelf, nullptr, LightRecords::kManagedLightGroup);
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    const size_t offset = ManagedLightArgs::kHaloOffsetAt;
    const float haloOffset[3] = {args->ReadField<float>(offset, 0.0f),
                                 args->ReadField<float>(offset + sizeof(float), 0.0f),
                                 args->ReadField<float>(offset + 2 * sizeof(float), 0.0f)};
    const uint32_t source = args->ReadField<uint32_t>(ManagedLightArgs::kHaloSourceAt, LightHalo::kNoSource);
    const bool query = args->ReadField<uint32_t>(ManagedLightArgs::kQueryHaloAt, 0) != 0;
    if (mHalo.Create(source, haloOffset, query))
        SetNextState(STATE_HALO_QUERY, kSlotHalo);
}

// Sets the values that fades in aim for and Reset restores. It takes what the light has at that
// moment, so the light should be at full when this runs.
void ManagedLight::CaptureFull()
{
    gpAPILight->LightInfoGet(kSelf, nullptr, mFullInfo);
    gpAPILight->ShadowMapCastGet(kSelf, nullptr, mFullShadow);
}

// The halo's queries go on in their own slot; only the fade slot is left.
void ManagedLight::Init()
{
    BaseLogic::Init();
    CaptureFull();
    gpAPILight->LightInfoSet(kSelf, nullptr, mFullInfo);
    gpAPILight->ShadowMapCastSet(kSelf, nullptr, mFullShadow);
    SetNextState(kFirstSpecialState, kSlotFade);
    // The light starts switched off while the engine still holds its full values; StartFadeIn
    // relies on this pairing.
    GLAPIGameObj::Activate(kSelf, nullptr, 0);
}

uint32_t ManagedLight::HandleMessage(uint32_t id, void* data)
{
    // Read for every message, so a non-null payload must hold at least four bytes; only the two
    // fade messages use the value. No payload gives 0, a fade that is over in its first step.
    const float time = data != nullptr ? *static_cast<const float*>(data) : 0.0f;
    switch (id) {
    case kMsgActivate:
        StartFadeIn(time);
        return 1;
    case kMsgDeActivate:
        StartFadeOut(time);
        return 1;
    case kMsgReset:
        Reset();
        return 1;
    case kMsgReadArgs:
        CaptureFull();
        return 1;
    case LightHalo::kMsgVisibilityAnswer:
        mHalo.OnVisibility(data);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void ManagedLight::StartFadeIn(float time)
{
    mfElapsed = 0.0f;
    mfDuration = time;
    gpAPILight->LightInfoGet(kSelf, nullptr, mCurrentInfo);
    gpAPILight->ShadowMapCastGet(kSelf, nullptr, mCurrentShadow);
    // An inactive light still holds its full values, so they are brought to zero before it is
    // switched on; otherwise it would flash at full brightness. An active light keeps what it
    // shows: interrupted at 6 of 10 while fading out, it rises again from 6.
    if (!GLAPIGameObj::IsActive(kSelf, nullptr)) {
        mCurrentInfo.intensity = 0.0f;
        gpAPILight->IntensitySet(kSelf, nullptr, 0.0f);
        if (mFullShadow.casts != 0) {
            // Zeroed in the stored record as well as in the engine, because UpdateFadeIn
            // interpolates from the stored one.
            LightRecords::SetShadowValue(mCurrentShadow, LightRecords::kShadowStrength, 0.0f);
            mCurrentShadow.casts = 0;
            mCurrentShadow.second = 0;
            gpAPILight->ShadowMapCastSet(kSelf, nullptr, mCurrentShadow);
        }
    }
    GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
    SetNextState(STATE_FADE_IN, kSlotFade);
}

void ManagedLight::StartFadeOut(float time)
{
    mfElapsed = 0.0f;
    mfDuration = time;
    gpAPILight->LightInfoGet(kSelf, nullptr, mCurrentInfo);
    gpAPILight->ShadowMapCastGet(kSelf, nullptr, mCurrentShadow);
    // Both fades share one slot, so this replaces a running fade in, which goes down from the
    // level it had reached.
    SetNextState(STATE_FADE_OUT, kSlotFade);
}

void ManagedLight::Reset()
{
    // The full values stay in the engine while the light is off, ready for the next capture or
    // fade in.
    gpAPILight->LightInfoSet(kSelf, nullptr, mFullInfo);
    gpAPILight->ShadowMapCastSet(kSelf, nullptr, mFullShadow);
    SetNextState(kFirstSpecialState, kSlotFade);
    GLAPIGameObj::Activate(kSelf, nullptr, 0);
}

void ManagedLight::WriteShadow(float strength, bool castMap) const
{
    // Starts from the full record, so that only the strength and the casting flag vary; the
    // shadow's start, end and factor stay as captured.
    ShadowMapCast shown = mFullShadow;
    LightRecords::SetShadowValue(shown, LightRecords::kShadowStrength, strength);
    if (!castMap)
        shown.casts = 0;
    gpAPILight->ShadowMapCastSet(kSelf, nullptr, shown);
}

void ManagedLight::UpdateFadeIn(float dt)
{
    mfElapsed += dt;
    const float k = LightRecords::FadeProgress(mfElapsed, mfDuration);
    // From 2 to 10 over a duration of 4, an elapsed time of 1 gives k = 0.25 and an intensity of
    // 4. A shadow going from 0 to 1 then has strength 0.25, but its map is not cast until k
    // reaches 0.5.
    const float intensity = mCurrentInfo.intensity + (mFullInfo.intensity - mCurrentInfo.intensity) * k;
    gpAPILight->IntensitySet(kSelf, nullptr, intensity);
    if (mFullShadow.casts != 0) {
        const float from = LightRecords::GetShadowValue(mCurrentShadow, LightRecords::kShadowStrength);
        const float to = LightRecords::GetShadowValue(mFullShadow, LightRecords::kShadowStrength);
        WriteShadow(from + (to - from) * k, k >= LightRecords::kShadowCastSwitch);
    }
    // The test is on the intensity, so a light that starts at full leaves the fade after one step.
    // No step is registered for STATE_FULL, so the values then stay put.
    if (std::fabs(intensity - mFullInfo.intensity) <= LightRecords::kLightEpsilon)
        SetNextState(STATE_FULL, kSlotFade);
}

// Without a shadow map there is no strength to bring down: the fade ends
// with the time and the intensity.
void ManagedLight::UpdateFadeOut(float dt)
{
    mfElapsed += dt;
    const float k = LightRecords::FadeProgress(mfElapsed, mfDuration);
    // Scales the starting intensity down: from 8 over a duration of 2, an elapsed time of 0.5
    // gives k = 0.25 and 6.
    const float intensity = mCurrentInfo.intensity * (1.0f - k);
    gpAPILight->IntensitySet(kSelf, nullptr, intensity);
    bool shadowDone = std::fabs(1.0f - k) <= LightRecords::kLightEpsilon;
    if (mFullShadow.casts != 0) {
        const float strength = LightRecords::GetShadowValue(mCurrentShadow, LightRecords::kShadowStrength) * (1.0f - k);
        WriteShadow(strength, k < LightRecords::kShadowCastSwitch);
        // Replaces the time test for a casting light: its shadow is done once the strength is down
        // to zero.
        shadowDone = std::fabs(strength) <= LightRecords::kLightEpsilon;
    }
    if (std::fabs(intensity) > LightRecords::kLightEpsilon || !shadowDone)
        return;
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    // Reset arrives as a message, not as a direct call. Leaving the fade state right after keeps
    // later steps from posting it again.
    gpAPILogic->PostMessage(self, nullptr, kMsgReset, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    SetNextState(kFirstSpecialState, kSlotFade);
}

void ManagedLight::UpdateVQuery(float)
{
    mHalo.UpdateQuery();
}
