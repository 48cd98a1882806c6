/*
 * Steers the Saurian with a single state that runs on each update. The update takes both
 * positions, works out a wanted place and facing inside the arena circle, turns the body part of
 * the way and sets a physics velocity, then picks the matching animation. SetArenaSize has to
 * supply the circle first, since its radius starts at zero and would pull the target onto the
 * centre. Hold and release messages share mbHeld with the update and suspend all of this.
 */
#include "Gamelogic/BossesEnemy/Saurian/SaurianNavigationModule.h"

#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/AttackModule.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyCombatModule.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyNavigationAnims.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseEnemies/NPC/Boss/BaseMiniBoss.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

static const BXVector3 skSaurianUp(0.0f, 1.0f, 0.0f);
// Where the target goes when the hero stands on the arena centre, and where
// the wanted place goes when the Saurian stands on the target.
static const BXVector3 skSaurianFallbackFront(0.0f, 0.0f, 1.0f);

static BXMatrix3 SaurianFrame(const BXVector3& right, const BXVector3& up, const BXVector3& front)
{
    BXMatrix3 frame;
    frame.SetRow(BXMatrix3::kRightRow, right);
    frame.SetRow(BXMatrix3::kUpRow, up);
    frame.SetRow(BXMatrix3::kAtRow, front);
    return frame;
}

// The path finding and avoidance arguments are accepted but unnamed, because this movement uses
// neither.
SaurianNavigationModule::SaurianNavigationModule(PathfindingModule&, VelocityObstacleAvoidance&)
    : BaseEnemyNavigationModule(STATE_COUNT, kLayerCount), mSaurianAnims(AnimTreeHelper::kOwnTree, kSelf)
{
    SetStateFn(STATE_NAVIGATION, static_cast<StepFn>(&SaurianNavigationModule::UpdateNavigation),
               static_cast<TransitionFn>(&SaurianNavigationModule::EnterNavigation), nullptr, nullptr, nullptr, nullptr,
               kNoState);
}

void SaurianNavigationModule::Init(const BaseArgs& anims, unsigned int count)
{
    // Both handles are cleared first, so a role absent from the new list ends up empty instead of
    // keeping an animation from an earlier Init. If a role occurs twice, the later entry wins.
    mhIdleAnim = kNoResourceHandle;
    mhMoveAnim = kNoResourceHandle;
    EnemyNavigationAnims::ForEach(anims, count, [&](uint32_t kind, ResourceHandle anim) {
        if (kind == kAnimKindIdle)
            mhIdleAnim = anim;
        else if (kind == EnemyNavigationAnims::KIND_WALK)
            mhMoveAnim = anim;
    });
}

void SaurianNavigationModule::SetArenaSize(const BXVector3& centre, float radius)
{
    mArenaCentre = centre;
    mfArenaRadius = radius;
}

uint32_t SaurianNavigationModule::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgHoldMovement:
        mbHeld = 1;
        // The update returns early while held and would leave the last velocity in force, so it
        // has to be cleared here.
        StopVelocity();
        return 0;
    case kMsgReleaseMovement:
        mbHeld = 0;
        return 0;
    default:
        return BaseEnemyNavigationModule::HandleMessage(id, data);
    }
}

void SaurianNavigationModule::Activate(LogicModuleEnabled_MsgData& data)
{
    BaseEnemyNavigationModule::Activate(data);
    SetNextState(STATE_NAVIGATION, 0);
}

void SaurianNavigationModule::StopVelocity()
{
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetLinearVelocity(Enemy().mhSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
}

// Pulls a hero outside the circle back to its rim along the line from the centre. With the centre
// at the origin, radius 10 and the hero at (30, 0, 40), the distance is 50, the scale 0.2 and the
// target (6, 0, 8).
BXVector3 SaurianNavigationModule::ArenaTarget(const BXVector3& hero, const BXVector3& centre, float radius)
{
    const BXVector3 out = hero - centre;
    const float distSq = out.SquaredLength();
    if (!(distSq > radius * radius))
        return hero;
    const float dist = std::sqrt(distSq);
    // Reached only when the radius itself is next to nothing; it keeps the division below from
    // blowing up.
    if (!(dist > kfMinLength))
        return centre + skSaurianFallbackFront * radius;
    return centre + out * (radius / dist);
}

SaurianNavigationModule::Wanted SaurianNavigationModule::GetWantedPosAndOri(const BXVector3& pos,
                                                                            const BXVector3& front,
                                                                            const BXVector3& hero,
                                                                            const BXVector3& centre, float radius)
{
    const BXVector3 target = ArenaTarget(hero, centre, radius);
    BXVector3 away = pos - target;
    // Only the horizontal direction counts, so the frame stays upright and the wanted place keeps
    // the target's height.
    away.y = 0.0f;
    Wanted wanted;
    BXVector3 wantedFront = front;
    // Closer than about 0.03 units the direction away from the target means nothing, so the
    // current facing is kept and the place lies ahead of the target.
    if (away.SquaredLength() < kfOnTargetSq) {
        wanted.mPos = target + front;
    } else {
        const float length = std::sqrt(away.SquaredLength());
        const BXVector3 side = length > kfMinLength ? away * (1.0f / length) : skSaurianFallbackFront;
        // With the target at the origin and the Saurian at (5, 0, 0), side is (1, 0, 0): the
        // wanted place is (1, 0, 0) and the facing (-1, 0, 0).
        wanted.mPos = target + side * kfStopDistance;
        wantedFront = side * -1.0f;
    }
    // Up cross front gives right, in that order: (0, 1, 0) with (0, 0, 1) yields (1, 0, 0).
    // Swapping them would mirror the frame.
    const BXVector3 right = skSaurianUp.Cross(wantedFront);
    wanted.mOri = SaurianFrame(right, skSaurianUp, wantedFront);
    return wanted;
}

void SaurianNavigationModule::PlayAnim(ResourceHandle anim)
{
    AnimCuePlayParams play;
    play.muiFlags = AnimCueParams::kLoop;
    play.muiCue = anim;
    play.mucTransition = AnimCueParams::kTransitionBlendEnded;
    play.mfTransitionTime = kfAnimBlend;
    mSaurianAnims.Play(kSaurianLayer, play);
}

void SaurianNavigationModule::EnterNavigation(uint32_t)
{
    PlayAnim(mhMoveAnim);
    // Entering the state drops any hold that arrived earlier, so movement starts released.
    mbHeld = 0;
}

bool SaurianNavigationModule::IsOnGround(const BXVector3& pos) const
{
    if (gpAPIPhysic == nullptr)
        return false;
    PSRayIntersectionIn ray;
    ray.start = pos + skSaurianUp * kfGroundProbeLift;
    ray.rayVector = skSaurianUp * -kfGroundProbeLength;
    ray.radius = kfGroundProbeRadius;
    // The probe starts within reach of the Saurian's own body, which must not count as ground.
    ray.ignoredObject = Enemy().mhSelf;
    PSRayIntersectionOut out;
    return gpAPIPhysic->RayIntersect(ray, out) != 0 && out.fraction <= kfGroundedFraction;
}

bool SaurianNavigationModule::AttackForbidsNavigation() const
{
    auto* attack = static_cast<AttackModule*>(Enemy().mCombat.GetCurrentModule(EnemyCombatModule::kLayerAttack));
    // An empty attack layer forbids nothing.
    return attack != nullptr && !attack->CanNavigate();
}

bool SaurianNavigationModule::IsImmobilizedArmed() const
{
    return mpImmobilizedFlags != nullptr && (*mpImmobilizedFlags & kImmobilizedArmed) != 0;
}

void SaurianNavigationModule::UpdateNavigation(float dt)
{
    if (mbHeld != 0)
        return;
    BaseEnemy& saurian = Enemy();
    BUVector3 right, up, front, pos, hero;
    GLAPIGameObj::GetPos(saurian.mhSelf, nullptr, &right, &up, &front, &pos);
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhHero, nullptr, nullptr, nullptr, nullptr, &hero);
    const Wanted wanted =
        GetWantedPosAndOri(BXVector3(pos), BXVector3(front), BXVector3(hero), mArenaCentre, mfArenaRadius);

    const BXMatrix3 current = SaurianFrame(BXVector3(right), BXVector3(up), BXVector3(front));
    // The body turns only part of the way per update, while the velocity below follows the wanted
    // facing. The Saurian therefore already runs straight at its goal while it is still turning.
    const BXMatrix3 turned = MathUtil::DoProportionalInterpolationOri(dt, current, wanted.mOri, kfTurnFactor);
    const BUVector3 newUp = turned.GetUp();
    const BUVector3 newFront = turned.GetAt();
    GLAPIGameObj::SetPos(saurian.mhSelf, nullptr, &newUp, &newFront, nullptr);

    BXVector3 velocity(0.0f, 0.0f, 0.0f);
    const float dx = wanted.mPos.x - pos.x;
    const float dz = wanted.mPos.z - pos.z;
    // The gap is measured to the wanted place, itself one unit short of the target. Three units
    // from the target the gap is 2 and the Saurian runs; at 1.5 units the gap is 0.5 and it stays
    // put.
    if (dx * dx + dz * dz >= kfStopDistance * kfStopDistance)
        velocity = wanted.mOri.GetAt() * kfRunSpeed;
    if (!IsOnGround(BXVector3(pos)))
        velocity.y -= kfPushDown;
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetLinearVelocity(saurian.mhSelf, nullptr, velocity);

    // An attack that forbids navigation stops only what follows. Turn and velocity have been
    // applied by now, but the event is not thrown and the animation layer is left to the attack.
    if (AttackForbidsNavigation())
        return;
    if (IsImmobilizedArmed())
        saurian.ThrowEvent(BaseMiniBoss::kEventEvade, false);
    const ResourceHandle wantedAnim = velocity.SquaredLength() > 0.0f ? mhMoveAnim : mhIdleAnim;
    // Playing only on a change keeps the loop from being restarted on every update.
    if (mSaurianAnims.GetPlaying(kSaurianLayer) != wantedAnim)
        PlayAnim(wantedAnim);
}
