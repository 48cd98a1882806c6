/*
 * Runs a damaging pool through fade-in, active time and fade-out, with one countdown, mfRemaining,
 * that is reloaded on entering each state. Collision messages mark the pool as touched and
 * register a damage-over-time request with the DoT manager. The three state updates each finish by
 * checking that mark, and withdraw the request once contacts have stopped. The request has no end
 * of its own, so whatever path ends the pool must also remove it.
 */
#include "Gamelogic/BaseGameplay/Objects/GooeyPool.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLArgPtr.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PhysicPrimCollision_MsgData.h"
#include "Gamelogic/BaseGameplay/Manager/DoTManager.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "Gamelogic/Main/Math/GLArgMultiValue.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateGooeyPool(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<GooeyPool>(args, first, second);
}

GooeyPool::GooeyPool(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    // STATE_IDLE gets no functions here: the pool does nothing by itself until kMsgStart requests
    // the fade-in.
    SetStateFn(STATE_FADE_IN, static_cast<StepFn>(&GooeyPool::UpdateFadeIn),
               static_cast<TransitionFn>(&GooeyPool::EnterFadeIn), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&GooeyPool::UpdateActive),
               static_cast<TransitionFn>(&GooeyPool::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_FADE_OUT, static_cast<StepFn>(&GooeyPool::UpdateFadeOut),
               static_cast<TransitionFn>(&GooeyPool::EnterFadeOut), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // Invisible until the first fade-in update sets an opacity.
    SetOpacity(0.0f);
}

// Catches the case where the pool goes away while still touched; the manager would otherwise keep
// a request that never expires.
GooeyPool::~GooeyPool()
{
    if (mbDamageRegistered)
        RemoveDot();
}

float GooeyPool::ArgF32(size_t offset) const
{
    return GetArgs() != nullptr ? GetArgs()->ReadField<float>(offset, 0.0f) : 0.0f;
}

// The field is checked against the record's end before it is reinterpreted, so a short or absent
// record gives 0. DDT::GetVar then chooses the value to use.
float GooeyPool::ByDifficulty(size_t offset) const
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr || !args->Covers(offset, sizeof(GLArgMultiValue<float, 1>)))
        return 0.0f;
    const auto* values =
        reinterpret_cast<const GLArgMultiValue<float, 1>*>(reinterpret_cast<const uint8_t*>(args) + offset);
    return DDT::GetVar(*values, *args, 0.0f);
}

void GooeyPool::SetOpacity(float opacity) const
{
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->SetObjectOpacity(kSelf, nullptr, opacity);
}

uint32_t GooeyPool::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgStart:
        SetNextState(STATE_FADE_IN, kExecutingSlot);
        return 1;
    case PhysicPrimCollision_MsgData::kMsgId:
        // Set on every contact, even when damage is already registered, because it is what keeps
        // that damage alive through the next update.
        mbTouched = true;
        if (!mbDamageRegistered && data != nullptr)
            RegisterDot(*static_cast<const PhysicPrimCollision_MsgData*>(data));
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// Solid to objects that walk into it, and weightless.
void GooeyPool::EnterFadeIn(uint32_t)
{
    mfRemaining = ArgF32(kArgFadeInTime);
    if (gpAPIPhysic != nullptr) {
        gpAPIPhysic->ColPrimCollisionFlagsEnvAdd(kSelf, nullptr, kPoolPrim, kEnvCollisionFlags);
        gpAPIPhysic->ColPrimCollisionFlagsObjAdd(kSelf, nullptr, kPoolPrim, kObjCollisionFlags);
        gpAPIPhysic->ColPrimFlagsAdd(kSelf, nullptr, kPoolPrim, kPrimFlags);
        gpAPIPhysic->ColPrimNoCRFlagsObjAdd(kSelf, nullptr, kPoolPrim, kNoResponseObjFlags);
        PSPhysicParams params{};
        // Read, changed and written back, so that the other physics parameters keep their values.
        gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
        params.gravity = BUVector3(0.0f, 0.0f, 0.0f);
        gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
    }
    TriggerHelper::Fire(GetArgs(), kArgFadeInActions);
}

// A fade of no length is complete at once.
void GooeyPool::UpdateFadeIn(float dt)
{
    mfRemaining -= dt;
    const float time = ArgF32(kArgFadeInTime);
    // With a time of 2 and 0.5 left the opacity is 1 - 0.25 = 0.75. The clamp is needed because
    // the last update goes below zero and would give more than 1.
    SetOpacity(time > 0.0f ? std::clamp(1.0f - mfRemaining / time, 0.0f, 1.0f) : 1.0f);
    if (mfRemaining < 0.0f)
        SetNextState(STATE_ACTIVE, kExecutingSlot);
    EndUntouchedDamage();
}

// A life shorter than both fades starts below zero: one update.
void GooeyPool::EnterActive(uint32_t)
{
    // The lifetime includes both fades: a life of 10 with fades of 1 and 2 leaves 7 here. A life
    // of 2 with the same fades gives -1, yet both fades still run in full, so the pool outlasts
    // its lifetime.
    mfRemaining = ByDifficulty(kArgPoolLifeTime) - (ArgF32(kArgFadeInTime) + ArgF32(kArgFadeOutTime));
}

void GooeyPool::UpdateActive(float dt)
{
    mfRemaining -= dt;
    if (mfRemaining < 0.0f)
        SetNextState(STATE_FADE_OUT, kExecutingSlot);
    EndUntouchedDamage();
}

void GooeyPool::EnterFadeOut(uint32_t)
{
    mfRemaining = ArgF32(kArgFadeOutTime);
}

void GooeyPool::UpdateFadeOut(float dt)
{
    mfRemaining -= dt;
    const float time = ArgF32(kArgFadeOutTime);
    // The mirror image of the fade-in: 0.5 left of 2 gives 0.25. Testing the time first avoids a
    // division by zero.
    SetOpacity(time > 0.0f ? std::clamp(mfRemaining / time, 0.0f, 1.0f) : 0.0f);
    if (mfRemaining < 0.0f) {
        TriggerHelper::Fire(GetArgs(), kArgFadeOutActions);
        GLAPIGameObj::Kill(kSelf, nullptr);
    }
    EndUntouchedDamage();
}

// Contacts arrive between updates. The first update after a contact finds the mark and clears it;
// if no new contact sets it again, the following update removes the damage. Every state update
// must therefore end with this call, or a stale mark would keep the damage going.
void GooeyPool::EndUntouchedDamage()
{
    if (!mbTouched && mbDamageRegistered) {
        RemoveDot();
        mbDamageRegistered = false;
    }
    mbTouched = false;
}

// Direct on the main thread, posted elsewhere.
void GooeyPool::SendToDoTManager(uint32_t id, const void* data, uint32_t size) const
{
    if (gpAPILogic == nullptr)
        return;
    if (gpAPILogic->IsRunningOnMainThread())
        gpAPILogic->SendMessage(DoTManager::smhMyHandle, nullptr, id, const_cast<void*>(data));
    else
        gpAPILogic->PostMessage(DoTManager::smhMyHandle, nullptr, id, data, size, ENGINE_STATE_CURRENT_PHASE);
}

// The pool's own handle identifies the request, matching the mhSource that RegisterDot fills in.
// The registered flag is left to the caller.
void GooeyPool::RemoveDot()
{
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    SendToDoTManager(DoTManager::kMsgRemoveSource, &self, sizeof(self));
}

// One request per touching period: the first object to touch is the victim
// until contacts stop. A tick too short sends nothing but still counts as
// registered, so that the removal follows.
void GooeyPool::RegisterDot(const PhysicPrimCollision_MsgData& contact)
{
    const BaseArgs* args = GetArgs();
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    DoTDataIn request;
    const BaseArgs* hit = nullptr;
    if (args != nullptr && args->Covers(kArgDotHit, sizeof(GLArgPtr<BaseArgs>)))
        hit = reinterpret_cast<const GLArgPtr<BaseArgs>*>(reinterpret_cast<const uint8_t*>(args) + kArgDotHit)
                  ->Get(*args);
    // One check up to kHitRecordSize covers all the reads below, including the damage at 32.
    // Without a usable hit record these fields keep the defaults of DoTDataIn.
    if (hit != nullptr && hit->Covers(0, kHitRecordSize)) {
        request.mHit.type = hit->ReadField<uint32_t>(kHitType, 0);
        request.mHit.element = hit->ReadField<uint32_t>(kHitElement, 0);
        request.mHit.setting1 = hit->ReadField<uint32_t>(kHitCount, 0);
        request.mHit.setting2 = hit->ReadField<float>(kHitScale, 0.0f);
        const auto* damage =
            reinterpret_cast<const GLArgMultiValue<int, 1>*>(reinterpret_cast<const uint8_t*>(hit) + kHitDamage);
        request.mHit.damage = DDT::GetVar(*damage, *args, 0);
    }
    request.mHit.setting3 = false;
    request.mHit.code = 0;
    request.mHit.flags = kDotHitFlags;
    request.mHit.attacker = self;
    request.mHit.source = kNoGameObjHandle;
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &position);
    request.mHit.origin = BXVector3(position.x, position.y, position.z);
    request.mHit.direction = BXVector3(0.0f, 0.0f, 0.0f);
    request.mfInterval = ByDifficulty(kArgDotInterval);
    // No duration limit: the damage stops through RemoveDot, not by running out.
    request.mfRemaining = kfForever;
    request.mhTarget = contact.otherObject;
    request.mhSource = self;
    request.mOffset = BXVector3(0.0f, 0.0f, 0.0f);
    request.muiEffectFlags = 0;
    // The comparison is strict, so an interval of exactly 0.05 sends nothing, while 0.5 does.
    if (request.mfInterval > kfMinDotInterval)
        SendToDoTManager(DoTManager::kMsgAdd, &request, sizeof(request));
    mbDamageRegistered = true;
}
