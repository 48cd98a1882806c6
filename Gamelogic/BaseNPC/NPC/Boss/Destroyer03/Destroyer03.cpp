/*
 * Runs a boss fight as states and modules on separate layers: fight, stage, ride, ghosts and
 * camera. PostInit resolves the handles, frames and projectile copies from the arguments, and
 * Activate later resets the layers and posts the message that leads to StartFight. That picks the
 * first fight state from a stage record kept by the persistence manager. From then on
 * HandleMessage and HandleAction push the fight along, by changing layer states, editing the enemy
 * list or setting flags that other steps test. Deactivate and the destructor undo what the fight
 * changed in the hero, the cameras and the managers.
 */
#include "Gamelogic/BaseNPC/NPC/Boss/Destroyer03/Destroyer03.h"

#include <algorithm>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/HaloParams.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GORenderPosOverride.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseGameplay/Helper/HaloHelper.h"
#include "Gamelogic/BaseGameplay/Manager/PhotoSubjectManager.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/BaseGameplay/Objects/WebRope.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/BaseNPC/Misc/BossUtil.h"
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Manager/Persistance/PersistanceManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The stage record is one 32-bit word. ReadStage and WriteStage must request the same size, since
// both copy a whole uint32_t through the pointer they get back.
constexpr uint32_t kStageRecordSize = sizeof(uint32_t);

BXMatrix4 FrameOf(GameObjHandle object)
{
    // The axes start as the identity and the position at the origin, so the frame is still usable
    // if the call leaves them untouched.
    BUVector3 right(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f), position(0.0f, 0.0f, 0.0f);
    gpAPIGameObj->GetPos(object, nullptr, &right, &up, &at, &position);
    return BXMatrix4::FromRows(right, up, at, position);
}

} // namespace

BaseObject* GLInstanciateDestroyer03(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<Destroyer03>(args, first, second);
}

Destroyer03::Destroyer03(const BaseArgs* args)
    : BaseBoss(STATE_COUNT, args, LAYER_COUNT), mDorrikTree(AnimTreeHelper::kOwnTree, kNoGameObjHandle),
      mWalkTree(AnimTreeHelper::kOwnTree, kSelf), mCamera(*this)
{
    muiTingle = BossUtil::kNoTingle;
    // The kSelf alias is resolved to a real handle here because other objects need it: it is the
    // target of Dorrik's redirected messages and the sender given to the hero when the ride ends.
    mhSelf = gpAPIGameObj->GetGameObj(kSelf, nullptr);
    // The slots are emptied at once so that the destructor can walk them even if PostInit never
    // made the copies.
    for (GameObjHandle& projectile : mahProjectiles)
        projectile = kNoGameObjHandle;
    mSmoothedUp = BXVector3(0.0f, 1.0f, 0.0f);
    const BXVector3 none;
    mInstance = BXMatrix4::FromRows(BXVector3(1, 0, 0), BXVector3(0, 1, 0), BXVector3(0, 0, 1), none);
    mHeroStart = mInstance;
    mThird = mInstance;
    mSpawnFrame = mInstance;
    mProjectileBasis.SetIdentity();
    // The states have to be registered before a layer can be switched to one of them, which
    // Activate and StartFight do later.
    RegisterStates();
    gpAPIGameObj->AddGroupMask(kSelf, nullptr, kGroupMask);
}

Destroyer03::~Destroyer03()
{
    EnableRenderPosOverride(false);
    // The projectiles are copies made by PostInit and belong to this object, so they are killed
    // here. The template they came from is left alone.
    for (GameObjHandle projectile : mahProjectiles) {
        if (projectile != kNoGameObjHandle)
            gpAPIGameObj->Kill(projectile, nullptr);
    }
    const GameObjHandle none = kNoGameObjHandle;
    SendTo(PlayerData::smPlayerInfo.mhHero, kMsgHeroCamera, &none);
    for (uint32_t i = 0; i < muiEnemyCount; ++i)
        SendTo(maEnemies[i].mhObject, kMsgRemoveEnemy);
    // The default lens camera is put back only if one was saved. Without the test, an empty handle
    // would overwrite the player's camera.
    if (mhSavedCamera != kNoGameObjHandle)
        PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT] = mhSavedCamera;
    const ResourceHandle noAnimation = kNoResourceHandle;
    SendTo(PlayerData::smPlayerInfo.mhHero, kMsgHeroAnimation, &noAnimation);
}

void Destroyer03::RegisterStates()
{
    constexpr uint32_t kNoParent = BaseObjectStateEntry::kNoParent;
    // Fills in the arguments that are the same for the whole table: no further callbacks and no
    // parent state. An entry with a null update has no step of its own and moves on through
    // messages, actions or its enter and exit functions.
    auto state = [this](uint32_t index, StepFn update, TransitionFn enter, TransitionFn exit) {
        SetStateFn(index, update, enter, exit, nullptr, nullptr, nullptr, kNoParent);
    };
    using D = Destroyer03;
    // The casts turn pointers to members of this class into the function types SetStateFn takes.
    // That is valid because the states run on this same object.
    state(STATE_INSTANCES_ACTIVE, static_cast<StepFn>(&D::UpdateInstancesActive),
          static_cast<TransitionFn>(&D::EnterInstancesActive), static_cast<TransitionFn>(&D::ExitInstancesActive));
    state(STATE_INTRO, nullptr, static_cast<TransitionFn>(&D::EnterIntro), static_cast<TransitionFn>(&D::ExitIntro));
    state(STATE_PHASE1, static_cast<StepFn>(&D::UpdatePhase1), static_cast<TransitionFn>(&D::EnterPhase1),
          static_cast<TransitionFn>(&D::ExitPhase1));
    state(STATE_PHASE2, nullptr, static_cast<TransitionFn>(&D::EnterPhase2), static_cast<TransitionFn>(&D::ExitPhase2));
    state(STATE_P1_COMBAT, static_cast<StepFn>(&D::UpdateP1Combat), static_cast<TransitionFn>(&D::EnterP1Combat),
          static_cast<TransitionFn>(&D::ExitP1Combat));
    state(STATE_P1_DORRIK, nullptr, static_cast<TransitionFn>(&D::EnterP1Dorrik), nullptr);
    state(STATE_GAME_OVER, nullptr, static_cast<TransitionFn>(&D::EnterGameOver), nullptr);
    state(STATE_MASHING, static_cast<StepFn>(&D::UpdateMashing), static_cast<TransitionFn>(&D::EnterMashing), nullptr);
    state(STATE_DODGE_WARNING, static_cast<StepFn>(&D::UpdateDodgeWarning),
          static_cast<TransitionFn>(&D::EnterDodgeWarning), static_cast<TransitionFn>(&D::ExitDodgeWarning));
    state(STATE_BOSS_DEATH, nullptr, static_cast<TransitionFn>(&D::EnterBossDeath), nullptr);
}

// --- Helpers ---------------------------------------------------------------------------------

void Destroyer03::FireActions(size_t offset, GameObjHandle actor) const
{
    if (GetArgs() == nullptr)
        return;
    // Without an actor the actions fire with no context at all. With one, a context is built
    // around it, so the receiver can tell which object caused the action.
    if (actor == kNoGameObjHandle) {
        TriggerHelper::Fire(GetArgs(), offset);
        return;
    }
    ActionContext context(actor, 0);
    TriggerHelper::Fire(GetArgs(), offset, &context);
}

void Destroyer03::SendTo(GameObjHandle target, uint32_t id, const void* data) const
{
    // Callers read answers out of their own structure right after a send, as ReadStage does, so
    // the data may be a local variable. The const is cast away only to fit the engine's signature.
    gpAPILogic->SendMessage(target, nullptr, id, const_cast<void*>(data));
}

void Destroyer03::PostTo(GameObjHandle target, uint32_t id, const void* data, uint32_t size) const
{
    // Unlike SendTo, this passes the payload size along with the pointer. A caller with a payload
    // must give the right size, as Deactivate does with sizeof(self).
    gpAPILogic->PostMessage(target, nullptr, id, data, size, ENGINE_STATE_CURRENT_PHASE);
}

void Destroyer03::PostHeroPlace(const BXMatrix4& frame) const
{
    // The frame goes out in the second flush phase rather than the current one that PostTo uses.
    // Here sizeof(frame) is the size of the whole matrix, since sizeof on a reference measures the
    // object it refers to.
    gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgHeroPlace, &frame, sizeof(frame),
                            ENGINE_STATE_FLUSH_PHASE_2);
}

void Destroyer03::ActivateObject(GameObjHandle object, bool on) const
{
    // An empty handle is skipped, which lets callers pass optional arguments and failed lookups
    // without testing them first.
    if (object != kNoGameObjHandle)
        gpAPIGameObj->Activate(object, nullptr, on ? TriggerHelper::kActivate : TriggerHelper::kDeactivate);
}

void Destroyer03::ActivateArg(size_t offset, bool on) const
{
    ActivateObject(Args().Object(offset, GAMEOBJ_3DOBJ), on);
}

void Destroyer03::SetHalo(GameObjHandle object, bool on) const
{
    if (object != kNoGameObjHandle)
        HaloHelper::Switch(object, on);
}

void Destroyer03::SetGhostPhase(uint32_t phase)
{
    mGhosts.SetState(phase, false);
}

void Destroyer03::OpenTingle()
{
    BossUtil::StartRedTingle(muiTingle);
}

void Destroyer03::CloseTingle()
{
    BossUtil::StopRedTingle(muiTingle);
}

void Destroyer03::SetInBossFight(bool on) const
{
    // The flag is written before the notification, so whoever reacts to the context change already
    // reads the new value.
    PlayerData::smPlayerInfo.mbBossFight = on ? 1 : 0;
    PlayerData::NotifyPlayerContextHasChanged(0, ManagerMessaging::ShouldPost(false));
}

uint32_t Destroyer03::ReadStage(bool& found) const
{
    PersistanceManager::GetMemory_MsgData request{gpAPIGameObj->GetGameObjCRC(kSelf, nullptr), kStageRecordSize,
                                                  nullptr};
    gpAPILogic->SendMessage(PersistanceManager::smhMyHandle, nullptr, PersistanceManager::kMsgGetMemory, &request);
    // The manager answers by filling in mpData. If it stays null there is no record: found is
    // false and the result is STAGE_NONE. Callers need both values, because StartFight treats a
    // missing record differently from a stored STAGE_NONE.
    found = request.mpData != nullptr;
    uint32_t stage = STAGE_NONE;
    if (found)
        std::memcpy(&stage, request.mpData, sizeof(stage));
    return stage;
}

void Destroyer03::WriteStage(uint32_t stage) const
{
    PersistanceManager::GetMemory_MsgData request{gpAPIGameObj->GetGameObjCRC(kSelf, nullptr), kStageRecordSize,
                                                  nullptr};
    gpAPILogic->SendMessage(PersistanceManager::smhMyHandle, nullptr, PersistanceManager::kMsgGetMemory, &request);
    // The copy goes straight into the manager's own memory, so no second message is needed to
    // store it. If no memory is handed out, the stage is not kept.
    if (request.mpData != nullptr)
        std::memcpy(request.mpData, &stage, sizeof(stage));
}

void Destroyer03::ResetHierarchyArg(size_t offset) const
{
    const GameObjHandle object = Args().Object(offset, GAMEOBJ_3DOBJ);
    if (object != kNoGameObjHandle)
        gpAPI3dObj->HierarchyReset(object, nullptr, false);
}

bool Destroyer03::IsCutscene(GameObjHandle object, size_t offset) const
{
    // The empty handle is ruled out first. Otherwise an action without a sender would match a
    // cutscene argument that is not set.
    return object != kNoGameObjHandle && object == Args().Object(offset, GAMEOBJ_BASE);
}

const Destroyer03::Enemy& Destroyer03::GetEnemy(uint32_t i) const
{
    BU_ASSERT(i < muiEnemyCount, "enemy index past the list");
    return maEnemies[i];
}

GameObjHandle Destroyer03::GetProjectile(uint32_t i) const
{
    BU_ASSERT(i < kProjectileCount, "projectile index past the list");
    // A slot holds the empty handle when the arguments name no projectile template, so callers
    // have to test the result.
    return mahProjectiles[i];
}

// --- Set-up ----------------------------------------------------------------------------------

void Destroyer03::Init()
{
    BaseBoss::Init();
    // The guards keep a repeated Init from registering the two modules with this owner twice.
    if (!mGhosts.IsRegisteredWithOwner())
        mGhosts.RegisterOwner(this, nullptr, kSelf);
    if (!mCamera.IsRegisteredWithOwner())
        mCamera.RegisterOwner(this, nullptr, kSelf);
}

void Destroyer03::PostInit()
{
    BaseBoss::PostInit();
    const BossArgsReader args = Args();
    // The boss bone and the reference point must be read before ResolveRideObjects is called,
    // since it places its objects relative to both.
    muiBossBone = args.Bone(kArgBossBone, kSelf);
    mSpawnFrame = FrameOf(args.Object(kArgSpawnFrame, GAMEOBJ_ALL));
    mReference = FrameOf(args.Object(kArgReference, GAMEOBJ_BASE)).GetTranslation();
    mhCameraInstance = args.Object(kArgCameraInstance, GAMEOBJ_CAMERA);
    mhDorrik = args.Object(kArgDorrik, GAMEOBJ_3DOBJ);
    mDorrikTree = AnimTreeHelper(AnimTreeHelper::kOwnTree, mhDorrik);
    // From here on Dorrik's messages reach this object wrapped as kMsgRedirected. That is how
    // HandleMessage learns that one of his animations has ended.
    if (mhDorrik != kNoGameObjHandle)
        gpAPILogic->RedirectMessageHandler(mhDorrik, nullptr, mhSelf, nullptr);
    mhLookAt = args.Object(kArgLookAt, GAMEOBJ_BASE);
    mhObject84 = args.Object(kArgObject84, GAMEOBJ_BASE);
    mhIntroObject = args.Object(kArgIntroObject, GAMEOBJ_ALL);
    ResolveRideObjects();
    const auto* ghosts = static_cast<const Boss_GhostsMgrModule::SettingsArgs*>(
        args.Record(kArgGhosts, Boss_GhostsMgrModule::SettingsArgs::kStates + sizeof(uint32_t)));
    // The flag is set only when the record exists and the module accepts it. Activate tests it
    // before putting the ghost module on its layer.
    if (ghosts != nullptr && mGhosts.SetParams(ghosts))
        muiFlags |= kFlagGhostsValid;
    gpAPI3dObj->SetCamVelocityMaskObj(kSelf, nullptr, true);
    const uint32_t masked = args.ArrayCount(kArgVelocityMask);
    for (uint32_t i = 0; i < masked; ++i) {
        const GameObjHandle object = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, args.ArrayWord(kArgVelocityMask, i));
        if (object != kNoGameObjHandle)
            gpAPI3dObj->SetCamVelocityMaskObj(object, nullptr, true);
    }
    mhFighter = args.Object(kArgFighter, GAMEOBJ_3DOBJ);
    mhImpact = args.Object(kArgImpact, GAMEOBJ_EMITTER);
    mhProjectileTemplate = args.Object(kArgProjectileTemplate, GAMEOBJ_3DOBJ);
    mhListener = args.Object(kArgListener, GAMEOBJ_BASE);
    // The copies wait hidden until a volley fires them.
    for (GameObjHandle& projectile : mahProjectiles) {
        // With no template every slot stays empty. ActivateObject and the destructor both skip
        // empty slots.
        projectile = mhProjectileTemplate != kNoGameObjHandle
                         ? gpAPIGameObj->Copy(mhProjectileTemplate, nullptr, nullptr, 0)
                         : kNoGameObjHandle;
        ActivateObject(projectile, false);
    }
    const GameObjHandle volleyObject = args.Object(kArgResetWave1, GAMEOBJ_3DOBJ);
    const uint32_t bone = args.Bone(kArgProjectileBone, volleyObject);
    BUVector3 x(1.0f, 0.0f, 0.0f), y(0.0f, 1.0f, 0.0f), z(0.0f, 0.0f, 1.0f), offset(0.0f, 0.0f, 0.0f);
    // Takes the bone's world axes and position as they are at load time. They are stored once, as
    // a basis and an offset, and do not follow the bone afterwards.
    gpAPI3dObj->BoneGetWorldPos(volleyObject, nullptr, bone, &x, &y, &z, &offset);
    mProjectileBasis.SetRow(BXMatrix3::kRightRow, x);
    mProjectileBasis.SetRow(BXMatrix3::kUpRow, y);
    mProjectileBasis.SetRow(BXMatrix3::kAtRow, z);
    mProjectileOffset = offset;
    mThird = FrameOf(args.Object(kArgThirdFrame, GAMEOBJ_ALL));
}

void Destroyer03::ResolveRideObjects()
{
    const BossArgsReader args = Args();
    muiRideAlongCount = 0;
    // The count is capped at the size of the handle array. Names that resolve to nothing are
    // skipped without leaving a gap, so five names with two unknown give three entries, in slots 0
    // to 2.
    const uint32_t count = std::min(args.ArrayCount(kArgRideAlong), kMaxOverrides);
    for (uint32_t i = 0; i < count; ++i) {
        const GameObjHandle object = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, args.ArrayWord(kArgRideAlong, i));
        if (object != kNoGameObjHandle)
            mahRideAlong[muiRideAlongCount++] = object;
    }
    // Three objects placed on boss bones, seen in the ride's rest pose.
    BUVector3 rb(1.0f, 0.0f, 0.0f), ub(0.0f, 1.0f, 0.0f), ab(0.0f, 0.0f, 1.0f), pb(0.0f, 0.0f, 0.0f);
    gpAPI3dObj->BoneGetLocalPos(kSelf, nullptr, muiBossBone, &rb, &ub, &ab, &pb);
    BXMatrix4 bossBone = BXMatrix4::FromRows(rb, ub, ab, pb);
    // Multiplying by the inverse expresses another bone's pose relative to the boss bone, which
    // cancels wherever the boss bone itself sits.
    bossBone.Inverse(1e-6f);
    const size_t placed[][2] = {{kArgPlacedA, kArgBoneA}, {kArgPlacedB, kArgBoneB}, {kArgPlacedC, kArgBoneC}};
    for (const auto& entry : placed) {
        const GameObjHandle object = args.Object(entry[0], GAMEOBJ_BASE);
        if (object == kNoGameObjHandle)
            continue;
        BUVector3 r(1.0f, 0.0f, 0.0f), u(0.0f, 1.0f, 0.0f), a(0.0f, 0.0f, 1.0f), p(0.0f, 0.0f, 0.0f);
        gpAPI3dObj->BoneGetLocalPos(kSelf, nullptr, args.Bone(entry[1], kSelf), &r, &u, &a, &p);
        // With unrotated bones, a boss bone at (0, 10, 0) and another at (2, 13, 0) give (2, 3,
        // 0). A reference of (100, 0, 0) then puts the object at (102, 3, 0).
        const BXMatrix4 local = BXMatrix4::FromRows(r, u, a, p) * bossBone;
        const BUVector3 up = local.GetRow(1);
        const BUVector3 at = local.GetRow(2);
        const BUVector3 where = local.GetTranslation() + mReference;
        gpAPIGameObj->SetPos(object, nullptr, &up, &at, &where);
    }
    ManagerGhost_MsgData ghost{args.Object(kArgPlacedC, GAMEOBJ_BASE), kNoGameObjHandle};
    gpAPILogic->SendMessage(ContextualGhostManager::smhContextualGhostManager, nullptr, kMsgContextualGhosts, &ghost);
    // The same field carries the question and the answer. If it still holds the object that was
    // sent, no ghost was supplied and the empty handle is stored instead.
    mhManagerGhost = ghost.mhObject == args.Object(kArgPlacedC, GAMEOBJ_BASE) ? kNoGameObjHandle : ghost.mhObject;
    // The three handles start empty, so any the hero does not fill in are copied as empty.
    HeroGhosts_MsgData heroGhosts{{kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle}};
    gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgContextualGhosts, &heroGhosts);
    std::copy(std::begin(heroGhosts.mahGhosts), std::end(heroGhosts.mahGhosts), mahHeroGhosts);
}

// --- Lifecycle -------------------------------------------------------------------------------

void Destroyer03::Activate()
{
    const uint8_t off = 0;
    SendTo(Args().Object(kArgObject80, GAMEOBJ_BASE), kMsgObject80, &off);
    // The three layers are emptied first, so a fight started again after a respawn does not carry
    // on in an old state. StartFight chooses the new one.
    SetNextState(kNoState, LAYER_FIGHT);
    SetNextState(kNoState, LAYER_STAGE);
    SetNextState(kNoState, LAYER_RIDE);
    ClearEnemies();
    if ((muiFlags & kFlagGhostsValid) != 0)
        SetNextModule(&mGhosts, LAYER_GHOSTS);
    float ratio = Args().Difficulty(kArgRegenRatio, 0.0f);
    // This ratio and the boss fight flag outlast this object's own state, so Deactivate has to
    // reset both.
    gpAPILogic->SendMessage(HealthManager::smhHealthManagerHandle, nullptr, HealthManager::kMsgSetRegenRatio, &ratio);
    SetInBossFight(true);
    SetNextModule(&mCamera, LAYER_CAMERA);
    mCamera.SetFightCamera(Args().Object(kArgFightCamera, GAMEOBJ_BASE));
    // Posted rather than called, so StartFight is entered through HandleMessage like any other
    // event of the fight.
    PostTo(mhSelf, kMsgStartFight);
    for (size_t on : {kArgSwitchE4, kArgSwitchE8, kArgSwitchD4, kArgSwitchDC})
        ActivateArg(on, true);
    for (size_t off : {kArgSwitchD8, kArgSwitchE0})
        ActivateArg(off, false);
    // The timer and the smoothed up vector keep their values between fights, so they are set back
    // to a known start here.
    mfSampleTimer = 0.0f;
    mSmoothedUp = BXVector3(0.0f, 1.0f, 0.0f);
}

void Destroyer03::Deactivate()
{
    const uint8_t on = 1;
    SendTo(Args().Object(kArgObject80, GAMEOBJ_BASE), kMsgObject80, &on);
    SetNextState(kNoState, LAYER_RIDE);
    // The hero gets this object's handle, which tells it whose ride has ended.
    GameObjHandle self = mhSelf;
    PostTo(PlayerData::smPlayerInfo.mhHero, kMsgHeroRideEnd, &self, sizeof(self));
    WebRope::CancelWorldTransform();
    ClearEnemies();
    gpAPILogic->SendMessage(HealthManager::smhHealthManagerHandle, nullptr, HealthManager::kMsgResetRegenRatio,
                            nullptr);
    SetInBossFight(false);
}

void Destroyer03::StartFight()
{
    bool found = false;
    // No record, or one that says phase 1 or Dorrik, starts at phase 1, so a retry during the
    // Dorrik part goes back to the start of that phase. A stored phase 2 jumps straight there, and
    // any other stored value plays the intro.
    const uint32_t stage = ReadStage(found);
    if (!found || stage == STAGE_PHASE1 || stage == STAGE_DORRIK) {
        SetNextState(STATE_PHASE1, LAYER_FIGHT);
        return;
    }
    if (stage == STAGE_PHASE2) {
        JumpToPhase2();
        return;
    }
    SetNextState(STATE_INTRO, LAYER_FIGHT);
}

void Destroyer03::ClearEnemies()
{
    for (uint32_t i = 0; i < muiEnemyCount; ++i) {
        GameObjHandle enemy = maEnemies[i].mhObject;
        PhotoSubjectManager::UnregisterSubjectData(&enemy);
        SendTo(enemy, kMsgRemoveEnemy);
        maEnemies[i] = Enemy{};
    }
    // The count drops to zero only after the loop, which still needs it to reach each enemy.
    muiEnemyCount = 0;
}

void Destroyer03::RemoveEnemyAt(uint32_t i)
{
    BU_ASSERT(i < muiEnemyCount, "enemy index past the list");
    Enemy& enemy = maEnemies[i];
    enemy.mbAlive = 0;
    gpAPIGameObj->SetEnableRenderPosOverride(enemy.mhObject, nullptr, false);
    SendTo(enemy.mhObject, kMsgRemoveEnemy);
    // The last entry fills the hole, so removal is quick but the order is not kept. Removing index
    // 0 of three moves entry 2 to slot 0, leaves a count of 2 and blanks slot 2. The reference
    // taken above then names a different enemy, so it must not be used after this line.
    maEnemies[i] = maEnemies[--muiEnemyCount];
    maEnemies[muiEnemyCount] = Enemy{};
}

// --- Messages --------------------------------------------------------------------------------

uint32_t Destroyer03::HandleMessage(uint32_t id, void* data)
{
    // A result of 1 means the message was dealt with here. Ids without a case go to the base
    // class, whose answer is passed on.
    switch (id) {
    case kMsgAnimEnd:
        HandleAnimEnd(static_cast<const AnimCueEnd_MsgData*>(data));
        return 1;
    case kMsgAnimEvent:
        if (data != nullptr) {
            const uint32_t event = static_cast<const AnimEvent_MsgData*>(data)->muiId;
            if (event == kEventLookAtBoneOn)
                mCamera.SetLookAtBoneFlag(true);
            else if (event == kEventLookAtBoneOff)
                mCamera.SetLookAtBoneFlag(false);
        }
        return 1;
    case kMsgRedirected: {
        const auto* redirected = static_cast<const GOGameObj::RedirectedMessage*>(data);
        // Redirected messages from anything but Dorrik belong to the base class. With no Dorrik
        // set, all of them go there.
        if (redirected == nullptr || mhDorrik == kNoGameObjHandle || redirected->handle != mhDorrik)
            return BaseBoss::HandleMessage(id, data);
        if (redirected->id == kMsgAnimEnd && redirected->payload != nullptr) {
            // Only the ended cue is passed on, as a small message to this object, so the wrapped
            // payload need not outlive this call.
            const ResourceHandle ended =
                BossUtil::EndedCue(*static_cast<const AnimCueEnd_MsgData*>(redirected->payload));
            PostTo(mhSelf, kMsgDorrikAnimEnded, &ended, sizeof(ended));
        }
        return 1;
    }
    case GORenderPosOverride::kMsgRenderPosOverride:
        WriteRenderPositions(data);
        return 1;
    case kMsgStartFight:
        StartFight();
        return 1;
    case kMsgLevelRespawn:
    // A level respawn ends the fight just as a deactivation does. kMsgPostRespawn later starts it
    // again through Activate.
    case kMsgDeActivate:
        Deactivate();
        return 1;
    case kMsgDorrikAnimEnded:
    case kMsgIgnored7EA3:
        return 1;
    case kMsgMashHalo:
        if (data == nullptr || mhHalo == kNoGameObjHandle)
            return 0;
        SetHalo(mhHalo, *static_cast<const uint8_t*>(data) != 0);
        return 1;
    case kMsgSpawnEnemy:
        SpawnEnemy();
        return 1;
    case kMsgEnemyDone:
    case kMsgEnemyDestroyed:
        if (data != nullptr) {
            const GameObjHandle enemy = *static_cast<const GameObjHandle*>(data);
            for (uint32_t i = 0; i < muiEnemyCount; ++i) {
                if (enemy != kNoGameObjHandle && maEnemies[i].mhObject == enemy) {
                    RemoveEnemyAt(i);
                    // The search has to stop here, because the removal has just changed both this
                    // slot and the count. A handle that is not in the list is ignored.
                    break;
                }
            }
        }
        return 1;
    case kMsgActivate:
    case kMsgPostRespawn:
        Activate();
        return 1;
    case kMsgJumpToPhase2:
        JumpToPhase2();
        return 1;
    case kMsgAddOverride: {
        // Only while the ride is on, and never past the list.
        if (data == nullptr || (muiFlags & kFlagInstancing) == 0 || muiExtraCount >= kMaxOverrides)
            return 1;
        const GameObjHandle object = *static_cast<const GameObjHandle*>(data);
        mahExtra[muiExtraCount++] = object;
        gpAPIGameObj->SetEnableRenderPosOverride(object, nullptr, true);
        return 1;
    }
    case CameraMsg::kCameraUpdated:
        // The instances are updated on the camera's message and not in a state step, so they
        // follow a camera that has already moved this frame. Outside the ride there is nothing to
        // place.
        if (GetCurrentState(LAYER_RIDE) == STATE_INSTANCES_ACTIVE)
            PostPhysicInstancesUpdate();
        return 1;
    case kMsgGetReward:
        // The answer is written into the sender's own variable, which must be a 32-bit word.
        if (data != nullptr)
            *static_cast<uint32_t*>(data) = kRewardAnswer;
        return 1;
    default:
        return BaseBoss::HandleMessage(id, data);
    }
}

void Destroyer03::HandleAnimEnd(const AnimCueEnd_MsgData* end)
{
    // Animation ends matter only during a turn, and below only when the turn animation itself has
    // ended. Other cues that finish meanwhile must not start the walk early.
    if (end == nullptr || (muiWalkFlags & kWalkTurning) == 0)
        return;
    if (BossUtil::EndedCue(*end) != Args().Animation(kArgTurnAnim))
        return;
    // The flag is cleared before Walk is called, so the walk goes on with the turn already over.
    // The cast is needed because ~ widens the value to int.
    muiWalkFlags &= static_cast<uint8_t>(~kWalkTurning);
    Walk(0.0f);
    const ResourceHandle walk = Args().Animation(kArgWalkAnim);
    if (walk != kNoResourceHandle)
        mWalkTree.Play(kWalkLayer, walk, kPlayLooped, kTransitionNone, 0.0f, 0.0f, 1.0f, 1.0f, kPlayLastWord);
}

uint32_t Destroyer03::HandleAction(const ActionContext* context)
{
    // An action can arrive without a context. The actor is then the empty handle and the parameter
    // falls back to kNoName.
    const GameObjHandle actor = context != nullptr ? context->mhSender : kNoGameObjHandle;
    const uint32_t parameter = TriggerHelper::ActionField(context, kActionParameter, kNoName);
    switch (TriggerHelper::ActionId(context)) {
    case kActionConsumedA:
    case kActionConsumedB:
        return 1;
    case kActionMashDone:
        // Success and failure each run their own handler first, and both then close the tingle.
        HandleBMashDone(actor);
        CloseTingle();
        return 1;
    case kActionMashFail:
        HandleBMashFail(actor);
        CloseTingle();
        return 1;
    case kActionIntroSecond:
        IntroProgress(INTRO_SECOND_CUTSCENE);
        return 1;
    case kActionCutsceneEnd:
        // The hero is put on the ride before the ride state is requested, and only in phase 1. The
        // cutscene named by kArgKeepHeroCutscene is the exception and leaves him where he is. An
        // end without an actor does not count as that cutscene, so it starts the ride too.
        // HandleCutsceneEnd runs in either case.
        if (GetCurrentState(LAYER_FIGHT) == STATE_PHASE1 && !IsCutscene(actor, kArgKeepHeroCutscene)) {
            PlaceHeroOnRide();
            SetNextState(STATE_INSTANCES_ACTIVE, LAYER_RIDE);
        }
        HandleCutsceneEnd(actor);
        return 1;
    case kActionStageChangeA:
    case kActionStageChangeB: {
        SetGhostPhase(kGhostsStageChange);
        // The walk is marked as stopped and its animations are ended before the cutscene is
        // posted, and the ride layer is then emptied, so neither goes on beneath the cutscene.
        muiWalkFlags |= kWalkStopped;
        StopWalkAnims();
        const size_t cutscene =
            TriggerHelper::ActionId(context) == kActionStageChangeA ? kArgStageChangeB : kArgStageChangeA;
        PostTo(Args().Object(cutscene, GAMEOBJ_BASE), kMsgPlayCutscene);
        SetNextState(kNoState, LAYER_RIDE);
        mCamera.SetLookAtBoneFlag(false);
        return 1;
    }
    case kActionDorrikWave1:
    case kActionDorrikWave0:
        PlayDorrikAnim();
        ResetHierarchyArg(TriggerHelper::ActionId(context) == kActionDorrikWave1 ? kArgResetWave1 : kArgResetWave0);
        return 1;
    case kActionVolleyResetA:
    case kActionVolleyResetB:
        // Both volley values go back to zero together, so the next volley begins with the first
        // projectile and no built-up ramp.
        muiProjectile = 0;
        mfShootRamp = 0.0f;
        return 1;
    case kActionDeactivateObject:
        // The parameter is the name hash of the object to hide. A name that finds nothing gives an
        // empty handle, which ActivateObject skips.
        ActivateObject(gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, parameter), false);
        return 1;
    case kActionDodged:
        CloseTingle();
        // The flag stays set until kActionClearDodged arrives, so a later step can still see that
        // the dodge succeeded.
        muiFlags |= kFlagDodged;
        return 1;
    case kActionClearDodged:
        muiFlags &= static_cast<uint8_t>(~kFlagDodged);
        return 1;
    case kActionActivateSelf:
        PostTo(mhSelf, kMsgActivate);
        return 1;
    default:
        return BaseBoss::HandleAction(context);
    }
}
