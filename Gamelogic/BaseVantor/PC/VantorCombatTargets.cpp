// The combat module's targets: candidates weighed against the stick, the
// main, secondary and dodge targets, the combat record the enemy fills,
// the enemy's synchronised part of a move; and the hero's orientation
// toward the target.
#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseVantor/Helper/CombatMoveArgs.h"
#include "Gamelogic/BaseVantor/Helper/CombatRecordView.h"
#include "Gamelogic/BaseVantor/Helper/CombatTargetHelper.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/Common/Util/GOUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The web/aim combat input and the mask combat inputs are read with.
constexpr uint32_t kInputWeb = 81;
constexpr uint32_t kCombatInputMask = 128;
// Squared stick length up to which the stick counts as idle.
constexpr float kfStickIdleSq = 0.1f;
// Candidates farther than this are not taken.
constexpr float kfMaxTargetDistance = 8.0f;
// A candidate behind the hero beyond this and weighing below 0 is not taken.
constexpr float kfBehindDistance = 4.0f;
// Hero state flag bit 8: the hero aims.
constexpr uint32_t kHeroStateAiming = 1u << 8;
// Hero state flag bit 0: the environment of the target matters.
constexpr uint32_t kHeroStateOnGround = 1u << 0;
// Nodes that keep the main target and swap the two-target assignment.
constexpr uint32_t kNodeKeepsTarget = 484;
constexpr uint32_t kNodesSwapped[] = {461, 466};
// Nodes without a synchronised part, without collision disabling and
// without a sync request.
constexpr uint32_t kNodeAbortSecondary = 483;
constexpr uint32_t kNodeKeepsCollision = 445;
constexpr uint32_t kNodeNoRequest = 480;
// Below this squared length a direction to the target is taken as none.
constexpr float kfNoDirectionSq = 1e-6f;
// Look-at durations below this turn the hero at once.
constexpr float kfNoLookAtDuration = 1e-6f;

BXVector3 Horizontal(BXVector3 v)
{
    v.y = 0.0f;
    return v;
}

// A vector shorter than about 0.001 has no usable direction, so the fallback is returned instead
// of dividing by a length near zero. Callers here pass the hero's forward axis, which covers a
// target standing on or straight above the hero.
BXVector3 Normalized(const BXVector3& v, const BXVector3& fallback)
{
    const float lengthSq = v.SquaredLength();
    return lengthSq > kfNoDirectionSq ? v / std::sqrt(lengthSq) : fallback;
}

// This is the cross product of up and d, so it matches the right row for a forward of d: (0, 0, 1)
// gives (1, 0, 0). A flat d keeps its length.
BXVector3 Side(const BXVector3& d)
{
    return BXVector3(d.z, 0.0f, -d.x);
}

BXVector3 HeroPosition()
{
    return PlayerData::smHeroPos.GetTranslation();
}

BXVector3 HeroForward()
{
    return PlayerData::smHeroPos.GetRow(BXMatrix3::kAtRow);
}

} // namespace

BXVector3 VantorCombat::GetObjPos(GameObjHandle object)
{
    BUVector3 position;
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
    return position;
}

void VantorCombat::GetObjMatrix(GameObjHandle object, BXMatrix4& out)
{
    out = GOUtil::GetWorldMatrix(object);
}

// The first slot can hold kNoGameObjHandle even when the list is not empty, because
// GetCombatTargets clears it if no candidate is acceptable.
GameObjHandle VantorCombat::FirstCandidate() const
{
    return mCandidates.IsEmpty() ? kNoGameObjHandle : mCandidates[0].mhEnemy;
}

// Gathers the candidates along a direction and leaves the chosen one in slot 0, where
// FirstCandidate finds it. The main and third target records are reset first, so data from an
// earlier target does not survive an empty result.
void VantorCombat::GetCombatTargets()
{
    mMainTargetData.Reset();
    mThirdData.Reset();
    // The limit is on the squared length, so a stick pushed less than about 0.32 counts as idle.
    const bool stickIdle = mOrientationInput.SquaredLength() <= kfStickIdleSq;
    const bool webInput = gpAPIInput != nullptr && gpAPIInput->GetInput(kInputWeb, kCombatInputMask) != 0.0f;
    const uint32_t state = GetCurrentState(0);
    BXVector3 direction = mOrientationInput;
    const Vantor* hero = GetVantor();
    const bool aerial = hero != nullptr && hero->GetCurrentMainModuleType() == Vantor::VNMODULE_AERIALFALL;
    // The camera's forward axis replaces the stick during an aerial fall whatever the stick does;
    // otherwise it does so just for web input with an idle stick, in no state or in the web grab.
    if (aerial || (webInput && (state == kNoState || state == VNCOMBAT_WEBGRAB) && stickIdle)) {
        BUVector3 at;
        GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, nullptr, nullptr, &at, nullptr);
        direction = at;
    }
    // Refreshes mWantedDirection for the orientation code; the search direction was copied above
    // and is not affected by it.
    GetOrientationInput(false);
    CombatTargetHelper::GetEnemyArray(mCandidates, direction, webInput ? 1 : 0, false, 0.0f, kNoGameObjHandle, 0.0f);
    if (mCandidates.IsEmpty())
        return;
    mCombatHelper.mbLastEnemy = CheckEnemiesAlive(1) ? 1 : 0;
    if (!EvaluateTargettingType(0, stickIdle))
        mCandidates[0].mhEnemy = kNoGameObjHandle;
}

// Takes the first acceptable candidate in list order, not the best of them, so the order
// GetEnemyArray delivers decides between several. Returns false and leaves the list unchanged when
// none fits.
bool VantorCombat::EvaluateTargettingType(uint32_t type, bool stickIdle)
{
    BXMatrix4 hero = PlayerData::smHeroPos;
    const float maxSq = kfMaxTargetDistance * kfMaxTargetDistance;
    const float behindSq = kfBehindDistance * kfBehindDistance;
    for (uint32_t i = 0; i < mCandidates.GetCount(); ++i) {
        // A copy is needed, since the shift below overwrites slot i before the candidate is put in
        // front. Accepting C in A, B, C gives C, A, B.
        const CombatTargettingData candidate = mCandidates[i];
        // The distance includes height, so an enemy far above the hero can be out of range
        // although it is close on the ground.
        const float distanceSq = (GetObjPos(candidate.mhEnemy) - hero.GetTranslation()).SquaredLength();
        if (distanceSq > maxSq)
            continue;
        BXMatrix4 enemy;
        GetObjMatrix(candidate.mhEnemy, enemy);
        const uint32_t position = mCombatHelper.RetrieveEnemyPosition(hero, enemy, true);
        bool acceptable;
        // Type 0 refuses a candidate on three conditions together: behind the hero, more than 4
        // away and with a negative weight. At 5 behind with a weight of -0.2 it is refused, at 3
        // it is accepted. Other types want an enemy in front while the stick is idle, and enough
        // weight along the stick otherwise.
        if (type == 0)
            acceptable =
                !(position == CombatHelper::kEnemyBehind && distanceSq > behindSq && candidate.mfWeight < 0.0f);
        else if (stickIdle)
            acceptable = position == CombatHelper::kEnemyFront;
        else
            acceptable = candidate.mfWeight >= kfSecondaryWeight;
        if (!acceptable)
            continue;
        // The accepted one moves to the front, the others keeping their order.
        for (uint32_t j = i; j > 0; --j)
            mCandidates[j] = mCandidates[j - 1];
        mCandidates[0] = candidate;
        return true;
    }
    return false;
}

// Expects GetCombatTargets to have run, since it works on the first candidate and on the record
// reset there. A first candidate that is no enemy leaves that record unfilled apart from the
// hero's flags.
void VantorCombat::FillCombatData()
{
    const GameObjHandle first = FirstCandidate();
    // The flag is raised here but not lowered, so a change of target stays noted until other code
    // clears it.
    if (mCandidates.IsEmpty() || first != mhPreviousTarget)
        mCombatHelper.mbNewTarget = 1;
    const uint32_t flags = PlayerData::smuiHeroStateFlags;
    const bool webDown = gpAPIInput != nullptr && gpAPIInput->IsInputDown(kInputWeb, kCombatInputMask);
    const bool aims = (flags & kHeroStateAiming) != 0 || webDown;
    if (IsEnemy(first))
        RetrieveEnemyData(first, mMainTargetData, aims, flags);
    // RetrieveEnemyData resets the record and lets the enemy write into it, so the hero's flags
    // have to go in afterwards.
    mMainTargetData.muiHeroStateFlags = flags;
    // Zeroed first, so that without a living target, or without an answer, no state of an earlier
    // enemy remains.
    muiEnemyReportedState = 0;
    if (IsAlive(mMainTargetData.mhTarget) && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mMainTargetData.mhTarget, nullptr, kMsgGetReportedState, &muiEnemyReportedState);
}

void VantorCombat::RetrieveEnemyData(GameObjHandle enemy, CombatHelperData& data, bool aims, uint32_t heroStateFlags)
{
    data.Reset();
    data.mhTarget = enemy;
    // The enemy writes its own part straight into the record through the pointer. The positions
    // are computed after this call and therefore replace whatever the enemy put in those two
    // fields.
    if (IsAlive(enemy) && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(enemy, nullptr, kMsgFillCombatData, &data);
    const BXMatrix4 hero = PlayerData::smHeroPos;
    BXMatrix4 enemyMatrix;
    GetObjMatrix(enemy, enemyMatrix);
    data.muiEnemyPosition = mCombatHelper.RetrieveEnemyPosition(hero, enemyMatrix, aims);
    data.muiHeroPositionBits = mCombatHelper.RetrieveHeroPosition(hero, enemyMatrix, heroStateFlags);
    if (data.mbEnvironmentCheck != 0 && (heroStateFlags & kHeroStateOnGround) != 0)
        mMainTargetData.mucEnvironment = DetectValidEnvironnementData(enemy, enemyMatrix, hero, false);
    else
        mMainTargetData.mucEnvironment = CombatHelperData::kNoEnvironment;
}

// Chooses the main target by the kind of state being entered. States below
// VNCOMBAT_MOVECOMBATLOCATION that are not listed keep the present target, while those from it on
// drop it, so the order of the state enumeration matters.
void VantorCombat::InitCombatTarget(uint32_t state)
{
    switch (state) {
    case VNCOMBAT_STANDALONEATTACK:
    case VNCOMBAT_SINGLETARGETATTACK:
    case VNCOMBAT_SIGNATUREMOVEHIT:
    case VNCOMBAT_WEBGRAB:
    case VNCOMBAT_JUMP:
        if (mCurrentMove.muiCombatNode != kNodeKeepsTarget)
            mhMainTarget = FirstCandidate();
        break;
    case VNCOMBAT_DODGEATTACK:
    case VNCOMBAT_DODGEATTACKSTILL:
        mhMainTarget = mDodgeTargetData.mhTarget;
        break;
    case VNCOMBAT_DODGEMINIBOSS:
        // GetDodgeMiniBoss returns kNoGameObjHandle at present, so this state starts without a
        // main target.
        mhMainTarget = GetDodgeMiniBoss();
        break;
    case VNCOMBAT_DODGEATTACKWHIFF:
    case VNCOMBAT_DODGEROLL:
        mhMainTarget = kNoGameObjHandle;
        break;
    default:
        if (state >= VNCOMBAT_MOVECOMBATLOCATION)
            mhMainTarget = kNoGameObjHandle;
        break;
    }
    // The secondary target comes from the partner in the main record whatever main target was
    // chosen above, including none.
    mhSecondaryTarget = mMainTargetData.mhPartner;
}

// Orders two enemies by which side of the line from the hero to their midpoint they stand on. With
// the hero at the origin, a at (1, 0, 2) and b at (-1, 0, 2), the side axis is (1, 0, 0), the
// values are about 0.45 and -0.45, and a becomes the main target. A tie also goes to a; nodes 461
// and 466 reverse the result.
void VantorCombat::AssignMainAndSecondaryTargets(GameObjHandle a, GameObjHandle b)
{
    const BXVector3 hero = HeroPosition();
    const BXVector3 posA = GetObjPos(a);
    const BXVector3 posB = GetObjPos(b);
    mTargetsMidpoint = (posA + posB) * 0.5f;
    const BXVector3 forward = HeroForward();
    const BXVector3 m = Normalized(Horizontal(mTargetsMidpoint - hero), forward);
    const BXVector3 s = Side(m);
    // The product of two vectors is their dot product. Both directions are unit length, so the
    // angle off the midpoint line counts and not the distance.
    const float alongA = Normalized(Horizontal(posA - hero), forward) * s;
    const float alongB = Normalized(Horizontal(posB - hero), forward) * s;
    GameObjHandle main = alongA >= alongB ? a : b;
    GameObjHandle second = main == a ? b : a;
    const uint32_t node = mCurrentMove.muiCombatNode;
    if (std::find(std::begin(kNodesSwapped), std::end(kNodesSwapped), node) != std::end(kNodesSwapped))
        std::swap(main, second);
    mhMainTarget = main;
    mhSecondaryTarget = second;
    // Recording main as the previous target as well keeps NotifyTargetSwitch from treating it as a
    // change. The record gets the same pair, because InitCombatTarget and SetupCombatSync read the
    // partner from there.
    mhPreviousTarget = main;
    mMainTargetData.mhTarget = main;
    mMainTargetData.mhPartner = second;
}

// Tells the previous target that the attack on it is off. This happens when a different target
// takes over, or unconditionally when combat is left with kNoCombatState; a next state without a
// target of its own sends nothing.
void VantorCombat::NotifyTargetSwitch(uint32_t nextState)
{
    const GameObjHandle next = IsInMask(kVNCombatDodgeStates, nextState) ? mDodgeTargetData.mhTarget : mhMainTarget;
    if (nextState != kNoCombatState && (next == kNoGameObjHandle || next == mhPreviousTarget))
        return;
    if (IsAlive(mhPreviousTarget) && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhPreviousTarget, nullptr, kMsgCurrentAttackAborted, nullptr);
}

// Brings the enemies into the hero's move; a null move stands for the current one. The node
// decides how far it goes: 483 does nothing, 445 leaves the collision flag alone and 480 sets that
// flag but sends no request.
void VantorCombat::SetupCombatSync(CombatHelperData& data, const CombatData* move)
{
    const CombatData& played = move != nullptr ? *move : mCurrentMove;
    const uint32_t node = played.muiCombatNode;
    if (node == kNodeAbortSecondary)
        return;
    CombatSyncRequest request{SYNC_MAIN, played.muiAttackType, node, data.mucEnvironment, played.mfPlaybackSpeed};
    // An excluded attack type tells the enemy so and holds it, and then neither collision nor the
    // sync point is touched. Thread moves skip this test.
    if (!kVNCombatWRThreadMoves.Has(node) && mCombatHelper.IsAttackTypeSyncExclude(data, played.muiAttackType)) {
        if (IsAlive(data.mhTarget) && gpAPILogic != nullptr)
            gpAPILogic->SendMessage(data.mhTarget, nullptr, kMsgSyncExcluded, nullptr);
        PostSimpleMessage(data.mhTarget, kMsgHoldEnemy, ENGINE_STATE_CURRENT_PHASE);
        return;
    }
    if (node != kNodeKeepsCollision)
        SetCombatDisableCollisionFlag(true);
    if (node == kNodeNoRequest || gpAPILogic == nullptr)
        return;
    if (IsAlive(data.mhTarget)) {
        gpAPILogic->SendMessage(data.mhTarget, nullptr, kMsgCombatSync, &request);
        // The engaged enemies meet the hero where the target stands, or
        // halfway between the two targets of a two-enemy move.
        mhSyncHandle = data.mhTarget;
        // The midpoint is the one stored by the last AssignMainAndSecondaryTargets, so a two-enemy
        // move needs that call first. The thread sections later place the hero and the enemies
        // around this point.
        mSyncPoint = IsAlive(data.mhPartner) ? mTargetsMidpoint : GetObjPos(data.mhTarget);
    }
    // The partner is served even if the main target is no longer alive. It gets the same request
    // with just the role changed.
    if (IsAlive(data.mhPartner)) {
        request.muiRole = SYNC_SECOND;
        gpAPILogic->SendMessage(data.mhPartner, nullptr, kMsgCombatSync, &request);
    }
}

void VantorCombat::GetOrientationInput(bool force)
{
    const bool stickIdle = !force && mOrientationInput.SquaredLength() < kfStickIdleSq;
    // Steering with the stick while airborne also sets muiAskGround; an idle stick or a forced
    // call leaves it alone.
    if (!force && !stickIdle && (GetStateFlag() & kStateFlagAirborne) != 0)
        muiAskGround = kStateFlagInAir;
    // The stick vector is taken as it is, so the wanted direction need not have unit length.
    mWantedDirection = stickIdle || force ? HeroForward() : mOrientationInput;
}

// Builds an upright frame with its forward row toward the main target. Height is flattened out, so
// the frame does not tilt toward a target on higher ground.
void VantorCombat::GetTargetOriFromHero(BXMatrix3& out) const
{
    const BXVector3 forward = Normalized(Horizontal(GetObjPos(mhMainTarget) - HeroPosition()), HeroForward());
    out.SetRow(BXMatrix3::kRightRow, Side(forward));
    out.SetRow(BXMatrix3::kUpRow, BXVector3(0.0f, 1.0f, 0.0f));
    out.SetRow(BXMatrix3::kAtRow, forward);
}

// The move starts where the hero stands, turned by the move record's
// orientation mode against the main target; without a move or with an
// unknown mode the forward axis given stays (the hero's own before any pose).
void VantorCombat::ComputeWantedOri(BXVector3& position, BXMatrix3& orientation)
{
    position = HeroPosition();
    const BXVector3 d = Normalized(Horizontal(GetObjPos(mhMainTarget) - position), HeroForward());
    const BXVector3 side = Side(d);
    BXVector3 forward = orientation.GetRow(BXMatrix3::kAtRow);
    // A forward row of zero length means no pose was given yet, and the hero's own axis takes its
    // place.
    if (forward.SquaredLength() <= kfNoDirectionSq)
        forward = HeroForward();
    if (mCurrentMove.mpMove != nullptr) {
        // MOVEORI_COUNT is the fallback for a record without this word and lands in the default
        // case, which keeps the forward axis. With the target along (0, 0, 1), MOVEORI_SIDE faces
        // (1, 0, 0) and MOVEORI_NEGATEDSIDE faces (-1, 0, 0).
        switch (CombatRecordView::OfBlock(mCurrentMove.mpMove).Word(kMoveOrientationMode, MOVEORI_COUNT)) {
        case MOVEORI_TARGET:
        case MOVEORI_TARGETTOO:
            forward = d;
            break;
        case MOVEORI_NEGATEDSIDE:
            forward = -side;
            break;
        case MOVEORI_SIDE:
            forward = side;
            break;
        case MOVEORI_AWAY:
            forward = -d;
            break;
        default:
            break;
        }
    }
    const BXVector3 up(0.0f, 1.0f, 0.0f);
    orientation.SetRow(BXMatrix3::kRightRow, up ^ forward);
    orientation.SetRow(BXMatrix3::kUpRow, up);
    orientation.SetRow(BXMatrix3::kAtRow, forward);
}

// The direction is measured now, but the relative position is the one RetrieveEnemyData stored, so
// the main record has to be filled beforehand.
void VantorCombat::CorrectOrientation(BXVector3& vector) const
{
    const BXVector3 d = Normalized(Horizontal(GetObjPos(mhMainTarget) - HeroPosition()), HeroForward());
    CorrectOrientationUsingPosition(vector, d, Side(d), mMainTargetData.muiEnemyPosition);
}

// Gives the facing that puts the target at the stated position relative to the hero. With d as (0,
// 0, 1) and s as (1, 0, 0), the positive side yields (-1, 0, 0), whose right axis then points
// along d. An unknown position leaves the vector unchanged.
void VantorCombat::CorrectOrientationUsingPosition(BXVector3& vector, const BXVector3& d, const BXVector3& s,
                                                   uint32_t position)
{
    switch (position) {
    case CombatHelper::kEnemyFront:
        vector = d;
        break;
    case CombatHelper::kEnemySidePositive:
        vector = -s;
        break;
    case CombatHelper::kEnemySideNegative:
        vector = s;
        break;
    case CombatHelper::kEnemyBehind:
        vector = -d;
        break;
    default:
        break;
    }
}

// The result is neither flattened nor normalised; SetThreadPose does both for its callers. A given
// target position takes the place of the handle.
BXVector3 VantorCombat::GetAtToTarget(GameObjHandle target, const BXVector3* targetPosition,
                                      const BXVector3* fromPosition)
{
    const BXVector3 to = targetPosition != nullptr ? *targetPosition : GetObjPos(target);
    const BXVector3 from = fromPosition != nullptr ? *fromPosition : HeroPosition();
    return to - from;
}

// Sets up the turn that UpdateLookAt plays. Without a target, mWantedDirection keeps its earlier
// value and the angle is measured to that. The stick input is cleared on the way.
float VantorCombat::ComputeLookAtAngle(GameObjHandle target)
{
    mOrientationInput = BXVector3(0.0f, 0.0f, 0.0f);
    mStartForward = HeroForward();
    if (target != kNoGameObjHandle) {
        mWantedDirection = Normalized(Horizontal(GetObjPos(target) - HeroPosition()), mStartForward);
        mLookAtDirection = mWantedDirection;
    }
    mfLookAtAngle = -MathUtil::GetHorizontalAngle(mStartForward, mWantedDirection);
    return mfLookAtAngle;
}

void VantorCombat::InitLookAtData(ResourceHandle cue, GameObjHandle target)
{
    ComputeLookAtAngle(target);
    // Cleared first so that a cue without animations does not inherit the duration of the previous
    // look-at.
    mfLookAtDuration = 0.0f;
    ResourceHandle first = kNoResourceHandle;
    if (gpAPIAnimation != nullptr && cue != kNoResourceHandle &&
        gpAPIAnimation->AnimCueResourceGetAnims(cue, 1, &first) > 0 && first != kNoResourceHandle)
        mfLookAtDuration = gpAPIAnimation->AnimationGetDuration(first);
}

// A cue without animations has no duration: the hero then turns at once
// instead of dividing by zero.
void VantorCombat::UpdateLookAt(float, bool useHeroPosition)
{
    if (mfLookAtAngle == 0.0f)
        return;
    BXVector3 forward = HeroForward();
    if (useHeroPosition) {
        CorrectOrientation(forward);
    } else {
        float progress = 1.0f;
        if (mfLookAtDuration > kfNoLookAtDuration && gpAPIAnimation != nullptr) {
            AnimCueGetParams cue;
            cue.muiTree = SectionTree().GetTree();
            cue.muiNameCRC = kCombatSectionCue;
            const bool inTransition =
                gpAPIAnimation->AnimCueGetStatus(kSelf, nullptr, cue) == AnimTreeHelper::kCueStatusInTransition;
            // While the cue is still blending in, its time has to be asked for through the
            // separate transition call.
            const float time = inTransition ? gpAPIAnimation->AnimCueInTransitionGetTime(kSelf, nullptr, cue)
                                            : gpAPIAnimation->AnimCueGetTime(kSelf, nullptr, cue);
            // The clamp holds the turn at its end once the animation runs past the duration: 0.3
            // of 0.6 gives half the angle, 0.9 the whole.
            progress = std::clamp(time / mfLookAtDuration, 0.0f, 1.0f);
        }
        const float angle = mfLookAtAngle * progress;
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        // The turn starts from the stored forward axis and not from the current one, so repeated
        // updates do not add up. From (0, 0, 1), an angle of a quarter turn at progress 0.5 gives
        // about (-0.71, 0, 0.71).
        forward = BXVector3(mStartForward.x * c - mStartForward.z * s, 0.0f, mStartForward.x * s + mStartForward.z * c);
    }
    const BUVector3 up(0.0f, 1.0f, 0.0f);
    const BUVector3 at = forward;
    GLAPIGameObj::SafeSetPos(kSelf, nullptr, &up, &at, nullptr);
}

// The target of the hero's current web shot (-1 when it aims at nothing).
GameObjHandle VantorCombat::GetWebShotTarget() const
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return kNoGameObjHandle;
    const VantorWebShot& shot = hero->GetWebShot();
    return shot.GetTarget(0);
}
