// The web grab: the hero pulls an enemy along a web line to his hand,
// holds it, and throws it at another enemy or where the player points;
// the swirl moves spin it round first. Each section of the move's
// animation is one phase, and the end of each starts the next.
#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseVantor/Helper/CombatTargetHelper.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The move's sections, one per phase of the grab.
constexpr uint32_t kGrabSection = 1;
constexpr uint32_t kPullSection = 2;
constexpr uint32_t kHoldSection = 3;
constexpr uint32_t kThrowSection = 4;
// The numbers are not the playing order: a swirl goes 1, 2, 3, 6, 4, while the other moves go 1,
// 2, 3, 4.
constexpr uint32_t kSwirlSection = 6;
constexpr uint32_t kSectionPlayFlags = 24;
constexpr uint8_t kTransitionNone = 0;
constexpr uint8_t kTransitionBlend = 2;
constexpr uint32_t kPlayAndMoveFlag = 3;
// Nodes that pull without moving the enemy and scale the hero instead.
constexpr uint32_t kSelfPullNodes[] = {433, 435};
// The candidates' list of the throw and of the swirl's release.
constexpr uint8_t kThrowCandidatesFlag = 2;
constexpr uint8_t kReleaseCandidatesFlag = 0;
// Below this pad magnitude the throw goes where the hero faces.
constexpr float kfPadAtRest = 0.1f;
// The weight a candidate needs to be the swirl's release target.
constexpr float kfReleaseWeight = 9.0f;
// A throw target that is not an enemy is aimed this high above its origin.
constexpr float kfNonEnemyAimHeight = 1.5f;
// The throw's two values: swirl moves, other throws.
constexpr float kfSwirlThrowSpeed = 20.0f;
constexpr float kfSwirlThrowLift = 5.0f;
constexpr float kfThrowSpeed = 30.0f;
constexpr float kfThrowLift = 2.0f;
// The grab bone is the first of the module's bones (a hand).
constexpr uint32_t kGrabBone = 0;
constexpr float kfLookAtBlendShare = 0.5f;
const BXVector3 kUp(0.0f, 1.0f, 0.0f);

// These nodes are handled apart in two places that must agree: PlayWebGrabAnimation scales the
// hero's movement for them, and HandleWebGrabMidAnim leaves the enemy where it is.
bool IsSelfPullNode(uint32_t node)
{
    for (uint32_t self : kSelfPullNodes)
        if (node == self)
            return true;
    return false;
}

} // namespace

// The answer follows mCurrentMove, so the branches taken at the end of a section depend on the
// node staying the same for the whole grab.
bool VantorCombat::IsWebGrabSwirl() const
{
    return kVNCombatIsWebGrabSwirl.Has(mCurrentMove.muiCombatNode);
}

bool VantorCombat::IsWebGrabThrow() const
{
    return kVNCombatIsWebGrabThrow.Has(mCurrentMove.muiCombatNode);
}

// Clears what the last grab left behind, then starts the first section. The later ones are chained
// by HandleWebGrabAnimEnd, while UpdateWebGrab does the work needed during a section.
void VantorCombat::EnterWebGrab(uint32_t previous)
{
    mpWebGrabParams = mCurrentMove.mpSecondaryDamageTable;
    SetCollateralDamageTable(mpWebGrabParams);
    mbGrabActive = 1;
    mfPullElapsed = 0.0f;
    // Zero marks the pull as not yet measured; HandleWebGrabMidAnim takes the start point and
    // length on its first call because of it.
    mfPullLength = 0.0f;
    mWantedDirection = BXVector3(0.0f, 0.0f, 0.0f);
    muiPreviousState = previous;
    mhPreviousTarget = mhMainTarget;
    mPlayAndMoveCorrection = BXVector3(0.0f, 0.0f, 0.0f);
    InitCombatMoveData(kNoCombatState);
    PlayWebGrabAnimation(kGrabSection);
    RegisterWebGrabCamera();
}

// Works on the section that is playing now and does not advance the phases itself, except through
// the swirl, which ends by direction and not by the end of its cue.
void VantorCombat::UpdateWebGrab(float dt)
{
    Vantor* hero = GetVantor();
    // The checks run in this order and stop at the first that succeeds. After a transition nothing
    // more is done here, so the enemy is not placed in a frame where the hero is already leaving
    // the state.
    if (hero == nullptr || CheckModuleTransition(dt) || hero->CheckTransition(Vantor::CHECK_COMBAT_HURT, dt))
        return;
    const ResourceHandle playing = SectionTree().GetPlaying(kCombatSectionCue);
    // With no cue left on the combat section, as after the throw has played out, the state has
    // nothing to wait for and hands over to the default module.
    if (playing == kNoResourceHandle) {
        AskDefaultModule();
        return;
    }
    if (IsSection(playing, kPullSection)) {
        HandleWebGrabMidAnim(dt);
    } else if (IsSection(playing, kHoldSection)) {
        // The look-at turns the hero during the hold, towards the direction chosen when the pull
        // ended. Only throw nodes set it up, so only they update it.
        if (IsWebGrabThrow())
            UpdateLookAt(dt, false);
        HandleWebGrabMid2Anim();
    } else if (IsSection(playing, kSwirlSection)) {
        HandleWebGrabLoopAnim();
    }
}

void VantorCombat::ExitWebGrab(uint32_t)
{
    // No point is given, so a rope is released with its end where it was, except for the nodes
    // that KillCombatWebRope treats apart.
    KillCombatWebRope(nullptr, true);
    ResetCombatCollisions();
    ReleaseWebGrabCamera();
}

// Returns true if the ended cue belonged to a section handled here. The end of the throw section
// gives false, as no phase follows it.
bool VantorCombat::HandleWebGrabAnimEnd(AnimCueEnd_MsgData* end)
{
    const ResourceHandle ended = end->muiCue;
    if (IsSection(ended, kGrabSection)) {
        PlayWebGrabAnimation(kPullSection);
    } else if (IsSection(ended, kPullSection)) {
        // The throw direction is chosen after the hold has started, so the hero can turn towards
        // it while the enemy is in his hand. The swirl chooses its direction later, at the end of
        // the hold.
        PlayWebGrabAnimation(kHoldSection);
        if (IsWebGrabThrow()) {
            InitializeWebGrabThrowDirection();
            SetWebGrabThrowLookAt();
            // Halving the duration makes the turn finish in the first half of the hold: with an
            // animation of 1.2 seconds, the look-at takes 0.6.
            mfLookAtDuration *= kfLookAtBlendShare;
        }
    } else if (IsSection(ended, kHoldSection)) {
        if (IsWebGrabSwirl()) {
            // The direction has to be set before the swirl starts, because HandleWebGrabLoopAnim
            // compares the hand with mWantedDirection to know when to let go.
            InitializeWebGrabThrowDirection();
            PlayWebGrabAnimation(kSwirlSection);
        } else {
            // The enemy is released first, then the hero is turned exactly onto the throw
            // direction before the throw section plays. A swirl does both in
            // PlayWebGrabAnimationOut instead.
            ThrowEnemy();
            const BUVector3 at = mThrowDirection;
            const BUVector3 up = kUp;
            GLAPIGameObj::SafeSetPos(kSelf, nullptr, &up, &at, nullptr);
            PlayWebGrabAnimation(kThrowSection);
        }
    } else if (IsSection(ended, kSwirlSection)) {
        PlayWebGrabAnimation(kThrowSection);
    } else {
        return false;
    }
    return true;
}

// The swirl's throw section starts from the release; every section start
// tells the grabbed enemy to play its side.
void VantorCombat::PlayWebGrabAnimation(uint32_t section)
{
    BU_ASSERT(section < kSectionCount, "a move has seven sections");
    // Read before InitAnimTree runs, so it tells whether this call found the tree not yet started.
    const bool freshTree = mbAnimTreeStarted == 0;
    InitAnimTree();
    Vantor* hero = GetVantor();
    const ResourceHandle anim = mahSectionAnims[section];
    if (section == kThrowSection && IsWebGrabSwirl()) {
        PlayWebGrabAnimationOut();
    } else if (section == kGrabSection && freshTree) {
        // Only a grab that starts the tree moves the hero to a computed place and orientation. A
        // grab that follows another move on a running tree blends in through the plain Play below.
        ComputeWantedOri(mPlayPos, mPlayOri);
        if (hero != nullptr && anim != kNoResourceHandle) {
            AnimCuePlayParams params;
            params.muiCue = anim;
            params.muiFlags = kSectionPlayFlags;
            params.mucTransition = kTransitionBlend;
            params.mfTransitionTime = sfDefaultAnimInTransitionTime;
            SectionTree().PlayAndMove(kCombatSectionCue, params, mPlayPos, mPlayOri, false, nullptr, kPlayAndMoveFlag);
        }
    } else {
        if (IsSelfPullNode(mCurrentMove.muiCombatNode))
            ApplyWantedMoveByAnimScale(GetAnimScale(anim, section));
        // The swirl starts without a blend, with a transition time of 0; the other sections blend
        // in over the default time.
        const bool loop = section == kSwirlSection;
        if (hero != nullptr && anim != kNoResourceHandle)
            SectionTree().Play(kCombatSectionCue, anim, kSectionPlayFlags, loop ? kTransitionNone : kTransitionBlend,
                               loop ? 0.0f : sfDefaultAnimInTransitionTime, 0.0f, 1.0f, 1.0f,
                               AnimCueParams::kDefaultTransitionFlags);
    }
    // Sent even if the hero has no animation for the section, so the enemy's phases keep step with
    // the hero's. For the swirl's throw it comes after the messages of PlayWebGrabAnimationOut.
    if (mhMainTarget != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->PostMessage(mhMainTarget, nullptr, kMsgPlayWebGrabAnimation, &section, sizeof(section),
                                ENGINE_STATE_CURRENT_PHASE);
}

// The end of a swirl: the enemy is let go towards a heavy enough candidate
// or along the wanted direction, and the throw section starts facing it.
void VantorCombat::PlayWebGrabAnimationOut()
{
    // The main target data and the candidates are gathered anew, because the player may have
    // changed direction since the swirl began.
    mMainTargetData.Reset();
    GetOrientationInput(false);
    CombatTargetHelper::GetEnemyArray(mCandidates, mWantedDirection, kReleaseCandidatesFlag, false, 0.0f, mhMainTarget,
                                      0.0f);
    // Only the first candidate is looked at, and its weight must be at least 9: 9.0 is taken, 8.9
    // leaves the release without a target.
    GameObjHandle release = kNoGameObjHandle;
    if (!mCandidates.IsEmpty() && mCandidates[0].mfWeight >= kfReleaseWeight)
        release = mCandidates[0].mhEnemy;
    const BXVector3 hero = PlayerData::smHeroPos.GetTranslation();
    mThrowDirection = mWantedDirection;
    if (release != kNoGameObjHandle) {
        BXVector3 toRelease = GetObjPos(release) - hero;
        toRelease.y = 0.0f;
        // A candidate straight above or below leaves no ground direction, and normalizing a zero
        // vector must be avoided; the wanted direction then stays in use.
        if (toRelease.SquaredLength() > 0.0f) {
            toRelease.Normalize();
            mThrowDirection = toRelease;
        }
    }
    mPlayPos = hero;
    mPlayOri.FromAtAndWantedUp(mThrowDirection, kUp);
    Vantor* heroObject = GetVantor();
    const ResourceHandle anim = mahSectionAnims[kThrowSection];
    if (heroObject != nullptr && anim != kNoResourceHandle) {
        AnimCuePlayParams params;
        params.muiCue = anim;
        params.muiFlags = kSectionPlayFlags;
        params.mucTransition = kTransitionBlend;
        params.mfTransitionTime = sfDefaultAnimInTransitionTime;
        SectionTree().PlayAndMove(kCombatSectionCue, params, mPlayPos, mPlayOri, false, nullptr, kPlayAndMoveFlag);
    }
    // The enemy gets the hand bone it hangs from and the release target, which may be none, before
    // ThrowEnemy tells it that it is thrown.
    const WebGrabSwirlEnd_MsgData swirlEnd{mauiBones[kGrabBone], release};
    if (mhMainTarget != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->PostMessage(mhMainTarget, nullptr, kMsgWebGrabSwirlEnd, &swirlEnd, sizeof(swirlEnd),
                                ENGINE_STATE_CURRENT_PHASE);
    ThrowEnemy();
}

// Without the 3D object interface the result is still usable: the hero's position with the world
// axes as orientation.
void VantorCombat::ReadGrabBone(BXVector3& position, BXMatrix3& orientation) const
{
    BUVector3 right(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f);
    BUVector3 bone = PlayerData::smHeroPos.GetTranslation();
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, mauiBones[kGrabBone], &right, &up, &at, &bone);
    position = bone;
    orientation.SetRow(BXMatrix3::kRightRow, right);
    orientation.SetRow(BXMatrix3::kUpRow, up);
    orientation.SetRow(BXMatrix3::kAtRow, at);
}

// Places the enemy by message and not by setting its position, so the enemy's own code decides how
// to apply it. Does nothing without a main target.
void VantorCombat::PostWebGrabPlace(const BXVector3& position, const BXMatrix3& orientation) const
{
    if (mhMainTarget == kNoGameObjHandle || gpAPILogic == nullptr)
        return;
    const WebGrabPlace_MsgData place{position, orientation};
    gpAPILogic->PostMessage(mhMainTarget, nullptr, kMsgWebGrabPlace, &place, sizeof(place), ENGINE_STATE_CURRENT_PHASE);
}

// The pull: the enemy slides from where it stood to the hand over the
// section's length; a section without length puts it in the hand at once.
void VantorCombat::HandleWebGrabMidAnim(float dt)
{
    if (IsSelfPullNode(mCurrentMove.muiCombatNode))
        return;
    BXVector3 bonePosition;
    BXMatrix3 boneOrientation;
    ReadGrabBone(bonePosition, boneOrientation);
    // The start and the offset to the hand are taken once, so the path stays a straight line even
    // if the hand moves later; only the orientation follows the bone each frame. If the section
    // has no length, this runs on each call and the offset always reaches the current hand.
    if (mfPullLength == 0.0f) {
        Vantor* hero = GetVantor();
        mfPullLength = hero != nullptr ? SectionTree().GetDuration(kCombatSectionCue) : 0.0f;
        mPullStart = GetObjPos(mhMainTarget);
        mPullOffset = bonePosition - mPullStart;
    }
    mfPullElapsed += dt;
    // With a length of 0.8 and 0.2 elapsed, t is 0.25 and the enemy has covered a quarter of the
    // way. The clamp holds it at the end point if the section runs a little longer, and the test
    // keeps a zero length out of the division.
    const float t = mfPullLength > 0.0f ? std::clamp(mfPullElapsed / mfPullLength, 0.0f, 1.0f) : 1.0f;
    PostWebGrabPlace(mPullStart + mPullOffset * t, boneOrientation);
}

// Keeps the held enemy on the hand by placing it again on each update, with no smoothing.
void VantorCombat::HandleWebGrabMid2Anim()
{
    if (mbGrabActive == 0)
        return;
    BXVector3 position;
    BXMatrix3 orientation;
    ReadGrabBone(position, orientation);
    PostWebGrabPlace(position, orientation);
}

void VantorCombat::HandleWebGrabLoopAnim()
{
    BXVector3 position;
    BXMatrix3 orientation;
    ReadGrabBone(position, orientation);
    // The product is the cosine of the angle between the wanted direction and the hand's forward
    // axis when both have unit length. It grows towards 1 as they line up, so a larger
    // sfOutProjValue means a later and more exact release.
    if (mWantedDirection * orientation.GetRow(BXMatrix3::kAtRow) >= sfOutProjValue) {
        PlayWebGrabAnimation(kThrowSection);
        // The enemy has just been released, so it must not be placed on the hand again in this
        // update.
        return;
    }
    PostWebGrabPlace(position, orientation);
}

// The throw goes at the first live candidate with clearance, or where the
// player points (the hero's facing with the pad released).
void VantorCombat::InitializeWebGrabThrowDirection()
{
    float magnitude = 0.0f;
    const BXVector3 pad = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
    // With the pad at 0.05 the hero's facing is used; at 0.1 or more the pad direction is.
    mWantedDirection = magnitude < kfPadAtRest ? PlayerData::smHeroPos.GetRow(BXMatrix3::kAtRow) : pad;
    mMainTargetData.Reset();
    GetOrientationInput(false);
    CombatTargetHelper::GetEnemyArray(mCandidates, mWantedDirection, kThrowCandidatesFlag, false, 0.0f, mhMainTarget,
                                      0.0f);
    // Both the target and the aim are cleared first, so a throw without a target does not reuse
    // those of an earlier one.
    mhThrowTarget = kNoGameObjHandle;
    for (const CombatTargettingData& candidate : mCandidates) {
        if (!IsAlive(candidate.mhEnemy))
            break;
        if (CheckClearanceToTarget(candidate.mhEnemy, true)) {
            mhThrowTarget = candidate.mhEnemy;
            break;
        }
    }
    mThrowAim = PositionHelper();
    // Enemies are aimed at through their handle alone; other objects get a fixed world offset
    // upwards. In both cases the aim refers to the object and not to a stored point.
    if (mhThrowTarget != kNoGameObjHandle && !IsEnemy(mhThrowTarget)) {
        const BXVector3 lift(0.0f, kfNonEnemyAimHeight, 0.0f);
        mThrowAim.Init(mhThrowTarget, PositionHelper::kuiNoBone, &lift, Enums::POSITIONOFFSET_WORLD, nullptr);
    } else if (mhThrowTarget != kNoGameObjHandle) {
        mThrowAim.SetObjHandle(mhThrowTarget);
    }
    const BXVector3 aim = mThrowAim.GetPos();
    // A zero position is read as no aim. The throw then follows the wanted direction and the
    // grabbed enemy gets no aim message.
    if (aim.SquaredLength() == 0.0f) {
        mThrowDirection = mWantedDirection;
        return;
    }
    mThrowDirection = aim - PlayerData::smHeroPos.GetTranslation();
    mThrowDirection.Normalize();
    if (IsAlive(mhMainTarget) && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhMainTarget, nullptr, kMsgWebGrabThrowAim, &mThrowAim);
}

// Needs mThrowAim, mhThrowTarget and mThrowDirection, so InitializeWebGrabThrowDirection has to
// run before it.
void VantorCombat::SetWebGrabThrowLookAt()
{
    const ResourceHandle hold = mahSectionAnims[kHoldSection];
    if (mThrowAim.GetPos().SquaredLength() == 0.0f) {
        InitLookAtData(hold, mhThrowTarget);
        return;
    }
    mThrowForward = PlayerData::smHeroPos.GetRow(BXMatrix3::kAtRow);
    // The turn is described by a start direction, an angle and a duration; the start is the facing
    // at this moment, with no turn done yet.
    mStartForward = mThrowForward;
    mfLookAtAngle = -MathUtil::GetHorizontalAngle(mThrowForward, mThrowDirection);
    // The duration stays 0 if the hold cue yields no animation.
    mfLookAtDuration = 0.0f;
    ResourceHandle lookAt = kNoResourceHandle;
    if (gpAPIAnimation != nullptr && hold != kNoResourceHandle &&
        gpAPIAnimation->AnimCueResourceGetAnims(hold, 1, &lookAt) > 0 && lookAt != kNoResourceHandle)
        mfLookAtDuration = gpAPIAnimation->AnimationGetDuration(lookAt);
}

// Tells the enemy its target and the two throw values, 20 and 5 for a swirl or 30 and 2 otherwise.
// Reached from the end of the hold or from PlayWebGrabAnimationOut, so once per grab.
void VantorCombat::ThrowEnemy()
{
    const bool swirl = IsWebGrabSwirl();
    WebGrabThrown_MsgData thrown{mhThrowTarget, swirl ? kfSwirlThrowSpeed : kfThrowSpeed,
                                 swirl ? kfSwirlThrowLift : kfThrowLift};
    if (IsAlive(mhMainTarget) && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhMainTarget, nullptr, kMsgWebGrabThrown, &thrown);
}
