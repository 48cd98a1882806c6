/*
 * Turns the own object into a physics body that makes effects and sounds as it hits things and
 * ends by itself. SetParams stores the block, sets up the body and must run before the states are
 * entered, since they read sounds, times and effects from the block. Collisions arrive as
 * messages: each may break the object or start an impact effect and a decal, then feeds the bounce
 * and grind sounds. The end comes from the life timer, a break or a fade message, and passes
 * through a random fade-out or straight to End.
 */
#include "Gamelogic/Common/FX/MovingObject/FXPhysicsMoveModule.h"

#include <algorithm>
#include <cmath>

#include "BaseUtils/Math/BUBox.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/Physic/PSFollowPosition.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/PhysicPrimCollisionWithEnv_MsgData.h"
#include "Engine/Physic/PhysicPrimCollision_MsgData.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Util/AnimEventFXUtil.h"
#include "Gamelogic/Common/Util/VFXUtil.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

FXPhysicsMoveModule::FXPhysicsMoveModule() : FXModule(STATE_COUNT)
{
    SetStateFn(STATE_ACTIVE, nullptr, static_cast<TransitionFn>(&FXPhysicsMoveModule::EnterActive),
               static_cast<TransitionFn>(&FXPhysicsMoveModule::ExitActive), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_FADE_OUT, static_cast<StepFn>(&FXPhysicsMoveModule::UpdateFadeOut),
               static_cast<TransitionFn>(&FXPhysicsMoveModule::EnterFadeOut), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    if (gpAPIPhysic != nullptr) {
        // An id of 0 stands for no module; each later use of the two ids tests for that.
        muiFollowModule = gpAPIPhysic->ModuleCreate(kSelf, nullptr, PSMODULE_FOLLOW_POSITION);
        muiDamperModule = gpAPIPhysic->ModuleCreate(kSelf, nullptr, PSMODULE_COLLISION_DAMPER);
        if (muiFollowModule != 0)
            gpAPIPhysic->ModuleSetContext(muiFollowModule, kContextFollow);
        if (muiDamperModule != 0)
            gpAPIPhysic->ModuleSetContext(muiDamperModule, kContextDamper);
    }
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kMaskDebris);
}

FXPhysicsMoveModule::~FXPhysicsMoveModule()
{
    StopSound(mhIdleSound);
    StopSound(mhGrindSound);
    if (!GLAPIGameObj::IsKilled(mhIdleEffect, nullptr))
        PostTo(mhIdleEffect, kMsgDeActivate);
    // A life timer still pending is killed so that it does not fire for a module that is gone.
    if (muiLifeTimer != kNoTimer)
        GLAPIGameObj::TimerKill(muiLifeTimer);
    if (gpAPIPhysic != nullptr) {
        if (muiFollowModule != 0)
            gpAPIPhysic->ModuleKill(muiFollowModule);
        if (muiDamperModule != 0)
            gpAPIPhysic->ModuleKill(muiDamperModule);
    }
}

// Reads fall back when no block is set, so methods can run before SetParams.
uint32_t FXPhysicsMoveModule::Field(size_t offset, uint32_t fallback) const
{
    return mpBlock != nullptr ? mpBlock->ReadField<uint32_t>(offset, fallback) : fallback;
}

// Zero is the fallback, and it switches features off: a kArgLifeMax of 0 starts no timer and a
// kArgBreakChance of 0 never breaks the object.
float FXPhysicsMoveModule::FieldF(size_t offset) const
{
    return mpBlock != nullptr ? mpBlock->ReadField<float>(offset, 0.0f) : 0.0f;
}

void FXPhysicsMoveModule::PostTo(GameObjHandle target, uint32_t id) const
{
    if (gpAPILogic != nullptr && target != kNoGameObjHandle)
        gpAPILogic->PostMessage(target, nullptr, id, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

void FXPhysicsMoveModule::PostSelf(uint32_t id, const void* data, uint32_t size) const
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, id, data, size, ENGINE_STATE_CURRENT_PHASE);
}

// Sets the speed at which the grind sound is at full strength and the two divisors for bounce
// strength. The inclusive upper test puts a mass equal to kHeavyMass in the medium class.
void FXPhysicsMoveModule::ChooseMassClass(float mass)
{
    if (mass < kLightMass) {
        mfGrindThreshold = kLightThreshold;
        mfLinearScale = kLightScales[0];
        mfAngularScale = kLightScales[1];
    } else if (mass <= kHeavyMass) {
        // Falls in a straight line: at kLightMass it is kLightThreshold, halfway to kHeavyMass it
        // is lower by half of kThresholdDrop, and at kHeavyMass by all of it.
        mfGrindThreshold = kLightThreshold - (mass - kLightMass) * kThresholdDrop / (kHeavyMass - kLightMass);
        mfLinearScale = kMediumScales[0];
        mfAngularScale = kMediumScales[1];
    } else {
        mfGrindThreshold = kHeavyThreshold;
        mfLinearScale = kHeavyScales[0];
        mfAngularScale = kHeavyScales[1];
    }
}

void FXPhysicsMoveModule::SetParams(const BaseArgs* block)
{
    // Stored first, because FieldF and InitPhysic read through it. Only the pointer is kept, so
    // the block must outlive the module.
    mpBlock = block;
    ChooseMassClass(FieldF(kArgMass));
    InitPhysic();
    GLAPIGameObj::RemoveGroupMask(kSelf, nullptr, kMaskRemoved);
    if (GLAPIGameObj::IsActive(kSelf, nullptr))
        StartIdleEffect();
}

// Each value passes its present setting as the fallback, so a field the block lacks leaves the
// body as it was. Gravity is the exception and is read without one.
void FXPhysicsMoveModule::RemapPhysicParams(const BaseArgs& block, PSPhysicParams& params)
{
    params.gravity = VFXUtil::ReadVector(block, kArgGravity);
    params.timeToSleep = block.ReadField<float>(kArgTimeToSleep, params.timeToSleep);
    params.linearSleepSpeed = block.ReadField<float>(kArgLinearSleepSpeed, params.linearSleepSpeed);
    params.angularSleepSpeed = block.ReadField<float>(kArgAngularSleepSpeed, params.angularSleepSpeed);
    params.restitution = block.ReadField<float>(kArgRestitution, params.restitution);
    params.friction = block.ReadField<float>(kArgFriction, params.friction);
    params.linearDamping = block.ReadField<float>(kArgLinearDamping, params.linearDamping);
    params.angularDamping = block.ReadField<float>(kArgAngularDamping, params.angularDamping);
    params.restitutionYield = block.ReadField<float>(kArgRestitutionYield, params.restitutionYield);
}

void FXPhysicsMoveModule::InitPhysic()
{
    if (mpBlock == nullptr || gpAPIPhysic == nullptr || !GLAPIGameObj::HasPhysic(kSelf, nullptr))
        return;
    gpAPIPhysic->AddFlags(kSelf, nullptr, kBodyFlags);
    gpAPIPhysic->SetMass(kSelf, nullptr, FieldF(kArgMass));
    gpAPIPhysic->SetKeyColPrimID(kSelf, nullptr, 0);
    const bool objects = Field(kArgCollideObjects, 0) != 0;
    const bool characters = Field(kArgCollideCharacters, 0) != 0;
    const unsigned count = gpAPIPhysic->ColPrimGetNb(kSelf, nullptr);
    for (unsigned i = 0; i < count; ++i) {
        const uint32_t own = gpAPIPhysic->ColPrimCollisionFlagsObjGet(kSelf, nullptr, i);
        // The sign bit tells whether the primitive carries flags of its own: 0x80000001 is
        // negative as int32_t and is kept whole, while 0x00000001 gives way to
        // kEnvironmentDefault.
        const uint32_t environment = static_cast<int32_t>(own) < 0 ? own : kEnvironmentDefault;
        if ((environment & kNoDebrisBit) != 0)
            GLAPIGameObj::RemoveGroupMask(kSelf, nullptr, kMaskDebris);
        // Two block fields give four flag sets; with characters off the primitive also gets
        // kDisableCollision, the same flag that kMsgCollisionOn removes later.
        uint32_t flags = objects ? kObjectFlagsCharactersObjects : kObjectFlagsCharacters;
        if (!characters) {
            gpAPIPhysic->ColPrimDisableCollisionFlagsAdd(kSelf, nullptr, i, kDisableCollision);
            flags = objects ? kObjectFlagsObjects : kObjectFlagsPlain;
        }
        gpAPIPhysic->ColPrimCollisionFlagsEnvAdd(kSelf, nullptr, i, environment + (objects ? kEnvironmentObjects : 0));
        gpAPIPhysic->ColPrimCollisionFlagsObjAdd(kSelf, nullptr, i, flags);
        gpAPIPhysic->ColPrimFlagsAdd(kSelf, nullptr, i, kPrimitiveFlags);
    }
    BUBox box;
    gpAPIPhysic->CalculateBoundingBox(kSelf, nullptr, box);
    PSPhysicParams params;
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    RemapPhysicParams(*mpBlock, params);
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
}

void FXPhysicsMoveModule::Activate(LogicModuleEnabled_MsgData&)
{
    SetNextState(STATE_ACTIVE, 0);
    StartIdleEffect();
}

// A run-time copy is killed, while a named object is only made inactive and can be activated
// again.
void FXPhysicsMoveModule::Deactivate()
{
    if (GLAPIGameObj::GetGameObjCRC(kSelf, nullptr) == kNoName)
        GLAPIGameObj::Kill(kSelf, nullptr);
    else
        GLAPIGameObj::Activate(kSelf, nullptr, 0);
}

// Starts the first record of the effect array at offset. Without a record, or when its emitter is
// not found, nothing starts and result is left as it was, so a caller must clear its handle
// beforehand.
void FXPhysicsMoveModule::StartEffect(size_t offset, GameObjHandle* result)
{
    if (mpBlock == nullptr)
        return;
    const auto& effects = GLArgBlockArray<BaseArgs>::At(*mpBlock, offset);
    const BaseArgs* effect = effects.Get(*mpBlock, 0, kEffectMinSize);
    if (effect == nullptr)
        return;
    const GameObjHandle emitter =
        GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_EMITTER, effect->ReadField<uint32_t>(kEffectEmitter, kNoName));
    if (emitter == kNoGameObjHandle)
        return;
    AnimEventFXUtil::FXUtilStartFXParams params;
    params.muiEffect = emitter;
    params.muiObject = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    const uint32_t bone = effect->ReadField<uint32_t>(kEffectBone, kNoName);
    if (bone != kNoName && GLAPIGameObj::GetType(kSelf, nullptr) == GAMEOBJ_3DOBJ)
        params.muiBone = GLAPI3dObj::FindBoneIndexFromCRC(kSelf, nullptr, bone);
    params.mphResult = result;
    AnimEventFXUtil::StartFxEventThreadSafe(params);
}

void FXPhysicsMoveModule::StartIdleEffect()
{
    // The running effect is told to stop first, since SetParams and Activate can both come here
    // for one start and would otherwise leave two emitters.
    if (!GLAPIGameObj::IsKilled(mhIdleEffect, nullptr))
        PostTo(mhIdleEffect, kMsgDeActivate);
    mhIdleEffect = kNoGameObjHandle;
    StartEffect(kArgIdleEffect, &mhIdleEffect);
}

void FXPhysicsMoveModule::EnterActive(uint32_t)
{
    if (mhIdleSound == kInvalidAudioHandle && Field(kArgIdleSound, kNoName) != kNoName)
        mhIdleSound =
            AudioUtil::TriggerAudioEventByName(Field(kArgIdleSound, kNoName), kSelf, AudioUtil::kWholeObjectKey);
    // Lives are random between the two limits, for example 2 to 5. The timer survives ExitActive,
    // so entering again while it is pending does not prolong the life.
    if (FieldF(kArgLifeMax) > 0.0f && muiLifeTimer == kNoTimer)
        muiLifeTimer = GLAPIGameObj::TimerSingleShot(
            kSelf, nullptr, 0, MathUtil::smRandGen.Randf(FieldF(kArgLifeMin), FieldF(kArgLifeMax)), true);
}

void FXPhysicsMoveModule::ExitActive(uint32_t)
{
    StopSound(mhIdleSound);
    StopSound(mhGrindSound);
    muiFlags &= ~kFlagGrinding;
    // The idle effect may outlive the active state when the block says so; the destructor still
    // stops it.
    if (Field(kArgKeepIdleEffect, 0) == 0 && !GLAPIGameObj::IsKilled(mhIdleEffect, nullptr))
        PostTo(mhIdleEffect, kMsgDeActivate);
    StartEffect(kArgEndEffect, nullptr);
}

void FXPhysicsMoveModule::EnterFadeOut(uint32_t)
{
    // Limits that are both 0 give a fade that ends on the first step.
    mfFadeTimer = MathUtil::smRandGen.Randf(FieldF(kArgFadeMin), FieldF(kArgFadeMax));
}

void FXPhysicsMoveModule::UpdateFadeOut(float dt)
{
    mfFadeTimer -= dt;
    if (mfFadeTimer <= 0.0f)
        GLAPIGameObj::KillWithChildren(kSelf, nullptr);
}

// Clears the caller's handle even when no audio API is present, so the guards against a second
// start open again.
void FXPhysicsMoveModule::StopSound(AudioHandle& sound)
{
    if (sound != kInvalidAudioHandle && gpAPIAudio2 != nullptr)
        gpAPIAudio2->StopHandle(static_cast<ADAPIStopHandleType>(1), sound, 0.0f, AD_CURVE_LINEAR);
    sound = kInvalidAudioHandle;
}

// The spawner hears of the end once, whichever way the object goes.
void FXPhysicsMoveModule::TellOwner()
{
    if ((muiFlags & kFlagOwnerTold) != 0)
        return;
    // Set before sending, so that a reply leading back here finds the flag and returns.
    muiFlags |= kFlagOwnerTold;
    if (!GLAPIGameObj::IsKilled(mhOwner, nullptr) && gpAPILogic != nullptr) {
        const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
        gpAPILogic->SendMessage(mhOwner, nullptr, kMsgUnregisterObject, const_cast<GameObjHandle*>(&self));
    }
}

void FXPhysicsMoveModule::End()
{
    if (GLAPIGameObj::GetGameObjCRC(kSelf, nullptr) == kNoName) {
        GLAPIGameObj::KillWithChildren(kSelf, nullptr);
        return;
    }
    GLAPIGameObj::Activate(kSelf, nullptr, 0);
    PostSelf(kMsgDeActivate, nullptr, 0);
}

// Only the active state fades. A second request during the fade ends the object at once instead of
// drawing a new time.
void FXPhysicsMoveModule::FadeOutOrEnd()
{
    if (GetCurrentState(0) == STATE_ACTIVE)
        SetNextState(STATE_FADE_OUT, 0);
    else
        End();
}

void FXPhysicsMoveModule::HandleCollision(const BXVector3& point)
{
    const float r = MathUtil::smRandGen.Randf(0.0f, kPercent);
    // The flag is set before the test, so the break chance counts for the first impact alone. A
    // chance of 30 breaks the object when r is below 30; otherwise this hit and later ones give
    // the impact effect and decal.
    const bool first = (muiFlags & kFlagFirstImpact) == 0;
    muiFlags |= kFlagFirstImpact;
    if (first && r < FieldF(kArgBreakChance)) {
        StartEffect(kArgBreakEffect, nullptr);
        // The end is posted rather than run, as the caller goes on to the sounds after this
        // returns.
        PostSelf(kMsgKillWithChildren, nullptr, 0);
        return;
    }
    StartEffect(kArgImpactEffect, nullptr);
    PostSelf(kMsgDecal, &point, sizeof(point));
}

void FXPhysicsMoveModule::Bounce(float value)
{
    AudioUtil::TriggerAudioEventByName(Field(kArgBounceSound, kNoName), kSelf, AudioUtil::kWholeObjectKey);
    if (gpAPIAudio2 != nullptr)
        gpAPIAudio2->SetRTPCValue(kSelf, nullptr, AudioUtil::kWholeObjectKey, Field(kArgBounceParameter, kNoName),
                                  std::min(value, kPercent), 0.0f, AD_CURVE_LINEAR);
}

void FXPhysicsMoveModule::GrindOn(float speed)
{
    // Half the threshold speed gives half of kPercent; from the threshold upwards it stays at
    // kPercent.
    if (gpAPIAudio2 != nullptr)
        gpAPIAudio2->SetRTPCValue(kSelf, nullptr, AudioUtil::kWholeObjectKey, Field(kArgGrindParameter, kNoName),
                                  kPercent * std::min(speed / mfGrindThreshold, 1.0f), 0.0f, AD_CURVE_LINEAR);
    // The sound needs ground within kGrindRayLength below the object, so scraping along a wall in
    // the air starts none. While the handle is valid the ray is not cast again.
    if (mhGrindSound == kInvalidAudioHandle) {
        BUVector3 position;
        GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &position);
        PSRayIntersectionOut hit;
        if (VFXUtil::EnvironmentRay(BXVector3(position), BXVector3(0.0f, -kGrindRayLength, 0.0f),
                                    GLAPIGameObj::GetGameObj(kSelf, nullptr), hit))
            mhGrindSound =
                AudioUtil::TriggerAudioEventByName(Field(kArgGrindSound, kNoName), kSelf, AudioUtil::kWholeObjectKey);
    }
    muiFlags |= kFlagGrinding;
    muiFramesWithoutGrind = 0;
}

// Bridges short gaps: the sound stops only on the kGrindOffFrames-th call in a row without
// grinding, as GrindOn resets the count.
void FXPhysicsMoveModule::GrindOff()
{
    if ((muiFlags & kFlagGrinding) == 0)
        return;
    if (++muiFramesWithoutGrind < kGrindOffFrames)
        return;
    StopSound(mhGrindSound);
    muiFlags &= ~kFlagGrinding;
}

void FXPhysicsMoveModule::SFXHandleEnvCollisionAudio()
{
    const uint32_t frame = gpAPIEngine != nullptr ? gpAPIEngine->GetFrameCount() : 0;
    // Several contacts can arrive in one frame; only the first counts, as a later one would be
    // compared with the speeds it has just stored.
    if (frame == muiLastSoundFrame || gpAPIPhysic == nullptr)
        return;
    muiLastSoundFrame = frame;
    BUVector3 linear;
    BUVector3 angular;
    gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, linear);
    gpAPIPhysic->GetAngularVelocity(kSelf, nullptr, angular);
    mfLinearSpeed = std::sqrt(BXVector3(linear).SquaredLength());
    mfAngularSpeed = std::sqrt(BXVector3(angular).SquaredLength());
    // The previous speeds date from the last contact handled here, not from the last frame. Going
    // from 5 to 3, or from 3 to 5, gives a dv of 2.
    const float dv = std::fabs(mfLinearSpeed - mfPrevLinearSpeed);
    if (dv >= kGrindMin && dv < kGrindMax)
        GrindOn(mfLinearSpeed);
    else
        GrindOff();
    // At most one bounce sounds per call, and the change of linear speed has precedence. Strength
    // follows the previous speed, not the present one: half of mfLinearScale gives half of
    // kPercent.
    if (dv > kHardBounce)
        Bounce(kPercent * (mfPrevLinearSpeed / mfLinearScale));
    else if (std::fabs(mfAngularSpeed - mfPrevAngularSpeed) > kSoftBounce)
        Bounce(kPercent * (mfPrevAngularSpeed / mfAngularScale));
    mfPrevLinearSpeed = mfLinearSpeed;
    mfPrevAngularSpeed = mfAngularSpeed;
}

void FXPhysicsMoveModule::CopyDecal(const BXVector3& position) const
{
    const uint32_t decal = Field(kArgDecal, kNoName);
    if (decal == kNoName || decal == 0)
        return;
    const GameObjHandle source = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, decal);
    const GameObjHandle copy = GLAPIGameObj::Copy(source, nullptr, nullptr, 0);
    if (copy == kNoGameObjHandle)
        return;
    // The decal gets these fixed axes at each contact, with its at axis along +Y, whatever the
    // slope of the surface.
    const BUVector3 up(1.0f, 0.0f, 0.0f);
    const BUVector3 at(0.0f, 1.0f, 0.0f);
    GLAPIGameObj::SetPos(copy, nullptr, &up, &at, &position);
    GLAPIGameObj::Activate(copy, nullptr, 1);
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(copy, nullptr, kMsgActivate, nullptr);
}

uint32_t FXPhysicsMoveModule::HandleMessage(uint32_t id, void* data)
{
    if (id == kMsgSetOwner && data != nullptr) {
        mhOwner = *static_cast<const GameObjHandle*>(data);
        return 1;
    }
    return FXModule::HandleMessage(id, data);
}

uint32_t FXPhysicsMoveModule::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case GOTimer::kMsgTimerFired: {
        const auto* timer = static_cast<const GOTimer::Message*>(data);
        if (timer == nullptr || timer->handle != muiLifeTimer)
            return 0;
        // Cleared at once, so the destructor does not kill a spent timer and EnterActive can start
        // a new one.
        muiLifeTimer = kNoTimer;
        TellOwner();
        FadeOutOrEnd();
        return 1;
    }
    case PhysicPrimCollision_MsgData::kMsgId: {
        if (data == nullptr)
            return 1;
        const auto& contact = *static_cast<const PhysicPrimCollision_MsgData*>(data);
        const GameObjHandle own = GLAPIGameObj::GetSourceGameObj(kSelf, nullptr);
        // Pieces copied from the same source do not react to each other, which keeps a burst of
        // them from setting off effects and sounds among themselves.
        if (own != kNoGameObjHandle && GLAPIGameObj::GetSourceGameObj(contact.otherObject, nullptr) == own)
            return 1;
        HandleCollision(BXVector3(contact.pointOnOther));
        SFXHandleEnvCollisionAudio();
        return 1;
    }
    case PhysicPrimCollisionWithEnv_MsgData::kMsgId:
        if (data != nullptr) {
            HandleCollision(BXVector3(static_cast<const PhysicPrimCollisionWithEnv_MsgData*>(data)->contactPos));
            SFXHandleEnvCollisionAudio();
        }
        return 1;
    case kMsgDecal:
        if (data != nullptr)
            CopyDecal(*static_cast<const BXVector3*>(data));
        return 1;
    case kMsgKillWithChildren:
        TellOwner();
        End();
        return 1;
    case kMsgFadeOut:
    case kMsgFadeOutToo:
        FadeOutOrEnd();
        return 1;
    case kMsgCollisionOn:
    case kMsgCollisionOff:
        if (gpAPIPhysic != nullptr) {
            const unsigned count = gpAPIPhysic->ColPrimGetNb(kSelf, nullptr);
            for (unsigned i = 0; i < count; ++i) {
                // On takes the disabling flag away and Off puts it back, for each primitive,
                // including flags that InitPhysic set.
                if (id == kMsgCollisionOn)
                    gpAPIPhysic->ColPrimDisableCollisionFlagsRemove(kSelf, nullptr, i, kDisableCollision);
                else
                    gpAPIPhysic->ColPrimDisableCollisionFlagsAdd(kSelf, nullptr, i, kDisableCollision);
            }
        }
        return 1;
    case kMsgSetVelocity:
        if (data != nullptr && gpAPIPhysic != nullptr)
            gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, *static_cast<const BUVector3*>(data));
        return 1;
    case kMsgFollow:
        if (data != nullptr && gpAPIPhysic != nullptr) {
            PSFollowPositionParams follow;
            follow.target = *static_cast<const BUVector3*>(data);
            if (muiFollowModule != 0)
                gpAPIPhysic->ModuleSetParams(muiFollowModule, &follow);
            // The activation state is set even when there is no follow module.
            gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, static_cast<PSBody::ActivationState>(0));
        }
        return 1;
    default:
        return FXModule::HandleMessageWhenActive(id, data);
    }
}
