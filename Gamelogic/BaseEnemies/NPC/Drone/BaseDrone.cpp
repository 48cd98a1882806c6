#include "Gamelogic/BaseEnemies/NPC/Drone/BaseDrone.h"

#include <cmath>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Gamelogic/BaseEnemies/AI/EnemySensor.h"
#include "Gamelogic/BaseEnemies/NPC/EnemyDeathSequence.h"
#include "Gamelogic/BaseEnemies/NPC/Human/EnemyHuman.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Path look-ahead and arrive radius of a drone.
constexpr float kfDronePathDistance = 0.75f;
constexpr float kfDroneRadiusMargin = 0.05f;
constexpr uint32_t kDroneKindKnockback = 3;
constexpr uint32_t kDroneHitBump = 0x2;
constexpr uint32_t kDroneHitHeroCombo = 0x20;
constexpr uint32_t kDroneHitBlockable = 0x1000;
constexpr float kfDroneTinyLength = 1e-6f;

} // namespace

BaseDrone::BaseDrone(const BaseArgs* args, unsigned int states, unsigned int layers)
    : BaseEnemy(states, args, mDroneNavigation, layers), mDroneNavigation(mPathfinding, mAvoidance)
{
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, EnemyHuman::kGroupMaskFirst);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, EnemyHuman::kGroupMaskSecond);
}

void BaseDrone::Init()
{
    BaseEnemy::Init();
    mPathfinding.mfLookAhead = kfDronePathDistance;
    mPathfinding.mfArriveRadius = kfDronePathDistance;
}

void BaseDrone::PostInit()
{
    BaseEnemy::PostInit();
    if (GetNextState(kLayerBehavior) == STATE_INVALID_PARAMS || !mParams.HasAllRequiredParams() ||
        gpAPIPhysic == nullptr)
        return;
    BUVector3 dimension(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->ColPrimGetDim(kSelf, nullptr, muiKeyPrimitive, dimension);
    mPathfinding.mfPathRadius = dimension.x + kfDroneRadiusMargin;
    mEnemyBank.mfOwnRadius = dimension.x + kfDroneRadiusMargin;
}

bool BaseDrone::InitParams()
{
    if (!BaseEnemy::InitParams())
        return false;
    const BaseArgs* navigation = mParams.Get(EnemyParamsHelper::SLOT_NAVIGATION);
    return navigation != nullptr && navigation->muiTypeId == EnemyHumanNavigationModule::kParamsType;
}

void BaseDrone::Reset()
{
    BaseEnemy::Reset();
    const BaseArgs* navigation = mParams.Get(EnemyParamsHelper::SLOT_NAVIGATION);
    if (navigation != nullptr)
        mDroneNavigation.SetParams(*navigation);
}

void BaseDrone::PostThinkUpdate(float dt)
{
    BaseEnemy::PostThinkUpdate(dt);
    EnemySensor::Update(dt, mAIBank, mEnemyBank, mCombatBank);
}

void BaseDrone::UnregisterFromAll()
{
    EnemyHuman::ReleaseTokenAndPath(*this);
    BaseEnemy::UnregisterFromAll();
}

void BaseDrone::ResetHealthToFull()
{
    mbStunUsed = 0;
    mbStunAbsorbed = kStunAbsorbedReset;
    mHealth.muiCurrent = mHealth.muiMaximum;
}

bool BaseDrone::CheckStunAbsorption()
{
    mfPromptCountdown = kfAbsorbedPromptCountdown;
    return true;
}

uint32_t BaseDrone::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case EnemyHuman::kMsgBumped:
        return data != nullptr && HandleHitViaDamping(*static_cast<const BXVector3*>(data)) ? 1 : 0;
    case EnemyHuman::kMsgFXSpawnPosition:
        if (data != nullptr)
            GetFXSpawnPosition(static_cast<CombatFXPosition*>(data));
        return 1;
    case EnemyHuman::kMsgNothing:
        return 1;
    case EnemyHuman::kMsgWebShotAimHeight:
        if (data != nullptr)
            *static_cast<float*>(data) = EnemyHuman::kfWebShotAimHeight;
        return 1;
    default:
        return BaseEnemy::HandleMessage(id, data);
    }
}

void BaseDrone::GetFXSpawnPosition(CombatFXPosition* position)
{
    EnemyHuman::FillFXSpawnPosition(*this, position);
}

void BaseDrone::PostEvent(uint32_t event)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgThrowEvent, &event, sizeof(event), ENGINE_STATE_CURRENT_PHASE);
}

bool BaseDrone::HandleHitViaDamping(const BXVector3& source)
{
    const BaseObject* current = GetCurrentModule(kLayerBehavior);
    EnemyHurt& hurt = mHurt;
    if (mbIgnoringHits != 0 || current == nullptr || current == &hurt)
        return false;
    HitData hit;
    hit.attacker = kNoGameObjHandle;
    hit.flags = kDroneHitBump;
    hit.damage = 0;
    hit.setting2 = 1.0f;
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &position);
    BXVector3 direction = BXVector3(position) - source;
    direction.y = 0.0f;
    const float length = std::sqrt(direction * direction);
    hit.direction = length < kfDroneTinyLength ? BXVector3(0.0f, 0.0f, 1.0f) : direction * (1.0f / length);
    hurt.SetHitData(hit);
    PostEvent(EVENT_HURT);
    return true;
}

bool BaseDrone::HandleHit(HitData* hit)
{
    if (muiCurrentEvent == EVENT_KNOCKBACK)
        return false;
    if (!BaseEnemy::HandleHit(hit))
        return false;

    uint32_t event = EVENT_NONE;
    if (hit->type == kDroneKindKnockback && (hit->flags & kHitNoKnockback) == 0) {
        mKnockback.SetHitData(*hit);
        event = EVENT_KNOCKBACK;
    } else if ((hit->flags & kDroneHitHeroCombo) == 0) {
        mHurt.SetHitData(*hit);
        if ((hit->flags & kDroneHitBlockable) == 0)
            event = EVENT_HURT;
        else
            mHurt.PlayAdditiveHurt();
    }

    const bool reachesStunned = (hit->flags & kHitReachesStunned) != 0;
    if (IsStunned() && reachesStunned)
        ClearStun();
    bool died = false;
    if (reachesStunned || (!IsStunned() && mbStunAbsorbed != kStunAbsorbed)) {
        mHealth.DecreaseHealth(*hit);
        if (mHealth.muiCurrent == 0) {
            died = true;
            GiveDeathXP();
            EnemyDeathSequence::Run(*this);
            HandleDeath(event);
        }
    }
    if (event != EVENT_NONE)
        PostEvent(event);
    else if ((hit->flags & kDroneHitBlockable) != 0 && died)
        TriggerGenericRagdoll();
    return true;
}
