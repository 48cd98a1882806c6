/*
 * Answers a request for combat ghosts by collecting enemies, matching web-rush moves to them and
 * turning the usable, reachable matches into ghosts in a table the module owns. Moves and targets
 * sit in two parallel lists, and a ghost carries its index into them, so a later selection message
 * finds the move again without a new search. A selection hands that move and target to the combat
 * module, then sends it the streak cost. Enemies that fail the clearance check go out in a message
 * of their own. Activation must come first to load the move list.
 */
#include "Gamelogic/BaseVantor/PC/VantorCombatWebRush.h"

#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/BaseVantor/Helper/CombatMoveArgs.h"
#include "Gamelogic/BaseVantor/Helper/CombatNodeSets.h"
#include "Gamelogic/BaseVantor/Helper/CombatTargetHelper.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostMsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/ArrayUtil.h"

namespace {

const BXVector3 kUp(0.0f, 1.0f, 0.0f);
// The web-rush moves' attack kinds: in combat and out of combat.
constexpr uint32_t kAttackKindInCombat = 28;
constexpr uint32_t kAttackKindOutOfCombat = 29;
constexpr uint8_t kMaskOutOfCombat = 1;
constexpr uint8_t kMaskInCombat = 2;
// The chooser's gauge states.
constexpr uint32_t kGaugeEmpty = 0;
constexpr uint32_t kGaugeFull = 1;
constexpr uint32_t kGaugeActive = 2;
// The ghost candidates are the combat table's enemies the camera sees.
constexpr uint8_t kEnemyListFlag = 0;
constexpr bool kVisibleOnly = true;
constexpr float kfMinRange = 0.0f;
constexpr float kfDegenerate = 0.000001f;
// Ghost fields the combat web rush writes.
constexpr uint32_t kPrioritySingle = 3;
constexpr uint32_t kPriorityPair = 4;
constexpr uint32_t kGhostFlags = 1;
constexpr uint8_t kFirstRushOption = 0;
constexpr uint8_t kThirdRushOption = 2;
constexpr uint32_t kTapLandType = 10;
constexpr uint8_t kTapLand = 11;
constexpr uint32_t kLeapLandType = 8;
constexpr uint32_t kDefaultSelectedLandType = 10;
constexpr float kfLeapLandDistance = 6.0f;
const BXVector3 kAimRaise(0.0f, 1.0f, 0.0f);
constexpr auto kLandOffsetType = Enums::POSITIONOFFSET_BONE;
constexpr auto kAimOffsetType = Enums::POSITIONOFFSET_OBJECT;
// Nodes on selection.
constexpr uint32_t kMultiLeapNodes[] = {448, 454};
// 448 and 454 are also in kMultiLeapNodes, so picking one of them triggers both the multi-leap
// notice and the leap landing.
constexpr uint32_t kLeapNodes[] = {445, 448, 451, 454, 457};
constexpr uint32_t kArchetypeCount = 33;
constexpr uint32_t kArchetypeMiniBossFirst = 20;
constexpr uint32_t kArchetypeMiniBossLast = 26;

using NodeSet = CombatNodeSets::NodeSet;
const NodeSet kVNWRCombat{{}, {{451, 459}}};
const NodeSet kVNWREngagement{{}, {{445, 450}}};
const NodeSet kVNWRStealth{{}, {{460, 470}, {475, 479}}};
const NodeSet kVNWRNegateAt{{}, {{445, 456}}};

bool IsArchetypeIsMiniBoss(uint32_t archetype)
{
    // Both ends count: 20 and 26 pass, 19 and 27 do not.
    return archetype < kArchetypeCount && archetype >= kArchetypeMiniBossFirst && archetype <= kArchetypeMiniBossLast;
}

bool IsSet(const BXVector3& point)
{
    // One NaN or infinite component is enough to make the whole point count as not given.
    return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
}

GameObjHandle HeroHandle()
{
    return GLAPIGameObj::GetGameObj(kSelf, nullptr);
}

// The name hash of the first entry of the move's animation list.
uint32_t FirstAnimName(const CombatData& move)
{
    // An empty list yields 0, which FillGhost then passes on to the resource lookup as the name.
    const CombatRecordView names = CombatRecordView::OfBlock(move.mpMove);
    const CombatRecordView::WordArray list = names.Array(VantorCombat::kMoveAnimList);
    return list.muiCount > 0 ? list.Get(0) : 0;
}

} // namespace

// A node in none of the sets gets the combat type as well. For example, 448 gives engagement (0)
// and 462 gives stealth (1), while 472 falls between the two stealth ranges and ends up as combat
// (6).
uint32_t VantorCombatWebRush::GetGhostType(uint32_t node)
{
    if (kVNWRCombat.Has(node))
        return kGhostTypeCombat;
    if (kVNWREngagement.Has(node))
        return kGhostTypeEngagement;
    if (kVNWRStealth.Has(node))
        return kGhostTypeStealth;
    return kGhostTypeCombat;
}

VantorCombatWebRush::VantorCombatWebRush() : VantorBaseModule(STATE_COUNT, 1)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&VantorCombatWebRush::UpdateActive), nullptr, nullptr, nullptr,
               nullptr, nullptr, kNoState);
}

// Everything happens in the message handlers.
void VantorCombatWebRush::UpdateActive(float) {}

VantorCombat* VantorCombatWebRush::GetCombat() const
{
    // Null while there is no hero, so callers test the result before using it.
    Vantor* hero = GetVantor();
    return hero != nullptr ? &hero->GetCombat() : nullptr;
}

void VantorCombatWebRush::TellGhostManager(uint32_t id) const
{
    const GameObjHandle manager = WebRushGhostManager::smhWebRushManager;
    const GameObjHandle hero = HeroHandle();
    if (manager != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->PostMessage(manager, nullptr, id, &hero, sizeof(hero), ENGINE_STATE_CURRENT_PHASE);
}

void VantorCombatWebRush::ReloadWebRushList()
{
    mCombatHelper.SetWebRushCombatDataBlockCRC(kWebRushListName);
}

void VantorCombatWebRush::Activate(LogicModuleEnabled_MsgData&)
{
    // Results of an earlier activation are dropped first, so that a selection cannot pick up a
    // stale move: with both lists empty no slot index passes the bounds check.
    mucAttackKindMask = 0;
    mMoves.Clear();
    mTargets.Clear();
    SetNextState(STATE_ACTIVE, 0);
    TellGhostManager(WebRushGhostManager::kMsgAddCombatProvider);
    ReloadWebRushList();
    // The lookup may leave this null; HandleGhostSelected then charges kDefaultCost.
    mpCostBlock = VantorHurtHelper::FindParamBlock(kCostBlockName);
}

void VantorCombatWebRush::Deactivate(LogicModuleDisabled_MsgData&)
{
    TellGhostManager(WebRushGhostManager::kMsgRemoveCombatProvider);
}

uint32_t VantorCombatWebRush::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case WebRushGhostManager::kMsgGetCombatGhosts:
        if (data != nullptr)
            CreateWantedWebRushGhost(*static_cast<GetWebRushGhosts_MsgData*>(data));
        return 1;
    case kMsgGetCombatTapGhost:
        // The combat module's combat-tap window has no setter yet: the
        // window never opens and the tap ghost is never given.
        return 0;
    case VantorWebRushSelector::kMsgChosen:
        if (data != nullptr)
            HandleGhostSelected(*static_cast<WebRushGhost*>(data));
        return 1;
    case kMsgPlayerContextChanged:
        ReloadWebRushList();
        return 2;
    case kMsgIgnored:
        return 1;
    default:
        return BaseModule::HandleMessage(id, data);
    }
}

bool VantorCombatWebRush::CheckForMove(const BXVector3& direction)
{
    // Exactly one of the two bits is set here, and FindAllValidWebRush derives the attack kind
    // from it, so this has to run before that search.
    mucAttackKindMask = PlayerData::smPlayerInfo.mbCombatStarted == 1 ? kMaskInCombat : kMaskOutOfCombat;
    CombatTargetHelper::GetEnemyArray(mEnemies, direction, kEnemyListFlag, kVisibleOnly, mCombatHelper.mfWebRushRadius,
                                      kNoGameObjHandle, kfMinRange);
    return !mEnemies.IsEmpty();
}

void VantorCombatWebRush::FindAllValidWebRush()
{
    // Reads the mEnemies and mask left by CheckForMove and refills both lists together. Entry i of
    // mMoves belongs to entry i of mTargets, so neither list may be sorted or filtered alone.
    mMoves.Clear();
    mTargets.Clear();
    Vantor* hero = GetVantor();
    uint32_t gauge = kGaugeEmpty;
    // Active is tested before full, so a gauge that reports both counts as active.
    if (hero != nullptr && hero->GetCombatGauge().IsActive())
        gauge = kGaugeActive;
    else if (hero != nullptr && hero->GetCombatGauge().IsFull())
        gauge = kGaugeFull;
    const uint32_t kind = (mucAttackKindMask & kMaskOutOfCombat) != 0 ? kAttackKindOutOfCombat : kAttackKindInCombat;
    mCombatHelper.CheckWebRushMove(kind, mMoves, mTargets, PlayerData::smuiHeroStateFlags, mEnemies, gauge,
                                   PlayerData::smPlayerInfo.mbCombatStarted != 0);
}

bool VantorCombatWebRush::IsUsable(uint32_t index) const
{
    // The index must be below the count of both lists; it is not checked here. An entry passes
    // only with a target and attack kind 28 or 29.
    const uint32_t kind = mMoves[index].muiAttackType;
    return mTargets[index].mhTarget != kNoGameObjHandle &&
           (kind == kAttackKindInCombat || kind == kAttackKindOutOfCombat);
}

void VantorCombatWebRush::FillGhost(WebRushGhost& ghost, uint32_t index, const BXVector3& direction) const
{
    const CombatData& move = mMoves[index];
    const CombatHelperData& target = mTargets[index];
    const uint32_t node = move.muiCombatNode;
    // The direction must be flat and of unit length for these rows to form a proper frame. For (0,
    // 0, 1) the right row becomes (1, 0, 0).
    ghost.LandOri.SetRow(BXMatrix3::kRightRow, BXVector3(direction.z, 0.0f, -direction.x));
    ghost.LandOri.SetRow(BXMatrix3::kUpRow, kUp);
    ghost.LandOri.SetRow(BXMatrix3::kAtRow, direction);
    // A landing point found by the move search wins. Without one, a mini boss is given the
    // position it has right now as a fixed point, and other targets are given by handle and offset
    // type, with the aim raised by one unit.
    if (IsSet(target.mLandingPosition)) {
        ghost.LandPos.Init(target.mLandingPosition);
        ghost.AimPos.Init(target.mLandingPosition);
    } else if (IsArchetypeIsMiniBoss(target.muiArchetype)) {
        BUVector3 current;
        GLAPIGameObj::GetPos(target.mhTarget, nullptr, nullptr, nullptr, nullptr, &current);
        ghost.LandPos.Init(BXVector3(current));
        ghost.AimPos.Init(BXVector3(current));
    } else {
        ghost.LandPos.Init(target.mhTarget, PositionHelper::kuiNoBone, nullptr, kLandOffsetType, nullptr);
        ghost.AimPos.Init(target.mhTarget, PositionHelper::kuiNoBone, &kAimRaise, kAimOffsetType, nullptr);
    }
    WebRushDynamicGhostRegister& reg = ghost.Register;
    reg.InteractObjs[0] = target.mhTarget;
    reg.Object = target.mhTarget;
    // This is the index into the move lists, not the ghost's own place in the table. If move 0 is
    // skipped and move 1 is accepted, ghost 0 carries slot 1, and HandleGhostSelected needs that 1
    // to find the right move.
    reg.CombatSlot = index;
    reg.LinkedObject = HeroHandle();
    reg.Flags = kGhostFlags;
    reg.AnimCue = gpAPIResource != nullptr
                      ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, FirstAnimName(move))
                      : kNoResourceHandle;
    ghost.Type = GetGhostType(node);
    if (target.mhPartner != kNoGameObjHandle) {
        reg.InteractObjs[1] = target.mhPartner;
        // CreateWantedWebRushGhost reads this priority back to decide whether one or two
        // interaction objects count.
        ghost.Priority = kPriorityPair;
    } else {
        ghost.Priority = kPrioritySingle;
    }
}

void VantorCombatWebRush::CreateWantedWebRushGhost(GetWebRushGhosts_MsgData& request)
{
    WebRushUnreachableTargetsData unreachable{};
    VantorCombat* combat = GetCombat();
    const BXVector3 input = combat != nullptr ? combat->GetOrientationInputVector() : BXVector3::sZero;
    // With no enemies the request's ghosts and count stay as the sender set them, and an empty
    // unreachable list is still posted.
    if (!CheckForMove(input)) {
        PostUnreachable(unreachable);
        return;
    }
    FindAllValidWebRush();
    // The whole table is invalidated, not just the part about to be filled, so ghosts of a longer
    // earlier answer do not linger behind the new count.
    for (WebRushGhost& ghost : maGhosts)
        ghost.Invalidate();
    uint32_t count = 0;
    const GameObjHandle current = combat != nullptr ? combat->GetMainTarget() : kNoGameObjHandle;
    const BXVector3 hero = PlayerData::GetHeroPos().GetTranslation();
    for (uint32_t j = 0; j < mMoves.GetCount() && j < mTargets.GetCount(); ++j) {
        const GameObjHandle target = mTargets[j].mhTarget;
        // The enemy the hero is already fighting is not offered as a web-rush target.
        if (!IsUsable(j) || target == current)
            continue;
        // Without a combat module no clearance can be checked, so the target counts as
        // unreachable. Once the unreachable list is full, further targets are left out of it, but
        // they still get no ghost.
        if (combat == nullptr || !combat->CheckClearanceToTarget(target, false)) {
            if (unreachable.muiCount < WebRushUnreachableTargetsData::kMaxTargets)
                unreachable.mahTargets[unreachable.muiCount++] = target;
            continue;
        }
        BUVector3 read;
        GLAPIGameObj::GetPos(target, nullptr, nullptr, nullptr, nullptr, &read);
        BXVector3 d = BXVector3(read) - hero;
        // Height is dropped so the landing frame stays upright. An enemy straight above or below
        // the hero leaves almost no length to normalize, so the world's +Z axis stands in.
        d.y = 0.0f;
        if (d.Length() > kfDegenerate)
            d.Normalize();
        else
            d = BXVector3(0.0f, 0.0f, 1.0f);
        // The count never exceeds j, and j stays below the capacity of mMoves, which is kMaxGhosts
        // as well.
        BU_ASSERT(count < kMaxGhosts, "a ghost a move, and moves fit the ghost table");
        WebRushGhost& ghost = maGhosts[count];
        FillGhost(ghost, j, d);
        // For these nodes the at row points from the enemy back toward the hero; the right and up
        // rows keep what FillGhost wrote.
        if (kVNWRNegateAt.Has(mMoves[j].muiCombatNode))
            ghost.LandOri.SetRow(BXMatrix3::kAtRow, -d);
        ghost.Register.InteractCount = ghost.Priority == kPriorityPair ? 2 : 1;
        ghost.BoundObject = target;
        ghost.Option78 = kFirstRushOption;
        ghost.CutMode = kThirdRushOption;
        ++count;
    }
    // The request gets the address of the module's own table, so its contents hold only until the
    // next request rewrites them.
    request.Ghosts = maGhosts;
    request.Count = count;
    PostUnreachable(unreachable);
}

bool VantorCombatWebRush::GetCombatTapGhost(WebRushGhost& ghost)
{
    VantorCombat* combat = GetCombat();
    if (combat == nullptr)
        return false;
    const BXVector3 input = combat->GetInputDirectionRelativeToCam(nullptr, nullptr, nullptr, 0.0f, 0.0f);
    CombatTargetHelper::GetEnemyArray(mEnemies, input, kEnemyListFlag, kVisibleOnly, mCombatHelper.mfWebRushRadius,
                                      kNoGameObjHandle, kfMinRange);
    if (mEnemies.IsEmpty())
        return false;
    FindAllValidWebRush();
    if (mMoves.IsEmpty() || mTargets.IsEmpty() || !IsUsable(0) ||
        !combat->CheckClearanceToTarget(mTargets[0].mhTarget, false))
        return false;
    BUVector3 read;
    GLAPIGameObj::GetPos(mTargets[0].mhTarget, nullptr, nullptr, nullptr, nullptr, &read);
    BXVector3 d = BXVector3(read) - PlayerData::GetHeroPos().GetTranslation();
    d.SetLength(1.0f);
    FillGhost(ghost, 0, d);
    ghost.Register.LandType = kTapLandType;
    ghost.Land = kTapLand;
    return true;
}

void VantorCombatWebRush::HandleGhostSelected(WebRushGhost& ghost)
{
    const GameObjHandle player = PlayerData::smPlayerInfo.mhHero;
    const uint32_t index = ghost.Register.CombatSlot;
    // The slot refers to the lists of the latest search, which each new search clears and refills,
    // hence the check against both counts.
    if (index < mMoves.GetCount() && index < mTargets.GetCount()) {
        mNextMove.mMove = mMoves[index];
        mNextMove.mTarget = mTargets[index];
        mNextMove.mbInCombat = PlayerData::smPlayerInfo.mbCombatStarted;
        if (player != kNoGameObjHandle && gpAPILogic != nullptr)
            gpAPILogic->SendMessage(player, nullptr, VantorCombat::kMsgSetNextMove, &mNextMove);
    }
    uint32_t cost = kDefaultCost;
    // The block must reach at least byte 28 to hold the four-byte cost at offset 24; a missing or
    // shorter block leaves the cost at 15.
    if (mpCostBlock != nullptr && mpCostBlock->Covers(kCostOffset, sizeof(cost)))
        cost = mpCostBlock->ReadField<uint32_t>(kCostOffset, kDefaultCost);
    if (player != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(player, nullptr, VantorCombat::kMsgLowerStreak, &cost);
    const uint32_t node = mNextMove.mMove.muiCombatNode;
    Vantor* hero = GetVantor();
    if (ArrayUtil::IsOneOf(node, kMultiLeapNodes) && hero != nullptr)
        hero->GetCombat().NotifyMultiLeapInitiated();
    if (ArrayUtil::IsOneOf(node, kLeapNodes)) {
        if (hero != nullptr)
            hero->GetWebRush().SetWantedLandDistance(kfLeapLandDistance);
        // The landing type is written into the ghost that came with the message: 8 for a leap
        // node, 10 for any other.
        ghost.Register.LandType = kLeapLandType;
    } else {
        ghost.Register.LandType = kDefaultSelectedLandType;
    }
}

void VantorCombatWebRush::PostUnreachable(const WebRushUnreachableTargetsData& unreachable) const
{
    // The struct goes out with its full size even when its count is zero.
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, VantorWebRushSelector::kMsgUnreachable, &unreachable,
                                sizeof(unreachable), ENGINE_STATE_CURRENT_PHASE);
}
