/*
 * Blends into a bone camera in two stages. The first moves along a straight line from the previous
 * view to this camera's own position while aiming at a second bone. Once the set fraction of the
 * blend time has passed, the last glide pose becomes the source of an ordinary timed blend for the
 * time left. EnterTransition must run first, as it resets the stage, the clock and the stored
 * pose. It also asks the hero once whether to skip the glide altogether.
 */
#include "Gamelogic/Common/Camera/CameraFollowBoneAdvanced.h"

#include <algorithm>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Camera/CamTransition.h"
#include "Gamelogic/Common/Camera/CameraBones.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

BXMatrix3 SourceAxes(const CamTransition& transition)
{
    BXMatrix3 axes;
    axes.SetRow(BXMatrix3::kRightRow, transition.mSourceRight);
    axes.SetRow(BXMatrix3::kUpRow, transition.mSourceUp);
    axes.SetRow(BXMatrix3::kAtRow, transition.mSourceFront);
    return axes;
}

} // namespace

BaseObject* GLInstanciateCameraFollowBoneAdvanced(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CameraFollowBoneAdvanced>(args, first, second);
}

CameraFollowBoneAdvanced::CameraFollowBoneAdvanced(const BaseArgs* args)
    : CameraFollowBone(args), mGlideAxes(BXMatrix3::sIdentity)
{}

CameraFollowBoneAdvanced::~CameraFollowBoneAdvanced() = default;

void CameraFollowBoneAdvanced::Init()
{
    // Reset before UpdateInfo, which leaves the look-at bone as it is when the switch fraction is
    // 0.
    muiLookAtBone = kNoLookAtBone;
    mbHeroAnswer = 0;
    UpdateInfo();
}

uint32_t CameraFollowBoneAdvanced::HandleMessage(uint32_t id, void* data)
{
    if (id == CameraMsg::kRefresh) {
        const BaseArgs* args = GetArgs();
        if (args != nullptr)
            mfSwitchFraction = args->ReadField<float>(kArgSwitchFraction, 0.0f);
        // The bone is looked up before the base handler runs, because that handler may drop
        // mhAnchor. Unlike UpdateInfo, a refresh also takes over a fraction of 0.
        FindLookAtBone();
    }
    return CameraFollowBone::HandleMessage(id, data);
}

// A switch fraction of 0 leaves the present values in place.
void CameraFollowBoneAdvanced::UpdateInfo()
{
    CameraFollowBone::UpdateInfo();
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    const float fraction = args->ReadField<float>(kArgSwitchFraction, 0.0f);
    if (fraction == 0.0f)
        return;
    mfSwitchFraction = fraction;
    FindLookAtBone();
}

void CameraFollowBoneAdvanced::FindLookAtBone()
{
    const BaseArgs* args = GetArgs();
    if (args != nullptr)
        muiLookAtBone = CameraBones::FindIndex(mhAnchor, args->ReadField<uint32_t>(kArgLookAtBoneName, kNoName));
}

// The glide starts from the previous view, so a switch in the first frame
// finishes from there.
void CameraFollowBoneAdvanced::EnterTransition(CamTransition* transition)
{
    // Cleared before asking, so that a missing hero or logic API leaves 0 and the glide is used.
    mbHeroAnswer = 0;
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    if (gpAPILogic != nullptr && hero != kNoGameObjHandle)
        gpAPILogic->SendMessage(hero, nullptr, kMsgHeroIsStealthTakedown, &mbHeroAnswer);
    mbSwitched = 0;
    mfTransitionElapsed = 0.0f;
    mGlidePos = transition->mSourcePos;
    mGlideAxes = SourceAxes(*transition);
    CameraFollowBone::EnterTransition(transition);
}

bool CameraFollowBoneAdvanced::UpdateTransition(float dt, CamTransition* transition)
{
    if (mbHeroAnswer != 0)
        return UpdateLinearByTime(dt, transition);
    if (!mbSwitched) {
        mfTransitionElapsed += dt;
        const float s = mfBlendTime > 0.0f ? mfTransitionElapsed / mfBlendTime : 1.0f;
        if (s >= mfSwitchFraction) {
            mbSwitched = 1;
            // What is left becomes a blend of its own. With a blend time of 2 s and a fraction of
            // 0.5, reaching 1.05 s leaves 0.95 s and a clock at 0, so the total stays 2 s.
            mfBlendTime -= mfTransitionElapsed;
            mfTransitionElapsed = 0.0f;
            CameraTransitions_e kind = static_cast<CameraTransitions_e>(transition->muiTransitionType);
            NegociateTransitionType(kind);
            transition->muiTransitionType = kind;
        }
    }
    const float u = mfBlendTime > 0.0f ? std::min(mfTransitionElapsed / mfBlendTime, 1.0f) : 1.0f;
    const float v = 1.0f - u;
    // A cubic Bezier from 0 to 1 with the two curve values as inner control points. With 0 and 1
    // it is a smoothstep: u = 0.5 gives 0.375 + 0.125 = 0.5.
    const float h = 3.0f * mfBlendCurve1 * v * v * u + 3.0f * mfBlendCurve2 * v * u * u + u * u * u;
    if (!mbSwitched)
        return Glide(dt, h, transition);
    transition->mSourcePos = mGlidePos;
    transition->mSourceRight = mGlideAxes.GetRight();
    transition->mSourceUp = mGlideAxes.GetUp();
    transition->mSourceFront = mGlideAxes.GetAt();
    return UpdateLinearByTime(dt, transition);
}

bool CameraFollowBoneAdvanced::Glide(float dt, float h, CamTransition* transition)
{
    BXVector3 target;
    // Read again each frame, so the end of the glide follows the camera object as it moves.
    GLAPIGameObj::GetPos(mhSelf, nullptr, nullptr, nullptr, nullptr, &target);
    const BXVector3 pos = transition->mSourcePos + (target - transition->mSourcePos) * h;
    BXVector3 look = CameraBones::GetWorldPos(mhAnchor, muiLookAtBone) - pos;
    const float length = look.Length();
    look = length > kLookMinLength ? look / length : BXVector3(0.0f, 0.0f, 1.0f);
    mGlideAxes.FromAtAndWantedUp(look, BXVector3::sUnitY);
    // Stored before the collision step below, which changes just the output. The second stage
    // therefore starts from the glide path and not from a position pushed by an obstacle.
    mGlidePos = pos;
    transition->mOutputPos = pos;
    transition->mOutputRight = mGlideAxes.GetRight();
    transition->mOutputUp = mGlideAxes.GetUp();
    transition->mOutputFront = mGlideAxes.GetAt();
    BXVector3 poi;
    GetPointOfInterestPos(poi);
    HandleTransitionPhysicCollision(dt, poi, transition->mOutputPos);
    // u is capped at 1, where h is exactly 1, so the glide ends even if the switch fraction is
    // never reached.
    return h < 1.0f;
}
