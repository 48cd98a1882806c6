/*
 * Runs the life cycle of a walking boss, from reading its arguments to starting, resuming and
 * stopping the fight. The constructor records the starting pose, Init ties the modules to the
 * boss, and PostInit resolves the arguments and sets a validity bit in muiFlags for each module
 * whose settings were accepted. Activate puts just those modules on their layers and posts the
 * start message to the boss itself; StartFight then picks the opening phase from persistent
 * memory. A resumed fight goes through HandleSkipToPhase, which rebuilds the damage of the earlier
 * phases before it requests the new one. The helpers at the end wrap layer switching, hero
 * messages, persistence and bounds-checked access to the arguments.
 */
#include "Gamelogic/BaseNPC/NPC/Boss/ProtoBoss/ProtoBoss.h"

#include <cstring>
#include <utility>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLArgPtr.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/Persistance/PersistanceManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

constexpr unsigned int kActivateOff = 0;
constexpr unsigned int kBossGroupMask = 0x0100A000;
constexpr unsigned int kBossGroupId = 5;
// Has to match the size of the uint32_t phase that ReadPersistence and WritePersistence copy.
constexpr uint32_t kPersistenceSize = 4;
// Lies outside the state numbers, so requesting it leaves a layer without a state.
constexpr uint32_t kNoLayerState = 0xFFFF;
// The boss drops in from this high over its place when the fight starts.
constexpr float kfFightStartDrop = 100.0f;
// Laser timer that lets the laser fire at once after a skip to phase 4.
constexpr float kfLaserReadyTimer = 1000.0f;

} // namespace

ProtoBoss::ProtoBoss(const BaseArgs* args) : BaseBoss(kStateCount, args, kLayerCount)
{
    // Both sounds begin without names; PostInit fills in those whose argument block exists, and
    // the other stays silent.
    mEngineSound.SetSFXData(VariableSFX::kNone, VariableSFX::kNone, VariableSFX::kNone, VariableSFX::kNone, kSelf);
    mMovementSound.SetSFXData(VariableSFX::kNone, VariableSFX::kNone, VariableSFX::kNone, VariableSFX::kNone, kSelf);
    DefineStates();
    gpAPIGameObj->AddGroupMask(kSelf, nullptr, kBossGroupMask);
    BUVector3 axes[3];
    BUVector3 position;
    gpAPIGameObj->GetPos(kSelf, nullptr, &axes[0], &axes[1], &axes[2], &position);
    for (uint32_t i = 0; i < 3; ++i)
        maBossAxes[i] = axes[i];
    mStartPos = position;
    // The home is the starting place flattened to height zero, while mStartPos keeps its height. A
    // boss placed at (12, 7, -3) gets the home (12, 0, -3).
    mHome = BXVector3(position.x, 0.0f, position.z);
}

// Gives back what the fight took from the hero and the player context, also when the boss is
// destroyed without Deactivate having run.
ProtoBoss::~ProtoBoss()
{
    SetPlayerContext(false);
    mKnowledge.Reset();
    // SendHero uses the interface without testing it, so the hero messages have to stay inside
    // this check.
    if (gpAPILogic != nullptr) {
        if (mhFightObject != kNoGameObjHandle)
            gpAPILogic->SendMessage(mhFightObject, nullptr, kMsgDeActivate, nullptr);
        SendHero(VantorWebRushSelector::kMsgClearForcedThreat, nullptr);
        EnableHeroWebAttackGrab(true);
    }
    AllocUtil::MemFree(mpWeakspots, kAllocTag);
    AllocUtil::MemFree(mpTurbines, kAllocTag);
}

void ProtoBoss::Init()
{
    BaseBoss::Init();
    gpAPIGameObj->SetGroupId(kSelf, nullptr, kBossGroupId);
    mhSelf = gpAPIGameObj->GetGameObj(kSelf, nullptr);
    mMissile.RegisterOwner(this, nullptr, kSelf);
    mLaser.RegisterOwner(this, nullptr, kSelf);
    mMegaLaser.RegisterOwner(this, nullptr, kSelf);
    mRepulse.RegisterOwner(this, nullptr, kSelf);
    mGhosts.RegisterOwner(this, nullptr, kSelf);
    // The repulse module receives the addresses of two members, so it works on the boss's own
    // knowledge and head position.
    mRepulse.BindBoss(&mKnowledge, &mHeadPos);
    mLaser.BindBoss(this);
    mMissile.BindBoss(this);
    mMegaLaser.BindBoss(this);
    // The fight begins as not running; StartFight or HandleSkipToPhase raises the bit when a later
    // phase is resumed.
    muiFlags = static_cast<uint16_t>(muiFlags & ~kFlagFightRuns);
}

void ProtoBoss::PostInit()
{
    const BaseArgs& args = *GetArgs();
    InitializePhysicRobot();
    for (auto [sound, field] :
         {std::pair{&mEngineSound, Args::kEngineSound}, {&mMovementSound, Args::kMovementSound}}) {
        // A missing block skips just that sound; the other one is still set up.
        const BaseArgs* block = Block(args, field);
        if (block == nullptr)
            continue;
        sound->SetSFXData(block->ReadField<uint32_t>(Args::kSoundStart, kNoName),
                          block->ReadField<uint32_t>(Args::kSoundStop, kNoName),
                          block->ReadField<uint32_t>(Args::kSoundBone, kNoName),
                          block->ReadField<uint32_t>(Args::kSoundParameter, kNoName), kSelf);
    }
    InitHeadTracking();
    muiHeadBone = gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, kHeadBoneName);
    // Gives the head position a real value before any module can read it through the address
    // handed out in Init.
    mHeadPos = BoneWorld(muiHeadBone).GetTranslation();

    // The fight object and the phase settings are resolved whatever the
    // validity words say: the phase updates read them.
    const uint32_t fightName = args.ReadField<uint32_t>(Args::kFightObject, kNoName);
    mhFightObject = fightName == kNoName ? kNoGameObjHandle : gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_BASE, fightName);
    mpPhaseSettings = GLArgBlockArray<BaseArgs>::At(args, Args::kPhaseSettings).Get(args, 0, PhaseSettingsArgs::kSize);

    // With either word unset, setup ends here: no module bit is set, no parts are built and the
    // boss does not activate itself. A later Activate would then put no module on a layer.
    if (args.ReadField<uint32_t>(Args::kValidity1, kNoName) == kNoName ||
        args.ReadField<uint32_t>(Args::kValidity2, kNoName) == kNoName)
        return;
    const struct {
        size_t field;
        uint16_t flag;
    } modules[] = {{Args::kMissileSettings, kFlagMissileValid},
                   {Args::kLaserSettings, kFlagLaserValid},
                   {Args::kMegaLaserSettings, kFlagMegaLaserValid},
                   {Args::kRepulseSettings, kFlagRepulseValid},
                   {Args::kGhostSettings, kFlagGhostsValid}};
    for (const auto& module : modules) {
        const BaseArgs* block = Block(args, module.field);
        bool valid = false;
        switch (module.flag) {
        case kFlagMissileValid:
            // The missile module is given its block even when that is null and decides for itself;
            // the other four are refused here without a block, since three of them dereference it.
            valid = mMissile.SetParams(static_cast<const MissileModule::SettingsArgs*>(block));
            break;
        case kFlagLaserValid:
            valid = block != nullptr && mLaser.SetParams(*static_cast<const LaserModule::SettingsArgs*>(block));
            break;
        case kFlagMegaLaserValid:
            valid = block != nullptr && mMegaLaser.SetParams(*static_cast<const MegaLaserModule::SettingsArgs*>(block));
            break;
        case kFlagRepulseValid:
            valid =
                block != nullptr && mRepulse.SetParams(*static_cast<const Boss_RepulseModule::SettingsArgs*>(block));
            break;
        // The ghosts are the one module left in the table, so they take the default case. A sixth
        // entry would need a case of its own.
        default:
            valid =
                block != nullptr && mGhosts.SetParams(static_cast<const Boss_GhostsMgrModule::SettingsArgs*>(block));
            break;
        }
        if (valid)
            muiFlags = static_cast<uint16_t>(muiFlags | module.flag);
    }
    // The parts have to exist before Activate, which shows the weak spots and turbines.
    BuildParts();
    // The boss starts itself only after a respawn and only when its arguments ask for it;
    // otherwise it waits for a call from outside.
    if (GameManager::smuiSpawnStatus == GameManager::SPAWNSTATUS_RESPAWNED &&
        args.ReadField<uint32_t>(Args::kSelfActivate, 0) != 0)
        Activate();
}

void ProtoBoss::Activate()
{
    gpAPIGameObj->Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
    SetPlayerContext(true);
    gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, PSBody::kStateOutside);
    mRobot.SetLegsMode(kAllLegs, PhysicRobotLeg::MODE_PROCEDURAL, 10.0f);
    mRobot.SetMode(PhysicRobot::MODE_NOT_STARTED);
    mRobot.SetMode(PhysicRobot::MODE_ANIMATION);
    mRobot.SetLegsIKFactor(kAllLegs, 0.0f);
    // HandleSkipToPhase clears this robot flag again, as it sets up movement a second time.
    mRobot.muiFlags = static_cast<uint16_t>(mRobot.muiFlags & ~PhysicRobot::kuiFlagStopAfterLegs);
    ShowWeakspotsOnActivate();
    ShowTurbinesUnarmed();
    mKnowledge.ClearFlags(ProtoBossKnowledgeBank::kFlagRepulseAllowed);
    // Clears any action and phase left from an earlier activation; StartFight requests the new
    // phase.
    EmptyLayer(LAYER_ACTION);
    EmptyLayer(LAYER_PHASE);
    // The bits set in PostInit decide here which layers are filled, so a module with refused
    // settings is never run by this call.
    SwitchModule(&mMissile, LAYER_MISSILE, (muiFlags & kFlagMissileValid) != 0);
    SwitchModule(&mLaser, LAYER_LASER, (muiFlags & kFlagLaserValid) != 0);
    SwitchModule(&mMegaLaser, LAYER_MEGA_LASER, (muiFlags & kFlagMegaLaserValid) != 0);
    SwitchModule(&mRepulse, LAYER_REPULSE, (muiFlags & kFlagRepulseValid) != 0);
    SwitchModule(&mGhosts, LAYER_GHOSTS, (muiFlags & kFlagGhostsValid) != 0);
    mEngineSound.Start();
    FireActions(Args::kActivateActions);
    EnableHeroWebAttackGrab(false);
    SelectGhostSet(0);
    // StartFight is reached through this message instead of a direct call, after the layers,
    // sounds and ghost set above are ready.
    gpAPILogic->PostMessage(kSelf, nullptr, kMsgStartFight, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    if (mhFightObject != kNoGameObjHandle)
        gpAPILogic->SendMessage(mhFightObject, nullptr, kMsgActivate, nullptr);
}

// Opens the fight at the stored phase. No stored data, a zero or a number above 4 leads to the
// intro, 1 to phase 1, and 2 to 4 go through the skip.
void ProtoBoss::StartFight()
{
    FireActions(Args::kFightStartActions);
    const BUVector3 up = maBossAxes[1];
    const BUVector3 at = maBossAxes[2];
    // Orientation comes from the pose saved in the constructor, wherever the boss has moved since.
    // A starting height of 7 puts it at 107.
    const BUVector3 position = mStartPos + BXVector3(0.0f, kfFightStartDrop, 0.0f);
    gpAPIGameObj->SetPos(kSelf, nullptr, &up, &at, &position);
    if (mhFightObject != kNoGameObjHandle)
        gpAPILogic->SendMessage(mhFightObject, nullptr, kMsgStartFight, nullptr);
    const uint32_t bone = gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, kWebRushBoneName);
    // The helper is a local whose address goes into the message, so it is valid just for the
    // duration of the send.
    PositionHelper target(mhSelf, bone, nullptr, Enums::POSITIONOFFSET_BONE, nullptr);
    SendHero(VantorWebRushSelector::kMsgForcedThreat, &target);
    uint32_t phase = 0;
    if (!ReadPersistence(phase)) {
        RequestPhase(STATE_INTRO);
    } else if (phase == 1) {
        // Set here because the intro is passed over; the skip path sets the same bit itself.
        muiFlags = static_cast<uint16_t>(muiFlags | kFlagFightRuns);
        RequestPhase(STATE_PHASE1);
    } else if (phase >= 2 && phase <= 4) {
        HandleSkipToPhase(phase);
    } else {
        RequestPhase(STATE_INTRO);
    }
    SetPlayerContext(true);
}

// Brings the boss into the condition it would have on reaching phase 2, 3 or 4. For other numbers
// it prepares movement and returns without requesting a phase.
void ProtoBoss::HandleSkipToPhase(uint32_t phase)
{
    muiFlags = static_cast<uint16_t>(muiFlags | kFlagFightRuns);
    SetupBeforeMovement();
    mRobot.muiFlags = static_cast<uint16_t>(mRobot.muiFlags & ~PhysicRobot::kuiFlagStopAfterLegs);
    if (phase < 2 || phase > 4)
        return;
    // Phase 2 keeps one weak spot, phases 3 and 4 none. If kMaxWeakspots were 4 and four were
    // built, phase 2 would break indices 0 to 2 and leave index 3.
    const uint32_t destroyed = phase == 2 ? kMaxWeakspots - 1 : muiWeakspotCount;
    for (uint32_t i = 0; i < destroyed && i < muiWeakspotCount; ++i)
        DestroyWeakspot(i, false);
    // Written outright after the loop, so the count does not depend on what DestroyWeakspot did to
    // it.
    mKnowledge.muiWeakspotsLeft = phase == 2 ? 1 : 0;
    PlayBodyAnim(Args::kTransitionAnim, kCueTransition, AnimCueParams::kNotifyEnd | AnimCueParams::kHold, 1, 0.2f,
                 1.0f);
    if (phase == 2) {
        RequestPhase(STATE_PHASE2);
        return;
    }
    if (phase == 3) {
        RequestPhase(STATE_PHASE3);
        return;
    }
    // Phase 4 comes after the eyes are broken, so they are destroyed here and the turbines, its
    // own targets, are switched on.
    mMegaLaser.DestroyEyes();
    ActivateTurbines();
    mafTimers[TIMER_LASER] = kfLaserReadyTimer;
    // The other two weapons start their waits from zero, so the laser comes first.
    mafTimers[TIMER_MEGA_LASER] = 0.0f;
    mafTimers[TIMER_MISSILE] = 0.0f;
    RequestPhase(STATE_PHASE4);
}

// Returns the web grab, the player context and the regeneration ratio to their normal state before
// the object itself is switched off.
void ProtoBoss::Deactivate()
{
    EnableHeroWebAttackGrab(true);
    FireActions(Args::kDeactivateActions);
    SetPlayerContext(false);
    mEngineSound.Stop();
    EmptyLayer(LAYER_ACTION);
    SwitchModule(&mMissile, LAYER_MISSILE, false);
    SwitchModule(&mLaser, LAYER_LASER, false);
    SwitchModule(&mMegaLaser, LAYER_MEGA_LASER, false);
    SwitchModule(&mRepulse, LAYER_REPULSE, false);
    gpAPILogic->SendMessage(HealthManager::smhHealthManagerHandle, nullptr, HealthManager::kMsgResetRegenRatio,
                            nullptr);
    gpAPIGameObj->Activate(kSelf, nullptr, kActivateOff);
    if (mhFightObject != kNoGameObjHandle)
        gpAPILogic->SendMessage(mhFightObject, nullptr, kMsgDeActivate, nullptr);
}

// Looks the part up among the eyes first, then among the weak spots. An index at or past the count
// means not found; anything else, a turbine included, counts as not functional.
bool ProtoBoss::IsFunctional(GameObjHandle part)
{
    const uint32_t eye = mMegaLaser.FindEye(part);
    if (eye < MegaLaserModule::kEyeCount)
        return mMegaLaser.IsEyeIntact(eye);
    const uint32_t weakspot = FindWeakspot(part);
    return weakspot < muiWeakspotCount && mpWeakspots[weakspot].mbDestroyed == 0;
}

// The reference points into the part array, so it must not be kept beyond the life of the boss.
const ProtoBossPartInfo& ProtoBoss::GetWeakspot(uint32_t i) const
{
    BU_ASSERT(i < muiWeakspotCount, "weak spot index past the weak spots");
    return mpWeakspots[i];
}

const ProtoBossPartInfo& ProtoBoss::GetTurbine(uint32_t i) const
{
    BU_ASSERT(i < muiTurbineCount, "turbine index past the turbines");
    return mpTurbines[i];
}

float ProtoBoss::GetTimer(uint32_t which) const
{
    BU_ASSERT(which < sizeof(mafTimers) / sizeof(mafTimers[0]), "timer index past the timers");
    return mafTimers[which];
}

// --- Helpers --------------------------------------------------------------------------------

void ProtoBoss::EmptyLayer(uint32_t layer)
{
    SetNextState(kNoLayerState, layer);
}

void ProtoBoss::SwitchModule(BaseObject* module, uint32_t layer, bool on)
{
    if (on) {
        SetNextModule(module, layer);
        return;
    }
    // Clears the layer only if this module is running or queued there, so switching one module off
    // cannot push out another.
    if (GetCurrentModule(layer) == module || GetNextModule(layer) == module)
        SetNextModule(nullptr, layer);
}

void ProtoBoss::SelectGhostSet(uint32_t set)
{
    // The set is remembered because SetGhostForced has to pass it along again.
    muiGhostSet = set;
    mGhosts.SetState(set, false);
}

void ProtoBoss::SetGhostForced(bool forced)
{
    mbGhostForced = forced;
    // Changes just the forced setting by sending the remembered set once more, so a set must have
    // been selected first; Activate selects set 0.
    mGhosts.SetState(muiGhostSet, forced);
}

void ProtoBoss::FireActions(size_t field, GameObjHandle sender) const
{
    const BaseArgs* args = GetArgs();
    // Shorter argument blocks may end before this field; then there are no actions to fire.
    if (args == nullptr || !args->Covers(field, sizeof(GLArgBlockArray<GLActionArgs>)))
        return;
    const auto& list = GLArgBlockArray<GLActionArgs>::At(*args, field);
    ActionContext context(sender, 0);
    // The context goes along only when there is a real sender, so actions without one receive
    // null.
    TriggerUtil::SendActions(*args, list, sender != kNoGameObjHandle ? &context : nullptr, TriggerDebugInfo{});
}

// Without a hero the message is dropped. Callers pass addresses of their locals, so data must not
// be kept after the send.
void ProtoBoss::SendHero(uint32_t id, void* data) const
{
    if (PlayerData::smPlayerInfo.mhHero != kNoGameObjHandle)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, id, data);
}

void ProtoBoss::EnableHeroWebAttackGrab(bool enable) const
{
    uint8_t on = enable ? 1 : 0;
    SendHero(VantorCombat::kMsgEnableWebAttackGrab, &on);
}

void ProtoBoss::SetPlayerContext(bool on) const
{
    // The flag has to be written before the notification, so that whoever reacts to it reads the
    // new value.
    PlayerData::smPlayerInfo.mbBossFight = on ? 1 : 0;
    PlayerData::NotifyPlayerContextHasChanged(0, false);
}

void ProtoBoss::SendRegenRatio() const
{
    const BaseArgs& args = *GetArgs();
    // Arguments too short for the field send nothing, which leaves the health manager's ratio as
    // it was.
    if (!args.Covers(Args::kRegenRatio, sizeof(GLArgMultiValue<float, 1>)))
        return;
    const auto& values = *reinterpret_cast<const GLArgMultiValue<float, 1>*>(reinterpret_cast<const uint8_t*>(&args) +
                                                                             Args::kRegenRatio);
    float ratio = DDT::GetVar(values, args, 0.0f);
    gpAPILogic->SendMessage(HealthManager::smhHealthManagerHandle, nullptr, HealthManager::kMsgSetRegenRatio, &ratio);
}

// Asks for a block under the boss's own CRC, and the manager answers by filling in mpData. If that
// stays null the result is false and phase is not touched.
bool ProtoBoss::ReadPersistence(uint32_t& phase) const
{
    PersistanceManager::GetMemory_MsgData query{gpAPIGameObj->GetGameObjCRC(kSelf, nullptr), kPersistenceSize, nullptr};
    gpAPILogic->SendMessage(PersistanceManager::smhMyHandle, nullptr, PersistanceManager::kMsgGetMemory, &query);
    if (query.mpData == nullptr)
        return false;
    // Copying bytes avoids any demand on the alignment of the stored block.
    std::memcpy(&phase, query.mpData, sizeof(phase));
    return true;
}

void ProtoBoss::WritePersistence(uint32_t phase)
{
    PersistanceManager::GetMemory_MsgData query{gpAPIGameObj->GetGameObjCRC(kSelf, nullptr), kPersistenceSize, nullptr};
    gpAPILogic->SendMessage(PersistanceManager::smhMyHandle, nullptr, PersistanceManager::kMsgGetMemory, &query);
    // Without a block the phase is simply not saved, and the caller is not told.
    if (query.mpData != nullptr)
        std::memcpy(query.mpData, &phase, sizeof(phase));
}

float ProtoBoss::PhaseSetting(size_t field, float fallback) const
{
    // The fallback serves both a missing settings block and a field that ReadField cannot supply.
    return mpPhaseSettings != nullptr ? mpPhaseSettings->ReadField<float>(field, fallback) : fallback;
}

const BaseArgs* ProtoBoss::Block(const BaseArgs& args, size_t field)
{
    // The link itself must lie inside the arguments before it is read: a two-byte link at offset
    // 100 needs at least 102 bytes.
    if (!args.Covers(field, sizeof(GLArgPtr<BaseArgs>)))
        return nullptr;
    return reinterpret_cast<const GLArgPtr<BaseArgs>*>(reinterpret_cast<const uint8_t*>(&args) + field)->Get(args);
}

BaseObject* GLInstanciateProtoBoss(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<ProtoBoss>(args, first, second);
}
