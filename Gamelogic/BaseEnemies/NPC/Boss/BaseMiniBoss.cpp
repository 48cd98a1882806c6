#include "Gamelogic/BaseEnemies/NPC/Boss/BaseMiniBoss.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/BaseEnemies/AI/EnemySensor.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyHumanNavigationModule.h"
#include "Gamelogic/BaseEnemies/NPC/EnemyDeathSequence.h"
#include "Gamelogic/BaseEnemies/NPC/Human/EnemyHuman.h"
#include "Gamelogic/BaseGameplay/FX/ArkelSenseTingle.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/Manager/CurrencyManager.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/BaseGameplay/Objects/SimpleProjectileData.h"
#include "Gamelogic/BaseVantor/Helper/CombatHelperData.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Path look-ahead and arrive radius of a mini boss.
constexpr float kfMiniBossPathDistance = 1.0f;
constexpr float kfMiniBossRadiusMargin = 0.05f;
constexpr uint32_t kMiniBossKindKnockback = 3;
constexpr uint32_t kMiniBossHitHeroCombo = 0x20;
constexpr uint32_t kMiniBossHitBlockable = 0x1000;
// Block request of the combat-sync module.
constexpr uint8_t kMiniBossSyncRequestBlock = 1;
constexpr uint32_t kMiniBossSyncRequestWordBlock = 2;
// Bone slot where projectiles start.
constexpr uint32_t kMiniBossBoneProjectile = 7;
constexpr float kfMiniBossPercent = 100.0f;

} // namespace

BaseMiniBoss::BaseMiniBoss(const BaseArgs* args, BaseEnemyNavigationModule& navigation, unsigned int states,
                           unsigned int layers)
    : BaseEnemy(states, args, navigation, layers), mBossNavigation(navigation)
{
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, EnemyHuman::kGroupMaskFirst);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, EnemyHuman::kGroupMaskSecond);
    SetStateFn(kStateAnalyse, static_cast<StepFn>(&BaseMiniBoss::AnalyseUpdate), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
}

// The members go taunt first, then evade, then the enemy base.
BaseMiniBoss::~BaseMiniBoss() = default;

void BaseMiniBoss::Init()
{
    BaseEnemy::Init();
    mEvade.RegisterOwner(this, nullptr, GOGameObjMgrBC::kHandleCurrentLogic);
    mMinibossTaunt.RegisterOwner(this, nullptr, GOGameObjMgrBC::kHandleCurrentLogic);
    mPathfinding.mfLookAhead = kfMiniBossPathDistance;
    mPathfinding.mfArriveRadius = kfMiniBossPathDistance;
}

void BaseMiniBoss::PostInit()
{
    BaseEnemy::PostInit();
    if (GetNextState(kLayerBehavior) == STATE_INVALID_PARAMS || !mParams.HasAllRequiredParams() ||
        gpAPIPhysic == nullptr)
        return;
    BUVector3 dimension(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->ColPrimGetDim(kSelf, nullptr, muiKeyPrimitive, dimension);
    mPathfinding.mfPathRadius = dimension.x + kfMiniBossRadiusMargin;
    mEnemyBank.mfOwnRadius = dimension.x + kfMiniBossRadiusMargin;
}

bool BaseMiniBoss::InitParams()
{
    if (!BaseEnemy::InitParams())
        return false;
    const BaseArgs* navigation = mParams.Get(EnemyParamsHelper::SLOT_NAVIGATION);
    if (navigation == nullptr || navigation->muiTypeId != EnemyHumanNavigationModule::kParamsType)
        return false;
    const BaseArgs* evade = mParams.Get(EnemyParamsHelper::SLOT_MINIBOSS_EVADE);
    if (evade != nullptr) {
        const uint32_t graph = GetArgs()->ReadField<uint32_t>(kArgEvadeGraph, kNoName);
        if (graph == kNoName)
            return false;
        mEvade.Init(static_cast<const ParamDescBlocks::MiniBossEvadeParamsArgs&>(*evade), graph);
    }
    const BaseArgs* taunt = GetTauntParams();
    if (taunt != nullptr)
        mMinibossTaunt.mpTauntParams = taunt;
    return true;
}

void BaseMiniBoss::Reset()
{
    BaseEnemy::Reset();
    const BaseArgs* navigation = mParams.Get(EnemyParamsHelper::SLOT_NAVIGATION);
    if (navigation != nullptr)
        mBossNavigation.SetParams(*navigation);
}

void BaseMiniBoss::PostReset()
{
    BaseEnemy::PostReset();
    SetNextState(kStateAnalyse, kLayerAnalyse);
}

uint32_t BaseMiniBoss::GetTeleportGraphCRC()
{
    return GetArgs()->ReadField<uint32_t>(kArgTeleportGraph, kNoName);
}

uint32_t BaseMiniBoss::GetTrapParamsCRC()
{
    return GetArgs()->ReadField<uint32_t>(kArgTrapParams, kNoName);
}

void BaseMiniBoss::NotifyTauntOpportunity(unsigned int kind)
{
    if (muiCurrentEvent < EVENT_MINIBOSS_TAUNT)
        mMinibossTaunt.NotifyTauntOpportunity(kind);
}

void BaseMiniBoss::PostEvent(uint32_t event)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgThrowEvent, &event, sizeof(event), ENGINE_STATE_CURRENT_PHASE);
}

uint32_t BaseMiniBoss::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case EnemyHuman::kMsgNothing:
    case kMsgChargeCount:
    case kMsgChargeCountUp:
        return 1;
    case kMsgEvadeWebShot: {
        if (!mEvade.CanEvadeWebShots())
            return BaseEnemy::HandleMessage(id, data);
        if (data != nullptr) {
            BUVector3 bone(0.0f, 0.0f, 0.0f);
            GLAPI3dObj::BoneGetWorldPos(kSelf, nullptr, mauiBones[kBoneEvade], nullptr, nullptr, nullptr, &bone);
            static_cast<PositionHelper*>(data)->Init(BXVector3(bone));
        }
        mEvade.DoEvade(kEvadeWebShot);
        return 1;
    }
    case kMsgBumped:
        return data != nullptr && HandleHitViaDamping(*static_cast<const BXVector3*>(data)) ? 1 : 0;
    case kMsgHeroWebRushedAway:
        NotifyTauntOpportunity(1);
        return 1;
    case kMsgStartAttackingHero:
        mMinibossTaunt.NotifyCombatStarted();
        return BaseEnemy::HandleMessage(id, data);
    case kMsgLaunchProjectile:
        if (data != nullptr)
            LaunchProjectile(*static_cast<const uint32_t*>(data));
        return 1;
    case kMsgFXSpawnPosition:
        if (data != nullptr)
            GetFXSpawnPosition(static_cast<CombatFXPosition*>(data));
        return 1;
    case kMsgWebShotAimHeight:
        if (data != nullptr)
            *static_cast<float*>(data) = kfWebShotAimHeight;
        return 1;
    case kMsgStopTingle:
        StopTingle();
        return 1;
    case kMsgInitAnimHandle:
    case kMsgInitSFXHandle: {
        // The enemy base answers for its own modules only; the boss's two
        // take their handles here.
        const uint32_t result = BaseEnemy::HandleMessage(id, data);
        mEvade.HandleMessage(id, data);
        mMinibossTaunt.HandleMessage(id, data);
        return result;
    }
    default:
        return BaseEnemy::HandleMessage(id, data);
    }
}

uint32_t BaseMiniBoss::HandleAction(const ActionContext* context)
{
    const BaseArgs* action = context != nullptr ? context->mpAction : nullptr;
    if (action == nullptr)
        return BaseEnemy::HandleAction(context);
    switch (action->muiTypeId) {
    case kActionStopTingle:
        StopTingle();
        return 1;
    case kActionNothing:
        return 1;
    case kActionDie:
        ThrowEvent(EVENT_DEATH, false);
        return 1;
    case kActionGiveDeathXP:
        GiveDeathXP();
        return 1;
    default:
        return BaseEnemy::HandleAction(context);
    }
}

bool BaseMiniBoss::HandleAnimEvent(AnimEvent_MsgData* event)
{
    switch (event->muiId) {
    case kAnimEventDieWhenDead:
        if (mHealth.muiCurrent == 0)
            ThrowEvent(EVENT_DEATH, false);
        return true;
    case kAnimEventStartTingle:
        StartTingle();
        return true;
    case kAnimEventStopTingle:
        StopTingle();
        return true;
    case kAnimEventEvade:
        mEvade.DoEvade(kEvadeFromAnim);
        return true;
    default:
        return BaseEnemy::HandleAnimEvent(event);
    }
}

void BaseMiniBoss::GiveDeathXP()
{
    BaseEnemy::GiveDeathXP();
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(CurrencyManager::smhMyHandle, nullptr, kMsgBossDeathXP, nullptr, 0,
                                ENGINE_STATE_CURRENT_PHASE);
}

void BaseMiniBoss::CatchEvent(BaseEnemyEvent_e event)
{
    BaseEnemyModule* module = nullptr;
    if (event == EVENT_MINIBOSS_TAUNT)
        module = &mMinibossTaunt;
    else if (event == kEventEvade)
        module = &mEvade;
    else if (event == kEventBossDeath)
        module = &mDeath;
    if (module == nullptr) {
        BaseEnemy::CatchEvent(event);
        return;
    }
    BU_ASSERT(module->GetOwner() == this, "the boss's own reaction modules run registered with it");
    muiCurrentEvent = event;
    mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagHandlingEvent;
    mMainTree.ThrowEvent(*module);
}

void BaseMiniBoss::PostThinkUpdate(float dt)
{
    BaseEnemy::PostThinkUpdate(dt);
    EnemySensor::Update(dt, mAIBank, mEnemyBank, mCombatBank);
    mCombatBank.mfTimerNormalAttack += dt;
    mCombatBank.mfTimerSpecialAttack += dt;
    mCombatBank.mfTimerSignature += dt;
}

void BaseMiniBoss::UnregisterFromAll()
{
    EnemyHuman::ReleaseTokenAndPath(*this);
    BaseEnemy::UnregisterFromAll();
}

bool BaseMiniBoss::CheckShouldTriggerInterlude()
{
    const bool answer = BaseEnemy::CheckShouldTriggerInterlude();
    return answer && mbIgnoringHits == 0;
}

void BaseMiniBoss::FillRequestedCombatData(CombatHelperData& data, bool withReset)
{
    BaseEnemy::FillRequestedCombatData(data, withReset);
    if (mbForceDontSync != 0) {
        if (mbIgnoringHits == 0 && CheckShouldTriggerInterlude())
            return;
        data.mSyncExclusions.meKind = CombatSyncExclusions::kAll;
        data.mSyncExclusions.mpList = nullptr;
        return;
    }
    if (mbForceSync != 0) {
        data.mSyncExclusions.meKind = CombatSyncExclusions::kNone;
        data.mSyncExclusions.mpList = nullptr;
    }
}

void BaseMiniBoss::HandleWebShotHit(HitData* hit)
{
    if (mbWebShotHitsEnabled != 0)
        BaseEnemy::HandleWebShotHit(hit);
}

void BaseMiniBoss::FireThresholdList(float before, float after)
{
    const BaseArgs* block = GetHealthThresholdParams();
    if (block == nullptr)
        return;
    static_assert(sizeof(kThresholdLists) / sizeof(kThresholdLists[0]) ==
                  sizeof(kfThresholdPercents) / sizeof(kfThresholdPercents[0]));
    for (uint32_t i = 0; i < sizeof(kThresholdLists) / sizeof(kThresholdLists[0]); ++i) {
        if (before > kfThresholdPercents[i] && after <= kfThresholdPercents[i]) {
            ManagerMessaging::FireActionList(block, kThresholdLists[i]);
            return;
        }
    }
}

bool BaseMiniBoss::HandleHit(HitData* hit)
{
    if (!BaseEnemy::HandleHit(hit))
        return false;
    if (hit->attacker == PlayerData::smPlayerInfo.mhHero)
        mEvade.ReceiveHitFromHero();
    const bool blocks =
        GetAttackModule(Enums::ENEMYCOMBATMODULE_BLOCK_ATTACK) != nullptr && (hit->flags & kMiniBossHitBlockable) != 0;

    uint32_t event = EVENT_NONE;
    if (hit->type == kMiniBossKindKnockback) {
        mKnockback.SetHitData(*hit);
        event = EVENT_KNOCKBACK;
    } else if ((hit->flags & kMiniBossHitHeroCombo) != 0) {
        if (mbForceDontSync != 0) {
            mHurt.SetHitData(*hit);
            mHurt.PlayAdditiveHurt();
        }
    } else {
        mHurt.SetHitData(*hit);
        if ((hit->flags & kMiniBossHitBlockable) == 0) {
            event = EVENT_HURT;
        } else if (blocks) {
            mCombatSync.mRequest.mbIsSecondTarget = kMiniBossSyncRequestBlock;
            mCombatSync.mRequest.muiAttackType = kMiniBossSyncRequestWordBlock;
            event = EVENT_COMBAT_SYNC;
        } else {
            mHurt.PlayAdditiveHurt();
        }
    }

    bool died = false;
    if (!blocks) {
        const uint32_t maximum = mHealth.muiMaximum;
        const float before =
            maximum != 0 ? static_cast<float>(mHealth.muiCurrent) * kfMiniBossPercent / static_cast<float>(maximum)
                         : 0.0f;
        mHealth.DecreaseHealth(*hit);
        if (mHealth.muiCurrent != 0 && maximum != 0)
            FireThresholdList(before,
                              static_cast<float>(mHealth.muiCurrent) * kfMiniBossPercent / static_cast<float>(maximum));
        if (mHealth.muiCurrent == 0) {
            died = true;
            EnemyDeathSequence::Run(*this);
            HandleDeath(event);
        }
    }
    if (event != EVENT_NONE)
        PostEvent(event);
    else if ((hit->flags & kMiniBossHitBlockable) != 0 && died)
        TriggerGenericRagdoll();
    return true;
}

void BaseMiniBoss::StartTingle()
{
    if (muiTingle != kNoTingle || ArkelSenseTingle::smbForceDisableTingleFX)
        return;
    const uint32_t handle =
        ArkelSenseTingle::ActivateFX(Enums::ARKELSENSETINGLE_STEADY, false, Enums::ARKELSENSETINGLECOLOR_1);
    if (handle != ArkelSenseTingle::kRefused && handle != ArkelSenseTingle::kDropped)
        muiTingle = handle;
}

void BaseMiniBoss::StopTingle()
{
    if (muiTingle == kNoTingle)
        return;
    ArkelSenseTingle::DeactivateFX(muiTingle);
    muiTingle = kNoTingle;
}

void BaseMiniBoss::LaunchProjectile(uint32_t objectName)
{
    const GameObjHandle source = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, objectName);
    if (source == kNoGameObjHandle || gpAPILogic == nullptr)
        return;
    const GameObjHandle copy = GLAPIGameObj::Copy(source, nullptr, nullptr, 0);
    if (copy == kNoGameObjHandle)
        return;
    GLAPIGameObj::Activate(copy, nullptr, 1);
    BUVector3 bone(0.0f, 0.0f, 0.0f);
    GLAPI3dObj::BoneGetWorldPos(kSelf, nullptr, mauiBones[kMiniBossBoneProjectile], nullptr, nullptr, nullptr, &bone);
    // Side axis +X with the up axis pointing down.
    const BUVector3 up(0.0f, -1.0f, 0.0f);
    const BUVector3 at(0.0f, 0.0f, -1.0f);
    GLAPIGameObj::SetPos(copy, nullptr, &up, &at, &bone);
    SimpleProjectileData launch;
    launch.mhShooter = mhSelf;
    gpAPILogic->SendMessage(copy, nullptr, SimpleProjectileData::kMsgLaunchProjectile, &launch);
    GameObjHandle owner = mhSelf;
    gpAPILogic->SendMessage(copy, nullptr, kMsgProjectileOwner, &owner);
}

void BaseMiniBoss::GetFXSpawnPosition(CombatFXPosition* position)
{
    EnemyHuman::FillFXSpawnPosition(*this, position);
}
