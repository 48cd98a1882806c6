/*
 * Walks an enemy to a set point with its own navigation helper and tells the enemy when it gets
 * there. Init fills the animation table and tunes the helper, Activate binds the animation tree
 * and asks for the moving state, and entering that state starts the path. Each update then moves
 * the enemy, picks the walk animation from its velocity and checks for arrival. The destination is
 * read on entering the state, so it has to be set before then.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyEventMoveModule.h"

#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyNavigationAnims.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Look and turn settings of the helper.
constexpr float kfLookZoneMin = 1.5707964f;
constexpr float kfLookZoneMax = 3.1415927f;
constexpr float kfLookSpeedMin = 6.2831855f;
constexpr float kfLookSpeedMax = 9.424778f;
constexpr float kfDirectionTurnRate = 12.566371f;
// A squared distance, so 4.0 means a radius of 2.
constexpr float kfNearGoalSq = 4.0f;
constexpr uint32_t kAnimCue = 0x4E7D63B4;

// The play record of the module's animations.
constexpr uint32_t kPlayFlags = 16;
constexpr uint8_t kPlayTransition = 1;
constexpr float kfPlayBlend = 0.2f;
constexpr float kfPlayStart = 0.0f;
constexpr float kfPlaySpeed = 1.0f;
constexpr float kfPlayWeight = 1.0f;
constexpr uint32_t kPlayLastWord = 3;

// Within this angle of the facing the forward animation plays.
constexpr float kfForwardAngle = 0.78539819f;

} // namespace

// The moving state has an enter and an update function but no exit; the walk is stopped in
// Deactivate instead.
EnemyEventMoveModule::EnemyEventMoveModule(PathfindingModule* pathfinding)
    : BaseEnemyModule(1), mAnimHelper(AnimTreeHelper::kNoId, kSelf)
{
    mNavigation.mpPathfinding = pathfinding;
    // The array has no initializer of its own, so this keeps the handles defined even before Init
    // runs.
    std::fill(std::begin(mahAnims), std::end(mahAnims), kNoResourceHandle);
    SetStateFn(kStateMoving, static_cast<StepFn>(&EnemyEventMoveModule::UpdateMoving),
               static_cast<TransitionFn>(&EnemyEventMoveModule::EnterMoving), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

// The cast is unchecked: the owner must really be a BaseEnemy, and the assertion only covers a
// null one.
BaseEnemy& EnemyEventMoveModule::Enemy() const
{
    BU_ASSERT(GetOwner() != nullptr, "the scripted move runs registered with its enemy");
    return *static_cast<BaseEnemy*>(GetOwner());
}

void EnemyEventMoveModule::Init()
{
    MoveHelper& look = mNavigation.mMoveHelper;
    look.SetLookZone(kfLookZoneMin, kfLookZoneMax);
    look.SetLookMaxSpeed(kfLookSpeedMin, kfLookSpeedMax);
    mNavigation.mfNearRadiusSq = kfNearGoalSq;
    mNavigation.mfTurnRate = kfDirectionTurnRate;
    mNavigation.mauiAnims[NavigationHelper::ANIM_MAIN_LAYER] = kAnimCue;
    mNavigation.mauiAnims[NavigationHelper::ANIM_SECOND_LAYER] = NavigationHelper::kNoAnim;

    // Cleared first so that a repeated Init keeps no handle from an earlier list. If a kind occurs
    // twice in the list, the later entry wins.
    std::fill(std::begin(mahAnims), std::end(mahAnims), kNoResourceHandle);
    const BaseArgs* list = Enemy().GetParams().Get(EnemyParamsHelper::SLOT_ANIMATIONS);
    if (list != nullptr) {
        EnemyNavigationAnims::ForEach(*list, ~0u, [this](uint32_t kind, ResourceHandle anim) {
            switch (kind) {
            case EnemyNavigationAnims::KIND_WALK:
                mahAnims[ANIM_FORWARD] = anim;
                break;
            case EnemyNavigationAnims::KIND_FINISHED:
                mahAnims[ANIM_FINISHED] = anim;
                break;
            case EnemyNavigationAnims::KIND_START:
                mahAnims[ANIM_START] = anim;
                break;
            case EnemyNavigationAnims::KIND_SIDE_NEGATIVE:
                mahAnims[ANIM_SIDE_NEGATIVE] = anim;
                break;
            case EnemyNavigationAnims::KIND_SIDE_POSITIVE:
                mahAnims[ANIM_SIDE_POSITIVE] = anim;
                break;
            default:
                break;
            }
        });
    }
    // The helper gets copies of the handles, so this must follow the loop above. A kind absent
    // from the list arrives here as kNoResourceHandle.
    mNavigation.mauiAnims[NavigationHelper::ANIM_STOP] = mahAnims[ANIM_FINISHED];
    mNavigation.mauiAnims[NavigationHelper::ANIM_WALK] = mahAnims[ANIM_FORWARD];
    mNavigation.mbAnimsEnabled = true;
}

void EnemyEventMoveModule::PlayAnim(ResourceHandle anim)
{
    mAnimHelper.Play(kAnimCue, anim, kPlayFlags, kPlayTransition, kfPlayBlend, kfPlayStart, kfPlaySpeed,
                     kfPlayWeight, kPlayLastWord);
}

void EnemyEventMoveModule::Activate(LogicModuleEnabled_MsgData& data)
{
    BaseEnemyModule::Activate(data);
    // The constructor built the helper with kNoId, so the enemy's own has to be copied in before
    // PlayAnim uses it and before mNavigation receives it.
    mAnimHelper = Enemy().mAnimHelper;
    PlayAnim(mahAnims[ANIM_FINISHED]);
    mNavigation.mAnimTree = mAnimHelper;
    SetNextState(kStateMoving, 0);
}

void EnemyEventMoveModule::Deactivate(LogicModuleDisabled_MsgData& data)
{
    mNavigation.Stop();
    BaseEnemyModule::Deactivate(data);
}

// The end of an animation goes to the navigation helper alone. Other messages are offered to it
// first and reach the base class only if it does not answer 1.
uint32_t EnemyEventMoveModule::HandleMessageWhenActive(uint32_t id, void* data)
{
    if (id == kMsgAnimEnd)
        return HandleAnimEnd(static_cast<AnimCueEnd_MsgData*>(data)) ? 1 : 0;
    if (mNavigation.HandleMessageWhenActive(id, data) == 1)
        return 1;
    return BaseEnemyModule::HandleMessageWhenActive(id, data);
}

bool EnemyEventMoveModule::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    return mNavigation.HandleAnimEnd(data) != 0;
}

// The speed is set before the path is requested. Changing mvDestination later does not redirect a
// walk already under way, as it is read only here.
void EnemyEventMoveModule::EnterMoving(uint32_t)
{
    PlayAnim(mahAnims[ANIM_START]);
    mNavigation.mfWantedSpeed = kfMoveSpeed;
    mNavigation.NavigateTo(mvDestination);
}

void EnemyEventMoveModule::UpdateMoving(float dt)
{
    mNavigation.UpdateMovement(dt);
    // Turning is held back while the navigation is paused or the enemy is jumping.
    if (!mNavigation.mbPaused && !mNavigation.IsJumping())
        mNavigation.mMoveHelper.UpdateLook(dt, kSelf, false, false);

    BUVector3 forward(0.0f, 0.0f, 1.0f);
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, &forward, nullptr);
    // Stays zero when there is no physics interface, so the angle below is always computed from
    // defined values.
    BUVector3 velocity(0.0f, 0.0f, 0.0f);
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, velocity);
    const float angle = MathUtil::GetHorizontalAngle(forward, velocity);
    // The limit is 0.785 either way: an angle of 0.5 plays forward, 1.2 the positive side and -1.2
    // the negative side, which is the default here.
    ResourceHandle anim = mahAnims[ANIM_SIDE_NEGATIVE];
    if (std::fabs(angle) <= kfForwardAngle)
        anim = mahAnims[ANIM_FORWARD];
    else if (angle > 0.0f)
        anim = mahAnims[ANIM_SIDE_POSITIVE];
    // Rewritten on every update, so the walk slot follows changes of direction during the walk.
    mNavigation.mauiAnims[NavigationHelper::ANIM_WALK] = anim;
    mNavigation.mbAnimsEnabled = true;

    // Tested after UpdateMovement, so an arrival in this step ends the event in the same update.
    if (mNavigation.mucState == NavigationHelper::STATE_ARRIVED)
        Enemy().CatchEventEnd(BaseEnemy::EVENT_SCRIPTED_MOVE);
}
