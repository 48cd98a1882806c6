/*
 * Keeps a weapon object in the hand of a ranged human and changes how the enemy takes hits as the
 * fight goes on. PostInit finds the weapon and its bones, then starts a weapon state whose step
 * posts a message back to the enemy; handling that message places the weapon. The ranged flag
 * links the parts: Reset sets it, disarming clears it, and placement stops without it. The second
 * shared switch, mbHitsIgnored, is written by FillRequestedCombatData and HandleHit and decides
 * whether the next ordinary hit counts.
 */
#include "Gamelogic/BaseEnemies/NPC/Human/EnemyHumanHybrid.h"

#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseVantor/Helper/CombatHelperData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Weapon block fields.
constexpr uint32_t kWeaponObject = 0x0C;
constexpr uint32_t kWeaponHandBone = 0x10;
constexpr uint32_t kWeaponGripBone = 0x14;
constexpr uint32_t kWeaponDisarmThreshold = 0x18;
constexpr uint32_t kWeaponSecondBone = 0x1C;
constexpr uint32_t kWeaponSecondObjectBone = 0x20;
constexpr uint32_t kWeaponSecondObject = 0x24;
constexpr uint32_t kNoName = 0xFFFFFFFFu;

// The two-handed event's fourth parameter word.
constexpr uint32_t kTwoHandedParam = 0x18;
// Hits that take the weapon away.
constexpr uint32_t kHitDisarming = 0x2000 | 0x400;

} // namespace

BaseObject* GLInstanciateEnemyHumanHybrid(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<EnemyHumanHybrid>(args, first, second);
}

EnemyHumanHybrid::EnemyHumanHybrid(const BaseArgs* args) : EnemyHuman(args, kLayerCount), mTree(*this)
{
    SetStateFn(kStateWeapon, static_cast<StepFn>(&EnemyHumanHybrid::UpdateWeaponPos), nullptr, nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
}

void EnemyHumanHybrid::InitBehavior()
{
    mTree.BuildStandard(*this);
}

void EnemyHumanHybrid::PostInit()
{
    EnemyHuman::PostInit();
    const BaseArgs* block = mParams.Get(kWeaponSlot);
    if (block != nullptr)
        FindWeapon(*block);
    SetNextState(kStateWeapon, kLayerWeapon);
}

void EnemyHumanHybrid::FindWeapon(const BaseArgs& block)
{
    const uint32_t weaponName = block.ReadField<uint32_t>(kWeaponObject, kNoName);
    const GameObjHandle source = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, weaponName);
    // The block names the source object while the enemy carries an instance of it, so each child's
    // source is compared, not the child itself. The loop has no early exit: with several matches
    // the last child wins. Testing source keeps a failed lookup from matching a child that has no
    // source.
    for (GameObjHandle child = GLAPIGameObj::GetChild(kSelf, nullptr); child != kNoGameObjHandle;
         child = GLAPIGameObj::GetSibling(child, nullptr))
        if (source != kNoGameObjHandle && GLAPIGameObj::GetSourceGameObj(child, nullptr) == source)
            mhWeapon = child;
    muiDisarmThreshold = block.ReadField<uint32_t>(kWeaponDisarmThreshold, 0);
    muiHandBone =
        GLAPI3dObj::FindBoneIndexFromCRC(kSelf, nullptr, block.ReadField<uint32_t>(kWeaponHandBone, kNoName));
    // Weapon bones are looked up in mhWeapon, so the search above has to come first.
    muiWeaponGripBone =
        GLAPI3dObj::FindBoneIndexFromCRC(mhWeapon, nullptr, block.ReadField<uint32_t>(kWeaponGripBone, kNoName));
    muiWeaponSecondBone =
        GLAPI3dObj::FindBoneIndexFromCRC(mhWeapon, nullptr, block.ReadField<uint32_t>(kWeaponSecondBone, kNoName));
    mhSecondObject =
        GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, block.ReadField<uint32_t>(kWeaponSecondObject, kNoName));
    muiSecondObjectBone = GLAPI3dObj::FindBoneIndexFromCRC(
        mhSecondObject, nullptr, block.ReadField<uint32_t>(kWeaponSecondObjectBone, kNoName));
}

void EnemyHumanHybrid::Reset()
{
    SetNextState(kStateWeapon, kLayerWeapon);
    EnemyHuman::Reset();
    mbTwoHanded = 0;
    // Makes a disarmed enemy ranged again, after the base Reset so that nothing there can clear
    // the flag.
    mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagRanged;
}

void EnemyHumanHybrid::UpdateWeaponPos(float)
{
    // Only asks for the move; the bones are set when the message is handled in the later flush
    // phase, not during this step.
    if (mbWeaponDropped == 0 && gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgUpdateWeaponPos, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_2);
}

void EnemyHumanHybrid::PostUpdateWeaponPos()
{
    // Tested here as well because a disarm can come between the post and its handling.
    if ((mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagRanged) == 0)
        return;
    BUVector3 right, up, at, position;
    GLAPI3dObj::BoneGetWorldPos(kSelf, nullptr, muiHandBone, &right, &up, &at, &position);
    GLAPI3dObj::BoneSetWorldPos(mhWeapon, nullptr, muiWeaponGripBone, &up, &at, &position);
    if (mbTwoHanded == 0)
        return;
    // The second placement takes its target from a bone of the second object, not of the enemy,
    // and follows the grip placement.
    GLAPI3dObj::BoneGetWorldPos(mhSecondObject, nullptr, muiSecondObjectBone, &right, &up, &at, &position);
    GLAPI3dObj::BoneSetWorldPos(mhWeapon, nullptr, muiWeaponSecondBone, &up, &at, &position);
}

uint32_t EnemyHumanHybrid::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgUpdateWeaponPos:
        PostUpdateWeaponPos();
        return 1;
    case kMsgDisarm:
        // Cleared before the weapon is detached, so a placement message already queued returns
        // early instead of pulling the weapon back to the hand.
        mEnemyBank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagRanged;
        GLAPIGameObj::LeaveParent(mhWeapon, nullptr);
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(mhWeapon, nullptr, kMsgWeaponDropped, nullptr);
        return 1;
    case kMsgAskFirst:
    // EnemyHuman answers kMsgNothing without touching data; here both questions also get a zero
    // byte.
    case kMsgNothing:
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = 0;
        return 1;
    default:
        return EnemyHuman::HandleMessage(id, data);
    }
}

bool EnemyHumanHybrid::HandleAnimEvent(AnimEvent_MsgData* event)
{
    if (event->muiId == kAnimEventDisarm) {
        // Queued, so the weapon is not detached in the middle of animation event handling;
        // kMsgDisarm does the work.
        if (gpAPILogic != nullptr)
            gpAPILogic->PostMessage(kSelf, nullptr, kMsgDisarm, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        return true;
    }
    if (event->muiId == kAnimEventTwoHanded) {
        const BaseArgs* params = event->mpValue != nullptr ? event->mpValue->GetData() : nullptr;
        // An event without a value or parameters counts as one-handed.
        mbTwoHanded = params != nullptr && params->ReadField<uint32_t>(kTwoHandedParam, 0) != 0 ? 1 : 0;
        return true;
    }
    return EnemyHuman::HandleAnimEvent(event);
}

void EnemyHumanHybrid::DropAllWeapons()
{
    // The flag silences UpdateWeaponPos even if Reset queues the weapon state again; leaving the
    // state ends the current stepping.
    mbWeaponDropped = 1;
    SetNextState(kNoState, kLayerWeapon);
}

bool EnemyHumanHybrid::CheckMustDisarm(unsigned int hits)
{
    // The threshold is inclusive: with 3, a count of 3 still disarms and 4 does not. An enemy that
    // is no longer ranged has nothing to lose.
    return (mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagRanged) != 0 && hits <= muiDisarmThreshold;
}

void EnemyHumanHybrid::FillRequestedCombatData(CombatHelperData& data, bool withReset)
{
    EnemyHuman::FillRequestedCombatData(data, withReset);
    // Once the special is allowed, mbHitsIgnored stays as HandleHit left it.
    if (mCombatBank.mbCanUseSpecial != 0)
        return;
    // A token holder in the middle of a melee attack shrugs off hits and keeps the exclusions the
    // base filled in. Otherwise hits count again and the exclusions go back to their defaults.
    if ((mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagHasToken) != 0 && mCombatBank.mbDoingMeleeAttack != 0) {
        mbHitsIgnored = 1;
        return;
    }
    mbHitsIgnored = 0;
    data.mSyncExclusions = CombatSyncExclusions();
}

bool EnemyHumanHybrid::HandleHit(HitData* hit)
{
    // A disarming hit gets through even while hits are ignored, and the enemy is already melee
    // when EnemyHuman handles it.
    if ((hit->flags & kHitDisarming) != 0)
        mEnemyBank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagRanged;
    else if (mbHitsIgnored != 0)
        return false;
    const bool result = EnemyHuman::HandleHit(hit);
    // The hit that brings the count to 4 is still handled in full; ignoring starts with the next
    // one. A dead enemy gets no special.
    if (mHealth.muiCurrent != 0 && mCombatBank.miConsecutiveHitReceive >= kConsecutiveHitsForSpecial) {
        mCombatBank.mbCanUseSpecial = 1;
        CatchEventEnd(EVENT_COMBAT_SYNC);
        mbHitsIgnored = 1;
    }
    return result;
}
