// The move chooser's requirement filters: upgrades, hero (level, opener,
// input, animation set, hero state and position) and enemy (state,
// archetype, flag rule, distance, position).
#include "Gamelogic/BaseVantor/Helper/CombatHelper.h"
#include "Gamelogic/BaseVantor/Helper/CombatMoveArgs.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"

namespace {

using Move = ParamDescBlocks::CombatMoveArgs;

// Moves refused in some levels, and those levels.
constexpr uint32_t kaLevelRestrictedNodes[] = {460, 461, 465, 466, 469};
constexpr uint32_t kaRestrictingLevels[] = {13, 14, 17, 21, 22, 23, 25, 30, 32, 34, 41, 44};

// Animation sets 0 and 1 accept every move.
constexpr uint32_t kLastGenericAnimSet = 1;

// Archetypes 12 to 15 apply the move's flag rule.
constexpr uint32_t kFirstFlaggedArchetype = 12;
constexpr uint32_t kLastFlaggedArchetype = 15;
enum FlagRule_e : uint32_t { kFlagRuleNone = 0, kFlagRuleSet = 1, kFlagRuleClear = 2 };

// An archetype entry that stands for every archetype.
constexpr uint32_t kAnyArchetype = 0;
// A squared maximum distance from this on imposes no upper limit.
constexpr float kfUnlimitedDistanceSq = 10000.0f;

// Bound for the shift in CheckHeroStateAndPosition; shifting a 32-bit value by 32 or more is
// undefined.
constexpr uint32_t kBitsInWord = 32;

template <size_t N>
bool OneOf(uint32_t value, const uint32_t (&list)[N])
{
    for (uint32_t entry : list)
        if (entry == value)
            return true;
    return false;
}

// At least one of the listed flags is set in flags.
bool AnyListedSet(const CombatRecordView::WordArray& list, uint32_t flags)
{
    for (uint32_t i = 0; i < list.muiCount; ++i)
        if ((list.Get(i) & flags) != 0)
            return true;
    return false;
}

} // namespace

// The kind decides which upgrade field is read. Kind 0 needs no upgrade, while an unknown kind or
// an unreadable requirement record refuses the move.
bool CombatHelper::CheckUpgradeRequirements(const CombatRecordView& move) const
{
    const CombatRecordView upgrade = move.Link(Move::kUpgradeRequirement);
    if (!upgrade.Has(0, Move::kUpgradeKind + sizeof(uint32_t)))
        return false;
    switch (upgrade.Word(Move::kUpgradeKind, 0)) {
    case 0:
        return true;
    case UpgradeManager::UPGRADE_COMBAT:
        return UpgradeManager::IsUnlocked(UpgradeManager::UPGRADE_COMBAT, upgrade.Word(Move::kCombatUpgrade, 0));
    case UpgradeManager::UPGRADE_WEBRUSH:
        return UpgradeManager::IsUnlocked(UpgradeManager::UPGRADE_WEBRUSH, upgrade.Word(Move::kWebRushUpgrade, 0));
    case UpgradeManager::UPGRADE_WEBTECH:
        return UpgradeManager::IsUnlocked(UpgradeManager::UPGRADE_WEBTECH, upgrade.Word(Move::kWebTechUpgrade, 0));
    default:
        return false;
    }
}

// The rules that depend on the move, the level and the combat state, but not on the target's
// record. A restricted node is refused only if the current level is listed too.
bool CombatHelper::CheckHeroRequirementsMoveSpecific(const CombatRecordView& move, bool inCombat) const
{
    if (OneOf(move.Word(Move::kNode, kNodeCount), kaLevelRestrictedNodes) &&
        OneOf(GameManager::smuiCurrentLevel, kaRestrictingLevels))
        return false;
    const CombatRecordView hero = move.Link(Move::kHeroRequirement);
    if (!hero.Has(0, Move::kOpenerOnly + sizeof(uint32_t)))
        return false;
    return !(inCombat && hero.Word(Move::kOpenerOnly, 0) != 0);
}

bool CombatHelper::CheckHeroStateAndPosition(const CombatRecordView& move, const CombatHelperData& record) const
{
    const CombatRecordView::WordArray states = move.Array(Move::kHeroStateBits);
    // One matching flag is enough, and an empty list accepts every hero state.
    if (!states.IsEmpty() && !AnyListedSet(states, record.muiHeroStateFlags))
        return false;
    // The move stores a bit number, the record a mask: number 2 tests mask value 4. Number 0 means
    // any position, so bit 0 of the mask cannot be asked for. Numbers of 32 and more are refused
    // before the shift.
    const uint32_t bit = move.Word(Move::kHeroPositionBit, 0);
    if (bit == 0)
        return true;
    return bit < kBitsInWord && (record.muiHeroPositionBits & (1u << bit)) != 0;
}

bool CombatHelper::CheckHeroRequirements(const CombatRecordView& move, const CombatHelperData& record, bool inCombat,
                                         bool checkInput, uint32_t animSet) const
{
    if (!CheckHeroRequirementsMoveSpecific(move, inCombat))
        return false;
    if (checkInput && !CheckInputRequirements(move))
        return false;
    const CombatRecordView::WordArray sets = move.Array(Move::kAnimSets);
    // With set 3 a move listing 2 and 3 passes and one listing only 2 is refused. An empty list
    // passes for every set.
    if (animSet > kLastGenericAnimSet && !sets.IsEmpty() && !sets.Contains(animSet))
        return false;
    return CheckHeroStateAndPosition(move, record);
}

// All groups of rules must pass: state, archetype, flag, distance and position. A missing
// requirement or distance record refuses the move instead of counting as no restriction.
bool CombatHelper::CheckEnemyRequirements(const CombatRecordView& move, const CombatHelperData& record) const
{
    const CombatRecordView enemy = move.Link(Move::kEnemyRequirement);
    if (!enemy.Has(0, Move::kForbiddenEnemyStateBits + sizeof(uint32_t)))
        return false;
    const CombatRecordView::WordArray required = enemy.Array(Move::kEnemyStateBits);
    if (!required.IsEmpty() && !AnyListedSet(required, record.muiTargetStateFlags))
        return false;
    // A single forbidden flag refuses the move, even if a required flag matched above.
    if (AnyListedSet(enemy.Array(Move::kForbiddenEnemyStateBits), record.muiTargetStateFlags))
        return false;

    const CombatRecordView::WordArray allowed = enemy.Array(Move::kAllowedArchetypes);
    if (!allowed.IsEmpty() && !allowed.Contains(kAnyArchetype) && !allowed.Contains(record.muiArchetype))
        return false;
    // The forbidden list wins over the allowed one. The entry 0 works in both: it admits every
    // archetype there and refuses every archetype here.
    const CombatRecordView::WordArray forbidden = enemy.Array(Move::kForbiddenArchetypes);
    if (forbidden.Contains(kAnyArchetype) || forbidden.Contains(record.muiArchetype))
        return false;

    if (record.muiArchetype >= kFirstFlaggedArchetype && record.muiArchetype <= kLastFlaggedArchetype) {
        // An unknown rule value refuses the move, but only for these archetypes; the others do not
        // look at the rule.
        switch (move.Word(Move::kArchetypeFlagRule, kFlagRuleNone)) {
        case kFlagRuleNone:
            break;
        case kFlagRuleSet:
            if (record.mcFlag == 0)
                return false;
            break;
        case kFlagRuleClear:
            if (record.mcFlag != 0)
                return false;
            break;
        default:
            return false;
        }
    }

    const CombatRecordView distance = enemy.Link(Move::kDistance);
    if (!distance.Has(0, Move::kMinDistance + sizeof(float)))
        return false;
    const float maxDistance = distance.Float(Move::kMaxDistance, 0.0f);
    const float minDistance = distance.Float(Move::kMinDistance, 0.0f);
    // The record holds a squared distance, so the limits are squared as well. Limits of 2 and 5
    // accept 4 to 25, both ends included. A maximum of 100 gives 10000 and so lifts the upper
    // limit, while the minimum still applies.
    const float maxSq = maxDistance * maxDistance;
    if ((record.mfDistance > maxSq && maxSq < kfUnlimitedDistanceSq) || record.mfDistance < minDistance * minDistance)
        return false;

    const uint32_t position = enemy.Word(Move::kEnemyPosition, 0);
    // Compared as a whole value, not as a mask, so a move can name just one position; 0 accepts
    // all of them.
    return position == 0 || position == record.muiEnemyPosition;
}

// Hero and enemy rules in one call, used for moves the target supplies itself. Upgrades are not
// covered; a caller that needs them has to call CheckUpgradeRequirements too.
bool CombatHelper::CheckRequirements(const CombatRecordView& move, CombatHelperData& record, bool inCombat,
                                     bool checkInput, uint32_t animSet, bool checkEnemy) const
{
    if (!CheckHeroRequirements(move, record, inCombat, checkInput, animSet))
        return false;
    return !checkEnemy || CheckEnemyRequirements(move, record);
}
