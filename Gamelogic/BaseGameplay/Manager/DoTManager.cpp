/*
 * Stores damage-over-time requests and turns each into a series of posted hits. Messages add
 * entries or remove them by source, or by target and source; the run state's Update advances the
 * two timers of each entry, posts a hit when one is due and drops entries that have run out or
 * whose target is dead. The list is unordered, because a removal fills the gap with the last
 * entry, so loops that remove must look at the same index again.
 */
#include "Gamelogic/BaseGameplay/Manager/DoTManager.h"

#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The vector turned about the vertical axis; a positive angle turns the
// front (+Z) towards the right (+X), as GetHorizontalAngle measures it.
BXVector3 TurnAboutVertical(const BXVector3& v, float angle)
{
    // With v = (0, 0, 1) and a quarter turn, c is 0 and s is 1, which gives (1, 0, 0): front has
    // become right. The height is untouched.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return BXVector3(v.x * c + v.z * s, v.y, v.z * c - v.x * s);
}

} // namespace

BaseObject* GLInstanciateDoTManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<DoTManager>(args, first, second);
}

DoTManager::DoTManager(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_RUN, static_cast<StepFn>(&DoTManager::Update), nullptr, nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupRespawnReset);
}

DoTManager::~DoTManager()
{
    smhMyHandle = kNoGameObjHandle;
}

void DoTManager::Init()
{
    smhMyHandle = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
    SetNextState(STATE_RUN, 0);
    mEntries.Clear();
}

// A request that arrives while the list is full is dropped without notice to the sender.
void DoTManager::Add(const DoTDataIn& request)
{
    if (mEntries.IsFull())
        return;
    DoTData entry;
    // Only the request part is assigned, through the base type; mfGathered belongs to the entry
    // and is set separately.
    static_cast<DoTDataIn&>(entry) = request;
    entry.mfGathered = request.mfInterval;
    mEntries.PushBack(entry);
}

void DoTManager::RemoveAt(unsigned int index)
{
    const unsigned int count = mEntries.GetCount();
    BU_ASSERT(index < count, "damage-over-time entry out of range");
    // With three entries, removing index 0 copies entry 2 into place 0 and erases place 2. When
    // the index is already the last one there is nothing to copy.
    if (index + 1 < count)
        mEntries[index] = mEntries[count - 1];
    mEntries.Erase(count - 1);
}

void DoTManager::RemoveMatching(GameObjHandle target, GameObjHandle source, bool anyTarget)
{
    // The last entry moves into a freed place and is examined in turn.
    unsigned int i = 0;
    while (i < mEntries.GetCount()) {
        const DoTData& entry = mEntries[i];
        // With anyTarget set, the target argument is ignored, which is why the source-only message
        // can pass an empty handle.
        if (entry.mhSource == source && (anyTarget || entry.mhTarget == target))
            RemoveAt(i);
        else
            ++i;
    }
}

void DoTManager::PlaceOrigin(DoTData& entry)
{
    BUVector3 targetPos(0.0f, 0.0f, 0.0f);
    gpAPIGameObj->GetPos(entry.mhTarget, nullptr, nullptr, nullptr, nullptr, &targetPos);
    BUVector3 sourceFront(0.0f, 0.0f, 1.0f);
    gpAPIGameObj->GetPos(entry.mhSource, nullptr, nullptr, nullptr, &sourceFront, nullptr);
    // The offset is turned until it points against the source's front, so a source facing its
    // target gets the origin on its own side. For an offset of (0, 0, 1) and a front of (0, 0, 1),
    // the angle is half a turn and the origin lies one unit behind the target on Z.
    const float angle = MathUtil::GetHorizontalAngle(entry.mOffset, -BXVector3(sourceFront));
    entry.mHit.origin = BXVector3(targetPos) + TurnAboutVertical(entry.mOffset, angle);
}

void DoTManager::Update(float dt)
{
    // A removed entry's place is taken by the last one, which gets its update too.
    unsigned int i = 0;
    while (i < mEntries.GetCount()) {
        DoTData& entry = mEntries[i];
        entry.mfGathered += dt;
        entry.mfRemaining -= dt;
        // At most one hit is posted per update, however long dt is; the surplus stays in
        // mfGathered for later updates.
        if (entry.mfGathered >= entry.mfInterval) {
            const bool canBeHit = !gpAPIGameObj->IsKilled(entry.mhTarget, nullptr) &&
                                  (gpAPIGameObj->GetGroupMask(entry.mhTarget, nullptr) & HitData::kGroupCanBeHit) != 0;
            if (canBeHit) {
                if ((entry.muiEffectFlags & DoTDataIn::kEffectRecomputeOrigin) != 0)
                    PlaceOrigin(entry);
                HitData::PostHit(entry.mhTarget, entry.mHit);
            }
            // Subtracting instead of zeroing keeps the rhythm: at an interval of 0.5 and a dt of
            // 0.1, the first update reaches 0.6, hits and carries 0.1 over. This also runs when
            // the target cannot be hit, so that hit is skipped, not delayed.
            entry.mfGathered -= entry.mfInterval;
        }
        // Checked after the hit, so an entry whose time ends in this update can still deliver a
        // hit that is due.
        if (entry.mfRemaining <= 0.0f || gpAPIGameObj->IsKilled(entry.mhTarget, nullptr))
            RemoveAt(i);
        else
            ++i;
    }
}

uint32_t DoTManager::HandleMessage(uint32_t id, void* data)
{
    // Handled ahead of the null check because this message needs no payload.
    if (id == kMsgRespawnReset) {
        mEntries.Clear();
        return 1;
    }
    if (data == nullptr)
        return BaseLogic::HandleMessage(id, data);
    switch (id) {
    case kMsgAdd:
        Add(*static_cast<const DoTDataIn*>(data));
        return 1;
    case kMsgRemoveTargetSource: {
        const auto& request = *static_cast<const RemoveTarget_MsgData*>(data);
        RemoveMatching(request.mhTarget, request.mhSource, false);
        return 1;
    }
    case kMsgRemoveSource:
        RemoveMatching(kNoGameObjHandle, *static_cast<const GameObjHandle*>(data), true);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}
