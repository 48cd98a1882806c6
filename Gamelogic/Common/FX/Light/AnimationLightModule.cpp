/*
 * Drives a group of lights from one animated intensity and one attenuation range. Two state slots
 * run side by side: the animation slot changes the values, and the info slot writes them into each
 * light of the table. Configure has to supply the parameter block before Reset builds that table;
 * a start then runs through the optional delay and fade-in into the blinking, fire or flicker
 * states. Stop messages and the life timer lead into the fade-out, which ends by switching the
 * copies off and taking both slots out of the module's own states.
 */
#include "Gamelogic/Common/FX/Light/AnimationLightModule.h"

#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILight.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/FX/Light/Light.h"
#include "Gamelogic/Common/FX/Light/LightRecords.h"
#include "Gamelogic/Common/Util/AnimEventFXUtil.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

constexpr unsigned short kAnimLightAllocTag = 1;
constexpr uint32_t kAnimLightNoName = 0xFFFFFFFFu;
// Group-mask bits of the own object: effect objects, and their variant.
constexpr uint32_t kAnimLightEffectMask = 0x2000;
// This is the plain effect bit 0x2000 with 0x8000000 added, so a test for the plain bit matches
// the variant too.
constexpr uint32_t kAnimLightEffectMaskVariant = 0x8002000;
// A copy starts dark with this attenuation.
constexpr float kAnimLightCopyEnd = 1.0f;
// Element offsets of the effect records (emitter and bone names) and of the
// copied-light records (light name).
constexpr uint32_t kAnimLightEffectEmitter = 12;
constexpr uint32_t kAnimLightEffectBone = 16;
constexpr uint32_t kAnimLightCopyName = 12;

// A name-list element: the record header and the names read from it.
struct AnimLightNameRecord : BaseArgs {
    // CreateLights asks its list for elements of 12 + 4 = 16 bytes and uses only muiFirst.
    // StartEffect asks for 16 + 4 = 20 bytes and uses both names, so muiSecond must not be read
    // from a copied-light element.
    uint32_t muiFirst;
    uint32_t muiSecond;
};

void AnimLightDeactivate(GameObjHandle light)
{
    GLAPIGameObj::Activate(light, nullptr, 0);
}

void AnimLightActivate(GameObjHandle light)
{
    GLAPIGameObj::Activate(light, nullptr, GLAPIGameObj::kActivateOn);
}

} // namespace

AnimationLightModule::AnimationLightModule() : BaseModule(STATE_COUNT, kSlotCount)
{
    // PreUpdate is what advances mfTime, and it is given to the animation states only.
    // STATE_LIGHTS_INFO runs in the other slot at the same time, so giving it PreUpdate as well
    // would count each frame twice.
    const StepFn pre = static_cast<StepFn>(&AnimationLightModule::PreUpdate);
    const uint32_t none = BaseObjectStateEntry::kNoParent;
    using M = AnimationLightModule;
    SetStateFn(STATE_LIGHTS_INFO, static_cast<StepFn>(&M::UpdateLightsInfo), nullptr, nullptr, nullptr, nullptr,
               nullptr, none);
    SetStateFn(STATE_STARTING_FADE_IN, static_cast<StepFn>(&M::UpdateStartingFadeIn),
               static_cast<TransitionFn>(&M::EnterStartingFadeIn), nullptr, nullptr, pre, nullptr, none);
    SetStateFn(STATE_WAIT, static_cast<StepFn>(&M::UpdateWait), static_cast<TransitionFn>(&M::EnterWait), nullptr,
               nullptr, pre, nullptr, none);
    SetStateFn(STATE_RISE, static_cast<StepFn>(&M::UpdateLinearLightIn),
               static_cast<TransitionFn>(&M::EnterLinearLightIn), nullptr, nullptr, pre, nullptr, none);
    SetStateFn(STATE_HOLD_ON, static_cast<StepFn>(&M::UpdateLinearLightPendingOn),
               static_cast<TransitionFn>(&M::EnterLinearLightPendingOn), nullptr, nullptr, pre, nullptr, none);
    SetStateFn(STATE_FALL, static_cast<StepFn>(&M::UpdateLinearLightOut),
               static_cast<TransitionFn>(&M::EnterLinearLightOut), nullptr, nullptr, pre, nullptr, none);
    SetStateFn(STATE_HOLD_OFF, static_cast<StepFn>(&M::UpdateLinearLightPendingOff),
               static_cast<TransitionFn>(&M::EnterLinearLightPendingOff), nullptr, nullptr, pre, nullptr, none);
    // Fire and flicker have no enter function. Whatever they need at their start must be prepared
    // by StartLightAnimated or the fade-in before the state is requested.
    SetStateFn(STATE_FIRE, static_cast<StepFn>(&M::UpdateFireLight), nullptr, nullptr, nullptr, pre, nullptr, none);
    SetStateFn(STATE_STOPPING_FADE_OUT, static_cast<StepFn>(&M::UpdateStopingFadeOut),
               static_cast<TransitionFn>(&M::EnterStopingFadeOut), static_cast<TransitionFn>(&M::ExitStopingFadeOut),
               nullptr, pre, nullptr, none);
    SetStateFn(STATE_FLICKER, static_cast<StepFn>(&M::UpdateFlicker), nullptr, nullptr, nullptr, pre, nullptr, none);
}

// The copies go with the module; the own object stays.
AnimationLightModule::~AnimationLightModule()
{
    KillCopies();
}

// Only the pointers are stored, so both the light and the block have to outlive their use here.
// Call it before Reset, which reads the block to build the lights.
void AnimationLightModule::Configure(Light* light, const BaseArgs* args)
{
    mpLight = light;
    mpArgs = args;
}

GameObjHandle AnimationLightModule::GetLight(uint32_t index) const
{
    return index < muiLightCount ? mpLights[index] : kNoGameObjHandle;
}

// Without a block each parameter reads as 0, and callers rely on that meaning "not set": a delay
// of 0 starts at once and a fade-in of 0 is skipped.
float AnimationLightModule::F(uint32_t offset) const
{
    return mpArgs != nullptr ? mpArgs->ReadField<float>(offset, 0.0f) : 0.0f;
}

uint32_t AnimationLightModule::U(uint32_t offset) const
{
    return mpArgs != nullptr ? mpArgs->ReadField<uint32_t>(offset, 0) : 0;
}

float AnimationLightModule::DrawRange(float lo, float hi)
{
    return MathUtil::smRandGen.Randf(lo, hi);
}

// A range of one value or less draws its low end.
int32_t AnimationLightModule::DrawFrames(int32_t lo, int32_t hi)
{
    // The 64-bit type keeps hi - lo from overflowing, and both ends are included. With lo 3 and hi
    // 5 the span is 3, the remainder is 0 to 2 and the result 3 to 5. With lo 5 and hi 3 the span
    // is -1, the divisor becomes 1 and the result is 5.
    const int64_t span = int64_t(hi) - int64_t(lo) + 1;
    const uint32_t divisor = span > 0 ? uint32_t(span) : 1u;
    return lo + int32_t(MathUtil::smRandGen.Rand() % divisor);
}

// --- Building the lights ---------------------------------------------------------------

void AnimationLightModule::KillCopies()
{
    BU_ASSERT(muiLightCount == 0 || mpLights != nullptr, "light count without a light table");
    for (uint32_t i = 0; i < muiLightCount; ++i) {
        const GameObjHandle light = mpLights[i];
        // The table may hold the module's own object, which must survive a rebuild, and empty
        // entries for sources that were not found. A copy that something else has already killed
        // is not killed again.
        if (light != kSelf && light != kNoGameObjHandle && !GLAPIGameObj::IsKilled(light, nullptr))
            GLAPIGameObj::Kill(light, nullptr);
    }
    if (mpLights != nullptr)
        AllocUtil::MemFree(mpLights, kAnimLightAllocTag);
    // Clearing both members makes a second call harmless, as when the destructor follows a Reset,
    // and meets the assertion in CreateLights that no table is live.
    mpLights = nullptr;
    muiLightCount = 0;
}

// Skips only the own object. An entry without a copy still reaches fn as kNoGameObjHandle, so a
// new callback has to allow for that value.
void AnimationLightModule::ForEachCopy(void (*fn)(GameObjHandle)) const
{
    for (uint32_t i = 0; i < muiLightCount; ++i) {
        if (mpLights[i] != kSelf)
            fn(mpLights[i]);
    }
}

void AnimationLightModule::CreateLights()
{
    // An own object that is a light supplies the template and takes a table entry itself.
    // Otherwise the template keeps what Reset read from the first light, or its initial contents
    // on the first build.
    const bool ownLight = GLAPIGameObj::GetType(kSelf, nullptr) == GAMEOBJ_LIGHT;
    if (ownLight)
        gpAPILight->LightInfoGet(kSelf, nullptr, mTemplate);
    // Only the exact value 1 replaces the colour. The three components are then read at offsets
    // 156, 160 and 164, and the rest of the template stays.
    if (U(AnimationLightModuleArgs::kColourOverride) == 1) {
        for (uint32_t c = 0; c < 3; ++c)
            mTemplate.color[c] = F(AnimationLightModuleArgs::kColour + c * sizeof(float));
    }
    // This comes before the test for a missing block on purpose of order: the own object gets its
    // group bit even when no light is built, and a missing block reads as 0, which picks the plain
    // mask.
    GLAPIGameObj::AddGroupMask(kSelf, nullptr,
                               U(AnimationLightModuleArgs::kEffectGroup) == 1 ? kAnimLightEffectMaskVariant
                                                                              : kAnimLightEffectMask);
    if (mpArgs == nullptr)
        return;
    const auto& names = GLArgBlockArray<AnimLightNameRecord>::At(*mpArgs, AnimationLightModuleArgs::kCopiedLights);
    const uint32_t copies = names.GetCount(*mpArgs, kAnimLightCopyName + sizeof(uint32_t));
    // One entry per listed name plus one for the own light: three names on a light object give a
    // table of four.
    const uint32_t count = copies + (ownLight ? 1 : 0);
    if (count == 0)
        return;
    BU_ASSERT(mpLights == nullptr && muiLightCount == 0, "light table built over a live one");
    mpLights = AllocUtil::NewTable<GameObjHandle>(count, MEMALLOCTYPE_OBJECT);
    if (mpLights == nullptr)
        return;
    // Every light begins at intensity 0 with the range 0 to 1, and stays so until UpdateLightsInfo
    // writes the animated values.
    LightInfo dark = mTemplate;
    dark.intensity = 0.0f;
    dark.startDistance = 0.0f;
    dark.secondRange = kAnimLightCopyEnd;
    const BUVector3 offset(F(AnimationLightModuleArgs::kOffset), F(AnimationLightModuleArgs::kOffset + 4),
                           F(AnimationLightModuleArgs::kOffset + 8));
    for (uint32_t i = 0; i < copies; ++i) {
        const GameObjHandle source = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, names.Get(i)->muiFirst);
        GameObjHandle copy = kNoGameObjHandle;
        if (source != kNoGameObjHandle) {
            // The source object is switched off and only its copy is activated, so the two do not
            // shine on the same spot.
            GLAPIGameObj::Activate(source, nullptr, 0);
            copy = GLAPIGameObj::Copy(source, nullptr, nullptr, 0);
        }
        BU_ASSERT(muiLightCount < count, "light copy past the light table");
        // The entry is taken even when the source was not found, which keeps the table in the
        // order of the name list. Later loops therefore have to expect kNoGameObjHandle.
        mpLights[muiLightCount++] = copy;
        if (copy == kNoGameObjHandle)
            continue;
        AnimLightActivate(copy);
        BUVector3 position;
        GLAPIGameObj::GetPos(copy, nullptr, nullptr, nullptr, nullptr, &position);
        const BUVector3 placed = position + offset;
        GLAPIGameObj::SetPos(copy, nullptr, nullptr, nullptr, &placed);
        gpAPILight->LightInfoSet(copy, nullptr, dark);
    }
    if (!ownLight)
        return;
    BU_ASSERT(muiLightCount < count, "own light past the light table");
    // The own light goes in last, after all the copies.
    mpLights[muiLightCount++] = kSelf;
    BUVector3 position;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &position);
    const BUVector3 placed = position + offset;
    GLAPIGameObj::SetPos(kSelf, nullptr, nullptr, nullptr, &placed);
    gpAPILight->LightInfoSet(kSelf, nullptr, dark);
    BU_ASSERT(muiLightCount == count, "light table filled beyond its count");
}

void AnimationLightModule::Reset()
{
    // An own object that is no light has no settings to read, so the template comes from the first
    // table entry. This has to happen before KillCopies, which kills that light and frees the
    // table.
    if (GLAPIGameObj::GetType(kSelf, nullptr) != GAMEOBJ_LIGHT && muiLightCount != 0)
        gpAPILight->LightInfoGet(mpLights[0], nullptr, mTemplate);
    KillCopies();
    CreateLights();
    // A module without a Light counts as not active on start and takes the dark path below.
    if (mpLight != nullptr && mpLight->WasActiveOnStart()) {
        SetNextState(STATE_LIGHTS_INFO, kSlotInfo);
        SetNextState(STATE_WAIT, kSlotAnimation);
        return;
    }
    mfIntensity = 0.0f;
    ForEachCopy(&AnimLightDeactivate);
    // Neither slot is given one of the module's own states, so no animation step or light update
    // is asked for until a start message or action arrives.
    SetNextState(kFirstSpecialState, kSlotInfo);
    SetNextState(kFirstSpecialState, kSlotAnimation);
}

// --- Turning points ----------------------------------------------------------------------

void AnimationLightModule::StartEffect(uint32_t offset) const
{
    if (mpArgs == nullptr)
        return;
    const auto& effects = GLArgBlockArray<AnimLightNameRecord>::At(*mpArgs, offset);
    // Only element 0 of the list is used, and an empty or too short list starts nothing.
    const AnimLightNameRecord* effect = effects.Get(*mpArgs, 0, kAnimLightEffectBone + sizeof(uint32_t));
    if (effect == nullptr)
        return;
    AnimEventFXUtil::FXUtilStartFXParams params;
    params.muiObject = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    params.muiEffect = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_EMITTER, effect->muiFirst);
    // Without the 3D object interface the effect is started with kNoBone instead of a bone index.
    params.muiBone = gpAPI3dObj != nullptr ? gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, effect->muiSecond)
                                           : AnimEventFXUtil::FXUtilStartFXParams::kNoBone;
    AnimEventFXUtil::StartFxEventThreadSafe(params);
}

void AnimationLightModule::FireActions(uint32_t offset) const
{
    AudioUtil::FireActionList(mpArgs, offset);
}

void AnimationLightModule::TurnOn() const
{
    StartEffect(AnimationLightModuleArgs::kOnEffects);
    FireActions(AnimationLightModuleArgs::kOnActions);
}

void AnimationLightModule::TurnOff() const
{
    StartEffect(AnimationLightModuleArgs::kOffEffects);
    FireActions(AnimationLightModuleArgs::kOffActions);
}

void AnimationLightModule::SetTrackers(bool on)
{
    // Jumps both ends of the range to their on or off values, with no ramp. The ramps add up small
    // steps, so the hold states call this to remove what error has gathered.
    mfAttEnd = F(on ? AnimationLightModuleArgs::kEndOn : AnimationLightModuleArgs::kEndOff);
    mfAttStart = F(on ? AnimationLightModuleArgs::kStartOn : AnimationLightModuleArgs::kStartOff);
}

// --- Starting ---------------------------------------------------------------------------

void AnimationLightModule::Start()
{
    GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
    // A delay of exactly 0 starts the animation within this call. Otherwise STATE_WAIT counts the
    // delay and then calls StartLightAnimated itself.
    if (F(AnimationLightModuleArgs::kDelay) == 0.0f)
        StartLightAnimated();
    else
        SetNextState(STATE_WAIT, kSlotAnimation);
}

void AnimationLightModule::StartLightAnimated()
{
    // Reset and the end of a fade-out leave the copies deactivated, so they have to be switched on
    // again for each start.
    ForEachCopy(&AnimLightActivate);
    mfIntensity = 0.0f;
    SetTrackers(false);
    // With the targets equal to the current range, a fire leaves the attenuation still until it
    // draws its first targets.
    mfAttEndTarget = mfAttEnd;
    mfAttStartTarget = mfAttStart;
    // A maximum of 0 or less means the light has no life time. Otherwise the timer comes back as
    // kMsgTimer carrying kLifeTimer, and HandleMessage turns that into a fade-out.
    const float lifeMax = F(AnimationLightModuleArgs::kLifeMax);
    if (lifeMax > 0.0f)
        GLAPIGameObj::TimerSingleShot(kSelf, nullptr, kLifeTimer,
                                      DrawRange(F(AnimationLightModuleArgs::kLifeMin), lifeMax), true);
    // The info slot may have been taken out of its state by Reset or by the last fade-out; without
    // this request the new values would not reach the lights.
    SetNextState(STATE_LIGHTS_INFO, kSlotInfo);
    if (F(AnimationLightModuleArgs::kStartingFadeIn) != 0.0f) {
        SetNextState(STATE_STARTING_FADE_IN, kSlotAnimation);
        return;
    }
    // A flicker started without a fade-in gets its first lit phase here,
    // so that it goes dark in its turn.
    BeginLitPhase();
    // Without a fade-in the light is at full intensity at once. A linear light may go straight to
    // STATE_FALL, which counts down from the current value, so that value has to be the on
    // intensity first.
    mfIntensity = F(AnimationLightModuleArgs::kOnIntensity);
    EnterKindState();
}

// Called when the light is already fully on, which is why a linear light begins with holding or
// falling and not with a rise. A kind outside the three known ones requests no state and leaves
// the slot as it is.
void AnimationLightModule::EnterKindState()
{
    switch (U(AnimationLightModuleArgs::kKind)) {
    case kKindLinear:
        SetNextState(F(AnimationLightModuleArgs::kHoldOnTime) != 0.0f ? STATE_HOLD_ON : STATE_FALL, kSlotAnimation);
        break;
    case kKindFire:
        SetNextState(STATE_FIRE, kSlotAnimation);
        break;
    case kKindFlicker:
        SetNextState(STATE_FLICKER, kSlotAnimation);
        break;
    default:
        break;
    }
}

// --- States -----------------------------------------------------------------------------

void AnimationLightModule::PreUpdate(float dt)
{
    mfTime += dt;
}

// The lights take the animated values only while the attenuation is a
// proper range.
void AnimationLightModule::UpdateLightsInfo(float)
{
    // When start and end meet or cross, for example both at 2, nothing is written and the lights
    // keep their last values. The negated form also refuses a NaN.
    if (!(mfAttStart < mfAttEnd))
        return;
    // Starting from the template keeps the colour and the other settings; only intensity and the
    // two distances are animated, and every light gets the same ones.
    LightInfo info = mTemplate;
    info.intensity = mfIntensity;
    info.startDistance = mfAttStart;
    info.secondRange = mfAttEnd;
    for (uint32_t i = 0; i < muiLightCount; ++i) {
        if (mpLights[i] != kNoGameObjHandle)
            gpAPILight->LightInfoSet(mpLights[i], nullptr, info);
    }
}

void AnimationLightModule::BeginLitPhase()
{
    muiFlags |= kFlagLit;
    muiPhaseFrames = 0;
    // A count of 0 makes the first flicker update draw new values at once, because 0 is a multiple
    // of any period.
    muiRetargetFrames = 0;
    muiPhaseLength = uint32_t(DrawFrames(int32_t(U(AnimationLightModuleArgs::kLitFramesMin)),
                                         int32_t(U(AnimationLightModuleArgs::kLitFramesMax))));
}

void AnimationLightModule::EnterStartingFadeIn(uint32_t)
{
    mfTime = 0.0f;
    muiFlags |= kFlagRising;
    // Flicker has no enter function, so its first lit phase is prepared here, before the state is
    // known to follow. For the other kinds it has no effect on the light.
    BeginLitPhase();
    TurnOn();
}

void AnimationLightModule::UpdateStartingFadeIn(float)
{
    const float fadeIn = F(AnimationLightModuleArgs::kStartingFadeIn);
    const float on = F(AnimationLightModuleArgs::kOnIntensity);
    if (mfTime < fadeIn) {
        // The ramp runs from 0, not from the off intensity: with an on intensity of 4 and a
        // fade-in of 2, a time of 0.5 gives 4 * 0.5 / 2 = 1. A fade-in of 0 never gets here, so it
        // cannot divide by zero.
        mfIntensity = on * mfTime / fadeIn;
        return;
    }
    mfIntensity = on;
    EnterKindState();
}

void AnimationLightModule::EnterWait(uint32_t)
{
    mfTime = 0.0f;
}

void AnimationLightModule::UpdateWait(float)
{
    if (mfTime >= F(AnimationLightModuleArgs::kDelay))
        StartLightAnimated();
}

// Attenuation moves with the ramp; a ramp of no time is at its end at once.
void AnimationLightModule::StepAttenuation(float dt, bool rising)
{
    if (mfDuration <= LightRecords::kLightEpsilon) {
        SetTrackers(rising);
        return;
    }
    // The sign gives the direction. With a duration of 2, dt 0.5 and end distances of 10 on and 2
    // off, k is 0.25 and the end moves by 2, up in a rise and down in a fall.
    const float k = (rising ? dt : -dt) / mfDuration;
    mfAttEnd += k * (F(AnimationLightModuleArgs::kEndOn) - F(AnimationLightModuleArgs::kEndOff));
    mfAttStart += k * (F(AnimationLightModuleArgs::kStartOn) - F(AnimationLightModuleArgs::kStartOff));
}

void AnimationLightModule::EnterLinearLightIn(uint32_t)
{
    mfTime = 0.0f;
    mfDuration = F(AnimationLightModuleArgs::kRiseTime);
    muiFlags |= kFlagRising;
    TurnOn();
    const uint32_t sound = U(AnimationLightModuleArgs::kRiseSound);
    // A block too short for this field reads as 0, which differs from the "no name" value, so
    // Covers has to confirm that the field is really there.
    if (sound != kAnimLightNoName && mpArgs != nullptr &&
        mpArgs->Covers(AnimationLightModuleArgs::kRiseSound, sizeof(uint32_t)))
        AudioUtil::TriggerAudioEventByName(sound, GLAPIGameObj::GetGameObj(kSelf, nullptr), AudioUtil::kWholeObjectKey);
}

// A rise of no time is on at once instead of dividing by zero.
void AnimationLightModule::UpdateLinearLightIn(float dt)
{
    const float on = F(AnimationLightModuleArgs::kOnIntensity);
    const float off = F(AnimationLightModuleArgs::kOffIntensity);
    if (mfDuration <= LightRecords::kLightEpsilon)
        mfIntensity = on;
    else
        mfIntensity += dt / mfDuration * (on - off);
    StepAttenuation(dt, true);
    // The sum of steps may miss the on value slightly; EnterLinearLightPendingOn sets it exactly.
    if (mfTime >= F(AnimationLightModuleArgs::kRiseTime))
        SetNextState(STATE_HOLD_ON, kSlotAnimation);
}

void AnimationLightModule::EnterLinearLightPendingOn(uint32_t)
{
    mfTime = 0.0f;
    mfIntensity = F(AnimationLightModuleArgs::kOnIntensity);
    SetTrackers(true);
    FireActions(AnimationLightModuleArgs::kHoldOnActions);
}

// The blinking goes on only when every one of its four times is set;
// otherwise the light stays on.
void AnimationLightModule::UpdateLinearLightPendingOn(float)
{
    // With a hold-on time of 0 the light falls once from EnterKindState, rises again, and then
    // stays on here because one of the four times is missing.
    const bool blinks =
        F(AnimationLightModuleArgs::kRiseTime) != 0.0f && F(AnimationLightModuleArgs::kFallTime) != 0.0f &&
        F(AnimationLightModuleArgs::kHoldOnTime) != 0.0f && F(AnimationLightModuleArgs::kHoldOffTime) != 0.0f;
    if (blinks && mfTime >= F(AnimationLightModuleArgs::kHoldOnTime))
        SetNextState(STATE_FALL, kSlotAnimation);
}

void AnimationLightModule::EnterLinearLightOut(uint32_t)
{
    mfTime = 0.0f;
    mfDuration = F(AnimationLightModuleArgs::kFallTime);
    // From here the light counts as going down, until a rise or a fade-in sets the flag again.
    muiFlags &= ~kFlagRising;
    TurnOff();
}

void AnimationLightModule::UpdateLinearLightOut(float dt)
{
    const float on = F(AnimationLightModuleArgs::kOnIntensity);
    const float off = F(AnimationLightModuleArgs::kOffIntensity);
    if (mfDuration <= LightRecords::kLightEpsilon)
        mfIntensity = off;
    else
        mfIntensity -= dt / mfDuration * (on - off);
    StepAttenuation(dt, false);
    if (mfTime < F(AnimationLightModuleArgs::kFallTime))
        return;
    // Without a hold-off time the light turns straight round into the rise.
    SetNextState(F(AnimationLightModuleArgs::kHoldOffTime) != 0.0f ? STATE_HOLD_OFF : STATE_RISE, kSlotAnimation);
}

void AnimationLightModule::EnterLinearLightPendingOff(uint32_t)
{
    mfTime = 0.0f;
    mfIntensity = F(AnimationLightModuleArgs::kOffIntensity);
    SetTrackers(false);
    FireActions(AnimationLightModuleArgs::kHoldOffActions);
}

void AnimationLightModule::UpdateLinearLightPendingOff(float)
{
    if (mfTime < F(AnimationLightModuleArgs::kHoldOffTime))
        return;
    // A rise time of 0 skips STATE_RISE altogether, so the effects, actions and sound of
    // EnterLinearLightIn are not started on this path.
    SetNextState(F(AnimationLightModuleArgs::kRiseTime) != 0.0f ? STATE_RISE : STATE_HOLD_ON, kSlotAnimation);
}

namespace {

// Moves value towards target by at most step and stops on the target. With target 2 and step 0.3,
// 1 becomes 1.3, and 1.9 becomes 2 instead of 2.2.
float AnimLightApproach(float value, float target, float step)
{
    if (value < target)
        return value + step < target ? value + step : target;
    return value - step > target ? value - step : target;
}

} // namespace

void AnimationLightModule::UpdateFireLight(float dt)
{
    // One speed serves intensity and both distances, as units per unit of time: speed 4 and dt
    // 0.05 move each of them by up to 0.2.
    const float step = F(AnimationLightModuleArgs::kFireSpeed) * dt;
    mfIntensity = AnimLightApproach(mfIntensity, mfIntensityTarget, step);
    mfAttEnd = AnimLightApproach(mfAttEnd, mfAttEndTarget, step);
    mfAttStart = AnimLightApproach(mfAttStart, mfAttStartTarget, step);
    mfRetargetClock += dt;
    if (mfRetargetClock < F(AnimationLightModuleArgs::kFireRetarget))
        return;
    // The clock restarts from 0 and drops any excess, so the interval is a minimum and a long
    // frame causes just one draw.
    mfRetargetClock = 0.0f;
    // The three targets are drawn independently. If the range ends meet or cross on the way,
    // UpdateLightsInfo holds the last written values until they form a range again.
    mfAttEndTarget = DrawRange(F(AnimationLightModuleArgs::kEndOff), F(AnimationLightModuleArgs::kEndOn));
    mfAttStartTarget = DrawRange(F(AnimationLightModuleArgs::kStartOff), F(AnimationLightModuleArgs::kStartOn));
    mfIntensityTarget =
        DrawRange(F(AnimationLightModuleArgs::kOffIntensity), F(AnimationLightModuleArgs::kOnIntensity));
}

void AnimationLightModule::EnterStopingFadeOut(uint32_t)
{
    mfTime = 0.0f;
    // The fade starts from the present intensity, so a light stopped in the middle of a rise or
    // flicker does not jump.
    mfSnapshot = mfIntensity;
    mfDuration = F(AnimationLightModuleArgs::kStoppingFadeOut);
    TurnOff();
}

// A fade-out of no time is dark at once instead of dividing by zero.
void AnimationLightModule::UpdateStopingFadeOut(float)
{
    if (mfDuration > LightRecords::kLightEpsilon && mfTime < mfDuration) {
        // With a snapshot of 3, a duration of 2 and a time of 0.5, the result is 0.75 * 3 = 2.25.
        mfIntensity = (1.0f - mfTime / mfDuration) * mfSnapshot;
        return;
    }
    mfIntensity = 0.0f;
    SetNextState(kFirstSpecialState, kSlotAnimation);
}

void AnimationLightModule::ExitStopingFadeOut(uint32_t next)
{
    // A restart with a delay leaves the fade-out for STATE_WAIT. The copies and the info slot are
    // then left alone, since StartLightAnimated sets them up when the delay is over.
    if (next == STATE_WAIT)
        return;
    mfIntensity = 0.0f;
    ForEachCopy(&AnimLightDeactivate);
    SetNextState(kFirstSpecialState, kSlotInfo);
    SetNextState(kFirstSpecialState, kSlotAnimation);
}

void AnimationLightModule::UpdateFlicker(float)
{
    // Flicker counts frames, not time, so slow motion would not slow it down. Returning before the
    // counters move freezes the phase, and it goes on from the same frame later.
    if (gpAPIEngine != nullptr && gpAPIEngine->GetTimeScale() < kFlickerFreezeScale)
        return;
    if ((muiFlags & kFlagLit) != 0) {
        const uint32_t period = U(AnimationLightModuleArgs::kFlickerRetarget);
        // With a period of 3, new values are drawn at counts 0, 3, 6 and so on. The count also
        // runs through dark phases, so the rhythm does not restart with each lit phase.
        if (period != 0 && muiRetargetFrames % period == 0) {
            mfAttEnd = DrawRange(F(AnimationLightModuleArgs::kEndOff), F(AnimationLightModuleArgs::kEndOn));
            mfAttStart = DrawRange(F(AnimationLightModuleArgs::kStartOff), F(AnimationLightModuleArgs::kStartOn));
            mfIntensity =
                DrawRange(F(AnimationLightModuleArgs::kOffIntensity), F(AnimationLightModuleArgs::kOnIntensity));
        }
        // A lit phase of length 0 has no end, while a dark phase of length 0 ends on its first
        // update.
        if (muiPhaseLength != 0 && muiPhaseFrames >= muiPhaseLength) {
            muiFlags &= ~kFlagLit;
            muiPhaseFrames = 0;
            muiPhaseLength = uint32_t(DrawFrames(int32_t(U(AnimationLightModuleArgs::kDarkFramesMin)),
                                                 int32_t(U(AnimationLightModuleArgs::kDarkFramesMax))));
        }
    } else {
        mfIntensity = 0.0f;
        // The switching update already counts as frame 1 of the next phase. A dark length of 2
        // thus sees 1 and then 2, and is dark for two updates.
        if (muiPhaseFrames >= muiPhaseLength) {
            muiFlags |= kFlagLit;
            muiPhaseFrames = 0;
            muiPhaseLength = uint32_t(DrawFrames(int32_t(U(AnimationLightModuleArgs::kLitFramesMin)),
                                                 int32_t(U(AnimationLightModuleArgs::kLitFramesMax))));
        }
    }
    ++muiPhaseFrames;
    ++muiRetargetFrames;
}

// --- Messages ---------------------------------------------------------------------------

uint32_t AnimationLightModule::HandleMessage(uint32_t id, void* data)
{
    // A module without an owner leaves every message to the base class and starts nothing.
    if (GetOwner() == nullptr)
        return BaseModule::HandleMessage(id, data);
    switch (id) {
    case kMsgActivate:
    case kMsgStart:
    case kMsgRestart:
        Start();
        return kResultPassOn;
    case kMsgDeActivate:
    case kMsgStop:
        // Stopping only requests the fade-out; the copies are switched off when that state is
        // left.
        SetNextState(STATE_STOPPING_FADE_OUT, kSlotAnimation);
        return kResultPassOn;
    case kMsgRespawn:
    case kMsgReset:
        Reset();
        return kResultPassOn;
    case kMsgExternalFlag:
        if (data != nullptr && *static_cast<const uint8_t*>(data) != 0)
            muiFlags |= kFlagExternal;
        else
            muiFlags &= ~kFlagExternal;
        return 1;
    case kMsgTimer:
        // The second 32-bit word of the payload names the timer. Other timers change nothing here,
        // and the base class gets the message in either case.
        if (data != nullptr && static_cast<const uint32_t*>(data)[1] == kLifeTimer)
            SetNextState(STATE_STOPPING_FADE_OUT, kSlotAnimation);
        return BaseModule::HandleMessage(id, data);
    default:
        return BaseModule::HandleMessage(id, data);
    }
}

uint32_t AnimationLightModule::HandleAction(const ActionContext* context)
{
    // A missing context and a context without an action are treated alike and go to the base
    // class.
    const BaseArgs* action = context != nullptr ? context->mpAction : nullptr;
    if (action == nullptr)
        return BaseModule::HandleAction(context);
    switch (action->muiTypeId) {
    case kActionStart:
        Start();
        return 1;
    case kActionStop:
        SetNextState(STATE_STOPPING_FADE_OUT, kSlotAnimation);
        return 1;
    case kActionKill:
        SetNextState(STATE_STOPPING_FADE_OUT, kSlotAnimation);
        GLAPIGameObj::Kill(kSelf, nullptr);
        return 1;
    default:
        return BaseModule::HandleAction(context);
    }
}
