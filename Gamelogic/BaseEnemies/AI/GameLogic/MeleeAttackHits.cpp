// The melee attack's collision primitives and hits: animation events switch
// primitives of the enemy or of its weapon copies on and off for hitting;
// a contact of an active primitive with the target delivers one HIT.
#include "Gamelogic/BaseEnemies/AI/GameLogic/MeleeAttack.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSBody.h"
#include "Engine/Physic/PhysicPrimCollision_MsgData.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"

namespace {

// Primitive flags of a primitive that hits, and the collision-object and
// no-collision-response flags it takes against the hero (collateral hits
// add 0x100) or against anything else.
constexpr uint32_t kPrimFlagsHitting = 0x11;
constexpr uint32_t kObjFlagsHero = 0x40;
constexpr uint32_t kObjFlagsCollateral = 0x100;
constexpr uint32_t kNoCRFlagsHero = 0x40;
constexpr uint32_t kObjFlagsOther = 0x80;
constexpr uint32_t kNoCRFlagsOther = 0x80;
// What switching a primitive off removes.
constexpr uint32_t kObjFlagsOff = 0x182;
constexpr uint32_t kPrimFlagsOff = 0x51;
// The hit type after which the hero may be taunted.
constexpr uint32_t kHitTypeTaunt = 3;
// Hit flag the move's HitFlag adds.
constexpr uint32_t kHitFlagMove = 0x40000;

// Primitive indices are looked up per object, so the same index on the enemy and on a weapon means
// two different primitives; both fields have to match.
bool Same(const MeleeAttack::ActiveCollision& a, const MeleeAttack::ActiveCollision& b)
{
    return a.mhObject == b.mhObject && a.muiPrimitive == b.muiPrimitive;
}

} // namespace

// Turns the names in an animation event's arguments into an object handle and a primitive index.
// If the named object is neither the enemy nor one of its two weapons, info is left exactly as the
// caller passed it in.
void MeleeAttack::FillColData(const BaseArgs& args, ColActivationInfo& info) const
{
    const BaseEnemy& enemy = Enemy();
    const uint32_t objectCrc = args.ReadField<uint32_t>(kColArgsObject, kNoName);
    GameObjHandle object = kNoGameObjHandle;
    if (objectCrc == kNoName || objectCrc == GLAPIGameObj::GetGameObjCRC(enemy.mhSelf, nullptr)) {
        object = enemy.mhSelf;
    } else {
        // The weapons are copies, so the event's name is compared with that of the object each was
        // made from. If both come from the same source, mhWeaponA wins because it is tried first.
        for (GameObjHandle weapon : {mhWeaponA, mhWeaponB}) {
            if (weapon == kNoGameObjHandle)
                continue;
            const GameObjHandle source = GLAPIGameObj::GetSourceGameObj(weapon, nullptr);
            if (source != kNoGameObjHandle && GLAPIGameObj::GetGameObjCRC(source, nullptr) == objectCrc) {
                object = weapon;
                break;
            }
        }
    }
    if (object == kNoGameObjHandle)
        return;
    info.mhObject = object;
    info.muiPrimitive =
        gpAPIPhysic->ColPrimFindIndexFromCRC(object, nullptr, args.ReadField<uint32_t>(kColArgsPrimitive, kNoName));
}

// Tells the enemy's own object about the change and touches neither the list nor the physics, so
// callers have to update maActiveCollisions themselves.
void MeleeAttack::SendCollisionChange(uint32_t id, const ActiveCollision& entry)
{
    ManagerMessaging::SendOrPost(Enemy().mhSelf, id, &entry, sizeof(entry));
}

// Adds the entry at most once. A repeated event for an active primitive does nothing, and when the
// list is full the entry is dropped without a message, so every message sent here matches a listed
// entry.
void MeleeAttack::SwitchCollisionOn(const ActiveCollision& entry)
{
    for (const ActiveCollision& active : maActiveCollisions)
        if (Same(active, entry))
            return;
    if (maActiveCollisions.IsFull())
        return;
    maActiveCollisions.PushBack(entry);
    SendCollisionChange(kMsgCollisionOn, entry);
}

// Only a listed entry is switched off and reported, so a second call for the same primitive has no
// effect.
void MeleeAttack::SwitchCollisionOff(const ActiveCollision& entry)
{
    for (unsigned i = 0; i < maActiveCollisions.GetCount(); ++i) {
        if (!Same(maActiveCollisions[i], entry))
            continue;
        BU_ASSERT(i < maActiveCollisions.GetCount(), "an active collision inside the list");
        // Fills the gap with the last entry and shortens the list: removing A from A, B, C leaves
        // C, B. The order is not kept, so nothing may rely on it.
        maActiveCollisions[i] = maActiveCollisions[maActiveCollisions.GetCount() - 1];
        maActiveCollisions.Erase(maActiveCollisions.GetCount() - 1);
        SendCollisionChange(kMsgCollisionOff, entry);
        return;
    }
}

// When the change has to be deferred, a single message to the enemy stands for the whole request
// and the list stays as it is. Otherwise each entry is reported off at once and the list emptied.
void MeleeAttack::DisableAttackCollision()
{
    if (ManagerMessaging::ShouldPost(true)) {
        gpAPILogic->PostMessage(Enemy().mhSelf, nullptr, kMsgDisableCollisions, nullptr, 0,
                                ENGINE_STATE_CURRENT_PHASE);
        return;
    }
    for (const ActiveCollision& active : maActiveCollisions)
        SendCollisionChange(kMsgCollisionOff, active);
    // Cleared only after the loop, since the messages take their entries straight from the list.
    maActiveCollisions.Clear();
}

void MeleeAttack::ApplyCollisionOn(const ActiveCollision& entry)
{
    const BaseEnemy& enemy = Enemy();
    // A weapon's body is activated along with its primitive; the enemy's own body is left in the
    // state it has.
    if (entry.mhObject != enemy.mhSelf)
        gpAPIPhysic->SetBodyActivationState(entry.mhObject, nullptr, PSBody::kStateActive);
    gpAPIPhysic->ColPrimFlagsAdd(entry.mhObject, nullptr, entry.muiPrimitive, kPrimFlagsHitting);
    if (IsTargetHero()) {
        // With collateral hits on, the two flags combine to 0x140, otherwise it is 0x40. Only a
        // fight against the hero can add the collateral flag.
        const uint32_t objFlags = mbCollateralHits != 0 ? (kObjFlagsHero | kObjFlagsCollateral) : kObjFlagsHero;
        gpAPIPhysic->ColPrimCollisionFlagsObjAdd(entry.mhObject, nullptr, entry.muiPrimitive, objFlags);
        gpAPIPhysic->ColPrimNoCRFlagsObjAdd(entry.mhObject, nullptr, entry.muiPrimitive, kNoCRFlagsHero);
        return;
    }
    gpAPIPhysic->ColPrimCollisionFlagsObjAdd(entry.mhObject, nullptr, entry.muiPrimitive, kObjFlagsOther);
    gpAPIPhysic->ColPrimNoCRFlagsObjAdd(entry.mhObject, nullptr, entry.muiPrimitive, kNoCRFlagsOther);
}

void MeleeAttack::ApplyCollisionOff(const ActiveCollision& entry)
{
    const BaseEnemy& enemy = Enemy();
    if (entry.mhObject != enemy.mhSelf)
        gpAPIPhysic->SetBodyActivationState(entry.mhObject, nullptr, PSBody::kStateOutside);
    gpAPIPhysic->ColPrimCollisionFlagsObjRemove(entry.mhObject, nullptr, entry.muiPrimitive, kObjFlagsOff);
    gpAPIPhysic->ColPrimFlagsRemove(entry.mhObject, nullptr, entry.muiPrimitive, kPrimFlagsOff);
}

// Fills the damage from a pending override if there is one, otherwise from the move's hit record,
// and then adds the attacker, contact point and direction. With neither source the damage keeps
// its default values.
HitData MeleeAttack::BuildHit(const PhysicPrimCollision_MsgData& collision, bool takeOverride)
{
    HitDamageData damage;
    if (mbHitOverride) {
        damage = mHitOverride;
        // The hit on the target uses the override up. A collateral hit passes false and leaves it
        // for the target.
        mbHitOverride = !takeOverride;
    } else if (const BaseArgs* record = MoveRecord(kMoveHit)) {
        damage.FillFrom(static_cast<const ParamDescBlocks::HitDamageArgs&>(*record));
    }
    HitData hit;
    // Comes before the assignments below so that the values set there are the ones that stay in
    // the hit.
    damage.CopyTo(hit);
    hit.setting3 = false;
    hit.code = 0;
    hit.flags = HitData::kFlagOriginValid | (damage.setting3 ? kHitFlagMove : 0u);
    const BaseEnemy& enemy = Enemy();
    hit.attacker = enemy.mhSelf;
    hit.source = kNoGameObjHandle;
    hit.origin = BXVector3(collision.pointOnOther);
    // Points from the enemy to its target and is not normalised, so its length is the distance
    // between them.
    hit.direction = enemy.mAIBank.mvTargetPosition - enemy.mAIBank.mvPosition;
    hit.invincibility = HitInvincibilityData{};
    return hit;
}

// Delivers one hit per activation. The entry leaves the list before the hit is posted, so further
// contacts of the same primitive find nothing until SwitchCollisionOn lists it again.
void MeleeAttack::HandleCombatCollision(const PhysicPrimCollision_MsgData& collision, const ColActivationInfo& info)
{
    const GameObjHandle target = Target();
    if (collision.otherObject != target) {
        if (mbCollateralHits != 0)
            HandleCombatCollisionCollateral(collision);
        return;
    }
    // Done on any contact with the target, before the tests below, so the scale drops to 0 even if
    // this contact delivers no hit.
    ApplyAnimScaling(0.0f);
    if ((GLAPIGameObj::GetGroupMask(target, nullptr) & HitData::kGroupCanBeHit) == 0)
        return;
    unsigned index = 0;
    while (index < maActiveCollisions.GetCount() && !Same(maActiveCollisions[index], info))
        ++index;
    // Reaching the count means the primitive is not listed, for example because an earlier contact
    // already used it.
    if (index == maActiveCollisions.GetCount())
        return;
    const BaseArgs* hitRecord = MoveRecord(kMoveHit);
    if (hitRecord != nullptr && hitRecord->ReadField<uint32_t>(HitDamageData::kHitTypeOffset, 0) == kHitTypeTaunt)
        mbTauntOpportunity = true;
    // Copied first, because the next line overwrites this slot and the message still needs the
    // entry.
    const ActiveCollision entry = maActiveCollisions[index];
    maActiveCollisions[index] = maActiveCollisions[maActiveCollisions.GetCount() - 1];
    maActiveCollisions.Erase(maActiveCollisions.GetCount() - 1);
    gpAPILogic->PostMessage(Enemy().mhSelf, nullptr, kMsgCollisionOff, &entry, sizeof(entry),
                            ENGINE_STATE_CURRENT_PHASE);
    const HitData hit = BuildHit(collision, true);
    mhLastHit = target;
    HitData::PostHit(target, hit);
}

// Leaves the active list, mhLastHit and the override alone, so a primitive that strikes a
// bystander can still hit the target afterwards.
void MeleeAttack::HandleCombatCollisionCollateral(const PhysicPrimCollision_MsgData& collision)
{
    HitData::PostHit(collision.otherObject, BuildHit(collision, false));
}
