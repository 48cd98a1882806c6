// The crawl's input: the stick read in the frame of the crawl camera with
// a response curve and a short low-pass, the direction kept over an edge,
// the direction taken from a spline, and the magnet that pulls the stick
// toward a nearby crawl spline or wall-idle transition object.
#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/Manager/CrawlSplineManager.h"
#include "Gamelogic/BaseVantor/Manager/CrawlWallIdleTransitionManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCrawl.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Byte of the crawl block holding the crawl's top speed.
constexpr uint32_t kuiBlockMaxSpeed = 12;

// The stick's response: linear below 0.1, then 0.1 + 0.9 l^2.
constexpr float kfResponseStart = 0.1f;
constexpr float kfResponseBase = 0.1f;
constexpr float kfResponseSlope = 0.9f;
// The camera-relative direction follows the stick in about 0.1 s.
constexpr float kfLowPassRate = 10.0f;
// To the crawl camera on every camera-relative stick read: three zero
// words; its answer is not used.
constexpr uint32_t kMsgCrawlCamInputRead = 0xFCD4C206;
constexpr float kfTinyMagnitude = 1e-6f;
// The last spline direction holds while the surface is this flat.
constexpr float kfSplineDirMaxNormalY = 0.45f;

// Kept direction over an edge: side distance from the edge point, and the
// time (over the top speed) it lasts.
constexpr float kfKeepSideDistance = 0.225f;
// From this cosine up, about 26 degrees or less between the two normals, their cross product gets
// short, and GetKeepInput takes the hero's right axis instead.
constexpr float kfKeepParallelCos = 0.9f;
constexpr float kfKeepTimeDistance = 3.375f;
constexpr float kfKeepRayStartShare = 0.5f;
constexpr uint32_t kuiKeepRaySurfaceFilter = 0xC04;

// Splines near the front probe; picked only near one of their ends.
constexpr float kfClosestSplineRadius = 4.0f;
constexpr float kfSplineEndReach = 0.5f;
// At the search radius of 4 this gives a factor of 1, the narrowest pull cone; right at the probe
// it gives 0, the widest.
constexpr float kfMagnetFactorScale = 0.25f;
constexpr float kfHalf = 0.5f;
// The magnet: a pull direction closer to the stick than this cone takes it.
constexpr float kfMagnetBaseCos = 0.35f;
// The cone's cosine runs from 0.35 (about 70 degrees) at factor 0 to 0.95 (about 18 degrees) at
// factor 1.
constexpr float kfMagnetFactorCos = 0.6f;
constexpr float kfMagnetAimRaise = 0.5f;
constexpr float kfMagnetShortSpline = 1.0f;
constexpr float kfMagnetAimFromEnd = 0.5f;
constexpr float kfWallIdleObjRadius = 4.0f;

// Offsets as crawl directions.
constexpr float kfBehindSurfaceCos = -0.9f;
constexpr float kfBackwardFrontCos = -0.75f;
// In radians, 270 degrees: a quarter turn taken the other way round the normal.
constexpr float kfQuarterTurnSideways = 4.71239f;
constexpr float kfCurvedSurfaceCos = 0.9f;
constexpr float kfAheadCos = 0.5f;

// Spline travel.
constexpr float kfSplineStickDead = 0.25f;
constexpr float kfSplineTurnFlatCos = 0.95f;
constexpr float kfSplineStepDistance = 1.0f;
constexpr float kfSplineInsideMin = 1e-6f;
constexpr float kfSplineInsideMax = 0.999999f;
constexpr float kfSplineRunOn = 0.25f;
constexpr float kfSplineHangingCos = 0.95f;
// In radians, 20 degrees in the negative sense about the surface normal.
constexpr float kfSplineHangingTurn = -0.349066f;
// The obstacle test at a vent end.
constexpr float kfVentRayRaise = 0.25f;
constexpr float kfVentRayLength = 1.75f;
constexpr uint32_t kuiVentRaySurfaceFilter = 1;
constexpr uint32_t kuiVentRayQueryFilter = 2;
constexpr uint32_t kuiVentRayFlags = 0x40;
constexpr uint8_t kaucLeaveAtEnd[2] = {1, 1};
// The camera looks at a wall while its front and the wall's normal are
// below this.
constexpr float kfCameraLookingWallCos = 0.5f;

BXVector3 HeroPosition()
{
    BUVector3 pos;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &pos);
    return pos;
}

BXVector3 Rotated(const BXVector3& v, const BXVector3& axis, float angle)
{
    BXVector3 out = v;
    out.Rotate(axis, angle);
    return out;
}

BXVector3 SplinePos(GameObjHandle spline, float t)
{
    BUVector3 pos;
    gpAPIBSpline->GetPos(spline, nullptr, t, &pos, nullptr, nullptr);
    return pos;
}

} // namespace

// Gives the stick after the response curve, with y negated. Only the returned length is capped at
// 1; x and y keep the curved length, so a corner reading of (1, 1) leaves both above 1. Without a
// hero all three are 0.
float VantorCrawl::GetAnalogInput(float& x, float& y)
{
    x = 0.0f;
    y = 0.0f;
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return 0.0f;
    const float* stick = hero->GetMoveInput();
    x = stick[0];
    y = -stick[1];
    float length = std::sqrt(x * x + y * y);
    if (length >= kfResponseStart) {
        // New length over old length, so both axes scale alike and the direction stays. A stick of
        // length 0.5 gives 0.2 + 0.45 = 0.65, and 0.5 * 0.65 = 0.325, the same as 0.1 + 0.9 *
        // 0.25.
        const float scale = kfResponseBase / length + kfResponseSlope * length;
        x *= scale;
        y *= scale;
        length = kfResponseBase + kfResponseSlope * length * length;
    }
    return std::min(length, 1.0f);
}

BXVector3 VantorCrawl::GetWallCrawlInputRelativeToCamOri(float& magnitude)
{
    float x = 0.0f;
    float y = 0.0f;
    magnitude = GetAnalogInput(x, y);
    // A centred stick also clears mLastInput, so the next push takes its direction at once instead
    // of easing over from an old one.
    if (magnitude <= 0.0f) {
        mCamInputFrame = BXMatrix3::sZero;
        mLastInput = BXVector3::sZero;
        return BXVector3::sZero;
    }
    BUVector3 right;
    BUVector3 up;
    BUVector3 front;
    GLAPIGameObj::GetPos(kSelf, nullptr, &right, &up, &front, nullptr);
    BXMatrix3 hero;
    hero.SetRow(0, right);
    hero.SetRow(1, up);
    hero.SetRow(2, front);
    // The frame is rebuilt on each read from the hero's own axes, turned about his up by
    // mfCamPoseAngle; the camera's transform is not read here.
    mCamInputFrame.Rotate(hero, BXVector3(up), mfCamPoseAngle);
    BXVector3 dir = mCamInputFrame.GetAt() * y + mCamInputFrame.GetRight() * x;
    if (!(mLastInput == BXVector3::sZero)) {
        const float frameTime = gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_STEP) : 0.0f;
        // A step of 1/30 s closes a third of the gap to the new direction. The clamp keeps a step
        // longer than 0.1 s from overshooting it.
        dir = mLastInput + (dir - mLastInput) * std::clamp(kfLowPassRate * frameTime, 0.0f, 1.0f);
    }
    mLastInput = dir;
    return dir;
}

// Picks one source for the crawl direction, in this order: the spline while in spline mode, the
// direction kept over an edge, then either the camera-relative stick or the last spline direction.
// CheckWallMove chooses between moving and idling by whether the result has any length, so a zero
// vector means standing still.
BXVector3 VantorCrawl::GetWallCrawlInput(float& magnitude)
{
    magnitude = 0.0f;
    if (mbSplineMode) {
        if (mhIntroSpline == kNoGameObjHandle)
            return GetWallCrawlFakeInputFromSpline(mSplineInfo.mhSpline, &magnitude, false, nullptr);
        float t = 0.0f;
        const BXVector3 dir = GetWallCrawlFakeInputFromSpline(mhIntroSpline, &magnitude, true, &t);
        // t is the position one step ahead of the hero, so the intro is dropped just before its
        // end: at 0.85 of a spline of length 5 it is 0.85 + 0.2 = 1.05. It stays 0 when the call
        // returns early, as on a centred stick, and the intro is kept.
        if (t >= 1.0f)
            KillIntroSpline();
        return dir;
    }
    if (mKeepInputDir.IsValid() && !mBlockNormal.IsValid() && !PhysicUtil::IsFloor(mBackSampleNormal, &mKeepInputDir) &&
        mfKeepTime > 0.0f && !mbBlockedThisStep) {
        // Written to mLastInput too, so that the low-pass eases out of the kept direction once the
        // stick takes over.
        mLastInput = GetKeepInput(magnitude);
        return mLastInput;
    }
    const bool steep = !mbFloorCrawlMode && mAverageNormal.y <= kfSplineDirMaxNormalY &&
                       !PhysicUtil::IsFloor(mBackSampleNormal, nullptr);
    // The last spline direction outlives spline mode only on flat ground or in floor crawl. Going
    // through this branch drops both it and the kept direction, so neither comes back until it is
    // set anew.
    if (!mSplineInputDir.IsValid() || steep) {
        if (mhCrawlCamera != kNoGameObjHandle && gpAPILogic != nullptr) {
            uint32_t words[3] = {0, 0, 0};
            gpAPILogic->SendMessage(mhCrawlCamera, nullptr, kMsgCrawlCamInputRead, words);
        }
        BXVector3 dir = GetWallCrawlInputRelativeToCamOri(magnitude);
        mSplineInputDir = BXVector3::sInvalid;
        mKeepInputDir = BXVector3::sInvalid;
        mfKeepTime = 0.0f;
        // May replace dir as a whole. mLastInput was stored before this, so the low-pass never
        // blends from a magnet direction.
        UpdateMagnetInput(dir);
        return dir;
    }
    float x = 0.0f;
    float y = 0.0f;
    magnitude = GetAnalogInput(x, y);
    BXVector3 dir = mSplineInputDir;
    if (magnitude > kfTinyMagnitude)
        dir = (mAverageNormal ^ dir) ^ mAverageNormal;
    mLastInput = dir;
    return dir;
}

// Steers without the stick, at full magnitude. Under a ceiling the hero heads along the part of
// the kept normal that lies in the surface, until he is 0.225 past the edge point on the side
// axis; otherwise, and after that, he follows his front.
BXVector3 VantorCrawl::GetKeepInput(float& magnitude) const
{
    magnitude = 1.0f;
    if (!PhysicUtil::IsCeiling(mSurfaceNormal, &mKeepInputDir))
        return mSurfaceFront;
    const BXVector3 side = std::fabs(mKeepNormal * mSurfaceNormal) < kfKeepParallelCos ? mKeepNormal ^ mSurfaceNormal
                                                                                      : mDisplayOri.GetRight();
    if ((mSurfacePos - mKeepPos) * side < kfKeepSideDistance)
        return mSurfaceNormal ^ side;
    return mSurfaceFront;
}

// Looks back at the face just left: the ray starts halfway along the second leg and runs against
// the first. A hit supplies the normal and point GetKeepInput steers by; on a miss, or with a
// block normal set, nothing is changed.
bool VantorCrawl::TryKeepInput(const BXVector3& keepDir, const BXVector3& firstLeg, const BXVector3& corner,
                               const BXVector3& secondLeg)
{
    if (mBlockNormal.IsValid())
        return false;
    PSRayIntersectionOut out;
    if (PhysicUtil::Raycast(corner + secondLeg * kfKeepRayStartShare, -firstLeg, 0.0f, 0, kuiKeepRaySurfaceFilter,
                            kSelf, out, 0) == PSRayIntersectionOut::kResultNone)
        return false;
    mKeepNormal = out.normal;
    mKeepPos = out.point;
    mKeepInputDir = keepDir;
    const float maxSpeed = ReadParamFloat(mpParamBlock, kuiBlockMaxSpeed, 0.0f);
    // A top speed of 4.5 gives 0.75. Without a top speed the time is 0, and GetWallCrawlInput then
    // passes over the kept direction.
    mfKeepTime = maxSpeed > 0.0f ? kfKeepTimeDistance / maxSpeed : 0.0f;
    return true;
}

void VantorCrawl::UpdateClosestSpline()
{
    if (!mFrontProbePos.IsValid())
        return;
    if (mSplineInputDir.IsValid()) {
        mhClosestSpline = kNoGameObjHandle;
        return;
    }
    // Remembered for the end test below: a spline is first picked only near an end, but once one
    // is held the hero may move on to its middle without losing it.
    const GameObjHandle before = mhClosestSpline;
    BXVector3 point;
    float t = 0.0f;
    mhClosestSpline = CrawlSplineManager::GetSpline(mFrontProbePos, kfClosestSplineRadius, 0, &point, &t);
    // A spline without length is left alone.
    if (mhClosestSpline != kNoGameObjHandle && gpAPIBSpline->GetLength(mhClosestSpline, nullptr) <= kfMinSplineLength)
        mhClosestSpline = kNoGameObjHandle;
    if (mhClosestSpline == kNoGameObjHandle) {
        mfMagnetFactor = 1.0f;
        return;
    }
    const float fromEnd = t > kfHalf ? 1.0f - t : t;
    // On a spline of length 10, t = 0.97 is 0.3 from the end and gets picked; t = 0.9 is 1.0 away
    // and is refused unless a spline was already held.
    if (fromEnd * gpAPIBSpline->GetLength(mhClosestSpline, nullptr) > kfSplineEndReach &&
        before == kNoGameObjHandle) {
        mhClosestSpline = kNoGameObjHandle;
        return;
    }
    mfMagnetFactor = std::min(1.0f, kfMagnetFactorScale * std::sqrt((point - mFrontProbePos).SquaredLength()));
}

// The closest spline has priority; a wall-idle transition object is looked for only without one,
// and not in floor crawl. It reads mhClosestSpline as it stands, so UpdateClosestSpline has to run
// first for a current target.
void VantorCrawl::RefreshMagnetTarget()
{
    mhMagnetTarget = mhClosestSpline;
    if (mhMagnetTarget != kNoGameObjHandle || mbFloorCrawlMode || !mFrontProbePos.IsValid())
        return;
    mhMagnetTarget = CrawlWallIdleTransitionManager::GetObj(mFrontProbePos, nullptr, kfWallIdleObjRadius, 0, nullptr);
}

void VantorCrawl::UpdateMagnetInput(BXVector3& dir)
{
    if (mhMagnetTarget == kNoGameObjHandle)
        return;
    BXVector3 pull;
    if (mhMagnetTarget == mhClosestSpline) {
        // Run as a preview, so mfSplineT, mSplineInputDir and the leave messages are untouched.
        // The call can still change mbTowardsEnd and mbSplineFollowing.
        pull = GetWallCrawlFakeInputFromSpline(mhMagnetTarget, nullptr, true, nullptr);
    } else {
        BXVector3 aim;
        if (GLAPIGameObj::GetType(mhMagnetTarget, nullptr) == GAMEOBJ_SPLINE) {
            const float length = gpAPIBSpline->GetLength(mhMagnetTarget, nullptr);
            if (length <= kfMagnetShortSpline) {
                aim = SplinePos(mhMagnetTarget, kfHalf);
            } else {
                // Only the two ends attract. On a length of 4, a hero at 0.2 is aimed at 0.5 and
                // one at 3.8 at 3.5; at 2 there is no pull.
                const float along =
                    gpAPIBSpline->GetNearestPoint(mhMagnetTarget, nullptr, 0, mSurfacePos, nullptr, nullptr) * length;
                float at = 0.0f;
                if (along <= kfMagnetAimFromEnd)
                    at = kfMagnetAimFromEnd;
                else if (along > length - kfMagnetAimFromEnd)
                    at = length - kfMagnetAimFromEnd;
                else
                    return;
                BUVector3 pos;
                gpAPIBSpline->GetPosAtDistance(mhMagnetTarget, nullptr, at, &pos, nullptr, nullptr);
                aim = pos;
            }
        } else {
            BUVector3 pos;
            GLAPIGameObj::GetPos(mhMagnetTarget, nullptr, nullptr, nullptr, nullptr, &pos);
            aim = pos;
        }
        aim.y += kfMagnetAimRaise;
        pull = ConvertOffsetToInput(aim - mSurfacePos);
    }
    // dir is not normalized, so a weak stick resists the pull: held at half it settles at 0.325,
    // below even the widest cone's 0.35. A centred stick is never pulled.
    if (pull * dir > kfMagnetBaseCos + kfMagnetFactorCos * mfMagnetFactor)
        dir = pull;
}

// Turns an offset to a target into a direction the crawl can take. A target behind the surface is
// flattened onto it, a curved surface keeps the offset's own direction, and a flat one snaps to
// front, right or left.
BXVector3 VantorCrawl::ConvertOffsetToInput(const BXVector3& offset) const
{
    BXVector3 d = offset;
    d.TryNormalize();
    const float behind = d * mAverageNormal;
    if (behind < kfBehindSurfaceCos) {
        d = d - mAverageNormal * behind;
        d.TryNormalize();
        // A flattened direction that points mostly backward becomes a sideways one, so the hero
        // turns off instead of reversing on the spot.
        if (d * mSurfaceFront < kfBackwardFrontCos)
            return Rotated(mSurfaceFront, mSurfaceNormal, kfQuarterTurnSideways);
        return d;
    }
    if (mAverageNormal * mSurfaceNormal < kfCurvedSurfaceCos) {
        d = d - mSurfaceNormal * (d * mSurfaceNormal);
        d.TryNormalize();
        return d;
    }
    // Within 60 degrees of the front counts as ahead. Anything else, even straight behind, goes to
    // the side it leans to, and to the right on a tie.
    if (d * mSurfaceFront > kfAheadCos)
        return mSurfaceFront;
    const BXVector3 right = mDisplayOri.GetRight();
    return d * right < 0.0f ? -right : right;
}

// Finds the hero's nearest point on the spline, steps one unit on from it and returns the crawl
// direction to that place. The stick decides only whether and which way to travel. With preview
// set, no turn is started, no message is posted and no travel state of the spline position is
// stored.
BXVector3 VantorCrawl::GetWallCrawlFakeInputFromSpline(GameObjHandle spline, float* magnitude, bool preview,
                                                       float* tOut)
{
    if (magnitude != nullptr)
        *magnitude = 0.0f;
    // No step along a spline without length.
    const float length = spline != kNoGameObjHandle ? gpAPIBSpline->GetLength(spline, nullptr) : 0.0f;
    // Also guards the division by length further down.
    if (length <= kfMinSplineLength)
        return BXVector3::sZero;
    const BXVector3 hero = HeroPosition();
    BUVector3 nearest;
    BUVector3 tangentRaw;
    const float t = gpAPIBSpline->GetNearestPoint(spline, nullptr, 0, hero, &nearest, &tangentRaw);
    const BXVector3 p = nearest;
    const BXVector3 tangent = tangentRaw;
    const bool isIntro = spline == mhIntroSpline;
    const bool startDir = isIntro || mbStartTowardsEnd;
    if (!preview)
        mfSplineT = t;
    // Auto-move counts only for real travel, while the transition camera drives previews as well.
    // Either way the stick is ignored and the magnitude is 1.
    const bool driven =
        (!preview && (mSplineInfo.muiFlags & CrawlSplineInfo::kFlagAutoMove) != 0) || mbTransitionCamActive;
    if (driven) {
        mbTowardsEnd = startDir;
        if (magnitude != nullptr)
            *magnitude = 1.0f;
    } else {
        float x = 0.0f;
        float y = 0.0f;
        const float m = GetAnalogInput(x, y);
        if (m <= 0.0f) {
            if (mbSplineTurning && mbTurnRevertible)
                SplineCam180(false, true, nullptr);
            mbSplineFollowing = false;
            return BXVector3::sZero;
        }
        if ((mSplineInfo.muiFlags & CrawlSplineInfo::kFlagOneWay) != 0) {
            // Any push of the stick moves the hero in the fixed direction, even one pointing the
            // other way.
            mbTowardsEnd = startDir;
        } else if (!mbSplineFollowing || mbSplineTurning) {
            float m2 = 0.0f;
            const BXVector3 stick =
                GetInputDirectionRelativeToCam(&m2, &mSurfaceNormal, nullptr, kfSplineStickDead, kfSplineStickDead);
            const bool along = stick * tangent > 0.0f;
            if (m2 > kfSplineStickDead) {
                // Pushing the way of travel starts following, and the stick is then not compared
                // with the tangent again until mbSplineFollowing is cleared, as a centred stick
                // does. Pushing against it gives no movement and may start a half turn, if none is
                // running, the cooldown is over and the surface ahead is nearly flat.
                if (along == mbTowardsEnd) {
                    if (mbSplineTurning && mbTurnRevertible)
                        SplineCam180(false, true, nullptr);
                    mbSplineFollowing = true;
                } else {
                    if (!preview && !mbSplineTurning && mfTurnCooldown <= 0.0f &&
                        mSurfaceNormal * mSmoothedFrontNormal > kfSplineTurnFlatCos)
                        SplineCam180(true, true, &t);
                    mbSplineFollowing = false;
                    return BXVector3::sZero;
                }
            }
        }
        if (magnitude != nullptr)
            *magnitude = m;
    }
    const float step = (isIntro || mbTowardsEnd) ? kfSplineStepDistance : -kfSplineStepDistance;
    // One unit as a share of the spline: 0.25 on a length of 4.
    const float stepped = t + step / length;
    if (tOut != nullptr)
        *tOut = stepped;
    const bool atEnd = mbTowardsEnd ? stepped >= 1.0f : stepped <= 0.0f;
    if (!preview && !mbSplineTurning && atEnd) {
        const bool vent = (stepped < kfHalf ? mSplineInfo.mbStartIsVent : mSplineInfo.mbEndIsVent) != 0;
        PSRayIntersectionOut out;
        const BXVector3 ray = (mbTowardsEnd ? tangent : -tangent) * kfVentRayLength;
        // An obstacle just beyond a vent end holds the hero on the spline: the call ends before
        // the leave messages are posted.
        if (vent && PhysicUtil::Raycast(mSurfacePos + mSurfaceNormal * kfVentRayRaise, ray, 0.0f,
                                        kuiVentRayQueryFilter, kuiVentRaySurfaceFilter, kSelf, out,
                                        kuiVentRayFlags) != PSRayIntersectionOut::kResultNone) {
            if (magnitude != nullptr)
                *magnitude = 0.0f;
            mbSplineFollowing = false;
            return BXVector3::sZero;
        }
        if (gpAPILogic != nullptr) {
            gpAPILogic->PostMessage(spline, nullptr, kMsgLeaveSpline, kaucLeaveAtEnd, sizeof(kaucLeaveAtEnd),
                                    ENGINE_STATE_CURRENT_PHASE);
            if (mbSplineMode) {
                const uint8_t off = 0;
                gpAPILogic->PostMessage(kSelf, nullptr, kMsgSetSplineMode, &off, sizeof(off),
                                        ENGINE_STATE_CURRENT_PHASE);
            }
        }
    }
    BXVector3 target;
    if (stepped > kfSplineInsideMin && stepped < kfSplineInsideMax) {
        target = SplinePos(spline, stepped);
    } else {
        // Past an end the target runs on along the tangent, so there is still a direction while
        // leaving: 1.1 gives 0.1 + 0.25 = 0.35 beyond the end, and -0.1 gives -0.35 from the
        // start.
        const float over = stepped > kfHalf ? stepped - 1.0f : stepped;
        const float runOn = over < kfSplineInsideMin ? over - kfSplineRunOn : over + kfSplineRunOn;
        target = SplinePos(spline, std::clamp(stepped, 0.0f, 1.0f)) + tangent * runOn;
    }
    BXVector3 result = ConvertOffsetToInput(target - hero);
    // The offset is not normalized, so 0.95 acts here as a distance of the spline out from the
    // surface along its normal.
    if ((p - hero) * mSurfaceNormal > kfSplineHangingCos)
        result = Rotated(result, mSurfaceNormal, kfSplineHangingTurn);
    if (!preview)
        mSplineInputDir = result;
    return result;
}

// The limit is loose: facing the wall head-on gives -1 and looking along it gives 0, both
// accepted. Only a camera front within 60 degrees of the outward normal fails.
bool VantorCrawl::IsCameraLookingWall(const BXVector3& normal) const
{
    BUVector3 front(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mahCameras[0], nullptr, nullptr, nullptr, &front, nullptr);
    return BXVector3(front) * normal < kfCameraLookingWallCos;
}
