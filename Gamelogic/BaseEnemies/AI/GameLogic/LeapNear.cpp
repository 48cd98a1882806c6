/*
 * Brings the enemy down at a ground point a set distance from the hero, facing him, by stretching
 * one leap animation to cover the way there. Initialisation must come first, as it finds the
 * animation and the optional zone the landing point has to lie in. Activation then requests the
 * leap state, whose entry picks the spot, sets the root-motion scale on the enemy and starts the
 * cue. While the state runs, the enemy keeps turning towards the hero, and the end of that same
 * cue completes the behaviour.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/LeapNear.h"

#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyCombatModule.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyReactionUtil.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"

namespace {

// How the leap takes over the combat cue and carries the enemy.
constexpr uint32_t kNearPlayFlags = 0x200010;
constexpr uint8_t kNearTransition = 2;
constexpr float kfNearBlend = 0.2f;
// How the enemy keeps turning towards the hero (radians, radians per second).
constexpr float kfNearLookZoneLow = 4.712389f;
constexpr float kfNearLookZoneHigh = 6.2831855f;
// Two full turns per second (4 pi), given for both speed limits.
constexpr float kfNearLookSpeed = 12.566371f;
// The directions tried around the hero, from the camera's on.
constexpr float kaNearTurns[] = {1.5707964f, -1.5707964f, 3.1415927f};

const BXVector3 kNearUp(0.0f, 1.0f, 0.0f);

} // namespace

LeapNear::LeapNear(Enums::EnemyCombatModule_e kind) : AttackModule(kStateCount, kind, kLayerCount)
{
    mLook.SetLookUpdate(MoveHelper::LOOKUPDATE_AXIS);
    mLook.SetLookAxis(kNearUp);
    mLook.SetLookZone(kfNearLookZoneLow, kfNearLookZoneHigh);
    mLook.SetLookMaxSpeed(kfNearLookSpeed, kfNearLookSpeed);
    SetStateFn(kStateLeap, static_cast<StepFn>(&LeapNear::UpdateLeap), static_cast<TransitionFn>(&LeapNear::EnterLeap),
               static_cast<TransitionFn>(&LeapNear::ExitLeap), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

void LeapNear::InitData(const BaseArgs* args)
{
    mpArgs = args;
    InitAnimHandle();
    // Cleared before the early return, so initialising again without arguments cannot keep an old
    // zone. No handle means the landing point is not restricted.
    mhCombatZone = kNoGameObjHandle;
    const BaseArgs* enemyArgs = Enemy().GetArgs();
    if (enemyArgs == nullptr)
        return;
    const uint32_t blockName = enemyArgs->ReadField<uint32_t>(BaseEnemy::kArgCombatZone, kNoName);
    const BaseArgs* block = blockName != kNoName ? LevelUtil::FindBlock(blockName) : nullptr;
    const uint32_t zone = block != nullptr ? block->ReadField<uint32_t>(kZoneBlockZone, kNoName) : kNoName;
    if (zone != kNoName)
        mhCombatZone = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ZONE, zone);
}

void LeapNear::InitAnimHandle()
{
    mhLeapAnim = kNoResourceHandle;
    // If several animations have the wanted kind, the last one visited stays.
    EnemyReactionUtil::ForEachAnim(Enemy(), [this](uint32_t kind, ResourceHandle anim) {
        if (kind == kAnimKindLeapNear)
            mhLeapAnim = anim;
    });
}

void LeapNear::Activate(LogicModuleEnabled_MsgData&)
{
    SetNextState(kStateLeap, 0);
}

void LeapNear::Deactivate(LogicModuleDisabled_MsgData&)
{
    // Undoes the invulnerability set in EnterLeap; neither ExitLeap nor HandleAnimEnd does so.
    Enemy().SetInvulnerable(false, false);
}

// The vector carries both direction and reach. On a miss the hit point is left untouched, and
// callers that need just the yes or no pass null.
bool LeapNear::RayHits(const BXVector3& start, const BXVector3& vector, BXVector3* hit) const
{
    PSRayIntersectionIn ray;
    ray.start = start;
    ray.rayVector = vector;
    ray.flags = kRayFlags;
    ray.environmentMask = kRayEnvironmentMask;
    ray.requester = Enemy().mhSelf;
    PSRayIntersectionOut out;
    if (gpAPIPhysic->RayIntersect(ray, out) == 0)
        return false;
    if (hit != nullptr)
        *hit = BXVector3(out.point);
    return true;
}

// Fails when all four directions are blocked, when there is no ground below the chosen point, or
// when that point lies outside the combat zone. In the last case both outputs are already written,
// so use them only on true.
bool LeapNear::GetTargetPosAndOri(BXVector3& position, BXMatrix3& orientation) const
{
    BXVector3 hero;
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhHero, nullptr, nullptr, nullptr, nullptr, &hero);
    BXVector3 forward;
    GLAPIGameObj::GetPos(PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_DEFAULT, 0), nullptr, nullptr, nullptr,
                         &forward, nullptr);
    // Dropping the height and normalising again keeps the camera's pitch from shortening the
    // offset: (0.6, -0.8, 0) becomes (1, 0, 0), and a distance of 5 gives (5, 0, 0).
    forward.y = 0.0f;
    if (forward.SquaredLength() > kfMinDirectionSq)
        forward.Normalize();
    const float distance = mpArgs != nullptr ? mpArgs->ReadField<float>(kArgLeapNearDistance, 0.0f) : 0.0f;
    const BXVector3 first = forward * distance;
    const BXVector3 start = hero + BXVector3(0.0f, kfRayHeight, 0.0f);
    BXVector3 offset = first;
    bool blocked = RayHits(start, offset, nullptr);
    for (float turn : kaNearTurns) {
        if (!blocked)
            break;
        // Turns the first offset, not the previous one, so the order tried is 0, 90, -90 and 180
        // degrees.
        offset.RotateY(first, turn);
        blocked = RayHits(start, offset, nullptr);
    }
    if (blocked)
        return false;
    if (!RayHits(start + offset, kNearUp * -kfGroundRayLength, &position))
        return false;
    // The offset runs from hero to landing spot, so its reverse faces the enemy back at him.
    orientation.FromAtAndWantedUp(offset * -1.0f, kNearUp);
    return mhCombatZone == kNoGameObjHandle || gpAPIZone->IsPointInZone(mhCombatZone, nullptr, position);
}

void LeapNear::SetTravelScale(float scale)
{
    Enemy().ApplyAnimScaling(scale);
}

void LeapNear::EnterLeap(uint32_t)
{
    // Leaves before invulnerability, thinking or scale have been touched.
    if (mhLeapAnim == kNoResourceHandle) {
        CompleteBehavior();
        return;
    }
    BaseEnemy& enemy = Enemy();
    enemy.SetInvulnerable(true, false);
    StopThinking();
    BXVector3 spot;
    BXMatrix3 facing;
    if (!GetTargetPosAndOri(spot, facing)) {
        // Pairs with the StopThinking above, since no cue will start whose end could do it.
        StartThinking();
        CompleteBehavior();
        return;
    }
    ResourceHandle first = kNoResourceHandle;
    BUVector3 final(0.0f, 0.0f, 0.0f);
    const bool moves = gpAPIAnimation->AnimCueResourceGetAnims(mhLeapAnim, 1, &first) != 0 &&
                       gpAPIAnimation->AnimationGetMoveBoneFinalPosition(first, &final, nullptr);
    // Distance the unscaled animation moves the enemy. If it moves him 4 units and the spot is 6
    // away, the scale is 1.5.
    const float travel = moves ? std::sqrt(BXVector3(final).SquaredLength()) : 0.0f;
    const BXVector3 toSpot = spot - enemy.mAIBank.mvPosition;
    // A leap without travel cannot be stretched: it plays as made.
    SetTravelScale(travel > kfMinTravel ? std::sqrt(toSpot.SquaredLength()) / travel : 1.0f);
    AnimTreeHelper& anims = enemy.mCombat.GetAnimHelper();
    AnimCuePlayParams params;
    params.muiFlags = kNearPlayFlags;
    params.muiCue = mhLeapAnim;
    params.mfStartTime = 0.0f;
    params.mfSpeed = 1.0f;
    params.mfWeight = 1.0f;
    params.mucTransition = kNearTransition;
    params.mfTransitionTime = kfNearBlend;
    params.muiBone = anims.muiPlayValue;
    anims.PlayAndMove(EnemyCombatModule::kCombatCue, params, spot, facing, false, nullptr, 0);
}

void LeapNear::UpdateLeap(float dt)
{
    // Read anew on every update, so the turn follows a hero who moves during the leap.
    mLook.SetLookPos(PlayerData::smHeroPos.GetTranslation(), kNearUp);
    mLook.UpdateLook(dt, Enemy().mhSelf, false, true);
}

void LeapNear::ExitLeap(uint32_t)
{
    // The scale is set on the enemy, not on the cue, so it would otherwise outlast the leap.
    SetTravelScale(1.0f);
}

bool LeapNear::HandleAnimEnd(AnimCueEnd_MsgData* end)
{
    // Ends of other cues are left unhandled. The handle check also stops an end message without a
    // cue from matching a missing leap animation.
    if (end == nullptr || mhLeapAnim == kNoResourceHandle || end->muiCue != mhLeapAnim)
        return false;
    StartThinking();
    CompleteBehavior();
    return true;
}
