// The second destroyer's phase 3: standing in its fixed place it keeps
// sentinels in the air, strikes with its tentacles, is stunned by a sentinel
// launched into it so that the hero can carry its cores away, ends each
// cycle with the launcher, the magnetic attack, the darkened lights and the
// helipad sweep, and grabs the hero into a button mash.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILight.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitDamageData.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/BaseNPC/Misc/BossUtil.h"
#include "Gamelogic/BaseNPC/NPC/Boss/Destroyer02/Destroyer02Mid.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/BaseVantor/PC/Vantor_StagedEvent.h"
#include "Gamelogic/Common/Helper/PositionHelperArgs.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Two to the power of 15, the number of values a 15-bit draw can take.
constexpr float kfDrawCount = 32768.0f;
// Radius of 15 squared, so that TentacleStrike can reject a miss without a square root.
constexpr float kfStrikeRadiusSq = 225.0f;
// Range of 55 squared, compared with the squared distance between the hero and the reference bone.
constexpr float kfTentacleAttackRangeSq = 3025.0f;
constexpr uint32_t kMashWonLayer = 1;

BXVector3 PositionOf(GameObjHandle object)
{
    BUVector3 position(0.0f, 0.0f, 0.0f);
    gpAPIGameObj->GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
    return position;
}

BXVector3 HeroPosition()
{
    return PositionOf(PlayerData::smPlayerInfo.mhHero);
}

// Hands over the up and at axes alone; the frame's right axis is not passed on.
void PlaceAt(GameObjHandle object, const BXMatrix3& frame, const BXVector3& position)
{
    const BUVector3 up = frame.GetUp();
    const BUVector3 at = frame.GetAt();
    const BUVector3 where = position;
    gpAPIGameObj->SetPos(object, nullptr, &up, &at, &where);
}

void PlaceAtIdentity(GameObjHandle object)
{
    BXMatrix3 identity;
    identity.SetIdentity();
    PlaceAt(object, identity, BXVector3());
}

// A 15-bit draw of the shared generator scaled into [min, max).
float Draw(float min, float max)
{
    // A draw of 16384 between 2 and 4 gives 3. The largest draw, 32767, stays one step short of
    // max, apart from float rounding.
    return min + static_cast<float>(MathUtil::smRandGen.Rand()) * (max - min) / kfDrawCount;
}

// Copies the bytes because reading a float through an integer pointer is undefined behaviour.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

} // namespace

// --- States ----------------------------------------------------------------------------------

void Destroyer02Mid::RegisterPhase3States()
{
    constexpr uint32_t kNoParent = BaseObjectStateEntry::kNoParent;
    // Fills the slots that phase 3 leaves empty and gives each state no parent. The post-update is
    // optional, so just the states that need a late step pass one.
    auto state = [this](uint32_t index, StepFn update, TransitionFn enter, TransitionFn exit, StepFn post = nullptr) {
        SetStateFn(index, update, enter, exit, nullptr, nullptr, post, kNoParent);
    };
    using D = Destroyer02Mid;
    state(STATE_PHASE3, static_cast<StepFn>(&D::UpdatePhase3), static_cast<TransitionFn>(&D::EnterPhase3),
          static_cast<TransitionFn>(&D::ExitPhase3));
    state(STATE_P3_SPAWN_SENTINELS, static_cast<StepFn>(&D::UpdateP3SpawnSentinels),
          static_cast<TransitionFn>(&D::EnterP3SpawnSentinels), nullptr);
    state(STATE_P3_SENTINELS, static_cast<StepFn>(&D::UpdateP3Sentinels),
          static_cast<TransitionFn>(&D::EnterP3Sentinels), static_cast<TransitionFn>(&D::ExitP3Sentinels),
          static_cast<StepFn>(&D::PostUpdateP3Sentinels));
    state(STATE_P3_STUNNED, static_cast<StepFn>(&D::UpdateP3Stunned), static_cast<TransitionFn>(&D::EnterP3Stunned),
          static_cast<TransitionFn>(&D::ExitP3Stunned));
    state(STATE_P3_MASH, static_cast<StepFn>(&D::UpdateP3Mash), static_cast<TransitionFn>(&D::EnterP3Mash),
          static_cast<TransitionFn>(&D::ExitP3Mash));
    state(STATE_P3_DODGE_WARNING, static_cast<StepFn>(&D::UpdateP3DodgeWarning),
          static_cast<TransitionFn>(&D::EnterP3DodgeWarning), static_cast<TransitionFn>(&D::ExitP3DodgeWarning));
    state(STATE_P3_SAVE_SCIENTIST, static_cast<StepFn>(&D::UpdateP3SaveScientist),
          static_cast<TransitionFn>(&D::EnterP3SaveScientist), static_cast<TransitionFn>(&D::ExitP3SaveScientist));
    state(STATE_P3_LAUNCHER, static_cast<StepFn>(&D::UpdateP3Launcher), static_cast<TransitionFn>(&D::EnterP3Launcher),
          static_cast<TransitionFn>(&D::ExitP3Launcher), static_cast<StepFn>(&D::PostUpdateP3Launcher));
    state(STATE_P3_FINALE, nullptr, static_cast<TransitionFn>(&D::EnterP3Finale), nullptr);
    state(STATE_LIGHTS_FADE_OUT, static_cast<StepFn>(&D::UpdateLightsFadeOut),
          static_cast<TransitionFn>(&D::EnterLightsFade), nullptr);
    state(STATE_LIGHTS_FADE_IN, static_cast<StepFn>(&D::UpdateLightsFadeIn),
          static_cast<TransitionFn>(&D::EnterLightsFade), nullptr);
}

// --- Set-up ----------------------------------------------------------------------------------

BXMatrix4 Destroyer02Mid::BossFrame(GameObjHandle object)
{
    BUVector3 right(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f), position(0.0f, 0.0f, 0.0f);
    gpAPIGameObj->GetPos(object, nullptr, &right, &up, &at, &position);
    return BXMatrix4::FromRows(right, up, at, position);
}

BXMatrix4 Destroyer02Mid::ObjectFrame(GameObjHandle object) const
{
    return BossFrame(object);
}

// Starts from an identity frame and a default position, which stay in force if the argument, the
// param block or its transform is missing. EnterPhase3 and PlayObjAnimPairs rely on the result, so
// it has to run before them.
void Destroyer02Mid::LoadPlacement()
{
    mPlacementFrame.SetIdentity();
    mPlacementPosition = BXVector3();
    const uint32_t name = ArgU32(kArgPlacement, kNoName);
    if (name == kNoName)
        return;
    const ResourceHandle block = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, name);
    if (block == kNoResourceHandle)
        return;
    BUMatrix3 frame;
    BUVector3 position(0.0f, 0.0f, 0.0f);
    if (!gpAPIResource->GetParamBlockTransform(block, frame, position))
        return;
    static_cast<BUMatrix3&>(mPlacementFrame) = frame;
    mPlacementPosition = position;
}

// --- Phase 3 ---------------------------------------------------------------------------------

void Destroyer02Mid::EnterPhase3(uint32_t)
{
    // Entered again after the last core: the fight runs with its three
    // cores back in their sockets, as on a first entry.
    if (mBank.muiProgressStage < kStagePhase3) {
        // Runs while the recorded stage is still below phase 3. The write raises the stage, so a
        // later entry skips both lines.
        WritePersistentStage(kStagePhase3);
        FireActions(kArgPhase3FirstActions);
    }
    SetGhostPhase(GHOSTS_PHASE3, true);
    ActivateObject(mhPhase3Object, true);
    PlaceAt(kSelf, mPlacementFrame, mPlacementPosition);
    ResetHierarchy(kSelf);
    for (uint32_t i = 0; i < muiTentacleCount; ++i) {
        ActivateObject(mahTentacles[i], true);
        ResetHierarchy(mahTentacles[i]);
    }
    mBank.ClearFlags(Bank::kFlagPhaseStarted);
    mBank.muiCoresRemaining = kMaxCores;

    // Registration comes before entering combat, and ExitPhase3 undoes the two in reverse: it
    // leaves combat first and unregisters afterwards.
    GameObjHandle self = mhSelf;
    gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr, CombatTableManager::kMsgRegister, &self,
                            sizeof(self), ENGINE_STATE_CURRENT_PHASE);
    WebshotTargetModule::RegisterTarget(mhSelf);
    gpAPILogic->SendMessage(mhSelf, nullptr, BaseEnemy::kMsgStartAttackingHero, nullptr);
    gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr, CombatTableManager::kMsgEnterCombat,
                            &self, sizeof(self), ENGINE_STATE_CURRENT_PHASE);
    gpAPIGameObj->AddGroupMask(kSelf, nullptr, HitData::kGroupCanBeHit);

    // Each core is taken off whatever carries it, set to the identity frame and then hung on its
    // socket bone. Detaching comes first because a core may still hang on another parent from an
    // earlier run.
    for (uint32_t i = 0; i < muiCoreCount; ++i) {
        Core& core = maCores[i];
        SetHalo(core.mhObject, true);
        gpAPIGameObj->LeaveParent(core.mhObject, nullptr);
        PlaceAtIdentity(core.mhObject);
        gpAPI3dObj->AddChild(core.mhSocketParent, nullptr, core.mhObject, nullptr, core.muiSocketBone);
        ActivateObject(core.mhObject, true);
    }

    muiFlags &= ~kFlagMash;
    // MagneticAttack compares this count with its limits on launcher plays, so a new run of the
    // phase has to start from zero.
    muiMagneticAttacks = 0;
    mCamera.SetObjLookAt(mhSelf, muiCameraLookAtBone);
    mCamera.ForceLookAtObj(false, kfForceLookAtOff);
    mCamera.StartPhase3(ArgU32(kArgPhase3Camera, kNoName));
    // The hero keeps a pointer-free copy of the live helper.
    mPlayPosition.Init(mhSelf, muiReferenceBone, nullptr, Enums::POSITIONOFFSET_BONE, nullptr);
    gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, VantorCombat::kMsgSetPlayPosition,
                            &mPlayPosition);

    PlayAnimSet(kArgIdleSet, kPlayLooped, kTransitionBlend, kfBlendDefault);
    SetSubState(STATE_P3_SENTINELS);
    // The clock also guards against an early stun: SentinelStun refuses until kfStunRefusal has
    // passed since this point.
    mfPhase3Clock = 0.0f;
    // Equal elapsed and duration mean that no pull is running, so UpdatePhase3 posts no pull steps
    // until PullCore sets a duration.
    mfCorePullDuration = 0.0f;
    mfCorePullElapsed = 0.0f;
    FireActions(kArgPhase3EnterActions);
}

void Destroyer02Mid::UpdatePhase3(float dt)
{
    mfPhase3Clock += dt;
    for (uint32_t i = 0; i < muiSentinelCount; ++i) {
        Sentinel& sentinel = maSentinels[i];
        // A flying sentinel that has dropped below the lowest height is marked here, not removed.
        // Removal waits for EnterP3SpawnSentinels, so the list does not change while it is being
        // walked.
        if (sentinel.muiState == Sentinel::FLYING && PositionOf(sentinel.mhObject).y < kfSentinelLowest)
            sentinel.muiState = Sentinel::FINISHED;
    }
    gpAPILogic->PostMessage(mhSelf, nullptr, kMsgIgnored1C31, &dt, sizeof(dt), ENGINE_STATE_CURRENT_PHASE);
    // Time advances before the step is posted, so the last step reaches or passes the full
    // duration and CorePullStep clamps it to the end. With a duration of 0.5 and updates of 0.2,
    // the elapsed times are 0.2, 0.4 and 0.6, and the blend is 0.4, 0.8 and 1.
    if (mfCorePullElapsed < mfCorePullDuration) {
        mfCorePullElapsed += dt;
        gpAPILogic->PostMessage(mhSelf, nullptr, kMsgCorePullStep, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_2);
    }
}

// Takes back what EnterPhase3 set up: the sentinel and sub-state layers, combat registration, web
// target, play position, cores and camera. Anything new that is registered on entry needs its
// counterpart here.
void Destroyer02Mid::ExitPhase3(uint32_t)
{
    SetNextState(kNoState, LAYER_SENTINELS);
    SetSubState(kNoState);
    FireActions(kArgPhase3ExitActions);
    ActivateObject(mhPhase3Object, false);
    gpAPILogic->SendMessage(mhSelf, nullptr, BaseEnemy::kMsgStopAttackingHero, nullptr);
    GameObjHandle self = mhSelf;
    gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr, CombatTableManager::kMsgLeaveCombat,
                            &self, sizeof(self), ENGINE_STATE_CURRENT_PHASE);
    WebshotTargetModule::UnregisterTarget(mhSelf);
    // The deactivation message is skipped while the game logic is in its destructor and when the
    // boss is already inactive.
    if (!gpAPILogic->IsInDestructor() && gpAPIGameObj->IsActive(kSelf, nullptr))
        gpAPILogic->SendMessage(mhSelf, nullptr, CombatTableManager::kMsgDeactivateEnemy, nullptr);
    ManagerMessaging::SendOrPost(CombatTableManager::smhCombatTableManager, CombatTableManager::kMsgUnregister, &self,
                                 sizeof(self), false);
    PostToHero(VantorCombat::kMsgResetPlayPosition, nullptr, 0);
    for (uint32_t i = 0; i < muiCoreCount; ++i)
        ActivateObject(maCores[i].mhObject, false);
    ClearSentinels();
    mCamera.EndPhase3();
}

// --- Sentinels -------------------------------------------------------------------------------

void Destroyer02Mid::SpawnSentinel()
{
    // Anyone may ask; the list holds no more than it has room for.
    if (muiSentinelCount >= kMaxSentinels)
        return;
    // The list is touched only after the copy has succeeded, so a failed copy leaves no empty
    // entry behind.
    const GameObjHandle copy = gpAPIGameObj->Copy(mhSentinelTemplate, nullptr, nullptr, 0);
    if (copy == kNoGameObjHandle)
        return;
    // Shifts the spawn point sideways along the first row of spawn frame A, by up to
    // kfSentinelSpread either way, so that sentinels do not all rise from one spot.
    const float r = Draw(-kfSentinelSpread, kfSentinelSpread);
    const BXVector3 position = mSpawnA.GetTranslation() + BXVector3(mSpawnA.GetRow(0)) * r;
    BXMatrix3 frame;
    mSpawnA.GetRotation(frame);
    PlaceAt(copy, frame, position);
    ActivateObject(copy, true);
    SentinelAnim_MsgData anim{ArgAnimation(kArgSpawnAnim), 1};
    gpAPILogic->SendMessage(copy, nullptr, kMsgSentinelForcedAnim, &anim);
    // The largest float serves as mass while the spawn code moves the sentinel by hand.
    // MoveSpawningSentinel sets the normal mass once it flies.
    gpAPIPhysic->SetMass(copy, nullptr, FLT_MAX);
    Sentinel& sentinel = maSentinels[muiSentinelCount++];
    // The slot may still hold the data of a removed sentinel, so it is reset first. A clock of
    // exactly 0 has a meaning of its own: it marks the rising stage in MoveSpawningSentinel.
    sentinel = Sentinel{};
    sentinel.mhObject = copy;
    sentinel.mPullPosition = position;
    sentinel.mfClock = 0.0f;
    sentinel.muiState = Sentinel::SPAWNING;
}

// Finished sentinels do not count, so a list that holds nothing else lets RestartSpawningWhenIdle
// begin a new wave.
bool Destroyer02Mid::AnySentinelSpawningOrFlying() const
{
    for (uint32_t i = 0; i < muiSentinelCount; ++i) {
        if (maSentinels[i].muiState == Sentinel::SPAWNING || maSentinels[i].muiState == Sentinel::FLYING)
            return true;
    }
    return false;
}

// Fills the gap with the last entry, so the order changes and references to entries go stale.
// Removing index 1 of 4 moves entry 3 to index 1 and leaves 3. A sentinel that is already killed
// gets no message but still leaves the list.
void Destroyer02Mid::RemoveSentinelAt(uint32_t i)
{
    BU_ASSERT(i < muiSentinelCount, "sentinel index past the list");
    const GameObjHandle sentinel = maSentinels[i].mhObject;
    if (sentinel != kNoGameObjHandle && !gpAPIGameObj->IsKilled(sentinel, nullptr))
        gpAPILogic->SendMessage(sentinel, nullptr, kMsgRemoveSentinel, nullptr);
    maSentinels[i] = maSentinels[--muiSentinelCount];
}

void Destroyer02Mid::EnterP3SpawnSentinels(uint32_t)
{
    // The first update spawns at once.
    mfP3Timer = ArgF32(kArgSentinelInterval);
    // Walks from the end because RemoveSentinelAt moves the last entry into the gap. Going
    // backwards, that entry has already been looked at; going forwards, it would be skipped.
    for (uint32_t i = muiSentinelCount; i-- > 0;) {
        if (maSentinels[i].muiState == Sentinel::FINISHED)
            RemoveSentinelAt(i);
    }
    // A list that is still full after the clean-up stops the layer at once. A missing maximum
    // reads as 0, which also means that no spawning takes place.
    if (muiSentinelCount >= std::min(ArgU32(kArgSentinelMax, 0), kMaxSentinels))
        SetNextState(kNoState, LAYER_SENTINELS);
}

// The clock selects the stage. At 0 the sentinel rises, between 0 and 1 it turns from frame A to
// frame B on the spot, and from 1 on it moves along B's at axis. Once the clock passes
// kfSentinelFlyClock it is handed over to its own behaviour.
void Destroyer02Mid::MoveSpawningSentinel(Sentinel& sentinel, float dt)
{
    BXVector3 position = PositionOf(sentinel.mhObject);
    BXMatrix3 frameA, frameB;
    mSpawnA.GetRotation(frameA);
    mSpawnB.GetRotation(frameB);
    if (sentinel.mfClock == 0.0f) {
        // Rising out of the spawn point until it passes point B's height.
        position.y += kfSentinelSpeed * dt;
        // The overshoot above B is turned into time, so the turn starts with the part of the
        // update already used. An excess of 0.5 at a speed of 10 starts the clock at 0.05. Landing
        // exactly on B's height leaves the clock at 0, and the rise goes on for one more update.
        const float excess = position.y - mSpawnB.GetTranslation().y;
        if (excess > 0.0f)
            sentinel.mfClock = excess / kfSentinelSpeed;
        gpAPIGameObj->SetPos(sentinel.mhObject, nullptr, nullptr, nullptr, &position);
        return;
    }
    sentinel.mfClock += dt;
    if (sentinel.mfClock < 1.0f) {
        BXMatrix3 turned;
        turned.Slerp(frameA, frameB, std::min(sentinel.mfClock, 1.0f));
        PlaceAt(sentinel.mhObject, turned, position);
    } else {
        position += frameB.GetAt() * (kfSentinelSpeed * dt);
        gpAPIGameObj->SetPos(sentinel.mhObject, nullptr, nullptr, nullptr, &position);
    }
    if (sentinel.mfClock <= kfSentinelFlyClock)
        return;
    // Once it is FLYING, UpdateP3SpawnSentinels no longer moves this sentinel, so everything held
    // back during the spawn is released together: normal mass, the end of the forced animation and
    // activation as an enemy copy.
    sentinel.muiState = Sentinel::FLYING;
    gpAPIPhysic->SetMass(sentinel.mhObject, nullptr, kfSentinelMass);
    gpAPILogic->SendMessage(sentinel.mhObject, nullptr, kMsgSentinelEndForcedAnim, nullptr);
    BaseEnemy::ActivateEnemyCopyInfo activate{mhSelf, kNoGameObjHandle, 0, 1, {FLT_MAX, FLT_MAX, FLT_MAX}};
    gpAPILogic->PostMessage(sentinel.mhObject, nullptr, kMsgActivateEnemyCopy, &activate, sizeof(activate),
                            ENGINE_STATE_CURRENT_PHASE);
}

void Destroyer02Mid::UpdateP3SpawnSentinels(float dt)
{
    const float interval = ArgF32(kArgSentinelInterval);
    mfP3Timer += dt;
    bool spawning = false;
    for (uint32_t i = 0; i < muiSentinelCount; ++i) {
        if (maSentinels[i].muiState != Sentinel::SPAWNING)
            continue;
        MoveSpawningSentinel(maSentinels[i], dt);
        // Read again after the move, because the move may just have turned the sentinel to FLYING,
        // and it then no longer needs this layer.
        spawning = spawning || maSentinels[i].muiState == Sentinel::SPAWNING;
    }
    if (mfP3Timer < interval)
        return;
    // Subtracting keeps the surplus, so the spawn rhythm does not drift: a timer of 2.1 with an
    // interval of 2 goes on from 0.1.
    mfP3Timer -= interval;
    if (muiSentinelCount < std::min(ArgU32(kArgSentinelMax, 0), kMaxSentinels)) {
        gpAPILogic->PostMessage(mhSelf, nullptr, kMsgSpawnSentinel, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        return;
    }
    // The layer may stop only when no sentinel is still spawning, since this update is what moves
    // them. A stop any earlier would leave one hanging halfway.
    if (!spawning)
        SetNextState(kNoState, LAYER_SENTINELS);
}

// Returns true only if the stun takes hold. It needs phase 3, the STATE_P3_SENTINELS sub-state and
// enough time since the phase began or the last stun, because the clock restarts with each
// accepted stun.
bool Destroyer02Mid::SentinelStun(GameObjHandle sentinel)
{
    if (Phase() != STATE_PHASE3 || mfPhase3Clock < kfStunRefusal || SubState() != STATE_P3_SENTINELS)
        return false;
    mfPhase3Clock = 0.0f;
    PlayAnimSet(kArgStunSet, kPlayDefault, kTransitionBlend, kfBlendDefault);
    SetSubState(STATE_P3_STUNNED);
    FireActions(kArgStunFirstActions, sentinel);
    FireActions(kArgStunActions, sentinel);
    return true;
}

// Writes the positions that PostUpdateP3Launcher has worked out and leaves each sentinel's
// orientation alone.
void Destroyer02Mid::PlaceSentinels()
{
    for (uint32_t i = 0; i < muiSentinelCount; ++i)
        gpAPIGameObj->SetPos(maSentinels[i].mhObject, nullptr, nullptr, nullptr, &maSentinels[i].mPullPosition);
}

// --- Sub-states ------------------------------------------------------------------------------

void Destroyer02Mid::EnterP3Sentinels(uint32_t)
{
    // Entering this state restarts spawning and the cycle timer. The tentacle timer is not reset
    // here, so waiting time gathered earlier still counts towards the next attack.
    SetNextState(STATE_P3_SPAWN_SENTINELS, LAYER_SENTINELS);
    SetGhostPhase(GHOSTS_IDLE);
    FireActions(kArgSentinelsEnterActions);
    mfCycleTimer = 0.0f;
    muiFlags &= ~kFlagTentacleAttack;
    muiFlags |= kFlagArmed;
}

void Destroyer02Mid::UpdateP3Sentinels(float dt)
{
    mfCycleTimer += dt;
    mfTentacleTimer += dt;
    const bool near = (HeroPosition() - ReferenceBonePos()).SquaredLength() < kfTentacleAttackRangeSq;
    // An attack comes after the full time at any distance, or as soon as kfTentacleAttackTimeNear
    // has passed with the hero within 55 of the reference bone.
    if (mfTentacleTimer >= kfTentacleAttackTime || (near && mfTentacleTimer >= kfTentacleAttackTimeNear)) {
        mfTentacleTimer = 0.0f;
        // Clearing kFlagTentacleHit gives the new attack its one hit; TentacleStrike sets the flag
        // again. kFlagArmed goes off when the attack starts.
        muiFlags &= ~(kFlagArmed | kFlagTentacleHit);
        muiFlags |= kFlagTentacleAttack;
        FireActions(kArgTentacleAttackActions);
        PlayAnimSet(kArgTentacleAttackSet, kPlayDefault, kTransitionBlend, kfBlendDefault);
    }
    // Ends the cycle. This path starts the magnetic attack directly, whereas the way in from a
    // stun starts it when the recovery animation ends, in HandleAnimEndPhase3. The return keeps a
    // new spawn wave from starting alongside it.
    if (mfCycleTimer > ArgF32(kArgCycleLength)) {
        mfCycleTimer = 0.0f;
        SetSubState(STATE_P3_LAUNCHER);
        MagneticAttack();
        return;
    }
    RestartSpawningWhenIdle();
}

// Starts a new wave only after every sentinel of the last one has finished. Both the sentinel
// state and the scientist state call it on each update, so it has to be harmless when repeated.
void Destroyer02Mid::RestartSpawningWhenIdle()
{
    if (AnySentinelSpawningOrFlying())
        return;
    // Already (re)starting: entering again would spawn at once again.
    if (GetCurrentState(LAYER_SENTINELS) == STATE_P3_SPAWN_SENTINELS ||
        GetNextState(LAYER_SENTINELS) == STATE_P3_SPAWN_SENTINELS)
        return;
    SetNextState(STATE_P3_SPAWN_SENTINELS, LAYER_SENTINELS);
}

void Destroyer02Mid::PostUpdateP3Sentinels(float) {}

void Destroyer02Mid::ExitP3Sentinels(uint32_t)
{
    FireActions(kArgSentinelsExitActions);
}

void Destroyer02Mid::EnterP3Stunned(uint32_t)
{
    mfP3Timer = 0.0f;
    // The attachment is set to identity before it is hung on the reference bone, in the same order
    // as the cores in EnterPhase3.
    PlaceAtIdentity(mhAttachment);
    gpAPI3dObj->AddChild(kSelf, nullptr, mhAttachment, nullptr, muiReferenceBone);
    mCamera.ForceLookAtObj(true, kfForceLookAtOn);
    SetNextState(kNoState, LAYER_SENTINELS);
    if (mBank.muiCoresRemaining > 0)
        SetGhostPhase(GHOSTS_PHASE3, true);
}

void Destroyer02Mid::UpdateP3Stunned(float dt)
{
    mfP3Timer += dt;
    // With no core left there is nothing more to carry away, so the fixed kfLastStun replaces the
    // level's stun duration and the fight goes to the launcher instead of back to the sentinels.
    if (mBank.muiCoresRemaining == 0) {
        if (mfP3Timer >= kfLastStun)
            SetSubState(STATE_P3_LAUNCHER);
        return;
    }
    if (mfP3Timer >= ArgF32(kArgStunDuration))
        SetSubState(STATE_P3_SENTINELS);
}

void Destroyer02Mid::ExitP3Stunned(uint32_t next)
{
    SetGhostPhase(GHOSTS_IDLE);
    mCamera.ForceLookAtObj(false, kfForceLookAtOff);
    FireActions(kArgStunEndActions);
    // The recovery plays only on the way to these two states, and its end then starts the idle or
    // the magnetic attack. On the way to STATE_P3_SAVE_SCIENTIST it is left out, because
    // ExitP3SaveScientist plays it later.
    if (next == STATE_P3_SENTINELS || next == STATE_P3_LAUNCHER)
        PlayAnimSet(kArgStunRecoverySet, kPlayDefault, kTransitionBlend, kfBlendDefault);
}

// Takes the launcher, the magnetic objects and the lights through one attack. The end of the
// body's magnetic animation leads on to StartSweep, so that animation has to play for the cycle to
// continue.
void Destroyer02Mid::MagneticAttack()
{
    static constexpr uint32_t kPlaysByCores[] = {kLauncherPlaysNoCore, kLauncherPlaysOneCore, kLauncherPlaysTwoCores};
    static constexpr size_t kAnimByCores[] = {kArgLauncherAnimNoCore, kArgLauncherAnimOneCore,
                                              kArgLauncherAnimTwoCores};
    const uint32_t remaining = mBank.muiCoresRemaining;
    // The first test keeps the index inside the tables, which have entries for 0, 1 and 2
    // remaining cores. The counter is not reset when a core goes, so each limit is compared with
    // all launcher plays since EnterPhase3.
    if (remaining < kMaxCores && muiMagneticAttacks < kPlaysByCores[remaining]) {
        ++muiMagneticAttacks;
        AnimTreeHelper launcher(AnimTreeHelper::kOwnTree, mhLauncher);
        PlayOnTree(launcher, kObjectsLayer, ArgU32(kAnimByCores[remaining], kNoName), kPlayOnce, kTransitionNone, 0.0f);
        if (remaining == 1)
            FireActions(kArgLauncherOneCoreActions);
        else if (remaining == 2)
            FireActions(kArgLauncherTwoCoresActions);
    }
    if (remaining == 0) {
        SetGhostPhase(GHOSTS_LAST_LAUNCHER, true);
        PostSelfByte(kMsgLauncherHalo, 1, ENGINE_STATE_CURRENT_PHASE);
        FireActions(kArgFinalMagneticActions);
    }
    FireActions(kArgMagneticActions);
    SetMagneticObjects(true);
    PlayObjAnimPairs(kArgMagneticObjects, kPlayOnce, kTransitionNone, 0.0f);
    PlayAnimSet(kArgMagneticSet, kPlayDefault, kTransitionBlend, kfSlowBlend);
    // Must follow PlayAnimSet: the duration is read from the body layer, so the lights fade over
    // the animation that has just been started.
    mfFadeDuration = mBodyTree.GetDuration(muiBodyLayer);
    SetNextState(STATE_LIGHTS_FADE_OUT, LAYER_LIGHTS);
}

void Destroyer02Mid::EnterP3Launcher(uint32_t)
{
    mfP3Timer = 0.0f;
    // The pull starts from rest, and UpdateP3Launcher speeds it up for as long as the state lasts.
    mfPullSpeed = 0.0f;
    // The pull starts where the sentinels are.
    for (uint32_t i = 0; i < muiSentinelCount; ++i)
        maSentinels[i].mPullPosition = PositionOf(maSentinels[i].mhObject);
    FireActions(kArgLauncherStartActions);
}

void Destroyer02Mid::UpdateP3Launcher(float dt)
{
    mfPullSpeed += kfLauncherPull * dt;
}

void Destroyer02Mid::PostUpdateP3Launcher(float dt)
{
    const BXVector3 target = ReferenceBonePos();
    for (uint32_t i = 0; i < muiSentinelCount; ++i) {
        // Dividing by the length makes the step depend on speed and time alone, not on distance:
        // at speed 4 and a time step of 0.05, each sentinel moves 0.2. One that sits exactly on
        // the target is skipped to avoid dividing by zero.
        BXVector3 toward = target - maSentinels[i].mPullPosition;
        const float length = toward.Length();
        if (length > 0.0f)
            maSentinels[i].mPullPosition += toward * (mfPullSpeed * dt / length);
    }
    // Placement is posted for a later engine phase, so the positions worked out here are written
    // after this step and not during it.
    gpAPILogic->PostMessage(mhSelf, nullptr, kMsgPlaceSentinels, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_2);
}

// The pulled sentinels are cleared on every way out, so STATE_P3_SENTINELS starts its next wave
// from an empty list.
void Destroyer02Mid::ExitP3Launcher(uint32_t)
{
    ClearSentinels();
    SetMagneticObjects(false);
    FireActions(kArgLauncherEndActions);
}

// Stops the three side layers, so that no spawning, dodge warning or light fade goes on during the
// finale.
void Destroyer02Mid::EnterP3Finale(uint32_t)
{
    SetNextState(kNoState, LAYER_SENTINELS);
    SetNextState(kNoState, LAYER_DODGE);
    SetNextState(kNoState, LAYER_LIGHTS);
}

// --- Tentacle strikes and the helipad sweep --------------------------------------------------

void Destroyer02Mid::PostHitToHero(size_t damage, const BXVector3& origin, const BXVector3& direction) const
{
    // A missing damage record does not cancel the hit; it is posted with the values HitData starts
    // with.
    const auto* record = static_cast<const ParamDescBlocks::HitDamageArgs*>(ArgRecord(damage, BaseArgs::kHeaderSize));
    HitData hit;
    if (record != nullptr) {
        HitDamageData settings;
        settings.FillFrom(*record);
        settings.CopyTo(hit);
    }
    // These fields are filled after the settings have been copied, so the caller's values win. The
    // flags are assigned, not added, which drops any that came from the record.
    hit.attacker = mhSelf;
    hit.origin = origin;
    hit.direction = direction;
    hit.flags = HitData::kFlagDirectionValid;
    HitData::PostHit(PlayerData::smPlayerInfo.mhHero, hit);
}

void Destroyer02Mid::TentacleStrike(uint32_t tentacle, size_t centre, size_t actions)
{
    // One hit per tentacle attack, whichever strike comes first.
    if ((muiFlags & kFlagTentacleHit) != 0)
        return;
    // Set before the distance is tested, so a strike that misses also uses up the attack's one
    // hit.
    muiFlags |= kFlagTentacleHit;
    const auto* args = static_cast<const ParamDescBlocks::PositionHelperArgs*>(
        ArgRecord(centre, sizeof(ParamDescBlocks::PositionHelperArgs)));
    const PositionHelper point = args != nullptr ? PositionHelper(args) : PositionHelper();
    const BXVector3 hero = HeroPosition();
    BXVector3 offset = hero - point.GetPos();
    const float squared = offset.SquaredLength();
    if (squared > kfStrikeRadiusSq)
        return;
    // Makes the offset a unit direction from the strike's centre to the hero. An offset of (9, 0,
    // 12) has a squared length of 225, which still counts as a hit, and becomes (0.6, 0, 0.8). At
    // zero distance the offset stays zero.
    if (squared > 0.0f)
        offset = offset * (1.0f / std::sqrt(squared));
    PostHitToHero(kArgStrikeDamage, hero, offset);
    FireActions(actions, tentacle < muiTentacleCount ? mahTentacles[tentacle] : kNoGameObjHandle);
}

uint32_t Destroyer02Mid::GetHeroHelipadLocation() const
{
    const BXMatrix4 helipad = ObjectFrame(mhHelipad);
    // The product with the helipad's first row gives the signed distance along that axis: positive
    // on one side, negative on the other.
    const float side = BXVector3(helipad.GetRow(0)) * (HeroPosition() - helipad.GetTranslation());
    // Compared on the bit patterns: signed above 10, unsigned above -10.
    if (static_cast<int32_t>(FloatBits(side)) > static_cast<int32_t>(FloatBits(kfHelipadDeadBand)))
        return HELIPAD_RIGHT;
    // Negative floats have the top bit set, so as unsigned numbers they lie above all positive
    // ones and grow with their magnitude. A side of -12 exceeds the pattern of -10 and is left,
    // while -3 and 3 both fall below it and are centre. A side of 12 was already caught by the
    // signed test.
    if (FloatBits(side) > FloatBits(-kfHelipadDeadBand))
        return HELIPAD_LEFT;
    return HELIPAD_CENTRE;
}

void Destroyer02Mid::StartSweep()
{
    struct Sweep {
        size_t mActions;
        size_t mObjects;
        size_t mSet;
    };
    static constexpr Sweep kSweeps[] = {
        {kArgSweepLeftActions, kArgSweepLeftObjects, kArgSweepLeftSet},
        {kArgSweepRightActions, kArgSweepRightObjects, kArgSweepRightSet},
        {kArgSweepCentreActions, kArgSweepCentreObjects, kArgSweepCentreSet},
    };
    // The result is kept because HelipadImpact compares it with the hero's place at the moment of
    // impact. It is also the index into kSweeps, so the rows must stay in the order of the HELIPAD
    // values.
    muiHelipadLocation = GetHeroHelipadLocation();
    const Sweep& sweep = kSweeps[muiHelipadLocation];
    FireActions(sweep.mActions);
    PlayObjAnimPairs(sweep.mObjects, kPlayDefault, kTransitionBlend, kfBlendDefault);
    PlayAnimSet(sweep.mSet, kPlayDefault, kTransitionBlend, kfBlendDefault);
}

void Destroyer02Mid::HelipadImpact()
{
    // The place is worked out again here, so a hero who has changed zones since StartSweep escapes
    // the sweep.
    if (GetHeroHelipadLocation() != muiHelipadLocation) {
        FireActions(kArgSweepMissedActions);
        return;
    }
    PostHitToHero(kArgSweepDamage, ObjectFrame(mhHelipad).GetTranslation(), BXVector3());
    FireActions(kArgSweepHitActions);
}

void Destroyer02Mid::EndSweep()
{
    FireActions(kArgSweepEndActions);
    PlayAnimSet(kArgSweepRecoverySet, kPlayDefault, kTransitionBlend, kfBlendDefault);
    // Read after the recovery set has started, so the lights come back over the length of that
    // animation.
    mfFadeDuration = mBodyTree.GetDuration(muiBodyLayer);
    SetNextState(STATE_LIGHTS_FADE_IN, LAYER_LIGHTS);
    // Leaves the launcher state, whose exit clears the sentinels and switches off the magnetic
    // objects.
    SetSubState(STATE_P3_SENTINELS);
}

// --- Lights ----------------------------------------------------------------------------------

void Destroyer02Mid::EnterLightsFade(uint32_t)
{
    mfFadeClock = 0.0f;
}

// Scales each light's base intensity, not its current one, so repeated fades do not add up.
// Halfway through, a fade-out stands at 1 - kfLightsDim / 2. Without a usable duration it jumps
// straight to the end value, and the layer stops itself once the end is reached.
void Destroyer02Mid::FadeLights(float dt, float from, float span)
{
    mfFadeClock += dt;
    const float t = mfFadeDuration > 0.0f ? std::min(mfFadeClock / mfFadeDuration, 1.0f) : 1.0f;
    for (uint32_t i = 0; i < muiLightCount; ++i)
        gpAPILight->IntensitySet(maLights[i].muiHandle, nullptr, maLights[i].mfBaseIntensity * (from + span * t));
    if (t >= 1.0f)
        SetNextState(kNoState, LAYER_LIGHTS);
}

void Destroyer02Mid::UpdateLightsFadeOut(float dt)
{
    FadeLights(dt, 1.0f, -kfLightsDim);
}

void Destroyer02Mid::UpdateLightsFadeIn(float dt)
{
    // Starts at the level where the fade-out ended, so the lights do not jump between the two.
    FadeLights(dt, 1.0f - kfLightsDim, kfLightsDim);
}

// --- Cores -----------------------------------------------------------------------------------

void Destroyer02Mid::PullCore()
{
    // The level names the carried core first; without one nothing moves.
    if (muiCarriedCore >= muiCoreCount)
        return;
    const Core& core = maCores[muiCarriedCore];
    // Zero elapsed time with a positive duration is what makes UpdatePhase3 start posting pull
    // steps.
    mfCorePullElapsed = 0.0f;
    mfCorePullDuration = kfCorePullDuration;
    FireActions(kArgCorePulledActions, core.mhObject);
    // The core is detached before its frame is read, so the blend starts from where it stands as a
    // free object.
    gpAPIGameObj->LeaveParent(core.mhObject, nullptr);
    mHeroCarryFrame = ObjectFrame(PlayerData::smPlayerInfo.mhHero);
    const BXMatrix4 start = ObjectFrame(core.mhObject);
    start.GetRotation(mCoreStartFrame);
    mCoreStartPosition = start.GetTranslation();
}

// A step posted before a delivery can arrive after it, when no core is carried any more, so the
// index is checked again. The duration test protects the division below.
void Destroyer02Mid::CorePullStep()
{
    if (muiCarriedCore >= muiCoreCount || mfCorePullDuration <= 0.0f)
        return;
    const Core& core = maCores[muiCarriedCore];
    const float t = std::min(mfCorePullElapsed / mfCorePullDuration, 1.0f);
    BXMatrix3 frame;
    frame.Slerp(mCoreStartFrame, core.mSocketFrame, t);
    // Turns and moves with the same fraction, from the frame stored by PullCore to the core's
    // socket frame, and reaches the latter exactly at 1.
    PlaceAt(core.mhObject, frame, mCoreStartPosition * (1.0f - t) + core.mSocketPosition * t);
}

void Destroyer02Mid::DeliverCore()
{
    if (muiCarriedCore >= muiCoreCount)
        return;
    Core& core = maCores[muiCarriedCore];
    SetHalo(core.mhObject, false);
    const BXMatrix4 delivered = ObjectFrame(core.mhDelivered);
    BXMatrix3 frame;
    delivered.GetRotation(frame);
    PlaceAt(core.mhObject, frame, delivered.GetTranslation());
    core.mbTaken = 1;
    // The count is tested first so that it cannot wrap round below zero.
    if (mBank.muiCoresRemaining > 0)
        --mBank.muiCoresRemaining;
    if (mBank.muiCoresRemaining == 0) {
        // The last core moves the recorded stage on.
        WritePersistentStage(kStageAllCores);
        FireActions(kArgLastCoreActions);
    }
    // Frees the slot, so PullCore and CorePullStep do nothing until the next core is named.
    muiCarriedCore = kNoIndex;
    SetSubState(STATE_P3_LAUNCHER);
}

// --- Button mash and dodge warning -----------------------------------------------------------

void Destroyer02Mid::EnterP3Mash(uint32_t)
{
    SetGhostPhase(GHOSTS_IDLE);
    mfP3Timer = 0.0f;
    // Stays off until the start animation ends and HandleAnimEndPhase3 switches to the loop;
    // UpdateP3Mash allows no counter-attack before that.
    muiFlags &= ~kFlagMashLoop;
    PlayAnimSet(kArgMashStartSet, kPlayDefault, kTransitionBlend, kfBlendDefault);
    FireActions(kArgMashEnterActions);
    mfCounterDelay = Draw(ArgF32(kArgCounterDelayMin), ArgF32(kArgCounterDelayMax));
    mfMashCounterClock = 0.0f;
    PlayOnTree(mMashTree, muiMashCueLayer, ArgU32(kArgMashCueAnim, kNoName), kPlayDefault, kTransitionBlend,
               kfBlendDefault);
    // The cue is paused because UpdateP3Mash sets its position from the mash timer; left running,
    // it would also advance by itself.
    gpAPIAnimation->AnimCuePause(mMashTree.GetObject(), nullptr, mMashTree.GetCueQuery(), true);
    FireActions(kArgMashSecondActions);
    SetNextState(kNoState, LAYER_SENTINELS);
}

void Destroyer02Mid::UpdateP3Mash(float dt)
{
    // After the time has run out, the state just waits for the end of the kArgMashWonSet
    // animation, which returns the fight to the sentinels.
    if ((muiFlags & kFlagMashWon) != 0)
        return;
    mfP3Timer += dt;
    if ((muiFlags & kFlagMash) != 0) {
        mfMashCounterClock += dt;
        const bool dodgeIdle = GetCurrentState(LAYER_DODGE) == kNoState;
        // A counter-attack needs its random delay to have passed, the mash loop to be playing and
        // no dodge warning to be running.
        if (mfMashCounterClock >= mfCounterDelay && dodgeIdle && (muiFlags & kFlagMashLoop) != 0) {
            PlayAnimSet(kArgCounterAttackSet, kPlayDefault, kTransitionBlend, kfBlendDefault);
            muiFlags |= kFlagCounterAttack;
            // Puts the next counter-attack out of reach, which limits it to one for each delay
            // drawn in EnterP3Mash.
            mfCounterDelay = FLT_MAX;
        }
    }
    const float duration = ArgF32(kArgMashDuration);
    // Shows elapsed time as a fraction of the cue: 3 seconds of 4 put it at 0.75. A duration of 0
    // counts as complete.
    const float ratio = duration > 0.0f ? std::min(std::max(mfP3Timer / duration, 0.0f), 1.0f) : 1.0f;
    mMashTree.SetTimeRatio(muiMashCueLayer, ratio);
    // Time running out ends the mash only if the hero is still in it and has not escaped the grab.
    if (mfP3Timer < duration || (muiFlags & kFlagMash) == 0 || (muiFlags & kFlagGrabEscaped) != 0)
        return;
    muiFlags |= kFlagMashWon;
    const uint32_t won = kMashWonLayer;
    gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, Vantor_StagedEvent::kMsgPlayCustomLayer,
                            const_cast<uint32_t*>(&won));
    PlayAnimSet(kArgMashWonSet, kPlayDefault, kTransitionBlend, kfBlendDefault);
}

void Destroyer02Mid::ExitP3Mash(uint32_t next)
{
    ActivateObject(mhAttachment, false);
    FireActions(kArgMashExitActions);
    mCamera.ForceLookAtObj(false, kfForceLookAtOff);
    gpAPIAnimation->AnimCueStop(mMashTree.GetObject(), nullptr, mMashTree.GetCueQuery());
    // Idle is started just for the return to the sentinels; a different next state gets no idle
    // from here.
    if (next == STATE_P3_SENTINELS)
        PlayAnimSet(kArgIdleSet, kPlayLooped, kTransitionBlend, kfSlowBlend);
    DeactivateMashingFocusCam();
}

void Destroyer02Mid::EnterP3DodgeWarning(uint32_t)
{
    ActivateMashingFocusCam(0);
    EnableTingle(true);
    // Clears a dodge left from an earlier warning, which would otherwise end this one on its first
    // update.
    muiFlags &= ~kFlagDodged;
    const uint32_t zero = 0;
    PostToHero(kMsgHeroDodgeWarning, &zero, sizeof(zero));
    PostSelfByte(kMsgTentacleHalo, 1, ENGINE_STATE_CURRENT_PHASE);
    FireActions(kArgDodgeEnterActions);
    mfDodgeClock = 0.0f;
}

void Destroyer02Mid::UpdateP3DodgeWarning(float dt)
{
    mfDodgeClock += dt;
    if ((muiFlags & kFlagGrabEscaped) != 0)
        return;
    // The warning ends on a dodge, when the mash is over or when the window runs out.
    // ExitP3DodgeWarning then tells them apart by kFlagDodged. After an escape this update no
    // longer ends it.
    if ((muiFlags & kFlagDodged) != 0 || (muiFlags & kFlagMash) == 0 || mfDodgeClock >= ArgF32(kArgDodgeWindow))
        SetNextState(kNoState, LAYER_DODGE);
}

void Destroyer02Mid::ExitP3DodgeWarning(uint32_t)
{
    EnableTingle(false);
    DeactivateMashingFocusCam();
    SetHalo(muiTentacleCount > kWarningTentacle ? mahTentacles[kWarningTentacle] : kNoGameObjHandle, false);
    FireActions(kArgDodgeExitActions);
    const uint32_t zero = 0;
    // An escape from the grab just drops the button mash; neither the hit nor the dodge animation
    // is played, and the dodge end actions are left out.
    if ((muiFlags & kFlagGrabEscaped) != 0) {
        PostToHero(VantorWebRushSelector::kMsgDropButtonMash, &zero, sizeof(zero));
        return;
    }
    // Without a dodge the mash fails and the end of the hit animation returns the fight to the
    // sentinels. With a dodge the mash goes on, and the end of the dodge animation clears the flag
    // for the next warning.
    if ((muiFlags & kFlagDodged) == 0) {
        PostToHero(VantorWebRushSelector::kMsgFailButtonMash, &zero, sizeof(zero));
        PlayAnimSet(kArgHitHeroSet, kPlayDefault, kTransitionBlend, kfBlendDefault);
    } else {
        PlayAnimSet(kArgDodgedSet, kPlayDefault, kTransitionBlend, kfBlendDefault);
    }
    FireActions(kArgDodgeEndActions);
}

// --- Saving the scientist --------------------------------------------------------------------

void Destroyer02Mid::EnterP3SaveScientist(uint32_t)
{
    SetGhostPhase(GHOSTS_SAVE_SCIENTIST, true);
    PostSelfByte(kMsgCoreHalos, 1, ENGINE_STATE_CURRENT_PHASE);
    FireActions(kArgSaveScientistEnterActions);
    mfP3Timer = 0.0f;
}

void Destroyer02Mid::UpdateP3SaveScientist(float dt)
{
    mfP3Timer += dt;
    // The time limit alone is not enough: while a core is being carried the state holds on, so
    // that the hero can still deliver it.
    if (mfP3Timer > kfSaveScientistTime && muiCarriedCore == kNoIndex) {
        SetSubState(STATE_P3_SENTINELS);
        return;
    }
    RestartSpawningWhenIdle();
}

void Destroyer02Mid::ExitP3SaveScientist(uint32_t)
{
    // Plays the recovery that ExitP3Stunned leaves out on its way into this state.
    PlayAnimSet(kArgStunRecoverySet, kPlayDefault, kTransitionBlend, kfBlendDefault);
    FireActions(kArgSaveScientistExitActions);
    SetCoreHalos(false);
    SetGhostPhase(GHOSTS_IDLE);
}

// --- Animation ends --------------------------------------------------------------------------

uint32_t Destroyer02Mid::SetAnimation(size_t set, size_t field) const
{
    // Gives kNoName when the record or the name is missing, which IsSetEnd takes to mean that the
    // set has no such animation.
    const BaseArgs* record = ArgRecord(set, kAnimSetSize);
    if (record == nullptr)
        return kNoName;
    const uint32_t name = record->ReadField<uint32_t>(field, kNoName);
    if (name == kNoName)
        return kNoName;
    return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name);
}

bool Destroyer02Mid::IsSetEnd(size_t set, const AnimCueEnd_MsgData& end, bool tentacle) const
{
    using Set = ParamDescBlocks::Destroyer02AnimSetArgs;
    // A set is recognised by one of its animations: the body's, or that of the tentacle
    // kCueTentacle, whose name lies that many 32-bit words after the first tentacle's.
    const size_t field = tentacle ? Set::kFirstTentacle + kCueTentacle * sizeof(uint32_t) : Set::kBody;
    const uint32_t animation = SetAnimation(set, field);
    // The kNoName test keeps a set without this animation from matching an ended cue that has no
    // resource.
    return animation != kNoName && animation == BossUtil::EndedCue(end);
}

void Destroyer02Mid::HandleAnimEndPhase3(const AnimCueEnd_MsgData& end)
{
    // The first matching set wins, so if two sets share an animation, the earlier branch handles
    // its end. Much of phase 3 is driven from here, from stun to loop, magnetic attack to sweep
    // and sweep to recovery.
    if (IsSetEnd(kArgStunSet, end, false)) {
        PlayAnimSet(kArgStunLoopSet, kPlayLooped, kTransitionBlend, kfBlendDefault);
    } else if (IsSetEnd(kArgStunRecoverySet, end, false)) {
        // The same recovery follows different states, so the current sub-state decides what comes
        // next. For the launcher, this is where the magnetic attack begins after a stun.
        const uint32_t sub = SubState();
        if (sub == STATE_P3_SPAWN_SENTINELS || sub == STATE_P3_SENTINELS)
            PlayAnimSet(kArgIdleSet, kPlayLooped, kTransitionBlend, kfBlendDefault);
        else if (sub == STATE_P3_LAUNCHER)
            MagneticAttack();
    } else if (IsSetEnd(kArgMagneticSet, end, false)) {
        SetGhostPhase(GHOSTS_IDLE);
        SetHalo(mhLauncher, false);
        // The sweep's side is chosen only now, from where the hero stands when the magnetic
        // animation ends.
        StartSweep();
    } else if (IsSetEnd(kArgSweepLeftSet, end, false) || IsSetEnd(kArgSweepRightSet, end, false) ||
               IsSetEnd(kArgSweepCentreSet, end, false)) {
        EndSweep();
    } else if (IsSetEnd(kArgSweepRecoverySet, end, false)) {
        SetMagneticObjects(false);
        PlayAnimSet(kArgIdleSet, kPlayLooped, kTransitionBlend, kfSlowBlend);
    } else if (IsSetEnd(kArgTentacleAttackSet, end, false)) {
        if (SubState() == STATE_P3_SENTINELS)
            PlayAnimSet(kArgIdleSet, kPlayLooped, kTransitionBlend, kfBlendDefault);
        muiFlags &= ~kFlagTentacleAttack;
    } else if (IsSetEnd(kArgDodgedSet, end, true)) {
        SetNextState(kNoState, LAYER_DODGE);
        muiFlags &= ~kFlagDodged;
        muiFlags |= kFlagArmed;
        // The dodge animation is recognised by this one tentacle, and it alone is put back to idle
        // here.
        if (kCueTentacle < muiTentacleCount)
            PlayOnTree(maTentacleTrees[kCueTentacle], kObjectsLayer,
                       SetAnimation(kArgIdleSet, ParamDescBlocks::Destroyer02AnimSetArgs::kFirstTentacle +
                                                     kCueTentacle * sizeof(uint32_t)),
                       kPlayLooped, kTransitionBlend, kfBlendDefault);
    } else if (IsSetEnd(kArgCounterAttackSet, end, true)) {
        // The warning opens at the end of the counter-attack animation, not when UpdateP3Mash
        // starts it.
        SetNextState(STATE_P3_DODGE_WARNING, LAYER_DODGE);
    } else if (IsSetEnd(kArgMashStartSet, end, false)) {
        muiFlags |= kFlagMashLoop;
        PlayAnimSet(kArgMashLoopSet, kPlayLooped, kTransitionBlend, kfBlendDefault);
    } else if (IsSetEnd(kArgGrabEscapeSet, end, false)) {
        PlayAnimSet(kArgAfterEscapeSet, kPlayLooped, kTransitionBlend, kfBlendDefault);
    } else if (IsSetEnd(kArgHitHeroSet, end, false) || IsSetEnd(kArgMashWonSet, end, false)) {
        // The tentacle timer restarts so that the boss does not strike again straight after the
        // hero has been hit or has lost the mash.
        mfTentacleTimer = 0.0f;
        SetSubState(STATE_P3_SENTINELS);
    }
}

// --- Helpers ---------------------------------------------------------------------------------

void Destroyer02Mid::PlayObjAnimPairs(size_t list, uint32_t flags, uint8_t transition, float blend) const
{
    const unsigned count = TriggerHelper::SubRecordCount(GetArgs(), list);
    for (unsigned i = 0; i < count; ++i) {
        const BaseArgs* pair = TriggerHelper::SubRecord(GetArgs(), list, i);
        // Entries too short to hold a whole pair are skipped, and so are objects that cannot be
        // found; the rest of the list still plays.
        if (pair == nullptr || !pair->Covers(0, kObjAnimPairSize))
            continue;
        using Pair = ParamDescBlocks::ObjAnimPairArgs;
        const GameObjHandle object =
            gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, pair->ReadField<uint32_t>(Pair::kObject, kNoName));
        if (object == kNoGameObjHandle)
            continue;
        // Each object is put at the boss's own placement first, so that its animation plays from
        // the same origin as the boss's.
        PlaceAt(object, mPlacementFrame, mPlacementPosition);
        AnimCuePlayParams params;
        params.muiCue = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE,
                                                           pair->ReadField<uint32_t>(Pair::kAnimation, kNoName));
        params.muiFlags = flags;
        params.mucTransition = transition;
        params.mfTransitionTime = blend;
        params.muiWord = pair->ReadField<uint32_t>(Pair::kCue, 0);
        AnimTreeHelper tree(AnimTreeHelper::kOwnTree, object);
        tree.Play(kObjectsLayer, params);
    }
}

void Destroyer02Mid::PostSelfByte(uint32_t id, uint8_t value, EngineStates_e phase) const
{
    gpAPILogic->PostMessage(mhSelf, nullptr, id, &value, sizeof(value), phase);
}
