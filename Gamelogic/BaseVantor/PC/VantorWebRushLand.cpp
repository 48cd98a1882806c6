// How a rush ends: the end surface a target's land type leads to, and the
// hand-over into a fall that carries the rush's speed on.
#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "Gamelogic/BaseVantor/PC/WebRushMoveParams.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// Land types that have no name of their own in WebRushLand_e.
constexpr uint8_t kLandLedgeWall = 3;
constexpr uint8_t kLandPerch = 4;
constexpr uint8_t kLandVerticalPerch = 5;
constexpr uint8_t kLandPole = 8;
constexpr uint8_t kLandLedgeRunLeft = 13;
constexpr uint8_t kLandLedgeRunRight = 14;
// Targets of this kind always end in a fall.
constexpr uint32_t kFallKind = 0;
// Land type 4 perches high on 75 of 99 draws.
constexpr uint32_t kPerchDrawRange = 99;
constexpr uint32_t kHighPerchBelow = 76;

// The exit speed is measured over this window around the end of the rush
// and kept at this share.
constexpr float kfExitWindow = 0.05f;
constexpr float kfExitShare = 0.8f;
// A window no wider than this gives no speed.
constexpr float kfMinExitWindow = 1e-6f;
// Fall gravity: the default, and the stronger pull past the longest rise.
constexpr float kfFallGravity = -30.0f;
constexpr float kfApexLift = 25.0f;
constexpr float kfMaxApexTime = 2.0f;
constexpr float kfStrongGravityScale = 0.5f;
constexpr float kfMinLandingRate = 0.5f;
// Air control after a rush: acceleration, the exit speed as cap, drag.
constexpr float kfAirAccel = 20.0f;
constexpr float kfAirDrag = 1.0f;
constexpr float kfFallEntryBlend = 0.5f;
constexpr uint32_t kOutdoorContext = 0;

} // namespace

uint32_t VantorWebRush::FindEndType(const WebRushGhost& ghost) const
{
    if (ghost.Type == kFallKind)
        return kSurfaceAir;
    const bool cameraTarget = std::isfinite(mvCameraTarget.x);
    switch (ghost.Land) {
    case WEBRUSHLAND_GROUND:
        return kSurfaceGround;
    case WEBRUSHLAND_WALL_A:
        return cameraTarget ? kSurfaceWallIdle : kSurfaceWallIdleLeft;
    case WEBRUSHLAND_WALL_B:
        return cameraTarget ? kSurfaceWallIdle : kSurfaceWallIdleRight;
    case kLandLedgeWall:
        return kSurfaceWallIdle;
    case kLandPerch:
        return MathUtil::smRandGen.Rand() % kPerchDrawRange + 1 < kHighPerchBelow ? kSurfaceHighPerch
                                                                                  : kSurfaceLedge;
    case kLandVerticalPerch:
        return kSurfacePerch;
    case WEBRUSHLAND_WALL_NEAR:
        return kSurfaceWall;
    case WEBRUSHLAND_CEILING:
        return kSurfaceCrawl;
    case kLandPole:
        return kSurfaceLedge;
    case kLandLedgeRunLeft:
        return kSurfaceLedgeRunLeft;
    case kLandLedgeRunRight:
        return kSurfaceLedgeRunRight;
    default:
        return kSurfaceAir;
    }
}

float VantorWebRush::ComputeExitSpeed() const
{
    const float a = std::max(mfElapsed - kfExitWindow, 0.0f);
    const float b = std::min(mfElapsed + kfExitWindow, mfTotalTime);
    if (b - a <= kfMinExitWindow)
        return 0.0f;
    const float speed = (GetPositionByTime(b) - GetPositionByTime(a)) / (b - a) * kfExitShare;
    const bool outdoor = PlayerData::smPlayerInfo.muiPlayerContext == kOutdoorContext;
    return std::min(speed, outdoor ? skfMaxVel : skfMaxIndoorVel);
}

float VantorWebRush::ComputeFallGravity(const BXVector3& exitVelocity, float* apexTime)
{
    float apex = (kfApexLift + exitVelocity.y) / -kfFallGravity;
    const float gravity = apex > kfMaxApexTime ? (-kfApexLift - exitVelocity.y) * kfStrongGravityScale : kfFallGravity;
    apex = std::min(apex, kfMaxApexTime);
    if (apexTime != nullptr)
        *apexTime = apex;
    return gravity;
}

void VantorWebRush::TransitionToFall(uint32_t surface)
{
    const WebRushMoveParams params(mpMoveParams);
    WebRushMoveParams::TravelArgs landing;
    const int32_t row = params.FindLanding(surface, mfElevation, GetSplineLength());
    ResourceHandle cue = kNoResourceHandle;
    if (row != WebRushMoveParams::kNoRow && params.GetRow(WebRushMoveParams::TABLE_LANDING, row, landing) &&
        gpAPIResource != nullptr)
        cue = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, landing.uiAnimCue);

    const BXMatrix4 hero = PlayerData::GetHeroPos();
    mvExitVelocity = hero.GetRow(2) * ComputeExitSpeed();
    float apex = 0.0f;
    const float gravity = ComputeFallGravity(mvExitVelocity, &apex);
    PhysicUtil::SetGravity(0.0f, gravity, 0.0f);
    float rate = 1.0f;
    if (apex > 0.0f && cue != kNoResourceHandle && gpAPIAnimation != nullptr)
        rate = std::max(kfMinLandingRate, gpAPIAnimation->AnimationGetDuration(cue) / apex);

    Vantor* vantor = GetVantor();
    if (vantor == nullptr)
        return;
    AirControlHelper& air = vantor->GetAirControl();
    air.mfHighSpeedAccel = kfAirAccel;
    air.mfMaxSpeed = std::sqrt(mvExitVelocity.x * mvExitVelocity.x + mvExitVelocity.z * mvExitVelocity.z);
    air.mfReleaseDrag = kfAirDrag;
    VantorFall::EntryParams& entry = vantor->GetFall().GetEntryParams();
    entry = VantorFall::EntryParams();
    entry.muiEntryCue = cue;
    entry.mfBlendTime = kfFallEntryBlend;
    entry.mbAerialFallAfterEntry = PlayerData::smPlayerInfo.muiPlayerContext == kOutdoorContext ? 1 : 0;
    entry.mbAerialFallBlendStart = 0;
    entry.mbGravityRamp = 0;
    entry.mfEntryValue2 = rate;
    vantor->SafeSetNextMainModule(&vantor->GetFall());
}
