// Stand-in: the rush's path, travels, landing and effects until they land.
// The path is the straight line from where the hero starts to the target's
// end, covered linearly in a fixed time with one In travel and no Mids; the
// landing hands the hero to the ground move at once; the effects and the
// collision flags do nothing.
#include <cmath>

#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace {

// The whole rush and its In travel, in seconds.
constexpr float kfRushTime = 0.5f;
constexpr float kfInTime = 0.2f;
// A path this much longer than the out distance is refused.
constexpr float kfMaxExtraLength = 400.0f;
constexpr int32_t kFakeInEntry = 0;

} // namespace

bool VantorWebRush::SelectInAndAllTravels()
{
    mvPathStart = PlayerData::GetHeroPos().GetTranslation();
    const float length = std::sqrt((GetEndPos(mTargetGhost) - mvPathStart).SquaredLength());
    if (length > kfMaxExtraLength + mTargetGhost.LandDistance) {
        TransitionToFall(mInMove.eSurface);
        return false;
    }
    mInMove.iEntry = kFakeInEntry;
    mInMove.fDistance = length;
    mInMove.fEndTime = kfInTime;
    maMidMoves.Clear();
    mOutMove.fEndTime = kfRushTime;
    mfTotalTime = kfRushTime;
    return true;
}

void VantorWebRush::UpdateMoveInfo(float dt)
{
    mfElapsed += dt;
    mfTravelled = mInMove.fDistance * std::min(1.0f, mfElapsed / kfRushTime);
}

uint32_t VantorWebRush::FindEndType(const WebRushGhost& ghost) const
{
    switch (ghost.Land) {
    case WEBRUSHLAND_WALL_A:
        return kSurfaceWallIdleLeft;
    case WEBRUSHLAND_WALL_B:
        return kSurfaceWallIdleRight;
    case WEBRUSHLAND_AIR:
        return kSurfaceAir;
    default:
        return kSurfaceGround;
    }
}

void VantorWebRush::TransitionToFall(uint32_t)
{
    if (Vantor* hero = GetVantor())
        hero->SafeSetNextMainModule(&hero->GetFall());
}

bool VantorWebRush::CheckWebRushInteraction()
{
    return false;
}

void VantorWebRush::EnableWebRushCollisions(bool) {}

void VantorWebRush::KillWebRushFX() {}

void VantorWebRush::EnterLand(uint32_t)
{
    mbLanded = 1;
    if (Vantor* hero = GetVantor())
        hero->SafeSetNextMainModule(&hero->GetGroundMove());
}
