/*
 * Runs a mini boss that acts as one of a group sharing kGroupMask. PostInit adds the object to the
 * group, and GroupQuery describes that group both for posting messages and for counting. A
 * teleport action handled by one piranha is posted to the group, and a receiver changes
 * mbCanTeleport in its own mCombatBank. Once an action has started the friend check in its slot,
 * each update writes the number of living members to miPiranhaCount.
 */
#include "Gamelogic/BossesEnemy/Piranha/Piranha.h"

#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/Teleport.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/SetAllObjColPrimData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciatePiranha(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<Piranha>(args, first, second);
}

Piranha::Piranha(const BaseArgs* args)
    : BaseMiniBoss(args, mPiranhaNavigation, STATE_COUNT, kSlotCount), mPiranhaNavigation(mPathfinding, mAvoidance),
      mTree(*this)
{
    SetStateFn(STATE_CHECK_FRIEND, static_cast<StepFn>(&Piranha::UpdateCheckFriend), nullptr, nullptr, nullptr, nullptr,
               nullptr, kNoState);
}

Piranha::~Piranha() = default;

// Only active objects match, so a deactivated member is neither counted nor sent the group's
// messages.
GetObjParams Piranha::GroupQuery()
{
    GetObjParams query;
    query.muiFlags =
        (GAMEOBJ_3DOBJ & GetObjParams::kFlagTypeMask) | GetObjParams::kFlagGroupMask | GetObjParams::kFlagActiveOnly;
    query.muiGroupMask = kGroupMask;
    return query;
}

void Piranha::PostToGroup(uint32_t id)
{
    if (gpAPILogic == nullptr)
        return;
    GetObjParams query = GroupQuery();
    gpAPILogic->PostMessage(GOGameObjMgrBC::kHandleQueryFirst, &query, id, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

void Piranha::PostInit()
{
    BaseMiniBoss::PostInit();
    // Value-initialised, so the fields not set below stay zero and only the two sets of added
    // flags are requested.
    SetAllObjColPrimData colPrim{};
    colPrim.primFlagsAdd = kPrimitiveFlagsAdded;
    colPrim.disableCollisionFlagsAdd = kDisabledCollisionAdded;
    PhysicUtil::SetAllObjColPrim(kSelf, nullptr, &colPrim);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMask);
    mDeath.mbKeepReactionAnim = true;
}

uint32_t Piranha::HandleAction(const ActionContext* context)
{
    // A missing context or action becomes kActionNothing, which has no case here, so the call
    // still reaches the base class.
    const uint32_t action =
        context != nullptr && context->mpAction != nullptr ? context->mpAction->muiTypeId : kActionNothing;
    switch (action) {
    case kActionStartCheckFriend:
        SetNextState(STATE_CHECK_FRIEND, kSlotCheckFriend);
        return 1;
    case kActionTeleportOn:
        // mbCanTeleport is not set directly: this object carries the group mask too, and its own
        // flag changes when the message arrives in HandleMessage.
        PostToGroup(kMsgTeleportOn);
        PostToGroup(EnemyEvade::kMsgUseFirstHitRange);
        return 1;
    case kActionTeleportOff:
        PostToGroup(Teleport::kMsgStop);
        PostToGroup(kMsgTeleportOff);
        PostToGroup(EnemyEvade::kMsgUseSecondHitRange);
        return 1;
    case kActionDie:
        // Gravity is removed before the base class handles the death, and only if the friend check
        // is running. The parameters are read first so that the other physics values are written
        // back unchanged.
        if (GetCurrentState(kSlotCheckFriend) == STATE_CHECK_FRIEND && gpAPIPhysic != nullptr) {
            PSPhysicParams params;
            gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
            params.gravity = BUVector3(0.0f, 0.0f, 0.0f);
            gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
        }
        return BaseMiniBoss::HandleAction(context);
    default:
        return BaseMiniBoss::HandleAction(context);
    }
}

uint32_t Piranha::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgTeleportOn:
        mCombatBank.mbCanTeleport = 1;
        return 1;
    case kMsgTeleportOff:
        mCombatBank.mbCanTeleport = 0;
        return 1;
    default:
        return BaseMiniBoss::HandleMessage(id, data);
    }
}

bool Piranha::HandleAnimEvent(AnimEvent_MsgData* event)
{
    // Reported as handled without telling the base class, which gets all other events.
    if (event->muiId == kAnimEventSwallowed)
        return true;
    return BaseMiniBoss::HandleAnimEvent(event);
}

bool Piranha::HandleHit(HitData* hit)
{
    // Hits that do not come from the hero stop here, so one piranha's hit on another never reaches
    // the base class.
    if (hit == nullptr || hit->attacker != PlayerData::smPlayerInfo.mhHero)
        return true;
    return BaseMiniBoss::HandleHit(hit);
}

void Piranha::InitBehavior()
{
    mTree.Build(*this);
}

// The count includes this piranha while it is active and alive. With three active members of which
// one reports itself dead, living goes 1, 1, 2 or a like order and ends at 2. Without the logic
// API the previous count stays.
void Piranha::UpdateCheckFriend(float)
{
    if (gpAPILogic == nullptr)
        return;
    GetObjParams query = GroupQuery();
    int living = 0;
    for (GameObjHandle member = GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleQueryFirst, &query);
         member != kNoGameObjHandle; member = GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleQueryNext, &query)) {
        // Reset for each member, so one that leaves the byte untouched counts as living and no
        // answer carries over from the member before.
        uint8_t dead = 0;
        gpAPILogic->SendMessage(member, nullptr, kMsgIsDead, &dead);
        living += dead == 0 ? 1 : 0;
    }
    mCombatBank.miPiranhaCount = living;
}
