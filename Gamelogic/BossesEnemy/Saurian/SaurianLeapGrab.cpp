/*
 * Fills in what the shared leap-grab sequence of BossLeapGrab leaves open for the Saurian: where
 * to leap, when to give up, whether the hero can be caught, and which animations go with each
 * surface. The answers come from the owning Saurian's tables and from the hero state flags in
 * PlayerData, so the class keeps no state here beyond its hold. PlaceGrab also posts a message to
 * the Saurian, which returns through HandleMessageWhenActive and runs PostUpdateCamera at the
 * first flush phase.
 */
#include "Gamelogic/BossesEnemy/Saurian/SaurianLeapGrab.h"

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/BossesEnemy/Saurian/Saurian.h"
#include "Gamelogic/Common/Util/PlayerData.h"

Saurian& SaurianLeapGrab::Owner() const
{
    return static_cast<Saurian&>(Boss());
}

void SaurianLeapGrab::InitHold()
{
    Saurian& boss = Owner();
    mHold.Init(boss.mhSelf, &boss);
}

uint32_t SaurianLeapGrab::HandleMessageWhenActive(uint32_t id, void* data)
{
    if (id == kMsgPostUpdateCamera) {
        PostUpdateCamera();
        return 1;
    }
    return BossLeapGrab::HandleMessageWhenActive(id, data);
}

BXVector3 SaurianLeapGrab::GetTargetPos() const
{
    if ((PlayerData::smuiHeroStateFlags & Saurian::kHeroOnCrawlSurface) != 0)
        return HeroTargetBonePos();
    // The arena centre is stored in the phase-1 block as a name. Without that block the name is
    // kNoGameObjHandle, and pos starts at the origin so that it holds a defined value before the
    // lookup.
    const BaseArgs* phase1 = Owner().GetBlock(Saurian::BLOCK_PHASE1);
    const uint32_t name =
        phase1 != nullptr ? phase1->ReadField<uint32_t>(Saurian::kP1ArenaCentre, kNoGameObjHandle) : kNoGameObjHandle;
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, name), nullptr, nullptr, nullptr, nullptr,
                         &pos);
    return BXVector3(pos);
}

bool SaurianLeapGrab::IsLeapCalledOff() const
{
    return Owner().IsImmobilizedArmed();
}

void SaurianLeapGrab::CallOffLeap()
{
    Owner().ThrowEvent(Saurian::kEventPhaseMove, false);
}

bool SaurianLeapGrab::MayGrab(bool heroStill) const
{
    // Both conditions must hold: a hero who keeps still but has left the crawl surface counts as
    // missed.
    return heroStill && (PlayerData::smuiHeroStateFlags & Saurian::kHeroOnCrawlSurface) != 0;
}

ResourceHandle SaurianLeapGrab::LeapAnim() const
{
    return Owner().GetAnim(kAnimLeap);
}

BossLeapGrab::StartAnims SaurianLeapGrab::MissAnims(Surface_e surface) const
{
    const Saurian& boss = Owner();
    // All three handles start empty and only the boss's is filled, so a miss gives the hero no
    // animation, and SURFACE_NONE gives none to either.
    StartAnims anims{kNoResourceHandle, kNoResourceHandle, kNoResourceHandle};
    if (surface == SURFACE_WALL)
        anims.mhBoss = boss.GetAnim(kAnimMissWall);
    else if (surface == SURFACE_GROUND)
        anims.mhBoss = boss.GetAnim(kAnimMissGround);
    else if (surface == SURFACE_CEILING)
        anims.mhBoss = boss.GetAnim(kAnimMissCeiling);
    return anims;
}

BossLeapGrab::StartAnims SaurianLeapGrab::GrabAnims(Surface_e surface) const
{
    const Saurian& boss = Owner();
    switch (surface) {
    case SURFACE_WALL:
        // Only the wall grab passes an animation channel; ground and ceiling grabs run without
        // one.
        return {boss.GetAnim(kAnimGrabWall), boss.GetAnim(kAnimHeroGrabWall), boss.GetAnimChannel(kAnimGrabWall)};
    case SURFACE_GROUND:
        return {boss.GetAnim(kAnimGrabGround), boss.GetAnim(kAnimHeroGrabGround), kNoResourceHandle};
    case SURFACE_CEILING:
        return {boss.GetAnim(kAnimGrabCeiling), boss.GetAnim(kAnimHeroGrabCeiling), kNoResourceHandle};
    case SURFACE_NONE:
        break;
    }
    return {kNoResourceHandle, kNoResourceHandle, kNoResourceHandle};
}

void SaurianLeapGrab::OnGrabStart()
{
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, VantorWebRushSelector::kMsgForbid, nullptr);
}

void SaurianLeapGrab::PlaceGrab(const BXVector3& pos)
{
    const GameObjHandle boss = Owner().mhSelf;
    // Both velocities are cleared before the pair is placed, so leftover motion does not pull the
    // two apart from the pose set here.
    StopMoving(boss);
    StopMoving(PlayerData::smPlayerInfo.mhHero);
    PlacePair(pos);
    // Posted instead of called directly, so the camera bone is corrected in the flush phase, after
    // this step has placed the pair.
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(boss, nullptr, kMsgPostUpdateCamera, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_1);
}

// Keeps the hero's camera bone out of the geometry between it and his head.
void SaurianLeapGrab::PostUpdateCamera()
{
    if (gpAPIPhysic == nullptr)
        return;
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    const uint32_t cameraBone = GLAPI3dObj::FindBoneIndexFromCRC(hero, nullptr, kHeroCameraBone);
    BUVector3 head(0.0f, 0.0f, 0.0f), camera(0.0f, 0.0f, 0.0f);
    GLAPI3dObj::BoneGetWorldPos(hero, nullptr, GLAPI3dObj::FindBoneIndexFromCRC(hero, nullptr, kHeroHeadBone), nullptr,
                                nullptr, nullptr, &head);
    GLAPI3dObj::BoneGetWorldPos(hero, nullptr, cameraBone, nullptr, nullptr, nullptr, &camera);
    PSRayIntersectionIn ray;
    ray.start = head;
    // The vector is not normalised: it spans exactly head to camera, so geometry beyond the camera
    // does not count as a hit.
    ray.rayVector = BXVector3(camera) - BXVector3(head);
    ray.radius = kfCameraRayRadius;
    ray.environmentMask = kCameraRayFilter;
    // The ray starts in the hero's own head, so he has to be left out of the test.
    ray.ignoredObject = hero;
    PSRayIntersectionOut out;
    // The bone is moved only on a hit, to the point that was hit; with a clear line it keeps its
    // animated place.
    if (gpAPIPhysic->RayIntersect(ray, out) != 0)
        GLAPI3dObj::BoneSetWorldPos(hero, nullptr, cameraBone, nullptr, nullptr, &out.point);
}
