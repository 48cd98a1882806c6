/*
 * Throws the hero away from mData.mOrigin along a spline, either against a wall or onto the
 * ground. Activation picks the destination once and with it the first state; entering that state
 * builds the spline, and each update moves the hero along it by elapsed time. Arrival leads to the
 * wall or ground landing state, and the end of the landing animation passes control to another
 * hero module. The choice of destination leaves its results in mDestination, its normal and the
 * static path points, so it has to run before a path is built.
 */
#include "Gamelogic/BaseVantor/PC/VantorShockwaveHurt.h"

#include <algorithm>
#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorDeath.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Helper/HeightMapHelper.h"
#include "Gamelogic/Common/Util/GOUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kTreeIndex = 0;
constexpr uint32_t kModuleCue = 0xF4C23A35;
constexpr uint32_t kOverlayName = 0xE4CB24C0;
constexpr uint32_t kEventTransition = 0x06C6B6C3;
constexpr uint32_t kAirAnimOffset = 12;
constexpr uint32_t kAirLoopAnimOffset = 16;
constexpr uint32_t kWallLandingAnimOffset = 20;
constexpr uint32_t kGetUpAnimOffset = 24;
constexpr uint32_t kWallLandingActionsOffset = 28;
constexpr uint32_t kGetUpActionsOffset = 32;
constexpr uint32_t kHittableGroup = 32;
constexpr uint32_t kCameraShockwave = 24;
constexpr uint32_t kReferenceBone = 18;

constexpr float kLowStartHeight = 2.0f;
constexpr float kLowStartRaise = 10.0f;
constexpr float kHighPointThreshold = 6.0f;
constexpr float kWallHeightDrop = 7.5f;
constexpr float kFirstHighPointShare = 0.75f;
constexpr float kMinWallHeight = 2.0f;
constexpr float kValidateRayLength = 1.0f;
constexpr float kGroundRayBack = 4.0f;
constexpr float kGroundRayRise = 400.0f;
constexpr float kGroundRayLength = 600.0f;
constexpr float kPathRayShorten = 1.0f;
constexpr uint32_t kRayFlags = PSRayIntersectionIn::kFlagTwoSided;
constexpr uint32_t kRayMask = 0x100001;
constexpr float kNormalRayLength = 1.0f;

constexpr float kMinHighPointRise = 10.0f;
constexpr float kHighPointNearDestination = 1.0f;
constexpr float kHighPointAboveDestination = 5.0f;
// A squared distance: two high points must lie more than 5 units apart to get a path point each.
constexpr float kFourPointSpacingSq = 25.0f;
constexpr float kHandleShort = 0.33f;
constexpr float kHandleLong = 0.66f;
constexpr float kHandleHalf = 0.5f;
constexpr float kWallMidShare = 0.66f;

constexpr float kDurationBase = 0.25f;
constexpr float kDurationRange = 0.5f;
constexpr float kDurationMinLength = 20.0f;
constexpr float kDurationLengthSpan = 130.0f;
// Keeps the distance asked of the spline just short of its full length.
constexpr float kMaxPathShare = 0.9999f;
constexpr float kPanAngle = 3.1415927f;
constexpr float kPanNoValue = -1.0f;
// A health ratio has to exceed this for the hero to land on a wall alive, which avoids comparing a
// float with exactly zero.
constexpr float kAliveRatio = 1.0e-6f;

constexpr uint32_t kSplineSamples = 32;
constexpr uint32_t kFlagsOnce = 24;
constexpr uint32_t kFlagsLoop = 1;
constexpr uint8_t kOverlayTransition = 1;
constexpr uint8_t kTransition = 2;
constexpr float kBlend = 0.1f;
constexpr uint32_t kLastWord = 1;

// The point of the line from start to end closest to p horizontally, at
// p's height.
BXVector3 OntoLine(const BXVector3& p, const BXVector3& start, const BXVector3& end)
{
    // Only x and z decide the place on the line. For a line from (0, 0, 0) to (10, 0, 0) and p =
    // (4, 7, 3), t is 40 / 100 = 0.4 and the result is (4, 7, 0). t is not clamped, so a point
    // beyond an end stays beyond it.
    const BXVector3 line = MathUtil::Flat(end - start);
    const float lengthSq = line.SquaredLength();
    // Start and end above each other give no direction, and the division below would be by zero.
    if (!(lengthSq > 0.0f))
        return p;
    const float t = (MathUtil::Flat(p - start) * line) / lengthSq;
    const BXVector3 on = start + line * t;
    return BXVector3(on.x, p.y, on.z);
}

float GroundReference()
{
    return PlayerData::smPlayerInfo.mfGroundReference;
}

bool CastRay(const BXVector3& start, const BXVector3& ray, PSRayIntersectionOut& hit)
{
    PSRayIntersectionIn in;
    in.start = start;
    in.rayVector = ray;
    in.flags = kRayFlags;
    in.objectMask = kRayMask;
    in.environmentMask = kRayMask;
    // The rays start at or near the hero, who would otherwise be able to block his own ray.
    in.ignoredObject = PSRayIntersectionIn::kCallingObject;
    return gpAPIPhysic->RayIntersect(in, hit) != 0;
}

ResourceHandle BlockAnim(const BaseArgs* block, uint32_t offset)
{
    if (block == nullptr)
        return kNoResourceHandle;
    return VantorHurtHelper::FindAnim(block->ReadField<uint32_t>(offset, kNoResourceHandle));
}

} // namespace

// Radians: straight ahead, then 10 degrees to either side, then 20. The search stops at the first
// hit, so this order favours the wall closest to the straight push direction, even if a wider ray
// would meet a nearer one.
const float VantorShockwaveHurt::skfRaycastAngles[kRayAngleCount] = {0.0f, -0.17453292f, 0.17453292f, -0.34906584f,
                                                                     0.34906584f};
// Static because the height map callback gets a cell and no module. They are shared by all
// instances and hold the result of the latest ChooseDestination, which the path builders read when
// the throw state is entered.
BXVector3 VantorShockwaveHurt::smvInitialPos(skfInvalidFloat, skfInvalidFloat, skfInvalidFloat);
BXVector3 VantorShockwaveHurt::smvFirstHighPoint(skfInvalidFloat, skfInvalidFloat, skfInvalidFloat);
BXVector3 VantorShockwaveHurt::smvHighestMapPoint(skfInvalidFloat, skfInvalidFloat, skfInvalidFloat);

VantorShockwaveHurt::VantorShockwaveHurt() : VantorModule(STATE_COUNT, 1), mAnimTree(kTreeIndex, kSelf)
{
    // Both throw states step through UpdateThrow and differ in the state they arrive in. The last
    // state has no step function; the end of its animation finishes it.
    SetStateFn(STATE_AIR, static_cast<StepFn>(&VantorShockwaveHurt::UpdateAirHurt),
               static_cast<TransitionFn>(&VantorShockwaveHurt::EnterAirHurt), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetStateFn(STATE_AIR_WALL, static_cast<StepFn>(&VantorShockwaveHurt::UpdateAirHurtWall),
               static_cast<TransitionFn>(&VantorShockwaveHurt::EnterAirHurtWall), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetStateFn(STATE_GROUND, static_cast<StepFn>(&VantorShockwaveHurt::UpdateGroundHurt),
               static_cast<TransitionFn>(&VantorShockwaveHurt::EnterGroundHurt), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetStateFn(STATE_GROUND_OUT, nullptr, static_cast<TransitionFn>(&VantorShockwaveHurt::EnterGroundHurtOut), nullptr,
               nullptr, nullptr, nullptr, kNoState);
    mpBlock = VantorHurtHelper::FindParamBlock(kBlockName);
    mDestinationNormal = BXVector3::sInvalid;
}

VantorShockwaveHurt::~VantorShockwaveHurt()
{
    KillSpline();
}

uint32_t VantorShockwaveHurt::GetModuleType() const
{
    return Vantor::VNMODULE_SHOCKWAVEHURT;
}

// Has to run before a state is entered, since the states play these handles. Without a parameter
// block the four block animations stay kNoResourceHandle.
void VantorShockwaveHurt::InitAnimHandle()
{
    mhAirAnim = BlockAnim(mpBlock, kAirAnimOffset);
    mhAirLoopAnim = BlockAnim(mpBlock, kAirLoopAnimOffset);
    mhWallLandingAnim = BlockAnim(mpBlock, kWallLandingAnimOffset);
    mhGetUpAnim = BlockAnim(mpBlock, kGetUpAnimOffset);
    mhOverlay = VantorHurtHelper::FindAnim(kOverlayName);
}

void VantorShockwaveHurt::Activate(LogicModuleEnabled_MsgData&)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    // The hero leaves the hittable group for the whole hurt; Deactivate puts him back.
    GLAPIGameObj::RemoveGroupMask(kSelf, nullptr, kHittableGroup);
    muiCamera = hero->RegisterCamera(static_cast<Vantor::VNCameraType_e>(kCameraShockwave));
    // The spline sets the position in each update, and gravity would pull against it.
    hero->EnableGravity(false);
    BXMatrix3 ori;
    BXVector3 heroPos;
    VantorHurtHelper::GetHeroTransform(ori, heroPos);
    BXVector3 right;
    BXVector3 up;
    BXVector3 at;
    // Falls back to the hero's own position if the bone query writes nothing.
    BXVector3 bone = heroPos;
    gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, hero->GetBone(kReferenceBone), &right, &up, &at, &bone);
    SetNextState(ChooseDestination(heroPos, bone), 0);
}

// Prefers a wall and returns STATE_AIR for it; otherwise settles on a ground point and returns
// STATE_GROUND. mbWallFound carries the wall result between the steps, and may be set by a physics
// ray or by the height map.
uint32_t VantorShockwaveHurt::ChooseDestination(const BXVector3& heroPos, const BXVector3& bonePos)
{
    mbWallFound = 0;
    mDestinationNormal = BXVector3::sInvalid;
    smvInitialPos = heroPos;
    smvFirstHighPoint = BXVector3::sInvalid;
    smvHighestMapPoint = BXVector3::sInvalid;
    FindHurtWallDestination(bonePos);
    HeightMapHelper* map = PlayerData::smpHeightMapHelper;
    // With no wall in the physics rays, terrain that rises into the line to the ground destination
    // counts as a wall too.
    if (mbWallFound == 0 && map != nullptr) {
        BXVector3 hit;
        if (map->RayCast(heroPos, mDestination - heroPos, hit)) {
            mDestination = hit;
            mbWallFound = 1;
        }
    }
    ScanHeightMap(heroPos);
    if (mbWallFound != 0) {
        if (smvHighestMapPoint.IsValid()) {
            // The landing height comes from the highest cell on the way, not from the ray hit.
            // With a highest cell at 27.5, the hero lands at 20 and the first high point moves to
            // 0.75 * 20 = 15.
            smvHighestMapPoint.y -= kWallHeightDrop;
            mDestination.y = smvHighestMapPoint.y;
            if (smvFirstHighPoint.IsValid())
                smvFirstHighPoint.y = kFirstHighPointShare * smvHighestMapPoint.y;
        }
        // The height was changed after the wall was found, so the wall has to be confirmed at the
        // new height. If that fails, the same destination is turned into a ground point.
        if (GroundReference() + mDestination.y >= kMinWallHeight && ValidateWallHurtPos())
            return STATE_AIR;
        mbWallFound = 0;
        RayCastToFindGroundHurtPos();
    }
    // The destination may have moved since the first scan. The points found then are not cleared:
    // a first high point stays, and the highest gives way only to a cell at least as high.
    ScanHeightMap(heroPos);
    BXVector3 toDestination = mDestination - heroPos;
    const float length = std::sqrt(toDestination.SquaredLength());
    // Stops one unit early so that the surface at the destination does not count as an obstacle.
    // Paths shorter than that give a zero ray instead of a negative length.
    toDestination.SetLength(std::max(0.0f, length - kPathRayShorten));
    PSRayIntersectionOut hit;
    if (!CastRay(heroPos, toDestination, hit)) {
        mDestinationNormal = hit.normal;
        // Nothing is in the way, so the path needs no high points: the midpoint alone shapes it,
        // which leads BuildGroundPath to its three-point form.
        smvFirstHighPoint = BXVector3::sInvalid;
        smvHighestMapPoint = (heroPos + mDestination) * 0.5f;
    }
    return STATE_GROUND;
}

bool VantorShockwaveHurt::FindHurtWallDestination(const BXVector3& start)
{
    BXVector3 from = start;
    // A start less than 2 above the ground reference is raised by 10, so 1 becomes 11, to keep the
    // level rays from running along the floor.
    if (from.y - GroundReference() < kLowStartHeight)
        from.y += kLowStartRaise;
    const BXVector3 away = VantorHurtHelper::FlatOrForward(start - mData.mOrigin);
    for (float angle : skfRaycastAngles) {
        BXVector3 direction;
        direction.RotateY(away, angle);
        PSRayIntersectionOut hit;
        if (CastRay(from, direction * kWallRayLength, hit)) {
            mDestination = hit.point;
            mDestinationNormal = hit.normal;
            mbWallFound = 1;
            return true;
        }
    }
    // No wall within reach: aim a fixed length straight away from the origin, take the height from
    // the map if there is one, then let the downward ray refine it.
    mDestination = start + away * kGroundThrowLength;
    if (HeightMapHelper* map = PlayerData::smpHeightMapHelper)
        mDestination.y = map->GetHeightAtPosition(mDestination, 0.0f);
    RayCastToFindGroundHurtPos();
    return false;
}

void VantorShockwaveHurt::RayCastToFindGroundHurtPos()
{
    // Drops a ray from 400 above the ground reference to 200 below it. It falls 4 units nearer to
    // the origin than the destination, so a hit also pulls the destination back by that much. On a
    // miss, destination and normal stay as they were.
    const BXVector3 back = VantorHurtHelper::FlatOrForward(mData.mOrigin - mDestination);
    BXVector3 start = mDestination + back * kGroundRayBack;
    start.y = GroundReference() + kGroundRayRise;
    PSRayIntersectionOut hit;
    if (!CastRay(start, BXVector3(0.0f, -kGroundRayLength, 0.0f), hit))
        return;
    mDestination = hit.point;
    mDestinationNormal = hit.normal;
}

bool VantorShockwaveHurt::ValidateWallHurtPos() const
{
    // Looks one unit further along the push direction, where the wall surface should be. Only
    // whether something is hit matters, so the stored normal is left alone.
    const BXVector3 away = VantorHurtHelper::FlatOrForward(mDestination - mData.mOrigin);
    PSRayIntersectionOut hit;
    return CastRay(mDestination, away * kValidateRayLength, hit);
}

void VantorShockwaveHurt::ScanHeightMap(const BXVector3& from)
{
    HeightMapHelper* map = PlayerData::smpHeightMapHelper;
    if (map == nullptr)
        return;
    BXVector3 hit;
    // The return value and hit are not used here; the scan is made for what the callback stores in
    // the static points.
    map->RayCast(from, mDestination - from, hit, &VantorShockwaveHurt::ProcessHeightMapGridCell);
}

bool VantorShockwaveHurt::ProcessHeightMapGridCell(const BXVector3& cell)
{
    // A cell counts as the first high point if it differs from the start by more than 6 in either
    // direction, so a drop counts as well as a rise.
    if (!smvFirstHighPoint.IsValid() && std::fabs(cell.y - smvInitialPos.y) > kHighPointThreshold)
        smvFirstHighPoint = cell;
    // On equal heights the later cell wins, which puts the point nearer the end of the scan.
    if (!smvHighestMapPoint.IsValid() || cell.y >= smvHighestMapPoint.y)
        smvHighestMapPoint = cell;
    return false;
}

uint32_t VantorShockwaveHurt::BuildWallPath(BSplinePoint* points) const
{
    const BXVector3 s = smvInitialPos;
    const BXVector3 d = mDestination;
    // The middle point lies 66% along the straight line. Each entry holds the position, the handle
    // towards the previous point and the handle towards the next. From height 0 to 10 the middle
    // is at 6.6, and the first handle rises by 0.33 * 6.6, about 2.18.
    const BXVector3 p1 = s + (d - s) * kWallMidShare;
    points[0] = {s, s, MathUtil::Raised(s, kHandleShort * std::fabs(s.y - p1.y))};
    points[1] = {p1, p1 + (s - p1) * kHandleShort, p1 + (d - p1) * kHandleShort};
    // The last handle is flat, so the hero meets the wall travelling level.
    points[2] = {d, d + MathUtil::Flat(p1 - d) * kHandleShort, d};
    return 3;
}

// Fills three or four points and returns the count; the array must hold kMaxPathPoints. The high
// points are worked on as copies, so the static points keep their values.
uint32_t VantorShockwaveHurt::BuildGroundPath(BSplinePoint* points) const
{
    const BXVector3 s = smvInitialPos;
    const BXVector3 d = mDestination;
    BXVector3 first = smvFirstHighPoint;
    BXVector3 highest = smvHighestMapPoint.IsValid() ? smvHighestMapPoint : (s + d) * 0.5f;
    const float floor = GroundReference() + kMinHighPointRise;
    // The arc has to reach at least 10 above the ground reference. With the reference at 0, a
    // highest point at 4 becomes 10 and takes the first high point to the same height.
    if (highest.y < floor) {
        highest.y = floor;
        if (first.IsValid())
            first.y = highest.y;
    }
    if (first.IsValid() && first.y < floor)
        first.y = floor;
    // A high point almost over the destination, within 1 unit horizontally, is set to 5 above it
    // to keep the final drop short.
    if (MathUtil::Flat(highest - d).SquaredLength() < kHighPointNearDestination * kHighPointNearDestination)
        highest.y = d.y + kHighPointAboveDestination;
    if (first.IsValid() &&
        MathUtil::Flat(first - d).SquaredLength() < kHighPointNearDestination * kHighPointNearDestination)
        first.y = d.y + kHighPointAboveDestination;

    uint32_t count = 3;
    if (first.IsValid() && (first - highest).SquaredLength() > kFourPointSpacingSq) {
        // Both points take the greater height, which makes the middle of the flight level.
        const float top = std::max(first.y, highest.y);
        first.y = top;
        highest.y = top;
        if ((first - s).SquaredLength() > (highest - s).SquaredLength())
            highest = first;
        // High points come from grid cells that may lie beside the path; moving them onto the line
        // from start to end keeps the throw from swerving.
        const BXVector3 p1 = OntoLine(first, s, d);
        const BXVector3 p2 = OntoLine(highest, s, d);
        points[1] = {p1, p1 + MathUtil::Flat(s - p1) * kHandleLong, p1 + (p2 - p1) * kHandleShort};
        points[2] = {p2, p2 + (p1 - p2) * kHandleShort, p2 + (d - p2) * kHandleLong};
        count = 4;
    } else {
        const BXVector3 p1 = OntoLine(highest, s, d);
        points[1] = {p1, p1 + MathUtil::Flat(s - p1) * kHandleHalf, p1 + MathUtil::Flat(d - p1) * kHandleHalf};
    }
    // The end handle depends on the last middle point, whose index differs between the two forms,
    // so the ends are filled in after the middle.
    const BXVector3 previous = points[count - 2].position;
    points[count - 1] = {d, MathUtil::Raised(d, kHandleShort * std::fabs(d.y - previous.y)), d};
    const BXVector3 next = points[1].position;
    points[0] = {s, s, MathUtil::Raised(s, kHandleShort * (s.y - next.y))};
    return count;
}

void VantorShockwaveHurt::CreateGroundSpline()
{
    BSplinePoint points[kMaxPathPoints];
    CreateSpline(points, BuildGroundPath(points));
}

void VantorShockwaveHurt::CreateWallHurtSpline()
{
    BSplinePoint points[kMaxPathPoints];
    CreateSpline(points, BuildWallPath(points));
}

void VantorShockwaveHurt::CreateSpline(const BSplinePoint* points, uint32_t count)
{
    // The module owns one spline at a time. The old one goes first, since its handle is
    // overwritten next.
    KillSpline();
    mhSpline = GOUtil::CreateWorldSpline(points, count, kSplineSamples);
    mbHasSpline = mhSpline != kNoGameObjHandle ? 1 : 0;
}

void VantorShockwaveHurt::KillSpline()
{
    // The flag makes repeated calls harmless. A spline stays alive after its throw until the next
    // one is created or the module is destroyed.
    if (mbHasSpline == 0)
        return;
    GLAPIGameObj::Kill(mhSpline, nullptr);
    mhSpline = kNoGameObjHandle;
    mbHasSpline = 0;
}

float VantorShockwaveHurt::CalculateHurtDuration(float length)
{
    // A length of 85 gives (85 - 20) / 130 = 0.5 and so 0.25 + 0.25 = 0.5, plus the duration of
    // the module cue. The length part stays between 0.25, up to length 20, and 0.75, from 150 on.
    const float share = std::clamp((length - kDurationMinLength) / kDurationLengthSpan, 0.0f, 1.0f);
    return kDurationBase + kDurationRange * share + mAnimTree.GetDuration(kModuleCue);
}

void VantorShockwaveHurt::StartThrow()
{
    Vantor* hero = GetVantor();
    // Velocity from before the hit would add to the movement along the spline.
    VantorHurtHelper::ZeroLinearVelocity();
    BXVector3 right;
    BXVector3 up;
    BXVector3 at;
    // Refreshes mBonePos, from which the entry functions take the overlay's position and facing,
    // so it has to come before they use it.
    if (hero != nullptr)
        gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, hero->GetBone(kReferenceBone), &right, &up, &at, &mBonePos);
}

void VantorShockwaveHurt::PlayModuleAnim(ResourceHandle anim, uint32_t flags)
{
    mAnimTree.Play(kModuleCue, anim, flags, kTransition, kBlend, 0.0f, 1.0f, 0.0f, kLastWord);
}

void VantorShockwaveHurt::EnterAirHurt(uint32_t)
{
    CreateWallHurtSpline();
    StartThrow();
    // Without a stored normal, start from the direction back to the hero, then cast from one unit
    // out towards the destination for the real surface normal. The direction itself serves if that
    // ray misses.
    if (!mDestinationNormal.IsValid()) {
        BXVector3 normal = mBonePos - mDestination;
        normal.Normalize();
        PSRayIntersectionOut hit;
        if (CastRay(mDestination + normal * kNormalRayLength, -normal * kNormalRayLength, hit))
            normal = hit.normal;
        mDestinationNormal = normal;
    }
    BXMatrix3 ori;
    ori.FromUpAndWantedAt(BXVector3(0.0f, 1.0f, 0.0f), mDestinationNormal);
    if (Vantor* hero = GetVantor())
        VantorHurtHelper::PlayAndMove(*hero, mhOverlay, kOverlayTransition, mBonePos, ori);
    PlayModuleAnim(mhAirAnim, kFlagsOnce);
    mfElapsed = 0.0f;
    // The duration includes that of the module cue, so the animation is started before this is
    // worked out, and the spline must exist for its length.
    mfDuration = CalculateHurtDuration(gpAPIBSpline->GetLength(mhSpline, nullptr));
}

void VantorShockwaveHurt::EnterGroundHurt(uint32_t)
{
    CreateGroundSpline();
    StartThrow();
    BXMatrix3 ori;
    ori.FromUpAndWantedAt(BXVector3(0.0f, 1.0f, 0.0f), VantorHurtHelper::FlatOrForward(mData.mOrigin - mBonePos));
    if (Vantor* hero = GetVantor())
        VantorHurtHelper::PlayAndMove(*hero, mhOverlay, kOverlayTransition, mBonePos, ori);
    PlayModuleAnim(mhAirAnim, kFlagsOnce);
    mfElapsed = 0.0f;
    mfDuration = CalculateHurtDuration(gpAPIBSpline->GetLength(mhSpline, nullptr));
}

void VantorShockwaveHurt::UpdateAirHurt(float dt)
{
    UpdateThrow(dt, STATE_AIR_WALL);
}

void VantorShockwaveHurt::UpdateGroundHurt(float dt)
{
    UpdateThrow(dt, STATE_GROUND_OUT);
}

void VantorShockwaveHurt::UpdateThrow(float dt, uint32_t arrival)
{
    mfElapsed += dt;
    GameObjHandle active = kNoGameObjHandle;
    // The active camera can change during the throw, so it is asked for again in each update. If
    // no camera is returned, no pan is sent.
    gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kGetActiveCamHandle, &active);
    CameraPanToPoint_MsgData pan{mData.mOrigin, kPanAngle, 0.0f, 0.0f, kPanNoValue, 0.0f};
    if (active != kNoGameObjHandle)
        gpAPILogic->SendMessage(active, nullptr, kMsgCameraPanToPoint, &pan);
    const float t = mfDuration > 0.0f ? mfElapsed / mfDuration : 1.0f;
    if (t > 1.0f)
        SetNextState(arrival, 0);
    const float length = gpAPIBSpline->GetLength(mhSpline, nullptr);
    // Halfway through the duration the hero is halfway along the length: 0.25 of 0.5 on a path of
    // 80 gives 40. The update that passes the end still places him, just short of the last point.
    const float distance = std::min(std::clamp(t, 0.0f, 1.0f) * length, kMaxPathShare * length);
    BUVector3 position(0.0f, 0.0f, 0.0f);
    BUVector3 direction(0.0f, 0.0f, 0.0f);
    gpAPIBSpline->GetPosAtDistance(mhSpline, nullptr, distance, &position, &direction, nullptr);
    GLAPIGameObj::SetPos(kSelf, nullptr, nullptr, nullptr, &position);
}

float VantorShockwaveHurt::GetHealthRatio() const
{
    const uint32_t maximum = HealthManager::smuiMaxHealth;
    // A maximum of zero gives 0, which the landing states treat as dead.
    return maximum != 0 ? static_cast<float>(HealthManager::smuiCurrentHealth) / static_cast<float>(maximum) : 0.0f;
}

void VantorShockwaveHurt::FaceOrigin(const BXVector3& position)
{
    const BXVector3 at = VantorHurtHelper::FlatOrForward(mData.mOrigin - position);
    const BXVector3 up(0.0f, 1.0f, 0.0f);
    GLAPIGameObj::SetPos(kSelf, nullptr, &up, &at, &position);
}

void VantorShockwaveHurt::EnterAirHurtWall(uint32_t)
{
    Vantor* hero = GetVantor();
    // The throw stops just short of the end, so the hero is put exactly on the destination.
    GLAPIGameObj::SetPos(kSelf, nullptr, nullptr, nullptr, &mDestination);
    if (GetHealthRatio() > kAliveRatio) {
        BXMatrix3 ori;
        // On the wall the hero's up axis follows the wall normal and his front points upward,
        // unlike in flight, where up is vertical.
        ori.FromUpAndWantedAt(mDestinationNormal, BXVector3(0.0f, 1.0f, 0.0f));
        if (hero != nullptr)
            VantorHurtHelper::PlayAndMove(*hero, mhOverlay, kOverlayTransition, mDestination, ori);
        PlayModuleAnim(mhWallLandingAnim, kFlagsOnce);
    } else if (hero != nullptr) {
        // The death state is chosen before the message that starts the death, so that it is in
        // place when the message is handled.
        hero->GetDeath().SetNextDeathState(VantorDeath::VNDEATH_WALL);
        gpAPILogic->SendMessage(hero->GetHandle(), nullptr, VantorDeath::kMsgDie, nullptr);
    }
    if (hero != nullptr)
        VantorHurtHelper::SendActions(mpBlock, kWallLandingActionsOffset, hero->GetHandle());
}

void VantorShockwaveHurt::UpdateAirHurtWall(float)
{
    // Keeps the hero still on the wall until the landing animation ends.
    VantorHurtHelper::ZeroLinearVelocity();
}

void VantorShockwaveHurt::EnterGroundHurtOut(uint32_t)
{
    Vantor* hero = GetVantor();
    if (hero != nullptr && GetHealthRatio() < kAliveRatio) {
        hero->GetDeath().SetNextDeathState(VantorDeath::VNDEATH_FLOOR);
        gpAPILogic->SendMessage(hero->GetHandle(), nullptr, VantorDeath::kMsgDie, nullptr);
    }
    FaceOrigin(mDestination);
    if (hero == nullptr)
        return;
    BXMatrix3 ori;
    ori.FromUpAndWantedAt(BXVector3(0.0f, 1.0f, 0.0f), VantorHurtHelper::FlatOrForward(mData.mOrigin - mDestination));
    VantorHurtHelper::PlayAndMove(*hero, mhOverlay, kOverlayTransition, mDestination, ori);
    PlayModuleAnim(mhGetUpAnim, kFlagsOnce);
    VantorHurtHelper::SendActions(mpBlock, kGetUpActionsOffset, hero->GetHandle());
}

uint32_t VantorShockwaveHurt::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    Vantor* hero = GetVantor();
    // An animation that was not found has kNoResourceHandle as its handle, so an empty cue would
    // match it below and trigger a false change.
    if (data == nullptr || data->muiCue == kNoResourceHandle || hero == nullptr)
        return 0;
    const ResourceHandle ended = data->muiCue;
    if (ended == mhAirAnim) {
        // The air animation plays once and then loops, as the flight may outlast it. Arrival, not
        // this loop, ends the flight.
        PlayModuleAnim(mhAirLoopAnim, kFlagsLoop);
        return 1;
    }
    if (ended == mhWallLandingAnim) {
        // Wall idle takes a pointer, so it is given a local copy rather than the member itself.
        BXVector3 destination = mDestination;
        hero->GetWallIdle().ForceWallIdle(&destination, true);
        return 1;
    }
    if (ended == mhGetUpAnim) {
        hero->SafeSetNextMainModule(&hero->GetGroundMove());
        return 1;
    }
    return 0;
}

uint32_t VantorShockwaveHurt::HandleAnimEvent(AnimEvent_MsgData* data)
{
    if (data == nullptr || data->muiId != kEventTransition)
        return 0;
    mbTransition = 1;
    return 1;
}

void VantorShockwaveHurt::Deactivate(LogicModuleDisabled_MsgData&)
{
    // Undoes what Activate changed: hittable group, gravity and camera. Clearing the camera id
    // keeps a second call from unregistering it again.
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kHittableGroup);
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        hero->EnableGravity(true);
    if (muiCamera != VantorHurtHelper::kNoCamera)
        VantorHurtHelper::UnregisterCamera(muiCamera);
    muiCamera = VantorHurtHelper::kNoCamera;
}
