// The melee attack's strike: the launch animation with homing towards the
// target, the root-motion scaling, the miss test and the animation ends
// that chain build-up, launch, recovery and idle.
#include "Gamelogic/BaseEnemies/AI/GameLogic/MeleeAttack.h"

#include <algorithm>
#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyCombatModule.h"
#include "Gamelogic/BaseEnemies/Helper/MeleeCombatHelper.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/DDT.h"

namespace {

// How the launch animation takes over the combat cue.
constexpr uint32_t kAttackPlayFlags = AnimCueParams::kNotifyEnd;
constexpr uint8_t kAttackTransition = 2;
constexpr float kfLaunchBlend = 0.1f;
constexpr uint32_t kAttackLastWord = 3;
// Share of the launch animation the enemy homes in on its target.
constexpr float kfHomingShare = 0.83f;
// Factor of the launch distance the homing may cover, by difficulty.
constexpr float kfHomingFactorEasy = 0.7f;
constexpr float kfHomingFactorNormal = 1.0f;
constexpr float kfHomingFactorHard = 1.7f;
constexpr float kfHalfDifficulty = 0.5f;
// Physics flag and context bit the enemy carries while it homes in.
constexpr uint32_t kPhysicFlagHoming = 0x4;
constexpr uint32_t kContextHoming = 0x4;
// The context bit of an enemy moved by its animation.
constexpr uint32_t kContextMoveByAnim = 0x1;
// Mini bosses scale their strike to reach the target, up to a limit.
constexpr uint32_t kEnemyTypeBigMiniBoss = 22;
constexpr float kfBigMiniBossScaleLimit = 6.5f;
constexpr float kfMiniBossScaleLimit = 5.0f;
constexpr float kfMiniBossRootShare = 3.0f;
// Below this dot product the hero is too far off the enemy's front.
constexpr float kfMissFrontDot = 0.2f;
constexpr float kfMinDirectionLength = 1e-6f;

float Length(const BXVector3& v)
{
    return std::sqrt(v * v);
}

BXVector3 Horizontal(const BXVector3& v)
{
    return BXVector3(v.x, 0.0f, v.z);
}

// Gives kNoResourceHandle for a missing cue, a missing animation interface or an empty cue, so
// callers have one value to test.
ResourceHandle FirstAnimation(ResourceHandle cue)
{
    if (cue == kNoResourceHandle || gpAPIAnimation == nullptr)
        return kNoResourceHandle;
    ResourceHandle first = kNoResourceHandle;
    return gpAPIAnimation->AnimCueResourceGetAnims(cue, 1, &first) != 0 ? first : kNoResourceHandle;
}

BXVector3 CentreOfMass(GameObjHandle object)
{
    // The body's transform sits at its centre of mass.
    BXMatrix4 transform;
    gpAPIPhysic->GetPhysicTransform(object, nullptr, transform);
    return transform.GetTranslation();
}

} // namespace

// Starts the strike on the combat cue and works out how long and how fast the enemy may home in.
// EnterLaunchedAttack reads the homing time set here, so this has to run before that state is
// entered.
bool MeleeAttack::PlayAttackAnim()
{
    CombatAnims().Play(EnemyCombatModule::kCombatCue, mhLaunchAnim, kAttackPlayFlags, kAttackTransition,
                       kfLaunchBlend, 0.0f, mfAnimSpeedScale, 1.0f, kAttackLastWord);
    const ResourceHandle first = FirstAnimation(mhLaunchAnim);
    // An animation of 1 second gives 0.83 seconds of homing. Without an animation the time is 0,
    // which switches homing off.
    mfHomingTime = first != kNoResourceHandle ? kfHomingShare * gpAPIAnimation->AnimationGetDuration(first) : 0.0f;
    const float d = DDT::smfDDTValue;
    // Two straight lines that meet at 1 for a difficulty of 0.5. A difficulty of 0.25 gives 0.7 +
    // 0.3 * 0.5 = 0.85, and 0.75 gives 1 + 0.7 * 0.5 = 1.35.
    float factor = d <= kfHalfDifficulty
                       ? kfHomingFactorEasy + (kfHomingFactorNormal - kfHomingFactorEasy) * 2.0f * d
                       : kfHomingFactorNormal + (kfHomingFactorHard - kfHomingFactorNormal) * 2.0f * (d - kfHalfDifficulty);
    if (BossFight())
        factor = 1.0f;
    // The speed that covers the allowed distance in the homing time: a distance of 3 with factor 1
    // in 0.5 seconds allows 6. The test keeps a time of 0 out of the division.
    mfHomingSpeedLimit = mfHomingTime > 0.0f ? MoveDistance(kDistLaunch) * factor / mfHomingTime : 0.0f;
    return true;
}

// Where the launch animation's move bone ends up, which is how far the animation itself carries
// the enemy. A zero vector stands for no animation or no movement, so callers can test its length.
BXVector3 MeleeAttack::LaunchRootMotion() const
{
    const ResourceHandle first = FirstAnimation(mhLaunchAnim);
    BUVector3 position(0.0f, 0.0f, 0.0f);
    if (first == kNoResourceHandle || !gpAPIAnimation->AnimationGetMoveBoneFinalPosition(first, &position, nullptr))
        return BXVector3(0.0f, 0.0f, 0.0f);
    return BXVector3(position);
}

// Marks the enemy as homing, both in mbHoming and in the physics, and resets the clock for the
// warning. StopHomingMeleeAttack takes back the same flag and context bit.
void MeleeAttack::EnterLaunchedAttack(uint32_t)
{
    BaseEnemy& enemy = Enemy();
    ManagerMessaging::FireActionList(enemy.mCombat.GetParams(), EnemyCombatModule::kParamsAttackLaunchActions);
    mbHoming = true;
    gpAPIPhysic->AddFlags(enemy.mhSelf, nullptr, kPhysicFlagHoming);
    // Reads the context first so that its other bits, such as kContextMoveByAnim, survive.
    gpAPIPhysic->SetContext(enemy.mhSelf, nullptr, gpAPIPhysic->GetContext(enemy.mhSelf, nullptr) | kContextHoming);
    // The animation's average speed over the homing time: 2 units in 0.5 seconds give 4.
    // HomingMeleeAttackAdjustment subtracts the resulting velocity from its own.
    const float speed = mfHomingTime > 0.0f ? Length(LaunchRootMotion()) / mfHomingTime : 0.0f;
    mvLaunchVelocity = enemy.mAIBank.mvAxisZ * speed;
    mfLaunchedTime = 0.0f;
    ApplyAnimScaling(1.0f);
    SendCamera(kMoveLaunchCamera);
}

// Ends the warning after its time, breaks off when the hero can no longer be attacked, counts the
// homing time down and finally checks the clearance.
void MeleeAttack::UpdateLaunchedAttack(float dt)
{
    if (mfLaunchedTime < kfWarningTime) {
        mfLaunchedTime += dt;
    } else if (mfLaunchedTime < FLT_MAX) {
        // FLT_MAX marks the message as sent; from then on neither branch is taken, so it goes out
        // once per launch.
        mfLaunchedTime = FLT_MAX;
        SendWarningOver(kMsgWarningOver);
    }
    if (IsTargetHero() && (PlayerData::smHeroCombatStateFlags & MeleeCombatHelper::kHeroAttackableFlags) == 0) {
        SetAttackComplete();
        return;
    }
    if (mbHoming) {
        if (mfHomingTime > 0.0f)
            mfHomingTime -= dt;
        // Tested after the countdown, so homing stops in the same update in which its time runs
        // out.
        if (mfHomingTime <= 0.0f)
            StopHomingMeleeAttack();
    }
    if (!HasClearance())
        SetAttackComplete();
}

// Clears what the build-up left on for the strike, stops any homing still running and gives the
// camera back, however the launch ended.
void MeleeAttack::ExitLaunchedAttack(uint32_t)
{
    Enemy().mEnemyBank.muiStateFlags &= ~kBankHeroReactions;
    StopHomingMeleeAttack();
    mbCritical = false;
    WithdrawCamera();
}

// An enemy moved by its animation gets the velocity through its move-by-animation module; any
// other gets it directly on its body. Callers have to allow for this, since the animation's own
// movement comes on top in the first case.
void MeleeAttack::SetHomingVelocity(const BXVector3& velocity)
{
    BaseEnemy& enemy = Enemy();
    if ((gpAPIPhysic->GetContext(enemy.mhSelf, nullptr) & kContextMoveByAnim) != 0) {
        PhysicUtil::SetMoveByAnimationParams(enemy.mauiPhysicModules[BaseEnemy::kPhysicModuleMoveByAnim], true,
                                             &velocity, nullptr, 0);
        return;
    }
    gpAPIPhysic->SetLinearVelocity(enemy.mhSelf, nullptr, velocity);
}

// Steers the enemy so that it arrives at stopDistance from the target just as the homing time
// ends, and turns it to face the target. Height is ignored, so the enemy neither climbs nor tilts
// towards it.
void MeleeAttack::HomingMeleeAttackAdjustment(float stopDistance)
{
    BaseEnemy& enemy = Enemy();
    const BXVector3 offset = Horizontal(CentreOfMass(Target()) - CentreOfMass(enemy.mhSelf));
    const float distance = Length(offset);
    // Also keeps a homing time of 0 out of the division below.
    if (distance < stopDistance || mfHomingTime <= 0.0f) {
        StopHomingMeleeAttack();
    } else if (distance > stopDistance) {
        // Remaining gap over remaining time: a distance of 5, a stop distance of 1 and 0.5 seconds
        // left ask for a speed of 8. A limit of 6 then shortens the vector to 6 and keeps its
        // direction.
        BXVector3 velocity = offset * ((distance - stopDistance) / distance / mfHomingTime);
        const float speed = Length(velocity);
        if (speed > mfHomingSpeedLimit)
            velocity = velocity * (mfHomingSpeedLimit / speed);
        const bool byAnimation = (gpAPIPhysic->GetContext(enemy.mhSelf, nullptr) & kContextMoveByAnim) != 0;
        // The animation already supplies mvLaunchVelocity, so only the difference is added: 6
        // wanted and 4 from the animation along the same line leave 2.
        SetHomingVelocity(byAnimation ? velocity - mvLaunchVelocity : velocity);
    }
    // At distance 0 there is no direction to face, and the division below would fail.
    if (distance <= 0.0f)
        return;
    const BUVector3 up(0.0f, 1.0f, 0.0f);
    const BUVector3 at = offset * (1.0f / distance);
    GLAPIGameObj::SafeSetPosAt(enemy.mhSelf, nullptr, &up, &at, nullptr);
}

// Ends the homing on every side: the flag, the remaining time, the velocity and the physics marks.
// The zero time also makes a later HomingMeleeAttackAdjustment stop instead of steering.
void MeleeAttack::StopHomingMeleeAttack()
{
    mbHoming = false;
    mfHomingTime = 0.0f;
    BaseEnemy& enemy = Enemy();
    SetHomingVelocity(BXVector3(0.0f, 0.0f, 0.0f));
    gpAPIPhysic->SetContext(enemy.mhSelf, nullptr, gpAPIPhysic->GetContext(enemy.mhSelf, nullptr) & ~kContextHoming);
    gpAPIPhysic->RemoveFlags(enemy.mhSelf, nullptr, kPhysicFlagHoming);
}

void MeleeAttack::ApplyAnimScaling(float scale)
{
    Enemy().ApplyAnimScaling(scale);
}

// Stretches the launch's root motion so that the strike reaches the target, within a limit that
// depends on the enemy type. An animation without horizontal movement has nothing to stretch and
// is left alone.
void MeleeAttack::ScaleMiniBossAnimScale()
{
    const float root = Length(Horizontal(LaunchRootMotion()));
    if (root == 0.0f)
        return;
    BaseEnemy& enemy = Enemy();
    BUVector3 dimensions(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->ColPrimGetDim(enemy.mhSelf, nullptr, enemy.muiKeyPrimitive, dimensions);
    const float reach = root / kfMiniBossRootShare;
    // Makes sure that the divisor below is greater than 0.
    if (reach <= dimensions.x)
        return;
    const BaseArgs* params = enemy.mCombat.GetParams();
    const uint32_t type =
        params != nullptr ? params->ReadField<uint32_t>(EnemyCombatModule::kParamsEnemyType, 0) : 0;
    const float limit = type == kEnemyTypeBigMiniBoss ? kfBigMiniBossScaleLimit : kfMiniBossScaleLimit;
    const float distance = Length(Horizontal(enemy.mAIBank.mvTargetPosition - enemy.mAIBank.mvPosition));
    // With a root motion of 9, reach is 3; a dimension of 1 leaves 2. A target at 4 gives a scale
    // of 2, while one at 8 is capped at 5 and gives 2.5, or at 6.5 and gives 3.25 for the big
    // type.
    const float scale = std::min(distance, limit) / (reach - dimensions.x);
    ApplyAnimScaling(scale);
}

// Predicts a miss when the hero is out of reach or too far to the side. For any other target it
// answers false without a test.
bool MeleeAttack::IsAttackGoingToMiss() const
{
    if (!IsTargetHero())
        return false;
    const float reach = MoveDistance(kDistReach);
    // Compares squares, so no root is needed.
    if (reach * reach < DistanceSq())
        return true;
    const AIBaseKnowledgeBank& bank = Enemy().mAIBank;
    BXVector3 direction = BXVector3(PlayerData::smHeroPos.GetTranslation()) - bank.mvPosition;
    const float length = Length(direction);
    // When the two positions practically coincide, a fixed direction replaces the division by a
    // length near 0.
    direction = length > kfMinDirectionLength ? direction * (1.0f / length) : BXVector3(0.0f, 0.0f, 1.0f);
    // For a unit axis, 0.2 is about 78 degrees off the front. The direction keeps its height part,
    // so a hero well above or below also lowers the value.
    return bank.mvAxisZ * direction < kfMissFrontDot;
}

// Moves the attack on when one of its three animations ends, and returns true only if the ended
// cue was one of them.
bool MeleeAttack::HandleAnimEnd(AnimCueEnd_MsgData* end)
{
    if (end == nullptr)
        return false;
    const ResourceHandle ended = end->muiCue;
    // Leaves early so that an unset handle, such as a missing recovery animation, cannot match an
    // empty cue below.
    if (ended == kNoResourceHandle)
        return false;
    if (ended == mhBuildUpAnim) {
        // Only a build-up still running launches: a completed attack's
        // build-up animation ends without a strike.
        if (GetCurrentState(0) == kStateAttackBuildUp)
            LaunchOrFight();
        return true;
    }
    if (ended == mhLaunchAnim) {
        mbHoming = false;
        if (mhRecoveryAnim == kNoResourceHandle) {
            FinishAttack();
            return true;
        }
        // The recovery is started by naming it in the message as the next cue. Scaling returns to
        // 1 and the hitting primitives go off, so the recovery moves normally and does not strike.
        end->muiNextCue = mhRecoveryAnim;
        ApplyAnimScaling(1.0f);
        DisableAttackCollision();
        return true;
    }
    if (ended == mhRecoveryAnim) {
        FinishAttack();
        PlayIdle();
        return true;
    }
    return false;
}
