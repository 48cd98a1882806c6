// The wall candidate of a centre ray that met a wall: two short L-shaped
// probes above and below the hit make sure the hero is not sent onto a
// sliver of wall, and the last answer is kept because the centre ray meets
// the same spot frame after frame.
#include <cmath>

#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace {

// Probe answers.
constexpr uint32_t kHookBlocked = 0;
constexpr uint32_t kHookSecondHit = 1;
constexpr uint32_t kHookOpen = 3;
constexpr uint32_t kHookPrimitiveKind = 2;

// This is compared with a squared length, so hits less than about 0.032 units apart count as the
// same spot.
constexpr float kfSameHitSquared = 0.001f;
constexpr float kfProbeLift = 0.2f;
// Probe filters: along the wall above, and below a wall that is open above.
constexpr uint32_t kWallFilterA = 0x80001;
constexpr uint32_t kWallFilterB = 0x1000042;
constexpr uint32_t kFloorFilterA = 1;
constexpr uint32_t kFloorFilterB = 2;
constexpr uint32_t kForbiddenSurface = 0x1180000;
// Closer walls are gripped where the hero meets them.
constexpr float kfNearWall = 5.0f;
constexpr float kfCrawlAlignment = 0.9f;

const BXVector3 kWorldUp(0.0f, 1.0f, 0.0f);

} // namespace

// Tests an L of two rays: along from start, then thenAlong from the far end of the first. The
// second runs only when the first is free, so kHookBlocked means the first leg hit, kHookSecondHit
// the second, and kHookOpen neither. A null thenAlong ends the test after the first leg.
uint32_t VantorWebRushSelector::CheckHookRayCollision(PSRayIntersectionOut* out, uint32_t filterA, uint32_t filterB,
                                                      const BXVector3* start, const BXVector3* along,
                                                      const BXVector3* thenAlong, const BXVector3*)
{
    PSRayIntersectionIn ray;
    ray.start = *start;
    ray.rayVector = *along;
    ray.radius = 0.0f;
    ray.environmentMask = filterA;
    ray.objectMask = filterB;
    ray.objectDisableMask = kHookPrimitiveKind;
    ray.ignoredObject = PlayerData::smPlayerInfo.mhHero;
    if (gpAPIPhysic->RayIntersect(ray, *out) != PSRayIntersectionOut::kResultNone)
        return kHookBlocked;
    if (thenAlong == nullptr)
        return kHookOpen;
    ray.start = *start + *along;
    ray.rayVector = *thenAlong;
    return gpAPIPhysic->RayIntersect(ray, *out) != PSRayIntersectionOut::kResultNone ? kHookSecondHit : kHookOpen;
}

bool VantorWebRushSelector::GetWallGhost(WebRushGhost* out, PSRayIntersectionOut hit, BXVector3 front, bool)
{
    const BXVector3 point(hit.point);
    // The stored point is the last one evaluated and a match does not move it, so a slowly
    // creeping hit still gets probed again once it has drifted far enough. Refusals are remembered
    // too, as an invalid mWallGhost.
    if ((point - mvLastWallHit).SquaredLength() < kfSameHitSquared) {
        if (!mWallGhost.IsValid())
            return false;
        *out = mWallGhost;
        return true;
    }
    mvLastWallHit = point;

    BXVector3 normal(hit.normal);
    const BXVector3 start = point + normal * kfProbeLift;
    // The double cross product leaves the part of world up that lies in the wall's plane. For a
    // normal of (1, 0, 0) it gives (0, 1, 0); on a slanted wall it is shorter than one unit, and
    // so is the probe's reach.
    const BXVector3 wallUp = (normal ^ kWorldUp) ^ normal;
    const BXVector3 wallDown = wallUp * -1.0f;
    const BXVector3 inward = normal * -1.0f;
    bool found = false;
    PSRayIntersectionOut upper;
    const uint32_t above = CheckHookRayCollision(&upper, kWallFilterA, kWallFilterB, &start, &wallUp, &inward, nullptr);
    PSRayIntersectionOut probe;
    if ((upper.collisionFlags & kForbiddenSurface) == 0) {
        // With something in the way above, the hero grips lower down: the lower probe must pass
        // freely and then meet the wall. On an upright wall hit at height 10, that puts LandPos at
        // height 9, with the normal found there.
        if (above == kHookBlocked) {
            const uint32_t below =
                CheckHookRayCollision(&probe, kWallFilterA, kWallFilterB, &start, &wallDown, &inward, nullptr);
            if ((probe.collisionFlags & kForbiddenSurface) == 0 && below == kHookSecondHit) {
                out->LandPos.Init(BXVector3(probe.point));
                normal = BXVector3(probe.normal);
                found = true;
            }
        } else {
            const uint32_t below =
                CheckHookRayCollision(&probe, kFloorFilterA, kFloorFilterB, &start, &wallDown, &inward, nullptr);
            // This leg starts off the wall and runs down it, so a hit here is something below the
            // hero's grip. If it is not an allowed floor, found stays false and the wall is
            // refused.
            if (below == kHookBlocked) {
                // A floor right below the wall: land on it, in front of the wall.
                if ((probe.collisionFlags & kForbiddenSurface) == 0 &&
                    PhysicUtil::IsFloor(BXVector3(probe.normal), nullptr)) {
                    out->LandPos.Init(BXVector3(probe.point) - front);
                    out->Land = WEBRUSHLAND_GROUND;
                    out->LandOri.FromUpAndWantedAt(kWorldUp, front);
                    out->AimPos = out->LandPos;
                    mWallGhost = *out;
                    return true;
                }
            } else if (below == kHookSecondHit) {
                out->LandPos.Init(start);
                found = true;
            }
        }
    }
    if (!found) {
        // Without this, the next hit on the same spot would return the ghost of an earlier wall.
        mWallGhost.Invalidate();
        return false;
    }

    BXVector3 toHit = point - PlayerData::GetHeroPos().GetTranslation();
    const float distance = std::sqrt(toHit.SquaredLength());
    toHit.TryNormalize();
    normal.TryNormalize();
    if (distance < kfNearWall) {
        out->Land = WEBRUSHLAND_WALL_NEAR;
        const Vantor* hero = GetVantor();
        // A hero already crawling with his up axis within about 26 degrees of the wall normal
        // keeps facing front; otherwise he is turned to face up the wall.
        const bool crawlingAlong = hero != nullptr && hero->GetCurrentMainModuleType() == Vantor::VNMODULE_CRAWL &&
                                   PlayerData::GetHeroPos().GetRow(1) * normal > kfCrawlAlignment;
        out->LandOri.FromUpAndWantedAt(normal, crawlingAlong ? front : kWorldUp);
    } else {
        // The vector is the approach turned a quarter in the horizontal plane, so the sign tells
        // which way the wall slants. Approaching along (0, 0, 1), a normal of (0.6, 0, -0.8) gives
        // 0.6 and WALL_B; a head-on wall gives 0, also WALL_B.
        const float side = BXVector3(toHit.z, 0.0f, -toHit.x) * normal;
        out->Land = side >= 0.0f ? WEBRUSHLAND_WALL_B : WEBRUSHLAND_WALL_A;
        out->LandOri.FromUpAndWantedAt(normal, kWorldUp);
    }
    out->AimPos = out->LandPos;
    // The whole of *out is kept, including fields the caller set before the call, and a repeated
    // hit copies them all back.
    mWallGhost = *out;
    return true;
}
