// Web-rush moves for a whole group of candidates at once: two-target moves
// for the first two members of each group of enemies standing close
// together, single-target moves for the others, at most one move each.
#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseVantor/Helper/CombatHelper.h"
#include "Gamelogic/Common/Util/GOUtil.h"
#include "Gamelogic/BaseVantor/Helper/CombatMoveArgs.h"
#include "Gamelogic/BaseVantor/Helper/CombatNodeSets.h"
#include "Gamelogic/Common/Util/ClusterAnalyzer.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace {

using Move = ParamDescBlocks::CombatMoveArgs;

constexpr uint32_t kTypeWebRush = 28;
constexpr uint32_t kTypeWebRushAlt = 29;
// A target whose state flags hold this bit is refused before its position or the move's enemy
// requirements are checked.
constexpr uint32_t kTargetIgnored = 0x80;
// Enemies within this radius form a group of at least this many.
constexpr float kfClusterRadius = 3.0f;
constexpr unsigned int kClusterMinMembers = 2;
// A two-target move lands this far above its group's centre.
constexpr float kfLandingRaise = 0.1f;
constexpr uint32_t kPairSize = 2;

// The candidates still without a move, in the caller's order, with their
// records and positions; each knows its index in the original order.
struct WorkingSet {
    StaticArray<CombatHelperData, CombatHelper::kMaxWebRush> mRecords;
    StaticArray<uint32_t, CombatHelper::kMaxWebRush> mOriginal;

    // Turns an index in the caller's original order, which is how the groups name their members,
    // into the entry's present slot. Removals shuffle the slots, so a slot found earlier may be
    // stale after one; -1 means the candidate has already been given a move.
    int Find(uint32_t original) const
    {
        for (uint32_t i = 0; i < mOriginal.GetCount(); ++i)
            if (mOriginal[i] == original)
                return static_cast<int>(i);
        return -1;
    }
};

// Swap-removes entry i of the working set and of the caller's candidates.
void Remove(WorkingSet& set, StaticArray<CombatTargettingData, CombatHelper::kMaxWebRush>& candidates, uint32_t i)
{
    // Entry i must exist: on an empty set this unsigned subtraction would wrap.
    const uint32_t last = set.mOriginal.GetCount() - 1;
    BU_ASSERT(candidates.GetCount() == set.mOriginal.GetCount(), "web-rush working set out of step");
    set.mRecords[i] = set.mRecords[last];
    set.mOriginal[i] = set.mOriginal[last];
    candidates[i] = candidates[last];
    set.mRecords.Erase(last);
    set.mOriginal.Erase(last);
    candidates.Erase(last);
}

} // namespace

bool CombatHelper::TryWebRushTarget(const CombatRecordView& move, const CombatHelperData& record) const
{
    return (record.muiTargetStateFlags & kTargetIgnored) == 0 && CheckHeroStateAndPosition(move, record) &&
           CheckEnemyRequirements(move, record);
}

// Fills moves and targets in step, one entry in each per chosen move, and leaves in candidates the
// enemies that got none, in an order changed by the removals. List order is priority: an earlier
// move takes its targets before a later one is tried, and one move may be handed out several
// times.
void CombatHelper::CheckWebRushMove(uint32_t type, StaticArray<CombatData, kMaxWebRush>& moves,
                                    StaticArray<CombatHelperData, kMaxWebRush>& targets, unsigned int heroStateFlags,
                                    StaticArray<CombatTargettingData, kMaxWebRush>& candidates, uint32_t, bool inCombat)
{
    mpCurrentList = mpWebRushList;
    ClearUsedMoves();
    const MoveList list = ReadList(mpCurrentList);
    mAvailable.Clear();
    // Stores list indexes; once mAvailable is full, the moves further down the list are not
    // considered.
    for (uint32_t i = 0; i < list.muiCount && !mAvailable.IsFull(); ++i)
        mAvailable.PushBack(i);
    if (mAvailable.IsEmpty() || candidates.IsEmpty())
        return;

    WorkingSet set;
    BXVector3 positions[kMaxWebRush];
    const BXMatrix4 hero = PlayerData::smHeroPos;
    const uint32_t candidateCount = candidates.GetCount();
    for (uint32_t i = 0; i < candidateCount; ++i) {
        const GameObjHandle target = candidates[i].mhEnemy;
        const BXMatrix4 matrix = GOUtil::GetWorldMatrix(target);
        CombatHelperData record;
        record.mhTarget = target;
        gpAPILogic->SendMessage(target, nullptr, kMsgFillWebRushData, &record);
        // Written after the message, so these three fields hold whatever the receiver put into the
        // record.
        record.muiHeroStateFlags = heroStateFlags;
        record.muiEnemyPosition = RetrieveEnemyPosition(hero, matrix, false);
        record.muiHeroPositionBits = RetrieveHeroPosition(hero, matrix, heroStateFlags);
        set.mRecords.PushBack(record);
        set.mOriginal.PushBack(i);
        // Stays in the original order and is never compacted, so the members the analyzer reports
        // are original indexes, not slots of the working set.
        positions[i] = matrix.GetTranslation();
    }

    // Grouping happens once, before any move is given out. A group is not rebuilt when it loses a
    // member.
    ClusterAnalyzer groups(candidateCount);
    groups.Analyze(positions, candidateCount, kfClusterRadius, kClusterMinMembers);

    for (uint32_t index : mAvailable) {
        if (set.mOriginal.IsEmpty())
            break;
        const CombatRecordView move = list.Get(index);
        if (!IsMoveValid(move) || !CheckUpgradeRequirements(move))
            continue;
        const uint32_t moveType = move.Word(Move::kAttackType, kNoAttackType);
        // The type filter works one way: a kTypeWebRushAlt request skips kTypeWebRush moves, while
        // other request types let every move type through.
        if ((type == kTypeWebRushAlt && moveType == kTypeWebRush) ||
            CombatNodeSets::IsWebRushFinisher(move.Word(Move::kNode, kNodeCount)) ||
            !CheckHeroRequirementsMoveSpecific(move, inCombat))
            continue;
        const CombatRecordView hero = move.Link(Move::kHeroRequirement);
        // A move with no hero requirement yields an invalid view whose words read as the fallback
        // 0, so it counts as single-target, as does a count of 1 or a negative one.
        const bool twoTargets = static_cast<int32_t>(hero.Word(Move::kTargetCount, 0)) > 1;
        if (twoTargets) {
            for (uint32_t g = 0; g < groups.GetCount() && set.mOriginal.GetCount() >= kPairSize; ++g) {
                const Cluster& group = groups.GetClusters()[g];
                if (group.muiCount < kPairSize)
                    continue;
                // Only the group's first two members are tried. If either is already taken, the
                // group is passed over, even when further members are still free.
                const int first = set.Find(group.mauiMembers[0]);
                const int second = set.Find(group.mauiMembers[1]);
                // Room in both output arrays is checked before either push, so a full array cannot
                // leave a move without its target.
                if (first < 0 || second < 0 || !TryWebRushTarget(move, set.mRecords[first]) ||
                    !TryWebRushTarget(move, set.mRecords[second]) || moves.IsFull() || targets.IsFull())
                    continue;
                CombatData data;
                InitNewCombatData(data, move, false);
                moves.PushBack(data);
                // A copy, because the removals below overwrite the slot. The pair shares this one
                // target entry: the first enemy is the target, the second its partner.
                CombatHelperData record = set.mRecords[first];
                record.mhPartner = set.mRecords[second].mhTarget;
                record.mLandingPosition = group.mCentre + BXVector3(0.0f, kfLandingRaise, 0.0f);
                targets.PushBack(record);
                const uint32_t secondOriginal = group.mauiMembers[1];
                Remove(set, candidates, static_cast<uint32_t>(first));
                // The second slot is looked up again because the first removal may have moved it.
                // With originals 0, 1, 2, 3 and the pair 0 and 3, removing slot 0 puts original 3
                // there, and the old slot 3 no longer exists.
                Remove(set, candidates, static_cast<uint32_t>(set.Find(secondOriginal)));
            }
            continue;
        }
        // The index advances only on a refusal. After a removal slot i holds the former last
        // entry: taking original 0 from 0, 1, 2 leaves 2, 1, and 2 is tested next in slot 0.
        for (uint32_t i = 0; i < set.mOriginal.GetCount();) {
            CombatHelperData& record = set.mRecords[i];
            record.mhPartner = kNoGameObjHandle;
            if (!TryWebRushTarget(move, record) || moves.IsFull() || targets.IsFull()) {
                ++i;
                continue;
            }
            CombatData data;
            InitNewCombatData(data, move, false);
            moves.PushBack(data);
            // Must come before Remove, since record refers to the slot that Remove overwrites.
            targets.PushBack(record);
            Remove(set, candidates, i);
        }
    }
}
