/*
 * Carries the hero in leaps along a spline from one landing object to the next for as long as the
 * stick stays pushed. CheckGuidedJump picks a landing object and lays the path before the module
 * takes over, because activation only starts the clock and the animation and relies on the stored
 * object and path. UpdateJump then turns elapsed time into an eased position on the spline and
 * places the hero there. On arrival it tells the landing object and searches again: a find
 * restarts the leap within the same state, otherwise the state ends and ExitJump chooses what
 * follows.
 */
#include "Gamelogic/BaseVantor/PC/VantorGuidedJump.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOSpline.h"
#include "Engine/Physic/PSBody.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/BaseVantor/PC/VantorModuleCamera.h"
#include "Gamelogic/Common/Util/AnimUtil.h"
#include "Gamelogic/Common/Util/GOUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector2.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kPhysicContext = 6;
constexpr uint32_t kMainLayer = 0xB37092DC;
constexpr uint32_t kLeapCueFlags = AnimCueParams::kHold | AnimCueParams::kNotifyEnd;
constexpr float kfLeapBlend = 0.25f;
// Active 3D objects of the landing group within the search radius.
constexpr uint32_t kCandidateQueryFlags =
    GetObjParams::kFlagActiveOnly | GetObjParams::kFlagCloser | GetObjParams::kFlagGroupId | 0x02;
// What stands under the hero is found among solid objects only.
constexpr uint32_t kSolidObjectMask = 2;
constexpr float kfUnderRayRaise = 0.5f;
constexpr float kfUnderRayLength = 1.0f;
constexpr float kfTopRayHeight = 8.0f;
constexpr float kfSmallSquaredLength = 1e-12f;
// The curve leaves forward and up, and arrives from above and behind.
constexpr float kfStartHandleLength = 3.2f;
constexpr float kfStartHandleRaise = 0.5f;
constexpr float kfStartHandleRiseScale = 1.5f;
constexpr float kfEndHandleBack = 0.2f;
constexpr float kfEndHandleRaise = 0.5f;
constexpr uint32_t kPathSamplesPerSegment = 16;
// The leap's path: take-off and landing.
constexpr uint32_t kPathPointCount = 2;
constexpr float kfTurnSpeed = skfTwoPi;
// Asking for no state ends STATE_JUMP, so ExitJump gets to name the next module.
constexpr uint32_t kLeaveState = BaseObject::kNoState;

// The leap's easing: a cubic Bezier in the plane whose second coordinate is
// the position along the path.
const BXVector2 vPt1(0.0f, 0.0f);
const BXVector2 vPt2(0.35f, 0.35f);
const BXVector2 vPt3(0.1f, 0.5f);
const BXVector2 vPt4(1.0f, 1.0f);

BXMatrix4 HeroPos()
{
    return PlayerData::smHeroPos;
}

BXMatrix3 HeroOri()
{
    const BXMatrix4 pos = HeroPos();
    BXMatrix3 ori;
    ori.SetRow(BXMatrix3::kRightRow, pos.GetRow(BXMatrix3::kRightRow));
    ori.SetRow(BXMatrix3::kUpRow, pos.GetRow(BXMatrix3::kUpRow));
    ori.SetRow(BXMatrix3::kAtRow, pos.GetRow(BXMatrix3::kAtRow));
    return ori;
}

// Clears the result first, so a hit left over in out cannot be mistaken for a new one. Without the
// physics API the cast counts as a miss.
bool Cast(const PSRayIntersectionIn& ray, PSRayIntersectionOut& out)
{
    if (gpAPIPhysic == nullptr)
        return false;
    out.result = PSRayIntersectionOut::kResultNone;
    return gpAPIPhysic->RayIntersect(ray, out) != 0 && out.result != PSRayIntersectionOut::kResultNone;
}

// The solid object the hero stands on, -1 when none.
GameObjHandle FindObjectUnder(const BXVector3& pos)
{
    // The ray starts half a unit above the feet, so it does not begin inside the surface, and ends
    // half a unit below them.
    PSRayIntersectionIn ray;
    ray.start = pos + BXVector3(0.0f, kfUnderRayRaise, 0.0f);
    ray.rayVector = BXVector3(0.0f, -kfUnderRayLength, 0.0f);
    ray.objectMask = kSolidObjectMask;
    ray.objectDisableMask = kSolidObjectMask;
    PSRayIntersectionOut out;
    return Cast(ray, out) ? out.object : kNoGameObjHandle;
}

// The top of the candidate under its position, when it is no higher than
// the hero can reach.
bool FindTop(const BXVector3& candidate, float maxY, BXVector3& top)
{
    // The ray covers the 8 units above the candidate's position, so a top higher than that over
    // its origin is not found. The caller passes the hero's height plus 8 as maxY: with the hero
    // at 2, a top at 10.5 is refused.
    PSRayIntersectionIn ray;
    ray.start = candidate + BXVector3(0.0f, kfTopRayHeight, 0.0f);
    ray.rayVector = BXVector3(0.0f, -kfTopRayHeight, 0.0f);
    ray.objectMask = kSolidObjectMask;
    ray.requester = PSRayIntersectionIn::kCallingObject;
    PSRayIntersectionOut out;
    if (!Cast(ray, out) || out.point.y > maxY)
        return false;
    top = out.point;
    return true;
}

// An object that does not answer leaves FLT_MAX in place, which the caller's limit of 1 treats as
// a refusal.
float AskLanding(GameObjHandle candidate)
{
    float answer = FLT_MAX;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(candidate, nullptr, VantorGuidedJump::kMsgCanLand, &answer);
    return answer;
}

} // namespace

// About 0.866: a candidate may lie up to 30 degrees to either side of the stick direction.
const float VantorGuidedJump::skfMaxGuidanceCosAngle = std::cos(30.0f * skfDegToRad);
const float VantorGuidedJump::skfStickToAtAngleThreshold = std::cos(35.0f * skfDegToRad);

VantorGuidedJump::VantorGuidedJump() : VantorModule(STATE_COUNT, 1)
{
    SetStateFn(STATE_JUMP, static_cast<StepFn>(&VantorGuidedJump::UpdateJump),
               static_cast<TransitionFn>(&VantorGuidedJump::EnterJump),
               static_cast<TransitionFn>(&VantorGuidedJump::ExitJump), nullptr, nullptr, nullptr, kNoState);
}

void VantorGuidedJump::InitAnimHandle()
{
    // mbSide indexes these two cues, so successive leaps alternate between them.
    mauiCues[0] = VantorHurtHelper::FindAnim(kCueLeapA);
    mauiCues[1] = VantorHurtHelper::FindAnim(kCueLeapB);
}

float VantorGuidedJump::GetEasedRatio(float t)
{
    // t is used as the curve's own parameter, and y alone is returned. Halfway through the leap y
    // is (3 * 0.35 + 3 * 0.5 + 1) / 8, about 0.44 of the path.
    return MathUtil::CalculatePosOnCubicBezier(t, vPt1, vPt2, vPt3, vPt4).y;
}

// The stick is tested before the search because a successful search has side effects: it replaces
// the stored landing object and path.
bool VantorGuidedJump::CheckGuidedJump(float)
{
    if (PlayerData::smPlayerInfo.muiPlayerContext != kPlayerContext)
        return false;
    BXVector3 dir;
    if (!PlayerSeemsToAgree(&dir) || !ComputePossibleLandingObject(dir))
        return false;
    if (Vantor* hero = GetVantor())
        hero->SafeSetNextMainModule(this);
    return true;
}

// Writes the direction even when the push is too weak, so callers must check the result before
// using it.
bool VantorGuidedJump::PlayerSeemsToAgree(BXVector3* dir)
{
    float magnitude = 0.0f;
    const BXVector3 input = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
    if (dir != nullptr)
        *dir = input;
    return magnitude >= kfMinStick;
}

// Keeps the candidate with the lowest score. The stored landing object and path change only on
// success.
bool VantorGuidedJump::ComputePossibleLandingObject(const BXVector3& dir)
{
    const BXMatrix4 hero = HeroPos();
    const BXVector3 p = hero.GetTranslation();
    const GameObjHandle under = FindObjectUnder(p);

    GetObjParams query;
    query.muiFlags = kCandidateQueryFlags;
    query.mfPointX = p.x;
    query.mfPointY = p.y;
    query.mfPointZ = p.z;
    query.mfRadius = kfSearchRadius;
    query.muiGroupId = kLandingGroupId;

    GameObjHandle best = kNoGameObjHandle;
    float bestScore = FLT_MAX;
    BXVector3 landing;
    for (GameObjHandle candidate = GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleQueryFirst, &query);
         candidate != kNoGameObjHandle;
         candidate = GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleQueryNext, &query)) {
        // What the hero stands on is left out, or a chained leap could pick the object it has just
        // reached.
        if (candidate == under)
            continue;
        BUVector3 q(0.0f, 0.0f, 0.0f);
        GLAPIGameObj::GetPos(candidate, nullptr, nullptr, nullptr, nullptr, &q);
        BXVector3 flat(q.x - p.x, 0.0f, q.z - p.z);
        const float squared = flat.SquaredLength();
        const float length = squared <= kfSmallSquaredLength ? 0.0f : std::sqrt(squared);
        // A candidate straight above or below has no flat direction; the zero vector gives a
        // facing of 0, which the angle test rejects.
        const BXVector3 n = length > 0.0f ? flat * (1.0f / length) : BXVector3();
        const float facing = n * dir;
        if (facing < skfMaxGuidanceCosAngle)
            continue;
        // The distance error is rounded to a whole number, so candidates at nearly the same
        // distance tie on it and the angle decides between them.
        const float score = static_cast<float>(MathUtil::Round(std::fabs(length - kfPreferredDistance))) +
                            (1.0f - facing) * kfAngleScoreScale;
        // The message goes only to candidates that would not score worse than the best so far. An
        // equal score passes, so the later of two equals wins.
        if (score > bestScore || AskLanding(candidate) > 1.0f)
            continue;
        BXVector3 top;
        if (!FindTop(q, p.y + kfTopRayHeight, top))
            continue;
        best = candidate;
        bestScore = score;
        landing = top;
    }
    if (best == kNoGameObjHandle)
        return false;
    mhLandingObject = best;
    CreateJumpPath(p, hero.GetRow(BXMatrix3::kAtRow), landing);
    return true;
}

// Lays a two-point curve. The handles on the outer sides sit on the points themselves, since no
// curve lies beyond them.
void VantorGuidedJump::CreateJumpPath(const BXVector3& from, const BXVector3& forward, const BXVector3& to)
{
    BSplinePoint points[kPathPointCount];
    points[0].position = from;
    points[0].incoming = from;
    BXVector3 handle = from + forward * kfStartHandleLength;
    // Only a climb raises the handle further. With a level forward, leaping from height 10 to 12
    // puts it at 10 + 0.5 + 1.5 * 2 = 13.5, while leaping down to 8 leaves it at 10.5.
    handle.y = (from.y + forward.y * kfStartHandleLength) + kfStartHandleRaise +
               kfStartHandleRiseScale * std::max(to.y - from.y, 0.0f);
    points[0].outgoing = handle;
    points[1].position = to;
    // A fifth of the way back toward the take-off and half a unit up, so the hero comes down onto
    // the landing point.
    points[1].incoming = to + (from - to) * kfEndHandleBack + BXVector3(0.0f, kfEndHandleRaise, 0.0f);
    points[1].outgoing = to;

    // The previous spline is killed before its handle is overwritten, as nothing else here would
    // still refer to it.
    if (mbPathExists)
        GLAPIGameObj::Kill(mhPath, nullptr);
    mhPath = GOUtil::CreateWorldSpline(points, kPathPointCount, kPathSamplesPerSegment);
    mbPathExists = mhPath != kNoGameObjHandle ? 1 : 0;
}

void VantorGuidedJump::Activate(LogicModuleEnabled_MsgData&)
{
    VantorHurtHelper::SetContext(kPhysicContext);
    Vantor* hero = GetVantor();
    // The spline sets the hero's position each frame, and gravity would pull against it.
    // Deactivate turns it back on.
    if (hero != nullptr)
        hero->EnableGravity(false);
    gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, PSBody::kStateActive);
    SetNextState(STATE_JUMP, kExecutingSlot);
    if (hero != nullptr)
        mhCamera = VantorModuleCamera::Take(*hero, kCameraType);
}

void VantorGuidedJump::Deactivate(LogicModuleDisabled_MsgData&)
{
    VantorModuleCamera::Release(mhCamera);
    if (Vantor* hero = GetVantor())
        hero->EnableGravity(true);
}

void VantorGuidedJump::EnterJump(uint32_t)
{
    InitJump();
    // Speed left from the previous module would otherwise push the body off the path.
    VantorHurtHelper::ZeroLinearVelocity();
}

// Also starts each chained leap, where the state is not entered anew. Flipping mbSide changes both
// the cue and the direction of the camera tilt.
void VantorGuidedJump::InitJump()
{
    mfLeapTime = 0.0f;
    mbSide ^= 1;
    const ResourceHandle cue = mauiCues[mbSide];
    const ResourceHandle anim = AnimUtil::GetCueFirstAnim(cue);
    // The first animation of the cue sets the length of the leap. Without one the duration is 0
    // and UpdateJump finishes the leap on its next step.
    mfLeapDuration = anim != kNoResourceHandle ? gpAPIAnimation->AnimationGetDuration(anim) : 0.0f;
    Vantor* hero = GetVantor();
    if (hero == nullptr || cue == kNoResourceHandle)
        return;
    AnimTreeHelper& tree = hero->GetAnimTree();
    tree.Play(kMainLayer, cue, kLeapCueFlags, AnimCueParams::kTransitionBlend, kfLeapBlend, 0.0f, 1.0f, 1.0f,
              AnimCueParams::kDefaultTransitionFlags);
}

void VantorGuidedJump::UpdateJump(float dt)
{
    Vantor* hero = GetVantor();
    // A module that took over keeps its turn: the leap does not pick a
    // successor over it.
    if (hero != nullptr && hero->CheckTransition(Vantor::CHECK_GUIDEDJUMP, dt))
        return;
    BXVector3 dir;
    // Letting go of the stick ends the leap at once, even in mid-air.
    if (!PlayerSeemsToAgree(&dir)) {
        SetNextState(kLeaveState, kExecutingSlot);
        return;
    }
    mfLeapTime += dt;
    // A leap without a duration is over at once.
    const float t = mfLeapDuration > 0.0f ? std::clamp(mfLeapTime / mfLeapDuration, 0.0f, 1.0f) : 1.0f;
    // The clamp puts the last step exactly on the landing point. With a duration of 0.8, a step
    // reaching 0.82 gives t = 1, and the extra 0.02 is not carried into the next leap.
    const BXVector3 tangent = FollowPath(GetEasedRatio(t), dt);
    SendTilt();
    if (mfLeapTime < mfLeapDuration)
        return;
    // Must come before the next search, which overwrites mhLandingObject on success. The object
    // receives the scaled end tangent, so it learns the direction and strength of the arrival.
    BXVector3 arrival = tangent * kfArrivalVelocityScale;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhLandingObject, nullptr, kMsgArrived, &arrival);
    if (ComputePossibleLandingObject(dir))
        InitJump();
    else
        SetNextState(kLeaveState, kExecutingSlot);
}

// Without a path the hero is not moved and the zero tangent also makes the arrival velocity zero.
BXVector3 VantorGuidedJump::FollowPath(float ratio, float dt)
{
    BUVector3 point(0.0f, 0.0f, 0.0f);
    BUVector3 tangent(0.0f, 0.0f, 0.0f);
    if (!mbPathExists || gpAPIBSpline == nullptr)
        return tangent;
    gpAPIBSpline->GetPos(mhPath, nullptr, ratio, &point, &tangent, nullptr);
    const BXVector3 up(0.0f, 1.0f, 0.0f);
    BXMatrix3 wanted;
    // World up is the reference, so the hero stays upright while he turns toward the tangent; the
    // interpolation spreads that turn over several frames.
    wanted.FromUpAndWantedAt(up, tangent);
    const BXMatrix3 ori = MathUtil::DoLinearInterpolationOri(dt, HeroOri(), wanted, kfTurnSpeed);
    const BXVector3 oriUp = ori.GetUp();
    const BXVector3 oriAt = ori.GetAt();
    GLAPIGameObj::SetPos(kSelf, nullptr, &oriUp, &oriAt, &point);
    return tangent;
}

void VantorGuidedJump::SendTilt()
{
    if (mhCamera == kNoGameObjHandle || gpAPILogic == nullptr)
        return;
    float tilt = mbSide == 0 ? kfCameraTilt : -kfCameraTilt;
    gpAPILogic->SendMessage(mhCamera, nullptr, kMsgCameraTilt, &tilt);
}

// Avoiding an obstacle ahead comes first; otherwise the hero walks on
// unless he falls.
void VantorGuidedJump::ExitJump(uint32_t)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    // Both checks take a time step, but a state exit is given none, so it is read from the engine.
    const float dt = gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_STEP) : 0.0f;
    if (hero->GetObstacleAvoidance().CheckAvoid(dt) || hero->GetFall().CheckFall(dt))
        return;
    hero->SafeSetNextMainModule(&hero->GetGroundMove());
}

uint32_t VantorGuidedJump::HandlePhysicUpdate(PSRedirector_Update_MsgData* data)
{
    // Set before the base class runs, so the base handler sees this result and has the last word
    // on it.
    if (data != nullptr)
        data->result = 1;
    return VantorModule::HandlePhysicUpdate(data);
}
