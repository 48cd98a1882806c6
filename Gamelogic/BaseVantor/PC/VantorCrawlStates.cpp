// The crawl's animated states: the jump off the surface, standing up, the
// landing on a surface, the climbs over an edge (roof, floor, vault) and
// the climb into a vent; the detach and the in-crawl checks that lead to
// them.
#include <cfloat>
#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/EmotionMatrixData.h"
#include "Gamelogic/BaseVantor/PC/GroundDetectionResult.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCrawl.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Helper/AnimCuePlay.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXPlane.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Byte of the crawl block holding the jump's horizontal distance.
constexpr uint32_t kuiBlockJumpDistance = 16;
constexpr uint32_t kuiMoveByAnimModule = 0;
constexpr uint32_t kuiJumpRootMotionFlags = 0x8;
constexpr uint32_t kuiRootMotionFlags = 0;
constexpr uint32_t kuiPhysicContextFree = 0;
constexpr uint32_t kuiPhysicContextJump = 1;
constexpr uint32_t kuiPhysicContextAnimated = 5;
constexpr uint32_t kuiPhysicFlagAnimated = 0x100;
constexpr uint32_t kuiPrimFlagLanding = 0x100;
constexpr uint32_t kuiCameraGround = 1;
constexpr uint32_t kuiCameraJumpOff = 11;
constexpr uint32_t kuiCameraJumpOffWallIdle = 15;
constexpr uint32_t kuiCameraClimbDown = 12;
constexpr uint32_t kuiCameraRoof = 13;
constexpr uint32_t kuiCameraVaultEdge = 14;
// Play flags of the transition cues.
constexpr uint32_t kuiFlagsJump = 0x200018;
constexpr uint32_t kuiFlagsDrop = 0x200010;
constexpr uint32_t kuiFlagsClimb = 0x18;
constexpr uint32_t kuiFlagsClimbDown = 0x200018;
constexpr uint32_t kuiFlagsLanding = 0x200010;
constexpr float kfJumpBlend = 0.25f;
constexpr float kfDropBlend = 0.05f;
constexpr float kfShortJumpBlend = 0.2f;
constexpr float kfClimbBlend = 0.15f;
constexpr float kfLandingBlend = 0.3f;
constexpr float kfVentBlend = 0.1f;
// The jump: the selector may rush until 0.4 s; jump and swing released
// after 0.15 s give the short jump, until 0.8 of the long one.
constexpr float kfJumpRushTime = 0.4f;
constexpr float kfJumpReleaseTime = 0.15f;
constexpr float kfJumpHeldShare = 0.8f;
constexpr float kfReleased = 1e-6f;
constexpr uint32_t kuiInputJump = 53;
constexpr uint32_t kuiInputWebSwing = 54;
constexpr uint32_t kuiInputMask = 128;
constexpr float kfGroundProbeScale = 1.0f;
// Landing without an entry cue: the stick is read after 0.3 s.
constexpr float kfLandingStickTime = 0.3f;
constexpr uint8_t kuiActionOnWall = 4;
// The camera turned behind the roof climb.
constexpr float kfRoofCamFrontY = -0.1f;
constexpr float kfRoofCamAngle = skfPi * 0.5f;
// The vault into a wall idle is kept clear of side walls.
constexpr float kfVaultSideRayRaise = 0.25f;
constexpr float kfVaultSideRayLength = 0.5f;
constexpr uint32_t kuiVaultSideFilter = 0x21;
constexpr float kfVaultHandOverTime = 0.2f;
// The vent entry.
constexpr float kfVentMouthRaise = 0.5f;
constexpr float kfVentEdgeRaise = 1.0f;
constexpr float kfVentSideReach = 0.5f;
constexpr float kfVentSearchLength = 5.0f;
constexpr float kfVentCamRelease = 0.8f;
constexpr float kfVentProbeLength = 1.0f;
constexpr uint32_t kuiVentProbeFilter = 0xC04;
constexpr float kfRootMotionMinCoordinate = 1e-6f;
constexpr float kfHalf = 0.5f;

// The first animation of a cue; -1 without one.
ResourceHandle FirstAnim(ResourceHandle cue)
{
    ResourceHandle anim = kNoResourceHandle;
    // An empty cue is caught before the animation API is asked, and a cue that yields zero
    // animations gives the same result, so callers have just one failure value to test.
    if (cue == kNoResourceHandle || gpAPIAnimation->AnimCueResourceGetAnims(cue, 1, &anim) == 0)
        return kNoResourceHandle;
    return anim;
}

// Returns where the cue's first animation leaves the move bone, as an offset in x, y and z.
// Without an animation the offset stays zero, which RootMotionScale then turns into a scale of 1.
BXVector3 MoveBoneFinalPos(ResourceHandle cue)
{
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    BUVector4 rotation;
    const ResourceHandle anim = FirstAnim(cue);
    if (anim != kNoResourceHandle)
        gpAPIAnimation->AnimationGetMoveBoneFinalPosition(anim, &pos, &rotation);
    return pos;
}

BXMatrix3 Upright(const BXVector3& facing)
{
    BXMatrix3 ori;
    ori.FromUpAndWantedAt(BXVector3::sUnitY, facing);
    return ori;
}

} // namespace

// A cue without an animation lasts 0 seconds. UpdateWallToJump relies on that: 0.8 of 0 is reached
// at once, so the wait for a released button ends on its first check.
float VantorCrawl::CueDuration(ResourceHandle cue)
{
    const ResourceHandle anim = FirstAnim(cue);
    return anim != kNoResourceHandle ? gpAPIAnimation->AnimationGetDuration(anim) : 0.0f;
}

// Gives the factor by which root motion must be stretched to end at distance. A cue that travels 2
// and must cover 3 is scaled by 1.5; opposite signs give a negative factor. The test is written
// negated so that a NaN coordinate also ends in the fallback of 1.
float VantorCrawl::RootMotionScale(float distance, float finalCoordinate)
{
    // A flat cue gives no finite stretch.
    if (!(std::fabs(finalCoordinate) >= kfRootMotionMinCoordinate))
        return 1.0f;
    return distance / finalCoordinate;
}

bool VantorCrawl::IsCeiling() const
{
    return PhysicUtil::IsCeiling(mSurfaceNormal, nullptr);
}

// Hands the hero's movement to the playing animation. The physic context is switched even when
// there is no hero, while the module parameters need him. The scale applies per axis, so (1, 1, 1)
// plays the cue's travel as it was made.
void VantorCrawl::FollowRootMotion(const BXVector3& scale) const
{
    gpAPIPhysic->SetContext(kSelf, nullptr, kuiPhysicContextAnimated);
    if (const Vantor* hero = GetVantor())
        PhysicUtil::SetMoveByAnimationParams(hero->GetPhysicModule(kuiMoveByAnimModule), true, &BXVector3::sZero,
                                             &scale, kuiRootMotionFlags);
}

// Starts the cue and puts the hero at pos and ori in one call, so animation and placement begin
// together. The hero is used unchecked: call it just from states that run with one.
void VantorCrawl::PlayAndMove(ResourceHandle cue, uint32_t flags, float blend, const BXVector3& pos,
                              const BXMatrix3& ori)
{
    GetVantor()->GetAnimTree().PlayAndMove(kBlenderHero,
                                           AnimCuePlay(cue, flags, AnimCueParams::kTransitionBlendEnded, blend), pos,
                                           ori, false, nullptr, 0);
}

void VantorCrawl::RequestModule(VantorModule& module)
{
    if (Vantor* hero = GetVantor())
        hero->SafeSetNextMainModule(&module);
}

void VantorCrawl::TriggerLandTransition()
{
    if (Vantor* hero = GetVantor())
        hero->GetGroundMove().TriggerLandTransition();
}

// Polls the buttons that let go of the wall. While the crawl itself is the main module, a
// crawlable surface blocks the detach, so mbNotCrawlable must be set first; from another module
// that flag does not matter. Returns true once ForceDetach has been called.
bool VantorCrawl::CheckWallToJump(float)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || gpAPIInput == nullptr)
        return false;
    if (!mbNotCrawlable && hero->GetMainModule() == this)
        return false;
    // An open web rush targeting keeps the jump button for itself, so that press does not drop the
    // hero off the wall. The swing button counts in player context 1 alone.
    const bool jump =
        gpAPIInput->IsInputDown(kuiInputJump, kuiInputMask) && !hero->GetWebRushSelector().IsTargetingOpen();
    const bool swing =
        PlayerData::smPlayerInfo.muiPlayerContext == 1 && gpAPIInput->IsInputDown(kuiInputWebSwing, kuiInputMask);
    if (!jump && !swing)
        return false;
    ForceDetach();
    return true;
}

// Leaves the surface in one of two ways. From the crawl it switches state: standing up on a floor,
// jumping off elsewhere. From the wall idle it has to start the crawl first, with the jump as its
// entry state. With another main module it does nothing beyond clearing the flag.
void VantorCrawl::ForceDetach()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    // Cleared before the branches, so a detach out of the crawl does not inherit the camera and
    // facing that a former detach from the wall idle asked for.
    mbDetachedFromWallIdle = false;
    if (hero->GetMainModule() == this) {
        SetNextState(PhysicUtil::IsFloor(mSurfaceNormal, nullptr) ? STATE_STANDUP : STATE_WALLTOJUMP, kExecutingSlot);
        return;
    }
    if (hero->GetMainModule() != &hero->GetWallIdle())
        return;
    // The crawl has no surface of its own at this point, so the hero's transform stands in: his up
    // becomes the normal and his forward the front. These and muiEntryState have to be filled
    // before RequestCrawl, since EnterWallToJump works from them.
    BXMatrix3 ori;
    VantorHurtHelper::GetHeroTransform(ori, mSurfacePos);
    mSurfaceNormal = ori.GetUp();
    mSurfaceFront = ori.GetAt();
    mDisplayOri = ori;
    muiEntryState = STATE_WALLTOJUMP;
    mbDetachedFromWallIdle = true;
    RequestCrawl();
}

// Splits on the surface: off a wall the hero jumps with a scaled cue that may be cut short, off a
// ceiling he drops with an unscaled one. Both branches fill mTransitionTarget, mTransitionOri and
// the cue, which are played together at the end.
void VantorCrawl::EnterWallToJump(uint32_t previous)
{
    Vantor* hero = GetVantor();
    const bool fromWallIdle = muiPreviousType == Vantor::VNMODULE_WALLIDLE;
    // The flags are lifted here when the crawl begins with this jump, or when it follows a landing
    // that itself came from the wall idle. Other ways into the jump leave them untouched.
    if (previous == kNoState || (previous == STATE_AIRTOWALL && fromWallIdle))
        gpAPIPhysic->ColPrimNoCRFlagsEnvRemove(kSelf, nullptr, hero->GetMainColPrim(), kNoCREnvFlags);
    hero->GetFX().PlayWallCrawlToJumpSFX();
    hero->RegisterCamera(
        static_cast<Vantor::VNCameraType_e>(mbDetachedFromWallIdle ? kuiCameraJumpOffWallIdle : kuiCameraJumpOff));
    hero->GetFall().SetDefaultLandAnims();
    const float radius = mColPrimDim.x;
    const float height = mColPrimDim.y;
    const uint32_t module = hero->GetPhysicModule(kuiMoveByAnimModule);
    const BXVector3 unscaled(1.0f, 1.0f, 1.0f);
    ResourceHandle played = kNoResourceHandle;
    uint32_t flags = kuiFlagsJump;
    float blend = kfJumpBlend;
    if (!IsCeiling()) {
        mbJumpHeld = true;
        gpAPIPhysic->SetContext(kSelf, nullptr, kuiPhysicContextJump);
        // Radius plus half the height: 0.5 and 1.0 give an offset of 1.0. The target lies that far
        // toward the lower side whichever way he crawls. A front of (0, 1, 0) is subtracted and
        // one of (0, -1, 0) is negated first, so both move him down by 1.0.
        const float offset = radius + height * kfHalf;
        const bool up = mSurfaceFront.y >= 0.0f;
        BXVector3 facing = mSurfaceNormal;
        // ForceDetach stored the hero's up as the normal in this case, so it is no direction away
        // from the wall. The facing is read from his transform, and the offset goes straight down
        // the world axis.
        if (mbDetachedFromWallIdle) {
            mTransitionTarget = mSurfacePos - BXVector3::sUnitY * offset;
            BXMatrix3 heroOri;
            BXVector3 heroPos;
            VantorHurtHelper::GetHeroTransform(heroOri, heroPos);
            facing = heroOri.GetAt();
        } else {
            mTransitionTarget = mSurfacePos - (up ? mSurfaceFront : -mSurfaceFront) * offset;
        }
        mTransitionOri = Upright(facing);
        mfStateTimer = 0.0f;
        const bool upward = up || mbDetachedFromWallIdle;
        muiJumpCue = mauiCues[upward ? ANIM_JUMP_UP_SHORT : ANIM_JUMP_DOWN_SHORT];
        played = mauiCues[upward ? ANIM_JUMP_UP : ANIM_JUMP_DOWN];
        // The forward travel is stretched to the block's jump distance: a distance of 6 with a cue
        // that ends at z = 4 gives a scale of 1.5. Sideways and upward motion keep their size. The
        // scale is measured on the long cue, and the short one that may follow does not set its
        // own.
        const float jumpDistance = ReadParamFloat(mpParamBlock, kuiBlockJumpDistance, 0.0f);
        const BXVector3 scale(1.0f, 1.0f, RootMotionScale(jumpDistance, MoveBoneFinalPos(played).z));
        PhysicUtil::SetMoveByAnimationParams(module, true, &BXVector3::sZero, &scale, kuiJumpRootMotionFlags);
    } else {
        PhysicUtil::SetMoveByAnimationParams(module, true, &BXVector3::sZero, &unscaled, kuiJumpRootMotionFlags);
        // The drop has no short form, so UpdateWallToJump must not wait for a release here.
        mbJumpHeld = false;
        gpAPIPhysic->SetContext(kSelf, nullptr, kuiPhysicContextFree);
        // The full height plus both radii, 2.0 for a height of 1.0 and a radius of 0.5, because
        // the body hangs along the normal and must come clear of the ceiling. The normal is close
        // to vertical here, so the crawl front supplies the facing.
        mTransitionTarget = mSurfacePos + mSurfaceNormal * (height + 2.0f * radius);
        mTransitionOri = Upright(mSurfaceFront);
        played = mauiCues[ANIM_CEILING_DROP];
        flags = kuiFlagsDrop;
        blend = kfDropBlend;
    }
    PlayAndMove(played, flags, blend, mTransitionTarget, mTransitionOri);
    // The ordinary collision and mass return after the hero has been given his new place, so they
    // are not restored while he still sits at the crawl's distance from the surface.
    DeInitCrawlCollision();
}

// Runs two clocks on mfStateTimer. Up to 0.4 s the web rush may be chosen; after that gravity,
// ground detection and the transitions take over. Beside that, while mbJumpHeld is set, letting go
// of both buttons swaps in the short jump.
void VantorCrawl::UpdateWallToJump(float dt)
{
    Vantor* hero = GetVantor();
    mfStateTimer += dt;
    if (mfStateTimer < kfJumpRushTime) {
        hero->GetWebRushSelector().AllowWebRush(dt);
    } else {
        hero->EnableGravity(true);
        GroundDetectionResult ground;
        UpdateGroundDetection(ground, kfGroundProbeScale);
        // A transition that fires ends the update at once, so the short cue is not started over
        // the state that follows.
        if (hero->CheckTransition(Vantor::CHECK_CRAWL_WALLTOJUMP, dt))
            return;
    }
    if (!mbJumpHeld)
        return;
    // The time compared is that of muiJumpCue, the short cue. If it lasts 1.0 s, the swap is
    // possible up to 0.8 s; later too little of the cue would be left to blend into.
    if (mfStateTimer >= kfJumpHeldShare * CueDuration(muiJumpCue)) {
        mbJumpHeld = false;
        return;
    }
    // Both inputs must read as zero, since either button can have started the jump. Without an
    // input API the jump counts as held. A button let go at 0.1 s is acted on once the timer has
    // passed 0.15 s.
    const bool released = gpAPIInput != nullptr && gpAPIInput->GetInput(kuiInputJump, kuiInputMask) < kfReleased &&
                          gpAPIInput->GetInput(kuiInputWebSwing, kuiInputMask) < kfReleased;
    if (!released || mfStateTimer <= kfJumpReleaseTime)
        return;
    // The short jump takes over where the long one is.
    mbJumpHeld = false;
    // The swap can come before the 0.4 s at which the update turns gravity on by itself, for
    // example at 0.2 s. The short jump needs it from that moment, and the cue is started at
    // mfStateTimer so the pose carries on.
    hero->EnableGravity(true);
    hero->GetAnimTree().Play(kBlenderHero, AnimCuePlay(muiJumpCue, kuiFlagsJump, AnimCueParams::kTransitionBlend,
                                                       kfShortJumpBlend, mfStateTimer));
}

// The crawl camera is taken down before the ground camera comes in, and its handle is cleared so
// that later code does not unregister it a second time. The cue starts at the hero's present
// position.
void VantorCrawl::EnterStandUp(uint32_t)
{
    Vantor* hero = GetVantor();
    if (mhCrawlCamera != kNoGameObjHandle)
        VantorHurtHelper::UnregisterCamera(mhCrawlCamera);
    mhCrawlCamera = kNoGameObjHandle;
    hero->RegisterCamera(static_cast<Vantor::VNCameraType_e>(kuiCameraGround));
    FollowRootMotion(BXVector3(1.0f, 1.0f, 1.0f));
    BXMatrix3 heroOri;
    BXVector3 heroPos;
    VantorHurtHelper::GetHeroTransform(heroOri, heroPos);
    // Dropping the height part leaves the heading: a front of (0.6, 0.8, 0) becomes (0.6, 0, 0).
    // That stands him upright while he goes on facing where he crawled.
    const BXVector3 front = heroOri.GetAt();
    PlayAndMove(mauiCues[ANIM_STAND_UP], kuiFlagsClimb, kfClimbBlend, heroPos,
                Upright(BXVector3(front.x, 0.0f, front.z)));
}

// Takes a hero in flight and fixes him to the surface in mSurfacePos, mSurfaceNormal and
// mSurfaceFront, which must be set before this state is entered. Gravity and velocity are removed
// so that the landing cue alone moves him.
void VantorCrawl::EnterAirToWall(uint32_t)
{
    Vantor* hero = GetVantor();
    FollowRootMotion(BXVector3(1.0f, 1.0f, 1.0f));
    gpAPILogic->PostMessage(kSelf, nullptr, kMsgLandedOnWall, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    gpAPIPhysic->AddFlags(kSelf, nullptr, kuiPhysicFlagAnimated);
    hero->EnableGravity(false);
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BXVector3::sZero);
    mDisplayOri.FromUpAndWantedAt(mSurfaceNormal, mSurfaceFront);
    UpdateCamera(false, false);
    mbNotCrawlable = false;
    mfStateTimer = 0.0f;
    // The wanted front and the sample normals start out equal to the surface. Values left from an
    // earlier crawl would turn or tilt him during the first steps.
    mWantedFront = mSurfaceFront;
    ResetSampleNormals(mSurfaceNormal);
    // A cue chosen by whoever started the crawl goes before the default landing. It also changes
    // how the state ends: UpdateAirToWall does not hand over to moving or idling while muiEntryCue
    // is set.
    const ResourceHandle cue = muiEntryCue != kNoResourceHandle ? muiEntryCue : mauiCues[ANIM_AIR_TO_WALL];
    if (cue == mauiCues[ANIM_FROM_WALLIDLE_DOWN] && mhCrawlCamera != kNoGameObjHandle) {
        BXVector3 cameraFront;
        GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mahCameras[0], nullptr, nullptr, nullptr, &cameraFront, nullptr);
        // The message is sent only if the camera looks level or upward; one that already looks
        // down is left alone.
        if (cameraFront.y >= 0.0f)
            gpAPILogic->SendMessage(mhCrawlCamera, nullptr, kMsgCamFromWallIdle, nullptr);
    }
    PlayAndMove(cue, kuiFlagsLanding, kfLandingBlend, mSurfacePos, mDisplayOri);
    EmotionMatrixData::sActionCurrent = kuiActionOnWall;
    gpAPIPhysic->ColPrimFlagsAdd(kSelf, nullptr, hero->GetMainColPrim(), kuiPrimFlagLanding);
}

// The order decides the outcome: a transition goes first, then a hero from the wall idle gets
// nothing but the detach check, and the rest test for damage and for the stick. Without an entry
// cue, the first check after 0.3 s leads to moving or to the crawl's idle.
void VantorCrawl::UpdateAirToWall(float dt)
{
    Vantor* hero = GetVantor();
    mfStateTimer += dt;
    if (hero->CheckTransition(Vantor::CHECK_CRAWL_AIRTOWALL, dt))
        return;
    if (muiPreviousType == Vantor::VNMODULE_WALLIDLE) {
        CheckWallToJump(dt);
        return;
    }
    CheckDamageSurface(mSurfacePos, mSurfaceNormal);
    // With this set, CheckWallToJump lets the crawl go when the button is down.
    mbNotCrawlable = true;
    if (muiEntryCue != kNoResourceHandle || mfStateTimer <= kfLandingStickTime)
        return;
    if (!CheckWallMove(dt))
        SetNextState(STATE_WALLIDLE, kExecutingSlot);
}

// The landing cue has moved the hero, so the crawl point is rebuilt from his position, one surface
// offset out along the normal. That reverses the placement in PrePhyWallCrawl. The entry cue is
// used up here, so the next landing starts from the default again.
void VantorCrawl::ExitAirToWall(uint32_t)
{
    BXVector3 heroPos;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &heroPos);
    mSurfacePos = heroPos + mSurfaceNormal * kfSurfaceOffset;
    muiEntryCue = kNoResourceHandle;
}

// Expects mTransitionTarget and mTransitionOri to be worked out already: the cue is placed there
// and its own motion carries him over the edge.
void VantorCrawl::EnterWallToRoof(uint32_t)
{
    Vantor* hero = GetVantor();
    hero->RegisterCamera(static_cast<Vantor::VNCameraType_e>(kuiCameraRoof));
    FollowRootMotion(BXVector3(1.0f, 1.0f, 1.0f));
    gpAPIPhysic->AddFlags(kSelf, nullptr, kuiPhysicFlagAnimated);
    // The ground move lands him with the roof landing once the climb ends.
    hero->GetGroundMove().SetLandAnim(mauiCues[ANIM_ROOF_LAND], FLT_MAX);
    PlayAndMove(mauiCues[ANIM_CLIMB_ROOF], kuiFlagsClimb, kfClimbBlend, mTransitionTarget, mTransitionOri);
}

void VantorCrawl::ExitWallToRoof(uint32_t)
{
    mfStateTimer = 0.0f;
    // The camera turns behind the climb, looking slightly down.
    BXVector3 front = mTransitionOri.GetAt();
    // Set before normalizing: a level front (0, 0, 1) becomes (0, -0.1, 1) and then about (0,
    // -0.0995, 0.995), nearly 6 degrees below the horizon.
    front.y = kfRoofCamFrontY;
    front.Normalize();
    ReOrientCam_MsgData turn{front, kfRoofCamAngle, 1, 1};
    gpAPILogic->PostMessage(kSelf, nullptr, kMsgReOrientCam, &turn, sizeof(turn), ENGINE_STATE_CURRENT_PHASE);
}

void VantorCrawl::EnterWallToFloor(uint32_t)
{
    Vantor* hero = GetVantor();
    hero->RegisterCamera(static_cast<Vantor::VNCameraType_e>(kuiCameraClimbDown));
    FollowRootMotion(BXVector3(1.0f, 1.0f, 1.0f));
    gpAPIPhysic->AddFlags(kSelf, nullptr, kuiPhysicFlagAnimated);
    hero->GetGroundMove().SetLandAnim(mauiCues[ANIM_FLOOR_LAND], FLT_MAX);
    PlayAndMove(mauiCues[ANIM_CLIMB_DOWN], kuiFlagsClimbDown, kfClimbBlend, mTransitionTarget, mTransitionOri);
}

void VantorCrawl::UpdateWallToFloor(float dt)
{
    // Held at zero through the climb, so the state that reads the timer next does not count the
    // time spent here.
    mfStateTimer = 0.0f;
    GetVantor()->CheckTransition(Vantor::CHECK_CRAWL_WALLTOFLOOR, dt);
}

// The hero cannot be attacked from here until ExitWallToVaultOver, so the two must stay a pair.
// mucVaultKind picks camera and cue and has to be set before entry. A vault into the wall idle
// registers its own camera further down, once the look direction is known.
void VantorCrawl::EnterWallToVaultOver(uint32_t)
{
    Vantor* hero = GetVantor();
    hero->GetCombat().SetHeroAttackable(false);
    // A vault lands through its own out cue: no landing of the ground move's.
    hero->GetGroundMove().SetLandAnim(kNoResourceHandle, FLT_MAX);
    if (mucVaultKind != kVaultIntoWallIdle)
        hero->RegisterCamera(
            static_cast<Vantor::VNCameraType_e>(mucVaultKind == kVaultOverEdge ? kuiCameraVaultEdge : kuiCameraRoof));
    FollowRootMotion(BXVector3(1.0f, 1.0f, 1.0f));
    const ResourceHandle cue = mauiCues[mucVaultKind == kVaultOverEdge ? ANIM_VAULT_IN_EDGE : ANIM_VAULT_IN];
    if (mucVaultKind == kVaultIntoWallIdle) {
        // Kept clear of a wall at either side.
        const BXVector3 start = mTransitionTarget + BXVector3::sUnitY * kfVaultSideRayRaise;
        // The right side is probed first and the left just when the right is free, so one wall is
        // corrected for. Whichever ray hit remains in ray for the correction below.
        BXVector3 ray = mTransitionOri.GetRight() * kfVaultSideRayLength;
        PSRayIntersectionOut out;
        bool hit = PhysicUtil::Raycast(start, ray, 0.0f, 0, kuiVaultSideFilter, kSelf, out, 0) !=
                   PSRayIntersectionOut::kResultNone;
        if (!hit) {
            ray = -ray;
            hit = PhysicUtil::Raycast(start, ray, 0.0f, 0, kuiVaultSideFilter, kSelf, out, 0) !=
                  PSRayIntersectionOut::kResultNone;
        }
        if (hit) {
            // The part of the ray beyond the hit is the overlap. A hit at fraction 0.4 of the 0.5
            // long ray leaves 0.3, and start and landing are both moved 0.3 away from the wall.
            // Moving them together keeps the path between them, and so the look direction,
            // unchanged.
            const BXVector3 back = ray * (1.0f - out.fraction);
            mTransitionTarget = mTransitionTarget - back;
            mVaultLandingPos = mVaultLandingPos - back;
        }
        BXVector3 look = mTransitionTarget - mVaultLandingPos;
        look.y = 0.0f;
        look.Normalize();
        RegisterCrawlWallIdleTransitionCam(look);
    }
    PlayAndMove(cue, kuiFlagsClimb, kfClimbBlend, mTransitionTarget, mTransitionOri);
}

// Once the way out is allowed, stick input on axis 1 breaks off to the ground move, for all vault
// kinds. Otherwise just the vault into the wall idle is handed over here.
void VantorCrawl::UpdateWallToVaultOver(float)
{
    Vantor* hero = GetVantor();
    if (mbVaultOutAllowed && hero->GetMoveInput()[1] != 0.0f) {
        RequestModule(hero->GetGroundMove());
        return;
    }
    if (mucVaultKind != kVaultIntoWallIdle)
        return;
    AnimTreeHelper& tree = hero->GetAnimTree();
    // The hand-over needs the out cue to be the one playing and still within its first 0.2 s. The
    // landing position is given to the wall idle before that module is requested, so it is there
    // when the module starts.
    if (tree.GetPlaying(kBlenderHero) != mauiCues[ANIM_VAULT_OUT_WALLIDLE] ||
        tree.GetTime(kBlenderHero) > kfVaultHandOverTime)
        return;
    hero->GetWallIdle().SetWallPos(mVaultLandingPos);
    hero->GetWallIdle().SetCamLookPending(false);
    RequestModule(hero->GetWallIdle());
}

void VantorCrawl::ExitWallToVaultOver(uint32_t)
{
    GetVantor()->GetCombat().SetHeroAttackable(true);
    // Back to the plain kind, so a later vault that sets no kind does not take over this one's cue
    // and camera.
    mucVaultKind = kVaultPlain;
}

// Plays the second half of the vault from where the first half left the hero, so he is not placed
// anew. Instead the root motion is scaled to end at mVaultLandingPos.
void VantorCrawl::PlayVaultOverOut()
{
    Vantor* hero = GetVantor();
    const ResourceHandle cue = mauiCues[mucVaultKind == kVaultOverEdge       ? ANIM_VAULT_OUT_EDGE
                                        : mucVaultKind == kVaultIntoWallIdle ? ANIM_VAULT_OUT_WALLIDLE
                                                                             : ANIM_VAULT_OUT];
    BXMatrix3 heroOri;
    BXVector3 heroPos;
    VantorHurtHelper::GetHeroTransform(heroOri, heroPos);
    const BXVector3 toLanding = mVaultLandingPos - heroPos;
    const BXVector3 final = MoveBoneFinalPos(cue);
    // The distance along his own forward axis. With a cue that ends at z = 2, a forward distance
    // of 3 gives a scale of 1.5 and one of 1.5 leaves it at 1. Height is fitted both ways: a
    // landing at -0.5 with a cue that ends at -1 gives 0.5.
    const float forward = toLanding * heroOri.GetAt();
    // The cue is only ever stretched forward.
    const BXVector3 scale(1.0f, RootMotionScale(toLanding.y, final.y),
                          forward > final.z ? RootMotionScale(forward, final.z) : 1.0f);
    PhysicUtil::SetMoveByAnimationParams(hero->GetPhysicModule(kuiMoveByAnimModule), true, &BXVector3::sZero, &scale,
                                         kuiRootMotionFlags);
    hero->GetAnimTree().Play(kBlenderHero, AnimCuePlay(cue, kuiFlagsClimb));
}

// Finds the side from which the hero reaches the vent's opening, moves the crawl point to where
// his course meets that side, centers it there and turns the crawl frame level and inward. Lengths
// are measured from the spline point nearest to him.
void VantorCrawl::EnterWallToVent(uint32_t)
{
    if (mhClosestSpline == kNoGameObjHandle)
        mhClosestSpline = mSplineInfo.mhSpline;
    gpAPIPhysic->SetContext(kSelf, nullptr, kuiPhysicContextFree);
    BUVector3 nearest;
    BUVector3 tangent;
    const float t = gpAPIBSpline->GetNearestPoint(mhClosestSpline, nullptr, 0, mSurfacePos, &nearest, &tangent);
    const BXVector3 p = nearest;
    const BXVector3 mouth = p + BXVector3::sUnitY * kfVentMouthRaise;
    // The tangent runs with growing t. Beyond the middle he is at the far end, where inward means
    // toward smaller t, so it is reversed.
    BXVector3 into = tangent;
    if (t > kfHalf)
        into = -into;
    // The horizontal right of the inward direction: (0, 0, 1) gives (1, 0, 0).
    const BXVector3 side(into.z, 0.0f, -into.x);
    const BXVector3 d = mSurfacePos - mouth;
    const float across = d * side;
    // The larger of the vertical and sideways offsets from the mouth decides. With right along x,
    // (0.2, -0.6, 0) is below, since 0.6 exceeds 0.2, and (-0.7, 0.1, 0) is left. A tie goes to
    // the sides.
    VNAnimHandles_e cue = ANIM_VENT_RIGHT;
    if (std::fabs(d.y) > std::fabs(across))
        cue = d.y < 0.0f ? ANIM_VENT_BELOW : ANIM_VENT_ABOVE;
    else if (across < 0.0f)
        cue = ANIM_VENT_LEFT;

    // The plane the hero enters the vent through.
    BXVector3 edge = p;
    // The opening reaches from the spline point to 1.0 above it and 0.5 to either side of the
    // mouth. The defaults describe its lower edge, so the case from below needs no branch. Left
    // and right can share one normal, because its sign cancels in the division below.
    BXVector3 normal = BXVector3::sUnitY;
    if (cue == ANIM_VENT_ABOVE) {
        edge = p + BXVector3::sUnitY * kfVentEdgeRaise;
    } else if (cue == ANIM_VENT_RIGHT) {
        edge = mouth + side * kfVentSideReach;
        normal = side;
    } else if (cue == ANIM_VENT_LEFT) {
        edge = mouth - side * kfVentSideReach;
        normal = side;
    }
    const BXVector3 from = mSurfacePos - mSurfaceNormal * kfSurfaceOffset;
    const BXVector3 segment = mSurfaceFront * kfVentSearchLength;
    const float along = segment * normal;
    BXVector3 start = p;
    // Cuts the 5.0 long line along his front with that plane. If the edge lies 1.5 away along the
    // normal and the segment covers 5, f is 0.3. A line parallel to the plane, or a cut outside 0
    // to 1, keeps the spline point as start.
    if (along != 0.0f) {
        const float f = ((edge - from) * normal) / along;
        if (f >= 0.0f && f <= 1.0f)
            start = from + segment * f;
    }
    const BXVector3 e = start - mouth;
    // Centers the start on the axis the plane left open: height for the side entries, sideways
    // position for those from above and below.
    if (cue == ANIM_VENT_RIGHT || cue == ANIM_VENT_LEFT)
        start.y -= e.y;
    else
        start = start - side * (e * side);

    mbAllowProceduralUpdate = false;
    BXMatrix3 ori;
    ori.SetRow(0, side);
    ori.SetRow(1, BXVector3::sUnitY);
    ori.SetRow(2, BXVector3(-side.z, 0.0f, side.x));
    // From here on the crawl lies on a level floor facing inward. Position, fronts, normal,
    // samples and display frame change together, since the surface code derives each step from
    // them.
    mSurfacePos = start;
    mSurfaceFront = ori.GetAt();
    mWantedFront = mSurfaceFront;
    mSurfaceNormal = BXVector3::sUnitY;
    ResetSampleNormals(BXVector3::sUnitY);
    mDisplayOri = ori;
    PlayAndMove(mauiCues[cue], kuiFlagsClimb, kfVentBlend, start, ori);
}

void VantorCrawl::UpdateWallToVent(float)
{
    AnimTreeHelper& tree = GetVantor()->GetAnimTree();
    const float duration = tree.GetDuration(kBlenderHero);
    // The duration is tested before it divides. A cue of 2 s gives the camera back after 1.6 s,
    // and mbTransitionCamActive guards against a request with no transition camera active.
    if (mbTransitionCamActive && duration > 0.0f && tree.GetTime(kBlenderHero) / duration > kfVentCamRelease)
        RegisterSplineTransitionCam(false, nullptr);
}

// Puts the crawl point where the entry cue really ended, by casting from the probe bone to the
// surface below it. Without a hit the point set on entry stays, and the surface offset is added in
// both cases.
void VantorCrawl::ExitWallToVent(uint32_t)
{
    Vantor* hero = GetVantor();
    const uint32_t bone = hero->GetBone(kProbeBone);
    BUVector3 probe;
    gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, bone, nullptr, nullptr, nullptr, &probe);
    PSRayIntersectionOut out;
    if (PhysicUtil::Raycast(probe, mSurfaceNormal * -kfVentProbeLength, 0.0f, 0, kuiVentProbeFilter, kSelf, out, 0) !=
        PSRayIntersectionOut::kResultNone)
        mSurfacePos = out.point;
    mSurfacePos = mSurfacePos + mSurfaceNormal * kfSurfaceOffset;
    // Back by where the stop cue starts the probe bone.
    BUVector3 first(0.0f, 0.0f, 0.0f);
    const ResourceHandle stop = FirstAnim(mauiCues[ANIM_STOP_LEFT]);
    // If the stop cue starts with the bone 0.3 ahead, the crawl point moves back by 0.3, so the
    // bone stays in place when that cue takes over. Without the cue nothing is shifted.
    if (stop != kNoResourceHandle &&
        gpAPIAnimation->AnimGetBoneFirstFramePosition(kSelf, nullptr, bone, stop, nullptr, nullptr, nullptr, &first))
        mSurfacePos = mSurfacePos - mSurfaceFront * first.z;
    mbRestartMoveTree = true;
    RegisterSplineTransitionCam(false, nullptr);
}
