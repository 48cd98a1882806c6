// The rush camera's set-up: the step request and the travel record toward a
// look target, and the default target chosen from the ghost's land type
// when nobody gave one.
#include <cmath>

#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "Gamelogic/Common/Camera/CameraWebRush.h"
#include "Gamelogic/Common/Util/MessageUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace {

constexpr uint32_t kIndoorContext = 1;
// Wall targets: the normal is lifted this much before it turns, then turns
// about Y (side A away from the wall, side B a quarter turn the other way)
// and dips about the horizontal axis.
constexpr float kfWallLift = 0.3f;
constexpr float kfWallATurn = -1.4137167f;
constexpr float kfWallBTurn = 1.5707964f;
constexpr float kfWallDip = -0.4363323f;
// How far from the ghost the default look target lies, and the lift of a
// pole target; a chained camera stays close.
constexpr float kfLookDistance = 30.0f;
constexpr float kfChainLookDistance = 1.0f;
constexpr float kfPoleLift = 10.0f;
constexpr float kfChainPoleLift = 0.5f;
constexpr uint8_t kLandPole = 8;
constexpr uint8_t kLandFacingHero = 3;
constexpr uint8_t kLandStraight = 9;
// The camera's easing gain: default set-up, given target.
constexpr float kfDefaultCamGain = 3.1415927f;
constexpr float kfTargetCamGain = 6.2831855f;

using MessageUtil::Post;

BXVector3 Horizontal(BXVector3 v)
{
    v.y = 0.0f;
    v.TryNormalize();
    return v;
}

// The look direction off a wall: the lifted normal turned about Y, then
// dipped about the horizontal axis across the normal (side A) or across the
// turned vector (side B).
BXVector3 WallLook(const BXVector3& normal, float turn, bool acrossTurned)
{
    BXVector3 v(normal.x, kfWallLift, normal.z);
    v.TryNormalize();
    v.RotateY(turn);
    BXVector3 axis = acrossTurned ? BXVector3(v.z, 0.0f, -v.x) : BXVector3(normal.z, 0.0f, -normal.x);
    axis.TryNormalize();
    v.Rotate(axis, kfWallDip);
    return v;
}

} // namespace

void VantorWebRush::InitMoveCam(const BXVector3* target, bool side, float angle, uint8_t land, bool ceiling)
{
    Post(mhRushCamera, CameraWebRush::kMsgStep3drAnimated, nullptr, 0);
    WebRushCamMoveData data{};
    data.mTarget = *target;
    data.mbUnused = side ? 1 : 0;
    data.mfRotationRate = angle;
    data.muiLandingKind = land;
    data.muiRollMode = ceiling ? 1 : 0;
    Post(mhRushCamera, CameraWebRush::kMsgMoveData, &data, sizeof(data));
}

void VantorWebRush::InitMoveCam(bool useNext, bool ceiling)
{
    const WebRushGhost* ghost = &mTargetGhost;
    if (mbNextPending != 0 && (mbChainCamera != 0 || useNext))
        ghost = &mNextGhost;
    else if (mbUseFinalGhost != 0)
        ghost = &mFinalGhost;
    const BXVector3 at = ghost->AimPos.GetPos();
    const BXVector3 hero = PlayerData::GetHeroPos().GetTranslation();
    BXVector3 look;
    switch (ghost->Land) {
    case WEBRUSHLAND_WALL_A:
        look = WallLook(ghost->LandOri.GetUp(), kfWallATurn, false);
        break;
    case WEBRUSHLAND_WALL_B:
        look = WallLook(ghost->LandOri.GetUp(), kfWallBTurn, true);
        break;
    case kLandFacingHero:
        look = Horizontal(hero - at);
        break;
    case kLandStraight:
        look = at - hero;
        look.TryNormalize();
        break;
    default:
        look = Horizontal(at - hero);
        break;
    }
    const bool chained = mbChainCamera != 0;
    BXVector3 target = at + look * (chained ? kfChainLookDistance : kfLookDistance);
    if (ghost->Land == kLandPole)
        target.y += chained ? kfChainPoleLift : kfPoleLift;
    InitMoveCam(&target, ghost->Land == WEBRUSHLAND_WALL_A, kfDefaultCamGain, ghost->Land, ceiling);
}

// Toward the given camera target when there is one, else the default.
void VantorWebRush::InitMoveCamToward(bool useNext, bool ceiling)
{
    if (std::isfinite(mvCameraTarget.x)) {
        InitMoveCam(&mvCameraTarget, mTargetGhost.Land == WEBRUSHLAND_WALL_A, kfTargetCamGain, mTargetGhost.Land,
                    false);
        return;
    }
    InitMoveCam(useNext, ceiling);
}

// The set-up when a target is handed over: outside the indoor context (or
// toward a ceiling, or while crawling) toward the camera target or the
// default; indoors toward the target's landing point.
void VantorWebRush::SetUpCamera(const WebRushGhost& target)
{
    Vantor* hero = GetVantor();
    const bool crawling = hero != nullptr && hero->GetMainModule() == &hero->GetCrawl();
    const bool ceiling = crawling && target.Land == WEBRUSHLAND_CEILING;
    if (PlayerData::smPlayerInfo.muiPlayerContext == kIndoorContext && target.Land != WEBRUSHLAND_CEILING &&
        !crawling) {
        const BXVector3 land = target.LandPos.GetPos();
        InitMoveCam(&land, target.Land == WEBRUSHLAND_WALL_A, kfTargetCamGain, target.Land, false);
        return;
    }
    if (std::isfinite(mvCameraTarget.x)) {
        InitMoveCam(&mvCameraTarget, mTargetGhost.Land == WEBRUSHLAND_WALL_A, kfTargetCamGain, target.Land,
                    ceiling);
        return;
    }
    if (target.AirborneStacked == 0)
        InitMoveCam(true, ceiling);
}
