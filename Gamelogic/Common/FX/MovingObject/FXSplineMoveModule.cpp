/*
 * Copies an effect object and places the copy on a spline by distance, either travelling at a
 * signed speed or jumping to random distances. SetParams looks up the spline and the source
 * effect, OnActivate enters a state at once or after a timer, and entering a state measures the
 * spline before the copy is made. A run that leaves the range from 0 to mfLength goes to EndRun,
 * which either waits for the timer that leads to NextRun or shuts the module down through posted
 * messages. The waiting and trail flags link these steps, and mhEffect decides whether a copy is
 * still needed.
 */
#include "Gamelogic/Common/FX/MovingObject/FXSplineMoveModule.h"

#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIEmitter.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/Resources/ParticleTypeDesc.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

// Both states have an enter and a step function but no exit, so leaving one cleans up nothing:
// whoever changes the state has to deal with effect, timer and sound itself.
FXSplineMoveModule::FXSplineMoveModule() : FXModule(STATE_COUNT)
{
    SetStateFn(STATE_MOVE, static_cast<StepFn>(&FXSplineMoveModule::UpdateMove),
               static_cast<TransitionFn>(&FXSplineMoveModule::EnterMove), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_RANDOM, static_cast<StepFn>(&FXSplineMoveModule::UpdateRandomMove),
               static_cast<TransitionFn>(&FXSplineMoveModule::EnterRandomMove), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

FXSplineMoveModule::~FXSplineMoveModule()
{
    KillTimer();
    StopSound();
    EffectOff();
}

uint32_t FXSplineMoveModule::Field(size_t offset, uint32_t fallback) const
{
    return mpBlock != nullptr ? mpBlock->ReadField<uint32_t>(offset, fallback) : fallback;
}

float FXSplineMoveModule::FieldF(size_t offset) const
{
    return mpBlock != nullptr ? mpBlock->ReadField<float>(offset, 0.0f) : 0.0f;
}

void FXSplineMoveModule::SetParams(const BaseArgs* block)
{
    mpBlock = block;
    mhSpline = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_SPLINE, Field(kArgSpline, kNoName));
    const uint32_t source = Field(kArgEffect, kNoName);
    mhSource = source != kNoName ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, source) : kNoGameObjHandle;
    if (source == kNoName)
        GLAPIGameObj::Kill(kSelf, nullptr);
}

void FXSplineMoveModule::Activate(LogicModuleEnabled_MsgData&)
{
    OnActivate();
}

float FXSplineMoveModule::DrawWait() const
{
    return MathUtil::smRandGen.Randf(FieldF(kArgWaitMin), FieldF(kArgWaitMax));
}

void FXSplineMoveModule::OnActivate()
{
    // Both conditions are needed: a longest wait of 0 starts at once even when the start wait is
    // switched on.
    if (FieldF(kArgWaitMax) > 0.0f && Field(kArgStartWait, 0) != 0) {
        StartTimer(kTimerStart);
        return;
    }
    SetNextState(Field(kArgRandomPlacement, 0) != 0 ? STATE_RANDOM : STATE_MOVE, 0);
}

void FXSplineMoveModule::StartTimer(uint32_t id)
{
    // One timer at most is pending. Its handle in muiTimer is what the timer message is compared
    // with, so an old timer left running would be unknown to the module.
    KillTimer();
    muiTimer = GLAPIGameObj::TimerSingleShot(kSelf, nullptr, id, DrawWait(), true);
}

void FXSplineMoveModule::KillTimer()
{
    if (muiTimer != kNoTimer)
        GLAPIGameObj::TimerKill(muiTimer);
    muiTimer = kNoTimer;
}

bool FXSplineMoveModule::EffectIsEmitter() const
{
    return GLAPIGameObj::GetType(mhEffect, nullptr) == GAMEOBJ_EMITTER;
}

bool FXSplineMoveModule::EffectIs3dObj() const
{
    return GLAPIGameObj::GetType(mhEffect, nullptr) == GAMEOBJ_3DOBJ;
}

void FXSplineMoveModule::PostSelf(uint32_t id) const
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, id, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

void FXSplineMoveModule::Notify(uint32_t id) const
{
    const uint32_t name = Field(kArgNotify, kNoName);
    if (name == kNoName || gpAPILogic == nullptr)
        return;
    // The target is looked up by name on each call, so an object that appears or goes between two
    // runs is handled without a stale handle.
    const GameObjHandle target = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name);
    if (!GLAPIGameObj::IsKilled(target, nullptr))
        gpAPILogic->PostMessage(target, nullptr, id, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

// Enable and pause are separate: EndRun passes true, true to hold the trails as they are, while
// false, false takes them away until the effect has been placed again.
void FXSplineMoveModule::SetEffectTrails(bool enable, bool pause) const
{
    if (!EffectIs3dObj() || gpAPI3dObj == nullptr)
        return;
    const uint32_t count = gpAPI3dObj->MotionTrailGetCount(mhEffect, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        gpAPI3dObj->MotionTrailSetEnable(mhEffect, nullptr, enable, i);
        gpAPI3dObj->MotionTrailSetPause(mhEffect, nullptr, pause, i);
    }
}

void FXSplineMoveModule::KillOwnObject() const
{
    // A named object can be found and activated again, so it is only switched off; an unnamed one
    // is killed.
    if (GLAPIGameObj::GetGameObjCRC(kSelf, nullptr) == kNoName)
        GLAPIGameObj::Kill(kSelf, nullptr);
    else
        GLAPIGameObj::Activate(kSelf, nullptr, 0);
}

// An emitter stops emitting; any other effect goes.
void FXSplineMoveModule::EffectOff()
{
    if (GLAPIGameObj::IsKilled(mhEffect, nullptr)) {
        mhEffect = kNoGameObjHandle;
        return;
    }
    // The emitter's handle stays, so a later StartFX finds mhEffect set and makes no second copy.
    if (EffectIsEmitter()) {
        if (gpAPILogic != nullptr)
            gpAPILogic->PostMessage(mhEffect, nullptr, kMsgDeActivate, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    } else {
        GLAPIGameObj::Kill(mhEffect, nullptr);
        mhEffect = kNoGameObjHandle;
    }
}

void FXSplineMoveModule::PlaySound()
{
    const uint32_t sound = Field(kArgSound, kNoName);
    if (sound == kNoName || mhEffect == kNoGameObjHandle || gpAPIResource == nullptr)
        return;
    const ResourceHandle event = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_AUDIO_EVENT, sound);
    mhSound = AudioUtil::TriggerAudioEvent(event, mhEffect, AudioUtil::kWholeObjectKey, kNoGameObjHandle, 0);
}

void FXSplineMoveModule::StopSound()
{
    if (mhSound != kInvalidAudioHandle && gpAPIAudio2 != nullptr)
        gpAPIAudio2->StopHandle(kStopNow, mhSound, 0.0f, AD_CURVE_LINEAR);
    mhSound = kInvalidAudioHandle;
}

void FXSplineMoveModule::StartFX(bool travel)
{
    // An existing copy keeps its speed and gets no new sound here, so entering a state again, as
    // after a pause, doesn't double the effect.
    if (mhEffect != kNoGameObjHandle)
        return;
    mhEffect = GLAPIGameObj::Copy(mhSource, nullptr, nullptr, 0);
    if (mhEffect == kNoGameObjHandle)
        return;
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(mhEffect, nullptr, kMsgActivate, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    if (travel)
        SetTimeParticleFrequency();
    PlaySound();
}

// A new speed, in the direction the effect travels, and particle lives
// that last one run.
void FXSplineMoveModule::SetTimeParticleFrequency()
{
    const float speed = MathUtil::smRandGen.Randf(FieldF(kArgSpeedMin), FieldF(kArgSpeedMax));
    // The sign holds the direction. With a length of 30 and a drawn speed of 6, a previous speed
    // of -4 becomes -6 and the particle life is 30 / 6 = 5; the first speed of 0 counts as
    // forward.
    mfSpeed = mfSpeed < 0.0f ? -speed : speed;
    const float magnitude = std::fabs(mfSpeed);
    if (mpBlock != nullptr && magnitude > kLeastSpeed && gpAPIEmitter != nullptr && gpAPIResource != nullptr) {
        const auto& types = GLArgArray<uint32_t>::At(*mpBlock, kArgParticleTypes);
        const unsigned count = types.GetCount(*mpBlock);
        const float life = mfLength / magnitude;
        for (unsigned i = 0; i < count; ++i) {
            const ResourceHandle type =
                gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARTICLE_TYPE, types.Get(*mpBlock, i));
            if (type == kNoResourceHandle)
                continue;
            ParticleTypeDesc desc;
            gpAPIEmitter->GetParticleTypeDesc(type, desc);
            desc.lifeMin = life;
            desc.lifeMax = life;
            gpAPIEmitter->SetParticleTypeDesc(type, desc);
        }
    }
    PostSelf(kMsgResetEmissions);
}

void FXSplineMoveModule::EnterMove(uint32_t)
{
    // The length has to be known before StartFX, which leads to its division by the speed to get
    // the particle lives.
    mfLength = gpAPIBSpline != nullptr ? gpAPIBSpline->GetLength(mhSpline, nullptr) : 0.0f;
    StartFX(true);
    mfDistance = kStartDistance;
    UpdateEmitDirectionPos();
    muiFlags &= ~kFlagWaiting;
    SetEffectTrails(true, false);
}

void FXSplineMoveModule::UpdateMove(float dt)
{
    if ((muiFlags & kFlagWaiting) != 0)
        return;
    // With a length of 10, a speed of 4 and a dt of 0.5, a distance of 9 becomes 11 and the run
    // ends; going back at -4, a distance of 1 becomes -1 and ends it too. The effect isn't placed
    // at such a distance.
    if (mfDistance >= 0.0f && mfDistance <= mfLength)
        mfDistance += mfSpeed * dt;
    if (mfDistance < 0.0f || mfDistance > mfLength) {
        EndRun();
        if (Field(kArgParkAtMiddle, 0) != 0) {
            mfDistance = mfLength * 0.5f;
            UpdateEmitDirectionPos();
        }
        return;
    }
    if (mfDistance < mfLength)
        UpdateEmitDirectionPos();
}

void FXSplineMoveModule::EndRun()
{
    if (Field(kArgRepeat, 0) != 0) {
        // Stops UpdateMove until the next run clears it; otherwise a distance still out of range
        // would end the run again at the next step.
        muiFlags |= kFlagWaiting;
        uint8_t pause = 1;
        if (gpAPILogic != nullptr && mhEffect != kNoGameObjHandle)
            gpAPILogic->SendMessage(mhEffect, nullptr, kMsgPause, &pause);
        StartTimer(kTimerNextRun);
        StopSound();
        Notify(kMsgNotifyRunEnd);
        SetEffectTrails(true, true);
        TriggerUtil::SendActions(*mpBlock, GLArgBlockArray<GLActionArgs>::At(*mpBlock, kArgEndActions), nullptr,
                                 TriggerDebugInfo{});
        return;
    }
    Notify(kMsgNotifyRunEnd);
    // The actions are posted before the end message, because End kills or deactivates the own
    // object.
    PostSelf(kMsgFireEndActions);
    PostSelf(kMsgEnd);
    EffectOff();
    SetNextState(kFirstSpecialState, 0);
}

void FXSplineMoveModule::NextRun()
{
    ++muiRuns;
    const uint32_t most = Field(kArgMostRuns, 0);
    // muiRuns counts finished runs: with a limit of 3 the third call ends the module instead of
    // starting a fourth run. A limit of 0 means no limit.
    if (most != 0 && muiRuns >= most) {
        End();
        SetNextState(kFirstSpecialState, 0);
        return;
    }
    const bool travel = GetCurrentState(0) == STATE_MOVE;
    if (travel && EffectIsEmitter())
        SetTimeParticleFrequency();
    if (Field(kArgRestart, 0) != 0) {
        mfDistance = 0.0f;
    } else {
        mfSpeed = -mfSpeed;
        // A distance below 0 means the run ended at the start, so the next one leaves from 0.01;
        // any other leaves from the far end. After ending at 11 on a length of 10 with speed 4,
        // the next run starts at 10 with -4.
        mfDistance = mfDistance < 0.0f ? kStartDistance : mfLength;
    }
    muiFlags &= ~kFlagWaiting;
    if (gpAPILogic != nullptr && mhEffect != kNoGameObjHandle)
        gpAPILogic->SendMessage(mhEffect, nullptr, kMsgActivate, nullptr);
    PlaySound();
    // The trails stay off until UpdateEmitDirectionPos has placed the effect for the new run, so
    // the jump to a new start leaves no streak.
    SetEffectTrails(false, false);
    muiFlags |= kFlagTrailsPending;
}

void FXSplineMoveModule::End()
{
    EffectOff();
    KillOwnObject();
}

void FXSplineMoveModule::EnterRandomMove(uint32_t)
{
    mfLength = gpAPIBSpline != nullptr ? gpAPIBSpline->GetLength(mhSpline, nullptr) : 0.0f;
    StartFX(false);
}

void FXSplineMoveModule::UpdateRandomMove(float)
{
    // A new point is drawn on each step, whatever time has passed. Nothing here leads to EndRun,
    // so this state has no end of its own.
    mfDistance = MathUtil::smRandGen.Randf(kStartDistance, mfLength);
    UpdateEmitDirectionPos();
}

void FXSplineMoveModule::UpdateEmitDirectionPos()
{
    if (gpAPIBSpline == nullptr || mhEffect == kNoGameObjHandle)
        return;
    BUVector3 point;
    BUVector3 direction;
    gpAPIBSpline->GetPosAtDistance(mhSpline, nullptr, mfDistance, &point, &direction, nullptr);
    const BXVector3 d(direction);
    const BXVector3 worldUp(0.0f, 1.0f, 0.0f);
    BXVector3 forward = d;
    BXVector3 up = worldUp;
    switch (Field(kArgOrientation, ORIENT_ALONG)) {
    case ORIENT_BACK:
        forward = -d;
        up = -worldUp;
        break;
    // Swapping the operands of the cross product turns the side round. For d = (1, 0, 0), d ^
    // worldUp is (0, 0, 1), the forward of this case, with up (1, 0, 0); the next case gives (0,
    // 0, -1) and (-1, 0, 0).
    case ORIENT_SIDE_UP_ALONG:
        forward = d ^ worldUp;
        up = d;
        break;
    case ORIENT_SIDE_DOWN_BACK:
        forward = worldUp ^ d;
        up = -d;
        break;
    case ORIENT_UP:
        forward = worldUp;
        up = d ^ worldUp;
        break;
    case ORIENT_DOWN:
        forward = -worldUp;
        up = worldUp ^ d;
        break;
    default:
        break;
    }
    BXVector3 position(point);
    const float side = FieldF(kArgSideOffset);
    if (side != 0.0f) {
        BUVector3 right;
        GLAPIGameObj::GetPos(mhEffect, nullptr, &right, nullptr, nullptr, nullptr);
        position = position + BXVector3(right) * side;
    }
    GLAPIGameObj::SetPos(mhEffect, nullptr, &up, &forward, &position);
    if ((muiFlags & kFlagTrailsPending) != 0) {
        muiFlags &= ~kFlagTrailsPending;
        SetEffectTrails(true, false);
    }
}

void FXSplineMoveModule::Pause(bool on)
{
    uint8_t pause = on ? 1 : 0;
    if (gpAPILogic != nullptr && mhEffect != kNoGameObjHandle)
        gpAPILogic->SendMessage(mhEffect, nullptr, kMsgPause, &pause);
    if (on) {
        if (!EffectIsEmitter())
            GLAPIGameObj::Activate(mhEffect, nullptr, 0);
        KillTimer();
        SetNextState(kFirstSpecialState, 0);
        GLAPIGameObj::Activate(kSelf, nullptr, 0);
        return;
    }
    GLAPIGameObj::Activate(kSelf, nullptr, 1);
    // Going on is a fresh start: the state is entered again, so a travelling effect begins at 0.01
    // and not where it was paused, after a wait if a longest wait is set.
    if (FieldF(kArgWaitMax) > 0.0f) {
        StartTimer(kTimerStart);
        return;
    }
    if (!EffectIsEmitter())
        GLAPIGameObj::Activate(mhEffect, nullptr, 1);
    SetNextState(Field(kArgRandomPlacement, 0) != 0 ? STATE_RANDOM : STATE_MOVE, 0);
}

void FXSplineMoveModule::Deactivate()
{
    Notify(kMsgNotifyEnd);
    EffectOff();
    KillTimer();
    if (GLAPIGameObj::GetGameObjCRC(kSelf, nullptr) == kNoName)
        GLAPIGameObj::Kill(kSelf, nullptr);
}

uint32_t FXSplineMoveModule::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case kMsgRestart:
        OnActivate();
        return 1;
    case GOTimer::kMsgTimerFired: {
        const auto* timer = static_cast<const GOTimer::Message*>(data);
        // A timer that has been replaced may still deliver its message; the handle tells it from
        // the current one.
        if (timer == nullptr || timer->handle != muiTimer)
            return 0;
        muiTimer = kNoTimer;
        if (timer->id == kTimerStart) {
            GLAPIGameObj::Activate(kSelf, nullptr, 1);
            SetNextState(Field(kArgRandomPlacement, 0) != 0 ? STATE_RANDOM : STATE_MOVE, 0);
        } else {
            NextRun();
        }
        return 1;
    }
    case kMsgPause:
        // A message without data counts as the end of a pause.
        Pause(data != nullptr && *static_cast<const uint8_t*>(data) != 0);
        return 1;
    case kMsgEnd:
        End();
        return 1;
    case kMsgFireEndActions:
        if (mpBlock != nullptr)
            TriggerUtil::SendActions(*mpBlock, GLArgBlockArray<GLActionArgs>::At(*mpBlock, kArgEndActions), nullptr,
                                     TriggerDebugInfo{});
        return 1;
    case kMsgResetEmissions:
        if (EffectIsEmitter() && gpAPIEmitter != nullptr) {
            const uint32_t count = gpAPIEmitter->GetEmissionCount(mhEffect, nullptr);
            for (uint32_t i = 0; i < count; ++i)
                gpAPIEmitter->Reset(mhEffect, nullptr, i);
        }
        return 1;
    case kMsgTrailsOff:
        SetEffectTrails(false, false);
        muiFlags |= kFlagTrailsPending;
        return 1;
    case kMsgGetEffect:
        if (data != nullptr)
            *static_cast<GameObjHandle*>(data) = mhEffect;
        return 1;
    case kMsgSetSpline:
        if (data != nullptr)
            mhSpline = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_SPLINE, *static_cast<const uint32_t*>(data));
        return 1;
    default:
        return FXModule::HandleMessageWhenActive(id, data);
    }
}

uint32_t FXSplineMoveModule::HandleAction(const ActionContext* context)
{
    if (context != nullptr && context->mpAction != nullptr) {
        if (context->mpAction->muiTypeId == BaseLogic::kActionActivate) {
            OnActivate();
            return 1;
        }
        if (context->mpAction->muiTypeId == BaseLogic::kActionDeactivate) {
            Deactivate();
            return 1;
        }
    }
    // Other actions, and a context without an action, go to the base module.
    return FXModule::HandleAction(context);
}
