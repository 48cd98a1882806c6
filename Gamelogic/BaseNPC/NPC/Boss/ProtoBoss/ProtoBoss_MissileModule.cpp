/*
 * Flies the boss's missile salvo: pods leave their launchers at intervals, each bursts into a ring
 * of missiles, and one missile at a time locks on to the hero. Two state layers run side by side.
 * The salvo layer advances the flights after physics; the lock layer takes the chosen missile
 * through approach, dodge window, catch and return. They meet in miLocked, the index of that
 * missile. SetParams must succeed first; EnterActive then takes the preset and builds the
 * missiles. Settings, preset, and boss and hero positions reach the projectiles through static
 * members of Projectile.
 */
#include "Gamelogic/BaseNPC/NPC/Boss/ProtoBoss/ProtoBoss_MissileModule.h"

#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseNPC/Misc/BossUtil.h"
#include "Gamelogic/BaseNPC/NPC/Boss/ProtoBoss/ProtoBoss.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Levels/Bosses/Boss_Destroyer_01/Logics/BossCameraDirector.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Projectile = ProtoBoss_MissileModule::Projectile;
using PresetArgs = ProtoBoss_MissileModule::PresetArgs;

constexpr unsigned int kActivateOff = 0;
constexpr uint32_t kCopyPlain = 0;
constexpr uint32_t kRenderAllCameras = 15;
// The lowest float. Adding a frame time to it changes nothing at this magnitude, so mfLockTimer
// cannot reach the lock delay by waiting; it first becomes a real time when LaunchPodMissiles sets
// it.
constexpr float kfNoLockYet = -3.4028235e38f;
constexpr float kfFullWeight = 100.0f;
// A lock's end actions wait until it is three frames old.
constexpr int32_t kLockEndFrames = 2;
// 0.5 is the cosine of 60 degrees.
constexpr float kfMissileSightHalfAngleCos = 0.5f;
constexpr uint32_t kDodgeCountdown = 2;
constexpr float kfDodgeTurnRate = 3.1415927f;
constexpr float kfTwoPi = 6.2831855f;
// Compared with a squared length, so it stands for a length of 1e-6.
constexpr float kfTinySquared = 1e-12f;
constexpr float kfDrawMax = 32767.0f;
// The revenge leaves the other missiles 1 to 4 s more.
constexpr float kfRevengeEndMin = 1.0f;
constexpr float kfRevengeEndSpread = 3.0f;
constexpr uint32_t kPodAnimPlay = 1;
constexpr uint32_t kHeroBlastGroup = 0x20;
constexpr uint32_t kHitKind = 1;
constexpr float kfHitScale = 4.0f;
constexpr uint32_t kCueFlags = 3;
constexpr uint32_t kCueWord = 5;

BXVector3 UnitOf(const BXVector3& v)
{
    return MathUtil::UnitOrZero(v);
}

} // namespace

// Each state gets its update, enter and exit function. The salvo's pass after physics is not among
// them: UpdateActive asks for it anew each frame.
ProtoBoss_MissileModule::ProtoBoss_MissileModule()
    : BossModule(STATE_COUNT, kLayerCount), muiTingle(BossUtil::kNoTingle)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&ProtoBoss_MissileModule::UpdateActive),
               static_cast<TransitionFn>(&ProtoBoss_MissileModule::EnterActive),
               static_cast<TransitionFn>(&ProtoBoss_MissileModule::ExitActive), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_LOCKED_ON_VN, static_cast<StepFn>(&ProtoBoss_MissileModule::UpdateLockedOnVN),
               static_cast<TransitionFn>(&ProtoBoss_MissileModule::EnterLockedOnVN),
               static_cast<TransitionFn>(&ProtoBoss_MissileModule::ExitLockedOnVN), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_WAIT_FOR_DODGE, static_cast<StepFn>(&ProtoBoss_MissileModule::UpdateWaitForDodge),
               static_cast<TransitionFn>(&ProtoBoss_MissileModule::EnterWaitForDodge),
               static_cast<TransitionFn>(&ProtoBoss_MissileModule::ExitWaitForDodge), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_DODGE_LINKED, static_cast<StepFn>(&ProtoBoss_MissileModule::UpdateDodgeLinked),
               static_cast<TransitionFn>(&ProtoBoss_MissileModule::EnterDodgeLinked),
               static_cast<TransitionFn>(&ProtoBoss_MissileModule::ExitDodgeLinked), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_WAIT_FOR_REVENGE, static_cast<StepFn>(&ProtoBoss_MissileModule::UpdateWaitForRevenge),
               static_cast<TransitionFn>(&ProtoBoss_MissileModule::EnterWaitForRevenge),
               static_cast<TransitionFn>(&ProtoBoss_MissileModule::ExitWaitForRevenge), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

ProtoBoss_MissileModule::~ProtoBoss_MissileModule()
{
    EnableWhiteTingle(false);
    // KillMissiles uses the interface without a check of its own, so this return has to come
    // before it.
    if (gpAPIGameObj == nullptr)
        return;
    for (Pod& pod : maPods) {
        if (pod.mProjectile.mhObject != kNoGameObjHandle)
            gpAPIGameObj->Kill(pod.mProjectile.mhObject, nullptr);
    }
    KillMissiles();
}

// Resetting the handle makes a second call harmless and leaves no dead object behind when
// EnterActive builds the missiles of another preset.
void ProtoBoss_MissileModule::KillMissiles()
{
    for (Projectile& missile : maMissiles) {
        if (missile.mhObject != kNoGameObjHandle)
            gpAPIGameObj->Kill(missile.mhObject, nullptr);
        missile.mhObject = kNoGameObjHandle;
    }
}

// --- Parameters -------------------------------------------------------------------------------

bool ProtoBoss_MissileModule::SetParams(const SettingsArgs* settings)
{
    if (settings == nullptr)
        return false;
    const BaseArgs* args = GetOwner() != nullptr ? GetOwner()->GetArgs() : nullptr;
    // Without a preset there is no salvo to fire.
    if (args == nullptr || PresetCount() == 0)
        return false;
    muiPresetIndex = 0;
    // Stored before the sounds are set up, because SetUpSound reads its blocks through mpSettings
    // and does nothing while it is null. The static copies give the projectiles the same two
    // blocks.
    mpSettings = settings;
    Projectile::mpSettings = settings;
    Projectile::mpBossArgs = args;
    const auto& pods = GLArgBlockArray<BaseArgs>::At(*settings, SettingsArgs::kPods);
    const uint32_t podCount = pods.GetCount(*args, SettingsArgs::kPodSize);
    // The list has to fit the fixed pod arrays, and the count checked against the boss's arguments
    // has to equal the stored one; a list that fails either test is refused whole rather than cut
    // short.
    if (pods.GetCount() > kMaxPods || podCount != pods.GetCount())
        return false;
    muiPodCount = podCount;

    for (auto [handle, field] : {std::pair{&mhPodTemplate, SettingsArgs::kPodTemplate},
                                 std::pair{&mhMissileTemplate, SettingsArgs::kMissileTemplate}}) {
        const uint32_t name = settings->ReadField<uint32_t>(field, kNoName);
        *handle = name == kNoName ? kNoGameObjHandle : gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, name);
        // The templates only serve as the source that pods and missiles are initialized from, so
        // they are switched off themselves.
        gpAPIGameObj->Activate(*handle, nullptr, kActivateOff);
    }

    for (uint32_t i = 0; i < muiPodCount; ++i) {
        const uint32_t launcher = pods.Get(i)->ReadField<uint32_t>(SettingsArgs::kPodLauncher, kNoName);
        maLaunchers[i].mhObject =
            launcher == kNoName ? kNoGameObjHandle : gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_BASE, launcher);
        // A pod without a launcher fails the whole setup, since LaunchPod takes its start position
        // and direction from that object.
        if (maLaunchers[i].mhObject == kNoGameObjHandle)
            return false;
        Pod& pod = maPods[i];
        // A pod that already has an object keeps it, so calling SetParams again does not
        // initialize it twice.
        if (pod.mProjectile.mhObject == kNoGameObjHandle)
            pod.mProjectile.Initialize(mhPodTemplate);
        const GameObjHandle object = pod.mProjectile.mhObject;
        // The projectile's handle may be the relative kSelf; the animation handle is resolved to
        // the actual object.
        pod.mhAnimObject = object == kSelf ? gpAPIGameObj->GetGameObj(kSelf, nullptr) : object;
        pod.muiMaterial = gpAPI3dObj->FindMaterialIndexFromCRC(
            object, nullptr, settings->ReadField<uint32_t>(SettingsArgs::kPodMaterial, kNoName));
        pod.muiMaterialAnim = gpAPI3dObj->FindMaterialAnimHandleFromCRC(
            object, nullptr, pod.muiMaterial, settings->ReadField<uint32_t>(SettingsArgs::kPodMaterialAnim, kNoName));
        gpAPI3dObj->MaterialAnimPlay(object, nullptr, pod.muiMaterial, pod.muiMaterialAnim, kPodAnimPlay,
                                     kNoGameObjHandle, nullptr);
        gpAPI3dObj->MaterialSetEnable(object, nullptr, pod.muiMaterial, true);
    }

    mhAnimation = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE,
                                                     settings->ReadField<uint32_t>(SettingsArgs::kLockAnim, kNoName));
    // Looked up once on the template and then used on the individual missiles, which are
    // initialized from it; the dodge states follow this bone.
    muiBone = gpAPI3dObj->FindBoneIndexFromCRC(mhMissileTemplate, nullptr,
                                               settings->ReadField<uint32_t>(SettingsArgs::kDodgeBone, kNoName));

    const auto& targets = GLArgArray<uint32_t>::At(*settings, SettingsArgs::kCustomTargets);
    // The target list is a fixed array shared by the projectiles, so the count is checked before
    // anything is written to it.
    if (targets.GetCount() > Projectile::kMaxCustomTargets || targets.GetCount(*args) != targets.GetCount())
        return false;
    Projectile::muiCustomTargetListSize = targets.GetCount();
    for (uint32_t i = 0; i < Projectile::muiCustomTargetListSize; ++i)
        Projectile::mhMissilesCustomTargetList[i] = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_BASE, targets.Get(i));

    SetUpSound(mOrbitWarningLoop, SettingsArgs::kOrbitWarningSound, kSelf);
    SetUpSound(mDodgeLoop, SettingsArgs::kDodgeSound, kSelf);
    SetUpSound(mLockLoop, SettingsArgs::kLockSound, kSelf);
    muiBossBone = gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, kBossBoneName);
    return true;
}

void ProtoBoss_MissileModule::SetUpSound(VariableSFX& sound, size_t field, GameObjHandle owner) const
{
    const BaseArgs* args = GetOwner() != nullptr ? GetOwner()->GetArgs() : nullptr;
    if (mpSettings == nullptr || args == nullptr)
        return;
    // Asks for the first block of the field at a size that reaches past its last word, the
    // parameter's offset plus four bytes. If there is no such block, the sound is left as it was.
    const BaseArgs* block =
        GLArgBlockArray<BaseArgs>::At(*mpSettings, field).Get(*args, 0, SettingsArgs::kSoundParameter + 4);
    if (block == nullptr)
        return;
    sound.SetSFXData(block->ReadField<uint32_t>(SettingsArgs::kSoundStart, VariableSFX::kNone),
                     block->ReadField<uint32_t>(SettingsArgs::kSoundStop, VariableSFX::kNone),
                     block->ReadField<uint32_t>(SettingsArgs::kSoundBone, VariableSFX::kNone),
                     block->ReadField<uint32_t>(SettingsArgs::kSoundParameter, VariableSFX::kNone), owner);
}

void ProtoBoss_MissileModule::InitializeProjectiles()
{
    mafWeights[0] = PresetFloat(PresetArgs::kWeightCustom);
    mafWeights[1] = PresetFloat(PresetArgs::kWeightType0);
    mafWeights[2] = PresetFloat(PresetArgs::kWeightType1);
    mafWeights[3] = PresetFloat(PresetArgs::kWeightVehicle);
    const float sum = mafWeights[0] + mafWeights[1] + mafWeights[2] + mafWeights[3];
    // Scales the weights to a total of 100, the range ChooseTargetType draws from: 1, 1, 2 and 0
    // sum to 4, are multiplied by 25 and become 25, 25, 50 and 0. A sum of zero is left alone, as
    // it cannot be divided by.
    if (sum != kfFullWeight && sum != 0.0f) {
        for (float& weight : mafWeights)
            weight *= kfFullWeight / sum;
    }
    muiMissilesPerPod = PresetWord(PresetArgs::kMissilesPerPod);
    // Shares the fixed missile array evenly among the pods. The division rounds down, so the total
    // cannot pass the maximum: if that were 40, three pods would get 13 each, 39 in all. The zero
    // test protects the division.
    if (muiPodCount != 0 && muiPodCount * muiMissilesPerPod > kMaxMissiles)
        muiMissilesPerPod = kMaxMissiles / muiPodCount;
    muiMissileCount = muiPodCount * muiMissilesPerPod;
    for (uint32_t i = 0; i < muiMissileCount; ++i) {
        Projectile& missile = maMissiles[i];
        missile.Initialize(mhMissileTemplate);
        SetUpSound(missile.mSound, SettingsArgs::kMissileSound, missile.mhObject);
    }
    for (MissileLoopSFX& slot : maLoopSlots) {
        slot.miMissile = kNoMissile;
        // The template is only a first owner; LockMissile hands the slot to a real missile before
        // starting the sound.
        SetUpSound(slot.mSound, SettingsArgs::kGroupSound, mhMissileTemplate);
    }
}

// Walks through the weights, taking each off the draw until one covers what is left. With weights
// 20, 30, 50 and 0, a draw of 60 leaves 40, then 10, which the third covers: TARGET_TYPE1. The
// vehicle is what remains, so it also takes a leftover from rounding, and practically every draw
// when all the weights are zero.
uint8_t ProtoBoss_MissileModule::ChooseTargetType() const
{
    float r = MathUtil::smRandGen.Randf(0.0f, kfFullWeight);
    if (r <= mafWeights[0])
        return Projectile::TARGET_CUSTOM;
    r -= mafWeights[0];
    if (r <= mafWeights[1])
        return Projectile::TARGET_TYPE0;
    r -= mafWeights[1];
    if (r <= mafWeights[2])
        return Projectile::TARGET_TYPE1;
    return Projectile::TARGET_VEHICLE;
}

uint32_t ProtoBoss_MissileModule::PresetCount() const
{
    const BaseArgs* args = GetOwner() != nullptr ? GetOwner()->GetArgs() : nullptr;
    return args != nullptr ? GLArgBlockArray<BaseArgs>::At(*args, kBossArgPresets).GetCount(*args, PresetArgs::kSize)
                           : 0;
}

const BaseArgs* ProtoBoss_MissileModule::Preset(uint32_t index) const
{
    const BaseArgs* args = GetOwner() != nullptr ? GetOwner()->GetArgs() : nullptr;
    return args != nullptr ? GLArgBlockArray<BaseArgs>::At(*args, kBossArgPresets).Get(*args, index, PresetArgs::kSize)
                           : nullptr;
}

float ProtoBoss_MissileModule::PresetFloat(size_t offset) const
{
    // Without a preset the value reads as zero, here and in PresetWord, so callers need no check
    // of their own.
    return mpPreset != nullptr ? mpPreset->ReadField<float>(offset, 0.0f) : 0.0f;
}

uint32_t ProtoBoss_MissileModule::PresetWord(size_t offset) const
{
    return mpPreset != nullptr ? mpPreset->ReadField<uint32_t>(offset, 0) : 0;
}

// Answers with the list's own address, or with one shared empty list when it is unavailable.
// UpdateMissileLocks compares these pointers to tell which list a missile is on, so the function
// must not return a copy.
const GLArgArray<int>* ProtoBoss_MissileModule::PhaseList(size_t offset) const
{
    static const GLArgArray<int> kEmpty{0, 0};
    const BaseArgs* args = GetOwner() != nullptr ? GetOwner()->GetArgs() : nullptr;
    if (mpPreset == nullptr || args == nullptr)
        return &kEmpty;
    const GLArgArray<int>& list = GLArgArray<int>::At(*mpPreset, offset);
    return list.GetCount(*args) == list.GetCount() ? &list : &kEmpty;
}

// --- Switching, messages, actions -------------------------------------------------------------

void ProtoBoss_MissileModule::Activate(LogicModuleEnabled_MsgData&)
{
    // Switching the module on shows the launchers but starts nothing: pods and missiles stay off
    // and both layers are left without a state until STATE_ACTIVE is set.
    for (uint32_t i = 0; i < muiPodCount; ++i)
        gpAPIGameObj->Activate(maLaunchers[i].mhObject, nullptr, GLAPIGameObj::kActivateOn);
    for (Pod& pod : maPods)
        gpAPIGameObj->Activate(pod.mProjectile.mhObject, nullptr, kActivateOff);
    for (Projectile& missile : maMissiles)
        gpAPIGameObj->Activate(missile.mhObject, nullptr, kActivateOff);
    SetNextState(kNoState, kLayerSalvo);
    SetNextState(kNoState, 1);
}

void ProtoBoss_MissileModule::Deactivate(LogicModuleDisabled_MsgData&)
{
    for (uint32_t i = 0; i < kMaxPods; ++i) {
        maPods[i].mProjectile.Deactivate();
        gpAPIGameObj->Activate(maLaunchers[i].mhObject, nullptr, kActivateOff);
    }
    for (Projectile& missile : maMissiles)
        missile.Deactivate();
    SetNextState(kNoState, kLayerSalvo);
    SetNextState(kNoState, 1);
}

uint32_t ProtoBoss_MissileModule::HandleMessage(uint32_t id, void* data)
{
    // Both messages carry a 32-bit index, so one without data goes to the base class. An index
    // past the array is ignored but still answered with 1.
    if ((id != kMsgDeactivatePod && id != kMsgDeactivateMissile) || data == nullptr)
        return BaseModule::HandleMessage(id, data);
    const uint32_t index = *static_cast<const uint32_t*>(data);
    if (id == kMsgDeactivatePod && index < kMaxPods)
        maPods[index].mProjectile.Deactivate();
    else if (id == kMsgDeactivateMissile && index < kMaxMissiles)
        maMissiles[index].Deactivate();
    return 1;
}

uint32_t ProtoBoss_MissileModule::HandleMessageWhenActive(uint32_t id, void*)
{
    // Acknowledges the burst message that LaunchPodMissiles posts to this same object; nothing
    // else is done with it.
    return id == kMsgPodBurst ? 1 : 0;
}

uint32_t ProtoBoss_MissileModule::HandleAction(const ActionContext* context)
{
    const BaseArgs* action = context != nullptr ? context->mpAction : nullptr;
    if (action == nullptr)
        return BaseModule::HandleAction(context);
    switch (action->muiTypeId) {
    case kActDodgeLinked:
        SetNextState(STATE_DODGE_LINKED, kLayerLock);
        return 1;
    case kActRevenge:
        SetNextState(STATE_WAIT_FOR_REVENGE, kLayerLock);
        return 1;
    case kActPreset: {
        const int index = DDT::GetVar(action->ReadField<int32_t>(12, 0), action->ReadField<int32_t>(16, 0),
                                      action->ReadField<int32_t>(20, 0));
        // An index outside the presets leaves the earlier choice in place, though the action still
        // counts as handled. A valid one takes effect at the next EnterActive, not in a salvo
        // already flying.
        if (index >= 0 && static_cast<uint32_t>(index) < PresetCount())
            muiPresetIndex = static_cast<uint32_t>(index);
        return 1;
    }
    default:
        return BaseModule::HandleAction(context);
    }
}

// --- Salvo ------------------------------------------------------------------------------------

void ProtoBoss_MissileModule::EnterActive(uint32_t)
{
    const BaseArgs* preset = Preset(muiPresetIndex);
    if (preset == nullptr)
        preset = Preset(0);
    // The objects are rebuilt only when the preset really changes; otherwise the existing missiles
    // are reused. On a change the old ones are killed first, and mpPreset is set before
    // InitializeProjectiles, which reads its weights and counts through it.
    if (preset != mpPreset) {
        if (mpPreset != nullptr)
            KillMissiles();
        mpPreset = preset;
        Projectile::mpPresets = preset;
        InitializeProjectiles();
    }
    muiPodsFlying = 0;
    muiMissilesFlying = 0;
    for (Pod& pod : maPods)
        pod.mProjectile.Deactivate();
    for (Projectile& missile : maMissiles)
        missile.Deactivate();
    muiNextPod = 0;
    mbRevengeDone = false;
    mbStopPodLaunches = false;
    miLocked = kNoMissile;
    muiLockCount = 0;
    mfLockTimer = kfNoLockYet;
    // At zero, the first pass takes off the frame time and launches a pod at once instead of
    // waiting out an interval.
    mfPodLaunchTimer = 0.0f;
    // Only configured pods leave; none without a launcher.
    muiPodsLeft = mpPreset != nullptr ? muiPodCount : 0;
}

void ProtoBoss_MissileModule::UpdateActive(float dt)
{
    // The step is kept because the pass after physics flies by it and ignores its own argument.
    mfFrameStep = dt;
    CallPostUpdate(ENGINE_STATE_FLUSH_PHASE_2, static_cast<StepFn>(&ProtoBoss_MissileModule::PostPhysicUpdateActive));
    // The flying counts come from the previous pass after physics. On the first update both are
    // still zero, and only the pods left to launch keep the salvo from ending there.
    if (muiPodsFlying == 0 && muiMissilesFlying == 0 && (mbStopPodLaunches || muiPodsLeft == 0))
        SetNextState(kNoState, kLayerSalvo);
}

void ProtoBoss_MissileModule::ExitActive(uint32_t)
{
    mOrbitWarningLoop.Stop();
    for (Pod& pod : maPods)
        pod.mProjectile.Deactivate();
    for (Projectile& missile : maMissiles)
        missile.Deactivate();
    SendFightObject(kMsgLookAtDone, nullptr);
    // No further pass will count these lock frames, so lock-end actions that are still waiting are
    // fired now, whatever the age of the lock.
    for (Projectile& missile : maMissiles) {
        if (missile.miLockFrames == Projectile::kNoLock)
            continue;
        FireActions(SettingsArgs::kLockEndActions, missile.mhObject);
        missile.miLockFrames = Projectile::kNoLock;
    }
    SetNextState(kNoState, kLayerLock);
}

// The flights advance by the step of the frame's update, which registered
// this pass.
void ProtoBoss_MissileModule::PostPhysicUpdateActive(float)
{
    const float dt = mfFrameStep;
    // Both positions are refreshed before any flight advances, so the projectiles in this pass
    // steer by the same values.
    gpAPIGameObj->GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &Projectile::mvBossPos);
    Projectile::mvVantorPos = PlayerData::smHeroPos.GetTranslation();

    mfPodLaunchTimer -= dt;
    if (!mbStopPodLaunches && muiPodsLeft != 0 && mfPodLaunchTimer <= 0.0f) {
        --muiPodsLeft;
        mfPodLaunchTimer = PresetFloat(PresetArgs::kPodInterval);
        LaunchPod(muiNextPod);
        // The pods left start out equal to the pod count, so reaching this line means the count is
        // not zero and the modulo is valid.
        muiNextPod = (muiNextPod + 1) % muiPodCount;
    }

    // Counted afresh, which replaces the increment LaunchPod has just made. A pod launched above
    // is active by now and takes its first step in this same pass.
    muiPodsFlying = 0;
    for (uint32_t i = 0; i < muiPodCount; ++i) {
        Projectile& pod = maPods[i].mProjectile;
        if (!pod.IsActive())
            continue;
        // A false answer from a pod that was active means its flight has ended, and that is the
        // moment it bursts into its missiles.
        if (pod.Update(dt))
            ++muiPodsFlying;
        else
            LaunchPodMissiles(i);
    }

    mfLockTimer += dt;
    const uint32_t locksPerActivation = PresetWord(PresetArgs::kLocksPerActivation);
    const bool locksOver = muiLockCount >= locksPerActivation;
    // A lock needs a free lock slot, locks left in this activation, the delay run out, and a hero
    // who is not rushing at the boss. It is worked out once before the loop, and
    // UpdateMissileLocks clears it when a missile takes the lock.
    bool mayLock = !locksOver && miLocked == kNoMissile && mfLockTimer >= PresetFloat(PresetArgs::kLockDelay) &&
                   (mpBoss == nullptr || !mpBoss->IsVNWebRushMe());
    // Until the view window has passed, only a missile the camera sees may lock; after that any
    // orbiting missile will do, so a camera turned away delays the lock but does not prevent it.
    const bool viewNeeded = mfLockTimer < PresetFloat(PresetArgs::kViewWindow);

    muiMissilesFlying = 0;
    for (uint32_t i = 0; i < muiMissileCount; ++i) {
        Projectile& missile = maMissiles[i];
        // Runs before the activity check because a missile that has already exploded may still
        // have lock-end actions waiting.
        UpdateMissileLocks(missile, i, mayLock, locksOver, viewNeeded);
        if (!missile.IsActive())
            continue;
        if (missile.Update(dt))
            ++muiMissilesFlying;
        else if (static_cast<int32_t>(i) != miLocked)
            HandleMissileExplosion(missile);
    }

    for (MissileLoopSFX& slot : maLoopSlots) {
        // A slot is released once its missile stops flying, so the next locked group can claim it.
        if (slot.miMissile == kNoMissile || maMissiles[slot.miMissile].IsActive())
            continue;
        slot.miMissile = kNoMissile;
        slot.mSound.Stop();
    }

    // Turns the camera to the boss while pods are in the air. With a missile locked, the lock
    // states send that missile's position instead, and this test keeps the two from competing.
    if (!mbStopPodLaunches && mpBoss != nullptr && miLocked == kNoMissile && muiPodsFlying != 0) {
        BXVector3 look;
        gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, muiBossBone, nullptr, nullptr, nullptr, &look);
        SendFightObject(BossCameraDirector::kMsgForceLookAt, &look);
    }
}

void ProtoBoss_MissileModule::UpdateMissileLocks(Projectile& missile, uint32_t index, bool& mayLock, bool locksOver,
                                                 bool viewNeeded)
{
    // Counts frames while the lock lasts and goes on after it ends, so a very short lock still
    // reaches the age at which its end actions fire. If the flag is cleared at 1, the next two
    // passes bring it to 2 and 3, and the third fires the actions and forgets the lock.
    if (missile.muiLockFlag != 0) {
        ++missile.miLockFrames;
    } else if (missile.miLockFrames != Projectile::kNoLock) {
        if (missile.miLockFrames <= kLockEndFrames) {
            ++missile.miLockFrames;
        } else {
            FireActions(SettingsArgs::kLockEndActions, missile.mhObject);
            missile.miLockFrames = Projectile::kNoLock;
        }
    }
    if (!missile.IsActive() || mbRevengeDone)
        return;
    // Once no more locks will come, the missiles still flying are sent after new targets. The list
    // comparison leaves alone those already on the retarget list.
    if (mbStopPodLaunches || locksOver) {
        mOrbitWarningLoop.Stop();
        if (missile.mpPhaseList != PhaseList(PresetArgs::kRetargetList))
            Retarget(missile);
        return;
    }
    // Only an orbiting missile can be chosen; one without a phase is ruled out before its mode is
    // read.
    if (!mayLock || missile.mpPhase == nullptr ||
        missile.mpPhase->ReadField<uint32_t>(PhaseArgs::kMode, kNoName) != Projectile::MODE_ORBIT)
        return;
    if (!gpAPIAudio2->IsHandleActive(mOrbitWarningLoop.GetSound()))
        mOrbitWarningLoop.Start();
    if (viewNeeded && !missile.IsInCamera(kfMissileSightHalfAngleCos))
        return;
    // The caller's loop shares this variable, so clearing it stops the later missiles from locking
    // in the same pass.
    mayLock = false;
    LockMissile(index);
}

// The new target type is set before the target position is worked out, and the flight then
// restarts at phase 0 of the retarget list. Dropping kCauseHero keeps an earlier touch from being
// charged as a hit on the hero when the missile finally explodes.
void ProtoBoss_MissileModule::Retarget(Projectile& missile) const
{
    missile.muiTargetType = ChooseTargetType();
    missile.InitializeTargetPos();
    missile.SetNextPhase(0, PhaseList(PresetArgs::kRetargetList));
    missile.muiFlags = static_cast<uint16_t>(missile.muiFlags & ~Projectile::kCauseHero);
}

void ProtoBoss_MissileModule::LockMissile(uint32_t index)
{
    BU_ASSERT(index < kMaxMissiles, "missile index past the missiles");
    Projectile& missile = maMissiles[index];
    miLocked = static_cast<int32_t>(index);
    // Moves the missile on from its orbit to the phase that follows it.
    missile.SetNextPhase(missile.muiPhaseIndex + 1, nullptr);
    missile.muiTargetType = Projectile::TARGET_OBJECT;
    // Both loops are stopped before they change owner, since they may still be playing on the
    // missile locked before. Only the owner is passed; the four kNone arguments name no new
    // sounds.
    mDodgeLoop.Stop();
    mLockLoop.Stop();
    mDodgeLoop.SetSFXData(VariableSFX::kNone, VariableSFX::kNone, VariableSFX::kNone, VariableSFX::kNone,
                          missile.mhObject);
    mLockLoop.SetSFXData(VariableSFX::kNone, VariableSFX::kNone, VariableSFX::kNone, VariableSFX::kNone,
                         missile.mhObject);
    // The group's loop sounds follow the missiles of the group, three at most.
    const uint32_t groupEnd = index + PresetWord(PresetArgs::kGroupSize);
    // The group is the run of missiles that begins with the locked one: index 6 and a size of 3
    // give 6, 7 and 8, cut off at the last missile. Each takes the first free slot, and one that
    // finds none goes without the sound.
    for (uint32_t m = index; m < groupEnd && m < muiMissileCount; ++m) {
        for (MissileLoopSFX& slot : maLoopSlots) {
            if (slot.miMissile != kNoMissile)
                continue;
            slot.miMissile = static_cast<int32_t>(m);
            slot.mSound.SetSFXData(VariableSFX::kNone, VariableSFX::kNone, VariableSFX::kNone, VariableSFX::kNone,
                                   maMissiles[m].mhObject);
            slot.mSound.Start();
            break;
        }
    }
    SetNextState(STATE_LOCKED_ON_VN, kLayerLock);
}

void ProtoBoss_MissileModule::LaunchPod(uint32_t index)
{
    BU_ASSERT(index < kMaxPods, "pod index past the pods");
    Projectile& pod = maPods[index].mProjectile;
    gpAPIGameObj->Activate(pod.mhObject, nullptr, GLAPIGameObj::kActivateOn);
    BXVector3 front;
    BXVector3 position;
    gpAPIGameObj->GetPos(maLaunchers[index].mhObject, nullptr, nullptr, nullptr, &front, &position);
    // The pod leaves against the launcher's front axis, hence the minus sign.
    pod.Launch(position, -front, PhaseList(PresetArgs::kPodList));
    ++muiPodsFlying;
    BU_ASSERT(muiPodsFlying <= kMaxPods, "more pods flying than there are pods");
    const GameObjHandle launcher = maLaunchers[index].mhObject;
    gpAPILogic->PostMessage(kSelf, nullptr, kMsgPodLaunched, &launcher, sizeof(launcher), ENGINE_STATE_FLUSH_PHASE_2);
    FireActions(SettingsArgs::kPodLaunchActions, pod.mhObject);
}

void ProtoBoss_MissileModule::LaunchPodMissiles(uint32_t index)
{
    BU_ASSERT(index < kMaxPods, "pod index past the pods");
    const Projectile& pod = maPods[index].mProjectile;
    // Sets the clock so that a lock becomes possible kBurstLead after the burst. With a delay of 4
    // and a lead of 1.5 it starts at 2.5 and reaches 4 after 1.5 seconds.
    mfLockTimer = PresetFloat(PresetArgs::kLockDelay) - PresetFloat(PresetArgs::kBurstLead);
    FireActions(SettingsArgs::kPodBurstActions, pod.mhObject);
    gpAPILogic->PostMessage(kSelf, nullptr, kMsgPodBurst, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);

    BXVector3 from;
    gpAPIGameObj->GetPos(pod.mhObject, nullptr, nullptr, nullptr, nullptr, &from);
    const BXVector3 toHero = UnitOf(Projectile::mvVantorPos - from);
    // Builds two axes at right angles to the line towards the hero, so the missiles fan out in a
    // ring facing him. The cross product with X vanishes when that line runs along X, and Y is
    // used instead.
    BXVector3 u = BXVector3::sUnitX ^ toHero;
    if (u.SquaredLength() < kfTinySquared)
        u = BXVector3::sUnitY ^ toHero;
    u = UnitOf(u);
    const BXVector3 w = toHero ^ u;

    const uint32_t perPod = muiMissilesPerPod;
    // Nothing to launch, and the step below would divide by zero.
    if (perPod == 0)
        return;
    const float step = kfTwoPi / static_cast<float>(perPod);
    // The first missiles of a pod fly in groups and the rest alone. With two groups of four and
    // twelve missiles, 0 to 7 are grouped, led by 0 and 4, and 8 to 11 are free. When the product
    // is zero the grouped branch is not entered, so its modulo never sees a group size of zero.
    const uint32_t grouped = PresetWord(PresetArgs::kGroupsPerPod) * PresetWord(PresetArgs::kGroupSize);
    const uint32_t groupSize = PresetWord(PresetArgs::kGroupSize);
    GameObjHandle leader = kNoGameObjHandle;
    for (uint32_t i = 0; i < perPod; ++i) {
        // Each pod owns a fixed stretch of the missile array: with ten per pod, pod 2 launches
        // missiles 20 to 29.
        const uint32_t m = index * perPod + i;
        // Pods beyond the configured ones have no missiles of their own.
        if (m >= muiMissileCount)
            return;
        const float jitter = static_cast<float>(MathUtil::smRandGen.Rand()) / kfDrawMax - 0.5f;
        // Moves each missile by up to half a step either way, so the ring looks uneven but
        // neighbours do not change places. With ten missiles the step is 36 degrees, and number 3
        // leaves somewhere between 90 and 126.
        const float a = static_cast<float>(i) * step + step * jitter;
        const BXVector3 direction = u * std::cos(a) + w * std::sin(a);
        Projectile& missile = maMissiles[m];
        if (i < grouped) {
            missile.muiTargetType = Projectile::TARGET_OBJECT;
            if (i % groupSize == 0) {
                missile.Launch(from, direction, PhaseList(PresetArgs::kLeaderList));
                leader = missile.mhObject;
                continue;
            }
            missile.Launch(from, direction, PhaseList(PresetArgs::kFollowerList));
            // A follower chases its leader unless its launch already fixed a target. Handle and
            // bone are set before GetTargetPos, which has to work from the new target, and the
            // flag then marks that target as settled.
            if ((missile.muiFlags & Projectile::kFlagKeepTarget) == 0) {
                const bool changed = missile.mhTarget != leader;
                missile.mhTarget = leader;
                missile.muiTargetBone = Projectile::kOwnFrame;
                if (changed)
                    missile.GetTargetPos(missile.mTargetObjectPoint);
                missile.muiFlags = static_cast<uint16_t>(missile.muiFlags | Projectile::kFlagKeepTarget);
            }
            continue;
        }
        missile.muiTargetType = ChooseTargetType();
        missile.Launch(from, direction, PhaseList(PresetArgs::kFreeList));
    }
}

// Several causes can be set at once, and each fires its own list; the general explosion actions
// follow in any case.
void ProtoBoss_MissileModule::HandleMissileExplosion(Projectile& missile)
{
    const uint16_t causes = missile.muiFlags;
    if ((causes & Projectile::kCauseGround) != 0)
        FireActions(SettingsArgs::kGroundActions, missile.mhObject);
    if ((causes & Projectile::kCauseWall) != 0)
        FireActions(SettingsArgs::kWallActions, missile.mhObject);
    if ((causes & Projectile::kCauseVehicle) != 0)
        FireActions(SettingsArgs::kVehicleActions, missile.mhObject);
    if ((causes & Projectile::kCauseExpired) != 0)
        FireActions(SettingsArgs::kExpiredActions, missile.mhObject);
    if ((causes & Projectile::kCauseHero) != 0) {
        FireActions(SettingsArgs::kHeroBlastActions, missile.mhObject);
        FireActions(SettingsArgs::kHeroBlastLateActions);
        const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
        // The blast actions fire regardless, but the damage message is sent only while the hero's
        // group mask contains this bit.
        if ((gpAPIGameObj->GetGroupMask(hero, nullptr) & kHeroBlastGroup) != 0) {
            HitData hit;
            hit.type = PresetWord(PresetArgs::kHitType);
            hit.element = 0;
            hit.setting1 = 1;
            hit.setting2 = 1.0f;
            hit.setting3 = false;
            // Drops the fraction: 12.9 becomes 12 points.
            hit.damage = static_cast<int32_t>(static_cast<uint32_t>(PresetFloat(PresetArgs::kDamage)));
            hit.code = 0;
            hit.flags = 1;
            hit.attacker = missile.mhObject;
            hit.source = kNoGameObjHandle;
            gpAPIGameObj->GetPos(missile.mhObject, nullptr, nullptr, nullptr, nullptr, &hit.origin);
            hit.direction = BXVector3();
            hit.invincibility.mask = kHitKind;
            hit.invincibility.duration = kfHitScale;
            PostHero(HitData::kMsgHit, &hit, sizeof(hit));
        }
    }
    FireActions(SettingsArgs::kExplosionActions, missile.mhObject);
}

// --- Lock sequence ----------------------------------------------------------------------------

Projectile* ProtoBoss_MissileModule::Locked()
{
    // Null when no missile is locked, so callers test the result instead of the index.
    return miLocked >= 0 && static_cast<uint32_t>(miLocked) < kMaxMissiles ? &maMissiles[miLocked] : nullptr;
}

void ProtoBoss_MissileModule::FireLockEnd(Projectile& missile) const
{
    // A younger lock is left as it is; UpdateMissileLocks goes on counting and fires the end
    // actions later.
    if (missile.miLockFrames > kLockEndFrames) {
        FireActions(SettingsArgs::kLockEndActions, missile.mhObject);
        missile.miLockFrames = Projectile::kNoLock;
    }
}

void ProtoBoss_MissileModule::EndLockFlag(Projectile& missile) const
{
    if (missile.muiLockFlag == 0)
        return;
    // Comes before the flag is cleared. An old enough lock ends here at once; for a younger one,
    // clearing the flag is what lets the wait in UpdateMissileLocks run out.
    FireLockEnd(missile);
    missile.muiLockFlag = 0;
}

bool ProtoBoss_MissileModule::CheckLockedMissileExplosion()
{
    Projectile* missile = Locked();
    if (missile == nullptr || missile->IsActive())
        return false;
    // Within the dodge window the explosion is held back for two updates: the countdown goes from
    // 2 to 1 to 0, and the third update carries it out. The missile stays locked meanwhile, so a
    // dodge that comes in late still finds it. True tells the caller to do nothing further this
    // frame.
    if (muiDodgeCountdown > 0) {
        const uint32_t zero = 0;
        PostHero(kMsgDodgeClose, &zero, sizeof(zero));
        --muiDodgeCountdown;
        return true;
    }
    AnimCueGetParams cue;
    cue.muiNameCRC = kLockCueLayer;
    gpAPIAnimation->AnimCueStop(missile->mhObject, nullptr, cue);
    HandleMissileExplosion(*missile);
    FireActions(SettingsArgs::kDodgeCloseActions, missile->mhObject);
    EndLockFlag(*missile);
    ++muiLockCount;
    mfLockTimer = 0.0f;
    // Released before the state change, so the exit functions find no locked missile and do not
    // repeat the dodge-close and lock-end work done above. The timer restarts at zero, so the next
    // lock waits out the full delay.
    miLocked = kNoMissile;
    // Fired with the last lock of the activation, and only if no dodge has linked.
    if (!mbDodgeLinked && muiLockCount == PresetWord(PresetArgs::kLocksPerActivation))
        FireActions(SettingsArgs::kNoDodgeActions);
    SetNextState(kNoState, kLayerLock);
    return true;
}

void ProtoBoss_MissileModule::EnterLockedOnVN(uint32_t)
{
    Projectile* missile = Locked();
    if (missile != nullptr) {
        missile->muiLockFlag = 1;
        missile->miLockFrames = 0;
        FireActions(SettingsArgs::kLockBeginActions, missile->mhObject);
    }
    mLockLoop.Start();
    // Outside the dodge window there is no grace period, so an explosion now is handled in the
    // next update.
    muiDodgeCountdown = 0;
}

void ProtoBoss_MissileModule::UpdateLockedOnVN(float)
{
    if (CheckLockedMissileExplosion())
        return;
    Projectile* missile = Locked();
    if (missile == nullptr)
        return;
    // The hero's rush at the boss calls the lock off, and the missile is sent after another
    // target.
    if (mpBoss != nullptr && mpBoss->IsVNWebRushMe()) {
        Retarget(*missile);
        SetNextState(kNoState, kLayerLock);
        return;
    }
    BXVector3 position;
    gpAPIGameObj->GetPos(missile->mhObject, nullptr, nullptr, nullptr, nullptr, &position);
    // The dodge opens once the missile is closer to the hero than the preset's distance.
    if ((position - Projectile::mvVantorPos).Length() < PresetFloat(PresetArgs::kDodgeDistance))
        SetNextState(STATE_WAIT_FOR_DODGE, kLayerLock);
    SendFightObject(BossCameraDirector::kMsgForceLookAt, &position);
}

void ProtoBoss_MissileModule::ExitLockedOnVN(uint32_t)
{
    // After an explosion there is no locked missile any more and its lock has already been ended,
    // so this matters for the other ways out.
    if (Projectile* missile = Locked())
        EndLockFlag(*missile);
    mLockLoop.Stop();
}

void ProtoBoss_MissileModule::EnterWaitForDodge(uint32_t)
{
    EnableWhiteTingle(true);
    Projectile* missile = Locked();
    const GameObjHandle object = missile != nullptr ? missile->mhObject : kNoGameObjHandle;
    // Opens the dodge for the hero by naming the missile he can catch. ExitWaitForDodge sends the
    // matching close and undoes the tingle and the loop, so the two functions have to change
    // together.
    PostHero(kMsgDodgeOpen, &object, sizeof(object));
    FireActions(SettingsArgs::kDodgeOpenActions, object);
    AnimCueGetParams cue;
    // CheckLockedMissileExplosion stops the animation by this same name.
    cue.muiNameCRC = kLockCueLayer;
    AnimCuePlayParams play;
    play.muiFlags = kCueFlags;
    play.muiCue = mhAnimation;
    play.muiWord = kCueWord;
    gpAPIAnimation->AnimCuePlay(object, nullptr, cue, &play);
    mDodgeLoop.Start();
    muiDodgeCountdown = kDodgeCountdown;
}

void ProtoBoss_MissileModule::UpdateWaitForDodge(float)
{
    if (CheckLockedMissileExplosion())
        return;
    Projectile* missile = Locked();
    if (missile == nullptr)
        return;
    if (mpBoss != nullptr && mpBoss->IsVNWebRushMe()) {
        Retarget(*missile);
        SetNextState(kNoState, kLayerLock);
        return;
    }
    missile->mfTurnRate = kfDodgeTurnRate;
    BXVector3 position;
    gpAPIGameObj->GetPos(missile->mhObject, nullptr, nullptr, nullptr, nullptr, &position);
    SendFightObject(BossCameraDirector::kMsgForceLookAt, &position);
}

// Runs on each way out of the window, be it a catch, an explosion or a rush at the boss. After an
// explosion the close actions have already been fired and Locked gives null, so they are not
// repeated.
void ProtoBoss_MissileModule::ExitWaitForDodge(uint32_t)
{
    if (Projectile* missile = Locked())
        FireActions(SettingsArgs::kDodgeCloseActions, missile->mhObject);
    PostHero(kMsgDodgeClose, nullptr, 0);
    EnableWhiteTingle(false);
    mDodgeLoop.Stop();
    SendFightObject(kMsgLookAtDone, nullptr);
}

void ProtoBoss_MissileModule::EnterDodgeLinked(uint32_t)
{
    mbDodgeLinked = true;
    Projectile* missile = Locked();
    if (missile != nullptr) {
        // Takes the missile out of its own flight so that the animation alone moves it. The
        // dodge-linked update does not check for an explosion, so the inactive missile is not
        // mistaken for one that blew up.
        missile->muiFlags = static_cast<uint16_t>(missile->muiFlags & ~Projectile::kFlagActive);
        const uint32_t trails = gpAPI3dObj->MotionTrailGetCount(missile->mhObject, nullptr);
        for (uint32_t i = 0; i < trails; ++i) {
            gpAPI3dObj->MotionTrailSetEnable(missile->mhObject, nullptr, true, i);
            gpAPI3dObj->MotionTrailSetPause(missile->mhObject, nullptr, false, i);
        }
        gpAPI3dObj->SetRenderCamMask(missile->mhObject, nullptr, kRenderAllCameras);
        missile->mSound.UpdateVariable(missile->mfSpeed);
        missile->mSound.Start();
        // A starting point for the speed, which the next update measures as the distance from
        // here; a position left from an earlier catch would give a false jump.
        gpAPI3dObj->BoneGetWorldPos(missile->mhObject, nullptr, muiBone, nullptr, nullptr, nullptr, &mPreviousBonePos);
        const uint32_t groupEnd = static_cast<uint32_t>(miLocked) + PresetWord(PresetArgs::kGroupSize);
        // The rest of the group flies on without collision while the first missile is held.
        for (uint32_t m = static_cast<uint32_t>(miLocked) + 1; m < groupEnd && m < muiMissileCount; ++m) {
            if (maMissiles[m].IsActive())
                maMissiles[m].muiFlags = static_cast<uint16_t>(maMissiles[m].muiFlags | Projectile::kFlagNoCollision);
        }
    }
    mDodgeLoop.Start();
}

// The caught missile rides the hero's animation on its bone.
void ProtoBoss_MissileModule::UpdateDodgeLinked(float dt)
{
    Projectile* missile = Locked();
    if (missile == nullptr)
        return;
    BXVector3 bone;
    gpAPI3dObj->BoneGetWorldPos(missile->mhObject, nullptr, muiBone, nullptr, nullptr, nullptr, &bone);
    // Speed is the distance the bone moved over the frame time: half a unit in a thirtieth of a
    // second gives 15 units per second. The test avoids dividing by a zero step.
    if (dt > 0.0f)
        missile->mfSpeed = (bone - mPreviousBonePos).Length() / dt;
    missile->mSound.UpdateVariable(missile->mfSpeed);
    // Visibility, trails, camera mask and sound are set again each frame, so if something else
    // switches one off, it comes back at the next update.
    gpAPIGameObj->Activate(missile->mhObject, nullptr, GLAPIGameObj::kActivateOn);
    const uint32_t trails = gpAPI3dObj->MotionTrailGetCount(missile->mhObject, nullptr);
    for (uint32_t i = 0; i < trails; ++i) {
        gpAPI3dObj->MotionTrailSetEnable(missile->mhObject, nullptr, true, i);
        gpAPI3dObj->MotionTrailSetPause(missile->mhObject, nullptr, false, i);
    }
    gpAPI3dObj->SetRenderCamMask(missile->mhObject, nullptr, kRenderAllCameras);
    missile->mSound.Start();
    mPreviousBonePos = bone;
}

void ProtoBoss_MissileModule::ExitDodgeLinked(uint32_t)
{
    mDodgeLoop.Stop();
    Projectile* missile = Locked();
    if (missile == nullptr)
        return;
    BXVector3 up;
    BXVector3 front;
    BXVector3 position;
    // The bone's pose is read and given to the object before the hierarchy is reset, so the
    // missile flies on from where it was seen and not from where the object was left.
    gpAPI3dObj->BoneGetWorldPos(missile->mhObject, nullptr, muiBone, nullptr, &up, &front, &position);
    gpAPIGameObj->SetPos(missile->mhObject, nullptr, &up, &front, &position);
    gpAPI3dObj->HierarchyReset(missile->mhObject, nullptr, true);
    // Hands the missile back to normal flight, starting the revenge list from its first phase.
    // Clearing the hero cause keeps the earlier contact from counting as a blast on him when it
    // explodes.
    missile->muiFlags = static_cast<uint16_t>(missile->muiFlags | Projectile::kFlagActive);
    missile->SetNextPhase(0, PhaseList(PresetArgs::kRevengeList));
    missile->muiFlags = static_cast<uint16_t>(missile->muiFlags & ~Projectile::kCauseHero);
}

void ProtoBoss_MissileModule::EnterWaitForRevenge(uint32_t)
{
    FireActions(SettingsArgs::kRevengeWaitActions);
    // No grace period here: the returned missile's explosion is handled in the first update that
    // sees it.
    muiDodgeCountdown = 0;
}

void ProtoBoss_MissileModule::UpdateWaitForRevenge(float)
{
    // Fetched before the check, which gives up the lock on success. The pointer still refers to
    // the missile in its array, so it can be reported afterwards.
    Projectile* missile = Locked();
    if (missile == nullptr || !CheckLockedMissileExplosion())
        return;
    // From here on UpdateMissileLocks neither locks nor retargets a missile.
    mbRevengeDone = true;
    // The record's first word is the missile's object.
    gpAPILogic->SendMessage(kSelf, nullptr, kMsgMissileReturned, &missile->mhObject);
    FireActions(SettingsArgs::kRevengeExplodedActions);
    const float lifetime = PresetFloat(PresetArgs::kLifetime);
    for (uint32_t i = 0; i < muiMissileCount; ++i) {
        if (!maMissiles[i].IsActive())
            continue;
        const float draw = static_cast<float>(MathUtil::smRandGen.Rand());
        // Moves the flight clock close to the end of the lifetime, with a draw for each missile so
        // that they do not all go off together. With a lifetime of 10, a draw of 0 sets 9 and the
        // highest draw sets 6, leaving one and four seconds.
        maMissiles[i].mfFlightTime = lifetime - (kfRevengeEndMin + kfRevengeEndSpread * draw / kfDrawMax);
    }
    SetNextState(kNoState, kLayerLock);
}

void ProtoBoss_MissileModule::ExitWaitForRevenge(uint32_t)
{
    mOrbitWarningLoop.Stop();
    // Frees the lock even when the state is left without an explosion, and starts the delay for
    // the next one from zero.
    miLocked = kNoMissile;
    mfLockTimer = 0.0f;
}

// Both calls go through muiTingle, so the stop applies to the tingle started here.
void ProtoBoss_MissileModule::EnableWhiteTingle(bool enable)
{
    if (enable)
        BossUtil::StartWhiteTingle(muiTingle);
    else
        BossUtil::StopRedTingle(muiTingle);
}

// --- Messages out -----------------------------------------------------------------------------

void ProtoBoss_MissileModule::SendFightObject(uint32_t id, void* data) const
{
    const GameObjHandle fight = mpBoss != nullptr ? mpBoss->GetFightObject() : kNoGameObjHandle;
    // Without a bound boss, or a boss without a fight object, the message is simply dropped.
    if (fight != kNoGameObjHandle)
        gpAPILogic->SendMessage(fight, nullptr, id, data);
}

void ProtoBoss_MissileModule::PostHero(uint32_t id, const void* data, uint32_t size) const
{
    gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhHero, nullptr, id, data, size, ENGINE_STATE_CURRENT_PHASE);
}

void ProtoBoss_MissileModule::FireActions(size_t field, GameObjHandle sender) const
{
    // A settings block too short to contain this list has no actions for it.
    if (mpSettings == nullptr || !mpSettings->Covers(field, sizeof(GLArgBlockArray<GLActionArgs>)))
        return;
    const auto& list = GLArgBlockArray<GLActionArgs>::At(*mpSettings, field);
    // The lists lie anywhere in the boss's arguments, which hold the block.
    const BaseArgs* args = GetOwner() != nullptr ? GetOwner()->GetArgs() : nullptr;
    const BaseArgs& record = args != nullptr && args->Contains(mpSettings, BaseArgs::kHeaderSize) ? *args : *mpSettings;
    ActionContext context(sender, 0);
    // The receiver gets a context only when there is a sender to name in it.
    TriggerUtil::SendActions(record, list, sender != kNoGameObjHandle ? &context : nullptr, TriggerDebugInfo{});
}
