/*
 * Supplies the Skink's part of the shared leap grab: which cues play for the leap, a miss or a
 * grab on a given surface, and how the bodies are held. Cues are looked up by name on each
 * request, and without the resource API the result is kNoResourceHandle.
 */
#include "Gamelogic/BossesEnemy/Skink/SkinkLeapGrab.h"

#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"

static ResourceHandle SkinkAnim(uint32_t name)
{
    return gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name)
                                    : kNoResourceHandle;
}

// The Skink itself is not built yet: the hold knows its object only.
void SkinkLeapGrab::InitHold()
{
    mHold.Init(Boss().mhSelf, nullptr);
}

ResourceHandle SkinkLeapGrab::LeapAnim() const
{
    return SkinkAnim(kAnimLeap);
}

BossLeapGrab::StartAnims SkinkLeapGrab::MissAnims(Surface_e surface) const
{
    // Only the boss's cue is ever filled in, and with no surface hit that stays empty too.
    StartAnims anims{kNoResourceHandle, kNoResourceHandle, kNoResourceHandle};
    if (surface == SURFACE_WALL)
        anims.mhBoss = SkinkAnim(kAnimMissWall);
    else if (surface == SURFACE_GROUND)
        anims.mhBoss = SkinkAnim(kAnimMissGround);
    else if (surface == SURFACE_CEILING)
        anims.mhBoss = SkinkAnim(kAnimMissCeiling);
    return anims;
}

BossLeapGrab::StartAnims SkinkLeapGrab::GrabAnims(Surface_e surface) const
{
    switch (surface) {
    case SURFACE_WALL:
        // Wall and ground share both cues; the wall differs by also naming a channel.
        return {SkinkAnim(kAnimGrab), SkinkAnim(kAnimHeroGrab), kWallChannel};
    case SURFACE_GROUND:
        return {SkinkAnim(kAnimGrab), SkinkAnim(kAnimHeroGrab), kNoResourceHandle};
    case SURFACE_CEILING:
        return {SkinkAnim(kAnimGrabCeiling), SkinkAnim(kAnimHeroGrabCeiling), kNoResourceHandle};
    case SURFACE_NONE:
        break;
    }
    return {kNoResourceHandle, kNoResourceHandle, kNoResourceHandle};
}

void SkinkLeapGrab::OnLeapStep()
{
    StopMoving(Boss().mhSelf);
}

void SkinkLeapGrab::PlaceGrab(const BXVector3& pos)
{
    // The pair is placed first, then the Skink's velocity is cleared so that it does not drift
    // from the spot.
    PlacePair(pos);
    StopMoving(Boss().mhSelf);
}
