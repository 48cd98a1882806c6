/*
 * Holds the frame of a boss fight in which a phase and a sub-state run on separate layers of one
 * state table. PostInit resolves objects, bones, tentacles and cores from the construction
 * arguments; Activate resets the fight and posts a delayed message that leads to StartFight. From
 * then on, messages, animation ends and notify actions change the phase and sub-state. Weak spots,
 * cores and sentinels sit in fixed arrays with a count, and muiFlags, mBank, muiSelectedWeakSpot
 * and muiCarriedCore carry results from one event to the next, so many handlers depend on an
 * earlier one having set a selection.
 */
#include "Gamelogic/BaseNPC/NPC/Boss/Destroyer02/Destroyer02Mid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/HaloParams.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitDamageData.h"
#include "Gamelogic/BaseGameplay/Helper/HaloHelper.h"
#include "Gamelogic/BaseGameplay/Manager/CurrencyManager.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/BaseNPC/Misc/BossUtil.h"
#include "Gamelogic/BaseNPC/NPC/Boss/BossArgsReader.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Cutscene/CutscenePlayer.h"
#include "Gamelogic/Common/Manager/Persistance/PersistanceManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kRenderShown = 0xF;
constexpr uint32_t kRenderHidden = 0;
constexpr uint32_t kTargetableWhenVulnerable = 4;
constexpr uint32_t kNotTargetable = 0xFFFFFFFFu;
constexpr uint32_t kStageRecordSize = sizeof(uint32_t);
constexpr uint32_t kCoreAnimCount = 3;

BXVector3 PositionOf(GameObjHandle object)
{
    BUVector3 position(0.0f, 0.0f, 0.0f);
    gpAPIGameObj->GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
    return position;
}

} // namespace

BaseObject* GLInstanciateDestroyer02Mid(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<Destroyer02Mid>(args, first, second);
}

// The five tentacle trees start without an object, because the tentacles are not known until
// LoadTentacles replaces them. The core trees play on the boss itself.
Destroyer02Mid::Destroyer02Mid(const BaseArgs* args)
    : BaseBoss(STATE_COUNT, args, LAYER_COUNT), mCamera(*this), mBodyTree(AnimTreeHelper::kOwnTree, kSelf),
      mMashTree(AnimTreeHelper::kOwnTree, kSelf), maTentacleTrees{{AnimTreeHelper::kOwnTree, kNoGameObjHandle},
                                                                  {AnimTreeHelper::kOwnTree, kNoGameObjHandle},
                                                                  {AnimTreeHelper::kOwnTree, kNoGameObjHandle},
                                                                  {AnimTreeHelper::kOwnTree, kNoGameObjHandle},
                                                                  {AnimTreeHelper::kOwnTree, kNoGameObjHandle}},
      maCoreTrees{
          {AnimTreeHelper::kOwnTree, kSelf}, {AnimTreeHelper::kOwnTree, kSelf}, {AnimTreeHelper::kOwnTree, kSelf}}
{
    muiTingle = BossUtil::kNoTingle;
    // The boss's actual handle, used as the target of messages to itself and as the attacker in
    // hits it deals.
    mhSelf = gpAPIGameObj->GetGameObj(kSelf, nullptr);
    RegisterStates();
    gpAPIGameObj->AddGroupMask(kSelf, nullptr, kGroupMask);
    gpAPIGameObj->SetGroupId(kSelf, nullptr, kGroupId);
    const uint16_t bodyParts = GetArgs() != nullptr ? GetArgs()->ReadField<uint16_t>(kArgBodyPartCount, 0) : 0;
    // Bounded by the size of maBodyParts. This count, not the number of parts set later, is the
    // limit that SetBodyPart and the lookups test against.
    muiBodyPartCount = std::min<uint32_t>(bodyParts, kMaxBodyParts);
    muiBodyLayer = ArgU32(kArgBodyLayer, kNoName);
    muiMashCueLayer = ArgU32(kArgMashCueLayer, kNoName);
    // The boss waits in its intro until the level activates it.
    SetNextState(STATE_INTRO, LAYER_PHASE);
}

Destroyer02Mid::~Destroyer02Mid()
{
    // Takes back what the boss changed outside itself: the player's boss fight flag, its
    // sentinels, and the bone hierarchies of the hero and of one named object.
    SetInBossFight(false);
    ClearSentinels();
    ResetHierarchy(PlayerData::smPlayerInfo.mhHero);
    ResetHierarchy(gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, kResetObjectName));
    for (Destroyer02Tentacle& chain : maTentacleChains)
        chain.Free();
    // The cobra nodes were handed in through SetCobraChain, so the pointer is dropped here and not
    // freed.
    mpCobraNodes = nullptr;
    muiCobraNodeCount = 0;
}

void Destroyer02Mid::RegisterStates()
{
    constexpr uint32_t kNoParent = BaseObjectStateEntry::kNoParent;
    // Fills the unused hooks with null. Phases and sub-states share this one table; the layer
    // passed to SetNextState separates them. A state without a step function has to be left by
    // something else, such as a notify action or an animation end.
    auto state = [this](uint32_t index, StepFn update, TransitionFn enter, TransitionFn exit, StepFn post = nullptr) {
        SetStateFn(index, update, enter, exit, nullptr, nullptr, post, kNoParent);
    };
    using D = Destroyer02Mid;
    state(STATE_INTRO, nullptr, static_cast<TransitionFn>(&D::EnterIntro), static_cast<TransitionFn>(&D::ExitIntro));
    state(STATE_PHASE1, static_cast<StepFn>(&D::UpdatePhase1), nullptr, nullptr,
          static_cast<StepFn>(&D::PostUpdatePhase1));
    state(STATE_PHASE2, nullptr, static_cast<TransitionFn>(&D::EnterPhase2), static_cast<TransitionFn>(&D::ExitPhase2));
    state(STATE_BOSS_DEATH, nullptr, static_cast<TransitionFn>(&D::EnterBossDeath), nullptr);
    state(STATE_P1_IDLE, static_cast<StepFn>(&D::UpdateP1Idle), static_cast<TransitionFn>(&D::EnterP1Idle), nullptr);
    state(STATE_P1_SCREAM, static_cast<StepFn>(&D::UpdateP1Scream), static_cast<TransitionFn>(&D::EnterP1Scream),
          static_cast<TransitionFn>(&D::ExitP1Scream));
    state(STATE_P1_MOVING, static_cast<StepFn>(&D::UpdateP1Moving), nullptr,
          static_cast<TransitionFn>(&D::ExitP1Moving));
    state(STATE_P1_COME_OUT_WARNING, static_cast<StepFn>(&D::UpdateP1ComeOutWarning),
          static_cast<TransitionFn>(&D::EnterP1ComeOutWarning), static_cast<TransitionFn>(&D::ExitP1ComeOutWarning));
    state(STATE_P1_COME_OUT_UNDER_VN, static_cast<StepFn>(&D::UpdateP1ComeOutUnderVN), nullptr, nullptr);
    state(STATE_P1_OUT_IDLE, nullptr, static_cast<TransitionFn>(&D::EnterP1OutIdle),
          static_cast<TransitionFn>(&D::ExitP1OutIdle));
    state(STATE_P1_IN_COBRA, nullptr, static_cast<TransitionFn>(&D::EnterP1InCobra), nullptr);
    state(STATE_P1_OUT_COBRA, nullptr, static_cast<TransitionFn>(&D::EnterP1OutCobra),
          static_cast<TransitionFn>(&D::ExitP1OutCobra));
    state(STATE_P1_PULL_BACK_IN, static_cast<StepFn>(&D::UpdateP1PullBackIn),
          static_cast<TransitionFn>(&D::EnterP1PullBackIn), nullptr);
    state(STATE_P1_HURT, static_cast<StepFn>(&D::UpdateP1Hurt), static_cast<TransitionFn>(&D::EnterP1Hurt), nullptr);
    state(STATE_P1_LASER, nullptr, static_cast<TransitionFn>(&D::EnterP1Laser),
          static_cast<TransitionFn>(&D::ExitP1Laser));
    state(STATE_P1_FINALE, nullptr, static_cast<TransitionFn>(&D::EnterP1Finale),
          static_cast<TransitionFn>(&D::ExitP1Finale));
    RegisterPhase3States();
}

// --- Arguments -------------------------------------------------------------------------------

uint32_t Destroyer02Mid::ArgU32(size_t offset, uint32_t fallback) const
{
    // Offsets are bytes into the construction arguments. Each of these small readers wraps the
    // current arguments anew, so nothing is cached between calls.
    return BossArgsReader(GetArgs()).U32(offset, fallback);
}

float Destroyer02Mid::ArgF32(size_t offset) const
{
    return BossArgsReader(GetArgs()).F32(offset);
}

GameObjHandle Destroyer02Mid::ArgObject(size_t offset, GameObjectTypes_e type) const
{
    return BossArgsReader(GetArgs()).Object(offset, type);
}

uint32_t Destroyer02Mid::ArgBone(size_t offset, GameObjHandle object) const
{
    // The bone name is searched in the given object, so that object must be resolved before its
    // bone, as PostInit does with the launcher.
    return BossArgsReader(GetArgs()).Bone(offset, object);
}

ResourceHandle Destroyer02Mid::ArgAnimation(size_t offset) const
{
    return BossArgsReader(GetArgs()).Animation(offset);
}

const BaseArgs* Destroyer02Mid::ArgRecord(size_t offset, size_t minSize) const
{
    // minSize is the number of bytes the caller is going to read from the record.
    return BossArgsReader(GetArgs()).Record(offset, minSize);
}

uint32_t Destroyer02Mid::ArgArrayCount(size_t offset) const
{
    return BossArgsReader(GetArgs()).ArrayCount(offset);
}

uint32_t Destroyer02Mid::ArgArrayWord(size_t offset, uint32_t i) const
{
    return BossArgsReader(GetArgs()).ArrayWord(offset, i);
}

void Destroyer02Mid::FireActions(size_t offset, GameObjHandle actor) const
{
    if (GetArgs() == nullptr)
        return;
    // Without an actor the actions get no context; with one, it is passed along as their sender.
    if (actor == kNoGameObjHandle) {
        TriggerHelper::Fire(GetArgs(), offset);
        return;
    }
    ActionContext context(actor, 0);
    TriggerHelper::Fire(GetArgs(), offset, &context);
}

// --- Set-up ----------------------------------------------------------------------------------

void Destroyer02Mid::Init()
{
    BaseBoss::Init();
    // The registration tests let Init run again without registering the ghost and camera modules
    // twice.
    if (!mGhosts.IsRegisteredWithOwner())
        mGhosts.RegisterOwner(this, nullptr, kSelf);
    if (!mCamera.IsRegisteredWithOwner())
        mCamera.RegisterOwner(this, nullptr, kSelf);
    gpAPILogic->SetBigLogic(kSelf, nullptr, true);
}

void Destroyer02Mid::PostInit()
{
    BaseBoss::PostInit();
    const auto* ghosts = static_cast<const Boss_GhostsMgrModule::SettingsArgs*>(
        ArgRecord(kArgGhosts, Boss_GhostsMgrModule::SettingsArgs::kStates + sizeof(uint32_t)));
    // The flag records that the ghost module accepted its settings. Activate starts the module
    // only when it is set.
    if (ghosts != nullptr && mGhosts.SetParams(ghosts))
        muiFlags |= kFlagGhostsValid;
    muiReferenceBone = ArgBone(kArgReferenceBone, kSelf);
    muiLaserBone = ArgBone(kArgLaserBone, kSelf);
    muiThirdBone = ArgBone(kArgThirdBone, kSelf);
    muiCameraLookAtBone = ArgBone(kArgCameraLookAtBone, kSelf);
    mhLauncher = ArgObject(kArgLauncher, GAMEOBJ_3DOBJ);
    // Searched in the launcher, hence after the line that finds it.
    muiLauncherBone = ArgBone(kArgLauncherBone, mhLauncher);
    mhAttachment = ArgObject(kArgAttachment, GAMEOBJ_ALL);
    mhWarningMarker = ArgObject(kArgWarningMarker, GAMEOBJ_BASE);
    mhCutscene = ArgObject(kArgCutscene, GAMEOBJ_BASE);
    mhCobraFocus = ArgObject(kArgCobraFocus, GAMEOBJ_ZONE);
    mhSentinelTemplate = ArgObject(kArgSentinelTemplate, GAMEOBJ_3DOBJ);
    mhHelipad = ArgObject(kArgHelipad, GAMEOBJ_ALL);
    mhPhase3Object = ArgObject(kArgPhase3Object, GAMEOBJ_ZONE);
    mSpawnA = BossFrame(ArgObject(kArgSpawnPointA, GAMEOBJ_BASE));
    mSpawnB = BossFrame(ArgObject(kArgSpawnPointB, GAMEOBJ_BASE));
    // Placement, tentacles and cores come last. LoadTentacles redirects messages to mhSelf, which
    // the constructor has already set.
    LoadPlacement();
    LoadTentacles();
    LoadCores();
}

void Destroyer02Mid::LoadTentacles()
{
    muiTentacleCount = 0;
    const uint32_t count = std::min(ArgArrayCount(kArgTentacles), kMaxTentacles);
    for (uint32_t i = 0; i < count; ++i) {
        const GameObjHandle tentacle = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, ArgArrayWord(kArgTentacles, i));
        mahTentacles[muiTentacleCount] = tentacle;
        maTentacleTrees[muiTentacleCount] = AnimTreeHelper(AnimTreeHelper::kOwnTree, tentacle);
        // A tentacle that is not found still takes up its slot. Other methods address tentacles by
        // fixed numbers, so the order of the argument list has to be kept.
        if (tentacle != kNoGameObjHandle) {
            maTentacleChains[muiTentacleCount].Initialize(tentacle);
            // Messages for the tentacle now reach the boss wrapped as kMsgRedirected, which is how
            // HandleMessage learns that a tentacle's animation has ended.
            gpAPILogic->RedirectMessageHandler(tentacle, nullptr, mhSelf, nullptr);
        }
        ++muiTentacleCount;
    }
    muiTentacleBone = ArgBone(kArgTentacleBone, mahTentacles[0]);
}

void Destroyer02Mid::LoadCores()
{
    muiCoreCount = 0;
    const unsigned count = TriggerHelper::SubRecordCount(GetArgs(), kArgCores);
    for (unsigned i = 0; i < count && muiCoreCount < kMaxCores; ++i) {
        const BaseArgs* entry = TriggerHelper::SubRecord(GetArgs(), kArgCores, i);
        // Unlike tentacles, unusable core entries are dropped and the list closes up: if the
        // second of three entries has no object, the third becomes core 1.
        if (entry == nullptr || !entry->Covers(0, kCoreEntrySize))
            continue;
        const GameObjHandle object =
            gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, entry->ReadField<uint32_t>(kCoreObject, kNoName));
        if (object == kNoGameObjHandle)
            continue;
        Core& core = maCores[muiCoreCount];
        // Starts from a fresh record, so loading again leaves no taken mark from before.
        core = Core{};
        core.mhObject = object;
        core.mhSocketParent =
            gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, entry->ReadField<uint32_t>(kCoreSocketParent, kNoName));
        // The bone index belongs to the socket parent, which is why the parent is resolved first.
        core.muiSocketBone = gpAPI3dObj->FindBoneIndexFromCRC(core.mhSocketParent, nullptr,
                                                              entry->ReadField<uint32_t>(kCoreSocketBone, kNoName));
        core.mhDelivered =
            gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, entry->ReadField<uint32_t>(kCoreDelivered, kNoName));
        BUVector3 right(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f), position(0.0f, 0.0f, 0.0f);
        // The core's pose at load time is saved as its socket frame and position, before the fight
        // can move it.
        gpAPIGameObj->GetPos(object, nullptr, &right, &up, &at, &position);
        core.mSocketFrame.SetRow(BXMatrix3::kRightRow, right);
        core.mSocketFrame.SetRow(BXMatrix3::kUpRow, up);
        core.mSocketFrame.SetRow(BXMatrix3::kAtRow, at);
        core.mSocketPosition = position;
        ++muiCoreCount;
    }
}

// --- Level-side lists ------------------------------------------------------------------------

bool Destroyer02Mid::AddWeakSpot(const WeakSpot& spot)
{
    // Like the other Add functions, refuses with false once the fixed array is full, and leaves
    // the list unchanged.
    if (muiWeakSpotCount >= kMaxWeakSpots)
        return false;
    maWeakSpots[muiWeakSpotCount++] = spot;
    return true;
}

bool Destroyer02Mid::SetBodyPart(uint32_t index, uint32_t bone, GameObjHandle object)
{
    // Writes a slot instead of appending. The index has to lie below the count read from the
    // arguments, not just below the array size.
    if (index >= muiBodyPartCount)
        return false;
    maBodyParts[index] = BodyPart{bone, object};
    return true;
}

bool Destroyer02Mid::AddCobraAnchor(const BXVector3& anchor)
{
    if (muiCobraAnchorCount >= kMaxCobraAnchors)
        return false;
    maCobraAnchors[muiCobraAnchorCount++] = anchor;
    return true;
}

bool Destroyer02Mid::AddToDeactivationList(GameObjHandle object)
{
    if (muiDeactivationCount >= kMaxDeactivationList)
        return false;
    mahDeactivationList[muiDeactivationCount++] = object;
    return true;
}

bool Destroyer02Mid::AddLight(uint32_t handle, float baseIntensity)
{
    if (muiLightCount >= kMaxLights)
        return false;
    maLights[muiLightCount++] = Light{handle, baseIntensity};
    return true;
}

void Destroyer02Mid::SetCobraChain(Destroyer02ChainNode* nodes, uint32_t count)
{
    // Keeps the caller's array without copying it, so the nodes must live as long as the boss uses
    // them. A null array forces the count to 0, so loops over the count do not touch it.
    mpCobraNodes = nodes;
    muiCobraNodeCount = nodes != nullptr ? count : 0;
}

void Destroyer02Mid::SetCobraFrames(const BXMatrix4& first, const BXMatrix4& second, const BXMatrix4& reference)
{
    mCobraFirst = first;
    mCobraSecond = second;
    mReferenceFrame = reference;
}

const Destroyer02Mid::WeakSpot& Destroyer02Mid::GetWeakSpot(uint32_t i) const
{
    // The index must be below the count. The getters here assert this, while the Add and Set
    // functions above refuse with false.
    BU_ASSERT(i < muiWeakSpotCount, "weak spot index past the list");
    return maWeakSpots[i];
}

const Destroyer02Mid::Core& Destroyer02Mid::GetCore(uint32_t i) const
{
    BU_ASSERT(i < muiCoreCount, "core index past the list");
    return maCores[i];
}

const Destroyer02Mid::Sentinel& Destroyer02Mid::GetSentinel(uint32_t i) const
{
    BU_ASSERT(i < muiSentinelCount, "sentinel index past the list");
    return maSentinels[i];
}

const Destroyer02Mid::BodyPart& Destroyer02Mid::GetBodyPart(uint32_t i) const
{
    BU_ASSERT(i < muiBodyPartCount, "body part index past the list");
    return maBodyParts[i];
}

const Destroyer02Tentacle& Destroyer02Mid::GetTentacle(uint32_t i) const
{
    BU_ASSERT(i < muiTentacleCount, "tentacle index past the list");
    return maTentacleChains[i];
}

// --- Lifecycle -------------------------------------------------------------------------------

void Destroyer02Mid::Activate()
{
    // Puts everything back to its state before the fight, because a respawn can lead here too. The
    // fight itself begins later, when the message posted at the end arrives.
    if ((muiFlags & kFlagGhostsValid) != 0)
        SetNextModule(&mGhosts, LAYER_GHOSTS);
    SetNextModule(&mCamera, LAYER_CAMERA);
    for (uint32_t i = 0; i < muiTentacleCount; ++i)
        ActivateObject(mahTentacles[i], false);
    for (uint32_t i = 0; i < muiCoreCount; ++i) {
        ActivateObject(maCores[i].mhObject, false);
        maCores[i].mbTaken = 0;
    }
    // Sentinels left from an earlier attempt are told to remove themselves before the list is
    // emptied.
    ClearSentinels();
    SetMagneticObjects(false);

    mfPhaseTimer = 0.0f;
    // Clears the flags that belong to one attempt. kFlagGhostsValid is not among them, since
    // PostInit sets it once.
    muiFlags &=
        ~(kFlagMash | kFlagDodged | kFlagGrabEscaped | kFlagFinale | kFlagCounterAttack | kFlagActivationCleared);
    for (uint32_t i = 0; i < muiDeactivationCount; ++i)
        gpAPILogic->SendMessage(mahDeactivationList[i], nullptr, kMsgDeActivate, nullptr);
    EnableTingle(false);
    muiCarriedCore = kNoIndex;

    mBank.muiLaserHits = 0;
    mBank.muiLaserHitLimit = ArgU32(kArgLaserHitLimit, 0);
    // The bit operations work in int, so the result is cast back to the 16-bit field. Bits not
    // named here keep their value.
    mBank.muiFlags =
        static_cast<uint16_t>((mBank.muiFlags & ~(Bank::kFlag1 | Bank::kFlag10 | Bank::kFlag80)) | Bank::kFlagActive);

    for (uint32_t i = 0; i < muiWeakSpotCount; ++i) {
        WeakSpot& spot = maWeakSpots[i];
        // The loop stops one short of kObjectCount, and slot 3 is handled apart: it is off here,
        // goes on in HandleCoreHit and off again in DestroySelectedWeakSpot.
        for (uint32_t k = 0; k + 1 < WeakSpot::kObjectCount; ++k)
            ActivateObject(spot.mahObjects[k], true);
        ActivateObject(spot.mahObjects[3], false);
        SetMaterialSwaps(spot, false);
        // A spot gets the reset message only if the last attempt changed it, so this test has to
        // come before the state is set to INTACT.
        if (spot.muiState != WeakSpot::INTACT)
            gpAPILogic->PostMessage(spot.mahObjects[1], nullptr, kMsgWeakSpotReset, nullptr, 0,
                                    ENGINE_STATE_CURRENT_PHASE);
        spot.muiState = WeakSpot::INTACT;
    }

    LoadPersistentStage();
    ResetHierarchy(kSelf);
    FireActions(kArgActivationActions);
    // The start is delayed by kfStartFightDelay; HandleMessage calls StartFight when the message
    // comes back.
    gpAPILogic->PostDelayedMessage(mhSelf, nullptr, kMsgStartFight, nullptr, 0, 0, MSG_TIME_DELAY_STEP,
                                   kfStartFightDelay, 0);
}

void Destroyer02Mid::StartFight()
{
    FireActions(kArgFightStartActions);
    SetGhostPhase(GHOSTS_IDLE);
    // A plain variable, not a constant, because the message takes a non-const pointer to its data.
    float ratio = ArgF32(kArgRegenRatio);
    gpAPILogic->SendMessage(HealthManager::smhHealthManagerHandle, nullptr, HealthManager::kMsgSetRegenRatio, &ratio);
    SetInBossFight(true);
    // Changes just the copy in the bank. WritePersistentStage is the function that also stores a
    // stage for later.
    mBank.muiProgressStage = kStagePhase2;
    SetPhase(STATE_PHASE2);
    // No sub-state is carried into the new phase.
    SetSubState(kNoState);
}

void Destroyer02Mid::Deactivate()
{
    // Undoes what Activate and StartFight set up: cores and tentacles go off, health regeneration
    // returns to normal, the boss fight flag is cleared and the phase layer is emptied. Messages
    // for deactivation and for a level respawn both lead here.
    for (uint32_t i = 0; i < muiCoreCount; ++i) {
        ActivateObject(maCores[i].mhObject, false);
        maCores[i].mbTaken = 0;
    }
    for (uint32_t i = 0; i < muiTentacleCount; ++i)
        ActivateObject(mahTentacles[i], false);
    SetMagneticObjects(false);
    FireActions(kArgDeactivationActions);
    gpAPILogic->SendMessage(HealthManager::smhHealthManagerHandle, nullptr, HealthManager::kMsgResetRegenRatio,
                            nullptr);
    SetInBossFight(false);
    SetGhostPhase(GHOSTS_IDLE);
    SetPhase(kNoState);
    SetNextModule(nullptr, LAYER_SPARE);
    SetNextModule(nullptr, LAYER_GHOSTS);
}

void Destroyer02Mid::LoadPersistentStage()
{
    PersistanceManager::GetMemory_MsgData request{gpAPIGameObj->GetGameObjCRC(kSelf, nullptr), kStageRecordSize,
                                                  nullptr};
    gpAPILogic->SendMessage(PersistanceManager::smhMyHandle, nullptr, PersistanceManager::kMsgGetMemory, &request);
    // SendMessage has been handled by the time it returns, so the manager's answer can be read
    // here. Without stored memory the bank keeps the stage it had.
    if (request.mpData != nullptr)
        std::memcpy(&mBank.muiProgressStage, request.mpData, sizeof(mBank.muiProgressStage));
}

void Destroyer02Mid::WritePersistentStage(uint32_t stage)
{
    mBank.muiProgressStage = stage;
    PersistanceManager::GetMemory_MsgData request{gpAPIGameObj->GetGameObjCRC(kSelf, nullptr), kStageRecordSize,
                                                  nullptr};
    gpAPILogic->SendMessage(PersistanceManager::smhMyHandle, nullptr, PersistanceManager::kMsgGetMemory, &request);
    // The answer points into the manager's own memory for this object, so copying the stage there
    // is what saves it. The bank above is updated even when there is no such memory.
    if (request.mpData != nullptr)
        std::memcpy(request.mpData, &stage, sizeof(stage));
}

void Destroyer02Mid::SetInBossFight(bool on) const
{
    // The flag is set before the notification, so whoever reacts to it reads the new value.
    PlayerData::smPlayerInfo.mbBossFight = on ? 1 : 0;
    PlayerData::NotifyPlayerContextHasChanged(0, ManagerMessaging::ShouldPost(false));
}

// --- Messages --------------------------------------------------------------------------------

uint32_t Destroyer02Mid::HandleMessage(uint32_t id, void* data)
{
    // Messages not listed here, and some listed ones whose content does not fit, go on to
    // BaseBoss. The three halo messages return 0 when they come without data.
    switch (id) {
    case kMsgAnimEnd:
        HandleAnimEnd(data);
        return 1;
    case kMsgRedirected: {
        const auto* redirected = static_cast<const GOGameObj::RedirectedMessage*>(data);
        // A tentacle's animation end is unwrapped and treated like the boss's own. Other
        // redirected messages are left to the base class.
        if (redirected != nullptr && redirected->id == kMsgAnimEnd) {
            HandleAnimEnd(redirected->payload);
            return 1;
        }
        return BaseBoss::HandleMessage(id, data);
    }
    case kMsgSentinelLaunchedAtMe: {
        // The fourth word names the sentinel.
        constexpr size_t kSentinelWord = 3;
        if (data != nullptr) {
            const auto* words = static_cast<const GameObjHandle*>(data);
            Sentinel* sentinel = FindSentinel(words[kSentinelWord]);
            // Only a sentinel in the LAUNCHED state is stunned, so a repeated message about one
            // that is already finished has no effect.
            if (sentinel != nullptr && sentinel->muiState == Sentinel::LAUNCHED)
                SentinelStun(sentinel->mhObject);
        }
        return 2;
    }
    case kMsgHit:
        // A hit matters only when the attacker is a listed sentinel. Any other hit is consumed
        // here without effect and does not reach BaseBoss.
        if (data != nullptr && FindSentinel(static_cast<const HitData*>(data)->attacker) != nullptr)
            SentinelStun(static_cast<const HitData*>(data)->attacker);
        return 1;
    case kMsgContact:
        if (data == nullptr)
            return 1;
        // Contacts of other kinds belong to the base class; explosions are turned into damage by
        // HandleContact.
        if (static_cast<const ContactReport_MsgData*>(data)->muiKind != kContactKindExplosion)
            return BaseBoss::HandleMessage(id, data);
        HandleContact(static_cast<const ContactReport_MsgData*>(data));
        return 1;
    // Consumed on purpose of the return value alone: answering 1 here keeps them from reaching the
    // base class.
    case kMsgIgnored119:
    case kMsgIgnored127:
    case kMsgIgnored1C31:
    case kMsgIgnored671E:
    case kMsgIgnored9F86:
        return 1;
    case kMsgDeActivate:
    case kMsgLevelRespawn:
        Deactivate();
        return 1;
    case kMsgDeactivateObject:
        // The fight is shut down before the object is switched off, so its tentacles, cores and
        // player flags do not stay as they were.
        Deactivate();
        gpAPIGameObj->Activate(kSelf, nullptr, TriggerHelper::kDeactivate);
        return 1;
    case kMsgStartFight:
        StartFight();
        return 1;
    case kMsgSentinelDone:
    case kMsgSentinelDestroyed:
    case kMsgSentinelLaunched: {
        // All three messages begin with the sentinel's handle. Launched moves it to LAUNCHED, the
        // other two to FINISHED, and an unknown handle is ignored.
        Sentinel* sentinel = data != nullptr ? FindSentinel(*static_cast<const GameObjHandle*>(data)) : nullptr;
        if (sentinel != nullptr)
            sentinel->muiState = id == kMsgSentinelLaunched ? Sentinel::LAUNCHED : Sentinel::FINISHED;
        return 1;
    }
    case kMsgActivate:
        Activate();
        return 1;
    case kMsgPostRespawn:
        // Whether the boss comes back by itself after a respawn is a setting; with 0 it waits for
        // kMsgActivate.
        if (ArgU32(kArgRespawnActivates, 0) != 0)
            Activate();
        return 1;
    case kMsgMarkBank:
        mBank.muiFlags |= Bank::kFlagMarked;
        return 1;
    case kMsgSpawnSentinel:
        SpawnSentinel();
        return 1;
    case kMsgCorePullStep:
        CorePullStep();
        return 1;
    case kMsgPlaceSentinels:
        PlaceSentinels();
        return 1;
    case kMsgGetKind:
        if (data != nullptr)
            *static_cast<uint32_t*>(data) = kKindAnswer;
        return 1;
    case kMsgGetReward:
        if (data != nullptr)
            *static_cast<uint32_t*>(data) = kRewardAnswer;
        return 1;
    case kMsgTentacleHalo:
        if (data == nullptr)
            return 0;
        // The boss may have fewer tentacles than the warning one needs. It then passes no handle,
        // which SetHalo ignores.
        SetHalo(muiTentacleCount > kWarningTentacle ? mahTentacles[kWarningTentacle] : kNoGameObjHandle,
                *static_cast<const uint8_t*>(data) != 0);
        return 1;
    case kMsgLauncherHalo:
        if (data == nullptr)
            return 0;
        SetHalo(mhLauncher, *static_cast<const uint8_t*>(data) != 0);
        return 1;
    case kMsgCoreHalos:
        if (data == nullptr)
            return 0;
        SetCoreHalos(*static_cast<const uint8_t*>(data) != 0);
        return 1;
    case kMsgUpdateCobraCam:
        if (data != nullptr)
            UpdateCobraCam(*static_cast<const float*>(data));
        return 1;
    case kMsgUpdateCobraPose:
        if (data != nullptr)
            UpdateCobraPose(*static_cast<const float*>(data));
        return 1;
    case kMsgCobraBones:
        CobraBones();
        return 1;
    case kMsgReferenceBoneFrame:
        SetReferenceBoneFrame();
        return 1;
    default:
        return BaseBoss::HandleMessage(id, data);
    }
}

void Destroyer02Mid::HandleAnimEnd(void* data)
{
    if (data == nullptr)
        return;
    const auto& end = *static_cast<const AnimCueEnd_MsgData*>(data);
    // Phase 1 handles the event on the calling thread, while phase 3 requires the main thread. In
    // any other phase the end of an animation is ignored.
    if (Phase() == STATE_PHASE1) {
        HandleAnimEndPhase1(end);
        return;
    }
    if (Phase() != STATE_PHASE3)
        return;
    if (gpAPILogic->IsRunningOnMainThread()) {
        HandleAnimEndPhase3(end);
        return;
    }
    // Called off the main thread, the event is posted back to the boss and comes through
    // HandleMessage again. The phase is tested anew then, so an event that arrives after phase 3
    // has ended is no longer handled as one of its own.
    gpAPILogic->PostMessage(mhSelf, nullptr, kMsgAnimEnd, &end, sizeof(end), ENGINE_STATE_CURRENT_PHASE);
}

void Destroyer02Mid::HandleContact(const ContactReport_MsgData* report)
{
    const GameObjHandle object = report->mhObject;
    if (object == kNoGameObjHandle)
        return;
    // Objects of this group are told to explode, and still receive the hit below.
    if (gpAPIGameObj->GetGroupId(object, nullptr) == kGroupIdExplodes) {
        const uint8_t payload = 0;
        gpAPILogic->PostMessage(object, nullptr, kMsgExplode, &payload, sizeof(payload), ENGINE_STATE_CURRENT_PHASE);
    }
    const auto* damage =
        static_cast<const ParamDescBlocks::HitDamageArgs*>(ArgRecord(kArgContactDamage, BaseArgs::kHeaderSize));
    HitData hit;
    // Without a damage record the hit keeps its default values but is posted all the same.
    if (damage != nullptr) {
        HitDamageData settings;
        settings.FillFrom(*damage);
        settings.CopyTo(hit);
    }
    // Filled in after CopyTo, so the settings cannot replace the attacker, direction and flags.
    hit.attacker = mhSelf;
    // Points from the contact to the object, so it is pushed away: an object at x 5 touched at x 2
    // gets 3. The length is not normalised here.
    hit.direction = PositionOf(object) - report->mContact;
    hit.flags = HitData::kFlagDirectionValid;
    HitData::PostHit(object, hit);
}

uint32_t Destroyer02Mid::HandleAction(const ActionContext* context)
{
    const uint32_t parameter = TriggerHelper::ActionField(context, kActionParameter, kNoName);
    switch (TriggerHelper::ActionId(context)) {
    case kActionConsumed:
        return 1;
    case kActionSelectWeakSpot: {
        const GameObjHandle object = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, parameter);
        // The old selection is dropped before the search, so an object that matches no body part
        // leaves nothing selected.
        muiSelectedWeakSpot = kNoIndex;
        for (uint32_t i = 0; i < muiWeakSpotCount && object != kNoGameObjHandle; ++i) {
            const uint32_t part = maWeakSpots[i].muiBodyPart;
            // A weak spot is recognised by the object of its body part, and the first match wins.
            if (part < muiBodyPartCount && maBodyParts[part].mhObject == object) {
                muiSelectedWeakSpot = i;
                break;
            }
        }
        muiFlags &= ~kFlagSurfacedUnderHero;
        return 1;
    }
    case kActionCarryCore: {
        // The parameter counts from 1: 0 or a number above the core count means no core is
        // carried, and 2 selects index 1.
        if (parameter == 0 || parameter > muiCoreCount) {
            muiCarriedCore = kNoIndex;
            return 1;
        }
        muiCarriedCore = parameter - 1;
        const uint8_t off = 0;
        gpAPILogic->PostMessage(mhSelf, nullptr, kMsgCoreHalos, &off, sizeof(off), ENGINE_STATE_CURRENT_PHASE);
        return 1;
    }
    case kActionCutsceneHeroDeath:
        // The same action from any sender but the boss's own cutscene is consumed without effect.
        if (context->mhSender != kNoGameObjHandle && context->mhSender == mhCutscene)
            PostToHero(kMsgHeroCutsceneDeath, nullptr, 0);
        return 1;
    case kActionNotify:
        HandleNotifyAction(context->mhSender, parameter);
        return 1;
    default:
        return BaseBoss::HandleAction(context);
    }
}

// --- Notify actions --------------------------------------------------------------------------

void Destroyer02Mid::HandleNotifyAction(GameObjHandle actor, uint32_t value)
{
    using namespace Enums;
    switch (value) {
    case D02NOTIFY_SURFACED:
        // The flag records which way the boss surfaced. Under the hero it idles for kfSurfacedIdle
        // before pulling back in; otherwise it pulls back at once.
        if (SubState() == STATE_P1_COME_OUT_UNDER_VN) {
            IdleThen(STATE_P1_PULL_BACK_IN, kfSurfacedIdle);
            muiFlags |= kFlagSurfacedUnderHero;
        } else {
            SetSubState(STATE_P1_PULL_BACK_IN);
            muiFlags &= ~kFlagSurfacedUnderHero;
        }
        return;
    case D02NOTIFY_MASH_COUNTER_DELAY:
        mfMashCounterClock += kfMashCounterStep;
        return;
    case D02NOTIFY_LASER_STOP:
        muiFlags &= ~kFlagArmed;
        return;
    case D02NOTIFY_CUTSCENE_END:
        // The cutscene is stopped first, then phase 2 begins with no sub-state.
        gpAPILogic->SendMessage(mhCutscene, nullptr, CutscenePlayer::kMsgStop, nullptr);
        SetPhase(STATE_PHASE2);
        SetSubState(kNoState);
        return;
    case D02NOTIFY_WEAK_SPOT_DESTROYED:
        DestroySelectedWeakSpot();
        return;
    case D02NOTIFY_LASER_HIT:
        ScoreLaserHit();
        return;
    case D02NOTIFY_TO_PHASE3:
        SetPhase(STATE_PHASE3);
        return;
    case D02NOTIFY_HELIPAD_IMPACT:
        HelipadImpact();
        return;
    case D02NOTIFY_TENTACLE_STRIKE_A:
        TentacleStrike(kStrikeTentacleA, kArgStrikeACentre, kArgStrikeAActions);
        return;
    case D02NOTIFY_TENTACLE_STRIKE_B:
        TentacleStrike(kStrikeTentacleB, kArgStrikeBCentre, kArgStrikeBActions);
        return;
    case D02NOTIFY_DODGE_CHECK:
        // The counter-attack is called off if the hero dodged or no mash is running. With a mash
        // running and no dodge, the boss goes on to the sentinels.
        if ((muiFlags & kFlagDodged) != 0 || (muiFlags & kFlagMash) == 0)
            muiFlags &= ~kFlagCounterAttack;
        else
            SetSubState(STATE_P3_SENTINELS);
        return;
    case D02NOTIFY_DODGED:
        muiFlags |= kFlagDodged;
        return;
    case D02NOTIFY_DODGE_RESET:
        // During a counter-attack the dodge result must stay, so the reset is ignored.
        if ((muiFlags & kFlagCounterAttack) != 0)
            return;
        muiFlags &= ~kFlagDodged;
        // The zero goes to the hero only while a dodge state is active on its layer.
        if (GetCurrentState(LAYER_DODGE) != kNoState) {
            const uint32_t zero = 0;
            PostToHero(kMsgHeroDodgeWarning, &zero, sizeof(zero));
        }
        return;
    case D02NOTIFY_CORE_HIT:
        for (uint32_t i = 0; i < muiWeakSpotCount; ++i) {
            // The sender is matched against slot 0 of each weak spot. An empty sender must not
            // match, because a slot can be empty too.
            if (actor != kNoGameObjHandle && maWeakSpots[i].mahObjects[0] == actor) {
                HandleCoreHit(i);
                return;
            }
        }
        return;
    case D02NOTIFY_MASH:
        muiFlags |= kFlagMash;
        SetSubState(STATE_P3_MASH);
        return;
    case D02NOTIFY_GRAB_ESCAPED:
        muiFlags |= kFlagGrabEscaped;
        // Leaves the grab with a blend of 0.5, then empties the dodge layer.
        PlayAnimSet(kArgGrabEscapeSet, kPlayDefault, kTransitionBlend, 0.5f);
        SetNextState(kNoState, LAYER_DODGE);
        FireActions(kArgGrabEscapedActions);
        return;
    case D02NOTIFY_SAVE_SCIENTIST:
        // Clears all three mash results, so a later mash does not start as already won or escaped.
        muiFlags &= ~(kFlagMash | kFlagMashWon | kFlagGrabEscaped);
        SetSubState(STATE_P3_SAVE_SCIENTIST);
        return;
    case D02NOTIFY_MASH_RESET:
        muiFlags &= ~(kFlagMash | kFlagMashWon | kFlagGrabEscaped);
        FireActions(kArgNotify17Actions);
        return;
    case D02NOTIFY_FINALE:
        muiFlags |= kFlagFinale;
        SetSubState(STATE_P3_FINALE);
        return;
    case D02NOTIFY_FINALE_END: {
        muiFlags &= ~kFlagFinale;
        const Reward_MsgData reward{mhSelf, kRewardAnswer};
        // The experience is posted before the message that closes the reward, and both go to the
        // same manager in the same phase.
        gpAPILogic->PostMessage(CurrencyManager::smhMyHandle, nullptr, kMsgRewardXP, &reward, sizeof(reward),
                                ENGINE_STATE_CURRENT_PHASE);
        gpAPILogic->PostMessage(CurrencyManager::smhMyHandle, nullptr, kMsgRewardDone, nullptr, 0,
                                ENGINE_STATE_CURRENT_PHASE);
        return;
    }
    case D02NOTIFY_CORE_PULLED:
        PullCore();
        return;
    case D02NOTIFY_CORE_DROPPED:
        muiCarriedCore = kNoIndex;
        return;
    case D02NOTIFY_CORE_DELIVERED:
        DeliverCore();
        return;
    case D02NOTIFY_DEATH:
        SetPhase(STATE_BOSS_DEATH);
        SetSubState(kNoState);
        return;
    case D02NOTIFY_TO_PHASE1:
        SetPhase(STATE_PHASE1);
        return;
    default:
        // Values of 25 and above mean nothing.
        return;
    }
}

void Destroyer02Mid::DestroySelectedWeakSpot()
{
    // Acts on the spot picked by kActionSelectWeakSpot or by HandleCoreHit, and does nothing
    // without one.
    WeakSpot* spot = SelectedWeakSpot();
    if (spot == nullptr)
        return;
    spot->muiState = WeakSpot::DESTROYED;
    SetMaterialSwaps(*spot, true);
    const GameObjHandle part =
        spot->muiBodyPart < muiBodyPartCount ? maBodyParts[spot->muiBodyPart].mhObject : kNoGameObjHandle;
    // The body part is hidden by its camera mask and stays active, so it can still be passed as
    // the actor of the actions below.
    gpAPI3dObj->SetRenderCamMask(part, nullptr, kRenderHidden);
    ActivateObject(spot->mahObjects[3], false);
    FireActions(kArgWeakSpotDestroyedActions, part);
}

void Destroyer02Mid::ScoreLaserHit()
{
    WeakSpot* spot = SelectedWeakSpot();
    if (spot == nullptr)
        return;
    ++mBank.muiLaserHits;
    const GameObjHandle part =
        spot->muiBodyPart < muiBodyPartCount ? maBodyParts[spot->muiBodyPart].mhObject : kNoGameObjHandle;
    FireActions(kArgLaserHitActions, part);
    // The selection is used up, so a second laser hit notify scores nothing until a spot is
    // selected again. The part is looked up before this, while the selection still holds.
    muiSelectedWeakSpot = kNoIndex;
    SetSubState(STATE_P1_HURT);
}

void Destroyer02Mid::HandleCoreHit(uint32_t weakSpot)
{
    if (weakSpot >= muiWeakSpotCount)
        return;
    // Makes this the selected spot, so that a later destroy notify finds it.
    muiSelectedWeakSpot = weakSpot;
    WeakSpot& spot = maWeakSpots[weakSpot];
    // HIT outlasts the call: until the spot is destroyed or reset, AnyWeakSpotHit stays true and
    // changes what Invulnerable sends.
    spot.muiState = WeakSpot::HIT;
    for (uint32_t k = 0; k + 1 < WeakSpot::kObjectCount; ++k)
        ActivateObject(spot.mahObjects[k], false);
    ActivateObject(spot.mahObjects[3], true);
    const GameObjHandle part =
        spot.muiBodyPart < muiBodyPartCount ? maBodyParts[spot.muiBodyPart].mhObject : kNoGameObjHandle;
    FireActions(kArgWeakSpotHitActions, part);
    mBank.muiFlags |= Bank::kFlagCoreHit;
    Invulnerable(true);
    SetSubState(STATE_P1_OUT_COBRA);
}

// --- IsFunctional ----------------------------------------------------------------------------

bool Destroyer02Mid::IsFunctional(GameObjHandle part)
{
    // Asking about no part in particular counts as functional.
    if (part == kNoGameObjHandle)
        return true;
    if (Phase() == STATE_PHASE1) {
        for (uint32_t i = 0; i < muiWeakSpotCount; ++i) {
            const uint32_t index = maWeakSpots[i].muiBodyPart;
            if (index < muiBodyPartCount && maBodyParts[index].mhObject == part)
                return maWeakSpots[i].muiState == WeakSpot::HIT;
        }
        return true;
    }
    if (Phase() == STATE_PHASE3) {
        for (uint32_t i = 0; i < muiCoreCount; ++i) {
            if (maCores[i].mhObject == part)
                return maCores[i].mbTaken == 0;
        }
    }
    return true;
}

// --- Shared operations -----------------------------------------------------------------------

void Destroyer02Mid::SetGhostPhase(uint32_t phase, bool everyFrame)
{
    mGhosts.SetState(phase, everyFrame);
}

void Destroyer02Mid::PlayOnTree(AnimTreeHelper& tree, uint32_t layer, uint32_t name, uint32_t flags, uint8_t transition,
                                float blend)
{
    // A missing name or resource plays nothing and leaves the tree alone, so an animation set need
    // not fill every slot.
    if (name == kNoName)
        return;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name);
    if (resource == kNoResourceHandle)
        return;
    tree.Play(layer, resource, flags, transition, blend, 0.0f, 1.0f, 1.0f, kPlayLastWord);
}

// Plays one set across the whole boss. The record holds a name for the body, then a run of words
// for the tentacles and one for the cores: tentacle 2 reads the word 8 bytes after kFirstTentacle.
void Destroyer02Mid::PlayAnimSet(size_t set, uint32_t flags, uint8_t transition, float blend)
{
    const BaseArgs* record = ArgRecord(set, kAnimSetSize);
    if (record == nullptr)
        return;
    using Set = ParamDescBlocks::Destroyer02AnimSetArgs;
    PlayOnTree(mBodyTree, muiBodyLayer, record->ReadField<uint32_t>(Set::kBody, kNoName), flags, transition, blend);
    for (uint32_t k = 0; k < muiTentacleCount; ++k)
        PlayOnTree(maTentacleTrees[k], kObjectsLayer,
                   record->ReadField<uint32_t>(Set::kFirstTentacle + k * sizeof(uint32_t), kNoName), flags, transition,
                   blend);
    for (uint32_t k = 0; k < kCoreAnimCount && k < muiCoreCount; ++k) {
        // A taken core is no longer in its socket, so the set leaves it out.
        if (maCores[k].mbTaken != 0)
            continue;
        PlayOnTree(maCoreTrees[k], kObjectsLayer,
                   record->ReadField<uint32_t>(Set::kFirstCore + k * sizeof(uint32_t), kNoName), flags, transition,
                   blend);
    }
}

void Destroyer02Mid::PlayBodyAnim(size_t offset, uint32_t flags, uint8_t transition, float blend)
{
    PlayOnTree(mBodyTree, muiBodyLayer, ArgU32(offset, kNoName), flags, transition, blend);
}

bool Destroyer02Mid::AnyWeakSpotHit() const
{
    for (uint32_t i = 0; i < muiWeakSpotCount; ++i) {
        if (maWeakSpots[i].muiState == WeakSpot::HIT)
            return true;
    }
    return false;
}

void Destroyer02Mid::Invulnerable(bool on)
{
    if (on) {
        SetGhostPhase(GHOSTS_IDLE);
        muiFlags |= kFlagInvulnerable;
    } else {
        SetGhostPhase(GHOSTS_VULNERABLE);
        muiFlags &= ~kFlagInvulnerable;
    }
    // The ghosts and the flag follow the argument, but what the weak spots are told also depends
    // on hits. With one spot HIT, Invulnerable(false) clears the flag while all spots still get
    // the same values as for true.
    const bool effective = on || AnyWeakSpotHit();
    for (uint32_t i = 0; i < muiWeakSpotCount; ++i) {
        uint8_t vulnerable = effective ? 1 : 0;
        uint32_t targetable = effective ? kNotTargetable : kTargetableWhenVulnerable;
        gpAPILogic->SendMessage(maWeakSpots[i].mahObjects[1], nullptr, kMsgWeakSpotVulnerable, &vulnerable);
        gpAPILogic->SendMessage(maWeakSpots[i].mahObjects[1], nullptr, kMsgWeakSpotTargetable, &targetable);
    }
}

void Destroyer02Mid::EnableTingle(bool on)
{
    if (on)
        BossUtil::StartRedTingle(muiTingle);
    else
        BossUtil::StopRedTingle(muiTingle);
}

void Destroyer02Mid::ShowBody(bool show)
{
    const uint32_t mask = show ? kRenderShown : kRenderHidden;
    // The body and slot 0 of each weak spot are hidden by mask and stay active, while body parts
    // are really switched on and off.
    gpAPI3dObj->SetRenderCamMask(kSelf, nullptr, mask);
    for (uint32_t i = 0; i < muiWeakSpotCount; ++i)
        gpAPI3dObj->SetRenderCamMask(maWeakSpots[i].mahObjects[0], nullptr, mask);
    for (uint32_t i = 0; i < muiBodyPartCount; ++i)
        ActivateObject(maBodyParts[i].mhObject, show);
}

void Destroyer02Mid::SetMaterialSwaps(const WeakSpot& spot, bool destroyed) const
{
    const GameObjHandle part =
        spot.muiBodyPart < muiBodyPartCount ? maBodyParts[spot.muiBodyPart].mhObject : kNoGameObjHandle;
    // Each pair holds the normal material and its replacement. Mapping the normal one to itself
    // undoes the swap, which Activate relies on.
    for (const auto& swap : spot.mauiSwaps)
        gpAPI3dObj->MaterialSwap(part, nullptr, swap[0], destroyed ? swap[1] : swap[0]);
}

void Destroyer02Mid::ResetHierarchy(GameObjHandle object) const
{
    if (object != kNoGameObjHandle)
        gpAPI3dObj->HierarchyReset(object, nullptr, false);
}

void Destroyer02Mid::SetHalo(GameObjHandle object, bool on) const
{
    if (object != kNoGameObjHandle)
        HaloHelper::Switch(object, on);
}

void Destroyer02Mid::SetCoreHalos(bool on)
{
    // Each core is shown through the halo of a fixed tentacle: cores 0, 1 and 2 use tentacles 0, 1
    // and 4.
    constexpr uint32_t kCoreTentacles[kMaxCores] = {0, 1, 4};
    for (uint32_t i = 0; i < kMaxCores; ++i) {
        const uint32_t tentacle = kCoreTentacles[i];
        if (tentacle >= muiTentacleCount)
            continue;
        // Tentacles whose core is absent or taken are switched off explicitly, even in a call that
        // turns the halos on.
        const bool lit = on && i < muiCoreCount && maCores[i].mbTaken == 0;
        SetHalo(mahTentacles[tentacle], lit);
    }
}

void Destroyer02Mid::ActivateObject(GameObjHandle object, bool on) const
{
    // Ignores an absent object, so callers can pass optional slots straight from their arrays.
    if (object != kNoGameObjHandle)
        gpAPIGameObj->Activate(object, nullptr, on ? TriggerHelper::kActivate : TriggerHelper::kDeactivate);
}

void Destroyer02Mid::SetMagneticObjects(bool on) const
{
    const unsigned count = TriggerHelper::SubRecordCount(GetArgs(), kArgMagneticObjects);
    for (unsigned i = 0; i < count; ++i) {
        const BaseArgs* pair = TriggerHelper::SubRecord(GetArgs(), kArgMagneticObjects, i);
        if (pair == nullptr || !pair->Covers(0, kObjAnimPairSize))
            continue;
        // The objects are searched by name on each call, since no handles are stored for them.
        const uint32_t name = pair->ReadField<uint32_t>(ParamDescBlocks::ObjAnimPairArgs::kObject, kNoName);
        ActivateObject(gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, name), on);
    }
}

Destroyer02Mid::Sentinel* Destroyer02Mid::FindSentinel(GameObjHandle object)
{
    for (uint32_t i = 0; i < muiSentinelCount; ++i) {
        // An empty handle matches nothing, not even an entry whose own object is empty.
        if (object != kNoGameObjHandle && maSentinels[i].mhObject == object)
            return &maSentinels[i];
    }
    return nullptr;
}

void Destroyer02Mid::ClearSentinels()
{
    for (uint32_t i = 0; i < muiSentinelCount; ++i) {
        const GameObjHandle sentinel = maSentinels[i].mhObject;
        // A sentinel that has already been killed gets no message. The list is emptied by its
        // count alone, and the old entries are overwritten later.
        if (sentinel != kNoGameObjHandle && !gpAPIGameObj->IsKilled(sentinel, nullptr))
            gpAPILogic->SendMessage(sentinel, nullptr, kMsgRemoveSentinel, nullptr);
    }
    muiSentinelCount = 0;
}

Destroyer02Mid::WeakSpot* Destroyer02Mid::SelectedWeakSpot()
{
    // kNoIndex fails the range test like any other bad index, so one comparison covers both cases.
    return muiSelectedWeakSpot < muiWeakSpotCount ? &maWeakSpots[muiSelectedWeakSpot] : nullptr;
}

BXVector3 Destroyer02Mid::BonePos(GameObjHandle object, uint32_t bone) const
{
    BUVector3 position(0.0f, 0.0f, 0.0f);
    gpAPI3dObj->BoneGetWorldPos(object, nullptr, bone, nullptr, nullptr, nullptr, &position);
    return position;
}

BXVector3 Destroyer02Mid::ReferenceBonePos() const
{
    return BonePos(kSelf, muiReferenceBone);
}

void Destroyer02Mid::PostToHero(uint32_t id, const void* data, uint32_t size) const
{
    // The hero's handle is read at the moment of posting and not kept by the boss.
    gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhHero, nullptr, id, data, size, ENGINE_STATE_CURRENT_PHASE);
}

// Makes one pass over the cobra anchors with two candidates: the nearest of those that pass the
// facing test against the default camera, and the nearest of all. The second is used when no
// anchor passes. If anchors at 8 and 5 exist and only the first passes, the first is returned.
uint32_t Destroyer02Mid::FindBestSpline() const
{
    BUVector3 at(0.0f, 0.0f, 1.0f), position(0.0f, 0.0f, 0.0f);
    gpAPIGameObj->GetPos(PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT], nullptr, nullptr, nullptr,
                         &at, &position);
    const BXVector3 facing = at;
    static const float skfCosAtAngle = std::cos(0.7853982f);
    uint32_t bestFacing = kNoIndex;
    float bestFacingLength = 0.0f;
    uint32_t nearest = kNoIndex;
    float nearestLength = 0.0f;
    for (uint32_t i = 0; i < muiCobraAnchorCount; ++i) {
        // Height is left out, so the distances are horizontal.
        const BXVector3 offset(maCobraAnchors[i].x - position.x, 0.0f, maCobraAnchors[i].z - position.z);
        const float squared = offset.SquaredLength();
        const float length = squared > 1e-12f ? std::sqrt(squared) : 0.0f;
        // The strict comparison keeps the earlier anchor when two are equally far.
        if (nearest == kNoIndex || length < nearestLength) {
            nearest = i;
            nearestLength = length;
        }
        if (facing * offset >= skfCosAtAngle && (bestFacing == kNoIndex || length < bestFacingLength)) {
            bestFacing = i;
            bestFacingLength = length;
        }
    }
    // With no anchors both candidates are still kNoIndex, and that is what the caller gets.
    return bestFacing != kNoIndex ? bestFacing : nearest;
}
