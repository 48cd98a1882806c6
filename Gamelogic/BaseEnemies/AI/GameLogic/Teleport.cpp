/*
 * Moves an enemy from one spot to another through a small state machine: an optional wait for a
 * token, a vanish cue, a hidden countdown and a reappearance cue that ends the behavior. Timers
 * drive the wait and the hidden phase, while HandleAnimEnd drives the states that play a cue. The
 * hidden phase settles mvSpot and shows warnings there; the reappearance then reads that spot,
 * unless the hidden mode picks a graph node out of the hero's sight. Physics taken away at the
 * vanish comes back in two steps, and Deactivate completes whatever an interruption left undone.
 * Attack primitives switched by animation events are kept in maActiveCollisions and reach the
 * physics by way of messages to the enemy itself.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/Teleport.h"

#include <cfloat>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIGraph.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSBody.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/PhysicPrimCollision_MsgData.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyCombatModule.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemySecondActionLists.h"
#include "Gamelogic/BaseEnemies/Manager/TokenManager.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/FX/ArkelSenseTingle.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitDamageData.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/VFXUtil.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/Util/SpawnObjectParams.h"

namespace {

// How the teleport's animations take over the combat cue.
constexpr uint32_t kTeleportInFlags = AnimCueParams::kNotifyEnd | AnimCueParams::kHold;
// The vanish cue adds kHold because the hidden phase that follows plays no cue of its own; the
// reappearing cues are followed by the end of the behavior instead.
constexpr uint32_t kTeleportOutFlags = AnimCueParams::kNotifyEnd;
constexpr uint32_t kTeleportLastWord = 3;
// The enemy's additive layer, stopped when the teleport starts.
constexpr uint32_t kTeleportAdditiveCue = 0x36D8AACA;
// Ray settings: the first and third filter words.
constexpr uint32_t kTeleportSightRayFlags = 0x40;
constexpr uint32_t kTeleportRayEnvironment = 1;
// The hero's bone the hidden node must be out of sight of.
constexpr uint32_t kTeleportHeroSightBone = 2;

// Goes to SetPos together with a direction flattened by TeleportFlat, so the two axes are
// perpendicular and the enemy stands upright however high its target is.
const BXVector3 kTeleportUp(0.0f, 1.0f, 0.0f);

// The warning emitters' positions travel as three packed floats.
static_assert(sizeof(BXVector3) == 3 * sizeof(float));

// A missing name or an absent resource API gives kNoResourceHandle, which the states read as "no
// such animation": Activate then skips the token wait and EnterTeleportIn goes straight to the
// hidden phase.
ResourceHandle TeleportCue(uint32_t name)
{
    if (name == Teleport::kNoName || gpAPIResource == nullptr)
        return kNoResourceHandle;
    return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name);
}

// Leaves the length as it is, without normalising: (3, 7, 4) becomes (3, 0, 4). The hidden update
// relies on that when it squares the result as a distance on the ground.
BXVector3 TeleportFlat(const BXVector3& v)
{
    return BXVector3(v.x, 0.0f, v.z);
}

} // namespace

Teleport::Teleport(Enums::EnemyCombatModule_e kind) : AttackModule(kStateCount, kind, kLayerCount)
{
    const uint32_t parent = BaseObjectStateEntry::kNoParent;
    // Rest needs no functions. The two plain animation states get an enter function alone, since
    // HandleAnimEnd moves them on; the hidden and waiting states also need a step function,
    // because their timers decide when they end.
    SetStateFn(kStateRest, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, parent);
    SetStateFn(kStateTeleportIn, nullptr, static_cast<TransitionFn>(&Teleport::EnterTeleportIn), nullptr, nullptr,
               nullptr, nullptr, parent);
    SetStateFn(kStateTeleportHidden, static_cast<StepFn>(&Teleport::UpdateTeleportHidden),
               static_cast<TransitionFn>(&Teleport::EnterTeleportHidden), nullptr, nullptr, nullptr, nullptr, parent);
    SetStateFn(kStateTeleportOut, nullptr, static_cast<TransitionFn>(&Teleport::EnterTeleportOut), nullptr, nullptr,
               nullptr, nullptr, parent);
    SetStateFn(kStateTeleportForcedOut, static_cast<StepFn>(&Teleport::UpdateTeleportForcedOut),
               static_cast<TransitionFn>(&Teleport::EnterTeleportForcedOut), nullptr, nullptr, nullptr, nullptr,
               parent);
    SetStateFn(kStateWaitForToken, static_cast<StepFn>(&Teleport::UpdateWaitForToken),
               static_cast<TransitionFn>(&Teleport::EnterWaitForToken), nullptr, nullptr, nullptr, nullptr, parent);
}

AnimTreeHelper& Teleport::CombatAnims() const
{
    return Enemy().mCombat.GetAnimHelper();
}

GameObjHandle Teleport::Target() const
{
    return Enemy().mAIBank.mhTarget;
}

BXVector3 Teleport::TargetPosition() const
{
    return Enemy().mAIBank.mvTargetPosition;
}

// Both numbers are cast before the division, so 50 of 200 gives 0.25 and not an integer 0. The 0
// returned for a zero maximum passes the "at or below the threshold" tests for a threshold of zero
// or more, which sends such an enemy to its target's position.
float Teleport::HealthRatio() const
{
    const HealthHelper& health = Enemy().mHealth;
    // A body without health counts as at its end.
    return health.muiMaximum != 0 ? static_cast<float>(health.muiCurrent) / static_cast<float>(health.muiMaximum)
                                  : 0.0f;
}

// Looks at the requested state, not the current one, so callers already react to a SetNextState
// whose state has not been entered yet.
bool Teleport::IsPending(uint32_t state) const
{
    return GetNextState(0) == state;
}

void Teleport::FireList(uint32_t list) const
{
    EnemySecondActionLists::Fire(Enemy(), list);
}

// --- Initialisation ----------------------------------------------------------------------

void Teleport::InitData(const BaseArgs* args)
{
    if (args == nullptr)
        return;
    // The two blocks are read in turn, and a missing one ends the set-up there. The cues are
    // stored before the parameters are looked for, so they can be set while mpParams is not.
    const BaseArgs* anims = LevelUtil::FindBlock(args->ReadField<uint32_t>(kArgAnimsId, kNoName));
    if (anims == nullptr)
        return;
    mhTeleportInAnim = TeleportCue(anims->ReadField<uint32_t>(kAnimsIn, kNoName));
    mhTeleportOutAnim = TeleportCue(anims->ReadField<uint32_t>(kAnimsOut, kNoName));
    mhForcedOutAnim = TeleportCue(anims->ReadField<uint32_t>(kAnimsForcedOut, kNoName));
    const BaseArgs* params = LevelUtil::FindBlock(args->ReadField<uint32_t>(kArgParamsId, kNoName));
    if (params == nullptr)
        return;
    InitTeleportData(static_cast<const ParamDescBlocks::EnemyTeleportParamsArgs*>(params));
    mpParams = params;
    SetNextState(kStateRest, 0);
}

void Teleport::InitTeleportData(const ParamDescBlocks::EnemyTeleportParamsArgs* params)
{
    if (params == nullptr)
        return;
    // The hit block is looked up before anything is stored: without it no field of this object
    // changes, and Activate takes a null mpHitBlock as the sign not to start.
    const BaseArgs* hit = LevelUtil::FindBlock(params->ReadField<uint32_t>(kParamsHitParams, kNoName));
    if (hit == nullptr)
        return;
    BaseEnemy& enemy = Enemy();
    mpHitBlock = hit;
    mfHiddenTime = params->ReadField<float>(kParamsHiddenTime, 0.0f);
    // Brings the threshold to the scale of HealthRatio, which it is compared with directly.
    mfHealthThreshold = params->ReadField<float>(kParamsHealthThreshold, 0.0f) * kfPercent;
    mhGraph = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_GRAPH, enemy.GetTeleportGraphCRC());
    mhSecondWarningFX =
        GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_EMITTER, params->ReadField<uint32_t>(kParamsSecondWarningFX, kNoName));
    mhFirstWarningFX =
        GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_EMITTER, params->ReadField<uint32_t>(kParamsFirstWarningFX, kNoName));
    mfFirstWarningTime = params->ReadField<float>(kParamsFirstWarningTime, 0.0f);
    mfSecondWarningTime = params->ReadField<float>(kParamsSecondWarningTime, 0.0f);
    mvReappearOffset = BXVector3(params->ReadField<float>(kParamsReappearOffset, 0.0f),
                                 params->ReadField<float>(kParamsReappearOffset + sizeof(float), 0.0f),
                                 params->ReadField<float>(kParamsReappearOffset + 2 * sizeof(float), 0.0f));
    mbNearTargetOnly = params->ReadField<uint32_t>(kParamsNearTargetOnly, 0) != 0;
    const float near = params->ReadField<float>(kParamsNearTargetDistance, 0.0f);
    // Squared once here so that GetRandomPosition can compare squared lengths without a root: a
    // distance of 5 is kept as 25.
    mfNearTargetDistanceSq = near * near;
    mbForceDontSyncValue = params->ReadField<uint32_t>(kParamsForceDontSyncValue, 1) != 0;
    mbTeleportInvulnerable = params->ReadField<uint32_t>(kParamsTeleportInvulnerable, 0) != 0;
    mbSpawnWarningFX = params->ReadField<uint32_t>(kParamsSpawnWarningFX, 0) != 0;
    mbKeepPhysics = params->ReadField<uint32_t>(kParamsKeepPhysics, 0) != 0;
    PSPhysicParams physics;
    // Gravity and environment flags are saved now, while the body still has them. RemovePhysic
    // takes both away and ReplacePhysic writes these copies back, so reading them after a removal
    // would restore a body without gravity.
    gpAPIPhysic->GetPhysicParams(enemy.mhSelf, nullptr, physics);
    mvSavedGravity = BXVector3(physics.gravity);
    muiSavedEnvFlags = gpAPIPhysic->ColPrimCollisionFlagsEnvGet(enemy.mhSelf, nullptr, enemy.muiKeyPrimitive);
}

// --- Activation and the token --------------------------------------------------------------

void Teleport::StartProtection()
{
    // Sets one of the two protections, never both. Deactivate and the vulnerable event clear both,
    // so the undoing side need not know which one was chosen.
    BaseEnemy& enemy = Enemy();
    if (mbTeleportInvulnerable != 0)
        enemy.SetInvulnerable(true, true);
    else
        enemy.SetForceDontSync(mbForceDontSyncValue != 0);
    enemy.mbSyncHold = 0;
}

void Teleport::Activate(LogicModuleEnabled_MsgData&)
{
    BaseEnemy& enemy = Enemy();
    // A leftover entry would count as already switched on, and SwitchOn would then skip the
    // primitive without sending its message.
    maActiveCollisions.Clear();
    FireList(EnemySecondActionLists::kTeleportStartActions);
    if (gpAPIAnimation != nullptr) {
        AnimCueGetParams cue = enemy.mAnimHelper.GetCueQuery();
        cue.muiNameCRC = kTeleportAdditiveCue;
        gpAPIAnimation->AnimCueStop(enemy.mhSelf, nullptr, cue);
    }
    if (mpHitBlock == nullptr)
        return;
    // An enemy with no vanish cue, or one flagged as not for tokens, starts at once. The others
    // register below and are protected only when UpdateWaitForToken lets them go, not while they
    // wait.
    if (mhTeleportInAnim == kNoResourceHandle ||
        (enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagNotForTokens) != 0) {
        StartProtection();
        SetNextState(kStateTeleportIn, 0);
        return;
    }
    // The registration carries the address of the enemy's bank; UpdateWaitForToken then polls the
    // flags of that same bank for the token.
    TokenManager::RegisterInfo info{&enemy.mEnemyBank, kRangeTokenList};
    gpAPILogic->PostMessage(TokenManager::smhTokenManager, nullptr, TokenManager::kMsgRegister, &info, sizeof(info),
                            ENGINE_STATE_CURRENT_PHASE);
    SetNextState(kStateWaitForToken, 0);
}

void Teleport::EnterWaitForToken(uint32_t)
{
    mfTimer = 0.0f;
}

void Teleport::UpdateWaitForToken(float dt)
{
    // Counts up from zero, and the time limit is tested before the token. A token first seen in
    // the step that passes the limit is therefore not used, and the behavior ends without a
    // teleport.
    mfTimer += dt;
    if (mfTimer > kfTokenWait) {
        SetNextState(kStateRest, 0);
        StartThinking();
        CompleteBehavior();
        return;
    }
    const uint32_t flags = Enemy().mEnemyBank.muiStateFlags;
    // Either flag is enough: an enemy that becomes exempt from tokens while it waits goes on as if
    // it had been given one.
    if ((flags & (EnemyKnowledgeBank::kFlagHasToken | EnemyKnowledgeBank::kFlagNotForTokens)) == 0)
        return;
    StartProtection();
    SetNextState(kStateTeleportIn, 0);
}

void Teleport::TryGiveBackToken()
{
    BaseEnemy& enemy = Enemy();
    // Makes the call harmless without a token. The flag is cleared before the message goes out, so
    // the calls from EnterTeleportIn and Deactivate together hand one token back once.
    if ((enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagHasToken) == 0)
        return;
    enemy.mEnemyBank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagHasToken;
    gpAPILogic->PostMessage(TokenManager::smhTokenManager, nullptr, TokenManager::kMsgRangeTokenBack, &enemy.mhSelf,
                            sizeof(enemy.mhSelf), ENGINE_STATE_CURRENT_PHASE);
}

bool Teleport::CanNavigate()
{
    // Movement is allowed before the vanish and after the end, when the body has its normal
    // physics. From the vanish to the end of the reappearance the teleport places the enemy
    // itself.
    const uint32_t next = GetNextState(0);
    return next == kStateRest || next == kStateWaitForToken || next == kNoState;
}

bool Teleport::IsReachable()
{
    // Unreachable from the vanish to the end of the hidden phase. Both ways of reappearing count
    // as reachable from the moment they are requested.
    return !IsPending(kStateTeleportIn) && !IsPending(kStateTeleportHidden);
}

void Teleport::Deactivate(LogicModuleDisabled_MsgData&)
{
    // Can be called in any state, also in the middle of a teleport, so the calls below cope with
    // work that was never started: StopTingle, TryGiveBackToken and DisableAttackCollision return
    // at once when there is nothing to undo.
    BaseEnemy& enemy = Enemy();
    StopTingle();
    FireList(EnemySecondActionLists::kTeleportEndActions);
    if (Target() == PlayerData::smPlayerInfo.mhHero &&
        (enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagNotForTokens) == 0) {
        TryGiveBackToken();
        TokenManager::RegisterInfo info{&enemy.mEnemyBank, kRangeTokenList};
        ManagerMessaging::SendOrPost(TokenManager::smhTokenManager, TokenManager::kMsgUnregister, &info, sizeof(info));
    }
    DisableAttackCollision();
    enemy.SetInvulnerable(false, true);
    enemy.SetForceDontSync(false);
    enemy.mbSyncHold = 1;
    // The states have already been left here: the flag tells whether the
    // body is still without its physics.
    if (mbPhysicsRemoved)
        ReplacePhysic(true);
}

void Teleport::EndTeleport()
{
    // The full restore comes before the behavior is completed and clears mbPhysicsRemoved, so a
    // Deactivate that follows does not restore the body a second time.
    ReplacePhysic(true);
    SetNextState(kStateRest, 0);
    StartThinking();
    CompleteBehavior();
}

// --- Physics -------------------------------------------------------------------------------

void Teleport::RemovePhysic()
{
    BaseEnemy& enemy = Enemy();
    // Takes away exactly the flags saved by InitTeleportData, the same ones ReplacePhysic adds
    // again. Environment contact, key primitive and gravity all go, so the unseen body neither
    // falls nor collides with the level through that primitive.
    gpAPIPhysic->ColPrimCollisionFlagsEnvRemove(enemy.mhSelf, nullptr, enemy.muiKeyPrimitive, muiSavedEnvFlags);
    gpAPIPhysic->RemoveFlags(enemy.mhSelf, nullptr, kKeyPhysicFlag);
    gpAPIPhysic->SetKeyColPrimID(enemy.mhSelf, nullptr, BaseEnemy::kNoPrimitive);
    PSPhysicParams physics;
    // The parameters are read, changed in one field and written back, so everything but gravity
    // keeps its present value.
    gpAPIPhysic->GetPhysicParams(enemy.mhSelf, nullptr, physics);
    physics.gravity = BUVector3(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->SetPhysicParams(enemy.mhSelf, nullptr, physics);
    gpAPIPhysic->SetContext(enemy.mhSelf, nullptr, kHiddenContext);
    mbPhysicsRemoved = true;
}

void Teleport::ReplacePhysic(bool full)
{
    BaseEnemy& enemy = Enemy();
    // The reappearing states pass false and get back gravity and environment contact only; the key
    // primitive and its flag return with true at the end. Since only the full call clears
    // mbPhysicsRemoved, a reappearance cut short is still completed by Deactivate.
    if (full) {
        gpAPIPhysic->AddFlags(enemy.mhSelf, nullptr, kKeyPhysicFlag);
        gpAPIPhysic->SetKeyColPrimID(enemy.mhSelf, nullptr, enemy.muiKeyPrimitive);
        mbPhysicsRemoved = false;
    }
    gpAPIPhysic->ColPrimCollisionFlagsEnvAdd(enemy.mhSelf, nullptr, enemy.muiKeyPrimitive, muiSavedEnvFlags);
    PSPhysicParams physics;
    gpAPIPhysic->GetPhysicParams(enemy.mhSelf, nullptr, physics);
    physics.gravity = mvSavedGravity;
    gpAPIPhysic->SetPhysicParams(enemy.mhSelf, nullptr, physics);
}

// --- Vanishing and the hidden phase ----------------------------------------------------------

void Teleport::EnterTeleportIn(uint32_t)
{
    BaseEnemy& enemy = Enemy();
    if (mhTeleportInAnim != kNoResourceHandle) {
        CombatAnims().Play(EnemyCombatModule::kCombatCue, mhTeleportInAnim, kTeleportInFlags, 0, 0.0f, 0.0f, 1.0f, 1.0f,
                           kTeleportLastWord);
        // The token goes back as soon as the vanish plays, not at the end of the teleport, so
        // another enemy need not wait for the whole sequence.
        TryGiveBackToken();
    } else {
        SetNextState(kStateTeleportHidden, 0);
    }
    mbHitActive = 1;
    // Kept for the hidden mode, which measures the minimum distance from the start at this point
    // and returns here when the graph has no nodes.
    mvVanishPosition = enemy.mAIBank.mvPosition;
    StopThinking();
    if (mbKeepPhysics == 0)
        RemovePhysic();
    GLAPIGameObj::AutoDeactivationRemoveDeactivableObjects(enemy.mhSelf, nullptr);
}

void Teleport::EnterTeleportHidden(uint32_t)
{
    // The same timer counted up while waiting for the token; from here it counts down, so the
    // warning times are measured back from the reappearance.
    mfTimer = mfHiddenTime;
    mbFirstWarningDone = 0;
    mbSecondWarningDone = 0;
    FireList(EnemySecondActionLists::kVanishedActions);
}

bool Teleport::RayDown(const BXVector3& from, float depth, BXVector3& hit) const
{
    // The depth is a positive length: 10 gives the ray (0, -10, 0). The enemy's own body is
    // ignored, as it could otherwise be taken for the ground. On a miss the output is left
    // untouched, and callers keep their earlier position.
    PSRayIntersectionIn ray;
    ray.start = from;
    ray.rayVector = BUVector3(0.0f, -depth, 0.0f);
    ray.environmentMask = kTeleportRayEnvironment;
    ray.ignoredObject = Enemy().mhSelf;
    ray.requester = Enemy().mhSelf;
    PSRayIntersectionOut out;
    if (gpAPIPhysic->RayIntersect(ray, out) == 0)
        return false;
    hit = BXVector3(out.point);
    return true;
}

void Teleport::UpdateTeleportHidden(float dt)
{
    BaseEnemy& enemy = Enemy();
    gpAPIPhysic->SetLinearVelocity(enemy.mhSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
    mfTimer -= dt;
    // There is no return here, so the last step still settles the spot and shows a due warning.
    // With 0.01 left and a step of 0.03 the timer is -0.02, which is below a second warning time
    // of 0.4, and that warning still comes before the reappearance.
    if (mfTimer <= 0.0f)
        SetNextState(kStateTeleportOut, 0);
    // The hidden mode picks its place only on reappearing, so it gives no warnings. Once the
    // second warning is out the spot must not move any more, or the enemy would appear away from
    // where it was announced.
    if (mpParams == nullptr || mpParams->ReadField<uint32_t>(kParamsHiddenMode, 0) != 0 || mbSecondWarningDone != 0)
        return;
    BXVector3 candidate = mvSpot;
    // A weak enemy follows its target until the second warning. A healthy one draws a new node in
    // each step until the first warning and then stays with mvSpot, because the draw is skipped
    // once mbFirstWarningDone is set.
    if (HealthRatio() <= mfHealthThreshold)
        candidate = TargetPosition();
    else if (mbFirstWarningDone == 0 && GetRandomPosition(candidate, candidate) == 0)
        // Without a node the spot follows the target.
        candidate = TargetPosition();
    BXVector3 aim = candidate;
    BXVector3 ground;
    // The ray starts above the candidate so that a point lying slightly below the floor still
    // finds it. On a miss mvSpot keeps the last ground found, while the warning is aimed at the
    // bare candidate without the offset.
    if (RayDown(candidate + BXVector3(0.0f, kfGroundRayRise, 0.0f), kfGroundRayDepth, ground)) {
        mvSpot = ground;
        aim = mvSpot + mvReappearOffset;
    }
    // Tested before the first warning, and it returns. If one long step passes both times, say
    // from 0.6 to 0.3 with warnings at 0.5 and 0.4, only the second is given.
    if (mfTimer <= mfSecondWarningTime) {
        mbSecondWarningDone = 1;
        // Height is left out, so a target standing above or below the spot still counts as on it.
        // The product of a vector with itself is its squared length: (3, 0, 4) gives 25.
        const BXVector3 apart = TeleportFlat(TargetPosition() - mvSpot);
        if (apart * apart < kfOnSpotSq && muiTingle == kNoTingle)
            muiTingle =
                ArkelSenseTingle::ActivateFX(Enums::ARKELSENSETINGLE_STEADY, false, Enums::ARKELSENSETINGLECOLOR_1);
        FireList(EnemySecondActionLists::kSecondWarningActions);
        Warn(mhSecondWarningFX, kMsgMoveSecondWarning, aim);
        return;
    }
    if (mfTimer > mfFirstWarningTime)
        return;
    if (mbFirstWarningDone == 0) {
        mbFirstWarningDone = 1;
        FireList(EnemySecondActionLists::kFirstWarningActions);
        if (mbSpawnWarningFX != 0)
            Warn(mhFirstWarningFX, kMsgMoveFirstWarning, aim);
    }
    // In this mode one emitter is moved, not spawned, so the call is repeated in each step to keep
    // it on the spot. Spawning instead happens once, inside the block above, or a new effect would
    // appear every step.
    if (mbSpawnWarningFX == 0)
        Warn(mhFirstWarningFX, kMsgMoveFirstWarning, aim);
}

void Teleport::Warn(GameObjHandle emitter, uint32_t moveMessage, const BXVector3& aim)
{
    // The move is not done here but posted to the enemy itself; HandleMessageWhenActive sets the
    // emitter's position when the message arrives.
    if (mbSpawnWarningFX == 0) {
        gpAPILogic->PostMessage(Enemy().mhSelf, nullptr, moveMessage, &aim, sizeof(aim), ENGINE_STATE_CURRENT_PHASE);
        return;
    }
    if (emitter == kNoGameObjHandle)
        return;
    // Up Y, forward Z, no parent, no distance limit.
    SpawnObjectParams spawn;
    spawn.mhSpawner = Enemy().mhSelf;
    spawn.mhTemplate = emitter;
    spawn.mPosition = aim;
    VFXUtil::SpawnObject(spawn, Enemy().mhSelf);
}

void Teleport::StopTingle()
{
    if (muiTingle == kNoTingle)
        return;
    ArkelSenseTingle::DeactivateFX(muiTingle);
    // Forgetting the handle lets EnterTeleportOut and Deactivate both call this while the effect
    // is released once, and lets a later teleport start a new one.
    muiTingle = kNoTingle;
}

// --- Reappearing -----------------------------------------------------------------------------

float Teleport::TravelHeight(ResourceHandle cue) const
{
    // Uses the first animation of the cue and the height its move bone has reached at the end. Any
    // failure gives 0, so callers then place the enemy directly on the ground.
    ResourceHandle first = kNoResourceHandle;
    if (cue == kNoResourceHandle || gpAPIAnimation->AnimCueResourceGetAnims(cue, 1, &first) == 0 ||
        first == kNoResourceHandle)
        return 0.0f;
    BUVector3 travel(0.0f, 0.0f, 0.0f);
    if (!gpAPIAnimation->AnimationGetMoveBoneFinalPosition(first, &travel, nullptr))
        return 0.0f;
    return travel.y;
}

void Teleport::EnterTeleportOut(uint32_t)
{
    BaseEnemy& enemy = Enemy();
    // Forgets the object hit last time, so a new reappearance can hurt the same target again.
    mhHitList = kNoGameObjHandle;
    StopTingle();
    const float rise = TravelHeight(mhTeleportOutAnim);
    BXVector3 pos = mvSpot;
    BXVector3 dir;
    const bool hiddenMode = mpParams != nullptr && mpParams->ReadField<uint32_t>(kParamsHiddenMode, 0) != 0;
    if (hiddenMode) {
        // Without a node the enemy comes back where it vanished, facing its target.
        pos = mvVanishPosition;
        dir = TargetPosition() - mvVanishPosition;
        // Overwrites both defaults when the graph has nodes; otherwise it returns without touching
        // them.
        GetHiddenPosition(mvVanishPosition, TargetPosition(), pos, dir);
    } else if (HealthRatio() <= mfHealthThreshold && mbSpawnWarningFX == 0) {
        dir = TargetPosition() - enemy.mAIBank.mvPosition;
    } else {
        dir = TargetPosition() - mvSpot;
    }
    dir = TeleportFlat(dir);
    // The cue itself lifts the body by this height, so the enemy starts that much lower: with a
    // rise of 2 and ground at 5 it is placed at 3 and ends at 5.
    pos.y -= rise;
    GLAPIGameObj::SetPos(enemy.mhSelf, nullptr, &kTeleportUp, &dir, &pos);
    CombatAnims().Play(EnemyCombatModule::kCombatCue, mhTeleportOutAnim, kTeleportOutFlags, 0, 0.0f, 0.0f, 1.0f, 1.0f,
                       kTeleportLastWord);
    FireList(EnemySecondActionLists::kReappearingActions);
    ReplacePhysic(false);
}

void Teleport::EnterTeleportForcedOut(uint32_t)
{
    BaseEnemy& enemy = Enemy();
    const float rise = TravelHeight(mhForcedOutAnim);
    BXVector3 candidate = mvSpot;
    // Once the first warning has been given, the announced spot is kept. Before that the enemy
    // comes down at its own x and z, searching for ground from a little above the hero's height.
    if (mbFirstWarningDone == 0) {
        candidate = enemy.mAIBank.mvPosition;
        candidate.y = PlayerData::smHeroPos.GetTranslation().y + kfForcedRayRise;
        // Drawn as the reappearance always did; the forced spot does not use it.
        BXVector3 unused;
        GetRandomPosition(unused, unused);
    }
    BXVector3 ground;
    // Without ground below, the enemy stays where it is, but the cue still plays, because its end
    // is what finishes the teleport.
    if (RayDown(candidate, kfForcedRayDepth, ground)) {
        ground.y -= rise;
        GLAPIGameObj::SetPos(enemy.mhSelf, nullptr, nullptr, nullptr, &ground);
    }
    gpAPIPhysic->SetContext(enemy.mhSelf, nullptr, kHiddenContext);
    CombatAnims().Play(EnemyCombatModule::kCombatCue, mhForcedOutAnim, kTeleportOutFlags, 0, 0.0f, 0.0f, 1.0f, 1.0f,
                       kTeleportLastWord);
    ReplacePhysic(false);
}

// Nothing is left to do per step: HandleAnimEnd ends this state when the forced cue is over.
void Teleport::UpdateTeleportForcedOut(float) {}

// --- The teleport graph ------------------------------------------------------------------------

uint32_t Teleport::NodeCount() const
{
    // Zero stands for a missing graph as well as an empty one. Callers must test it before they
    // draw, since they take a random number modulo this count.
    if (mhGraph == kNoGameObjHandle || gpAPIGraph == nullptr)
        return 0;
    return gpAPIGraph->GetNodeCount(mhGraph, nullptr);
}

BXVector3 Teleport::NodePosition(uint32_t index, BXVector3* axisZ) const
{
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 position(0.0f, 0.0f, 0.0f);
    // Neither the graph nor the API is checked here, so call this only after NodeCount has
    // returned more than the index. The axis is optional because GetRandomPosition needs the
    // position alone.
    gpAPIGraph->GetNodePos(mhGraph, nullptr, index, nullptr, nullptr, &at, &position);
    if (axisZ != nullptr)
        *axisZ = BXVector3(at);
    return BXVector3(position);
}

void Teleport::GetHiddenPosition(const BXVector3& from, const BXVector3& target, BXVector3& pos, BXVector3& dir)
{
    const uint32_t count = NodeCount();
    if (count == 0)
        return;
    const float minTarget = mpParams != nullptr ? mpParams->ReadField<float>(kParamsMinDistanceFromTarget, 0.0f) : 0.0f;
    const float minStart = mpParams != nullptr ? mpParams->ReadField<float>(kParamsMinDistanceFromStart, 0.0f) : 0.0f;
    struct Candidate {
        BXVector3 mvPosition;
        BXVector3 mvAxisZ;
    };
    Candidate candidates[kMaxHiddenCandidates];
    uint32_t candidateCount = 0;
    // The first node stands in until one lies farther from the target.
    Candidate farthest;
    farthest.mvPosition = NodePosition(0, &farthest.mvAxisZ);
    float farthestSq = 0.0f;
    // Also stops when the candidate list is full, so in a large graph the nodes after that point
    // are not considered, not even as the farthest one.
    for (uint32_t i = 0; i < count && candidateCount < kMaxHiddenCandidates; ++i) {
        Candidate node;
        node.mvPosition = NodePosition(i, &node.mvAxisZ);
        const BXVector3 toTarget = node.mvPosition - target;
        const BXVector3 toStart = node.mvPosition - from;
        if (toTarget * toTarget > farthestSq) {
            farthestSq = toTarget * toTarget;
            farthest = node;
        }
        // Both limits are compared as squares. With minimums of 5 from the target and 3 from the
        // start, a node at 6 and 2 fails, since 36 reaches 25 but 4 does not reach 9.
        if (toTarget * toTarget >= minTarget * minTarget && toStart * toStart >= minStart * minStart)
            candidates[candidateCount++] = node;
    }
    const uint8_t bone = PlayerData::smPlayerInfo.mauiBoneIndices[kTeleportHeroSightBone];
    BUVector3 bonePosition(0.0f, 0.0f, 0.0f);
    GLAPI3dObj::BoneGetWorldPos(PlayerData::smPlayerInfo.mhHero, nullptr, bone, nullptr, nullptr, nullptr,
                                &bonePosition);
    const BXVector3 sight(bonePosition);
    while (candidateCount > 0) {
        const uint32_t pick = static_cast<uint32_t>(MathUtil::smRandGen.Rand()) % candidateCount;
        BU_ASSERT(pick < candidateCount, "a drawn candidate lies in the list");
        const Candidate& node = candidates[pick];
        PSRayIntersectionIn ray;
        ray.start = node.mvPosition + BXVector3(0.0f, kfHiddenRayRise, 0.0f);
        // Runs the full way from just above the node to the hero's bone, so its length ends the
        // test exactly there.
        ray.rayVector = sight - BXVector3(ray.start);
        ray.flags = kTeleportSightRayFlags;
        ray.environmentMask = kTeleportRayEnvironment;
        ray.requester = Enemy().mhSelf;
        PSRayIntersectionOut out;
        // A hit is what is wanted: something of the environment stands between the node and the
        // hero, so the enemy can appear unseen.
        if (gpAPIPhysic->RayIntersect(ray, out) != 0) {
            pos = node.mvPosition;
            dir = node.mvAxisZ;
            return;
        }
        // Closes the gap so the next draw covers the untested candidates only: dropping B from A,
        // B, C leaves A, C. The loop ends after one ray per candidate at the latest. The reference
        // named node points into this list and must not be read after the shift.
        for (uint32_t i = pick; i + 1 < candidateCount; ++i)
            candidates[i] = candidates[i + 1];
        --candidateCount;
    }
    // Reached when no node met both distances or the hero could see all that did; distance then
    // has to make up for the missing cover.
    pos = farthest.mvPosition;
    dir = farthest.mvAxisZ;
}

uint32_t Teleport::GetRandomPosition(BXVector3& out, BXVector3)
{
    const uint32_t count = NodeCount();
    if (count == 0)
        return 0;
    uint32_t index = static_cast<uint32_t>(MathUtil::smRandGen.Rand()) % count;
    const BXVector3 first = NodePosition(index, nullptr);
    out = first;
    if (mbNearTargetOnly == 0)
        return 1;
    const BXVector3 target = TargetPosition();
    // Walks once round the graph from the drawn node: with 4 nodes and a draw of 2 the order is 2,
    // 3, 0, 1. The first node within the distance wins, so the result is random only in its
    // starting point.
    for (uint32_t step = 0; step < count; ++step) {
        const BXVector3 apart = out - target;
        if (apart * apart <= mfNearTargetDistanceSq)
            return 1;
        index = (index + 1) % count;
        out = NodePosition(index, nullptr);
    }
    // A full round without a near node keeps the first one drawn.
    out = first;
    return 1;
}

// --- Contacts and attack primitives ----------------------------------------------------------

int Teleport::FindCollision(const ActiveCollision& entry) const
{
    // An entry is the pair of object and primitive, since the same primitive index can occur on
    // several objects.
    for (uint32_t i = 0; i < maActiveCollisions.GetCount(); ++i)
        if (maActiveCollisions[i].mhObject == entry.mhObject &&
            maActiveCollisions[i].muiPrimitive == entry.muiPrimitive)
            return static_cast<int>(i);
    return -1;
}

bool Teleport::ReadCollisionArgs(const AnimEvent_MsgData& event, ActiveCollision& entry) const
{
    const BaseArgs* record = event.mpValue != nullptr ? event.mpValue->GetData() : nullptr;
    if (record == nullptr)
        return false;
    const BaseEnemy& enemy = Enemy();
    const uint32_t objectCrc = record->ReadField<uint32_t>(kColArgsObject, kNoName);
    GameObjHandle object = enemy.mhSelf;
    // No name, or the enemy's own, means the enemy itself; any other name is looked up, so an
    // event can also switch a primitive on a separate object such as a weapon.
    if (objectCrc != kNoName && objectCrc != GLAPIGameObj::GetGameObjCRC(enemy.mhSelf, nullptr))
        object = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, objectCrc);
    if (object == kNoGameObjHandle)
        return false;
    entry.mhObject = object;
    // The index is resolved on the object found above, because it has meaning only within that
    // object.
    entry.muiPrimitive =
        gpAPIPhysic->ColPrimFindIndexFromCRC(object, nullptr, record->ReadField<uint32_t>(kColArgsPrimitive, kNoName));
    return true;
}

void Teleport::SwitchOn(const ActiveCollision& entry)
{
    // A full list takes no more: a primitive it could not list would never
    // be switched off again.
    if (FindCollision(entry) >= 0 || maActiveCollisions.IsFull())
        return;
    // Listed first, then announced: the physics changes when the message reaches ApplySwitchOn,
    // and by then a repeated event already finds the entry and is ignored.
    maActiveCollisions.PushBack(entry);
    ManagerMessaging::SendOrPost(Enemy().mhSelf, MeleeAttack::kMsgCollisionOn, &entry, sizeof(entry));
}

void Teleport::SwitchOff(const ActiveCollision& entry)
{
    const int at = FindCollision(entry);
    if (at < 0)
        return;
    BU_ASSERT(static_cast<uint32_t>(at) < maActiveCollisions.GetCount(), "an active collision inside the list");
    // The last entry fills the gap, so removing A from A, B, C leaves C, B and the order is not
    // kept. The argument must be the caller's own copy: a reference into the list would now name
    // another primitive when it is used below.
    maActiveCollisions[static_cast<uint32_t>(at)] = maActiveCollisions[maActiveCollisions.GetCount() - 1];
    maActiveCollisions.Erase(maActiveCollisions.GetCount() - 1);
    if (ManagerMessaging::ShouldPost(true)) {
        gpAPILogic->PostMessage(Enemy().mhSelf, nullptr, MeleeAttack::kMsgCollisionOff, &entry, sizeof(entry),
                                ENGINE_STATE_CURRENT_PHASE);
        return;
    }
    SwitchOffNow(entry);
}

void Teleport::SwitchOffNow(const ActiveCollision& entry) const
{
    // A separate object is taken out of the simulation as a whole. The enemy's own body has to
    // stay in it, so there only the primitive's flags are removed.
    if (entry.mhObject != Enemy().mhSelf)
        gpAPIPhysic->SetBodyActivationState(entry.mhObject, nullptr, PSBody::kStateOutside);
    gpAPIPhysic->ColPrimCollisionFlagsObjRemove(entry.mhObject, nullptr, entry.muiPrimitive, kObjFlagsOff);
    gpAPIPhysic->ColPrimFlagsRemove(entry.mhObject, nullptr, entry.muiPrimitive, kPrimFlagsOff);
}

void Teleport::ApplySwitchOn(const ActiveCollision& entry) const
{
    if (entry.mhObject != Enemy().mhSelf)
        gpAPIPhysic->SetBodyActivationState(entry.mhObject, nullptr, PSBody::kStateActive);
    gpAPIPhysic->ColPrimFlagsAdd(entry.mhObject, nullptr, entry.muiPrimitive, kPrimFlagsHitting);
    // Chosen when the message is handled, so the target at that moment decides which objects the
    // primitive can touch.
    const uint32_t flags = Target() == PlayerData::smPlayerInfo.mhHero ? kObjFlagsHero : kObjFlagsOther;
    gpAPIPhysic->ColPrimCollisionFlagsObjAdd(entry.mhObject, nullptr, entry.muiPrimitive, flags);
    gpAPIPhysic->ColPrimNoCRFlagsObjAdd(entry.mhObject, nullptr, entry.muiPrimitive, flags);
}

void Teleport::DisableAttackCollision()
{
    if (maActiveCollisions.IsEmpty())
        return;
    if (ManagerMessaging::ShouldPost(true)) {
        gpAPILogic->PostMessage(Enemy().mhSelf, nullptr, MeleeAttack::kMsgDisableCollisions, nullptr, 0,
                                ENGINE_STATE_CURRENT_PHASE);
        return;
    }
    // SwitchOffNow changes the physics but not the list, which keeps this loop valid; the list is
    // emptied afterwards in one go.
    for (const ActiveCollision& entry : maActiveCollisions)
        SwitchOffNow(entry);
    maActiveCollisions.Clear();
}

bool Teleport::HandleCollision(const PhysicPrimCollision_MsgData& collision)
{
    BaseEnemy& enemy = Enemy();
    const ActiveCollision own{enemy.mhSelf, collision.receiverPrimitive};
    const bool listed = FindCollision(own) >= 0;
    // A contact matters while the hit window is open or when its primitive was switched on by an
    // event. Others are reported as handled and do nothing.
    if (mbHitActive == 0 && !listed)
        return true;
    const GameObjHandle object = collision.otherObject;
    // The contact can be reported again while the bodies still touch; the object hit last is
    // skipped so that one reappearance does not hurt it in each of those steps.
    if (object == mhHitList)
        return true;
    // A listed primitive is used up by its first contact, even if the state test below then gives
    // no damage.
    if (listed)
        SwitchOff(own);
    // Damage belongs to the reappearance alone; contacts made while vanishing, hidden or forced
    // out end here.
    if (!IsPending(kStateTeleportOut))
        return true;
    if ((GLAPIGameObj::GetGroupMask(object, nullptr) & HitData::kGroupCanBeHit) == 0)
        return false;
    HitDamageData damage;
    if (mpHitBlock != nullptr)
        damage.FillFrom(static_cast<const ParamDescBlocks::HitDamageArgs&>(*mpHitBlock));
    HitData hit;
    damage.CopyTo(hit);
    hit.setting3 = false;
    hit.code = 0;
    hit.flags = kHitFlags | (damage.setting3 ? kHitFlagMove : 0u);
    hit.attacker = enemy.mhSelf;
    hit.source = kNoGameObjHandle;
    hit.origin = BXVector3(collision.pointOnOther);
    BXVector3 position;
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
    // Points from the enemy to the object it hit and keeps its full length.
    hit.direction = position - enemy.mAIBank.mvPosition;
    mhHitList = object;
    HitData::PostHit(object, hit);
    return true;
}

// --- Animation and messages ------------------------------------------------------------------

bool Teleport::HandleAnimEnd(AnimCueEnd_MsgData* end)
{
    // The test for an empty handle matters because a cue that was not found is stored as the same
    // value; without it such an end would match one of the comparisons below.
    if (end == nullptr || end->muiCue == kNoResourceHandle)
        return false;
    const ResourceHandle ended = end->muiCue;
    if (ended == mhTeleportInAnim) {
        gpAPIPhysic->SetLinearVelocity(Enemy().mhSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
        SetNextState(kStateTeleportHidden, 0);
        return true;
    }
    if (ended == mhTeleportOutAnim) {
        FireList(EnemySecondActionLists::kReappearedActions);
        EndTeleport();
        return true;
    }
    // Ends the teleport like the normal reappearance, but without firing the reappeared actions.
    if (ended == mhForcedOutAnim) {
        EndTeleport();
        return true;
    }
    return false;
}

bool Teleport::HandleAnimEvent(AnimEvent_MsgData* event)
{
    if (event == nullptr)
        return false;
    BaseEnemy& enemy = Enemy();
    ActiveCollision entry{kNoGameObjHandle, kNoPrimitive};
    switch (event->muiId) {
    // Opens the hit window together with the invulnerability; the vulnerable event closes both and
    // also drops the other protection StartProtection may have chosen.
    case kEventInvulnerable:
        enemy.SetInvulnerable(true, true);
        mbHitActive = 1;
        return true;
    case kEventVulnerable:
        enemy.SetInvulnerable(false, true);
        enemy.SetForceDontSync(false);
        enemy.mbSyncHold = 1;
        mbHitActive = 0;
        return true;
    case kEventRemovePhysic:
        RemovePhysic();
        return true;
    case kEventCollisionOn:
        // The event counts as handled even when its record names no usable object; the primitive
        // is then simply left as it was.
        if (ReadCollisionArgs(*event, entry))
            SwitchOn(entry);
        return true;
    case kEventCollisionOff:
        if (ReadCollisionArgs(*event, entry))
            SwitchOff(entry);
        return true;
    default:
        return false;
    }
}

uint32_t Teleport::HandleMessage(uint32_t id, void* data)
{
    return AttackModule::HandleMessage(id, data);
}

bool Teleport::ModulesAllowToken() const
{
    BaseEnemy& enemy = Enemy();
    const BaseObject* attack = enemy.mCombat.GetNextModule(EnemyCombatModule::kLayerAttack);
    const BaseObject* behavior = enemy.GetNextModule(BaseEnemy::kLayerBehavior);
    // A token is taken only if no other module is next in line on either layer. Null means that
    // nothing is waiting there, and this teleport or the combat module that runs it does not count
    // as a rival.
    return (attack == nullptr || attack == this) && (behavior == nullptr || behavior == &enemy.mCombat);
}

uint32_t Teleport::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case PhysicPrimCollision_MsgData::kMsgId:
        // At rest the teleport takes no part in contacts. This looks at the current state, unlike
        // the IsPending tests, so a state that is requested but not yet entered does not count.
        if (GetCurrentState(0) == kStateRest || data == nullptr)
            return 0;
        return HandleCollision(*static_cast<const PhysicPrimCollision_MsgData*>(data)) ? 1 : 0;
    case TokenManager::kMsgOfferMeleeToken:
        if (data == nullptr || !ModulesAllowToken())
            return kResultPass;
        *static_cast<uint8_t*>(data) = 1;
        return 1;
    case TokenManager::kMsgOfferRangeToken:
        // The range offer is answered with 1 in either case; the byte says whether the token is
        // accepted, and it is set only while the enemy waits for one.
        if (data != nullptr && ModulesAllowToken() && IsPending(kStateWaitForToken))
            *static_cast<uint8_t*>(data) = 1;
        return 1;
    case kMsgStop:
        // A stop during the vanish or the hidden phase must not leave the enemy gone, so it is
        // brought back with the forced cue. In the other states the teleport runs on unchanged.
        if (IsPending(kStateTeleportIn) || IsPending(kStateTeleportHidden))
            SetNextState(kStateTeleportForcedOut, 0);
        return kResultPass;
    // The second half of SwitchOn, which has already listed the entry; only the physics is left to
    // change.
    case MeleeAttack::kMsgCollisionOn:
        if (data != nullptr)
            ApplySwitchOn(*static_cast<const ActiveCollision*>(data));
        return 1;
    case kMsgMoveSecondWarning:
    case kMsgMoveFirstWarning:
        if (data != nullptr) {
            // The receiving end of Warn when it does not spawn: the message id alone tells which
            // of the two emitters is moved.
            const GameObjHandle emitter = id == kMsgMoveSecondWarning ? mhSecondWarningFX : mhFirstWarningFX;
            const BXVector3 position = *static_cast<const BXVector3*>(data);
            GLAPIGameObj::SetPos(emitter, nullptr, nullptr, nullptr, &position);
        }
        return AttackModule::HandleMessageWhenActive(id, data);
    default:
        return AttackModule::HandleMessageWhenActive(id, data);
    }
}
