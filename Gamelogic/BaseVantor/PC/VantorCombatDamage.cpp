// A move's hits: the hit on the main target at the move's hit event (with
// immunity, force fields and evasion), hits on objects a thrown enemy
// struck, and the area attack around the hero.
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseGameplay/Manager/AoeManager.h"
#include "Gamelogic/BaseVantor/Helper/CombatMoveArgs.h"
#include "Gamelogic/BaseVantor/Helper/CombatRecordView.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The archetype whose evasion in an engagement it decides itself.
constexpr uint32_t kArchetypeEngagementEvader = 25;
constexpr uint32_t kArchetypePiranha = 23;
// Web-rush engagements repulsed by no force field with this upgrade.
constexpr uint32_t kUpgradeEngagementThroughField = 6;
// The shake a hit asks of the screen.
constexpr float kfShakeStep = 0.01f;
constexpr uint32_t kShakePriority = 1;
// The area attack's row ladder and the upgrades that mark its hits.
constexpr uint32_t kAreaLadder = 5;
constexpr uint32_t kAreaHitEngagementFlag = 0x20000;
constexpr uint32_t kUpgradeAreaEngagement = 6;
constexpr uint32_t kAreaHitTechHigh = 0x800000;
constexpr uint32_t kAreaHitTechLow = 0x400000;
constexpr uint32_t kUpgradeAreaTechHigh = 21;
constexpr uint32_t kUpgradeAreaTechLow = 20;
constexpr uint32_t kAreaHitReachHigh = 0x2000000;
constexpr uint32_t kAreaHitReachLow = 0x1000000;
constexpr uint32_t kUpgradeAreaReachHigh = 17;
constexpr uint32_t kUpgradeAreaReachLow = 16;
// Collateral hits: the table's flag and the bits every one carries.
constexpr uint32_t kHitTableFlag = 0x40;
constexpr uint32_t kHitContact = 0x1000;

// The preset is the answer of a missing or silent target, so the caller decides what silence
// means: 0 for immunity, force field and evasion, 1 for releasing the dodge.
bool AskByte(GameObjHandle target, uint32_t id, uint8_t preset)
{
    uint8_t answer = preset;
    if (target != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(target, nullptr, id, &answer);
    return answer != 0;
}

// Resolves kSelf to the hero's real handle, which hits and area requests carry as attacker or
// requester.
GameObjHandle HeroObject()
{
    return GLAPIGameObj::GetGameObj(kSelf, nullptr);
}

} // namespace

// Runs the main target's hit in a fixed order: immunity, force field, evasion, release of the
// dodge target, then feedback and damage. Only immunity and a missing move end it early.
void VantorCombat::DamageTarget(GameObjHandle target)
{
    Vantor* hero = GetVantor();
    const uint32_t node = mCurrentMove.muiCombatNode;
    const uint32_t state = GetCurrentState(0);
    if (kVNWRClearGhost.Has(node) && hero != nullptr)
        hero->GetWebRush().ResetLastGhost();
    if (AskByte(mhMainTarget, kMsgIsImmune, 0))
        return;
    if (AskByte(mhMainTarget, kMsgIsForceFieldActive, 0)) {
        // Either the state or the node is enough to count as an engagement here, while
        // CheckIfEnemyCanEvade asks for both.
        const bool engagement = IsInMask(kVNCombatWREngagement, state) || kVNCombatWREngagementMove.Has(node);
        const bool through =
            engagement && UpgradeManager::IsUnlocked(UpgradeManager::UPGRADE_WEBRUSH, kUpgradeEngagementThroughField);
        // The field repulses unless the node is listed as exempt or an engagement has the upgrade;
        // the upgrade does nothing for other moves.
        if (!kVNCombatNoRepulseMoves.Has(node) && !through) {
            if (hero != nullptr)
                hero->GetHurt().DoRepulseHurt();
            ResetCombatCollisions();
        }
    }
    // Written anew on each hit that gets this far, so it tells the outcome of the latest one and
    // not of an earlier hit.
    mbEvaded = CheckIfEnemyCanEvade() ? 1 : 0;
    if (mbEvaded != 0) {
        PostSimpleMessage(target, kMsgDoEvade, ENGINE_STATE_CURRENT_PHASE);
        if (hero != nullptr)
            hero->GetHurt().DoStumbleHurt();
        ResetCombatCollisions();
    }
    // With preset 1 a target that does not answer releases the dodge. The record is kept during
    // the dodge states, which still work on it, and when it belongs to someone other than the main
    // target.
    if (AskByte(target, kMsgReleasesDodge, 1) && !IsInMask(kVNCombatDodgeStates, state) &&
        mDodgeTargetData.mhTarget == mhMainTarget)
        mDodgeTargetData.Reset();
    if (mCurrentMove.mpMove == nullptr)
        return;
    ApplyFreezeFrame();
    // A move without this word reads as kShakeKindCount, which fails the range test below, so no
    // shake is asked for.
    const uint32_t shake = CombatRecordView::OfBlock(mCurrentMove.mpMove).Word(kMoveShakeKind, kShakeKindCount);
    if (!kVNCombatFXlessMoves.Has(node) && shake < kShakeKindCount && gpAPILogic != nullptr) {
        const ScreenShake_MsgData request{shake, {0, 0}, kfShakeStep, kShakePriority};
        gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhScreenFeedbackReceiver, nullptr, kMsgScreenShake, &request,
                                sizeof(request), ENGINE_STATE_CURRENT_PHASE);
    }
    if (mbStreakTimerCreated != 0)
        GLAPIGameObj::TimerSetInterval(mauiTimers[TIMER_STREAK_DECREMENT], DetermineAppropriateTimerInterval());
    // kfNoContact in the first component marks that this hit has no contact point, unlike the hits
    // from collision volumes.
    const BXVector3 none(kfNoContact, 0.0f, 0.0f);
    ApplyDamageToTarget(target, none, 0, true, true, false);
    if (mhSecondaryTarget != kNoGameObjHandle)
        ApplyDamageToTarget(mhSecondaryTarget, none, 0, true, true, false);
}

// Passes through the archetype, the enemy's own answer and the move in that order; a finisher or a
// listed node cannot be evaded.
bool VantorCombat::CheckIfEnemyCanEvade() const
{
    const uint32_t archetype = mMainTargetData.muiArchetype;
    if (!IsArchetypeCanEvade(archetype))
        return false;
    const uint32_t node = mCurrentMove.muiCombatNode;
    // For this archetype in an engagement its own answer is final: neither the finisher test nor
    // the node lists below are consulted.
    if (archetype == kArchetypeEngagementEvader && IsInMask(kVNCombatWREngagement, GetCurrentState(0)) &&
        kVNCombatWREngagementMove.Has(node))
        return AskByte(mhMainTarget, kMsgCanEvadeEngagement, 0);
    if (!AskByte(mhMainTarget, kMsgCanEvade, 0))
        return false;
    // Archetype 23 has its own list of moves it cannot evade.
    const NodeSet& doNotEvade = archetype == kArchetypePiranha ? kVNCombatDoNotEvadePiranha : kVNCombatDoNotEvade;
    return !IsInMask(kVNCombatFinisher, mCurrentMove.muiAttackType) && !doNotEvade.Has(node);
}

// An object already on the hit list is skipped, so a thrown enemy does not strike it twice while
// that list stands. The damage comes from the collateral table and not from the current move.
void VantorCombat::HandleCollateralDamage(void* data)
{
    if (data == nullptr || mpCollateralDamageTable == nullptr)
        return;
    const auto& collateral = *static_cast<const CollateralDamageTargetData*>(data);
    const GameObjHandle target = collateral.mhTarget;
    if (target == kNoGameObjHandle || mHitHelper.Contains(target))
        return;
    SpawnHitFXOnContact(collateral.mPosition, kHitFXContact);
    const BaseArgs* row = GetDamageRow(mpCollateralDamageTable, GetAppropriateDamageIndex());
    if (row == nullptr)
        return;
    HitData hit;
    CopyRowReaction(*row, hit);
    hit.damage = GetRowDifficultyValue(*mpCollateralDamageTable, *row);
    hit.attacker = HeroObject();
    // Points from the hero to the struck object: hero at (0, 0, 0) and object at (3, 0, 4) give
    // (0.6, 0, 0.8). The origin below is the place of impact instead.
    BXVector3 direction = GetObjPos(target) - GetObjPos(kSelf);
    direction.Normalize();
    hit.direction = direction;
    hit.origin = collateral.mPosition;
    hit.flags |= HitData::kFlagDirectionValid | kHitContact;
    if (mpCollateralDamageTable->ReadField<uint32_t>(kDamageTableFlags, 0) != 0)
        hit.flags |= kHitTableFlag;
    mHitHelper.ApplySingleHit(target, hit, 0.0f);
}

// The upgrade level of ladder 5 picks the row of the move's area table, and the row supplies
// radius, growth, reaction and damage. Without a row no area is started.
void VantorCombat::HandleTriggerAoe()
{
    Vantor* hero = GetVantor();
    if (kVNWRClearGhost.Has(mCurrentMove.muiCombatNode) && hero != nullptr)
        hero->GetWebRush().ResetLastGhost();
    const BaseArgs* row = GetDamageRow(mCurrentMove.mpAreaTable, GetUpgradeLevel(kAreaLadder));
    if (row == nullptr)
        return;
    // Zeroed first, so fields not filled in below go to the manager as zero.
    AoeDataIn request{};
    request.mCast.tag = kAreaCastTag;
    request.mCast.size = sizeof(request.mCast);
    request.mCast.requester = HeroObject();
    request.mCast.centre = GetObjPos(kSelf);
    request.mCast.radius = row->ReadField<float>(kAreaRowRadius, 0.0f);
    request.mCast.objectMask = kAreaObjectMask;
    request.mCast.ignoredObject = kNoGameObjHandle;
    request.mfGrowthTime = row->ReadField<float>(kAreaRowGrowthTime, 0.0f);
    request.mfStartRadius = row->ReadField<float>(kAreaRowStartRadius, 0.0f);
    request.muiAreaFlags = AoeDataIn::kFlagWallsBlock;
    request.muiSkippedGroupId = AoeDataIn::kNoSkippedGroup;
    // CopyRowReaction fills a HitData, so one serves as a go-between whose reaction fields are
    // then copied into the area's settings.
    HitData reaction;
    CopyRowReaction(*row, reaction);
    AoeHitSettings& settings = request.mHit;
    settings.muiType = reaction.type;
    settings.muiElement = reaction.element;
    settings.muiSetting1 = reaction.setting1;
    settings.mfSetting2 = reaction.setting2;
    settings.muiSetting3 = reaction.setting3 ? 1 : 0;
    // The row gives a damage range here, where a collateral hit carries a single value.
    settings.miMinDamage = row->ReadField<int32_t>(kAreaRowMinDamage, 0);
    settings.miMaxDamage = row->ReadField<int32_t>(kAreaRowMaxDamage, 0);
    settings.mhAttacker = request.mCast.requester;
    settings.mhSource = request.mCast.requester;
    // The manager fills each hit's direction from the area's centre.
    uint32_t flags = HitData::kFlagDirectionValid;
    if (UpgradeManager::IsUnlocked(UpgradeManager::UPGRADE_WEBRUSH, kUpgradeAreaEngagement))
        flags |= kAreaHitEngagementFlag;
    // The higher upgrade is tested first and the lower one only without it, so one bit of the pair
    // is set at most. The next pair works alike: with every upgrade here unlocked, 0x2820000 is
    // added to the direction flag.
    if (UpgradeManager::IsUnlocked(UpgradeManager::UPGRADE_WEBTECH, kUpgradeAreaTechHigh))
        flags |= kAreaHitTechHigh;
    else if (UpgradeManager::IsUnlocked(UpgradeManager::UPGRADE_WEBTECH, kUpgradeAreaTechLow))
        flags |= kAreaHitTechLow;
    if (UpgradeManager::IsUnlocked(UpgradeManager::UPGRADE_WEBTECH, kUpgradeAreaReachHigh))
        flags |= kAreaHitReachHigh;
    else if (UpgradeManager::IsUnlocked(UpgradeManager::UPGRADE_WEBTECH, kUpgradeAreaReachLow))
        flags |= kAreaHitReachLow;
    settings.muiHitFlags = flags;
    AoeManager::ExecuteAoe(request);
}
