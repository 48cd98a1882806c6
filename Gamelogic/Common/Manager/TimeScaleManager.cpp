/*
 * Keeps a priority-sorted list of time-scale requests and turns the first one into the scale given
 * to the engine, to the sound engine and, if the request asks for it, to the hero. The static
 * StartTimeScale and StopTimeScale only post messages to the manager's handle; HandleMessage then
 * edits the list. UpdateActiveAfterLogic applies the scale, ages the requests and removes those
 * that have run out. These steps share the base scale and the blend origins, which are stored
 * divided by the base, so the base has to stay above zero.
 */
#include "Gamelogic/Common/Manager/TimeScaleManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/TimeScaleUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"

GameObjHandle TimeScaleManager::smhTimeScaleManager = kNoGameObjHandle;
StaticArray<TimeScaleRequestData, TimeScaleManager::kMaxRequests> TimeScaleManager::smTimeScaleRequestList;

BaseObject* GLInstanciateTimeScaleManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<TimeScaleManager>(args, first, second);
}

TimeScaleManager::TimeScaleManager(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_ACTIVE, nullptr, nullptr, nullptr, static_cast<StepFn>(&TimeScaleManager::UpdateActiveAfterLogic),
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
}

TimeScaleManager::~TimeScaleManager()
{
    smhTimeScaleManager = kNoGameObjHandle;
    // The request list is static and outlives the object, so it is emptied here; CancelAll also
    // puts the engine back at the base scale.
    CancelAll();
}

void TimeScaleManager::Init()
{
    // StartTimeScale and StopTimeScale are static and read this handle as their target, so it has
    // to be set before their messages can reach the manager.
    smhTimeScaleManager = GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleCurrentLogic, nullptr);
    mbPaused = false;
    mfBaseScale = 1.0f;
    SetNextState(STATE_ACTIVE, kExecutingSlot);
}

// --- Static helpers ------------------------------------------------------------

void TimeScaleManager::StartTimeScale(float scale, GameObjHandle key, Enums::TimeScalePriority_e priority,
                                      unsigned int flags, float blendIn, float hold, float blendOut,
                                      GameObjHandle notify, float heroScale)
{
    TimeScaleRequestData data;
    data.mhKey = key;
    data.mhManager = smhTimeScaleManager;
    // A scale of 0 or below becomes 0.0001, so a request can slow time to a crawl but not stop it.
    data.mfScale = std::max(scale, kMinScale);
    data.muiPriority = priority;
    data.mfBlendIn = std::max(blendIn, kMinBlendTime);
    // With this flag blendIn is seconds per unit of change: 2 seconds per unit, going from an
    // engine scale of 1.0 to 0.25, gives 2 * 0.75 = 1.5 seconds.
    if ((flags & TimeScaleRequestData::kFlagBlendPerUnit) != 0 && gpAPIEngine != nullptr)
        data.mfBlendIn = std::max(kMinBlendTime, blendIn * std::fabs(gpAPIEngine->GetTimeScale() - data.mfScale));
    data.mfHold = std::min(hold, kMaxHoldTime);
    // CalculateTimeScale divides by the blend-out time, so a blend-out of 0 is raised to a tiny
    // positive value.
    data.mfBlendOut = std::max(blendOut, kMinBlendTime);
    // A target at normal speed or faster does not count as slow motion, whatever flag the caller
    // passed.
    if (data.mfScale >= 1.0f)
        flags &= ~TimeScaleRequestData::kFlagSlowMotion;
    data.muiFlags = flags;
    data.mhNotify = notify;
    data.mfHeroScale = std::max(heroScale, kMinScale);
    data.mfElapsed = 0.0f;
    data.mucHeroOwnScale = (flags & TimeScaleRequestData::kFlagHeroOwnScale) != 0;
    data.mucHeroChildren = (flags & TimeScaleRequestData::kFlagHeroChildren) != 0;
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(smhTimeScaleManager, nullptr, kMsgSetTimeScale, &data, sizeof(data),
                                ENGINE_STATE_CURRENT_PHASE);
}

void TimeScaleManager::StopTimeScale(GameObjHandle key, float blendOut)
{
    const StopTimeScale_MsgData stop{key, std::max(blendOut, kMinBlendTime), 0};
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(smhTimeScaleManager, nullptr, kMsgStopTimeScale, &stop, sizeof(stop),
                                ENGINE_STATE_CURRENT_PHASE);
}

// --- Messages ----------------------------------------------------------------------

uint32_t TimeScaleManager::HandleMessage(uint32_t id, void* data)
{
    // Each case except kMsgCancelAll reads through data without a null check, so the sender must
    // supply the payload type that belongs to the id.
    switch (id) {
    case kMsgSetTimeScale:
        StartTimeScaleRequest(*static_cast<const TimeScaleRequestData*>(data));
        return 1;
    case kMsgStopTimeScale:
        StopTimeScaleRequest(*static_cast<const StopTimeScale_MsgData*>(data));
        return 1;
    case kMsgRemoveRequest: {
        const int32_t index = FindKey(*static_cast<const GameObjHandle*>(data));
        if (index >= 0)
            RemoveTimeScaleRequestIdx(static_cast<uint32_t>(index));
        return 1;
    }
    case kMsgRetarget: {
        const auto* retarget = static_cast<const Retarget_MsgData*>(data);
        const int32_t index = FindKey(retarget->mhKey);
        // Only the target changes, not the elapsed time. A request in its hold takes the new value
        // at the next update; one in its blend-out no longer uses the target.
        if (index >= 0)
            smTimeScaleRequestList[static_cast<uint32_t>(index)].mfScale = retarget->mfScale;
        return 1;
    }
    case kMsgCancelAll:
        CancelAll();
        return 1;
    case kMsgPause:
        Pause(*static_cast<const int8_t*>(data) != 0);
        return 1;
    case kMsgSetBaseScale:
        SetBaseScale(*static_cast<const float*>(data));
        return 1;
    // The payload is the address of a float pointer, hence the double dereference: the result goes
    // to the float it points at.
    case kMsgGetBaseScale:
        **static_cast<float**>(data) = mfBaseScale;
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// Returns the index of the key's request, or -1. A key occurs at most once, because
// StartTimeScaleRequest overwrites or refuses a key that is already listed.
int32_t TimeScaleManager::FindKey(GameObjHandle key) const
{
    for (uint32_t i = 0; i < smTimeScaleRequestList.GetCount(); ++i)
        if (smTimeScaleRequestList[i].mhKey == key)
            return static_cast<int32_t>(i);
    return -1;
}

// Moves the request straight into its blend-out and leaves the removal to UpdateActiveAfterLogic.
// With a blend-in of 1, a hold of 3 and 2 seconds elapsed, the elapsed time becomes max(0, 2 - 1 -
// 3) = 0, so the whole new blend-out is still ahead.
void TimeScaleManager::StopTimeScaleRequest(const StopTimeScale_MsgData& stop)
{
    const int32_t index = FindKey(stop.mhKey);
    if (index < 0)
        return;
    TimeScaleRequestData& request = smTimeScaleRequestList[static_cast<uint32_t>(index)];
    request.mfElapsed = std::max(0.0f, request.mfElapsed - request.mfBlendIn - request.mfHold);
    request.mfBlendIn = 0.0f;
    request.mfHold = 0.0f;
    request.mfBlendOut = stop.mfBlendOut;
    // Leaving starts from the scale the engine has now, so a request stopped halfway through its
    // blend-in does not first jump to its target.
    mfEngineBlendOrigin = gpAPIEngine->GetTimeScale() / mfBaseScale;
}

// Pausing puts the engine at the base scale but keeps the list; the update returns early, so the
// requests do not age meanwhile. On resuming, a list with requests needs no call here, since the
// next update applies the top one again.
void TimeScaleManager::Pause(bool paused)
{
    if (paused == mbPaused)
        return;
    mbPaused = paused;
    if (paused)
        SetTimeScale(mfBaseScale);
    else if (smTimeScaleRequestList.GetCount() == 0 && mfBaseScale > 0.0f)
        SetTimeScale(mfBaseScale);
}

// A base that is not a finite positive number would make every applied scale
// infinite or NaN: it is refused.
void TimeScaleManager::SetBaseScale(float base)
{
    if (!std::isfinite(base) || base <= 0.0f)
        return;
    const float oldBase = mfBaseScale;
    mfBaseScale = base;
    // With requests listed, the next running update works out the scale from the new base, so
    // nothing has to be applied here.
    if (smTimeScaleRequestList.GetCount() != 0)
        return;
    // The ratio of engine scale to base is carried over: engine at 1.0 on an old base of 2.0 is
    // 0.5, so a new base of 4.0 gives 2.0.
    const float scale = base * (gpAPIEngine->GetTimeScale() / oldBase);
    if (scale > 0.0f)
        SetTimeScale(scale);
}

// --- The request list ------------------------------------------------------------------

// The list is kept highest priority first; the top request is the one applied.
bool TimeScaleManager::IsSortedByPriority()
{
    for (uint32_t i = 1; i < smTimeScaleRequestList.GetCount(); ++i)
        if (smTimeScaleRequestList[i - 1].muiPriority < smTimeScaleRequestList[i].muiPriority)
            return false;
    return true;
}

// Updates the request with the same key or inserts a new one. The blend origins, the hero and the
// slow-motion lists are touched only if the request ends up on top.
void TimeScaleManager::StartTimeScaleRequest(const TimeScaleRequestData& data)
{
    if (smTimeScaleRequestList.IsFull())
        return;
    uint32_t index = smTimeScaleRequestList.GetCount();
    const int32_t same = FindKey(data.mhKey);
    if (same >= 0) {
        index = static_cast<uint32_t>(same);
        // A key cannot change its priority while it is listed: overwriting it in place could break
        // the sort order, so such a request is dropped.
        if (smTimeScaleRequestList[index].muiPriority != data.muiPriority)
            return;
        // The copy includes the elapsed time, which StartTimeScale sets to 0, so a repeated
        // request runs its blend-in again.
        std::memcpy(static_cast<void*>(&smTimeScaleRequestList[index]), &data, TimeScaleRequestData::kCopySize);
    } else {
        index = 0;
        // The strict comparison places a new request ahead of those with equal priority, so the
        // latest wins: priority 2 put into 5, 2, 2 lands at index 1.
        while (index < smTimeScaleRequestList.GetCount() &&
               smTimeScaleRequestList[index].muiPriority > data.muiPriority)
            ++index;
        smTimeScaleRequestList.Insert(data, index, 1);
        BU_ASSERT(smTimeScaleRequestList.GetCount() <= kMaxRequests, "time-scale request list past its capacity");
    }
    BU_ASSERT(IsSortedByPriority(), "time-scale requests out of priority order after an insert");
    if (index != 0)
        return;
    // The new top blends in from whatever scale the engine and the hero have at this moment.
    RecordOrigins();
    const TimeScaleRequestData& top = smTimeScaleRequestList[0];
    if ((top.muiFlags & TimeScaleRequestData::kFlagHeroOwnScale) != 0)
        ApplyTopToHero(top);
    // After an insert the second entry is the former top, so comparing the two shows whether slow
    // motion begins or ends; if both are slow, neither list fires.
    const bool topSlow = (top.muiFlags & TimeScaleRequestData::kFlagSlowMotion) != 0;
    const bool secondSlow = smTimeScaleRequestList.GetCount() > 1 &&
                            (smTimeScaleRequestList[1].muiFlags & TimeScaleRequestData::kFlagSlowMotion) != 0;
    if (secondSlow && !topSlow)
        FireSlowMotionList(false);
    else if (topSlow && !secondSlow)
        FireSlowMotionList(true);
}

// Tells the notify object, erases the request and, if it was the top one, hands control to the
// next. Removing a lower request changes neither the hero nor the origins.
void TimeScaleManager::RemoveTimeScaleRequestIdx(uint32_t index)
{
    if (index >= smTimeScaleRequestList.GetCount())
        return;
    // A copy is taken because the flags are still needed after the entry has been erased.
    TimeScaleRequestData removed = smTimeScaleRequestList[index];
    const bool removedSlow = (removed.muiFlags & TimeScaleRequestData::kFlagSlowMotion) != 0;
    if (removed.mhNotify != kNoGameObjHandle && !gpAPIGameObj->IsKilled(removed.mhNotify, nullptr))
        gpAPILogic->SendMessage(removed.mhNotify, nullptr, kMsgRequestRemoved, &removed);
    smTimeScaleRequestList.Erase(index);
    BU_ASSERT(IsSortedByPriority(), "time-scale requests out of priority order after a removal");
    if (index != 0)
        return;
    if (smTimeScaleRequestList.GetCount() == 0) {
        SetTimeScale(mfBaseScale);
        TimeScaleUtil::ResetTimeScaledObj(Hero(), true);
        gpAPILogic->PostMessage(Hero(), nullptr, kMsgHeroOwnScaleOff, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        if (removedSlow)
            FireSlowMotionList(false);
    } else {
        const TimeScaleRequestData& top = smTimeScaleRequestList[0];
        ApplyTopToHero(top);
        const bool topSlow = (top.muiFlags & TimeScaleRequestData::kFlagSlowMotion) != 0;
        if (removedSlow && !topSlow)
            FireSlowMotionList(false);
        else if (topSlow && !removedSlow)
            FireSlowMotionList(true);
    }
    // The next top may still be in its blend-in, so it continues from the scales in force now
    // rather than from the origins of the removed request.
    RecordOrigins();
}

// Drops all requests at once, without the kMsgRequestRemoved messages and the slow-motion lists of
// a normal removal. The base scale itself is kept and applied.
void TimeScaleManager::CancelAll()
{
    smTimeScaleRequestList.Clear();
    const GameObjHandle hero = Hero();
    if (hero != kNoGameObjHandle) {
        TimeScaleUtil::ResetTimeScaledObj(hero, true);
        if (gpAPILogic != nullptr)
            gpAPILogic->PostMessage(hero, nullptr, kMsgHeroOwnScaleOff, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    }
    SetTimeScale(mfBaseScale);
}

void TimeScaleManager::ApplyTopToHero(const TimeScaleRequestData& top) const
{
    const GameObjHandle hero = Hero();
    if ((top.muiFlags & TimeScaleRequestData::kFlagHeroOwnScale) == 0) {
        TimeScaleUtil::ResetTimeScaledObj(hero, true);
        gpAPILogic->PostMessage(hero, nullptr, kMsgHeroOwnScaleOff, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        return;
    }
    TimeScaleUtil::SetUnaffectedByEngineTimeScale(hero, false);
    // The walk goes over the first child and its siblings, so deeper descendants are not reached.
    if ((top.muiFlags & TimeScaleRequestData::kFlagHeroChildren) != 0)
        for (GameObjHandle child = gpAPIGameObj->GetChild(hero, nullptr); child != kNoGameObjHandle;
             child = gpAPIGameObj->GetSibling(child, nullptr))
            TimeScaleUtil::SetUnaffectedByEngineTimeScale(child, false);
    gpAPILogic->PostMessage(hero, nullptr, kMsgHeroOwnScaleOn, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

void TimeScaleManager::RecordOrigins()
{
    // Dividing by the base keeps the origins valid when the base changes: an engine scale of 0.5
    // on a base of 2.0 is stored as 0.25, and CalculateTimeScale multiplies the base back in.
    mfEngineBlendOrigin = gpAPIEngine->GetTimeScale() / mfBaseScale;
    mfHeroBlendOrigin = gpAPIGameObj->GetTimeScale(Hero(), nullptr) / mfBaseScale;
}

// --- Per frame -----------------------------------------------------------------------

void TimeScaleManager::UpdateActiveAfterLogic(float)
{
    const float dt = gpAPIEngine->GetDeltaTime(DELTA_REAL);
    if (mbPaused || smTimeScaleRequestList.GetCount() == 0)
        return;
    // The scale is applied before the requests age, so a new request is first evaluated with no
    // time elapsed and starts exactly at its origin.
    SetTimeScale(CalculateTimeScale(0, false));
    const TimeScaleRequestData& top = smTimeScaleRequestList[0];
    if ((top.muiFlags & TimeScaleRequestData::kFlagHeroOwnScale) != 0) {
        const GameObjHandle hero = Hero();
        const float heroScale = CalculateTimeScale(0, true);
        gpAPIGameObj->SetTimeScale(hero, nullptr, heroScale);
        if (gpAPIGameObj->HasPhysic(hero, nullptr))
            gpAPIPhysic->SetPhysicTimeScale(hero, nullptr, heroScale);
        if ((top.muiFlags & TimeScaleRequestData::kFlagHeroChildren) != 0)
            for (GameObjHandle child = gpAPIGameObj->GetChild(hero, nullptr); child != kNoGameObjHandle;
                 child = gpAPIGameObj->GetSibling(child, nullptr))
                TimeScaleUtil::SetTimeScaleOneObj(child, heroScale, false);
    }
    // Requests below the top age as well, so one may run out without ever having been applied.
    // After a removal the next request moves into slot i, which is why i advances only when
    // nothing was removed.
    for (uint32_t i = 0; i < smTimeScaleRequestList.GetCount();) {
        TimeScaleRequestData& request = smTimeScaleRequestList[i];
        request.mfElapsed += dt;
        if (request.mfElapsed > request.mfBlendIn + request.mfHold + request.mfBlendOut)
            RemoveTimeScaleRequestIdx(i);
        else
            ++i;
    }
}

// Origins are kept unscaled (divided by the base). They belong to the top
// request: only its hold records them, so that a request below holding its own
// value does not move the point the top blends out from. Below the last
// request the scale is the base scale.
float TimeScaleManager::CalculateTimeScale(uint32_t depth, bool hero)
{
    if (depth >= smTimeScaleRequestList.GetCount())
        return mfBaseScale;
    const TimeScaleRequestData& request = smTimeScaleRequestList[depth];
    const float target = hero ? request.mfHeroScale : request.mfScale;
    float& origin = hero ? mfHeroBlendOrigin : mfEngineBlendOrigin;
    const float elapsed = request.mfElapsed;
    float value = target;
    if (elapsed < request.mfBlendIn) {
        const float t = std::clamp(elapsed / request.mfBlendIn, 0.0f, 1.0f);
        // With origin 1.0, target 0.2, a blend-in of 2 and 0.5 seconds elapsed, t is 0.25 and the
        // value is 0.8.
        value = origin + t * (target - origin);
    } else if (elapsed < request.mfBlendIn + request.mfHold) {
        if (depth == 0)
            origin = std::max(target, kMinScale / mfBaseScale);
    } else {
        // The request below is evaluated at its own elapsed time, so the blend-out heads for a
        // goal that may itself be moving. From origin 0.2 towards a next value of 1.0, half of the
        // blend-out gives 0.6.
        const float next = CalculateTimeScale(depth + 1, hero) / mfBaseScale;
        const float t = std::clamp((elapsed - request.mfBlendIn - request.mfHold) / request.mfBlendOut, 0.0f, 1.0f);
        value = origin + t * (next - origin);
    }
    const float result = mfBaseScale * value;
    return result > kMinScale ? result : kMinScale;
}

void TimeScaleManager::SetTimeScale(float scale) const
{
    if (gpAPIEngine != nullptr)
        gpAPIEngine->SetTimeScale(scale);
    // Without arguments the parameter id falls back to 0. The sound engine receives percent, so a
    // scale of 0.25 is sent as 25.
    const uint32_t rtpc = GetArgs() != nullptr ? GetArgs()->ReadField<uint32_t>(kRTPCIdOffset, 0) : 0;
    if (gpAPIAudio2 != nullptr)
        gpAPIAudio2->SetRTPCValue(kGlobalSoundObject, nullptr, kRTPCKey, rtpc, scale * kPercent, 0.0f, AD_CURVE_LINEAR);
}

void TimeScaleManager::FireSlowMotionList(bool start) const
{
    using ActionList = GLArgBlockArray<GLActionArgs>;
    const BaseArgs* args = GetArgs();
    const uint32_t offset = start ? kSlowMotionStartListOffset : kSlowMotionEndListOffset;
    // The argument block may be too short to hold the list; then nothing is fired. The list is
    // read in place at its byte offset, so this check has to come before the cast.
    if (args == nullptr || !args->Covers(offset, sizeof(ActionList)))
        return;
    const auto* list = reinterpret_cast<const ActionList*>(reinterpret_cast<const uint8_t*>(args) + offset);
    TriggerUtil::SendActions(*args, *list, nullptr, TriggerDebugInfo{});
}

GameObjHandle TimeScaleManager::Hero()
{
    return PlayerData::smPlayerInfo.mhHero;
}
