// The ways onto the crawl from the other modules: walking or jumping into a
// grabbable wall, the wall idle's press, and the forced entries the hero
// and other modules call. Every entry fills the crawl frame and its entry
// state first, then asks for the crawl; none gets through while the hero
// is dying.
#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCrawl.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kuiInputJump = 53;
constexpr uint32_t kuiInputWebSwing = 54;
constexpr uint32_t kuiInputWallIdle = 56;
constexpr uint32_t kuiInputMask = 128;
constexpr float kfTinyStick = 1e-6f;

// A wall the hero may grab: an object's primitive with this object flag,
// or a world surface with one of the grab flags.
constexpr uint32_t kuiObjFlagGrabbable = 0x80000;
constexpr uint32_t kuiSurfaceGrabbable = 0xC04;
constexpr uint32_t kuiSurfaceStickable = 0x804;
constexpr uint32_t kuiSurfaceNeverStick = 0x400;

// The walk into a wall: a ray of 1 from 1 up along the stick; held 0.5 s,
// 1.0 s with the player's stick-time byte.
constexpr float kfWalkRayLength = 1.0f;
constexpr uint32_t kuiWalkRayQuery = 0x80042;
constexpr uint32_t kuiWalkRaySurface = 0x1C25;
constexpr uint32_t kuiWalkRayKind = 4;
constexpr float kfWalkHoldTime = 0.5f;
constexpr float kfWalkLongHoldTime = 1.0f;
// Normals steeper than this keep unit Y as the front's direction.
constexpr float kfUprightNormalY = 0.99f;

// The jump into a wall: a ray of 2 along the stick from the probe bone;
// held 0.5 s, or 0.25 s when falling faster than 1.
constexpr float kfStickMinMagnitude = 0.1f;
constexpr float kfStickRayLength = 2.0f;
constexpr uint32_t kuiStickRayQuery = 0x80042;
constexpr uint32_t kuiStickRaySurface = 0xC25;
constexpr float kfStickHoldTime = 0.5f;
constexpr float kfStickFastHoldTime = 0.25f;
constexpr float kfFastFallSpeed = -1.0f;

// The wall idle's press: the stick inside 0.2, a re-snap of 0.75.
constexpr float kfWallIdleStickSq = 0.04f;
constexpr float kfWallIdleRayRaise = 0.5f;
constexpr float kfWallIdleRayLength = 0.75f;

// From the wall idle into WallMove: a re-snap of 4.
constexpr float kfFromWallIdleRayLength = 4.0f;
// A stick direction whose part along the wall is shorter than this (within
// about six degrees of the wall's normal) points straight at the wall or
// away from it.
constexpr float kfStickAlongWallMin = 0.1f;
constexpr uint32_t kuiFromWallIdleSurface = 4;

// SetForceCrawl: upright above this up Y; a snap ray of 2.
constexpr float kfForceUprightY = 0.8f;
constexpr float kfForceRayLength = 2.0f;
constexpr uint32_t kuiForceRaySurface = 0xC04;

// One thin ray of the entries, the hero ignored.
bool Cast(const BXVector3& start, const BXVector3& ray, uint32_t query, uint32_t surface, uint32_t kind,
          uint32_t excluded, PSRayIntersectionOut& out)
{
    PSRayIntersectionIn in;
    in.start = start;
    in.rayVector = ray;
    in.objectMask = query;
    in.environmentMask = surface;
    in.objectDisableMask = kind;
    in.environmentExclusionMask = excluded;
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    in.ignoredObject = self;
    in.requester = self;
    return gpAPIPhysic->RayIntersect(in, out) != PSRayIntersectionOut::kResultNone;
}

bool OnObject(const PSRayIntersectionOut& out)
{
    return out.object != PSRayIntersectionOut::kNoObject;
}

bool GrabbableObject(const PSRayIntersectionOut& out)
{
    return (gpAPIPhysic->ColPrimCollisionFlagsObjGet(out.object, nullptr, out.primitive) & kuiObjFlagGrabbable) != 0;
}

// Up the wall, or the hero's front on a floor-like surface, on the surface.
BXVector3 EntryFront(const BXVector3& normal)
{
    BXVector3 front = BXVector3::sUnitY;
    if (normal.y > kfUprightNormalY) {
        BXMatrix3 ori;
        BXVector3 pos;
        VantorHurtHelper::GetHeroTransform(ori, pos);
        front = ori.GetAt();
    }
    front = front - normal * (front * normal);
    front.TryNormalize();
    return front;
}

} // namespace

bool VantorCrawl::RequestCrawl()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || hero->IsDeathCurrentOrNext())
        return false;
    hero->SetNextModule(this, Vantor::kMainSlot);
    return true;
}

bool VantorCrawl::CheckWalkToWall(float dt)
{
    BXMatrix3 ori;
    BXVector3 pos;
    VantorHurtHelper::GetHeroTransform(ori, pos);
    float magnitude = 0.0f;
    const BXVector3 dir = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
    PSRayIntersectionOut out;
    const bool hit = magnitude > kfTinyStick && Cast(pos + ori.GetUp(), dir * kfWalkRayLength, kuiWalkRayQuery,
                                                     kuiWalkRaySurface, kuiWalkRayKind, 0, out);
    const BXVector3 normal = out.normal;
    const bool grabbable = hit && (OnObject(out) ? GrabbableObject(out) : (out.collisionFlags & kuiSurfaceGrabbable) != 0);
    if (!grabbable || !IsCameraLookingWall(normal) || !(dir * normal < 0.0f)) {
        mfStateTimer = 0.0f;
        return false;
    }
    mfStateTimer += dt;
    mSurfaceNormal = normal;
    const float hold = PlayerData::smPlayerInfo.mbStickTime != 0 ? kfWalkLongHoldTime : kfWalkHoldTime;
    if (!mbDodgeRollActive && mfStateTimer <= hold)
        return false;
    mSurfaceFront = EntryFront(normal);
    mWantedFront = mSurfaceFront;
    mSurfacePos = out.point;
    muiEntryState = STATE_AIRTOWALL;
    muiEntryCue = mauiCues[ANIM_WALK_TO_WALL];
    muiNextCue = mauiCues[ANIM_WALK_TO_WALL_FOLLOW];
    muiIdleCue = mauiCues[ANIM_WALK_TO_WALL_IDLE];
    mbLeftHandFront = false;
    return RequestCrawl();
}

bool VantorCrawl::CheckWallStick(float dt)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || gpAPIInput == nullptr)
        return false;
    const uint32_t context = PlayerData::smPlayerInfo.muiPlayerContext;
    if (context == 0 && gpAPIInput->GetInput(kuiInputWebSwing, kuiInputMask) > 0.0f)
        return false;
    float magnitude = 0.0f;
    const BXVector3 dir = GetInputDirectionRelativeToCam(&magnitude, &BXVector3::sUnitY, nullptr, 0.0f, 0.0f);
    if (magnitude < kfStickMinMagnitude) {
        mfStateTimer = 0.0f;
        return false;
    }
    BUVector3 probe;
    gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, hero->GetBone(kProbeBone), nullptr, nullptr, nullptr, &probe);
    BUVector3 velocity;
    gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, velocity);
    if (context == 0 && velocity.y > 0.0f && gpAPIInput->GetInput(kuiInputJump, kuiInputMask) > 0.0f)
        return false;
    PSRayIntersectionOut out;
    if (!Cast(probe, dir * kfStickRayLength, kuiStickRayQuery, kuiStickRaySurface, 0, 0, out)) {
        mfStateTimer = 0.0f;
        return false;
    }
    const BXVector3 normal = out.normal;
    const bool accepted = (!OnObject(out) || GrabbableObject(out)) && IsCameraLookingWall(normal) &&
                          (OnObject(out) || (out.collisionFlags & kuiSurfaceStickable) != 0) &&
                          (out.collisionFlags & kuiSurfaceNeverStick) == 0;
    if (!accepted || PhysicUtil::IsFloor(normal, nullptr)) {
        mfStateTimer = 0.0f;
        return false;
    }
    mSurfaceNormal = normal;
    mfStateTimer += dt;
    if ((velocity.y >= kfFastFallSpeed && mfStateTimer <= kfStickHoldTime) || mfStateTimer <= kfStickFastHoldTime)
        return false;
    mSurfaceFront = EntryFront(normal);
    mSurfacePos = out.point;
    muiEntryState = STATE_AIRTOWALL;
    return RequestCrawl();
}

bool VantorCrawl::CheckWallIdle(float)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || gpAPIInput == nullptr)
        return false;
    if (!mbBlockedThisStep) {
        const float* stick = hero->GetMoveInput();
        if (!(stick[0] * stick[0] + stick[1] * stick[1] < kfWallIdleStickSq) ||
            !gpAPIInput->IsInputDown(kuiInputWallIdle, kuiInputMask) ||
            hero->GetWebRushSelector().IsTargetingOpen())
            return false;
    }
    if (hero->GetMainModule() == this) {
        if (GetNextState(kExecutingSlot) == STATE_WALLIDLE)
            return false;
        SetNextState(STATE_WALLIDLE, kExecutingSlot);
        return true;
    }
    PSRayIntersectionOut out;
    if (!Cast(mSurfacePos + mSurfaceNormal * kfWallIdleRayRaise, mSurfaceNormal * -kfWallIdleRayLength, 0,
              kuiSurfaceStickable, 0, kuiSurfaceNeverStick, out))
        return false;
    const BXVector3 n = out.normal;
    mSurfacePos = out.point;
    mSurfaceNormal = n;
    // Up the slope of the wall.
    mSurfaceFront = BXVector3(-n.z, 0.0f, n.x) ^ n;
    muiEntryState = STATE_AIRTOWALL;
    return RequestCrawl();
}

bool VantorCrawl::CheckWallMove(float)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return false;
    float magnitude = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    const float analog = GetAnalogInput(x, y);
    const bool driven =
        mbSplineMode && ((mSplineInfo.muiFlags & CrawlSplineInfo::kFlagAutoMove) != 0 || mbTransitionCamActive);
    BXVector3 dir;
    if (!mbBlockedThisStep && ((analog > 0.0f && !mbSplineTurning) || driven))
        dir = GetWallCrawlInput(magnitude);
    const uint32_t wanted = dir.SquaredLength() > 0.0f ? STATE_WALLMOVE : STATE_WALLIDLE;
    if (hero->GetMainModule() != this) {
        // A shot on its way holds the entry from another module.
        const uint32_t webShot = hero->GetWebShot().GetNextState(0);
        if (wanted != STATE_WALLMOVE || webShot == VantorWebShot::STATE_WEBSHOT ||
            webShot == VantorWebShot::STATE_TRANSITIONWAITTIMER)
            return false;
        if (hero->GetMainModule() == &hero->GetWallIdle()) {
            PSRayIntersectionOut out;
            if (Cast(mSurfacePos, mSurfaceNormal * -kfFromWallIdleRayLength, 0, kuiFromWallIdleSurface, 0, 0, out))
                mSurfacePos = out.point;
            const BXVector3 n = mSurfaceNormal;
            float stick = 0.0f;
            BXVector3 front = GetInputDirectionRelativeToCam(&stick, nullptr, nullptr, 0.0f, 0.0f);
            if (!hero->GetWallIdle().IsPushAway() || front.y < 0.0f) {
                mSurfaceFront = WallFrontFromStick(front, n);
            } else {
                // Down the slope of the wall.
                mSurfaceFront = BXVector3(n.z, 0.0f, -n.x) ^ n;
            }
            muiEntryState = STATE_AIRTOWALL;
        } else {
            muiEntryState = STATE_WALLMOVE;
        }
        return RequestCrawl();
    }
    const uint32_t pending = GetNextState(kExecutingSlot);
    if (pending == wanted || pending == STATE_WALLTOJUMP || pending == STATE_STANDUP || pending == STATE_WALLTOVENT ||
        !mbPhysicsStepDone)
        return false;
    SetNextState(wanted, kExecutingSlot);
    return true;
}

BXVector3 VantorCrawl::WallFrontFromStick(const BXVector3& stick, const BXVector3& n)
{
    BXVector3 front = stick - n * (stick * n);
    if (front.TryNormalize() > kfStickAlongWallMin)
        return front;
    // Up the slope of the wall, or down it.
    const BXVector3 up = BXVector3(-n.z, 0.0f, n.x) ^ n;
    return stick * n < 0.0f ? up : -up;
}

void VantorCrawl::SetForceCrawl(bool switchNow, ResourceHandle cue)
{
    Vantor* hero = GetVantor();
    BUVector3 right;
    BUVector3 up;
    BUVector3 front;
    BUVector3 pos;
    GLAPIGameObj::GetPos(kSelf, nullptr, &right, &up, &front, &pos);
    BXVector3 r = right;
    BXVector3 u = up;
    BXVector3 f = front;
    mSurfacePos = pos;
    const bool cutscene = hero != nullptr && hero->GetCutsceneSnap();
    if (u.y > kfForceUprightY && !mbSplineMode && !mbFloorCrawlMode && !cutscene) {
        // The hero's front becomes the wall's normal.
        const BXVector3 oldUp = u;
        u = f;
        f = oldUp;
        r = -r;
    }
    mDisplayOri.SetRow(0, r);
    mDisplayOri.SetRow(1, u);
    mDisplayOri.SetRow(2, f);
    mSurfaceNormal = u;
    mSurfaceFront = f;
    mWantedFront = f;
    PSRayIntersectionOut out;
    if (!cutscene && Cast(mSurfacePos + mSurfaceNormal, mSurfaceNormal * -kfForceRayLength, 0, kuiForceRaySurface, 0,
                          0, out)) {
        mSurfacePos = out.point;
        mSurfaceNormal = out.normal;
    }
    ResetSampleNormals(u);
    mVisualNormal = mSurfaceNormal;
    if (hero == nullptr || hero->GetMainModule() == this)
        return;
    if (cue == kNoResourceHandle) {
        mSurfacePos = mSurfacePos + mSurfaceNormal * kfSurfaceOffset;
        muiEntryState = STATE_WALLIDLE;
    } else {
        muiEntryState = STATE_AIRTOWALL;
        muiEntryCue = cue;
    }
    if (switchNow)
        RequestCrawl();
}

void VantorCrawl::HandleTeleport(const BXVector3& pos, const BXMatrix3* ori)
{
    mSurfacePos = pos;
    if (ori != nullptr) {
        mDisplayOri = *ori;
        mSurfaceFront = ori->GetAt();
        mSurfaceNormal = ori->GetUp();
        ResetSampleNormals(mSurfaceNormal);
    }
    mbFirstUpdate = true;
    muiPreviousType = kNoModuleType;
}
