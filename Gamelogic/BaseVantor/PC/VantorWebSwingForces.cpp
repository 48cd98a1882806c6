// The physical side of the outdoor swing: the pendulum driven, steered and
// pushed each physics step with its lean overlays; contacts that bounce the
// hero up, hand him to the wall run or slide him along a wall; and the
// impulses of the jump out, the rebound and the leap from the ground.
#include <algorithm>
#include <cmath>

#include "Engine/Animation/BlenderFadeState.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSContactPoint_Info.h"
#include "Engine/Physic/PSRedirector_Base_MsgData.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebSwing.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// These are rates per second: the speed limit moves by 2 a second, so an entry at 50 takes 5
// seconds to come down to a limit of 40.
constexpr float kfMaxSpeedRate = 2.0f;
constexpr float kfRopeLengthRate = 15.0f;
constexpr float kfSteerThreshold = 0.15f;
constexpr float kfSteerSmoothing = 4.5f;
constexpr float kfTinySq = 1e-12f;
constexpr float kfLean = 0.4f;
constexpr float kfLeanFade = 0.5f;
constexpr uint32_t kLeanFlags = 0x108;
constexpr uint8_t kTransitionNone = 0;
constexpr uint8_t kTransitionBlendEnded = 2;
constexpr uint32_t kFadeInFlags = 0x4000000;
constexpr uint32_t kFadeOutFlags = 0x16000000;
constexpr uint32_t kUpdateAllChildren = 0xFF;
constexpr float kfReboundNormalY = 0.6f;
constexpr float kfWallNormalY = 0.2f;
constexpr float kfGrazeDot = 0.5f;
constexpr float kfStillSq = 1e-6f;
constexpr uint32_t kSlideFlags = 1;
// Primitive flags while swinging.
constexpr uint32_t kNoCREnvFlags = 0x200;
constexpr uint32_t kCollisionObjFlags = 0x800;
constexpr uint32_t kDisableCollisionFlags = 0x100;
constexpr uint32_t kNoCRObjFlags = 0x40000;
// Jump out of a swing.
constexpr float kfFastExitSpeed = 35.0f;
constexpr float kfSlowExitSpeed = 14.0f;
constexpr float kfSlowExitGravity = -23.0f;
constexpr float kfFastExitBoost = 1.8f;
constexpr float kfFastExitGravity = -78.0f;
// Rebound and leap from the ground.
constexpr float kfReboundRise = 25.0f;
constexpr float kfReboundArrivalSpeed = -15.0f;
constexpr float kfReboundForward = 55.0f;
constexpr float kfLeapRise = 8.0f;
constexpr float kfLeapForward = 30.0f;
// An impulse is timed over at least one frame.
constexpr float kfMinImpulseTime = 1.0f / 60.0f;

BXVector3 Velocity()
{
    BUVector3 v(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, v);
    return v;
}

void SetVelocity(const BXVector3& v)
{
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, v);
}

// An almost vertical input comes back near zero and unnormalized, so a rebound or leap then gets
// next to no forward speed.
BXVector3 FlatUnit(const BXVector3& v)
{
    BXVector3 flat(v.x, 0.0f, v.z);
    if (flat.SquaredLength() > kfTinySq)
        flat.Normalize();
    return flat;
}

BXVector3 HeroFlatFront()
{
    return FlatUnit(PlayerData::smHeroPos.GetRow(2));
}

// Seconds of a cue's first animation; 0 without one.
float FirstAnimDuration(ResourceHandle cue)
{
    ResourceHandle anim = kNoResourceHandle;
    if (cue == kNoResourceHandle || gpAPIAnimation->AnimCueResourceGetAnims(cue, 1, &anim) == 0)
        return 0.0f;
    return gpAPIAnimation->AnimationGetDuration(anim);
}

} // namespace

// In the two pendulum states the swing helper owns the velocity; in the others the hero's air
// control adjusts it. The two must not both run in a step, since PrePhysWebSwing overwrites the
// whole velocity.
uint32_t VantorWebSwing::HandlePhysicPreUpdate(PSRedirector_Base_MsgData* data)
{
    if (data == nullptr)
        return 0;
    const float dt = data->step;
    const uint32_t state = CurrentState();
    if (state == STATE_WEBSWINGIN || state == STATE_WEBSWING) {
        PrePhysWebSwing(dt);
    } else if (Vantor* hero = GetVantor(); hero != nullptr) {
        float magnitude = 0.0f;
        const BXVector3 direction = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
        hero->GetAirControl().AdjustInAirVelocity(dt, direction, magnitude, nullptr);
    }
    // Counted up before contacts are handled and zeroed by HandlePhysicUpdate, so a value above
    // zero in HandlePhysicPostUpdate means that this step brought no contact.
    mfNoContactTime += dt;
    return 1;
}

void VantorWebSwing::PrePhysWebSwing(float dt)
{
    const float wanted = ReadPendulum(kPendulumMaxSwingSpeed);
    const float step = kfMaxSpeedRate * dt;
    float& maxSpeed = mSwingHelper.mfMaxSpeed;
    // The clamp to the wanted value on either side keeps the limit from overshooting and
    // oscillating around it.
    maxSpeed = maxSpeed < wanted ? std::min(maxSpeed + step, wanted) : std::max(maxSpeed - step, wanted);
    BXVector3 velocity;
    mSwingHelper.UpdatePendulum(dt, mfSwingFloor, &velocity, kfRopeLengthRate);
    SetVelocity(velocity);
}

// A fast entry is not braked at once.
void VantorWebSwing::InitSwingMaxVel(bool)
{
    // Starting from the hero's own speed when it is higher lets PrePhysWebSwing bring the limit
    // down gradually.
    mSwingHelper.mfMaxSpeed = std::max(Velocity().Length(), ReadPendulum(kPendulumMaxSwingSpeed));
}

// Turns the stick into a smoothed sideways force plus a push along the rope frame, and leaves the
// sum in the helper's mvExtraAcceleration. The lean overlays follow the unsmoothed amount, so they
// react before the force has built up.
void VantorWebSwing::CalculateSwingForces(float dt, const BXVector3& position, const BXMatrix3& ropeFrame,
                                          const BXVector3& velocity)
{
    float magnitude = 0.0f;
    BXVector3 stick = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
    if (magnitude == 0.0f && mhCamera != kNoGameObjHandle && gpAPILogic != nullptr) {
        // The swing camera may ask an idle stick to follow its heading.
        float follow = 0.0f;
        gpAPILogic->SendMessage(mhCamera, nullptr, kMsgCamFollow, &follow);
        if (follow > 0.0f) {
            BUVector3 at(0.0f, 0.0f, 1.0f);
            GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT], nullptr, nullptr,
                                 nullptr, &at, nullptr);
            stick = FlatUnit(at);
            // The heading counts as a fully pressed stick, so it steers and pushes just as player
            // input would.
            magnitude = 1.0f;
        }
    }
    BXVector3 steer;
    BXVector3 side;
    const float amount =
        mSwingHelper.CalculateSwingForces(stick, magnitude, ReadArg(kArgSwingSteerForce), 0.0f, position, ropeFrame,
                                          velocity, steer, side, kfSteerThreshold);
    const float steerLength = steer.Length();
    // The length carries no side, so the sign of amount is put on it; mfSteerForce can then pass
    // smoothly through zero when the player changes sides.
    const float target = amount < 0.0f ? -steerLength : steerLength;
    const float gap = target - mfSteerForce;
    // The step is proportional to the gap: a gap of 10 at 1/60 s moves the force by 0.75. The min
    // and max below stop it at the target when a long step, over about 0.22 s, would carry it
    // past.
    const float move = dt * kfSteerSmoothing * std::fabs(gap);
    mfSteerForce = gap > 0.0f ? std::min(mfSteerForce + move, target) : std::max(mfSteerForce - move, target);
    BXVector3 steering = ropeFrame.GetRight() * std::fabs(mfSteerForce);
    // steerLength is the divisor, so a steer near zero must not reach the division.
    if (steer.SquaredLength() > kfTinySq)
        steering = steer * (std::fabs(mfSteerForce) / steerLength);
    BXVector3 push = ropeFrame.GetAt() * ReadArg(kArgSwingPushForce);
    // A stick against the swing's forward direction reverses the push. An idle stick gives a
    // product of zero, so the hero is still pushed forward without input.
    if (stick * ropeFrame.GetAt() < 0.0f)
        push = -push;
    UpdateLeanAnims(amount);
    mSwingHelper.mvExtraAcceleration = steering + push;
}

namespace {

// A failed query reads as weight 0, which callers treat as no overlay showing.
float OverlayWeight(const AnimTreeHelper& tree)
{
    BlenderGetParams query;
    query.muiTree = tree.GetTree();
    query.muiNameCRC = VantorWebSwing::kBlenderOverlayWeight;
    BlenderFadeState state;
    if (!gpAPIAnimation->BlenderGetFadeState(tree.GetObject(), nullptr, query, state))
        return 0.0f;
    return state.mfCurrent;
}

} // namespace

// Leans, wall slides and the other overlay share one blender, so a lean waits until any of the
// others has faded to weight 0. The playing handle alone cannot tell, because a faded animation
// stays in the blender.
void VantorWebSwing::UpdateLeanAnims(float steer)
{
    const ResourceHandle playing = mAnimTree.GetPlaying(kBlenderOverlay);
    const bool otherOverlay =
        playing == mAnims[ANIM_OVERLAY_OTHER] || playing == mAnims[ANIM_SLIDE_A] || playing == mAnims[ANIM_SLIDE_B];
    if (otherOverlay && OverlayWeight(mAnimTree) != 0.0f)
        return;
    ResourceHandle lean = kNoResourceHandle;
    // Between -0.4 and 0.4 neither lean is wanted; exactly 0.4 leans, exactly -0.4 does not.
    if (steer < -kfLean) {
        lean = mAnims[ANIM_LEAN_A];
    } else if (steer >= kfLean) {
        lean = mAnims[ANIM_LEAN_B];
    } else {
        StopOverrideAnim(mAnims[ANIM_LEAN_A], kfLeanFade);
        StopOverrideAnim(mAnims[ANIM_LEAN_B], kfLeanFade);
        return;
    }
    const bool already = playing == lean;
    PlayOverrideAnim(lean, kfLeanFade, kLeanFlags, already ? kTransitionNone : kTransitionBlendEnded,
                     already ? 0.0f : kfLeanFade);
}

void VantorWebSwing::PlayOverrideAnim(ResourceHandle anim, float fadeTime, uint32_t flags, uint8_t transition,
                                      float blendTime)
{
    // Callers repeat this while the overlay is wanted, so an animation already in the blender is
    // not started again; only its weight may still need raising.
    if (mAnimTree.GetPlaying(kBlenderOverlay) != anim)
        mAnimTree.Play(kBlenderOverlay, anim, flags, transition, blendTime, 0.0f, 1.0f, 1.0f,
                       AnimCueParams::kDefaultTransitionFlags);
    if (OverlayWeight(mAnimTree) != 1.0f)
        mAnimTree.BlenderSetFade(kBlenderOverlayWeight, 1.0f, fadeTime, kFadeInFlags);
    BlenderGetParams node;
    node.muiTree = mAnimTree.GetTree();
    node.muiNameCRC = kBlenderOverlayWeight;
    gpAPIAnimation->BlenderSetUpdateChildren(mAnimTree.GetObject(), nullptr, node, kUpdateAllChildren);
}

void VantorWebSwing::StopOverrideAnim(ResourceHandle anim, float fadeTime)
{
    // Stopping an animation that is not the one playing does nothing, which lets callers stop both
    // sides without fading out a different overlay. Passing kNoResourceHandle fades whatever is
    // playing.
    if (anim != kNoResourceHandle && mAnimTree.GetPlaying(kBlenderOverlay) != anim)
        return;
    if (OverlayWeight(mAnimTree) != 0.0f)
        mAnimTree.BlenderSetFade(kBlenderOverlayWeight, 0.0f, fadeTime, kFadeOutFlags);
}

// Offers the contacts in a fixed order: rebound, wall run, wall slide. The first two end the
// handling when they accept, so a slide cannot change the velocity after either has taken the
// hero.
uint32_t VantorWebSwing::HandlePhysicUpdate(PSRedirector_Update_MsgData* data)
{
    // Reset before the checks, so even a refused manifold counts as contact in this step.
    mfNoContactTime = 0.0f;
    Vantor* hero = GetVantor();
    if (data == nullptr || hero == nullptr)
        return 0;
    // A manifold holds at most four points; a larger count is refused rather
    // than written past the copy.
    const uint32_t count = gpAPIPhysic->ManifoldGetNbContactPoints(data->manifold);
    if (count == 0 || count > PSRedirector_Update_MsgData::kPointCount)
        return 0;
    PSContactPoint_Info contacts[PSRedirector_Update_MsgData::kPointCount];
    gpAPIPhysic->ManifoldGetContactPointInfo(data->manifold, contacts);
    // Normals run toward the hero whichever side of the manifold he is.
    if (data->side == PSRedirector_Update_MsgData::kSideB)
        for (uint32_t i = 0; i < count; ++i)
            contacts[i].normal = -BXVector3(contacts[i].normal);
    if (CheckRebound(contacts, count))
        return 1;
    if (hero->GetWallRun().CheckWallRun(contacts, count))
        return 1;
    if (CurrentState() == STATE_WEBSWING)
        HandleWallSlide(contacts, count);
    return 1;
}

// A single contact is enough. A normal with y above 0.6 belongs to a surface tilted less than
// about 53 degrees from level, so floors and moderate slopes bounce the hero while walls do not.
bool VantorWebSwing::CheckRebound(const PSContactPoint_Info* contacts, uint32_t count)
{
    const uint32_t state = CurrentState();
    if (state != STATE_WEBSWINGIN && state != STATE_WEBSWING)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (contacts[i].normal.y > kfReboundNormalY) {
            SetNextState(STATE_REBOUND, kExecutingSlot);
            return true;
        }
    }
    return false;
}

void VantorWebSwing::HandleWallSlide(const PSContactPoint_Info* contacts, uint32_t count)
{
    const BXVector3 velocity = Velocity();
    // Also protects the division by speed below.
    if (velocity.SquaredLength() < kfStillSq) {
        StopOverrideAnim(mAnims[ANIM_SLIDE_A], kfWallSlideFade);
        StopOverrideAnim(mAnims[ANIM_SLIDE_B], kfWallSlideFade);
        return;
    }
    const float speed = velocity.Length();
    const BXVector3 d = velocity * (1.0f / speed);
    for (uint32_t i = 0; i < count; ++i) {
        const PSContactPoint_Info& contact = contacts[i];
        const BXVector3 normal = contact.normal;
        const float along = d * normal;
        // Takes environment walls within about 12 degrees of vertical, and paths less than 30
        // degrees off the wall's plane. A more head-on hit is left to the physics response.
        if (contact.environment == PSCollisionMap::kNoEnvironment || std::fabs(normal.y) > kfWallNormalY ||
            std::fabs(along) >= kfGrazeDot)
            continue;
        // The hero keeps his speed but slides along the wall.
        BXVector3 slide = d - normal * along;
        // Removing the part along the normal shortens the direction: at along = -0.4 its length is
        // about 0.92. Rescaling restores the full speed, so a hero at 40 leaves at 40.
        if (slide.SquaredLength() > kfTinySq)
            slide = slide * (speed / slide.Length());
        SetVelocity(slide);
        const bool otherFading =
            mAnimTree.GetPlaying(kBlenderOverlay) == mAnims[ANIM_OVERLAY_OTHER] && OverlayWeight(mAnimTree) != 0.0f;
        if (CurrentState() == STATE_WEBSWING && !otherFading) {
            // One value picks the animation and goes out in the message, so the slide pose and the
            // rope's hand agree.
            const int8_t side = contact.localPointA.x < 0.0f ? 1 : 0;
            PlayOverrideAnim(mAnims[side != 0 ? ANIM_SLIDE_A : ANIM_SLIDE_B], kfWallSlideFade, kSlideFlags,
                             kTransitionNone, 0.0f);
            gpAPILogic->PostMessage(kSelf, nullptr, kMsgWallSlideSide, &side, sizeof(side), ENGINE_STATE_CURRENT_PHASE);
        }
        // The first suitable contact settles the slide; handling further ones would redirect the
        // velocity again from the stale direction d.
        return;
    }
    // The hero touches something, but none of it is a wall to slide on.
    StopOverrideAnim(mAnims[ANIM_SLIDE_A], kfWallSlideFade);
    StopOverrideAnim(mAnims[ANIM_SLIDE_B], kfWallSlideFade);
}

uint32_t VantorWebSwing::HandlePhysicPostUpdate(PSRedirector_Base_MsgData*)
{
    // HandleWallSlide runs on contact, so it cannot notice that the hero has left the wall; this
    // fades the slide out instead.
    if (CurrentState() == STATE_WEBSWING && mfNoContactTime > 0.0f) {
        StopOverrideAnim(mAnims[ANIM_SLIDE_A], kfWallSlideFade);
        StopOverrideAnim(mAnims[ANIM_SLIDE_B], kfWallSlideFade);
    }
    return 1;
}

// Both branches list the same four flags. A flag added in one must be removed in the other, or it
// outlives the swing.
void VantorWebSwing::EnableSwingCollisions(bool on)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    const uint32_t prim = hero->GetMainColPrim();
    if (on) {
        gpAPIPhysic->ColPrimNoCRFlagsEnvAdd(kSelf, nullptr, prim, kNoCREnvFlags);
        gpAPIPhysic->ColPrimCollisionFlagsObjAdd(kSelf, nullptr, prim, kCollisionObjFlags);
        gpAPIPhysic->ColPrimDisableCollisionFlagsAdd(kSelf, nullptr, prim, kDisableCollisionFlags);
        gpAPIPhysic->ColPrimNoCRFlagsObjAdd(kSelf, nullptr, prim, kNoCRObjFlags);
        return;
    }
    gpAPIPhysic->ColPrimNoCRFlagsEnvRemove(kSelf, nullptr, prim, kNoCREnvFlags);
    gpAPIPhysic->ColPrimCollisionFlagsObjRemove(kSelf, nullptr, prim, kCollisionObjFlags);
    gpAPIPhysic->ColPrimDisableCollisionFlagsRemove(kSelf, nullptr, prim, kDisableCollisionFlags);
    gpAPIPhysic->ColPrimNoCRFlagsObjRemove(kSelf, nullptr, prim, kNoCRObjFlags);
}

// Changes the vertical speed and gravity and keeps the horizontal speed. Under 35 upward, even
// when falling, the rise is set to 14, about 4.3 high under a gravity of -23. At 35 it becomes 63,
// about 25 high under -78.
void VantorWebSwing::ApplySwingOutImpulse()
{
    BXVector3 velocity = Velocity();
    if (velocity.y < kfFastExitSpeed) {
        velocity.y = kfSlowExitSpeed;
        PhysicUtil::SetGravity(0.0f, kfSlowExitGravity, 0.0f);
    } else {
        velocity.y *= kfFastExitBoost;
        PhysicUtil::SetGravity(0.0f, kfFastExitGravity, 0.0f);
    }
    SendCamera(kMsgCamJumpOut, 1);
    SendCamera(kMsgCamSwingOut, 1);
    SetVelocity(velocity);
}

// The vertical speed and constant acceleration that lift the hero 25 and
// bring him down at 15 when the rebound's follow-up ends.
void VantorWebSwing::ApplyReboundImpulse()
{
    // The rebound animation must already be playing in the swing blender, because the time left is
    // read from there.
    const float played = mAnimTree.GetTime(WebSwingAnimHelper::kBlenderSwing);
    const float total =
        mAnimTree.GetDuration(WebSwingAnimHelper::kBlenderSwing) + FirstAnimDuration(mAnims[ANIM_REBOUND_HELD]);
    const float time = std::max(total - played, kfMinImpulseTime);
    BXVector3 impulse;
    BXVector3 acceleration;
    // Over 1 second, rising 25 and arriving at -15 takes a start of 65 and an acceleration of -80:
    // 65 - 40 = 25.
    PhysicUtil::GetImpulseAndAccelToReachDestWithVelInTime(
        BXVector3(0.0f, 0.0f, 0.0f), BXVector3(0.0f, kfReboundRise, 0.0f), BXVector3(0.0f, kfReboundArrivalSpeed, 0.0f),
        time, impulse, acceleration);
    // The forward speed is set outright, so the speed at which the hero came in does not matter.
    BXVector3 velocity = HeroFlatFront() * kfReboundForward;
    velocity.y = impulse.y;
    SetVelocity(velocity);
    // The solved acceleration becomes the gravity; with any other value the rise and the arrival
    // speed would not come out.
    PhysicUtil::SetGravity(acceleration.x, acceleration.y, acceleration.z);
}

// The leap rises 8 by the end of the animation.
void VantorWebSwing::ApplySwingFromGroundImpulse()
{
    const float left =
        mAnimTree.GetDuration(WebSwingAnimHelper::kBlenderSwing) - mAnimTree.GetTime(WebSwingAnimHelper::kBlenderSwing);
    const float time = std::max(left, kfMinImpulseTime);
    BXVector3 gravity;
    PhysicUtil::GetGravity(&gravity);
    BXVector3 velocity = HeroFlatFront() * kfLeapForward;
    // Unlike the rebound, this keeps the current gravity and solves for the speed alone. With
    // gravity -20 and 0.5 s left it is (8 + 2.5) / 0.5 = 21, and 21 * 0.5 - 2.5 = 8.
    velocity.y = (kfLeapRise - gravity.y * time * 0.5f * time) / time;
    SetVelocity(velocity);
}
