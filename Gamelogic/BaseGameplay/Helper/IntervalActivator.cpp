/*
 * Runs a timed sequence of messages. The activate message clears the clock and the fired flags and
 * starts the running state, whose update fires each interval once its time is reached and returns
 * to idle when none is left waiting. Init, activation, deactivation and respawn share one reset.
 * The fired flags, one per interval, are allocated in the constructor and freed in the destructor.
 */
#include "Gamelogic/BaseGameplay/Helper/IntervalActivator.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

constexpr unsigned short kFiredTag = 1;

// Null unless the record covers the whole array header.
const GLArgBlockArray<BaseArgs>* Intervals(const BaseArgs* args)
{
    if (args == nullptr || !args->Covers(IntervalActivator::kArgIntervals, sizeof(GLArgBlockArray<BaseArgs>)))
        return nullptr;
    return reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(args) +
                                                              IntervalActivator::kArgIntervals);
}

} // namespace

IntervalActivator::IntervalActivator(const BaseArgs* args, uint32_t stateCount) : BaseLogic(stateCount, args)
{
    // Only the running state is given an update function here, so the clock advances in that state
    // alone.
    SetStateFn(STATE_RUNNING, static_cast<StepFn>(&IntervalActivator::UpdateActive), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    const GLArgBlockArray<BaseArgs>* intervals = Intervals(args);
    muiIntervalCount = intervals != nullptr ? intervals->GetCount(*args) : 0;
    mpbFired =
        AllocUtil::ConstructArray(AllocUtil::NewTable<bool>(muiIntervalCount, MEMALLOCTYPE_OBJECT), muiIntervalCount);
    // Without memory for the flags nothing can fire.
    if (mpbFired == nullptr)
        muiIntervalCount = 0;
    // Joins the respawn-preparation group; HandleMessage answers that message with a reset.
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, GameManager::kGroupRespawnPreparation);
}

IntervalActivator::~IntervalActivator()
{
    AllocUtil::MemFree(mpbFired, kFiredTag);
}

void IntervalActivator::Init()
{
    Reset();
}

void IntervalActivator::Reset()
{
    mfRunningTime = 0.0f;
    for (uint32_t i = 0; i < muiIntervalCount; ++i)
        mpbFired[i] = false;
    SetNextState(STATE_IDLE, 0);
}

uint32_t IntervalActivator::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgActivate:
        Reset();
        // Reset itself asks for the idle state, so the request for running has to come after it.
        SetNextState(STATE_RUNNING, 0);
        GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
        break;
    case kMsgDeActivate:
    case GameManager::kMsgRespawnPreparation:
        Reset();
        break;
    case kMsgSetMessage:
        // The override outlives Reset; a payload equal to kNoOverride brings the default message
        // back.
        if (data != nullptr)
            muiOverride = *static_cast<const uint32_t*>(data);
        break;
    default:
        break;
    }
    return BaseLogic::HandleMessage(id, data);
}

uint32_t IntervalActivator::GetActivateMessage()
{
    // By default the targets get the same message that activates this object, so one activator can
    // start another.
    return muiOverride != kNoOverride ? muiOverride : kMsgActivate;
}

const void* IntervalActivator::GetActivateMessageData(unsigned int& size)
{
    size = 0;
    return nullptr;
}

const BaseArgs* IntervalActivator::Interval(uint32_t index) const
{
    BU_ASSERT(index < muiIntervalCount, "interval past the record's array");
    const BaseArgs* interval = Intervals(GetArgs())->Get(*GetArgs(), index);
    if (interval == nullptr)
        return nullptr;
    // The stride may be shorter than the fields: they must lie inside the record.
    const auto* bytes = reinterpret_cast<const uint8_t*>(interval);
    return GetArgs()->Contains(bytes + kIntervalTargets, sizeof(GLArgArray<uint32_t>)) ? interval : nullptr;
}

void IntervalActivator::UpdateActive(float dt)
{
    mfRunningTime += dt;
    bool allFired = true;
    for (uint32_t i = 0; i < muiIntervalCount; ++i) {
        if (mpbFired[i])
            continue;
        const BaseArgs* interval = Interval(i);
        // An interval the record cannot hold never fires and never holds the run up.
        if (interval == nullptr) {
            mpbFired[i] = true;
            continue;
        }
        // An interval fires when the clock equals or passes its time. With times 0 and 1.5 and
        // steps of 0.5, the first fires on the first update and the second on the third. A time
        // field outside the interval reads as 0 and so fires at once.
        if (interval->ReadField<float>(kIntervalTime, 0.0f) > mfRunningTime) {
            allFired = false;
            continue;
        }
        Fire(*interval);
        mpbFired[i] = true;
    }
    // With no intervals the flag is still true, so the run ends on its first update.
    if (allFired)
        SetNextState(STATE_IDLE, 0);
}

void IntervalActivator::Fire(const BaseArgs& interval)
{
    const uint32_t message = GetActivateMessage();
    unsigned int size = 0;
    const void* payload = GetActivateMessageData(size);
    const auto* targets =
        reinterpret_cast<const GLArgArray<uint32_t>*>(reinterpret_cast<const uint8_t*>(&interval) + kIntervalTargets);
    // The target list is measured against the whole argument record, not against the interval that
    // refers to it.
    const unsigned count = targets->GetCount(*GetArgs());
    for (unsigned i = 0; i < count; ++i) {
        const GameObjHandle target = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, targets->Get(i));
        gpAPILogic->PostMessage(target, nullptr, message, payload, size, ENGINE_STATE_CURRENT_PHASE);
    }
}
