// The exo-suit boss's weapons (layer 1: a loop of volleys and pauses), its
// torso and arm tracking toward the hero and the Saurian, and the hiding of
// lost arms (layer 3). The bone edits are posted to the boss itself so that
// they run after the frame's animation.
#include <cfloat>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseGameplay/Objects/SimpleProjectileData.h"
#include "Gamelogic/BaseNPC/Misc/BossUtil.h"
#include "Gamelogic/BossesEnemy/Dorrik/ExoDorrik/ExoDorrik.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// After a pause the boss turns at this rate, whatever its phase's value.
constexpr float kResumedTurnRate = 0.785398f;
constexpr float kFollowUpWeight = 1.0f;
constexpr float kLoopSpeed = 1.0f;

// Shoot tracking: below this angle the two opponents are one direction.
constexpr float kMinSplitAngle = 0.01f;

// Arm tracking.
constexpr float kAimHeight = 0.4f;
// A squared length: aim vectors of 0.01 units or less are ignored.
constexpr float kMinAimSquared = 0.0001f;
constexpr float kArmClampSmall = 0.6981317f; // 40 degrees
constexpr float kArmClampLarge = skfPi / 2.0f;
constexpr float kArmRate = skfPi;
constexpr float kTorsoYawLimit = skfPi / 2.0f;

// Hidden arms are moved out of sight below the suit.
constexpr float kHiddenArmDrop = 20.0f;

} // namespace

// Starts the loop with kNotifyEnd; from then on HandleShootingAnimEnd keeps it going by naming the
// next cue at each end.
void ExoDorrik::EnterShooting(uint32_t)
{
    mBossAnims.Play(kShootLayer, mauiAnims[ANIM_SHOOT_LOOP], AnimCueParams::kNotifyEnd, kBlendTransition, kBlendTime,
                    0.0f, kLoopSpeed, kFollowUpWeight, AnimCueParams::kDefaultTransitionFlags);
    FireActions(InPhase3() ? kArgActionsShootPhase3 : kArgActionsShootPhase1);
    // The first shot leaves on the next UpdateShooting.
    mbFire = true;
    mfShootingTimeLeft = DrawShootingTime();
}

void ExoDorrik::UpdateShooting(float dt)
{
    // Counted here but tested in HandleShootingAnimEnd, so a volley ends when a loop ends, not in
    // the middle of one.
    mfShootingTimeLeft -= dt;
    if (mbFire) {
        mbFire = false;
        ShootBullet();
    }
    UpdateShootTracking();
}

float ExoDorrik::DrawShootingTime() const
{
    return MathUtil::smRandGen.Randf(mPhase.mfShootMin, mPhase.mfShootMax);
}

// Chooses what follows a finished cue: after a shoot loop either another loop or the pause, after
// the pause a new volley.
uint32_t ExoDorrik::HandleShootingAnimEnd(AnimCueEnd_MsgData& end)
{
    if (BossUtil::EndedCue(end) == mauiAnims[ANIM_SHOOT_LOOP]) {
        // With 0.2 left at the end of a loop, one more full loop is played, so a volley can
        // outlast the time drawn.
        if (mfShootingTimeLeft <= 0.0f) {
            FireActions(InPhase3() ? kArgActionsPausePhase3 : kArgActionsPausePhase1);
            FollowUp(end, ANIM_SHOOT_PAUSE, mPhase.mfPauseAnim);
            // Stops UpdateLookToPos from turning the boss during the pause. This overwrites the
            // phase's own rate, which is why resuming needs a value of its own.
            mPhase.mfTurnRate = 0.0f;
            return 1;
        }
        mbFire = true;
        FollowUp(end, ANIM_SHOOT_LOOP, kLoopSpeed);
        return 1;
    }
    // Any cue other than the shoot loop is taken as the end of the pause.
    mbFire = true;
    mPhase.mfTurnRate = kResumedTurnRate;
    mfShootingTimeLeft = DrawShootingTime();
    FollowUp(end, ANIM_SHOOT_LOOP, kLoopSpeed);
    FireActions(InPhase3() ? kArgActionsShootPhase3 : kArgActionsShootPhase1);
    return 0;
}

// Names the animation the cue plays next, at the speed given.
void ExoDorrik::FollowUp(AnimCueEnd_MsgData& end, uint32_t entry, float speed) const
{
    // Without the notify flag the next cue would end unreported and the chain of loops and pauses
    // would stop.
    end.muiFlags = AnimCueParams::kNotifyEnd;
    end.mfStartTime = 0.0f;
    end.mfSpeed = speed;
    end.mfWeight = kFollowUpWeight;
    end.mucTransition = kNoTransition;
    end.mfTransitionTime = 0.0f;
    end.muiTransitionFlags = AnimCueParams::kDefaultTransitionFlags;
    end.muiNextCue = mauiAnims[entry];
}

// Fires two projectiles a shot: from muzzles 5 and 7 while mbRushInPhase3 is set, otherwise from 1
// and 3 or 2 and 4 by turns.
void ExoDorrik::ShootBullet()
{
    if (mbRushInPhase3) {
        LaunchFrom(BONE_MUZZLE5);
        LaunchFrom(BONE_MUZZLE7);
    } else {
        LaunchFrom(sbFlipSide ? BONE_MUZZLE1 : BONE_MUZZLE2);
        LaunchFrom(sbFlipSide ? BONE_MUZZLE3 : BONE_MUZZLE4);
    }
    sbFlipSide = !sbFlipSide;
}

void ExoDorrik::LaunchFrom(uint32_t muzzle)
{
    BU_ASSERT(muzzle < BONE_COUNT, "muzzle bone past the bone table");
    BU_ASSERT(muiNextProjectile < kProjectileCount, "projectile index past the copies");
    const GameObjHandle projectile = mahProjectiles[muiNextProjectile];
    // Goes round the projectile slots as a ring. It advances before the empty check, so an empty
    // slot costs one launch but does not block the later ones.
    muiNextProjectile = (muiNextProjectile + 1) % kProjectileCount;
    if (projectile == kNoGameObjHandle)
        return;
    BXMatrix3 axes;
    BXVector3 pos;
    BoneFrame(muzzle, axes, pos);
    const BUVector3 up = axes.GetUp();
    const BUVector3 at = axes.GetAt();
    const BUVector3 position = pos;
    // Placed and aimed along the muzzle bone before the launch message goes out, so the flight
    // starts from the muzzle and not from the projectile's last place.
    gpAPIGameObj->SetPos(projectile, nullptr, &up, &at, &position);
    SimpleProjectileData launch;
    launch.mhShooter = mhSelf;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(projectile, nullptr, SimpleProjectileData::kMsgLaunchProjectile, &launch);
}

// Points the look target between the hero and the Saurian, so that both can be fired at, and
// decides which arm pair takes which of them.
void ExoDorrik::UpdateShootTracking()
{
    const BXVector3 hero = mHeroTarget.GetPos();
    const BXVector3 saurian = mSaurianTarget.GetPos();
    BXMatrix3 torso;
    BXVector3 t;
    BoneFrame(BONE_TORSO, torso, t);
    BXVector3 a = hero - t;
    const BXVector3 b = saurian - t;
    // Compares the signed horizontal angles of the two opponents from the torso's facing; when
    // their order changes, UpdatePostArmsTracking exchanges the pairs' targets.
    mbArmSwap = MathUtil::GetHorizontalAngle(torso.GetAt(), a) < MathUtil::GetHorizontalAngle(torso.GetAt(), b);
    const float angle = MathUtil::Get3DVectorAngle(a, b);
    // Nearly parallel vectors have a cross product close to zero and so no usable axis; the
    // earlier look target then stays.
    if (angle > kMinSplitAngle) {
        BXVector3 n = b ^ a;
        n.Normalize();
        // Rotates about the normal of both directions by half the angle between them: 30 degrees
        // for opponents 60 degrees apart. The point keeps the hero's distance from the torso.
        a.Rotate(n, angle * 0.5f);
        mLookTarget = PositionHelper(t + a);
    }
    PostToSelf(kMsgPostArmsTracking);
}

void ExoDorrik::UpdateTorsoTracking(float dt)
{
    // Stays 0 while mbStance is set, since the whole body then turns to the target and the torso
    // swings back to the middle.
    mfWantedTorsoYaw = 0.0f;
    if (!mbStance) {
        BXMatrix3 reference;
        BXVector3 r;
        BoneFrame(BONE_REFERENCE, reference, r);
        BXVector3 d = mLookTarget.GetPos() - r;
        if (d.SquaredLength() > 0.0f) {
            d.Normalize();
            mfWantedTorsoYaw =
                MathUtil::Clamp(-MathUtil::GetHorizontalAngle(reference.GetAt(), d), -kTorsoYawLimit, kTorsoYawLimit);
        }
    }
    const float e = MathUtil::WrapAngle(mfWantedTorsoYaw - mfTorsoYaw);
    // The rate grows with the remaining angle: 1.0 radian off gives about 3.14 radians a second,
    // 0.1 off a tenth of that, so the torso slows as it closes in. Wrapping measures the error the
    // short way round.
    mfTorsoYaw = MathUtil::DoLinearAngleInterpolation(dt, mfTorsoYaw, mfWantedTorsoYaw, std::fabs(e) * skfPi);
    PostToSelf(kMsgPostTorsoTracking);
}

void ExoDorrik::UpdatePostTorsoTracking()
{
    BXMatrix3 torso;
    BXVector3 pos;
    BoneFrame(BONE_TORSO, torso, pos);
    const float c = std::cos(mfTorsoYaw);
    const float s = std::sin(mfTorsoYaw);
    // Rotates up and at within their own plane, about the bone's right axis, which stays as it is.
    // A yaw of 0 gives back the animated pose.
    const BUVector3 up = torso.GetUp() * c - torso.GetAt() * s;
    const BUVector3 at = torso.GetUp() * s + torso.GetAt() * c;
    gpAPI3dObj->BoneSetWorldPos(mhSelf, nullptr, mauiBones[BONE_TORSO], &up, &at, nullptr);
}

// Works out one swing and one lift for each arm pair, eases toward them and applies them to both
// arms of the pair on top of the animated pose.
void ExoDorrik::UpdatePostArmsTracking()
{
    // The posted message brings no time step, so it is fetched here.
    const float dt = gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_STEP) : 0.0f;
    BXMatrix3 torso;
    BXVector3 t;
    BoneFrame(BONE_TORSO, torso, t);
    // Pair 1 (arms 1 and 3) aims at the Saurian, pair 2 (arms 2 and 4) at the
    // hero, unless the arms are swapped.
    const BXVector3 targets[kArmPairCount] = {mbArmSwap ? mHeroTarget.GetPos() : mSaurianTarget.GetPos(),
                                              mbArmSwap ? mSaurianTarget.GetPos() : mHeroTarget.GetPos()};
    const uint32_t arms[kArmPairCount][2] = {{BONE_ARM1, BONE_ARM3}, {BONE_ARM2, BONE_ARM4}};
    // The limits mirror each other: the first pair swings from -40 to 90 degrees, the second from
    // -90 to 40.
    const float swingMin[kArmPairCount] = {-kArmClampSmall, -kArmClampLarge};
    const float swingMax[kArmPairCount] = {kArmClampLarge, kArmClampSmall};
    for (uint32_t pair = 0; pair < kArmPairCount; ++pair) {
        BXMatrix3 first;
        BXVector3 p;
        BoneFrame(arms[pair][0], first, p);
        const BXVector3& g = targets[pair];
        // Moves the aim point one unit past the target, slightly upward. For a horizontal offset
        // of (3, 4) the vector (3, 0.4, 4) becomes about (0.6, 0.08, 0.8).
        BXVector3 d(g.x - t.x, kAimHeight, g.z - t.z);
        d.Normalize();
        BXVector3 v = g + d - p;
        // When the aim point nearly coincides with the arm, the wanted angles of the last frame
        // are kept.
        if (v.SquaredLength() > kMinAimSquared) {
            v.Normalize();
            mafWantedArmSwing[pair] = MathUtil::Clamp(-MathUtil::Get2DVectorAngle(torso.GetAt(), v, torso.GetRight()),
                                                      swingMin[pair], swingMax[pair]);
            // Rounding can push the product just past 1, where asin has no result, hence the
            // clamp.
            mafWantedArmLift[pair] = std::asin(MathUtil::Clamp(v * torso.GetRight(), -1.0f, 1.0f));
        }
        mafArmSwing[pair] = MathUtil::DoProportionalInterpolation(dt, mafArmSwing[pair], mafWantedArmSwing[pair],
                                                                  kArmRate, -FLT_MAX, FLT_MAX);
        mafArmLift[pair] = MathUtil::DoProportionalInterpolation(dt, mafArmLift[pair], mafWantedArmLift[pair], kArmRate,
                                                                 -FLT_MAX, FLT_MAX);
        for (uint32_t arm : arms[pair]) {
            BXMatrix3 frame;
            BXVector3 pos;
            BoneFrame(arm, frame, pos);
            // The lift is applied before the swing; rotations do not commute, so changing the
            // order would change the aim.
            frame.Rotate(-torso.GetUp(), mafArmLift[pair]);
            frame.Rotate(torso.GetRight(), mafArmSwing[pair]);
            const BUVector3 up = frame.GetUp();
            const BUVector3 at = frame.GetAt();
            gpAPI3dObj->BoneSetWorldPos(mhSelf, nullptr, mauiBones[arm], &up, &at, nullptr);
        }
    }
}

void ExoDorrik::UpdateRemoveArms(float)
{
    // Posted on every update because the animation sets the bones again and would bring a hidden
    // arm back.
    PostToSelf(kMsgPostRemoveArms);
}

void ExoDorrik::UpdatePostRemoveArms()
{
    for (uint32_t arm = 0; arm < kArmCount; ++arm) {
        if (mabArmPresent[arm])
            continue;
        // Relies on the arm bones following BONE_ARM1 in the same order as mabArmPresent.
        const uint32_t bone = mauiBones[BONE_ARM1 + arm];
        BUVector3 pos;
        gpAPI3dObj->BoneGetWorldPos(mhSelf, nullptr, bone, nullptr, nullptr, nullptr, &pos);
        pos.y -= kHiddenArmDrop;
        // Passes the position alone, so the arm keeps its orientation: an arm at height 12 ends up
        // at -8.
        gpAPI3dObj->BoneSetWorldPos(mhSelf, nullptr, bone, nullptr, nullptr, &pos);
    }
}
