// Damage and hits: the damage row chosen by upgrade level, the damage with
// its difficulty scaling, the hit record's flag bits and direction, and
// delivery through the ring of recently hit objects, with the streak it
// raises.
#include <cmath>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "Gamelogic/Main/Math/GLArgMultiValue.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Upgrade ladders: {upgrade type, first, second (0 none)}.
struct Ladder {
    uint32_t muiType;
    uint32_t muiFirst;
    uint32_t muiSecond;
};
// LadderIndex_e indexes this table, so the order of both must agree: LADDER_DODGE is 1 and picks
// {1, 3, 4}, meaning type 1 with upgrade 3 for level 1 and upgrade 4 for level 2.
constexpr Ladder kLadders[VantorCombat::kLadderCount] = {
    {1, 1, 2}, {1, 3, 4}, {1, 7, 8}, {2, 3, 0}, {3, 11, 12}, {2, 5, 0}, {3, 20, 21}, {3, 16, 17},
};
constexpr uint32_t kNoUpgrade = 0;
enum LadderIndex_e : uint32_t {
    LADDER_DEFAULT = 0,
    LADDER_DODGE = 1,
    LADDER_NODE_213 = 2,
    LADDER_NODE_482 = 3,
    LADDER_WEB_GRAB = 4,
};
constexpr uint32_t kNode213 = 213;
constexpr uint32_t kNode482 = 482;
constexpr uint32_t kAttackTypeInterlude = 12;
constexpr uint32_t kFirstAreaAttackType = 23;
constexpr uint32_t kLastAreaAttackType = 25;
constexpr uint32_t kDamageTypeSecondary = 1;
// Hit flag bits.
constexpr uint32_t kHitNoContact = 0x20;
constexpr uint32_t kHitTableFlag = 0x40;
constexpr uint32_t kHitWebGrab = 0x80;
constexpr uint32_t kHitInterlude = 0x100;
constexpr uint32_t kHitHardFiller = 0x200;
constexpr uint32_t kHitThread = 0x400;
constexpr uint32_t kHitNode213 = 0x800;
constexpr uint32_t kHitContact = 0x1000;
constexpr uint32_t kHitFinisher = 0x2000;
constexpr uint32_t kHitArea = 0x8000;
constexpr uint32_t kHitEngagement = 0x20000;
// The difficulty factor curve: entries at d = 0, 0.5, 1.
constexpr uint32_t kCurveEntries = 3;
// The middle entry sits at 0.5 and each half is 0.5 wide, so multiplying by the span of 2
// stretches either half to the range 0 to 1.
constexpr float kfCurveMid = 0.5f;
constexpr float kfCurveSpan = 2.0f;
// Touched enemies: their body primitive (u32 out), the hero's position
// they are told, and the flag that keeps them from blocking the hero.
constexpr uint32_t kMsgTouchedByHero = 0x0C6ADE5B;
constexpr uint32_t kTouchedDisableCollision = 16;
constexpr uint32_t kNoPrimitive = 0xFFFFFFFFu;

float Word(const BaseArgs& record, uint32_t offset)
{
    return record.ReadField<float>(offset, 0.0f);
}

} // namespace

uint32_t VantorCombat::GetUpgradeLevel(uint32_t ladder)
{
    // An unknown ladder counts as not upgraded.
    if (ladder >= kLadderCount)
        return 0;
    const Ladder& entry = kLadders[ladder];
    // The second upgrade is tested first and suffices by itself, whether or not the first is
    // unlocked. A ladder with 0 as its second, such as {2, 3, 0}, can reach level 1 at most.
    if (entry.muiSecond != kNoUpgrade && UpgradeManager::IsUnlocked(entry.muiType, entry.muiSecond))
        return 2;
    return UpgradeManager::IsUnlocked(entry.muiType, entry.muiFirst) ? 1 : 0;
}

uint32_t VantorCombat::GetAppropriateDamageIndex() const
{
    // The dodge state is tested before the node, so while dodging the dodge ladder counts whatever
    // node the current move has. The level returned, 0 to 2, is used directly as the row number in
    // the damage table.
    if (IsInMask(kVNCombatDodgeStates, GetCurrentState(0)))
        return GetUpgradeLevel(LADDER_DODGE);
    const uint32_t node = mCurrentMove.muiCombatNode;
    if (node == kNode213)
        return GetUpgradeLevel(LADDER_NODE_213);
    if (kVNCombatIsWebGrabSwirl.Has(node) || kVNCombatIsWebGrabThrow.Has(node))
        return GetUpgradeLevel(LADDER_WEB_GRAB);
    if (node == kNode482)
        return GetUpgradeLevel(LADDER_NODE_482);
    return GetUpgradeLevel(LADDER_DEFAULT);
}

const BaseArgs* VantorCombat::GetDamageRow(const BaseArgs* table, uint32_t row)
{
    // The row array's header must lie inside the table before it is viewed in place. A null table
    // is accepted and gives null, so callers need to test only the returned row.
    if (table == nullptr || !table->Covers(kDamageTableRows, sizeof(GLArgBlockArray<BaseArgs>)))
        return nullptr;
    const auto* rows =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(table) + kDamageTableRows);
    return rows->Get(*table, row);
}

int32_t VantorCombat::GetRowDifficultyValue(const BaseArgs& table, const BaseArgs& row)
{
    const auto* values =
        reinterpret_cast<const GLArgMultiValue<int, 1>*>(reinterpret_cast<const uint8_t*>(&row) + kDamageRowDamage);
    // A row too short to hold the value counts as 0 damage; the pointer above is read only once
    // the row is known to cover it.
    return row.Covers(kDamageRowDamage, sizeof(*values)) ? DDT::GetVar(*values, table, 0) : 0;
}

// The reaction words are copied as they stand, never through a float.
void VantorCombat::CopyRowReaction(const BaseArgs& row, HitData& hit)
{
    // The first four fields pass their present value as the default, so a word missing from the
    // row leaves them as they were. The last one differs: a missing word gives false and any
    // non-zero word gives true.
    hit.type = row.ReadField<uint32_t>(kDamageRowType, hit.type);
    hit.element = row.ReadField<uint32_t>(kDamageRowElement, hit.element);
    hit.setting1 = row.ReadField<uint32_t>(kDamageRowSetting1, hit.setting1);
    hit.setting2 = row.ReadField<float>(kDamageRowSetting2, hit.setting2);
    hit.setting3 = row.ReadField<uint32_t>(kDamageRowSetting3, 0) != 0;
}

int32_t VantorCombat::GetRowDamage(const BaseArgs& table, const BaseArgs& row) const
{
    const int value = GetRowDifficultyValue(table, row);
    // Damage is floored here and again after the difficulty factor, so merging the steps would
    // change results. A value of 5 with multiplier 1.5 gives 7.5, floored to 7; a factor of 1.5
    // then gives 10.5, floored to 10, while a single floor at the end would give 11.
    float damage = std::floor(static_cast<float>(value) * mCurrentMove.mfDamageMultiplier);
    // Without a curve that holds all three entries the difficulty factor is skipped and the damage
    // stays as floored above.
    if (mpDamageCurve != nullptr && mpDamageCurve->Covers(kDamageCurveFactors, kCurveEntries * sizeof(float))) {
        const float f0 = Word(*mpDamageCurve, kDamageCurveFactors);
        const float f1 = Word(*mpDamageCurve, kDamageCurveFactors + sizeof(float));
        const float f2 = Word(*mpDamageCurve, kDamageCurveFactors + 2 * sizeof(float));
        const float d = DDT::smfDDTValue;
        // Two straight lines that meet at f1 when d is 0.5. With entries 0.5, 1 and 2, a d of 0.25
        // gives 0.75 and a d of 0.75 gives 1.5. The factor is not clamped, so d is expected to lie
        // between 0 and 1.
        const float factor =
            d <= kfCurveMid ? f0 + (f1 - f0) * kfCurveSpan * d : f1 + (f2 - f1) * (d - kfCurveMid) * kfCurveSpan;
        damage = std::floor(damage * factor);
    }
    return static_cast<int32_t>(damage);
}

uint32_t VantorCombat::GetMoveHitFlag(uint32_t damageType) const
{
    const uint32_t node = mCurrentMove.muiCombatNode;
    const uint32_t type = mCurrentMove.muiAttackType;
    // At most one flag is returned, and the first matching test wins, so the order of the tests
    // matters: a finisher type on node 213 yields kHitFinisher, not kHitNode213. Web grab nodes
    // match here only for damage type 0; with another damage type they go on to the later tests.
    if ((kVNCombatIsWebGrabSwirl.Has(node) || kVNCombatIsWebGrabThrow.Has(node)) && damageType == 0)
        return kHitWebGrab;
    if (type == kAttackTypeInterlude)
        return kHitInterlude;
    if (kVNCombatIsRandomHardFiller.Has(node))
        return kHitHardFiller;
    if (IsInMask(kVNCombatFinisher | kVNCombatSignatureMove, type))
        return kHitFinisher;
    if (node == kNode213)
        return kHitNode213;
    if (kVNCombatWRThreadMoves.Has(node) || kVNWRFinisher.Has(node))
        return kHitThread;
    if (kVNCombatWREngagementMove.Has(node))
        return kHitEngagement;
    return 0;
}

void VantorCombat::SetHitData(HitData& hit, uint32_t damageType, const BXVector3& contact) const
{
    // Any damage type other than the secondary one uses the main table. Both tables are read with
    // the same row number, the upgrade level.
    const BaseArgs* table =
        damageType == kDamageTypeSecondary ? mCurrentMove.mpSecondaryDamageTable : mCurrentMove.mpMainDamageTable;
    const BaseArgs* row = GetDamageRow(table, GetAppropriateDamageIndex());
    // Without a row the hit keeps its initial values, and none of the flags below are set.
    if (row == nullptr)
        return;
    CopyRowReaction(*row, hit);
    // The table can be dereferenced here because GetDamageRow returns no row for a null table.
    hit.damage = GetRowDamage(*table, *row);
    if (table->ReadField<uint32_t>(kDamageTableFlags, 0) != 0)
        hit.flags |= kHitTableFlag;
    hit.flags |= GetMoveHitFlag(damageType);
    // An x equal to kfNoContact marks a hit without a contact point; SetHitDir tests the same
    // value.
    if (contact.x != kfNoContact)
        hit.flags |= kHitContact;
    const uint32_t type = mCurrentMove.muiAttackType;
    // The area flag is added on top of the move's own flag. It covers attack types 23, 24 and 25,
    // both ends included.
    if (type >= kFirstAreaAttackType && type <= kLastAreaAttackType)
        hit.flags |= kHitArea;
}

void VantorCombat::SetHitDir(GameObjHandle target, const BXVector3& contact, HitData& hit)
{
    // Without a contact point no origin or direction is written, and the flag that would declare
    // the direction valid stays unset.
    if (contact.x == kfNoContact) {
        hit.flags |= kHitNoContact;
        return;
    }
    hit.flags |= HitData::kFlagDirectionValid;
    hit.origin = contact;
    // The direction runs from the contact point towards the target and is flattened before it is
    // normalized, so that it has unit length in the horizontal plane. Contact (0, 2, 0) and target
    // (3, 1, 4) give (3, -1, 4), then (3, 0, 4), then (0.6, 0, 0.8).
    BXVector3 direction = GetObjPos(target) - contact;
    direction.y = 0.0f;
    direction.Normalize();
    hit.direction = direction;
}

void VantorCombat::ApplyDamageToTarget(GameObjHandle target, const BXVector3& contact, uint32_t damageType,
                                       bool allowStreak, bool isEnemyContact, bool standAlone)
{
    // Hits are dropped for no target, for an object whose group cannot be hit and for one still in
    // the ring of recent hits. The last test keeps one swing that reports several contacts from
    // hurting the same object repeatedly.
    if (target == kNoGameObjHandle || (GLAPIGameObj::GetGroupMask(target, nullptr) & HitData::kGroupCanBeHit) == 0 ||
        mHitHelper.Contains(target))
        return;
    AllowCombatStreakDecrementOverTime(false, allowStreak);
    HitData hit;
    hit.attacker = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    SetHitData(hit, damageType, contact);
    SetHitDir(target, contact, hit);
    // This must follow SetHitData, which writes the damage. Only the damage is cleared; the
    // reaction, flags and direction are still delivered.
    if (isEnemyContact && standAlone)
        hit.damage = 0;
    mHitHelper.ApplySingleHit(target, hit, 0.0f);
    // The streak is compared after the hit has been applied, so this hit can be the one that
    // reaches the threshold. A handle that is already set means the sound was started before, so
    // it is not started again on each further hit.
    if (mCombatHelper.mfCombatStreak < mCombatHelper.GetStreakThreshold() ||
        mhStreakSound != AudioUtil::kNoAudioHandle || mpCombatParams == nullptr)
        return;
    const uint32_t sound = mpCombatParams->ReadField<uint32_t>(kParamsStreakSound, AudioUtil::kNoName);
    mhStreakSound = AudioUtil::TriggerAudioEventByName(sound, hit.attacker, AudioUtil::kWholeObjectKey);
}

// A touched enemy stops blocking the hero's body for the move; with -1 the
// move is over and every touched enemy but the main target blocks again.
void VantorCombat::HandleCollidedWithEnemy(GameObjHandle enemy)
{
    const auto primitiveOf = [](GameObjHandle object) {
        // The value set here stands if nobody answers, and callers then leave the collision flags
        // alone.
        uint32_t primitive = kNoPrimitive;
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(object, nullptr, kMsgGetBodyPrimitive, &primitive);
        return primitive;
    };
    if (enemy == kNoGameObjHandle) {
        for (GameObjHandle touched : mTouchedEnemies) {
            // Objects that are no longer active are passed over, and the main target keeps its
            // collision with the hero disabled.
            if (touched == mhMainTarget || !GLAPIGameObj::IsActive(touched, nullptr))
                continue;
            const uint32_t primitive = primitiveOf(touched);
            if (primitive != kNoPrimitive && gpAPIPhysic != nullptr)
                gpAPIPhysic->ColPrimDisableCollisionFlagsRemove(touched, nullptr, primitive, kTouchedDisableCollision);
        }
        mTouchedEnemies.Clear();
        return;
    }
    // When the list is full the enemy keeps blocking the hero. Disabling its collision without
    // recording it would leave nothing to restore it from when the move ends.
    if (!IsEnemy(enemy) || mTouchedEnemies.IsFull())
        return;
    // An enemy already in the list is left as it is, so its flag is added and the message sent
    // only once per move.
    for (GameObjHandle touched : mTouchedEnemies)
        if (touched == enemy)
            return;
    mTouchedEnemies.PushBack(enemy);
    const uint32_t primitive = primitiveOf(enemy);
    if (primitive != kNoPrimitive && gpAPIPhysic != nullptr)
        gpAPIPhysic->ColPrimDisableCollisionFlagsAdd(enemy, nullptr, primitive, kTouchedDisableCollision);
    // A local copy is sent, so a receiver that writes through the pointer does not change the
    // stored hero position.
    BXVector3 hero = PlayerData::smHeroPos.GetTranslation();
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(enemy, nullptr, kMsgTouchedByHero, &hero);
}
