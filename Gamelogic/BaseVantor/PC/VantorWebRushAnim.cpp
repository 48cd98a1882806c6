// The travels' animations: the start frame the In plays from (turned toward
// the target, or the next one on a steep chained hop) and the plays of the
// In, the Mids and the Out on the hero's main cue.
#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimType/Procedural/AnimTransBone.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorFall.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "Gamelogic/BaseVantor/PC/WebRushMoveParams.h"
#include "Gamelogic/Common/Util/AnimUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The hero's main cue and the flags of the travel plays.
constexpr uint32_t kMainCue = 0xB37092DC;
constexpr uint32_t kStartPlayFlags = 0x200018;
constexpr uint32_t kTravelPlayFlags = 0x18;
constexpr uint8_t kTravelTransition = 2;
// A steep chained hop aims at the ghost beyond it.
constexpr float kfSteepAim = 0.8f;
constexpr float kfMinAim = 0.001f;
constexpr float kfUpAligned = 0.999f;
// From a wall the start frame stands off it along its up row.
constexpr float kfWallStartLift = 2.0f;
constexpr uint32_t kStartTransBones = 2;
// The hero's bone table entry of its reference bone.
constexpr uint32_t kReferenceBone = 1;

// The origin is preset, so that is the answer if the call writes no position.
BXVector3 ObjectPos(GameObjHandle object)
{
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
    return position;
}

} // namespace

// Works out where the start animation is placed: pos is the hero's position and ori a frame whose
// row 2 points at the target, built by two cross products. It reads the surfaces of mInMove and
// mOutMove, so both travels must be chosen before the call.
void VantorWebRush::GetStartOri(BXVector3& pos, BXMatrix3& ori)
{
    const BXMatrix4 hero = PlayerData::GetHeroPos();
    pos = hero.GetTranslation();
    BXVector3 forward = hero.GetRow(2);
    BXVector3 heroUp = hero.GetRow(1);
    const Vantor* vantor = GetVantor();
    if (mbFromStagedEvent != 0 && vantor != nullptr && gpAPI3dObj != nullptr) {
        BUVector3 x(1.0f, 0.0f, 0.0f);
        BUVector3 y(0.0f, 1.0f, 0.0f);
        BUVector3 z(0.0f, 0.0f, 1.0f);
        BUVector3 bone(pos.x, pos.y, pos.z);
        // In a staged event the bone's world position and forward replace the hero's, and up
        // becomes world up whatever the hero's own tilt.
        gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, vantor->GetBone(kReferenceBone), &x, &y, &z, &bone);
        pos = bone;
        forward = z;
        heroUp = BXVector3(0.0f, 1.0f, 0.0f);
    }
    const BXVector3 end = GetEndPos(mTargetGhost);
    const bool wallIdle = mInMove.eSurface == kSurfaceWallIdleLeft || mInMove.eSurface == kSurfaceWallIdleRight;
    mbAimAtNext = 0;
    BXVector3 aim = end;
    // The test is on height, not angle: an end 1 unit above pos passes, one 0.5 above does not.
    // mbAimAtNext records that the aim left the current target.
    if ((end - pos).y > kfSteepAim && mTargetGhost.AirborneStacked != 0 && !wallIdle) {
        aim = (mFinalGhost.IsValid() ? mFinalGhost : mNextGhost).LandPos.GetPos();
        mbAimAtNext = 1;
    }
    BXVector3 at = aim - pos;
    // From the ground the aim is flattened so the hero stays upright. A target straight above, say
    // (0, 12, 0), leaves no direction at all, and the hero's forward takes over below.
    if (mInMove.eSurface == kSurfaceGround)
        at.y = 0.0f;
    if (at.TryNormalize() < kfMinAim)
        at = forward;
    BXVector3 up = mInMove.eSurface == kSurfaceWall && mOutMove.eSurface == kSurfaceCrawl ? BXVector3(0.0f, -1.0f, 0.0f)
                                                                                         : heroUp;
    // An up parallel to the aim would make the cross product vanish. For an aim straight up with
    // forward (0, 0, 1), up becomes (0, 0, -1), which gives side (1, 0, 0).
    const float along = at * up;
    if (std::fabs(along) >= kfUpAligned)
        up = along > 0.0f ? forward * -1.0f : forward;
    BXVector3 side = up ^ at;
    side.TryNormalize();
    // The first up need not be perpendicular to the aim; taking it again from aim and side makes
    // the three rows orthogonal.
    up = at ^ side;
    ori.SetRow(0, side);
    ori.SetRow(1, up);
    ori.SetRow(2, at);
    if (mbFromStagedEvent != 0)
        pos -= up;
}

void VantorWebRush::PlayMoveStartAnim()
{
    Vantor* hero = GetVantor();
    if (mInMove.iEntry == WebRushMoveParams::kNoRow || hero == nullptr)
        return;
    AnimCuePlayParams play;
    play.muiCue = mInMove.hAnimCue;
    play.muiFlags = kStartPlayFlags;
    play.mucTransition = kTravelTransition;
    play.mfTransitionTime = mInMove.fBlendTime;
    play.mfStartTime = 0.0f;
    play.mfSpeed = mInMove.fRate;
    play.mfWeight = 1.0f;
    BXVector3 pos;
    BXMatrix3 ori;
    GetStartOri(pos, ori);
    // The hand bone's first-frame position is relative to the hero, so it is turned by his current
    // axes, not by the new ori, before his position is added. With row 2 at (1, 0, 0), an offset
    // of (0, 0, 2) becomes (2, 0, 0).
    BXVector3 firstFrame(0.0f, 0.0f, 0.0f);
    AnimUtil::AnimGetBoneFirstFramePosition(kSelf, nullptr, VantorFall::kTransBoneHand, mInMove.hAnimCue, nullptr,
                                            nullptr, nullptr, &firstFrame);
    const BXMatrix4 heroPos = PlayerData::GetHeroPos();
    BXMatrix3 heroAxes;
    heroAxes.SetRow(0, heroPos.GetRow(0));
    heroAxes.SetRow(1, heroPos.GetRow(1));
    heroAxes.SetRow(2, heroPos.GetRow(2));
    AnimTransBone bones[kStartTransBones] = {};
    bones[0].muiBone = VantorFall::kTransBoneHand;
    bones[0].mPosition = heroPos.GetTranslation() + firstFrame * heroAxes;
    bones[1].muiBone = VantorFall::kTransBoneRig;
    bones[1].mPosition = ObjectPos(PlayerData::smPlayerInfo.mhCameraHolder);
    if (mInMove.eSurface == kSurfaceWall)
        pos += ori.GetUp() * kfWallStartLift;
    hero->GetAnimTree().PlayAndMove(kMainCue, play, pos, ori, false, bones, kStartTransBones);
}

// Shared by the Mids and the Out. Unlike the In it moves no frame and leaves the speed at the play
// parameters' default.
void VantorWebRush::PlayTravel(const MoveInfo& move, uint32_t flags, float start)
{
    Vantor* hero = GetVantor();
    if (move.iEntry == WebRushMoveParams::kNoRow || hero == nullptr)
        return;
    AnimCuePlayParams play;
    play.muiCue = move.hAnimCue;
    play.muiFlags = flags;
    play.mucTransition = kTravelTransition;
    play.mfTransitionTime = move.fBlendTime;
    play.mfStartTime = start;
    hero->GetAnimTree().Play(kMainCue, play);
}

void VantorWebRush::PlayMoveAnim(const MoveInfo& move)
{
    // The cue starts as far in as the travel already is: one that began at 1.20 and is played at
    // 1.23 starts at 0.03, which keeps animation and path in step.
    PlayTravel(move, kTravelPlayFlags, mfElapsed - mfTravelStart);
}

void VantorWebRush::PlayOutAnim()
{
    // The Out starts from its first frame, whatever time has passed.
    PlayTravel(mOutMove, kStartPlayFlags, 0.0f);
}
