/*
 * Turns the environment contacts of a physics body into a grinding sound and effect, bounce sounds
 * and a contact effect. Each contact samples the body's velocities, compares them with those of
 * the contact before and stores them at the end for the next one. The step function covers what
 * contacts cannot: it ends the grinding once they stop coming and runs down the contact effect's
 * cooldown. The parameter record must be set before Activate, which finds the emitters and picks
 * the speed references by mass; Deactivate silences the grinding again.
 */
#include "Gamelogic/BaseGameplay/Objects/GrindBounceFXModule.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/PhysicPrimCollisionWithEnv_MsgData.h"
#include "Gamelogic/BaseGameplay/Objects/GameplayObjHelper.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Util/AnimEventFXUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The references by body mass: light bodies need more speed for the full
// intensity, heavy ones less.
constexpr float kfLightMass = 100.0f;
constexpr float kfHeavyMass = 1500.0f;
constexpr float kfLightGrindRef = 7.0f, kfLightAngularRef = 60.0f, kfLightLinearRef = 35.0f;
// The slope is the whole fall of the grind reference over the middle masses: 7.0 - 5.4 = 1.6 at
// mass 1500, which meets the heavy value without a step.
constexpr float kfMidGrindSlope = 5.4f, kfMidAngularRef = 30.0f, kfMidLinearRef = 20.0f;
constexpr float kfHeavyGrindRef = 1.6f, kfHeavyAngularRef = 2.0f, kfHeavyLinearRef = 1.0f;

// Scales a speed to 0..100 and caps it there: 3.5 against a reference of 7 gives 50, and 14 gives
// 100. Speeds are lengths and so not negative, which means a reference of 0 takes the capped
// branch and is never divided by.
float GrindIntensity(float speed, float reference)
{
    return GrindBounceFXModule::kfFullIntensity * (reference > speed ? speed / reference : 1.0f);
}

float GrindLength(const BUVector3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

} // namespace

// The single state has a step and an enter function but no exit function, so the clean-up on
// switching off is done in Deactivate.
GrindBounceFXModule::GrindBounceFXModule() : BaseModule(STATE_COUNT)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&GrindBounceFXModule::UpdateActive),
               static_cast<TransitionFn>(&GrindBounceFXModule::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

// The grinding effect's copy belongs to the module.
GrindBounceFXModule::~GrindBounceFXModule()
{
    // The copy may have been killed elsewhere while the handle was kept, so that is checked before
    // killing it here.
    if (mhGrindFx != kNoGameObjHandle && !GLAPIGameObj::IsKilled(mhGrindFx, nullptr))
        GLAPIGameObj::Kill(mhGrindFx, nullptr);
}

// Reads one word of the owner's record; without a record each caller gets its own fallback, a "no
// name" or an id of 0.
uint32_t GrindBounceFXModule::Param(size_t offset, uint32_t fallback) const
{
    return mpParams != nullptr ? mpParams->ReadField<uint32_t>(offset, fallback) : fallback;
}

// Picks the speeds that count as full intensity. The limits 100 and 1500 both belong to the middle
// range; the grind reference is continuous there, while the two bounce references change in steps.
void GrindBounceFXModule::SetReferences(float mass)
{
    if (mass < kfLightMass) {
        mfGrindSpeedRef = kfLightGrindRef;
        mfAngularBounceRef = kfLightAngularRef;
        mfLinearBounceRef = kfLightLinearRef;
    } else if (mass <= kfHeavyMass) {
        // A mass of 800 gives 7.0 - 700 * 5.4 / 1400 = 4.3.
        mfGrindSpeedRef = kfLightGrindRef - (mass - kfLightMass) * kfMidGrindSlope / (kfHeavyMass - kfLightMass);
        mfAngularBounceRef = kfMidAngularRef;
        mfLinearBounceRef = kfMidLinearRef;
    } else {
        mfGrindSpeedRef = kfHeavyGrindRef;
        mfAngularBounceRef = kfHeavyAngularRef;
        mfLinearBounceRef = kfHeavyLinearRef;
    }
}

// Switched on again, the module keeps its grinding effect's copy unless it
// was killed: a new copy each time would leave the old ones behind.
void GrindBounceFXModule::Activate(LogicModuleEnabled_MsgData&)
{
    // Without a record there is nothing to play, so the active state is not requested either.
    if (mpParams == nullptr)
        return;
    muiGrindSound = kInvalidAudioHandle;
    const uint32_t grind = Param(kGrindEffectOffset, GameplayObjHelper::kNoName);
    if (mhGrindFx != kNoGameObjHandle && GLAPIGameObj::IsKilled(mhGrindFx, nullptr))
        mhGrindFx = kNoGameObjHandle;
    if (grind != GameplayObjHelper::kNoName && mhGrindFx == kNoGameObjHandle && gpAPIGameObj != nullptr) {
        const GameObjHandle emitter = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_EMITTER, grind);
        if (emitter != kNoGameObjHandle) {
            // The effect is a copy because it is moved along with this object's contacts. It is
            // switched off at once and stays so until PlaySFXObjIsGrinding starts it.
            mhGrindFx = gpAPIGameObj->Copy(emitter, nullptr, nullptr, 0);
            if (mhGrindFx != kNoGameObjHandle)
                GLAPIGameObj::Activate(mhGrindFx, nullptr, TriggerHelper::kDeactivate);
        }
    }
    const uint32_t contact = Param(kContactEffectOffset, GameplayObjHelper::kNoName);
    // The contact effect is the level's own emitter and not a copy, which is why the destructor
    // leaves it alone.
    mhContactFx = contact != GameplayObjHelper::kNoName ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_EMITTER, contact)
                                                        : kNoGameObjHandle;
    // Without the physics interface the mass counts as 0 and the light references apply.
    SetReferences(gpAPIPhysic != nullptr ? gpAPIPhysic->GetMass(kSelf, nullptr) : 0.0f);
    SetNextState(STATE_ACTIVE, kExecutingSlot);
}

// Ends the sound, the flag and the effect together, as the timeout in UpdateActive would. The
// effect's copy is kept for the next Activate.
void GrindBounceFXModule::Deactivate(LogicModuleDisabled_MsgData&)
{
    GameplayObjHelper::StopSoundAtOnce(muiGrindSound);
    muiGrindSound = kInvalidAudioHandle;
    mucGrindFlags &= ~kGrindFlagOn;
    if (mhGrindFx != kNoGameObjHandle)
        GLAPIGameObj::Activate(mhGrindFx, nullptr, TriggerHelper::kDeactivate);
}

// The first contact after entering may start the effect at once, whatever cooldown was left over.
void GrindBounceFXModule::EnterActive(uint32_t)
{
    mbContactFxReady = true;
}

// HandleContact sets the time back to 0, so grinding lasts only while contacts keep coming. At 60
// steps a second, the second step without one reaches about 0.033 s and ends it.
void GrindBounceFXModule::UpdateActive(float dt)
{
    mfTimeSinceContact += dt;
    // This runs on each step past the timeout; the call returns early when nothing is grinding.
    if (mfTimeSinceContact > kfGrindTimeout)
        PlaySFXObjIsGrinding(false);
    if (!mbContactFxReady) {
        mfContactFxCooldown -= dt;
        // A delay of 0 also waits for the next step, so several contacts within one step start one
        // effect.
        if (mfContactFxCooldown < 0.0f)
            mbContactFxReady = true;
    }
}

uint32_t GrindBounceFXModule::HandleMessage(uint32_t id, void* data)
{
    return BaseModule::HandleMessage(id, data);
}

// Takes the body's contacts and the module's own posted request to start the contact effect; both
// still go on to the base class.
uint32_t GrindBounceFXModule::HandleMessageWhenActive(uint32_t id, void* data)
{
    if (id == PhysicPrimCollisionWithEnv_MsgData::kMsgId && data != nullptr)
        HandleContact(*static_cast<const PhysicPrimCollisionWithEnv_MsgData*>(data));
    else if (id == kMsgStartContactFx && data != nullptr && mhContactFx != kNoGameObjHandle) {
        // The message holds three floats in the order x, y, z, as HandleContact posts them.
        const auto* at = static_cast<const float*>(data);
        const BXVector3 position(at[0], at[1], at[2]);
        AnimEventFXUtil::StartFxEventPosInWorld(mhContactFx, &position, nullptr, nullptr);
    }
    return BaseModule::HandleMessageWhenActive(id, data);
}

// The order matters: the new speeds are read first, then the sounds compare them with the previous
// ones, and the previous ones are replaced last.
void GrindBounceFXModule::HandleContact(const PhysicPrimCollisionWithEnv_MsgData& contact)
{
    mfTimeSinceContact = 0.0f;
    if (gpAPIPhysic != nullptr) {
        gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, mLinearVelocity);
        gpAPIPhysic->GetAngularVelocity(kSelf, nullptr, mAngularVelocity);
    }
    mfLinearSpeed = GrindLength(mLinearVelocity);
    mfAngularSpeed = GrindLength(mAngularVelocity);
    // PlaySFXObjIsGrinding takes its intensity from mfLinearSpeed, so that must already hold this
    // contact's speed.
    PlaySFXObjIsGrinding(mfLinearSpeed > kfGrindSpeed);
    // One contact gives at most one bounce, and the linear change goes first. A drop from 12 to 1
    // changes the speed by 11, over the limit of 10, and bounces.
    if (std::fabs(mfLinearSpeed - mfPrevLinearSpeed) > kfLinearBounce)
        PlaySFXObjIsBouncing(true);
    else if (std::fabs(mfAngularSpeed - mfPrevAngularSpeed) > kfAngularBounce)
        PlaySFXObjIsBouncing(false);
    if (IsGrinding() && mhGrindFx != kNoGameObjHandle) {
        const BUVector3 up(0.0f, 1.0f, 0.0f);
        GLAPIGameObj::SetPos(mhGrindFx, nullptr, &up, &contact.normal, &contact.contactPos);
    }
    if (mbContactFxReady) {
        const float at[3] = {contact.contactPos.x, contact.contactPos.y, contact.contactPos.z};
        // The effect is started by a message to the object itself, which comes back through
        // HandleMessageWhenActive.
        GameplayObjHelper::PostToSelf(kMsgStartContactFx, at, sizeof(at));
        mbContactFxReady = false;
        mfContactFxCooldown = mpParams != nullptr ? mpParams->ReadField<float>(kContactEffectDelayOffset, 0.0f) : 0.0f;
    }
    mfPrevLinearSpeed = mfLinearSpeed;
    mfPrevAngularSpeed = mfAngularSpeed;
}

AudioHandle GrindBounceFXModule::PlayEvent(size_t nameOffset) const
{
    const ResourceHandle event =
        GameplayObjHelper::FindResource(CM_RESOURCE_AUDIO_EVENT, Param(nameOffset, GameplayObjHelper::kNoName));
    return AudioUtil::TriggerAudioEvent(event, GLAPIGameObj::GetGameObj(kSelf, nullptr), AudioUtil::kWholeObjectKey,
                                        kNoGameObjHandle, 0);
}

// Sets a sound parameter on the whole object; a record without the id passes 0.
void GrindBounceFXModule::SetRtpc(size_t idOffset, float value) const
{
    constexpr uint32_t kRtpcCurve = 4;
    if (gpAPIAudio2 != nullptr)
        gpAPIAudio2->SetRTPCValue(kSelf, nullptr, AudioUtil::kWholeObjectKey, Param(idOffset, 0), value, 0.0f,
                                  ADMapCurve(kRtpcCurve));
}

// Casts a thin ray from the object's position along the world's down axis, not its own, so that
// tumbling does not turn the ray. The object itself is ignored, or its own body could be hit.
bool GrindBounceFXModule::GroundBelow() const
{
    if (gpAPIPhysic == nullptr)
        return false;
    BUVector3 up, at, position;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, &up, &at, &position);
    PSRayIntersectionIn ray;
    ray.start = position;
    ray.rayVector = BUVector3(0.0f, -kfGroundRay, 0.0f);
    ray.radius = 0.0f;
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    ray.ignoredObject = self;
    ray.requester = self;
    PSRayIntersectionOut out;
    gpAPIPhysic->RayIntersect(ray, out);
    return out.result != PSRayIntersectionOut::kResultNone;
}

// Called with true on contacts and with false on steps without them, so both directions must stand
// being repeated.
void GrindBounceFXModule::PlaySFXObjIsGrinding(bool on)
{
    if (!on) {
        if (!IsGrinding())
            return;
        mucGrindFlags &= ~kGrindFlagOn;
        GameplayObjHelper::StopSoundAtOnce(muiGrindSound);
        muiGrindSound = kInvalidAudioHandle;
        if (mhGrindFx != kNoGameObjHandle)
            GLAPIGameObj::Activate(mhGrindFx, nullptr, TriggerHelper::kDeactivate);
        return;
    }
    // The intensity follows the speed on each call, also while the sound is already running.
    SetRtpc(kGrindRtpcOffset, GrindIntensity(mfLinearSpeed, mfGrindSpeedRef));
    // The ray is cast only while no grinding sound is held; a running one is not checked against
    // the ground again.
    if (muiGrindSound != kInvalidAudioHandle || !GroundBelow())
        return;
    if (mhGrindFx != kNoGameObjHandle)
        GLAPIGameObj::Activate(mhGrindFx, nullptr, TriggerHelper::kActivate);
    mucGrindFlags |= kGrindFlagOn;
    muiGrindSound = PlayEvent(kGrindSoundEventOffset);
}

// The intensity comes from the speed before the contact, which HandleContact has not yet replaced.
// With a linear reference of 20, a previous speed of 12 gives 60.
void GrindBounceFXModule::PlaySFXObjIsBouncing(bool linear)
{
    PlayEvent(kBounceSoundEventOffset);
    if (linear)
        SetRtpc(kBounceRtpcOffset, GrindIntensity(mfPrevLinearSpeed, mfLinearBounceRef));
    else
        SetRtpc(kBounceRtpcOffset, GrindIntensity(mfPrevAngularSpeed, mfAngularBounceRef));
}
