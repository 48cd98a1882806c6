// The move chooser's searches: usable moves of a list, their shuffled
// order, the combat flow and the choosers of each kind of move.
#include <cstring>
#include <utility>

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/BaseGameplay/Manager/CurrencyManager.h"
#include "Gamelogic/BaseVantor/Helper/CombatHelper.h"
#include "Gamelogic/BaseVantor/Helper/CombatMoveArgs.h"
#include "Gamelogic/BaseVantor/Helper/CombatNodeSets.h"
#include "Gamelogic/BaseVantor/Helper/DodgeAttackData.h"
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

using Move = ParamDescBlocks::CombatMoveArgs;

constexpr uint32_t kEnemyGroupId = 15;

// Attack types.
constexpr uint32_t kTypeSingle = 1;
constexpr uint32_t kTypeForcedBlock = 2;
constexpr uint32_t kTypeSpecial = 12;
constexpr uint32_t kTypeJumpFollowUp = 13;
constexpr uint32_t kTypeLastFinisher = 14;
constexpr uint32_t kTypeFinisher = 16;
constexpr uint32_t kTypeSignatureHit = 17;
constexpr uint32_t kTypeSignatureAlt = 18;
constexpr uint32_t kTypeStandAlone = 19;
constexpr uint32_t kTypeNearContinuation = 20;
constexpr uint32_t kTypeFarContinuation = 21;
constexpr uint32_t kTypeOpener = 22;
constexpr uint32_t kTypeStreakOpener = 23;
constexpr uint32_t kTypeStreakNear = 24;
constexpr uint32_t kTypeStreakFar = 25;
constexpr uint32_t kTypeEnvironment = 30;
constexpr uint32_t kTypeFollowUp = 31;
// Non-enemy targets get the near continuation's type.
constexpr uint32_t kTypeNotEnemy = kTypeNearContinuation;

// Dodge attack types by the attacker's first attack kind.
constexpr uint32_t kTypeDodgeAerial = 4;
constexpr uint32_t kTypeDodgeDefault = 6;
// Each pair maps an attack kind to a dodge type: kind 13 gives type 7, kind 0 gives type 8. A kind
// without a pair, such as 5, keeps kTypeDodgeDefault.
constexpr std::pair<uint32_t, uint32_t> kaDodgeTypes[] = {{0, 8}, {2, 9}, {13, 7}, {14, 5}, {15, 10}, {16, 11}};

// Hero-state flags.
constexpr uint32_t kHeroCanFinish = 0x1;
constexpr uint32_t kHeroAerial = 0x8;
constexpr uint32_t kHeroGrounded = 0x800;
constexpr uint32_t kHeroFollowUp = 0x40000;
// Target state flags.
constexpr uint32_t kTargetSignature = 0x10;
constexpr uint32_t kTargetStandAloneOnly = 0x80;

// Nodes.
constexpr uint32_t kNodeFollowUpJump = 484;
constexpr uint32_t kNodeNoBlockNotice = 213;
constexpr uint32_t kaNodesWithoutFinisher[] = {294, 295};
constexpr uint32_t kaRestrictedWebNodes[] = {430, 439};
// Hero-position bit number whose moves never announce a block.
constexpr uint32_t kBlockNoticeExemptBit = 2;

// Combat upgrade 12 opens finishers on archetypes 10 and 18 and silences
// block notices of the streak types 23 to 25.
constexpr uint32_t kUpgradeFinisherAll = 12;
constexpr uint32_t kaHeavyArchetypes[] = {10, 18};
constexpr uint32_t kFirstStreakType = 23;
constexpr uint32_t kLastStreakType = 25;

// Streak continuation.
constexpr float kfMinStreak = 0.000001f;
// Compared with CombatHelperData::mfDistance, which is already squared, so the border between near
// and far lies at 2 units.
constexpr float kfNearDistanceSq = 4.0f;

// Streak tiers of the combat parameters.
constexpr uint32_t kParamsTiers = 12;
// Byte offset inside one tier record. It equals kParamsTiers only by value: that one is the offset
// of the tier array inside the combat parameters.
constexpr uint32_t kTierFactor = 12;
constexpr float kfMinTierFactor = 1.0f;

// Payload of the signature notice to the currency manager.
constexpr uint32_t kSignatureCount = 1;

template <class T, size_t N>
bool OneOf(uint32_t value, const T (&list)[N])
{
    for (const T& entry : list)
        if (entry == value)
            return true;
    return false;
}

bool IsChainMove(const CombatRecordView& move)
{
    return move.Word(Move::kChainMove, 0) != 0;
}

} // namespace

// Appends to mAvailable the indices of moves that may be played now; it does not empty the list
// first. The entries are positions in mpCurrentList, so they mean something only while that list
// stays current.
void CombatHelper::GetAvailableCombatMoves(uint32_t count, const CombatData* previous)
{
    const MoveList list = ReadList(mpCurrentList);
    // Without a previous choice the view stays empty, inChain is false and chainNode is not
    // consulted.
    const CombatRecordView last = previous != nullptr ? ViewOf(previous->mpMove) : CombatRecordView();
    const bool inChain = last.IsValid() && IsChainMove(last);
    const uint32_t chainNode = last.Word(Move::kChainNode, kNodeCount);
    for (uint32_t i = 0; i < count && i < list.muiCount; ++i) {
        const CombatRecordView move = list.Get(i);
        if (!IsMoveValid(move))
            continue;
        const uint32_t node = move.Word(Move::kNode, kNodeCount);
        if (maTracking[node].mbUsed != 0 || mAvailable.IsFull())
            continue;
        bool listed = false;
        // Entries of an earlier call may still be present, so an index is looked up before it is
        // added; a duplicate would raise that move's odds in the shuffle.
        for (uint32_t index : mAvailable)
            listed = listed || index == i;
        if (listed)
            continue;
        // Inside a chain only chain moves on the node named by the last move pass. Outside one,
        // ordinary moves pass, and chain moves only if they are marked as openers.
        if (inChain) {
            if (!IsChainMove(move) || node != chainNode)
                continue;
        } else if (IsChainMove(move) && move.Word(Move::kChainOpener, 0) == 0) {
            continue;
        }
        mAvailable.PushBack(i);
    }
}

// Puts the candidates into random order, so that a caller taking the first acceptable entry picks
// at random. A single candidate needs no shuffle and returns at once.
void CombatHelper::ShuffleAvailableCombatMoves()
{
    if (mAvailable.GetCount() == 1)
        return;
    // Nothing is left, for instance because the nodes are used up. The used marks have to go
    // before the refill, or the same moves would be filtered out again. Passing null as the
    // previous choice also leaves any running chain, so chain moves then need the opener mark.
    if (mAvailable.IsEmpty()) {
        ClearUsedMoves();
        GetAvailableCombatMoves(ReadList(mpCurrentList).muiCount, nullptr);
    }
    // Fisher-Yates shuffle from the back. With three entries, k = 3 swaps slot 2 with one of slots
    // 0 to 2, then k = 2 swaps slot 1 with slot 0 or 1. For an empty list the loop does not run.
    for (uint32_t k = mAvailable.GetCount(); k >= 2; --k) {
        const uint32_t r = MathUtil::smRandGen.Rand() % k;
        std::swap(mAvailable[k - 1], mAvailable[r]);
    }
}

void CombatHelper::FailSearch()
{
    // The complement differs from the remembered state in every bit, so the two values cannot
    // compare equal right after a failure.
    muiInputStateSinceFailure = ~muiRememberedInputState;
    mAvailable.Clear();
}

// Searches mpCurrentList, which the caller must set beforehand along with mbAttackBlocked. The
// attack type parameter is unnamed because the list already decides the kind of move. On success
// data holds the new move; on failure data is left as it was.
bool CombatHelper::FindCombatMove(CombatData& data, uint32_t, CombatHelperData& record, bool inCombat, bool checkInput,
                                  uint32_t animSet, bool checkEnemy)
{
    // InitNewCombatData stamps the frame, so after one successful choice further searches in the
    // same frame fail here, before mAvailable is touched.
    if (mpCurrentList == nullptr || muiLastChoiceFrame == CurrentFrame())
        return false;
    if ((record.muiHeroPositionBits & kHeroBehind) != 0) {
        // The target answers through the pointer; without an answer the attack from behind stays
        // allowed. On refusal the whole bit set is replaced, so the position rules below and the
        // caller's later use of the record see the hero in front.
        uint8_t allowed = 1;
        gpAPILogic->SendMessage(record.mhTarget, nullptr, kMsgAttackFromBehind, &allowed);
        if (allowed == 0)
            record.muiHeroPositionBits = kHeroInFront;
    }
    const MoveList list = ReadList(mpCurrentList);
    // data still describes the previous move at this point, which is what lets a chain continue.
    // It is overwritten only once a new move is accepted.
    GetAvailableCombatMoves(list.muiCount, &data);
    ShuffleAvailableCombatMoves();
    // The first candidate in shuffled order that meets all requirements wins. Chain moves are
    // passed over while the attack is going to be blocked.
    for (uint32_t index : mAvailable) {
        const CombatRecordView move = list.Get(index);
        if (!IsMoveValid(move) || !CheckUpgradeRequirements(move) ||
            !CheckHeroRequirements(move, record, inCombat, checkInput, animSet) ||
            (checkEnemy && !CheckEnemyRequirements(move, record)) || (IsChainMove(move) && mbAttackBlocked != 0))
            continue;
        SendBlockNotice(move, record);
        // This clears mAvailable, the very list the loop is walking, so the function has to return
        // right after it. The move itself is a view of the list's record and does not depend on
        // mAvailable.
        InitNewCombatData(data, move, true);
        return true;
    }
    FailSearch();
    return false;
}

// Tells the target that the chosen move is going to be blocked.
void CombatHelper::SendBlockNotice(const CombatRecordView& move, const CombatHelperData& record) const
{
    const uint32_t type = move.Word(Move::kAttackType, kNoAttackType);
    if (type == kTypeSingle && (record.muiHeroPositionBits & kHeroBehind) != 0)
        return;
    if (mbAttackBlocked == 0 || move.Word(Move::kHeroPositionBit, 0) == kBlockNoticeExemptBit ||
        move.Word(Move::kNode, kNodeCount) == kNodeNoBlockNotice)
        return;
    if (type >= kFirstStreakType && type <= kLastStreakType &&
        UpgradeManager::IsUnlocked(UpgradeManager::UPGRADE_COMBAT, kUpgradeFinisherAll))
        return;
    gpAPILogic->SendMessage(record.mhTarget, nullptr, kMsgWillBlock, nullptr);
}

// Commits a choice: stamps the frame, marks the node used, picks the streak tier and fills data.
// The searches call it as their last step, after every check has passed, because it changes state
// that later searches read.
void CombatHelper::InitNewCombatData(CombatData& data, const CombatRecordView& move, bool clearAvailable)
{
    if (clearAvailable)
        mAvailable.Clear();
    mbNewTarget = 0;
    muiLastChoiceFrame = CurrentFrame();
    const uint32_t node = move.Word(Move::kNode, kNodeCount);
    // Nodes in the repeatable set are not marked and can be chosen again at once. Others stay out
    // of GetAvailableCombatMoves until the used marks are cleared. The range test guards the array
    // index.
    if (node < kNodeCount && !CombatNodeSets::IsRepeatable(node))
        maTracking[node].mbUsed = 1;

    // Below the streak threshold, or without combat parameters, there is no tier and the damage
    // multiplier stays 1.0.
    float factor = kfMinTierFactor;
    mpStreakTier = nullptr;
    if (mpCombatParams != nullptr && mfCombatStreak >= GetStreakThreshold()) {
        const auto* tiers = reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(
            reinterpret_cast<const uint8_t*>(mpCombatParams) + kParamsTiers);
        const uint32_t count =
            mpCombatParams->Covers(kParamsTiers, sizeof(*tiers)) ? tiers->GetCount(*mpCombatParams) : 0;
        // Tier factors 1.2, 0.8, 1.5 and 1.5 are handled in turn as taken, skipped, taken, taken:
        // the fourth tier is stored and the factor is 1.5.
        for (uint32_t i = 0; i < count; ++i) {
            const BaseArgs* tier = tiers->Get(i);
            const CombatRecordView view(tier, mpCombatParams);
            const float tierFactor = view.Float(kTierFactor, 0.0f);
            // The largest factor of at least the minimum; a later tier wins a tie.
            if (view.Has(kTierFactor, sizeof(float)) && tierFactor >= factor) {
                mpStreakTier = tier;
                factor = tierFactor;
            }
        }
    }

    const uint32_t type = move.Word(Move::kAttackType, kNoAttackType);
    muiCurrentNode = node;
    // Only the helper's own state gets the jump follow-up type, which GetCombatFlow later tests
    // for continuation. data.muiAttackType below keeps the type written in the move.
    muiCurrentAttackType = type == kTypeFollowUp && node == kNodeFollowUpJump ? kTypeJumpFollowUp : type;

    // data refers to the move's record rather than copying it, so the record must stay loaded as
    // long as data is in use. The next search reads it again for the chain rules.
    data.mpMove = reinterpret_cast<const ParamDescBlocks::CombatMoveArgs*>(move.GetRecord());
    data.mpMainDamageTable = FindBlock(move.Word(Move::kMainDamageTableName, 0xFFFFFFFFu));
    data.mpSecondaryDamageTable = FindBlock(move.Word(Move::kSecondaryDamageTableName, 0xFFFFFFFFu));
    data.mpAreaTable = FindBlock(move.Word(Move::kAreaTableName, 0xFFFFFFFFu));
    data.muiAttackType = type;
    data.muiCombatNode = node;
    data.muiSpare = 0;
    data.mOffset = BXVector3(0.0f, 0.0f, 0.0f);
    data.mfDamageMultiplier = factor;
    data.mfPlaybackSpeed = move.Float(Move::kMoveFactor, 1.0f);
}

// Every condition must hold. The finisher type is passed in because the target's blocking is asked
// for exactly that type, so the last enemy's finisher can be blocked while the ordinary one is
// not, or the reverse.
bool CombatHelper::FinisherAllowed(const CombatHelperData& record, const FlowAnswer& answer, uint32_t finisher) const
{
    if (OneOf(muiCurrentNode, kaNodesWithoutFinisher) || (record.muiHeroStateFlags & kHeroCanFinish) == 0)
        return false;
    // Even without the upgrade these archetypes can be finished from behind.
    if (OneOf(record.muiArchetype, kaHeavyArchetypes) &&
        !UpgradeManager::IsUnlocked(UpgradeManager::UPGRADE_COMBAT, kUpgradeFinisherAll) &&
        (record.muiHeroPositionBits & kHeroBehind) == 0)
        return false;
    return answer.mbNoFinisher == 0 && !WillEnemyBlockAttackType(record, finisher) && answer.muiCount <= 1;
}

// Returns the attack type of the first rule that matches, so the order of the tests is their
// priority. Moving one changes which kind of move wins when several apply, for example a special
// move over an environment attack, and that over a finisher.
uint32_t CombatHelper::GetCombatFlow(CombatHelperData& record, bool targetIsEnemy)
{
    // Only an existing target that is no enemy ends here; having no target at all leads to the
    // stand-alone type further down.
    if (record.mhTarget != kNoGameObjHandle && !targetIsEnemy)
        return kTypeNotEnemy;
    if ((record.muiTargetStateFlags & kTargetStandAloneOnly) != 0)
        return kTypeStandAlone;
    gpAPILogic->SendMessage(record.mhTarget, nullptr, kMsgFlowStart, nullptr);
    if (record.mhTarget == kNoGameObjHandle || record.mbRestricted != 0 || mbStandAloneOnly != 0)
        return kTypeStandAlone;
    if (IsForcedBlocked(record.mhTarget))
        return kTypeForcedBlock;
    FlowAnswer answer;
    gpAPILogic->SendMessage(record.mhTarget, nullptr, kMsgFlowQuery, &answer);
    if (answer.mbSpecial != 0 && (record.muiHeroStateFlags & kHeroCanFinish) != 0)
        return kTypeSpecial;
    if (record.mucEnvironment != CombatHelperData::kNoEnvironment)
        return kTypeEnvironment;
    const float threshold = GetStreakThreshold();
    const uint32_t finisher = mbLastEnemy != 0 ? kTypeLastFinisher : kTypeFinisher;
    if (FinisherAllowed(record, answer, finisher))
        return finisher;
    // Bit n of the mask bars type n from being continued. The range test comes first so that the
    // shift is not done with a type of kAttackTypeCount or more.
    const bool continues =
        muiCurrentAttackType < kAttackTypeCount && ((kNoContinuationMask >> muiCurrentAttackType) & 1u) == 0;
    // A new target or an empty streak breaks the sequence. With a squared distance of 3 the result
    // is type 24 at or above the threshold and 20 below it; at exactly 4 it is 25 or 21.
    if (mfCombatStreak > kfMinStreak && mbNewTarget == 0 && continues) {
        if (mfCombatStreak >= threshold)
            return record.mfDistance < kfNearDistanceSq ? kTypeStreakNear : kTypeStreakFar;
        return record.mfDistance >= kfNearDistanceSq ? kTypeFarContinuation : kTypeNearContinuation;
    }
    if ((record.muiHeroStateFlags & (kHeroGrounded | kHeroAerial)) != 0)
        return kTypeSingle;
    return mfCombatStreak >= threshold ? kTypeStreakOpener : kTypeOpener;
}

// Tries the kinds of move by priority: signature moves, the follow-up, then whatever GetCombatFlow
// names. A signature attempt that finds nothing does not end the search, whereas the follow-up
// branch returns its result either way.
bool CombatHelper::CheckCombatMove(CombatData& data, CombatHelperData& record, bool inCombat)
{
    if ((record.muiTargetStateFlags & kTargetSignature) != 0) {
        if (CheckSignatureMove(data, record, kTypeSignatureHit, 0))
            return true;
    } else if ((record.muiTargetStateFlags & kTargetStandAloneOnly) != 0) {
        if (CheckSignatureMove(data, record, kTypeSignatureAlt, 0))
            return true;
    }
    if ((record.muiHeroStateFlags & kHeroFollowUp) != 0) {
        mpCurrentList = mapLists[kTypeFollowUp];
        // The caller's inCombat is not used: true refuses opener-only moves. Animation set 0
        // accepts moves of every set.
        return FindCombatMove(data, kTypeFollowUp, record, true, true, 0, true);
    }
    const bool targetIsEnemy = gpAPIGameObj->GetGroupId(record.mhTarget, nullptr) == kEnemyGroupId;
    const uint32_t type = GetCombatFlow(record, targetIsEnemy);
    // Has to be set before FindCombatMove, which reads it to drop chain moves and to decide on the
    // block notice.
    mbAttackBlocked = WillEnemyBlockAttackType(record, type) ? 1 : 0;
    const uint32_t animSet = PlayerData::smuiCombatAnimSet;
    // Here the target supplies the move by writing its pointer into own, so no list is searched
    // and nothing is shuffled. CheckRequirements covers hero and enemy rules but not upgrades.
    if (type == kTypeForcedBlock || type == kTypeSpecial) {
        const ParamDescBlocks::CombatMoveArgs* own = nullptr;
        gpAPILogic->SendMessage(record.mhTarget, nullptr,
                                type == kTypeForcedBlock ? kMsgForcedBlockMove : kMsgSpecialMove, &own);
        const CombatRecordView move = ViewOf(own);
        if (!IsMoveValid(move) || !CheckRequirements(move, record, inCombat, true, animSet, true))
            return false;
        InitNewCombatData(data, move, true);
        return true;
    }
    mpCurrentList = mapLists[type];
    if (mpCurrentList == nullptr)
        return false;
    if (type == kTypeOpener || type == kTypeStreakOpener || type == kTypeEnvironment) {
        if (FindCombatMove(data, type, record, inCombat, true, animSet, true))
            return true;
        // Second attempt with the stand-alone list. The failed search emptied mAvailable, so no
        // index of the first list is applied to this one, and it did not stamp the frame, so the
        // search below may still run.
        mpCurrentList = mapLists[kTypeStandAlone];
    }
    // The enemy requirements are skipped for a target outside the enemy group.
    return FindCombatMove(data, type, record, inCombat, true, animSet, targetIsEnemy);
}

// Takes the first fitting jump in list order, without shuffle, upgrade check or the limit of one
// choice per frame. The list order is therefore the priority of the jumps.
bool CombatHelper::CheckCombatJump(CombatData& data, CombatHelperData& record, bool inCombat)
{
    mpCurrentList = mpJumpList;
    ClearUsedMoves();
    const MoveList list = ReadList(mpCurrentList);
    for (uint32_t i = 0; i < list.muiCount; ++i) {
        const CombatRecordView move = list.Get(i);
        if (!IsMoveValid(move) || !CheckHeroRequirements(move, record, inCombat, true, PlayerData::smuiCombatAnimSet) ||
            !CheckEnemyRequirements(move, record))
            continue;
        mbAttackBlocked = 0;
        gpAPILogic->SendMessage(record.mhTarget, nullptr, kMsgJumpChosen, nullptr);
        InitNewCombatData(data, move, true);
        return true;
    }
    return false;
}

// Walks the web attacks in list order, so earlier entries have priority. An ordinary web attack is
// played as listed; a web grab is replaced by the move the target brings along.
bool CombatHelper::CheckWebAttack(CombatData& data, CombatHelperData& record, bool inCombat)
{
    mpCurrentList = mpWebAttackList;
    ClearUsedMoves();
    // Either condition narrows the search to the two nodes of kaRestrictedWebNodes.
    const bool restricted = record.mbRestricted != 0 || (record.muiTargetStateFlags & kTargetStandAloneOnly) != 0;
    const MoveList list = ReadList(mpCurrentList);
    for (uint32_t i = 0; i < list.muiCount; ++i) {
        const CombatRecordView move = list.Get(i);
        if (!IsMoveValid(move))
            continue;
        const uint32_t node = move.Word(Move::kNode, kNodeCount);
        if (restricted && !OneOf(node, kaRestrictedWebNodes))
            continue;
        if (!CheckUpgradeRequirements(move) ||
            !CheckHeroRequirements(move, record, inCombat, true, PlayerData::smuiCombatAnimSet) ||
            !CheckEnemyRequirements(move, record))
            continue;
        if (!CombatNodeSets::IsWebGrab(node)) {
            InitNewCombatData(data, move, true);
            return true;
        }
        // The listed grab only serves as a gate: its requirements and attack type are tested, but
        // the target's own record is played. If the target has none, the search ends here without
        // trying later entries.
        mbAttackBlocked = WillEnemyBlockAttackType(record, move.Word(Move::kAttackType, kNoAttackType)) ? 1 : 0;
        const CombatRecordView own = ViewOf(record.mpOwnWebGrabMove);
        if (record.mbOwnWebGrab == 0 || !IsMoveValid(own))
            return false;
        InitNewCombatData(data, own, true);
        return true;
    }
    return false;
}

// The signature hit type goes through the common search and ignores signatureMove. Other types
// only accept moves whose signature number equals it, and they skip the upgrade check.
bool CombatHelper::CheckSignatureMove(CombatData& data, CombatHelperData& record, uint32_t type, uint32_t signatureMove)
{
    mbAttackBlocked = 0;
    mpCurrentList = type < kAttackTypeCount ? mapLists[type] : nullptr;
    if (type == kTypeSignatureHit)
        return FindCombatMove(data, type, record, true, true, PlayerData::smuiCombatAnimSet, true);
    if (mpCurrentList == nullptr || muiLastChoiceFrame == CurrentFrame())
        return false;
    const MoveList list = ReadList(mpCurrentList);
    GetAvailableCombatMoves(list.muiCount, &data);
    ShuffleAvailableCombatMoves();
    for (uint32_t index : mAvailable) {
        const CombatRecordView move = list.Get(index);
        if (!IsMoveValid(move) || move.Word(Move::kSignatureMove, 0) != signatureMove ||
            !CheckHeroRequirements(move, record, true, true, 0) || !CheckEnemyRequirements(move, record))
            continue;
        // The currency manager is told only once a move has passed every check, so failed searches
        // do not count.
        const uint32_t count = kSignatureCount;
        gpAPILogic->PostMessage(CurrencyManager::smhMyHandle, nullptr, kMsgSignatureMoveUsed, &count, sizeof(count),
                                ENGINE_STATE_CURRENT_PHASE);
        InitNewCombatData(data, move, true);
        return true;
    }
    FailSearch();
    return false;
}

// Picks the list by the kind of attack being dodged and hands over to FindCombatMove. An airborne
// hero gets the aerial type whatever that kind is.
bool CombatHelper::CheckDodgeAttackMove(CombatData& data, CombatHelperData& record, const DodgeAttackData& dodge,
                                        bool checkInput)
{
    // Word 0 is the byte offset of the first kind, counted from the start of this block, and word
    // 1 must not be 0. With word 0 equal to 8, the kind is read 8 bytes in.
    if (dodge.mpAttackKinds == nullptr || dodge.mpAttackKinds[1] == 0)
        return false;
    uint32_t type = kTypeDodgeDefault;
    if ((record.muiHeroStateFlags & kHeroAerial) != 0) {
        type = kTypeDodgeAerial;
    } else {
        uint32_t kind;
        // Copying the bytes avoids any demand on the alignment of that offset.
        std::memcpy(&kind, reinterpret_cast<const uint8_t*>(dodge.mpAttackKinds) + dodge.mpAttackKinds[0],
                    sizeof(kind));
        for (const auto& [from, to] : kaDodgeTypes)
            if (kind == from)
                type = to;
    }
    mpCurrentList = mapLists[type];
    mbAttackBlocked = WillEnemyBlockAttackType(record, type) ? 1 : 0;
    return FindCombatMove(data, type, record, true, checkInput, PlayerData::smuiCombatAnimSet, true);
}
