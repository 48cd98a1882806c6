/*
 * Tracks the hero's combat inputs, loads the move lists and answers the questions about input,
 * streak and position that moves are tested against. The set-up methods look lists up by hash and
 * gather the input flags their moves ask for into one mask. CheckCombatInput then refreshes the
 * input words, hold times and tap counts once per frame and compares them with that mask.
 * CheckInputRequirements reads the same state for a single move, so it depends on CheckCombatInput
 * having run in that frame. Remembered inputs stay until ClearMnemonics empties them.
 */
#include "Gamelogic/BaseVantor/Helper/CombatHelper.h"

#include <cmath>

#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/BaseVantor/Helper/CombatMoveArgs.h"
#include "Gamelogic/BaseVantor/Helper/CombatNodeSets.h"
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"

namespace {

using Move = ParamDescBlocks::CombatMoveArgs;

// Logic input of each combat input (index 0: none), read with this mask.
constexpr uint32_t kauiInputIds[CombatHelper::kInputCount] = {0, 79, 80, 81, 53};
constexpr uint32_t kInputMask = 128;
// An analogue value above this counts as held.
constexpr float kfHeldValue = 0.1f;
// Press and release within this time make a tap.
constexpr float kfTapTime = 0.3f;
constexpr uint8_t kMaxTaps = 255;

// Combat parameters.
constexpr uint32_t kParamsBoxEdge = 36;
constexpr uint32_t kParamsThresholds = 60;
constexpr uint32_t kThresholdCount = 4;

// Combat upgrades 9, 10 and 11 raise the upgrade level to 1, 2 and 3.
constexpr uint32_t kFirstLevelUpgrade = 9;
constexpr uint32_t kUpgradeLevels = 3;

// Attack types that have a per-type list; 27 names the web-attack list and
// 13 the jump list too.
constexpr uint32_t kListedTypes = 0xC7FFEFFAu;
constexpr uint32_t kWebAttackType = 27;
constexpr uint32_t kJumpType = 13;

// Blocks of a target: the array of attack types at offset 12.
constexpr uint32_t kTargetBlockArray = 12;
constexpr uint32_t kAllTypes = 0;

} // namespace

CombatHelper::CombatHelper() = default;

CombatHelper::~CombatHelper()
{
    mAvailable.Clear();
    mForcedBlocked.Clear();
}

// Parameter blocks.

CombatHelper::ListLink CombatHelper::FindList(uint32_t hash)
{
    // The result is the address of the block's data pointer, not its value. ReadList follows it
    // anew on each use, so it sees whatever data the block holds at that time, and the block
    // object must outlive the link.
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, hash);
    if (resource == kNoResourceHandle)
        return nullptr;
    GLParamBlock* block = gpAPIResource->GetParamBlock(resource, 0);
    return block != nullptr ? &block->mpData : nullptr;
}

const BaseArgs* CombatHelper::FindBlock(uint32_t hash)
{
    // 0 and 0xFFFFFFFF both stand for no name. Unlike FindList, this returns the data pointer as
    // it is now, so it has to be fetched again if the block's data moves.
    if (hash == 0 || hash == 0xFFFFFFFFu)
        return nullptr;
    ListLink link = FindList(hash);
    return link != nullptr ? *link : nullptr;
}

// A list is taken only when its records are at least a move long and all
// lie inside the block.
CombatHelper::MoveList CombatHelper::ReadList(ListLink link)
{
    MoveList list;
    const BaseArgs* block = link != nullptr ? *link : nullptr;
    if (block == nullptr)
        return list;
    const auto* array = reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(
        reinterpret_cast<const uint8_t*>(block) + ParamDescBlocks::CombatHelperListArgs::kMoves);
    if (!block->Covers(ParamDescBlocks::CombatHelperListArgs::kMoves, sizeof(*array)))
        return list;
    const uint32_t count = array->GetCount(*block);
    if (count == 0)
        return list;
    const BaseArgs* first = array->Get(0);
    // The first word of a record is its size. The first record's size serves as the step for the
    // whole list, so all records of a list must be equally long.
    const uint32_t stride = first->ReadField<uint32_t>(0, 0);
    if (stride < Move::kSize)
        return list;
    list.mpBlock = block;
    list.mpFirst = reinterpret_cast<const uint8_t*>(first);
    list.muiStride = stride;
    list.muiCount = count;
    return list;
}

// A move is usable only with a node inside the node sets and inputs that
// index the input tables.
bool CombatHelper::IsMoveValid(const CombatRecordView& move)
{
    // A missing node word reads as 547, which is just past the last node and is refused like any
    // other bad node.
    if (!move.Has(0, Move::kSize) || move.Word(Move::kNode, kNodeCount) >= kNodeCount)
        return false;
    const CombatRecordView input = move.Link(Move::kInputRequirement);
    if (!input.IsValid())
        return true;
    return input.Word(Move::kFirstInput, 0) < kInputCount && input.Word(Move::kSecondInput, 0) < kInputCount;
}

// A move record handed over by a target, bounded by its own size.
CombatRecordView CombatHelper::ViewOf(const ParamDescBlocks::CombatMoveArgs* move)
{
    return move != nullptr ? CombatRecordView::OfBlock(move) : CombatRecordView();
}

uint32_t CombatHelper::CurrentFrame()
{
    return gpAPIEngine->GetFrameCount();
}

void CombatHelper::InitCombatParams()
{
    mpCombatParams = FindBlock(kCombatParamsName);
}

void CombatHelper::SetCombatDataBlockCRC(const unsigned int* hashes)
{
    // hashes must have 32 entries. The clear bits of the mask leave types 0, 2, 12, 27, 28 and 29
    // without a list here; type 27 gets its own link below, and type 13 gets both.
    for (uint32_t type = 0; type < kAttackTypeCount; ++type)
        mapLists[type] = (kListedTypes >> type) & 1u ? FindList(hashes[type]) : nullptr;
    mpWebAttackList = FindList(hashes[kWebAttackType]);
    mpJumpList = FindList(hashes[kJumpType]);
    // The mask is rebuilt from zero, so SetWebRushCombatDataBlockCRC has to run after this for the
    // web-rush inputs to be part of it.
    muiRelevantInputMask = 0;
    for (ListLink list : mapLists)
        InitAvailableCombatList(list);
    InitAvailableCombatList(mpWebAttackList);
    InitAvailableCombatList(mpJumpList);
    InitCombatParams();
}

void CombatHelper::EnableWebAttackGrab(bool on)
{
    // The new list's flags are added to the mask; those already there stay.
    mpWebAttackList = FindList(on ? kWebAttackGrabListName : kWebAttackListName);
    InitAvailableCombatList(mpWebAttackList);
    InitCombatParams();
}

void CombatHelper::SetWebRushCombatDataBlockCRC(unsigned int hash)
{
    mpWebRushList = FindList(hash);
    InitAvailableCombatList(mpWebRushList);
    InitCombatParams();
    SetWebRushMaxRadius();
}

void CombatHelper::SetWebRushMaxRadius()
{
    // The radius is worked out only while it is 0. A value set earlier, by a list or by the owner,
    // is kept until someone sets it back to 0.
    if (mfWebRushRadius != 0.0f)
        return;
    const MoveList list = ReadList(mpWebRushList);
    for (uint32_t i = 0; i < list.muiCount; ++i) {
        const CombatRecordView distance = list.Get(i).Link(Move::kEnemyRequirement).Link(Move::kDistance);
        if (distance.IsValid())
            mfWebRushRadius = std::fmax(mfWebRushRadius, distance.Float(Move::kMaxDistance, 0.0f));
    }
}

// The flags every loaded move asks of the inputs: only those inputs wake
// the chooser.
void CombatHelper::InitAvailableCombatList(ListLink link)
{
    const MoveList list = ReadList(link);
    for (uint32_t i = 0; i < list.muiCount; ++i) {
        const CombatRecordView move = list.Get(i);
        if (!IsMoveValid(move) || CombatNodeSets::IsInvalidArrayValue(move.Word(Move::kNode, kNodeCount)))
            continue;
        const CombatRecordView input = move.Link(Move::kInputRequirement);
        if (!input.IsValid())
            continue;
        // kStateAny and kStateNone give no flag, so a move asking for them adds nothing to the
        // mask.
        const uint32_t flag = ToFlags(input.Word(Move::kInputState, kStateNone));
        const uint32_t first = input.Word(Move::kFirstInput, kInputNone);
        const uint32_t second = input.Word(Move::kSecondInput, kInputNone);
        // Held (2) on input 3 becomes 2 << 9 = 0x400. A first input of 0 lands in bits 0 to 2,
        // which UpdateCombatInputState never sets.
        muiRelevantInputMask |= flag << (kBitsPerInput * first);
        if (second != kInputNone)
            muiRelevantInputMask |= flag << (kBitsPerInput * second);
    }
}

void CombatHelper::ForceBlockedAttack(GameObjHandle attacker)
{
    // Keeping duplicates out lets ClearForceBlockedAttack remove an attacker by erasing one entry.
    // When the list is full, a new attacker is dropped.
    if (attacker == kNoGameObjHandle || IsForcedBlocked(attacker) || mForcedBlocked.IsFull())
        return;
    mForcedBlocked.PushBack(attacker);
}

void CombatHelper::ClearForceBlockedAttack(GameObjHandle attacker)
{
    // The null handle means everyone.
    if (attacker == kNoGameObjHandle) {
        mForcedBlocked.Clear();
        return;
    }
    mForcedBlocked.EraseFirstUnordered(attacker);
}

bool CombatHelper::IsForcedBlocked(GameObjHandle target) const
{
    for (GameObjHandle handle : mForcedBlocked)
        if (handle == target)
            return true;
    return false;
}

void CombatHelper::ClearMnemonics()
{
    muiInputState = 0;
    muiRememberedInputState = 0;
    // All bits set lets any input remembered from now on pass the since-failure test in
    // CheckCombatInput. Hold times are left alone; ResetInputDurations clears those.
    muiInputStateSinceFailure = 0xFFFFFFFFu;
    for (uint8_t& taps : maucTaps)
        taps = 0;
}

void CombatHelper::ResetInputDurations()
{
    for (uint32_t i = 0; i < kInputCount; ++i) {
        mafHoldTime[i] = 0.0f;
        mafReleaseTime[i] = 0.0f;
    }
}

void CombatHelper::ClearUsedMoves()
{
    for (CombatHelperMoveTrackingData& tracking : maTracking)
        tracking.mbUsed = 0;
}

// Input.

void CombatHelper::UpdateCombatInputState()
{
    for (uint32_t input = kInputAttack; input < kInputCount; ++input) {
        const uint32_t shift = kBitsPerInput * input;
        // Held and released are accepted only after a press or hold in the last update. A button
        // already down when ClearMnemonics runs therefore counts for nothing until it is pressed
        // again. The released flag is left out, so a release lasts one update.
        const uint32_t previous = (muiInputState >> shift) & (kFlagPressed | kFlagHeld);
        muiInputState &= ~((kFlagPressed | kFlagHeld | kFlagReleased) << shift);
        const uint32_t id = kauiInputIds[input];
        uint32_t flag = 0;
        if (gpAPIInput->IsInputDown(id, kInputMask))
            flag = kFlagPressed;
        else if (previous != 0 && gpAPIInput->IsInputUp(id, kInputMask))
            flag = kFlagReleased;
        else if (previous != 0 && gpAPIInput->GetInput(id, kInputMask) > kfHeldValue)
            flag = kFlagHeld;
        if (flag == 0)
            continue;
        // The first word shows this update only; the other two keep gathering bits, so a short
        // press can still be used some frames later.
        muiInputState |= flag << shift;
        muiRememberedInputState |= flag << shift;
        muiInputStateSinceFailure |= flag << shift;
    }
}

void CombatHelper::UpdateCombatInputChargeup()
{
    const float dt = gpAPIEngine->GetDeltaTime(DELTA_CLAMPED);
    for (uint32_t input = kInputAttack; input < kInputCount; ++input) {
        const uint32_t id = kauiInputIds[input];
        const bool up = gpAPIInput->IsInputUp(id, kInputMask);
        // The hold time restarts at a press and survives the release, so a move triggered by
        // releasing can still check how long the button was down.
        if (gpAPIInput->IsInputDown(id, kInputMask))
            mafHoldTime[input] = 0.0f;
        else if (gpAPIInput->GetInput(id, kInputMask) > kfHeldValue)
            mafHoldTime[input] += dt;
        else if (up)
            mafReleaseTime[input] = 0.0f;
        else
            mafReleaseTime[input] += dt;
        // On the release frame the release time is normally 0, so the sum is the hold alone: 0.1 s
        // counts as a tap. During the next press the sum is the gap plus the new hold, so a gap of
        // 0.1 s and a hold of 0.15 s keep the count, while more than 0.3 s together clears it.
        const float sum = mafHoldTime[input] + mafReleaseTime[input];
        if (up && sum <= kfTapTime) {
            // Stopping at 255 keeps the byte from wrapping to 0.
            if (maucTaps[input] < kMaxTaps)
                ++maucTaps[input];
        } else if (maucTaps[input] != 0 && sum > kfTapTime) {
            maucTaps[input] = 0;
        }
    }
}

bool CombatHelper::CheckCombatInput()
{
    const uint32_t frame = CurrentFrame();
    // Several calls in one frame must not add the frame time twice or turn a fresh press into a
    // hold.
    if (frame != muiLastInputFrame) {
        muiLastInputFrame = frame;
        UpdateCombatInputState();
        UpdateCombatInputChargeup();
    }
    if ((muiRelevantInputMask & muiInputState) != 0)
        return true;
    // An older input counts only if it has also been seen since the last failure.
    return (muiRelevantInputMask & muiRememberedInputState & muiInputStateSinceFailure) != 0;
}

uint32_t CombatHelper::ToFlags(uint32_t state) const
{
    switch (state) {
    case kStatePressed:
        return kFlagPressed;
    case kStateHeld:
        return kFlagHeld;
    case kStateReleased:
    // A tap ends with a release, so both share one flag; the tap count tells them apart.
    case kStateTapped:
        return kFlagReleased;
    default:
        return 0;
    }
}

bool CombatHelper::CheckCurrentOrMnemonicInputState(uint32_t input, uint32_t state) const
{
    if (input == kInputNone || input >= kInputCount)
        return false;
    if (state == kStateAny)
        return true;
    // Two taps are the least that counts, so a move asking for one tap still needs two.
    if (state == kStateTapped)
        return maucTaps[input] >= 2;
    const uint32_t shift = kBitsPerInput * input;
    const uint32_t bits = (muiInputState >> shift) & (kFlagPressed | kFlagHeld | kFlagReleased);
    const uint32_t current = bits == kFlagPressed    ? kStatePressed
                             : bits == kFlagHeld     ? kStateHeld
                             : bits == kFlagReleased ? kStateReleased
                                                     : kStateNone;
    if (current == state)
        return true;
    // An earlier match is enough: a press remembered from some frames ago satisfies kStatePressed
    // even though the button is now held.
    const uint32_t flag = ToFlags(state) << shift;
    return (muiRememberedInputState & flag) == flag;
}

bool CombatHelper::IsHeld(uint32_t input) const
{
    return CheckCurrentOrMnemonicInputState(input, kStateHeld);
}

bool CombatHelper::CheckInputRequirements(const CombatRecordView& move) const
{
    const CombatRecordView input = move.Link(Move::kInputRequirement);
    if (!input.Has(0, Move::kTapCount + sizeof(int32_t)))
        return false;
    const uint32_t state = input.Word(Move::kInputState, kStateNone);
    const uint32_t a = input.Word(Move::kFirstInput, kInputNone);
    const uint32_t b = input.Word(Move::kSecondInput, kInputNone);
    if (a >= kInputCount || b >= kInputCount)
        return false;
    const bool hasB = b != kInputNone;
    if (!hasB) {
        if (!CheckCurrentOrMnemonicInputState(a, state))
            return false;
    } else {
        const bool aOk = CheckCurrentOrMnemonicInputState(a, state);
        const bool bOk = CheckCurrentOrMnemonicInputState(b, state);
        // One input must match the asked state while the other matches or is held. For a press of
        // attack and jump, holding attack and then pressing jump passes, so the two need not start
        // on the same frame.
        if (!((aOk && (bOk || IsHeld(b))) || (bOk && IsHeld(a))))
            return false;
    }
    const float minHold = input.Float(Move::kMinHold, 0.0f);
    // A limit of 0 means no limit, here and for the maximum below.
    if (minHold != 0.0f && (mafHoldTime[a] < minHold || (hasB && mafHoldTime[b] < minHold)))
        return false;
    const float maxHold = input.Float(Move::kMaxHold, 0.0f);
    if (maxHold != 0.0f) {
        // The maximum does not apply to a held input, which may go on for longer; it limits the
        // other states.
        if (state == kStateHeld)
            return true;
        if (mafHoldTime[a] > maxHold || (hasB && mafHoldTime[b] > maxHold))
            return false;
    }
    if (state != kStateTapped)
        return true;
    const int32_t taps = static_cast<int32_t>(input.Word(Move::kTapCount, 0));
    return maucTaps[a] >= taps && (!hasB || maucTaps[b] >= taps);
}

// Streak and positions.

uint32_t CombatHelper::GetCombatUpgradeLevel()
{
    // The highest level is tried first: level 3 asks for upgrade 9 + 3 - 1 = 11 and does not check
    // that 9 and 10 are unlocked.
    for (uint32_t level = kUpgradeLevels; level > 0; --level)
        if (UpgradeManager::IsUnlocked(UpgradeManager::UPGRADE_COMBAT, kFirstLevelUpgrade + level - 1))
            return level;
    return 0;
}

float CombatHelper::GetStreakThreshold() const
{
    if (mpCombatParams == nullptr)
        return skfDefaultStreakThreshold;
    const CombatRecordView params = CombatRecordView::OfBlock(mpCombatParams);
    const CombatRecordView thresholds = params.Link(kParamsThresholds);
    // All four thresholds, one for each level 0 to 3, must be present, so the index below stays
    // inside the record. Level 2 reads the integer at byte 8.
    if (!thresholds.Has(0, kThresholdCount * sizeof(int32_t)))
        return skfDefaultStreakThreshold;
    const uint32_t level = GetCombatUpgradeLevel();
    return static_cast<float>(static_cast<int32_t>(thresholds.Word(level * sizeof(int32_t), 0)));
}

float CombatHelper::GetBoxEdgeLength() const
{
    if (mpCombatParams == nullptr)
        return skfDefaultBoxEdgeLength;
    return mpCombatParams->ReadField<float>(kParamsBoxEdge, skfDefaultBoxEdgeLength);
}

bool CombatHelper::WillEnemyBlockAttackType(const CombatHelperData& record, uint32_t type) const
{
    if (record.mpBlockingList == nullptr)
        return false;
    return CombatRecordView::OfBlock(record.mpBlockingList).Array(kTargetBlockArray).Contains(type);
}

bool CombatHelper::IsAttackTypeSyncExclude(const CombatHelperData& record, uint32_t type) const
{
    const CombatSyncExclusions& exclusions = record.mSyncExclusions;
    if (exclusions.meKind == CombatSyncExclusions::kAll)
        return true;
    if (exclusions.meKind != CombatSyncExclusions::kList || exclusions.mpList == nullptr)
        return false;
    const CombatRecordView::WordArray types =
        CombatRecordView::OfBlock(exclusions.mpList).Array(exclusions.muiListOffset);
    // An entry of 0 excludes all types here; the blocking list above gives 0 no such meaning.
    return types.Contains(kAllTypes) || types.Contains(type);
}

uint32_t CombatHelper::RetrieveEnemyPosition(const BXMatrix4& hero, const BXMatrix4& enemy, bool frontBackOnly) const
{
    const BXVector3 d = enemy.GetTranslation() - hero.GetTranslation();
    // Row 2 of the hero's matrix serves as the forward axis and row 0 as the side axis. For an
    // enemy 1 ahead and 3 along the side axis, f = 1 and s = 3, so the answer is
    // kEnemySidePositive. Equal amounts count as front or behind, and f = 0 counts as front.
    const float f = d * hero.GetRow(2);
    const uint32_t frontBack = f < 0.0f ? kEnemyBehind : kEnemyFront;
    if (frontBackOnly)
        return frontBack;
    const float s = d * hero.GetRow(0);
    if (std::fabs(f) < std::fabs(s))
        return s < 0.0f ? kEnemySideNegative : kEnemySidePositive;
    return frontBack;
}

uint32_t CombatHelper::RetrieveHeroPosition(const BXMatrix4& hero, const BXMatrix4& enemy,
                                            unsigned int heroStateFlags) const
{
    static constexpr float kfHeightStep = 0.4f;
    static constexpr uint32_t kFlagAerial = 0x8;
    static constexpr uint32_t kFlagNoHeightCheck = 0x800;
    const BXVector3 d = enemy.GetTranslation() - hero.GetTranslation();
    // An enemy at least 0.4 higher gives this bit alone, with no front or behind bit, even for a
    // hero in the air.
    if (d.y >= kfHeightStep)
        return kEnemyAbove;
    uint32_t bits = 0;
    if ((heroStateFlags & kFlagAerial) == 0) {
        const float edge = GetBoxEdgeLength();
        // With an edge of 5, an enemy 2.5 below and 3 away sideways gives 6.25 + 9 = 15.25, within
        // 25, so it is far below. At 4.5 away the sum is 26.5, and it only counts as a height
        // difference, unless the state flags switch that check off.
        if (-d.y >= skfAboveHeight && d.SquaredLength() <= edge * edge)
            bits = kEnemyFarBelow;
        else if ((heroStateFlags & kFlagNoHeightCheck) == 0 && std::fabs(d.y) >= kfHeightStep)
            bits = kHeightsDiffer;
    }
    // d points from hero to enemy, so if it runs along the enemy's forward axis the enemy faces
    // away and the hero is behind. Together with far below, that returns 8 | 4 = 12.
    const float g = d * enemy.GetRow(2);
    return bits | (g >= 0.0f ? kHeroBehind : kHeroInFront);
}
