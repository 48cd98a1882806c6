/*
 * Holds up to two hits and delivers each once the running timer reaches its time. Schedule fills a
 * slot, sorts the pair and requests the active state, whose Update advances the timer, takes out
 * due hits and passes them to Land. The timer and the count are static, while the hits belong to
 * the instance. Slot 0 has to hold the earliest hit, because Update checks that one first.
 */
#include "Gamelogic/BaseGameplay/Manager/DelayedHitManager.h"

#include <utility>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

bool CanBeHit(GameObjHandle object)
{
    return (gpAPIGameObj->GetGroupMask(object, nullptr) & HitData::kGroupCanBeHit) != 0;
}

} // namespace

BaseObject* GLInstanciateDelayedHitManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<DelayedHitManager>(args, first, second);
}

DelayedHitManager::DelayedHitManager(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    // Idle has no step function, so the timer stands still there.
    SetStateFn(STATE_IDLE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&DelayedHitManager::Update),
               static_cast<TransitionFn>(&DelayedHitManager::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

DelayedHitManager::~DelayedHitManager()
{
    smhMyHandle = kNoGameObjHandle;
}

void DelayedHitManager::Init()
{
    smhMyHandle = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    maSlots[0] = ObjectToHitData();
    smuiArrayIndexCount = 0;
    smfUpdateTimer = 0.0f;
}

void DelayedHitManager::EnterActive(uint32_t)
{
    smfUpdateTimer = 0.0f;
}

void DelayedHitManager::Schedule(const ObjectToHitData& hit)
{
    // Also overrides a return to idle requested earlier in this frame; the
    // timer restarts only when the manager was idle.
    SetNextState(STATE_ACTIVE, 0);
    if (smuiArrayIndexCount >= kSlotCount)
        return;
    // The time is compared with the running timer as it is: at timer 1.0, a hit meant to land 0.3
    // seconds later must carry 1.3.
    maSlots[smuiArrayIndexCount] = hit;
    ++smuiArrayIndexCount;
    // Equal times are not swapped, so those hits keep their order of arrival.
    if (maSlots[0].time > maSlots[1].time)
        std::swap(maSlots[0], maSlots[1]);
}

void DelayedHitManager::Land(const ObjectToHitData& hit)
{
    HitLanded_MsgData landed{hit.target, hit.hit.origin};
    // The attacker is told even if the hit is then withheld; the groups are read after its answer,
    // so changes it makes there count.
    gpAPILogic->SendMessage(hit.attacker, nullptr, kMsgHitLanded, &landed);
    if (CanBeHit(hit.attacker) && CanBeHit(hit.target))
        HitData::PostHit(hit.target, hit.hit);
}

void DelayedHitManager::Update(float dt)
{
    smfUpdateTimer += dt;
    if (smfUpdateTimer < maSlots[0].time)
        return;
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        if (!(maSlots[slot].time <= smfUpdateTimer))
            continue;
        // Copied first: the attacker's answer may schedule another hit.
        const ObjectToHitData due = maSlots[slot];
        // Moving the later hit down keeps slot 0 the earliest: of hits at 0.2 and 0.5, the second
        // takes slot 0.
        if (slot == 0)
            maSlots[0] = maSlots[1];
        maSlots[1] = ObjectToHitData();
        // Lowered before Land, so that a hit scheduled from the answer finds a free slot.
        if (smuiArrayIndexCount > 0)
            --smuiArrayIndexCount;
        Land(due);
    }
    // Tested after landing, so a hit scheduled meanwhile keeps the manager active.
    if (smuiArrayIndexCount == 0)
        SetNextState(STATE_IDLE, 0);
}

uint32_t DelayedHitManager::HandleMessage(uint32_t id, void* data)
{
    if (id == kMsgSchedule && data != nullptr) {
        Schedule(*static_cast<const ObjectToHitData*>(data));
        return 1;
    }
    return BaseLogic::HandleMessage(id, data);
}
