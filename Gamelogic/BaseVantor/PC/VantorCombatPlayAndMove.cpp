// Play-and-move and root-motion scaling: which sections start from a
// computed pose, and how a hit section's root motion is stretched so that
// the hero ends where the target is (horizontally by the ratio of wanted to
// authored travel, vertically to match the target's height).
#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSMoveByAnimationParams.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/Common/Util/AnimUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// An authored vertical travel below this keeps the vertical scale at 1.
constexpr float kfMinVerticalTravel = 0.05f;
// An authored horizontal travel below this counts as none.
constexpr float kfMinHorizontalTravel = 1e-12f;
// The out section of out-scaled attack types covers half the distance.
constexpr float kfOutScaleHorizontal = 0.5f;
// The standard move-by-animation flags.
constexpr uint32_t kStandardMoveByAnimFlags = 137;
// Indices into mauiBones, not bone numbers of the skeleton. The hero's base bone goes through
// GetBone instead.
constexpr uint32_t kBoneA = 0;
constexpr uint32_t kBoneB = 1;
constexpr uint32_t kHeroBaseBone = 0;
constexpr uint32_t kMoveByAnimModule = 0;
// Thread moves that end on a ceiling rather than a wall.
constexpr uint32_t kCeilingThreadNodes[] = {460, 461, 465, 466, 469};
// The node that keeps the wanted end position it has.
constexpr uint32_t kNodeKeepsEndPosition = 480;
constexpr uint32_t kAttackTypeStandAlone = 19;
constexpr uint32_t kAttackTypeDodgeAttack = 2;

// Y is the vertical axis, so clearing it leaves the travel along the ground.
BXVector3 Horizontal(BXVector3 v)
{
    v.y = 0.0f;
    return v;
}

float HorizontalLength(const BXVector3& v)
{
    return std::sqrt(Horizontal(v).SquaredLength());
}

BXVector3 HeroPosition()
{
    return PlayerData::smHeroPos.GetTranslation();
}

// Attack types whose sections always start from the wanted orientation, and
// those that compute it before the pose is rebuilt.
constexpr uint32_t kWantedOriTypes = CombatBits({20, 21, 24, 25});
constexpr uint32_t kWantedOriBeforeRebuildTypes = CombatBits({16, 28, 29});
constexpr uint32_t kAttackTypeInterlude = 12;
constexpr uint32_t kCloseUpNodes[] = {446, 447};
// The node whose pose turns by its own animation's first frame.
constexpr uint32_t kNodeOwnFirstFrame = 486;
// The play: flags, blend-in transition and time, transition word.
constexpr uint32_t kPlayAndMoveFlags = 24;
constexpr uint8_t kPlayAndMoveTransition = 2;
constexpr float kfPlayAndMoveBlend = 0.025f;
constexpr float kfDodgeInBlend = 0.15f;

} // namespace

// Decides whether a section starts from a computed pose instead of simply playing on. Apart from
// the recover section, only lead-in and start can qualify, so wind-up and interlude never do.
bool VantorCombat::PlayAndMoveOnAnimIsNeeded(uint32_t section, uint32_t state) const
{
    if (section == kSectionRecover)
        return true;
    const uint32_t previous = muiPreviousState;
    // This also switches off the rules below that look only at the current state or the attack
    // type.
    if (previous == kNoCombatState)
        return false;
    const uint32_t type = mCurrentMove.muiAttackType;
    const bool fromEngagement = IsInMask(kPlayAndMoveEngagementStates, previous);
    // Lead-in types place both opening sections, but only when the hero comes from an engagement
    // state.
    if (IsInMask(kLeadInAttackTypes, type) && fromEngagement && (section == kSectionLeadIn || section == kSectionStart))
        return true;
    if (section != kSectionStart)
        return false;
    return (IsInMask(kInSectionAttackTypes, type) && fromEngagement) || state == VNCOMBAT_DODGEATTACK ||
           IsInMask(kPlayAndMoveStates, state) ||
           (IsInMask(kEarlyDodgeStates, previous) && type == kAttackTypeDodgeAttack) ||
           (state == VNCOMBAT_JUMP && fromEngagement) || IsInMask(kFinisherLikeAttackTypes, type);
}

BXVector3 VantorCombat::GetFirstFrameBonePosition(uint32_t bone, ResourceHandle cue) const
{
    BXVector3 position;
    AnimUtil::AnimGetBoneFirstFramePosition(kSelf, nullptr, bone, cue, nullptr, nullptr, nullptr, &position);
    return position;
}

// Without a hero the result is kNoIndex, which the bone queries then receive as their bone.
uint32_t VantorCombat::GetHeroBaseBone() const
{
    const Vantor* hero = GetVantor();
    return hero != nullptr ? hero->GetBone(kHeroBaseBone) : Vantor::kNoIndex;
}

// Gives the distance between bones A and B at the cue's first frame, with a sign: negative when A
// is at least as far from the base bone as B. With the base at 0, B at 1 and A at 3 on one line,
// the length is 2 and the result is -2. A tie is negative too.
float VantorCombat::GetAnimWantedAtLength(ResourceHandle cue) const
{
    const BXVector3 a = GetFirstFrameBonePosition(mauiBones[kBoneA], cue);
    const BXVector3 b = GetFirstFrameBonePosition(mauiBones[kBoneB], cue);
    const BXVector3 base = GetFirstFrameBonePosition(GetHeroBaseBone(), cue);
    const float length = std::sqrt((a - b).SquaredLength());
    return (a - base).SquaredLength() >= (b - base).SquaredLength() ? -length : length;
}

float VantorCombat::GetWantedDistanceToHero(ResourceHandle cue) const
{
    const BXVector3 b = GetFirstFrameBonePosition(mauiBones[kBoneB], cue);
    const BXVector3 base = GetFirstFrameBonePosition(GetHeroBaseBone(), cue);
    return std::sqrt((b - base).SquaredLength());
}

// Stores its result in mWantedEndPos, which the scale functions read, so it has to run before
// them. The offset from the target lies along the horizontal line towards the given position, so
// the end position keeps the target's height.
void VantorCombat::ComputeWantedMoveByAnimEndPos(ResourceHandle cue, const BXVector3& from)
{
    const BXVector3 target = GetObjPos(mhMainTarget);
    BXVector3 direction = Horizontal(from - target);
    direction.SetLength(GetAnimWantedAtLength(cue));
    mWantedEndPos = target + direction;
}

// Expects the travel as an absolute value, since a negative one would fall under the threshold and
// give 1. With the hero at height 2, the end at 5, an offset of 1 and an authored travel of 0.5,
// the scale is |2 - 4| / 0.5 = 4. The result carries no sign, so up or down comes from the
// animation itself.
float VantorCombat::GetMoveByAnimYScale(float animTravel, float offset) const
{
    if (animTravel < kfMinVerticalTravel)
        return 1.0f;
    return std::fabs(HeroPosition().y - (mWantedEndPos.y - offset)) / animTravel;
}

// Divides the wanted travel by the authored one. An animation that moves 2 along the ground
// towards an end 3 away gets a horizontal scale of 1.5, used for both x and z so that the path
// keeps its direction.
BXVector3 VantorCombat::ComputeMoveByAnimScale(ResourceHandle cue, const BXVector3& from, float offset) const
{
    BUVector3 travel(0.0f, 0.0f, 0.0f);
    // If no animation is found the travel stays zero, and the result is (0, 1, 0).
    const ResourceHandle first = gpAPIAnimation != nullptr ? AnimUtil::GetCueFirstAnim(cue) : kNoResourceHandle;
    if (first != kNoResourceHandle)
        gpAPIAnimation->AnimationGetMoveBoneFinalPosition(first, &travel, nullptr);
    const float vertical = GetMoveByAnimYScale(std::fabs(travel.y), offset);
    const float authored = HorizontalLength(travel);
    // Guards the division below. An animation without horizontal travel cannot be stretched, so
    // its horizontal scale is zero.
    if (authored < kfMinHorizontalTravel)
        return BXVector3(0.0f, vertical, 0.0f);
    const float horizontal = HorizontalLength(mWantedEndPos - from) / authored;
    return BXVector3(horizontal, vertical, horizontal);
}

// Not const, because it refreshes mWantedEndPos before scaling. The end comes from the environment
// frame for a thread move, from the target otherwise, and is left alone for node 480.
BXVector3 VantorCombat::GetAnimScale(ResourceHandle cue, uint32_t section)
{
    const uint32_t node = mCurrentMove.muiCombatNode;
    const bool thread = kVNCombatWRThreadMoves.Has(node) && section == kSectionInterlude;
    float offset = 0.0f;
    if (thread) {
        // The wall offset is the default and is replaced only if the node is in the ceiling list.
        offset = sfWallThreadAnimOffset;
        for (uint32_t ceiling : kCeilingThreadNodes)
            if (node == ceiling)
                offset = sfCeilingThreadAnimOffset;
        mWantedEndPos = mEnvironmentFrame.GetTranslation();
    } else if (node != kNodeKeepsEndPosition) {
        ComputeWantedMoveByAnimEndPos(cue, HeroPosition());
    }
    const BXVector3 scale = ComputeMoveByAnimScale(cue, HeroPosition(), offset);
    // The main target gets the same scale as the hero, as a posted message that carries the value.
    if (thread && gpAPILogic != nullptr)
        gpAPILogic->PostMessage(mhMainTarget, nullptr, kMsgThreadAnimScale, &scale, sizeof(scale),
                                ENGINE_STATE_CURRENT_PHASE);
    return scale;
}

uint32_t VantorCombat::GetMoveByAnimModule() const
{
    const Vantor* hero = GetVantor();
    return hero != nullptr ? hero->GetPhysicModule(kMoveByAnimModule) : Vantor::kNoIndex;
}

void VantorCombat::ApplyWantedMoveByAnimScale(const BXVector3& scale)
{
    const uint32_t module = GetMoveByAnimModule();
    if (module == Vantor::kNoIndex || gpAPIPhysic == nullptr)
        return;
    PSMoveByAnimationParams params;
    // The present parameters are read first so that writing the block back changes only the
    // scales.
    gpAPIPhysic->ModuleGetParams(module, &params);
    params.linearScales = scale;
    gpAPIPhysic->ModuleSetParams(module, &params);
}

void VantorCombat::SetStandardMoveByAnimValue()
{
    const uint32_t module = GetMoveByAnimModule();
    if (module == Vantor::kNoIndex || gpAPIPhysic == nullptr)
        return;
    PSMoveByAnimationParams params;
    gpAPIPhysic->ModuleGetParams(module, &params);
    params.modeFlags = kStandardMoveByAnimFlags;
    // Zero scales hold from the start of the move until ApplyWantedMoveByAnimScale writes others.
    params.linearScales = BXVector3(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->ModuleSetParams(module, &params);
}

void VantorCombat::ModifyMoveByAnimScaleIfNeeded(uint32_t section, bool checkTarget, bool checkWall)
{
    const uint32_t type = mCurrentMove.muiAttackType;
    // Wind-up sections and dodge types keep the scale they have. Type 19 is exempt from this exit
    // and goes on to the wall tests in each section.
    if (type != kAttackTypeStandAlone && (section == kSectionWindUp || IsInMask(kVNCombatDodge, type)))
        return;
    // A wall takes precedence over the out scale below, because this branch returns.
    // PlayCombatAnimation passes checkWall as false, so its calls run only the target test.
    if ((checkTarget && CheckIsWallTooCloseToTarget()) || (checkWall && CheckIsWallTooClose(section))) {
        ApplyWantedMoveByAnimScale(BXVector3(0.0f, 0.0f, 0.0f));
        return;
    }
    // Only the horizontal travel is halved; the vertical scale stays at 1.
    if (section == kSectionRecover && IsInMask(kVNCombatOutScaled, type))
        ApplyWantedMoveByAnimScale(BXVector3(kfOutScaleHorizontal, 1.0f, kfOutScaleHorizontal));
}

// Sections played from the play pose: the wanted orientation, or the hero
// where it stands turned as bone A turns at the first frame of the move.
void VantorCombat::ApplyPlayAndMoveOnAnim(uint32_t section)
{
    const uint32_t type = mCurrentMove.muiAttackType;
    const uint32_t node = mCurrentMove.muiCombatNode;
    // The interlude type builds its own recover pose, so none of the pose members are touched
    // here.
    if (type == kAttackTypeInterlude && section == kSectionRecover) {
        PlayInterludeSpecific();
        return;
    }
    const ResourceHandle anim = mahSectionAnims[section];
    const bool closeUp = node == kCloseUpNodes[0] || node == kCloseUpNodes[1];
    // Lead-in and start sections take the wanted pose for any attack type. The type and node tests
    // therefore matter only for the later sections.
    if (IsInMask(kWantedOriTypes, type) || closeUp || section == kSectionLeadIn || section == kSectionStart) {
        ComputeWantedOri(mPlayPos, mPlayOri);
    } else {
        if (IsInMask(kWantedOriBeforeRebuildTypes, type))
            ComputeWantedOri(mPlayPos, mPlayOri);
        mPlayPos = HeroPosition();
        const ResourceHandle first = mahSectionAnims[kSectionStart];
        // The start section's animation gives the turn, so later sections stay aligned with how
        // the move began. The section's own animation is used if there is no start cue or the node
        // is 486.
        const ResourceHandle source = first == kNoResourceHandle || node == kNodeOwnFirstFrame ? anim : first;
        BXVector3 side(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f), position;
        AnimUtil::AnimGetBoneFirstFramePosition(kSelf, nullptr, mauiBones[kBoneA], source, &side, &up, &at, &position);
        BXMatrix3 firstFrame;
        firstFrame.SetRow(BXMatrix3::kRightRow, side);
        firstFrame.SetRow(BXMatrix3::kUpRow, up);
        firstFrame.SetRow(BXMatrix3::kAtRow, at);
        BXMatrix3 current;
        PlayerData::smHeroPos.GetRotation(current);
        // Puts the first-frame turn on top of the hero's present rotation. If bone A's axes are
        // the plain x, y and z axes at that frame, the product is just the present rotation.
        mPlayOri = firstFrame * current;
    }
    Vantor* hero = GetVantor();
    // The pose members are already updated at this point, even when nothing is played.
    // InitAnimTree later hands mPlayOri to ComputeWantedOri as the starting orientation.
    if (hero == nullptr || anim == kNoResourceHandle)
        return;
    AnimCuePlayParams params;
    params.muiCue = anim;
    params.muiFlags = kPlayAndMoveFlags;
    params.mucTransition = kPlayAndMoveTransition;
    // Only the start section of a dodge gets the longer blend of 0.15; the others use 0.025.
    params.mfTransitionTime =
        section == kSectionStart && IsInMask(kVNCombatDodge, type) ? kfDodgeInBlend : kfPlayAndMoveBlend;
    params.mfSpeed = mCurrentMove.mfPlaybackSpeed;
    params.muiTransitionFlags = AnimCueParams::kDefaultTransitionFlags;
    SectionTree().PlayAndMove(kCombatSectionCue, params, mPlayPos, mPlayOri, false, nullptr, 0);
}
