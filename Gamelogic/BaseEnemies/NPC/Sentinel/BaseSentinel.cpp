/*
 * Runs a sentinel on top of the common enemy: its sleep, its combat ring, its shield and its
 * reactions to hits. A beam object named in the arguments sends the sentinel to sleep; a hit or a
 * beam detection wakes it through EndSleep, and leaving the state throws the wake-up event that
 * CatchEvent answers. AnalyseUpdate works on a layer of its own, where it restarts the shield and
 * moves between rings. The hit handlers ask IsShielded before they pass a hit to the base. The
 * ring timer and the shield countdown carry state between these parts.
 */
#include "Gamelogic/BaseEnemies/NPC/Sentinel/BaseSentinel.h"

#include <cfloat>
#include <climits>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/BaseEnemies/AI/EnemySensor.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyNavigationAnims.h"
#include "Gamelogic/BaseEnemies/Manager/CombatSlotManager.h"
#include "Gamelogic/BaseEnemies/NPC/Human/EnemyHuman.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/BaseVantor/Helper/CombatHelperData.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr float kfSentinelPathDistance = 0.5f;
constexpr float kfSentinelRadiusMargin = 0.05f;
constexpr uint32_t kSentinelKindKnockback = 3;
constexpr uint32_t kSentinelKindPlain = 0;
// Hit flags read by the shield rules.
constexpr uint32_t kSentinelHitBump = 0x2;
constexpr uint32_t kSentinelHitPassesShield = 0x400;
constexpr uint32_t kSentinelHitBreaksShield = 0x20000;
constexpr uint32_t kSentinelHitShieldStopped = 0x100000;
constexpr uint32_t kSentinelHitBlast = 0x200000;
// Bone slots the beam hangs from: slot 1 unless the level names one.
constexpr uint32_t kSentinelBeamBoneNamed = 0;
constexpr uint32_t kSentinelBeamBoneDefault = 1;
constexpr float kfSentinelDegreesToRadians = 0.017453292f;
// Woken by the forced-animation module playing the wake-up kind.
constexpr uint32_t kSentinelWakeUpAnimKind = 1;
// Play records: the sleep loop, and the flinch of a shielded sentinel.
constexpr uint32_t kSentinelAdditiveSlot = 0x36D8AACA;
constexpr uint8_t kSentinelSleepTransition = 2;
constexpr uint32_t kSentinelPlayLastWord = 3;
constexpr float kfSentinelTinyLength = 1e-6f;

} // namespace

// BaseEnemy is built before mSentinelNavigation, so its constructor may keep the reference but
// must not use the module yet. The module can take mPathfinding and mAvoidance, since the base
// that holds them is complete by then.
BaseSentinel::BaseSentinel(const BaseArgs* args)
    : BaseEnemy(kStateCount, args, mSentinelNavigation, kLayerCount), mSentinelNavigation(mPathfinding, mAvoidance)
{
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, EnemyHuman::kGroupMaskFirst);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, EnemyHuman::kGroupMaskSecond);
    SetStateFn(kStateAnalyse, static_cast<StepFn>(&BaseSentinel::AnalyseUpdate), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(kStateAsleep, nullptr, static_cast<TransitionFn>(&BaseSentinel::EnterSleep),
               static_cast<TransitionFn>(&BaseSentinel::ExitSleep), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

void BaseSentinel::Init()
{
    // Both modules get their owner before the base init runs; CatchEvent asserts this for the
    // self-destruct module.
    mForcefield.RegisterOwner(this, nullptr, GOGameObjMgrBC::kHandleCurrentLogic);
    mSelfDestruct.RegisterOwner(this, nullptr, GOGameObjMgrBC::kHandleCurrentLogic);
    BaseEnemy::Init();
    mPathfinding.mfLookAhead = kfSentinelPathDistance;
    mPathfinding.mfArriveRadius = kfSentinelPathDistance;
}

void BaseSentinel::PostInit()
{
    BaseEnemy::PostInit();
    if (GetNextState(kLayerBehavior) == STATE_INVALID_PARAMS || !mParams.HasAllRequiredParams() ||
        gpAPIPhysic == nullptr)
        return;
    BUVector3 dimension(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->ColPrimGetDim(kSelf, nullptr, muiKeyPrimitive, dimension);
    // Both radii are a little smaller than the body: a primitive with x 0.5 gives 0.45.
    mPathfinding.mfPathRadius = dimension.x - kfSentinelRadiusMargin;
    mEnemyBank.mfOwnRadius = dimension.x - kfSentinelRadiusMargin;
}

// Fails when the base fails or when the navigation block is absent or of another type; the
// forcefield and self-destruct blocks are optional.
bool BaseSentinel::InitParams()
{
    if (!BaseEnemy::InitParams())
        return false;
    mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagRanged;
    const BaseArgs* navigation = mParams.Get(EnemyParamsHelper::SLOT_NAVIGATION);
    if (navigation == nullptr || navigation->muiTypeId != SentinelNavigationModule::kParamsType)
        return false;
    const BaseArgs* forcefield = mParams.Get(EnemyParamsHelper::SLOT_TYPED_15);
    if (forcefield != nullptr) {
        mForcefield.mpForcefieldParams = forcefield;
        SetNextModule(&mForcefield, kLayerForcefield);
    }
    const BaseArgs* selfDestruct = mParams.Get(EnemyParamsHelper::SLOT_TYPED_16);
    if (selfDestruct != nullptr)
        mSelfDestruct.mpSelfDestructParams = selfDestruct;
    // Naming a beam object is what makes a sentinel start asleep. The message is posted, so the
    // state is requested when HandleMessage receives it, not in the middle of the parameter setup.
    if (GetArgs()->ReadField<uint32_t>(kArgBeamObject, kNoName) != kNoName && gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgGoToSleep, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    return true;
}

void BaseSentinel::InitAnimHandle()
{
    BaseEnemy::InitAnimHandle();
    // Cleared first, so an animation block without the sleep kind leaves no stale handle; if the
    // kind appears more than once, the last one wins.
    mhSleepAnim = kNoResourceHandle;
    const BaseArgs* anims = mParams.Get(EnemyParamsHelper::SLOT_ANIMATIONS);
    if (anims == nullptr)
        return;
    EnemyNavigationAnims::ForEach(*anims, UINT_MAX, [&](uint32_t kind, ResourceHandle anim) {
        if (kind == kSleepAnimKind)
            mhSleepAnim = anim;
    });
}

void BaseSentinel::Reset()
{
    BaseEnemy::Reset();
    const BaseArgs* navigation = mParams.Get(EnemyParamsHelper::SLOT_NAVIGATION);
    if (navigation == nullptr)
        return;
    muiNearRing = navigation->ReadField<uint32_t>(kNavNearRing, 0);
    muiFarRing = navigation->ReadField<uint32_t>(kNavFarRing, 0);
    const float nearDistance = navigation->ReadField<float>(kNavNearDistance, 0.0f);
    // Squared to match mfDistanceToHeroSq, so AnalyseUpdate needs no square root: a distance of 6
    // is kept as 36.
    mfNearDistanceSq = nearDistance * nearDistance;
    mfRingReviewDelay = navigation->ReadField<float>(kNavReviewDelay, kfDefaultReviewDelay);
    mSentinelNavigation.SetParams(*navigation);
}

void BaseSentinel::PostReset()
{
    BaseEnemy::PostReset();
    // Needed for AnalyseUpdate to run again, because HandleHit moves this layer to another state
    // on death.
    SetNextState(kStateAnalyse, kLayerAnalyse);
}

void BaseSentinel::PostThinkUpdate(float dt)
{
    if (GLAPIGameObj::IsKilled(kSelf, nullptr))
        return;
    BaseEnemy::PostThinkUpdate(dt);
    EnemySensor::Update(dt, mAIBank, mEnemyBank, mCombatBank);
}

void BaseSentinel::UnregisterFromAll()
{
    EnemyHuman::ReleaseTokenAndPath(*this);
    BaseEnemy::UnregisterFromAll();
}

bool BaseSentinel::IsShielded() const
{
    return mForcefield.IsForceFieldActive();
}

void BaseSentinel::GetFXSpawnPosition(CombatFXPosition* position)
{
    EnemyHuman::FillFXSpawnPosition(*this, position);
}

void BaseSentinel::EnableForcefield()
{
    mForcefield.TurnForcefieldOn();
}

void BaseSentinel::DisableForcefield(bool enemyDied)
{
    if (enemyDied)
        mForcefield.NotifyEnemyDied();
    else
        mForcefield.TurnForcefieldOff();
}

// Leaves the old slot before the wanted ring changes, then registers for the new one. The timer
// argument decides how long AnalyseUpdate waits before its next review: 0 means a wait of 1.5, a
// negative value a longer one.
void BaseSentinel::MoveToRing(uint32_t ring, float timer)
{
    CombatSlotManager::UnregisterEnemy(mEnemyBank);
    mEnemyBank.muiWantedRing = ring;
    CombatSlotManager::RegisterEnemy(mEnemyBank, ring);
    mfRingReviewTimer = timer;
}

// A fighting sentinel takes a near slot at once; one that is not fighting just has its wanted ring
// recorded, without registering.
void BaseSentinel::ActivatingForcefield()
{
    if ((mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagAttackingHero) != 0)
        MoveToRing(muiNearRing, 0.0f);
    mEnemyBank.muiWantedRing = muiNearRing;
}

void BaseSentinel::AnalyseUpdate(float dt)
{
    // Runs out of combat too. The restart happens in the one update that crosses zero: with 0.01
    // left and dt 0.03 the shield goes on, the countdown becomes -0.02 and later updates skip the
    // block.
    if (mfForcefieldRestartCountdown > 0.0f) {
        if (mfForcefieldRestartCountdown - dt <= 0.0f)
            mForcefield.TurnForcefieldOn();
        mfForcefieldRestartCountdown -= dt;
    }
    if ((mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagAttackingHero) == 0)
        return;
    if (mfRingReviewTimer < kfRingReviewInterval) {
        mfRingReviewTimer += dt;
        return;
    }
    const uint32_t wanted = mEnemyBank.muiWantedRing;
    // The timer starts below zero to stretch the wait: with a delay of 5 it starts at -3.5 and
    // needs 5 to reach 1.5. When no move is made it stays at the limit, so the distance is then
    // checked at every update.
    const float nextTimer = kfRingReviewInterval - mfRingReviewDelay;
    // A move is made only when the wanted ring lies on the wrong side of muiFarRing, so a sentinel
    // already where it belongs keeps its slot. With near 1 and far 2, ring 3 counts as far and
    // changes to 1 when the hero is close.
    if (mEnemyBank.mfDistanceToHeroSq <= mfNearDistanceSq) {
        if (wanted >= muiFarRing)
            MoveToRing(muiNearRing, nextTimer);
    } else if (wanted < muiFarRing) {
        MoveToRing(muiFarRing, nextTimer);
    }
}

// Takes the two sentinel events itself and leaves others to the base. The event is recorded first,
// since WillBlockWebGrab reads it to recognise a running self-destruct.
void BaseSentinel::CatchEvent(BaseEnemyEvent_e event)
{
    if (event != kEventWokenUp && event != kEventSelfDestruct) {
        BaseEnemy::CatchEvent(event);
        return;
    }
    muiCurrentEvent = event;
    mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagHandlingEvent;
    if (event == kEventWokenUp) {
        mForceAnim.muiAnimKind = kSentinelWakeUpAnimKind;
        mForceAnim.mhAnim = kNoResourceHandle;
        mForceAnim.mbLoop = false;
        mForceAnim.muiEventToEnd = kEventWokenUp;
        mMainTree.ThrowEvent(mForceAnim);
        return;
    }
    BU_ASSERT(mSelfDestruct.GetOwner() == this, "the self-destruct module runs registered with its sentinel");
    mMainTree.ThrowEvent(mSelfDestruct);
    mForcefield.NotifyEnemyDied();
}

void BaseSentinel::EnterSleep(uint32_t)
{
    WebshotTargetModule::UnregisterTarget(mhSelf);
    const uint32_t name = GetArgs()->ReadField<uint32_t>(kArgBeamObject, kNoName);
    mhDetectorBeam = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, name);
    if (mhDetectorBeam == kNoGameObjHandle)
        return;
    // The object found by name serves as a template. From here on the handle holds the sentinel's
    // own copy, so the kill in ExitSleep does not touch the template.
    mhDetectorBeam = GLAPIGameObj::Copy(mhDetectorBeam, nullptr, nullptr, 0);
    if (mhDetectorBeam == kNoGameObjHandle)
        return;
    const bool named = GetArgs()->ReadField<uint32_t>(kArgBeamBone, kNoName) != kNoName;
    const uint32_t bone = mauiBones[named ? kSentinelBeamBoneNamed : kSentinelBeamBoneDefault];
    GLAPI3dObj::AddChild(kSelf, nullptr, mhDetectorBeam, nullptr, bone);
    // Sent before the beam is activated, so it starts with its sentinel, bone and settings in
    // place. The angle argument is in degrees: 90 arrives as about 1.57.
    BeamSetup_MsgData setup{};
    setup.mhSentinel = mhSelf;
    setup.muiBone = bone;
    setup.muiSetting = GetArgs()->ReadField<uint32_t>(kArgBeamSetting, 0);
    setup.mbWakeOnDetection = GetArgs()->ReadField<uint32_t>(kArgWakeOnDetection, 0) != 0 ? 1 : 0;
    setup.mfValue = GetArgs()->ReadField<float>(kArgBeamValue, 0.0f);
    setup.mfAngle = GetArgs()->ReadField<float>(kArgBeamAngle, 0.0f) * kfSentinelDegreesToRadians;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhDetectorBeam, nullptr, kMsgBeamSetup, &setup);
    GLAPIGameObj::Activate(mhDetectorBeam, nullptr, 1);
    mAnimHelper.Play(kPatrolAnimSlot, mhSleepAnim, AnimCueParams::kLoop, kSentinelSleepTransition, 0.0f, 0.0f, 1.0f,
                     1.0f, kSentinelPlayLastWord);
    mMainTree.Activate(false);
}

// Does nothing unless the sentinel is asleep, so the hit handlers can call it on every hit. It
// does not change the state itself: it turns the main tree back on, and ExitSleep runs once the
// behavior layer moves to another state.
void BaseSentinel::EndSleep()
{
    if (GetNextState(kLayerBehavior) != kStateAsleep)
        return;
    mMainTree.Activate(true);
    mMainTree.SetAccumulatedTime(FLT_MAX);
    FlagAwareOfHero();
}

// Undoes EnterSleep: the sentinel becomes a web-shot target again and its beam copy goes, unless
// something else has already killed it.
void BaseSentinel::ExitSleep(uint32_t)
{
    WebshotTargetModule::RegisterTarget(mhSelf);
    if (mhDetectorBeam != kNoGameObjHandle && !GLAPIGameObj::IsKilled(mhDetectorBeam, nullptr))
        GLAPIGameObj::Kill(mhDetectorBeam, nullptr);
    FlagAwareOfHero();
    ThrowEvent(kEventWokenUp, false);
}

uint32_t BaseSentinel::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgBumped:
        return 1;
    case kMsgPlayAdditiveHurt:
        // A shielded sentinel shows no hurt here; it just notices the hero and is told to release
        // its movement.
        if (!IsShielded())
            return BaseEnemy::HandleMessage(id, data);
        FlagAwareOfHero();
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(kSelf, nullptr, kMsgReleaseMovement, nullptr);
        return 1;
    case kMsgRingThree:
        if ((mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagAttackingHero) != 0)
            MoveToRing(kRingThree, 0.0f);
        return 1;
    case kMsgFXSpawnPosition:
        if (data != nullptr)
            GetFXSpawnPosition(static_cast<CombatFXPosition*>(data));
        return 1;
    case kMsgWebShotAimHeight:
        if (data != nullptr)
            *static_cast<float*>(data) = EnemyHuman::kfWebShotAimHeight;
        return 1;
    case kMsgBeamDetected:
        // The detection actions below fire whether or not the beam is set to wake the sentinel.
        if (GetArgs()->ReadField<uint32_t>(kArgWakeOnDetection, 0) != 0)
            EndSleep();
        ManagerMessaging::FireActionList(GetArgs(), kArgDetectionActions);
        return 1;
    case kMsgHitWhileChargingUp:
        mSelfDestruct.HitWhileChargingUp();
        return 1;
    case kMsgGoToSleep:
        SetNextState(kStateAsleep, kLayerBehavior);
        return 1;
    case kMsgZeroAnswer:
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = 0;
        return 1;
    default:
        return BaseEnemy::HandleMessage(id, data);
    }
}

uint32_t BaseSentinel::HandleAction(const ActionContext* context)
{
    const BaseArgs* action = context != nullptr ? context->mpAction : nullptr;
    if (GetNextState(kLayerBehavior) == STATE_INVALID_PARAMS || !mParams.HasAllRequiredParams())
        return 1;
    if (action != nullptr && action->muiTypeId == kActionSelfDestruct) {
        ThrowEvent(kEventSelfDestruct, false);
        return 1;
    }
    return BaseEnemy::HandleAction(context);
}

bool BaseSentinel::HandleAnimEvent(AnimEvent_MsgData* event)
{
    if (event->muiId == kAnimEventExplode && mParams.Get(EnemyParamsHelper::SLOT_TYPED_16) != nullptr) {
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(kSelf, nullptr, kMsgExplode, nullptr);
        return true;
    }
    return BaseEnemy::HandleAnimEvent(event);
}

void BaseSentinel::SetupForWebGrab()
{
    // A sentinel with self-destruct parameters keeps its health and is just flagged; any other
    // gives its XP and drops to zero health.
    if (mParams.Get(EnemyParamsHelper::SLOT_TYPED_16) != nullptr) {
        mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagSelfDestruct;
        return;
    }
    GiveDeathXP();
    if (mHealth.muiCurrent != 0)
        mHealth.muiCurrent = 0;
}

bool BaseSentinel::WillBlockWebGrab()
{
    // A running self-destruct lets the grab through even behind a shield, and puts mCombatSync on
    // the behavior layer.
    if (muiCurrentEvent == kEventSelfDestruct) {
        SetNextModule(&mCombatSync, kLayerBehavior);
        return false;
    }
    return IsShielded();
}

void BaseSentinel::FillRequestedCombatData(CombatHelperData& data, bool withReset)
{
    data.mcFlag = IsShielded() ? 1 : 0;
    BaseEnemy::FillRequestedCombatData(data, withReset);
}

void BaseSentinel::PlayAdditiveHurt(const void* move)
{
    if ((mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagHasToken) != 0)
        BaseEnemy::PlayAdditiveHurt(move);
    else
        PlayFakeSyncHurt();
}

// Wakes the sentinel even when the shield takes the shot; in that case the base handling is
// skipped.
void BaseSentinel::HandleWebShotHit(HitData* hit)
{
    EndSleep();
    if (!IsShielded()) {
        BaseEnemy::HandleWebShotHit(hit);
        return;
    }
    mForcefield.HandleWebShotHit();
    mHurt.HandleSneakAttack();
}

// The sentinel flinches away from where the blast came from.
void BaseSentinel::PlayFlinchAway(const HitData& hit)
{
    HitData flinch;
    flinch.type = kSentinelKindPlain;
    flinch.flags = kSentinelHitBump;
    // No damage in this hit, since HandleHit takes the health off with the real one.
    flinch.damage = 0;
    flinch.setting2 = 1.0f;
    flinch.attacker = kNoGameObjHandle;
    // Points from the blast to the sentinel along the ground: an offset of (3, 2, 4) flattens to
    // (3, 0, 4), length 5, and becomes (0.6, 0, 0.8). A blast straight above or below leaves no
    // direction, so +z is used instead of dividing by nearly zero.
    BXVector3 direction = mAIBank.mvPosition - hit.origin;
    direction.y = 0.0f;
    const float length = std::sqrt(direction * direction);
    flinch.direction = length < kfSentinelTinyLength ? BXVector3(0.0f, 0.0f, 1.0f) : direction * (1.0f / length);
    mHurt.SetHitData(flinch);
    ThrowEvent(EVENT_HURT, false);
}

// Returns true only when the hit went on to the health. A shield can be broken by the hit, stop
// it, or let it through; in the last case shielded stays true and changes the reaction further
// down.
bool BaseSentinel::HandleHit(HitData* hit)
{
    EndSleep();
    bool shielded = IsShielded();
    if (shielded) {
        if ((hit->flags & kSentinelHitBreaksShield) != 0) {
            mForcefield.NotifyForcefieldDestroy();
            shielded = false;
        } else if ((hit->flags & kSentinelHitPassesShield) == 0 && (hit->attacker == PlayerData::smPlayerInfo.mhHero ||
                                                                    (hit->flags & kSentinelHitShieldStopped) != 0)) {
            return false;
        }
    }
    if (!BaseEnemy::HandleHit(hit)) {
        // A hit the base refuses can still knock the sentinel back, but DecreaseHealth is not
        // reached.
        if (hit->type == kSentinelKindKnockback) {
            mKnockback.SetHitData(*hit);
            ThrowEvent(EVENT_KNOCKBACK, false);
        }
        return false;
    }
    // A blast that gets through costs the shield instead of health: it goes off, and AnalyseUpdate
    // brings it back after 5.
    if (shielded && (hit->flags & kSentinelHitBlast) != 0) {
        mForcefield.TurnForcefieldOff();
        mfForcefieldRestartCountdown = kfForcefieldRestartDelay;
        return false;
    }

    if (shielded && hit->attacker != PlayerData::smPlayerInfo.mhHero) {
        mAnimHelper.Play(kSentinelAdditiveSlot, mhAdditiveHurt, 0, 0, 0.0f, 0.0f, 1.0f, 1.0f, kSentinelPlayLastWord);
    } else if ((hit->flags & kSentinelHitBlast) != 0) {
        PlayFlinchAway(*hit);
        // The flinch replaces the knockback: with the kind now plain, the test below leaves the
        // event at none.
        hit->type = kSentinelKindPlain;
    }

    uint32_t event = EVENT_NONE;
    if (hit->type == kSentinelKindKnockback) {
        mKnockback.SetHitData(*hit);
        event = EVENT_KNOCKBACK;
    }
    mHealth.DecreaseHealth(*hit);
    if (mHealth.muiCurrent == 0) {
        GiveDeathXP();
        HandleDeath(event);
        // Takes the layer out of AnalyseUpdate's state, so a dead sentinel neither changes rings
        // nor restarts its shield.
        SetNextState(BaseObject::kFirstSpecialState, kLayerAnalyse);
    }
    if (event != EVENT_NONE && gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgThrowEvent, &event, sizeof(event), ENGINE_STATE_CURRENT_PHASE);
    return true;
}
