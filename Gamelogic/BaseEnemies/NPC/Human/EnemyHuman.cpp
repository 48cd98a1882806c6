/*
 * Turns hits and bumps on a walking enemy into events it throws to itself, and supplies its
 * navigation with distances, radii and parameters. HandleHit first stores the hit in the hurt or
 * knock-back module, or files a block request, so that the data is in place when the event
 * arrives. Damage and death are settled after that, and the event is posted last. A bump takes a
 * shorter way through HandleHitViaDamping, which builds a hit without damage. The setup methods
 * call the base first and then add the human's own values.
 */
#include "Gamelogic/BaseEnemies/NPC/Human/EnemyHuman.h"

#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseEnemies/AI/EnemySensor.h"
#include "Gamelogic/BaseEnemies/Manager/TokenManager.h"
#include "Gamelogic/BaseEnemies/NPC/EnemyDeathSequence.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Path look-ahead and arrive radius of a walking human.
constexpr float kfPathDistance = 1.0f;
// The path and own radius reach this far beyond the key primitive.
constexpr float kfRadiusMargin = 0.05f;
// Bone slots of the hit-effect kinds.
constexpr uint32_t kFXKindFirst = 1;
constexpr uint32_t kFXKindSecond = 2;
constexpr uint32_t kFXBoneFirst = 3;
constexpr uint32_t kFXBoneSecond = 4;
constexpr uint32_t kFXBoneDefault = 0;

// Hit kinds and flags.
constexpr uint32_t kKindKnockback = 3;
constexpr uint32_t kHitBump = 0x2;
constexpr uint32_t kHitHeroCombo = 0x20;
constexpr uint32_t kHitBlockable = 0x1000;
constexpr uint32_t kHitNonLethal = 0x100000;
constexpr uint32_t kHitMadeNonLethal = 0x400000;
// Block request of the combat-sync module.
constexpr uint8_t kSyncRequestBlock = 1;
constexpr uint32_t kSyncRequestWordBlock = 2;

constexpr float kfTinyLength = 1e-6f;

} // namespace

EnemyHuman::EnemyHuman(const BaseArgs* args, unsigned int layers)
    : BaseEnemy(STATE_COUNT, args, mHumanNavigation, layers), mHumanNavigation(mPathfinding, mAvoidance)
{
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMaskFirst);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMaskSecond);
}

void EnemyHuman::Init()
{
    BaseEnemy::Init();
    mPathfinding.mfLookAhead = kfPathDistance;
    mPathfinding.mfArriveRadius = kfPathDistance;
}

bool EnemyHuman::InitParams()
{
    if (!BaseEnemy::InitParams())
        return false;
    // The type is checked here because Reset hands this block to mHumanNavigation after a null
    // test only.
    const BaseArgs* navigation = mParams.Get(EnemyParamsHelper::SLOT_NAVIGATION);
    return navigation != nullptr && navigation->muiTypeId == EnemyHumanNavigationModule::kParamsType;
}

void EnemyHuman::PostInit()
{
    BaseEnemy::PostInit();
    // The base may already have queued the invalid-parameters state; the primitive is then not
    // measured and both radii keep their earlier values.
    if (GetNextState(kLayerBehavior) == STATE_INVALID_PARAMS || !mParams.HasAllRequiredParams() ||
        gpAPIPhysic == nullptr)
        return;
    BUVector3 dimension(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->ColPrimGetDim(kSelf, nullptr, muiKeyPrimitive, dimension);
    // A primitive with an x size of 0.4 gives 0.45 for both radii, so paths keep slightly more
    // distance than the body needs.
    mPathfinding.mfPathRadius = dimension.x + kfRadiusMargin;
    mEnemyBank.mfOwnRadius = dimension.x + kfRadiusMargin;
}

void EnemyHuman::Reset()
{
    BaseEnemy::Reset();
    const BaseArgs* navigation = mParams.Get(EnemyParamsHelper::SLOT_NAVIGATION);
    if (navigation != nullptr)
        mHumanNavigation.SetParams(*navigation);
}

void EnemyHuman::PostThinkUpdate(float dt)
{
    // A killed enemy gets neither the base step nor a sensor update.
    if (GLAPIGameObj::IsKilled(kSelf, nullptr))
        return;
    BaseEnemy::PostThinkUpdate(dt);
    EnemySensor::Update(dt, mAIBank, mEnemyBank, mCombatBank);
}

void EnemyHuman::ReleaseTokenAndPath(BaseEnemy& enemy)
{
    const uint32_t flags = enemy.mEnemyBank.muiStateFlags;
    if ((flags & EnemyKnowledgeBank::kFlagHasToken) != 0 && gpAPILogic != nullptr) {
        // The ranged flag alone picks the message, so it must still match the kind of token held
        // when this runs.
        const uint32_t id = (flags & EnemyKnowledgeBank::kFlagRanged) != 0 ? kMsgRangeTokenBack : kMsgMeleeTokenBack;
        gpAPILogic->PostMessage(TokenManager::smhTokenManager, nullptr, id, &enemy.mhSelf, sizeof(enemy.mhSelf),
                                ENGINE_STATE_CURRENT_PHASE);
    }
    enemy.mPathfinding.Cancel();
}

void EnemyHuman::UnregisterFromAll()
{
    ReleaseTokenAndPath(*this);
    BaseEnemy::UnregisterFromAll();
}

uint32_t EnemyHuman::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgBumped:
        // A missing source position and a refused bump both answer 0.
        return data != nullptr && HandleHitViaDamping(*static_cast<const BXVector3*>(data)) ? 1 : 0;
    case kMsgFXSpawnPosition:
        if (data != nullptr)
            GetFXSpawnPosition(static_cast<CombatFXPosition*>(data));
        return 1;
    case kMsgNothing:
        return 1;
    case kMsgWebShotAimHeight:
        if (data != nullptr)
            *static_cast<float*>(data) = kfWebShotAimHeight;
        return 1;
    default:
        return BaseEnemy::HandleMessage(id, data);
    }
}

void EnemyHuman::FillFXSpawnPosition(BaseEnemy& enemy, CombatFXPosition* position)
{
    uint32_t slot = kFXBoneDefault;
    if (position->muiKind == kFXKindFirst)
        slot = kFXBoneFirst;
    else if (position->muiKind == kFXKindSecond)
        slot = kFXBoneSecond;
    BUVector3 bone(0.0f, 0.0f, 0.0f);
    // The bone is read through kSelf but its index and the axes come from enemy, so the caller
    // must be that enemy. Offsets are added along its own axes: an mfForward of 0.5 moves the
    // point half a unit along mvAxisZ, wherever the enemy faces.
    GLAPI3dObj::BoneGetWorldPos(kSelf, nullptr, enemy.mauiBones[slot], nullptr, nullptr, nullptr, &bone);
    position->mvPosition = BXVector3(bone) + enemy.mAIBank.mvAxisZ * position->mfForward +
                           enemy.mAIBank.mvAxisY * position->mfUp + enemy.mAIBank.mvAxisX * position->mfSide;
}

bool EnemyHuman::HandleHitViaDamping(const BXVector3& source)
{
    const BaseObject* current = GetCurrentModule(kLayerBehavior);
    EnemyHurt& hurt = mHurt;
    // Refusing a bump during a hurt keeps repeated bumps from restarting the reaction.
    if (mbIgnoringHits != 0 || current == nullptr || current == &hurt)
        return false;
    HitData hit;
    hit.attacker = PlayerData::smPlayerInfo.mhHero;
    hit.flags = kHitBump;
    hit.damage = 0;
    hit.setting2 = 1.0f;
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &position);
    // Points from the source to the enemy, flattened to the ground: a source at (0, 0, 0) and an
    // enemy at (3, 1, 4) give (3, 0, 4), length 5, and so (0.6, 0, 0.8).
    BXVector3 direction = BXVector3(position) - source;
    direction.y = 0.0f;
    const float length = std::sqrt(direction * direction);
    // A source straight above or below leaves almost no length; the fixed forward direction avoids
    // dividing by it.
    hit.direction = length < kfTinyLength ? BXVector3(0.0f, 0.0f, 1.0f) : direction * (1.0f / length);
    hurt.SetHitData(hit);
    const uint8_t event = EVENT_HURT;
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgThrowEvent, &event, sizeof(event), ENGINE_STATE_CURRENT_PHASE);
    return true;
}

void EnemyHuman::Block()
{
    // Only files the request. HandleHit pairs each call with EVENT_COMBAT_SYNC, and a new caller
    // has to do the same.
    mCombatSync.mRequest.mbIsSecondTarget = kSyncRequestBlock;
    mCombatSync.mRequest.muiAttackType = kSyncRequestWordBlock;
}

bool EnemyHuman::HandleHit(HitData* hit)
{
    // With 30 points left, a hit of 50 is cut to 29 while a hit of 20 stays as it is. The type is
    // overwritten as well, so a non-lethal hit takes the knock-back branches below whatever it
    // came in as.
    if ((hit->flags & kHitNonLethal) != 0) {
        // Never below one point left (nor a negative damage on a dead enemy).
        if (hit->damage > 0 && static_cast<uint32_t>(hit->damage) >= mHealth.muiCurrent)
            hit->damage = mHealth.muiCurrent != 0 ? static_cast<int32_t>(mHealth.muiCurrent) - 1 : 0;
        hit->flags |= kHitMadeNonLethal;
        hit->type = kKindKnockback;
    }
    const bool accepted = BaseEnemy::HandleHit(hit);
    const bool blocks =
        GetAttackModule(Enums::ENEMYCOMBATMODULE_BLOCK_ATTACK) != nullptr && (hit->flags & kHitBlockable) != 0;
    const bool knockback = hit->type == kKindKnockback;
    // A refused hit can still push the enemy, without costing health: it must be a knock-back, and
    // the enemy must either be unable to block it or have mbHitStunnedTheWeb set. The caller gets
    // false either way.
    if (!accepted) {
        if (!knockback || (blocks && mbHitStunnedTheWeb == 0))
            return false;
        mKnockback.SetHitData(*hit);
        ThrowEvent(EVENT_KNOCKBACK, false);
        return false;
    }

    uint32_t event = EVENT_NONE;
    if (knockback) {
        if (blocks && mbHitStunnedTheWeb == 0) {
            Block();
            event = EVENT_COMBAT_SYNC;
        } else {
            mKnockback.SetHitData(*hit);
            event = EVENT_KNOCKBACK;
        }
    } else if ((hit->flags & kHitHeroCombo) == 0) {
        // Combo hits that are not knock-backs skip this branch: they store no hurt data and choose
        // no event here, but can still cost health below.
        mHurt.SetHitData(*hit);
        // A hit that is not blockable brings the full hurt. A blockable one is blocked if the
        // enemy has a block attack; otherwise it only adds a flinch on top and chooses no event.
        if ((hit->flags & kHitBlockable) == 0) {
            event = EVENT_HURT;
        } else if (blocks) {
            Block();
            event = EVENT_COMBAT_SYNC;
        } else {
            mHurt.PlayAdditiveHurt();
        }
    }

    // The variable tells whether the enemy can block this hit, not whether it did: a knock-back
    // let through by mbHitStunnedTheWeb costs no health either. A stunned enemy loses none here.
    if (!blocks && (mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagStunned) == 0)
        mHealth.DecreaseHealth(*hit);
    if (!blocks && mHealth.muiCurrent == 0) {
        Die();
        HandleDeath(event);
    }
    // Posted last, so that health and the death steps are settled before the event is handled.
    if (event != EVENT_NONE && gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgThrowEvent, &event, sizeof(event), ENGINE_STATE_CURRENT_PHASE);
    return true;
}

void EnemyHuman::Die()
{
    GiveDeathXP();
    EnemyDeathSequence::Run(*this);
}
