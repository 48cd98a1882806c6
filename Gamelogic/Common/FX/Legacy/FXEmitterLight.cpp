/*
 * Runs a light through four states: idle, fading in, flickering and fading out. The set-up message
 * must come first, because it brings the light's handle and the ranges that the other steps read;
 * start, pause and stop then choose the next state. The two ramps share mfTime and mfTarget:
 * EnterFadeIn sets both, whereas for a fade-out the message handler clears the time and
 * EnterFadeOut records the starting intensity. Either ramp kills the object once its light is
 * gone.
 */
#include "Gamelogic/Common/FX/Legacy/FXEmitterLight.h"

#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILight.h"
#include "Engine/GameLogic/LightInfo.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateFXEmitterLight(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<FXEmitterLight>(args, first, second);
}

FXEmitterLight::FXEmitterLight(const BaseArgs* args) : BaseLogic(STATE_COUNT, args) {}

FXEmitterLight::~FXEmitterLight()
{
    if (mSetUp.mhLight != kNoGameObjHandle && !GLAPIGameObj::IsKilled(mSetUp.mhLight, nullptr))
        GLAPIGameObj::Kill(mSetUp.mhLight, nullptr);
}

void FXEmitterLight::Init()
{
    BaseLogic::Init();
    SetStateFn(STATE_FADE_IN, static_cast<StepFn>(&FXEmitterLight::UpdateFadeIn),
               static_cast<TransitionFn>(&FXEmitterLight::EnterFadeIn), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&FXEmitterLight::UpdateActive),
               static_cast<TransitionFn>(&FXEmitterLight::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_FADE_OUT, static_cast<StepFn>(&FXEmitterLight::UpdateFadeOut),
               static_cast<TransitionFn>(&FXEmitterLight::EnterFadeOut), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    GLAPIGameObj::SetGroupId(kSelf, nullptr, kGroupId);
    SetNextState(STATE_IDLE, kExecutingSlot);
}

// A range whose high end is below its low end counts as one value, so a
// count from package data never divides by 0.
int32_t FXEmitterLight::DrawFrames(int32_t lo, int32_t hi)
{
    // The span is taken in 64 bits so that the subtraction cannot overflow. For 2 to 5 it is 4,
    // the remainder is 0 to 3 and the result 2 to 5; for 5 to 2 it is -2, the divisor becomes 1
    // and the result is 5.
    const int64_t span = int64_t(hi) - int64_t(lo) + 1;
    const uint32_t divisor = span > 0 ? uint32_t(span) : 1u;
    return lo + int32_t(MathUtil::smRandGen.Rand() % divisor);
}

void FXEmitterLight::SetIntensity(float intensity)
{
    gpAPILight->IntensitySet(mSetUp.mhLight, nullptr, intensity);
}

void FXEmitterLight::UpdateLightParams()
{
    // The current values are read first so that the members not drawn here go back unchanged.
    LightInfo info;
    gpAPILight->LightInfoGet(mSetUp.mhLight, nullptr, info);
    info.intensity = MathUtil::smRandGen.Randf(mSetUp.mfIntensityMin, mSetUp.mfIntensityMax);
    info.startDistance = MathUtil::smRandGen.Randf(mSetUp.mfAttStartMin, mSetUp.mfAttStartMax);
    info.secondRange = MathUtil::smRandGen.Randf(mSetUp.mfAttEndMin, mSetUp.mfAttEndMax);
    gpAPILight->LightInfoSet(mSetUp.mhLight, nullptr, info);
}

bool FXEmitterLight::LightGone()
{
    if (mSetUp.mhLight != kNoGameObjHandle && !GLAPIGameObj::IsKilled(mSetUp.mhLight, nullptr))
        return false;
    GLAPIGameObj::Kill(kSelf, nullptr);
    return true;
}

void FXEmitterLight::EnterFadeIn(uint32_t)
{
    // This draws new attenuation distances but also sets a random intensity, so the intensity must
    // be put to 0 after it.
    UpdateLightParams();
    SetIntensity(0.0f);
    mfTime = 0.0f;
    mfTarget = MathUtil::smRandGen.Randf(mSetUp.mfIntensityMin, mSetUp.mfIntensityMax);
}

void FXEmitterLight::UpdateFadeIn(float dt)
{
    if (LightGone())
        return;
    mfTime += dt;
    const float duration = mSetUp.mfFadeIn;
    if (duration > kMinRamp && mfTime < duration) {
        // A target of 2, a fade-in of 0.5 and a time of 0.25 give 1. The kMinRamp test keeps a
        // fade-in of 0 away from the division.
        SetIntensity(mfTarget * mfTime / duration);
        return;
    }
    SetIntensity(mfTarget);
    SetNextState(STATE_ACTIVE, kExecutingSlot);
}

void FXEmitterLight::BeginLitPhase()
{
    muiPhase = kPhaseLit;
    miPhaseLength = DrawFrames(mSetUp.miLitMin, mSetUp.miLitMax);
    miCounter = 0;
}

void FXEmitterLight::EnterActive(uint32_t)
{
    // Taken here, so a set-up message that arrives during the flicker changes the fade-out time
    // only from the next active state on.
    mfFadeDuration = mSetUp.mfFadeOut;
    BeginLitPhase();
}

// A phase shows for its length in frames: the lit frames each draw new
// light values, the dark frames keep the light off.
void FXEmitterLight::UpdateActive(float)
{
    // With a lit length of 2 and a dark length of 1, two updates draw light values, the third
    // turns the light off and the fourth starts a new lit phase. The phase changes at most once
    // per update, so a drawn length of 0 still shows for one update.
    if (miCounter >= miPhaseLength) {
        const bool neverDark = mSetUp.miDarkMin == 0 && mSetUp.miDarkMax == 0;
        if (muiPhase == kPhaseDark || neverDark) {
            BeginLitPhase();
        } else {
            SetIntensity(0.0f);
            muiPhase = kPhaseDark;
            miPhaseLength = DrawFrames(mSetUp.miDarkMin, mSetUp.miDarkMax);
            miCounter = 0;
        }
    }
    if (muiPhase == kPhaseLit)
        UpdateLightParams();
    ++miCounter;
}

void FXEmitterLight::EnterFadeOut(uint32_t)
{
    mfTarget = gpAPILight->IntensityGet(mSetUp.mhLight, nullptr);
}

void FXEmitterLight::UpdateFadeOut(float dt)
{
    if (LightGone())
        return;
    mfTime += dt;
    if (mfFadeDuration > kMinRamp && mfTime < mfFadeDuration) {
        // Subtracts this frame's share of the starting intensity: from 2 over a duration of 1, a
        // dt of 0.1 takes off 0.2.
        SetIntensity(gpAPILight->IntensityGet(mSetUp.mhLight, nullptr) - mfTarget * dt / mfFadeDuration);
        return;
    }
    SetIntensity(0.0f);
    SetNextState(STATE_IDLE, kExecutingSlot);
}

uint32_t FXEmitterLight::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgSetUp:
        if (data != nullptr) {
            std::memcpy(&mSetUp, data, sizeof(mSetUp));
            SetIntensity(0.0f);
        }
        break;
    case kMsgStart:
        GLAPIGameObj::Activate(mSetUp.mhLight, nullptr, 1);
        GLAPIGameObj::Activate(kSelf, nullptr, 1);
        SetNextState(STATE_FADE_IN, kExecutingSlot);
        break;
    case kMsgPause:
        if (data != nullptr && *static_cast<const uint8_t*>(data) != 0) {
            // EnterFadeOut does not clear the time, so it is cleared here and for the stop
            // message; time left over from the fade-in would cut the ramp short.
            mfTime = 0.0f;
            SetNextState(STATE_FADE_OUT, kExecutingSlot);
        } else {
            SetNextState(STATE_FADE_IN, kExecutingSlot);
        }
        break;
    case kMsgStop:
        mfTime = 0.0f;
        SetNextState(STATE_FADE_OUT, kExecutingSlot);
        break;
    case kMsgOwnerGone:
        if (data != nullptr && *static_cast<const GameObjHandle*>(data) == mSetUp.mhEmitter)
            GLAPIGameObj::Kill(kSelf, nullptr);
        break;
    default:
        break;
    }
    BU_ASSERT(muiPhase == kPhaseLit || muiPhase == kPhaseDark, "flicker phase neither lit nor dark");
    return BaseLogic::HandleMessage(id, data);
}
