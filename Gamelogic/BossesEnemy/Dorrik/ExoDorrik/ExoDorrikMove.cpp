// The exo-suit boss's movement (layer 0: stance changes, walking and turning)
// and the Saurian's movement around the arena centre (layer 4).
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Gamelogic/BossesEnemy/Dorrik/ExoDorrik/ExoDorrik.h"
#include "Gamelogic/BossesEnemy/Saurian/Saurian.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// Walking toward the move target: it stops within 3 units.
constexpr float kArrivedSquared = 9.0f;
constexpr float kPlantedSpeed = 3.0f;
// The speed while mbStance is false; kPlantedSpeed applies while it is true.
constexpr float kStandingSpeed = 2.8f;
// A squared speed, about 0.032 units a second.
constexpr float kMovingSquared = 0.001f;
constexpr float kMinTurn = 0.001f;
// The names count in half circles: these three are 45, 90 and 135 degrees.
constexpr float kQuarterTurn = skfPi / 4.0f;
constexpr float kHalfTurn = skfPi / 2.0f;
constexpr float kThreeQuarterTurn = 3.0f * skfPi / 4.0f;

// The Saurian stays within 15 units of the centre and walks 5 units a second.
constexpr float kSaurianRange = 15.0f;
// A plain distance, unlike kArrivedSquared.
constexpr float kSaurianArrived = 0.25f;
constexpr float kSaurianSpeed = 5.0f;
constexpr float kSaurianStill = 0.001f;

// Drops the height, so a target above or below the boss changes neither the distance nor the
// heading.
BXVector3 Horizontal(const BXVector3& v)
{
    return BXVector3(v.x, 0.0f, v.z);
}

} // namespace

void ExoDorrik::EnterMove(uint32_t)
{
    mbStanceChange = false;
}

// Runs the stance transition first, then movement, torso and facing. With mbStance set the whole
// body turns toward the look target; otherwise UpdateStance0Anim picks walks and turns.
void ExoDorrik::UpdateMove(float dt)
{
    if (mbStance != mbWantedStance) {
        PlayMain(mbWantedStance ? ANIM_TO_STANCE1 : ANIM_TO_STANCE0, AnimCueParams::kHold);
        // Switched as the transition starts, not when it ends, so the speed and the branches below
        // already follow the new stance.
        mbStance = mbWantedStance;
        mbStanceChange = true;
    }
    // True on the ending frame alone, when the rest of the update is skipped; while the transition
    // still plays, movement goes on.
    if (mbStanceChange && UpdateStanceChange())
        return;
    UpdateMoveToPos();
    UpdateTorsoTracking(dt);
    if (mbStance) {
        UpdateLookToPos(dt);
        return;
    }
    UpdateStance0Anim(dt);
}

// True when the stance change or turn has just ended (and the loop of the
// stance has been started).
bool ExoDorrik::UpdateStanceChange()
{
    // An exact comparison: transitions and turns are played with kHold, so their time is expected
    // to stop at the duration. A looping cue would not fit this test.
    if (mBossAnims.GetTime(kBossLayer) != mBossAnims.GetDuration(kBossLayer))
        return false;
    mbStanceChange = false;
    BXMatrix3 axes;
    BXVector3 pos;
    // Takes the pose in which the animation left the reference bone, lowers it by fMasterHeigth
    // and sets it upright. The stance 0 loop then starts from there, so a turn made by the
    // animation carries over to the boss object.
    BoneFrame(BONE_REFERENCE, axes, pos);
    pos.y -= fMasterHeigth;
    BXMatrix3 orientation;
    orientation.FromAtAndWantedUp(axes.GetAt(), BXVector3::sUnitY);
    if (mbStance) {
        PlayMain(ANIM_STANCE1_LOOP, AnimCueParams::kLoop);
        return true;
    }
    AnimCuePlayParams params;
    params.muiFlags = AnimCueParams::kLoop;
    params.muiCue = mauiAnims[ANIM_STANCE0_LOOP];
    params.mucTransition = kBlendTransition;
    params.mfTransitionTime = kBlendTime;
    params.muiBone = mBossAnims.muiPlayValue;
    mBossAnims.PlayAndMove(kBossLayer, params, pos, orientation, true, nullptr, 0);
    return true;
}

// Steers through the physics velocity. For an offset of (6, 0, 8) the squared length 100 is past
// 9, so the planted boss moves at (1.8, 0, 2.4). Inside the radius a zero velocity is sent, which
// stops it.
void ExoDorrik::UpdateMoveToPos()
{
    if (gpAPIPhysic == nullptr)
        return;
    BXVector3 offset = Horizontal(mMoveTarget.GetPos() - PosOf(mhSelf));
    BUVector3 velocity(0.0f, 0.0f, 0.0f);
    if (offset.SquaredLength() >= kArrivedSquared) {
        offset.Normalize();
        velocity = offset * (mbStance ? kPlantedSpeed : kStandingSpeed);
    }
    gpAPIPhysic->SetLinearVelocity(mhSelf, nullptr, velocity);
}

// Turns the boss about the vertical by at most mfTurnRate * dt. At 0.785 and a dt of 0.1 the limit
// is 0.0785, so an angle of 0.5 takes several frames. The shooting pause sets the rate to 0, which
// ends in the early return below.
void ExoDorrik::UpdateLookToPos(float dt)
{
    const BXVector3 direction = Horizontal(mLookTarget.GetPos() - PosOf(mhSelf));
    // With the target directly above or below there is no heading to turn to.
    if (direction.SquaredLength() == 0.0f)
        return;
    BXMatrix3 axes = AxesOf(mhSelf);
    const float limit = mPhase.mfTurnRate * dt;
    const float turn = MathUtil::Clamp(-MathUtil::GetHorizontalAngle(axes.GetAt(), direction), -limit, limit);
    if (std::fabs(turn) <= kMinTurn)
        return;
    axes.RotateY(turn);
    const BUVector3 up = axes.GetUp();
    const BUVector3 at = axes.GetAt();
    // No position is passed, since the velocity set in UpdateMoveToPos moves the boss.
    gpAPIGameObj->SetPos(mhSelf, nullptr, &up, &at, nullptr);
}

void ExoDorrik::UpdateStance0Anim(float dt)
{
    const BXMatrix3 axes = AxesOf(mhSelf);
    BUVector3 speed(0.0f, 0.0f, 0.0f);
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->GetLinearVelocity(mhSelf, nullptr, speed);
    BXVector3 velocity(speed);
    if (velocity.SquaredLength() > kMovingSquared) {
        velocity.Normalize();
        // The angle of travel relative to the facing: 0 is forward, positive toward the right
        // axis, near pi backward. Moving straight along the right axis gives pi/2, which lies
        // between the two limits and keeps the side walk.
        const float a = std::atan2(velocity * axes.GetRight(), velocity * axes.GetAt());
        uint32_t entry = a > 0.0f ? ANIM_WALK_SIDE_POS : ANIM_WALK_SIDE_NEG;
        if (std::fabs(a) < kQuarterTurn)
            entry = ANIM_WALK_FORWARD;
        else if (std::fabs(a) > kThreeQuarterTurn)
            entry = ANIM_WALK_BACKWARD;
        UpdateLookToPos(dt);
        PlayMain(entry, AnimCueParams::kLoop);
        return;
    }
    const BXVector3 d = Horizontal(mLookTarget.GetPos() - PosOf(mhSelf));
    // The vector needs no unit length, as atan2 uses the ratio. A zero vector gives 0 and so no
    // turn.
    const float a = std::atan2(d * axes.GetRight(), d * axes.GetAt());
    if (std::fabs(a) > kQuarterTurn) {
        // An angle of 1.0 is past pi/4 but not pi/2, so it plays the small positive turn.
        const bool large = std::fabs(a) > kHalfTurn;
        const uint32_t entry = large ? (a > 0.0f ? ANIM_TURN_LARGE_POS : ANIM_TURN_LARGE_NEG)
                                     : (a > 0.0f ? ANIM_TURN_SMALL_POS : ANIM_TURN_SMALL_NEG);
        // Makes UpdateStanceChange wait for the turn to end and then take over its final pose.
        mbStanceChange = true;
        PlayMain(entry, AnimCueParams::kHold);
        return;
    }
    PlayMain(ANIM_STANCE0_LOOP, AnimCueParams::kLoop);
}

// On the boss's main layer, unless it already plays there.
void ExoDorrik::PlayMain(uint32_t entry, uint32_t flags)
{
    BU_ASSERT(entry < kAnimCount, "animation entry past the table");
    const ResourceHandle anim = mauiAnims[entry];
    // Callers ask for the same entry frame after frame; without this test the animation would
    // restart each time.
    if (mBossAnims.GetPlaying(kBossLayer) == anim)
        return;
    mBossAnims.Play(kBossLayer, anim, flags, kBlendTransition, kBlendTime, 0.0f, 1.0f, 1.0f,
                    AnimCueParams::kDefaultTransitionFlags);
}

// Moves the Saurian by setting its position directly, with no physics velocity, and keeps it
// facing the boss while it walks.
void ExoDorrik::UpdateSaurianMove(float dt)
{
    if (mhSaurian == kNoGameObjHandle)
        return;
    BXVector3 pos = PosOf(mhSaurian);
    // Outside the range the position is scaled back onto the circle in one step: at 20 units the
    // offset is multiplied by 15 / 20.
    const BXVector3 fromCentre = pos - mArenaCentre;
    if (fromCentre.Length() > kSaurianRange)
        pos = mArenaCentre + fromCentre * (kSaurianRange / fromCentre.Length());
    const BXVector3 d = mSaurianDestination - pos;
    const float distance = d.Length();
    BXVector3 direction(0.0f, 0.0f, 0.0f);
    if (distance > kSaurianArrived)
        direction = d * (1.0f / distance);
    // The step is cut to the remaining distance so as not to overshoot: at a dt of 0.1 it is 0.5,
    // but with 0.3 left the Saurian moves 0.3 and arrives.
    const float step = kSaurianSpeed * dt;
    pos = pos + direction * (distance < step ? distance : step);
    BXVector3 facing = PosOf(mhSelf) - pos;
    facing.TryNormalize();
    const BUVector3 up = BXVector3::sUnitY;
    const BUVector3 at = facing;
    const BUVector3 position = pos;
    gpAPIGameObj->SetPos(mhSaurian, nullptr, &up, &at, &position);
    PlaySaurianAnim(direction, facing);
}

void ExoDorrik::PlaySaurianAnim(const BXVector3& direction, const BXVector3& facing)
{
    uint32_t entry = ANIM_SAURIAN_IDLE;
    if (direction.SquaredLength() > kSaurianStill) {
        // The cross product of up and facing gives the side axis, so the angle reads as in
        // UpdateStance0Anim. The Saurian faces the boss and not its path, hence the sideways and
        // backward walks.
        const float a = std::atan2(direction * (BXVector3::sUnitY ^ facing), direction * facing);
        if (std::fabs(a) < kQuarterTurn)
            entry = ANIM_SAURIAN_FORWARD;
        else if (std::fabs(a) < kThreeQuarterTurn)
            entry = a > 0.0f ? ANIM_SAURIAN_SIDE_POS : ANIM_SAURIAN_SIDE_NEG;
        else
            entry = ANIM_SAURIAN_BACKWARD;
    }
    const ResourceHandle anim = mauiAnims[entry];
    if (mSaurianAnims.GetPlaying(Saurian::kObjectLayer) == anim)
        return;
    mSaurianAnims.Play(Saurian::kObjectLayer, anim, AnimCueParams::kLoop, kBlendTransition, kBlendTime, 0.0f, 1.0f,
                       1.0f, AnimCueParams::kDefaultTransitionFlags);
}
