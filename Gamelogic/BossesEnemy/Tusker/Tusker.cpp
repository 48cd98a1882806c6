/*
 * Keeps the state that a charging mini boss shares with its charge attack, its traps and its hit
 * reactions. Reset clears the counters, flags and trap switches and loads the trap list, which the
 * trap actions then search by name. The charge counters travel through messages, while the
 * charging flag is raised by an animation event, lowered at the animation's end and read when a
 * hit arrives.
 */
#include "Gamelogic/BossesEnemy/Tusker/Tusker.h"

#include <algorithm>

#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/ChargeAttack.h"
#include "Gamelogic/BossesEnemy/Skink/CreatureBossUtil.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateTusker(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<Tusker>(args, first, second);
}

namespace {
// The unnamed namespace keeps these unsigned helpers private to this source file. On null, nothing
// is written.
void Answer(void* data, uint32_t value)
{
    if (data != nullptr)
        *static_cast<uint32_t*>(data) = value;
}

void Store(const void* data, uint32_t& value)
{
    if (data != nullptr)
        value = *static_cast<const uint32_t*>(data);
}
} // namespace

// The base is constructed first and gets only a reference to the navigation module, which it must
// not use yet.
Tusker::Tusker(const BaseArgs* args)
    : BaseMiniBoss(args, mTuskerNavigation, kStateCount, kSlotCount), mTuskerNavigation(mPathfinding, mAvoidance),
      mTree(*this)
{}

Tusker::~Tusker() = default;

void Tusker::PostInit()
{
    BaseMiniBoss::PostInit();
    // Set after the base call, so that the base cannot overwrite it.
    mPathfinding.mfPathRadius = kfPathRadius;
    // The effect needs its owner before it is placed in the slot and starts to run.
    mWebbedEffect.RegisterOwner(this, nullptr, kSelf);
    SetNextModule(&mWebbedEffect, kSlotWebbedEffect);
}

void Tusker::Reset()
{
    BaseMiniBoss::Reset();
    SetInvulnerable(true, false);
    mbSyncHold = 0;
    mbCharging = 0;
    muiChargeCount = 0;
    muiWebRushHitCount = 0;
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMask);
    // The switches are matched to the list by index, so they are cleared together with the reload
    // and disabled traps work again.
    std::fill(std::begin(mabTrapDisabled), std::end(mabTrapDisabled), 0);
    LoadTrapList();
}

// If a lookup fails, the previous list pointer stays. The list belongs to the resource and is not
// owned here.
void Tusker::LoadTrapList()
{
    const uint32_t name = GetTrapParamsCRC();
    if (name == kNoName || gpAPIResource == nullptr)
        return;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, name);
    const GLParamBlock* block = resource != kNoResourceHandle ? gpAPIResource->GetParamBlock(resource, 0) : nullptr;
    if (block != nullptr && block->GetData() != nullptr)
        mpTrapList = block->GetData();
}

uint32_t Tusker::GetTrapCount() const
{
    if (mpTrapList == nullptr)
        return 0;
    const auto& traps = GLArgBlockArray<BaseArgs>::At(*mpTrapList, kTrapListArray);
    // An element must reach past its name, 28 + 4 = 32 bytes. The cap keeps indices inside
    // mabTrapDisabled: a list of 11 traps counts as 8.
    return std::min<uint32_t>(traps.GetCount(*mpTrapList, kTrapName + sizeof(uint32_t)), kMaxTraps);
}

uint32_t Tusker::GetTrapName(uint32_t index) const
{
    // This also guards the pointer below, because the count is 0 when there is no list.
    BU_ASSERT(index < GetTrapCount(), "trap index out of range");
    const auto& traps = GLArgBlockArray<BaseArgs>::At(*mpTrapList, kTrapListArray);
    return traps.Get(index)->ReadField<uint32_t>(kTrapName, kNoName);
}

void Tusker::ResetPhysic()
{
    BaseEnemy::ResetPhysic();
    if (gpAPIPhysic == nullptr)
        return;
    PSPhysicParams params;
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    // Written after the base reset, which could otherwise replace it; the minus sign makes it pull
    // downwards.
    params.gravity = BUVector3(0.0f, -kfGravity, 0.0f);
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
}

void Tusker::DisableTrap(unsigned int name)
{
    const uint32_t count = GetTrapCount();
    for (uint32_t i = 0; i < count; ++i) {
        // There is no early exit, so duplicates are all marked. One left enabled would still let
        // HandleAction spring the trap.
        if (GetTrapName(i) == name)
            mabTrapDisabled[i] = 1;
    }
}

uint32_t Tusker::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr || context->mpAction->muiTypeId != kActionSpringTrap)
        return BaseMiniBoss::HandleAction(context);
    const uint32_t name = context->mpAction->ReadField<uint32_t>(kActionDataName, kNoName);
    const uint32_t count = GetTrapCount();
    for (uint32_t i = 0; i < count; ++i) {
        // Disabled entries are passed over, and the first enabled match ends the search, so a trap
        // is activated once per action.
        if (GetTrapName(i) != name || mabTrapDisabled[i] != 0)
            continue;
        GLAPIGameObj::Activate(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name), nullptr, GLAPIGameObj::kActivateOn);
        break;
    }
    // Reported as handled even when no trap matched.
    return 1;
}

uint32_t Tusker::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case ChargeAttack::kMsgGetChargeCount:
        Answer(data, muiChargeCount);
        return 1;
    case ChargeAttack::kMsgSetChargeCount:
        Store(data, muiChargeCount);
        return 1;
    case ChargeAttack::kMsgGetWebRushHits:
        Answer(data, muiWebRushHitCount);
        return 1;
    case ChargeAttack::kMsgSetWebRushHits:
        Store(data, muiWebRushHitCount);
        return 1;
    case kMsgAnimationEnd:
        // Lowers the flag before the base sees the message, so a charge lasts no longer than its
        // animation.
        mbCharging = 0;
        return BaseMiniBoss::HandleMessage(id, data);
    default:
        return BaseMiniBoss::HandleMessage(id, data);
    }
}

bool Tusker::HandleAnimEvent(AnimEvent_MsgData* event)
{
    switch (event->muiId) {
    case kAnimEventCharging:
        mbCharging = 1;
        return true;
    case kAnimEventIgnored:
        return true;
    default:
        return BaseMiniBoss::HandleAnimEvent(event);
    }
}

bool Tusker::HandleHit(HitData* hit)
{
    auto* next = static_cast<AttackModule*>(mCombat.GetNextModule(EnemyCombatModule::kLayerAttack));
    // The taunt is held back only when no charge is running and the next attack exists and cannot
    // navigate. A charge, no next attack or one that can navigate each lead to the taunt.
    const bool keepsAttacking = mbCharging == 0 && next != nullptr && !next->CanNavigate();
    if (!keepsAttacking)
        CreatureBossUtil::PostEventToSelf(EVENT_MINIBOSS_TAUNT);
    // The base handles the hit in both cases, after the taunt has been posted.
    return BaseMiniBoss::HandleHit(hit);
}

void Tusker::InitBehavior()
{
    mTree.Build(*this);
}
