/*
 * Runs a boss's laser attack and the eyes it is fired from, as three state slots that work side by
 * side: the attack (lock, charging, firing, idle), the eyes' feedback with its dodge warning, and
 * the ring feedback. In each running attack state the update advances the timer, asks the hero for
 * his target object and registers a post-physics pass, and that pass moves the aim point, casts
 * the rays and places the beam bones. The slots share muiFlags, the aim point, the eye table and
 * the targeted eye, which actions and messages also change between updates. SetParams has to fill
 * the eyes, beams and materials before Activate puts the slots into their first states. Timings,
 * speeds and damage come from the current level record, which is chosen again on entering the
 * lock.
 */
#include "Gamelogic/BaseNPC/NPC/Boss/ProtoBoss/ProtoBoss_MegaLaserModule.h"

#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLArgPtr.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseNPC/Misc/BossUtil.h"
#include "Gamelogic/BaseNPC/NPC/Boss/ProtoBoss/ProtoBoss.h"
#include "Gamelogic/BaseVantor/PC/VantorHurt.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The eyes' pointers stay inside a 45-degree cone round each eye's front.
const float skfCosLaser = std::cos(0.78539816f);
const float skfSinLaser = std::sin(0.78539816f);

constexpr unsigned int kActivateOff = 0;
constexpr uint32_t kCopyPlain = 0;
constexpr uint32_t kShownMask = 15;
constexpr uint32_t kHiddenMask = 0;
constexpr float kfTinySquared = 1e-12f;
constexpr float kfTinyLength = 1e-6f;
constexpr float kfRayLength = 500.0f;
constexpr uint32_t kRayObjectMask = 0x4042;
constexpr uint32_t kRayMapMask = 1;
constexpr uint32_t kSpottedExclusionMask = 0x40;
constexpr float kfPointerLead = 0.75f;
constexpr float kfPi = 3.1415927f;
constexpr uint32_t kHeroBusyFlag = 0x20;
constexpr uint32_t kMainHitFlags = 0x000A0006;
constexpr uint32_t kDodgeHitType = 3;
constexpr uint32_t kDodgeHitFlags = 2;
constexpr uint32_t kDodgeNoCRFlags = 0x4000;
constexpr float kfDodgeOvertime = 5.0f;
constexpr float kfTargetGrace = 0.5f;
constexpr float kfRingSteps = 8.0f;
constexpr float kfDrawMax = 32767.0f;
constexpr float kfNoLimit = 3.4028235e38f;
// Eye animation play modes.
constexpr uint32_t kPlayLoop = 8;
constexpr uint32_t kPlayOnce = 0;
constexpr uint32_t kPlayWarning = 1;
constexpr uint32_t kNoMaterial = 0xFFFFFFFFu;

BXVector3 UnitOf(const BXVector3& v)
{
    return MathUtil::UnitOrZero(v);
}

float Clamp01(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

GameObjHandle Find(GameObjectTypes_e type, uint32_t name)
{
    // The name that stands for none is answered without a search, so an unset field gives the
    // empty handle.
    return name == ProtoBoss_MegaLaserModule::kNoName ? kNoGameObjHandle : gpAPIGameObj->FindGameObjFromCRC(type, name);
}

BXVector3 Position(GameObjHandle object)
{
    BXVector3 position;
    gpAPIGameObj->GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
    return position;
}

} // namespace

// Each state gets a step, an enter and an exit function, and null means the state has nothing to
// do there. Idle has none at all, so the attack slot rests there until an action starts the next
// attack. All states hang directly under the root, with no parent state to share work.
ProtoBoss_MegaLaserModule::ProtoBoss_MegaLaserModule()
    : BossModule(STATE_COUNT, kSlotCount), muiDodgeTingle(BossUtil::kNoTingle), muiChargeTingle(BossUtil::kNoTingle)
{
    using M = ProtoBoss_MegaLaserModule;
    const uint32_t root = BaseObjectStateEntry::kNoParent;
    SetStateFn(STATE_IDLE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, root);
    SetStateFn(STATE_LOCK, static_cast<StepFn>(&M::UpdateLock), static_cast<TransitionFn>(&M::EnterLock), nullptr,
               nullptr, nullptr, nullptr, root);
    SetStateFn(STATE_CHARGING, static_cast<StepFn>(&M::UpdateCharging), static_cast<TransitionFn>(&M::EnterCharging),
               static_cast<TransitionFn>(&M::ExitCharging), nullptr, nullptr, nullptr, root);
    SetStateFn(STATE_FIRING, static_cast<StepFn>(&M::UpdateFiring), static_cast<TransitionFn>(&M::EnterFiring),
               static_cast<TransitionFn>(&M::ExitFiring), nullptr, nullptr, nullptr, root);
    SetStateFn(STATE_EYE_FEEDBACK_ON, static_cast<StepFn>(&M::UpdateEyeFeedback),
               static_cast<TransitionFn>(&M::EnterEyeFeedbackOn), nullptr, nullptr, nullptr, nullptr, root);
    SetStateFn(STATE_EYE_FEEDBACK_OFF, static_cast<StepFn>(&M::UpdateEyeFeedback),
               static_cast<TransitionFn>(&M::EnterEyeFeedbackOff), nullptr, nullptr, nullptr, nullptr, root);
    SetStateFn(STATE_EYE_DODGE_WARNING, static_cast<StepFn>(&M::UpdateEyeDodgeWarning),
               static_cast<TransitionFn>(&M::EnterEyeDodgeWarning), static_cast<TransitionFn>(&M::ExitEyeDodgeWarning),
               nullptr, nullptr, nullptr, root);
    SetStateFn(STATE_EYE_RING_FEEDBACK_ON, nullptr, static_cast<TransitionFn>(&M::EnterEyeRingFeedbackOn), nullptr,
               nullptr, nullptr, nullptr, root);
    SetStateFn(STATE_EYE_RING_FEEDBACK_OFF, nullptr, static_cast<TransitionFn>(&M::EnterEyeRingFeedbackOff), nullptr,
               nullptr, nullptr, nullptr, root);
    SetStateFn(STATE_EYE_RING_FEEDBACK_WARNING, static_cast<StepFn>(&M::UpdateEyeRingFeedbackWarning),
               static_cast<TransitionFn>(&M::EnterEyeRingFeedbackWarning), nullptr, nullptr, nullptr, nullptr, root);
    // SetParams can return before it looks up the materials and animations, so until then they
    // hold a value that marks them as not found.
    for (uint32_t& material : mauiMaterials)
        material = kNoMaterial;
    for (uint32_t& anim : mauiMaterialAnims)
        anim = kNoMaterial;
}

ProtoBoss_MegaLaserModule::~ProtoBoss_MegaLaserModule()
{
    BossUtil::StopRedTingle(muiDodgeTingle);
    BossUtil::StopRedTingle(muiChargeTingle);
    if (gpAPIGameObj == nullptr)
        return;
    // The eye beams are copies that SetParams made for this module, so they are killed here. The
    // main beam is an object found by name and is left alone.
    for (const Laser& eye : maEyes) {
        if (eye.mhBeam != kNoGameObjHandle)
            gpAPIGameObj->Kill(eye.mhBeam, nullptr);
    }
}

// --- Parameters -------------------------------------------------------------------------------

bool ProtoBoss_MegaLaserModule::SetParams(const SettingsArgs& settings)
{
    muiLevelIndex = 0;
    // Only the address is kept, and SetUpSound and FireActions read through it later. The settings
    // block must therefore live as long as this module uses it, and the pointer must be set before
    // the first SetUpSound call below.
    mpSettings = &settings;
    const BaseArgs* args = GetOwner() != nullptr ? GetOwner()->GetArgs() : nullptr;
    if (args == nullptr)
        return false;

    // The field is reached by its byte offset, so Covers first checks that the block is long
    // enough to hold the link. A shorter block gives null and the main beam is left unset. The
    // link itself is resolved against the owner's arguments, not against the settings block.
    const auto* mainLink = settings.Covers(SettingsArgs::kMainBeam, sizeof(GLArgPtr<BaseArgs>))
                               ? reinterpret_cast<const GLArgPtr<BaseArgs>*>(
                                     reinterpret_cast<const uint8_t*>(&settings) + SettingsArgs::kMainBeam)
                               : nullptr;
    if (const BaseArgs* main = mainLink != nullptr ? mainLink->Get(*args) : nullptr) {
        mMain.mhBeam = Find(GAMEOBJ_3DOBJ, main->ReadField<uint32_t>(SettingsArgs::kMainBeamObject, kNoName));
        gpAPIGameObj->Activate(mMain.mhBeam, nullptr, kActivateOff);
        mMain.muiStartBone = gpAPI3dObj->FindBoneIndexFromCRC(
            mMain.mhBeam, nullptr, main->ReadField<uint32_t>(SettingsArgs::kMainBeamStartBone, kNoName));
        mMain.muiEndBone = gpAPI3dObj->FindBoneIndexFromCRC(
            mMain.mhBeam, nullptr, main->ReadField<uint32_t>(SettingsArgs::kMainBeamEndBone, kNoName));
        mMain.muiOriginBone = gpAPI3dObj->FindBoneIndexFromCRC(
            kSelf, nullptr, main->ReadField<uint32_t>(SettingsArgs::kMainBeamAimBone, kNoName));
        SetUpSound(mMain.mSound, SettingsArgs::kBeamSound, mMain.mhBeam);
    }

    // The eye table holds ten eyes: more in the data are not used.
    const auto& eyes = GLArgBlockArray<BaseArgs>::At(settings, SettingsArgs::kEyes);
    const uint32_t listed = eyes.GetCount(*args, SettingsArgs::kEyeSize);
    muiEyeCount = listed < kEyeCount ? listed : kEyeCount;
    for (uint32_t i = 0; i < muiEyeCount; ++i) {
        const BaseArgs& entry = *eyes.Get(i);
        Laser& eye = maEyes[i];
        eye.mhEye = Find(GAMEOBJ_3DOBJ, entry.ReadField<uint32_t>(SettingsArgs::kEyeObject, kNoName));
        // An entry whose object is not found still uses up its index, so the later eyes keep the
        // numbers they have in the data. The empty handle keeps this slot out of play, as InPlay
        // tests for it.
        if (eye.mhEye == kNoGameObjHandle)
            continue;
        // The whole geometry is remembered because DestroyEye replaces it, and Activate puts it
        // back for the next fight.
        eye.mhGeometry = gpAPI3dObj->GeometryGet(eye.mhEye, nullptr);
        eye.mhDestroyedGeometry = gpAPIResource->FindResourceFromCRC(
            CM_RESOURCE_GEOMETRY, entry.ReadField<uint32_t>(SettingsArgs::kEyeDestroyedGeometry, kNoName));
        const GameObjHandle beamTemplate =
            Find(GAMEOBJ_3DOBJ, entry.ReadField<uint32_t>(SettingsArgs::kEyeBeamTemplate, kNoName));
        gpAPIGameObj->Activate(beamTemplate, nullptr, kActivateOff);
        // Each eye gets a beam of its own, so several entries can name the same template, which
        // itself stays switched off. The test for an existing beam keeps a second call of
        // SetParams from making another copy and losing the first.
        if (eye.mhBeam == kNoGameObjHandle && beamTemplate != kNoGameObjHandle)
            eye.mhBeam = gpAPIGameObj->Copy(beamTemplate, nullptr, nullptr, kCopyPlain);
        eye.muiStartBone = gpAPI3dObj->FindBoneIndexFromCRC(
            eye.mhBeam, nullptr, entry.ReadField<uint32_t>(SettingsArgs::kEyeBeamStartBone, kNoName));
        eye.muiEndBone = gpAPI3dObj->FindBoneIndexFromCRC(
            eye.mhBeam, nullptr, entry.ReadField<uint32_t>(SettingsArgs::kEyeBeamEndBone, kNoName));
        eye.muiOriginBone = gpAPI3dObj->FindBoneIndexFromCRC(
            kSelf, nullptr, entry.ReadField<uint32_t>(SettingsArgs::kEyeOriginBone, kNoName));
        SetUpSound(eye.mSound, SettingsArgs::kBeamSound, eye.mhBeam);
        if (eye.mhBeam == kNoGameObjHandle)
            continue;
        // The beam sits on the eye's own frame: a child's frame is relative to its parent.
        const BXVector3 up = BXVector3::sUnitY;
        const BXVector3 front = BXVector3::sUnitZ;
        const BXVector3 origin(0.0f, 0.0f, 0.0f);
        gpAPIGameObj->AddChild(eye.mhEye, nullptr, eye.mhBeam, nullptr);
        gpAPIGameObj->SetPos(eye.mhBeam, nullptr, &up, &front, &origin);
    }

    static constexpr size_t kMaterialFields[4] = {SettingsArgs::kMaterial0, SettingsArgs::kMaterial1,
                                                  SettingsArgs::kMaterial2, SettingsArgs::kMaterial3};
    static constexpr size_t kAnimFields[6] = {SettingsArgs::kAnim0, SettingsArgs::kAnim1, SettingsArgs::kAnim2,
                                              SettingsArgs::kAnim3, SettingsArgs::kAnim4, SettingsArgs::kAnim5};
    // Animations 0 and 1 belong to material 0, 2 and 3 to 1, 4 to 2, 5 to 3.
    static constexpr uint32_t kAnimMaterial[6] = {0, 0, 1, 1, 2, 3};
    // All four material names and all six animation names are required, and one that is missing
    // makes the whole setup fail. Beams copied above stay in the eye table in that case and are
    // killed by the destructor.
    for (size_t field : kMaterialFields) {
        if (settings.ReadField<uint32_t>(field, kNoName) == kNoName)
            return false;
    }
    for (size_t field : kAnimFields) {
        if (settings.ReadField<uint32_t>(field, kNoName) == kNoName)
            return false;
    }
    // The indexes and handles are looked up on the first eye only and then used on every eye, so
    // the eyes must share one material layout and the first entry must name an existing object.
    const GameObjHandle first = maEyes[0].mhEye;
    for (uint32_t m = 0; m < 4; ++m)
        mauiMaterials[m] = gpAPI3dObj->FindMaterialIndexFromCRC(
            first, nullptr, settings.ReadField<uint32_t>(kMaterialFields[m], kNoName));
    for (uint32_t a = 0; a < 6; ++a)
        mauiMaterialAnims[a] = gpAPI3dObj->FindMaterialAnimHandleFromCRC(
            first, nullptr, mauiMaterials[kAnimMaterial[a]], settings.ReadField<uint32_t>(kAnimFields[a], kNoName));
    SetUpSound(mChargeSound, SettingsArgs::kChargeSound, kSelf);

    const GameObjHandle hurtCamera = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_BASE, kHurtCameraName);
    // Entry 0 is the hurt for the lower eye group and entry 1 for the higher one, the same order
    // SendHurt uses to pick its index.
    for (uint32_t h = 0; h < 2; ++h) {
        const size_t field = h == 0 ? SettingsArgs::kHurtLow : SettingsArgs::kHurtHigh;
        const auto* link =
            reinterpret_cast<const GLArgPtr<BaseArgs>*>(reinterpret_cast<const uint8_t*>(&settings) + field);
        const BaseArgs* block = settings.Covers(field, sizeof(*link)) ? link->Get(*args) : nullptr;
        VNCustomHitData& hurt = maHurts[h];
        // Without a linked block the animations keep the values they had, while the camera below
        // is set in either case.
        if (block != nullptr) {
            hurt.mhLaunchAnim = gpAPIResource->FindResourceFromCRC(
                CM_RESOURCE_ANIMATION_CUE, block->ReadField<uint32_t>(SettingsArgs::kHurtCue0, kNoName));
            hurt.mhLoopAnim = gpAPIResource->FindResourceFromCRC(
                CM_RESOURCE_ANIMATION_CUE, block->ReadField<uint32_t>(SettingsArgs::kHurtCue1, kNoName));
            hurt.mhLandingAnim = gpAPIResource->FindResourceFromCRC(
                CM_RESOURCE_ANIMATION_CUE, block->ReadField<uint32_t>(SettingsArgs::kHurtCue2, kNoName));
        }
        hurt.mhOverrideCamera = hurtCamera;
    }
    // Without a level record there is no attack to run.
    return LevelCount() != 0;
}

// Fills a sound from the block linked at the given field, with the owner as the object it plays
// on. If the module's owner, the settings, the field or the linked block is missing, the sound is
// left as it was, so a sound without data needs no handling by the caller.
void ProtoBoss_MegaLaserModule::SetUpSound(VariableSFX& sound, size_t field, GameObjHandle owner) const
{
    const BaseArgs* args = GetOwner() != nullptr ? GetOwner()->GetArgs() : nullptr;
    if (mpSettings == nullptr || args == nullptr || !mpSettings->Covers(field, sizeof(GLArgPtr<BaseArgs>)))
        return;
    const auto* link =
        reinterpret_cast<const GLArgPtr<BaseArgs>*>(reinterpret_cast<const uint8_t*>(mpSettings) + field);
    const BaseArgs* block = link->Get(*args);
    if (block == nullptr)
        return;
    sound.SetSFXData(block->ReadField<uint32_t>(SettingsArgs::kSoundStart, VariableSFX::kNone),
                     block->ReadField<uint32_t>(SettingsArgs::kSoundStop, VariableSFX::kNone),
                     block->ReadField<uint32_t>(SettingsArgs::kSoundBone, VariableSFX::kNone),
                     block->ReadField<uint32_t>(SettingsArgs::kSoundParameter, VariableSFX::kNone), owner);
}

// --- Switching --------------------------------------------------------------------------------

void ProtoBoss_MegaLaserModule::Activate(LogicModuleEnabled_MsgData&)
{
    // An attack started by action straight into charging or firing, or a
    // dodge challenge before any attack, reads the first level's values.
    if (mpLevel == nullptr)
        UpdatePreset();
    // The count starts from the listed eyes and DestroyEye takes one off for each eye it breaks.
    if (mpBoss != nullptr)
        mpBoss->GetKnowledge().muiEyesLeft = muiEyeCount;
    for (Laser& eye : maEyes) {
        if (eye.mhEye == kNoGameObjHandle)
            continue;
        // Clearing the flags makes destroyed and punched eyes whole again. The geometry is then
        // exchanged while the eye is switched off, as DestroyEye does it too.
        eye.muiFlags = 0;
        gpAPIGameObj->Activate(eye.mhEye, nullptr, kActivateOff);
        gpAPI3dObj->SetGeometry(eye.mhEye, nullptr, eye.mhGeometry);
        gpAPIGameObj->Activate(eye.mhEye, nullptr, GLAPIGameObj::kActivateOn);
        // Swapping material 0 with itself takes back the swap to material 1 that HandleEyePunch
        // makes, to match the cleared punched flag.
        gpAPI3dObj->MaterialSwap(eye.mhEye, nullptr, mauiMaterials[0], mauiMaterials[0]);
    }
    // Attacks wait for an action, and eyes and ring begin in their off states. The dodge timer
    // starts from zero, but it does not run before an action names a targeted eye.
    SetNextState(STATE_IDLE, kSlotAttack);
    SetNextState(STATE_EYE_FEEDBACK_OFF, kSlotEyes);
    SetNextState(STATE_EYE_RING_FEEDBACK_OFF, kSlotRing);
    mfDodgeTimer = 0.0f;
    miTargetedEye = kNoEye;
}

void ProtoBoss_MegaLaserModule::Deactivate(LogicModuleDisabled_MsgData&)
{
    mWarningSound.Stop();
    for (const Laser& eye : maEyes) {
        gpAPIGameObj->Activate(eye.mhEye, nullptr, kActivateOff);
        gpAPIGameObj->Activate(eye.mhBeam, nullptr, kActivateOff);
    }
    gpAPIGameObj->Activate(mMain.mhBeam, nullptr, kActivateOff);
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
        SetNextState(kNoState, slot);
}

// --- Actions and messages ---------------------------------------------------------------------

uint32_t ProtoBoss_MegaLaserModule::HandleAction(const ActionContext* context)
{
    const BaseArgs* action = context != nullptr ? context->mpAction : nullptr;
    if (action == nullptr)
        return BaseModule::HandleAction(context);
    const uint32_t word = action->ReadField<uint32_t>(0x0c, kNoName);
    const bool warning = GetCurrentState(kSlotEyes) == STATE_EYE_DODGE_WARNING;
    switch (action->muiTypeId) {
    case kActMode:
        // In fixed mode the beams run to bones of the boss instead of following the aim point, and
        // no rays are cast. The flag stays set over the whole attack, so it is written before the
        // state is requested.
        if (action->ReadField<uint32_t>(0x10, 0) != 0)
            muiFlags = static_cast<uint8_t>(muiFlags | kFlagFixedMode);
        else
            muiFlags = static_cast<uint8_t>(muiFlags & ~kFlagFixedMode);
        // The word counts from the lock state: 0 starts the lock and the highest accepted value
        // starts firing directly. A larger word stops the attack slot and also drops fixed mode.
        if (word <= STATE_FIRING - STATE_LOCK) {
            SetNextState(STATE_LOCK + word, kSlotAttack);
        } else {
            SetNextState(kNoState, kSlotAttack);
            muiFlags = static_cast<uint8_t>(muiFlags & ~kFlagFixedMode);
        }
        return 1;
    case kActLevel: {
        // An index outside the level table, negative ones included, falls back to level 0. The
        // choice only takes effect at the next UpdatePreset, which EnterLock calls; an attack
        // started directly in charging or firing goes on with the level already loaded.
        const int index = DDT::GetVar(action->ReadField<int32_t>(0x0c, 0), action->ReadField<int32_t>(0x10, 0),
                                      action->ReadField<int32_t>(0x14, 0));
        muiLevelIndex = index >= 0 && static_cast<uint32_t>(index) < LevelCount() ? static_cast<uint32_t>(index) : 0;
        return 1;
    }
    case kActTargetEye: {
        const uint32_t eye = FindEye(Find(GAMEOBJ_3DOBJ, word));
        if (eye >= kEyeCount)
            return BaseModule::HandleAction(context);
        miTargetedEye = static_cast<int32_t>(eye);
        // This copy outlives the action that clears the target, so ExitEyeDodgeWarning still has
        // an eye to name as the sender when the target is gone.
        miLastTargetedEye = miTargetedEye;
        // The warning sound plays on one eye. If the target changes during the ring warning, the
        // sound is stopped, given to the new eye and started again there.
        if (GetCurrentState(kSlotRing) == STATE_EYE_RING_FEEDBACK_WARNING) {
            mWarningSound.Stop();
            mWarningSound.SetSFXData(VariableSFX::kNone, VariableSFX::kNone, VariableSFX::kNone, VariableSFX::kNone,
                                     maEyes[eye].mhEye);
            mWarningSound.Start();
        }
        // A newly targeted eye does not start its dodge warning at once. With a delay of 6 and the
        // timer at 5.8, 0.2 is left, which is within the grace of 0.5, so the timer goes back to
        // 5.3 and 0.7 is left. With more than 0.5 left nothing changes.
        const float left = mfDodgeDelay - mfDodgeTimer;
        if (left >= 0.0f && left <= kfTargetGrace)
            mfDodgeTimer -= kfTargetGrace;
        return 1;
    }
    case kActNoTarget:
        miTargetedEye = kNoEye;
        return 1;
    case kActPunch:
        HandleEyePunch(context->mhSender);
        return 1;
    case kActEyeGroupGone: {
        if (FindEye(Find(GAMEOBJ_3DOBJ, word)) >= kEyeCount)
            return BaseModule::HandleAction(context);
        muiFlags = static_cast<uint8_t>(muiFlags | kFlagEyeGroupGone);
        // Without a targeted eye there is no group to break.
        if (miTargetedEye != kNoEye) {
            const uint32_t index = static_cast<uint32_t>(miTargetedEye);
            gpAPILogic->PostMessage(kSelf, nullptr, kMsgDestroyEyeGroup, &index, sizeof(index),
                                    ENGINE_STATE_CURRENT_PHASE);
        }
        return 1;
    }
    case kActCameraTargetDestroy:
        muiFlags = static_cast<uint8_t>(muiFlags | kFlagCameraTarget);
        if (miTargetedEye != kNoEye) {
            const uint8_t flags = maEyes[miTargetedEye].muiFlags;
            if ((flags & kEyeOutOfPlay) != 0 && (flags & kEyeDestroyed) == 0)
                DestroyEye(static_cast<uint32_t>(miTargetedEye));
        }
        return 1;
    case kActCameraTarget:
        muiFlags = static_cast<uint8_t>(muiFlags | kFlagCameraTarget);
        return 1;
    case kActCameraTargetOff:
        muiFlags = static_cast<uint8_t>(muiFlags & ~kFlagCameraTarget);
        // With the flag cleared the warning ends at its normal time again, so the hero is told of
        // it once more, provided the targeted eye is still in play.
        if (warning && miTargetedEye != kNoEye && InPlay(maEyes[miTargetedEye]))
            PostHero(kMsgDodgeWarningOn);
        return 1;
    case kActDodgeSuccess:
        // A success outside the warning is accepted but has no effect, so it cannot end a later
        // warning early.
        if (warning)
            muiFlags = static_cast<uint8_t>(muiFlags | kFlagDodgeSuccess);
        return 1;
    case kActShortenDelay:
        // During the warning the delay is not in use, and a new one is drawn when the warning
        // ends. Outside it, repeated shortening stops at zero, and then the next feedback update
        // with a targeted eye starts the warning. The upper limit matters only for a negative
        // shortening.
        if (!warning) {
            mfDodgeDelay -= LevelFloat(kLevelDodgeShortening);
            mfDodgeDelay = mfDodgeDelay < 0.0f ? 0.0f : (mfDodgeDelay > kfNoLimit ? kfNoLimit : mfDodgeDelay);
        }
        return 1;
    default:
        return BaseModule::HandleAction(context);
    }
}

uint32_t ProtoBoss_MegaLaserModule::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgRingWarning: {
        // A message without data counts as a duration of zero, and then the warning state passes
        // to the ring-on state at its first update without a beep.
        const float duration = data != nullptr ? *static_cast<const float*>(data) : 0.0f;
        mfRingDuration = duration < 0.0f ? 0.0f : (duration > kfNoLimit ? kfNoLimit : duration);
        SetNextState(STATE_EYE_RING_FEEDBACK_WARNING, kSlotRing);
        return 2;
    }
    case kMsgRingOn:
        SetNextState(STATE_EYE_RING_FEEDBACK_ON, kSlotRing);
        return 2;
    case kMsgRingOff:
        SetNextState(STATE_EYE_RING_FEEDBACK_OFF, kSlotRing);
        return 2;
    case kMsgDestroyEye:
        // A request for one eye is passed on with the same index as a request for its group, so
        // eyes do not break singly by this route.
        if (data != nullptr)
            gpAPILogic->PostMessage(kSelf, nullptr, kMsgDestroyEyeGroup, data, sizeof(uint32_t),
                                    ENGINE_STATE_CURRENT_PHASE);
        return 1;
    case kMsgDestroyEyeGroup: {
        if (data == nullptr)
            return 1;
        // A group of up to five from the index on; an index outside the table names no group.
        const uint32_t first = *static_cast<const uint32_t*>(data);
        if (first >= kEyeCount)
            return 1;
        // The table's end cuts a group short: index 7 breaks eyes 7, 8 and 9. The range check on
        // the first index also keeps the sum from overflowing on a very large number. Eyes already
        // destroyed are skipped by DestroyEye.
        for (uint32_t i = first; i < first + kEyeGroupSize && i < kEyeCount; ++i)
            DestroyEye(i);
        // The cry is requested only while eyes are left, so breaking the last group does not ask
        // for it.
        if (mpBoss != nullptr && mpBoss->GetKnowledge().muiEyesLeft != 0)
            mpBoss->GetKnowledge().SetFlags(ProtoBossKnowledgeBank::kFlagHurtCryRequested);
        return 1;
    }
    case kMsgAttackStarted:
        return 1;
    default:
        return BossModule::HandleMessage(id, data);
    }
}

// --- Eyes -------------------------------------------------------------------------------------

bool ProtoBoss_MegaLaserModule::InPlay(const Laser& eye) const
{
    return eye.mhEye != kNoGameObjHandle && (eye.muiFlags & kEyeOutOfPlay) == 0;
}

bool ProtoBoss_MegaLaserModule::IsEyeIntact(uint32_t eye) const
{
    // Tests the destroyed flag alone. Unlike InPlay it does not ask for an object, so a slot
    // without an eye counts as intact until DestroyEye has marked it.
    return eye < kEyeCount && (maEyes[eye].muiFlags & kEyeDestroyed) == 0;
}

uint32_t ProtoBoss_MegaLaserModule::FindEye(GameObjHandle object) const
{
    // Slots without an eye hold this same empty handle, so without the test an empty search would
    // find the first of them. The result kEyeCount means not found, and callers compare against it
    // before they index the table.
    if (object == kNoGameObjHandle)
        return kEyeCount;
    for (uint32_t i = 0; i < kEyeCount; ++i) {
        if (maEyes[i].mhEye == object)
            return i;
    }
    return kEyeCount;
}

void ProtoBoss_MegaLaserModule::DestroyEyes()
{
    for (uint32_t i = 0; i < kEyeCount; ++i)
        DestroyEye(i);
}

void ProtoBoss_MegaLaserModule::DestroyEye(uint32_t index)
{
    if (index >= kEyeCount)
        return;
    Laser& eye = maEyes[index];
    // An eye breaks once. A repeated request must not lower the count of eyes left or fire the
    // destroyed actions again.
    if ((eye.muiFlags & kEyeDestroyed) != 0)
        return;
    // The punched material is taken back before the geometry changes, and the flag goes with it so
    // that the two always agree.
    if ((eye.muiFlags & kEyePunched) != 0) {
        gpAPI3dObj->MaterialSwap(eye.mhEye, nullptr, mauiMaterials[0], mauiMaterials[0]);
        eye.muiFlags = static_cast<uint8_t>(eye.muiFlags & ~kEyePunched);
    }
    gpAPI3dObj->MaterialAnimStop(eye.mhEye, nullptr, mauiMaterials[0]);
    gpAPIGameObj->Activate(eye.mhEye, nullptr, kActivateOff);
    if (eye.mhDestroyedGeometry != kNoResourceHandle)
        gpAPI3dObj->SetGeometry(eye.mhEye, nullptr, eye.mhDestroyedGeometry);
    gpAPIGameObj->Activate(eye.mhEye, nullptr, GLAPIGameObj::kActivateOn);
    // The flags have to be set before PlayRingAnim, which picks the material and animation for a
    // destroyed eye by them. From here on InPlay is false, so the beam is no longer shown, aimed
    // or counted in the sweep.
    eye.muiFlags = static_cast<uint8_t>(eye.muiFlags | kEyeDestroyed | kEyeOutOfPlay);
    PlayRingAnim(eye);
    ShowBeam(eye, false);
    // DestroyEyes goes through the whole table, also through slots that SetParams did not fill, so
    // the test keeps the count from going below zero.
    if (mpBoss != nullptr && mpBoss->GetKnowledge().muiEyesLeft > 0)
        --mpBoss->GetKnowledge().muiEyesLeft;
    FireActions(SettingsArgs::kEyeDestroyedActions, eye.mhEye);
}

void ProtoBoss_MegaLaserModule::HandleEyePunch(GameObjHandle object)
{
    const uint32_t index = FindEye(object);
    if (index >= kEyeCount)
        return;
    Laser& eye = maEyes[index];
    // Further punches are ignored until Activate or DestroyEye clears the flag, so the punched
    // actions fire once.
    if ((eye.muiFlags & kEyePunched) != 0)
        return;
    eye.muiFlags = static_cast<uint8_t>(eye.muiFlags | kEyePunched);
    gpAPI3dObj->MaterialSwap(eye.mhEye, nullptr, mauiMaterials[0], mauiMaterials[1]);
    FireActions(SettingsArgs::kEyePunchedActions, eye.mhEye);
    // The eye now shows the other material, so the animation of the current feedback state has to
    // be started again on that one.
    PlayEyeAnim(eye, GetCurrentState(kSlotEyes));
}

// The feedback animation of slot 1's state on the eye's current material.
void ProtoBoss_MegaLaserModule::PlayEyeAnim(const Laser& eye, uint32_t state) const
{
    if (eye.mhEye == kNoGameObjHandle || (eye.muiFlags & kEyeDestroyed) != 0)
        return;
    // A whole eye uses material 0 with animation 0 for off and 1 for on or warning, and a punched
    // eye uses material 1 with animations 2 and 3. A punched eye in the dodge warning, for
    // example, plays animation 3 on material 1 in the warning mode. Only the plain on state loops.
    const bool punched = (eye.muiFlags & kEyePunched) != 0;
    const uint32_t material = mauiMaterials[punched ? 1 : 0];
    uint32_t anim = mauiMaterialAnims[punched ? 2 : 0];
    uint32_t mode = kPlayOnce;
    if (state == STATE_EYE_FEEDBACK_ON || state == STATE_EYE_DODGE_WARNING) {
        anim = mauiMaterialAnims[punched ? 3 : 1];
        mode = state == STATE_EYE_FEEDBACK_ON ? kPlayLoop : kPlayWarning;
    }
    gpAPI3dObj->MaterialAnimStop(eye.mhEye, nullptr, material);
    gpAPI3dObj->MaterialAnimPlay(eye.mhEye, nullptr, material, anim, mode, kNoGameObjHandle, nullptr);
}

void ProtoBoss_MegaLaserModule::PlayEyeAnims(uint32_t state) const
{
    for (const Laser& eye : maEyes)
        PlayEyeAnim(eye, state);
}

void ProtoBoss_MegaLaserModule::PlayRingAnim(const Laser& eye) const
{
    if (eye.mhEye == kNoGameObjHandle)
        return;
    // The ring has materials of its own, apart from those of PlayEyeAnim: a whole eye plays
    // animation 4 on material 2, a destroyed one animation 5 on material 3. Destroyed eyes are
    // therefore not skipped here.
    const bool destroyed = (eye.muiFlags & kEyeDestroyed) != 0;
    const uint32_t material = mauiMaterials[destroyed ? 3 : 2];
    gpAPI3dObj->MaterialAnimStop(eye.mhEye, nullptr, material);
    gpAPI3dObj->MaterialAnimPlay(eye.mhEye, nullptr, material, mauiMaterialAnims[destroyed ? 5 : 4], kPlayOnce,
                                 kNoGameObjHandle, nullptr);
}

void ProtoBoss_MegaLaserModule::PlayRingAnims() const
{
    for (const Laser& eye : maEyes)
        PlayRingAnim(eye);
}

// --- Levels -----------------------------------------------------------------------------------

uint32_t ProtoBoss_MegaLaserModule::LevelCount() const
{
    // The level table belongs to the owner's arguments and not to the settings block. Without an
    // owner or arguments the count is zero, so a count above zero also tells UpdatePreset that
    // both pointers can be followed.
    const BaseArgs* args = GetOwner() != nullptr ? GetOwner()->GetArgs() : nullptr;
    return args != nullptr ? GLArgBlockArray<BaseArgs>::At(*args, kBossArgLevels).GetCount(*args, kLevelSize) : 0;
}

void ProtoBoss_MegaLaserModule::UpdatePreset()
{
    const uint32_t count = LevelCount();
    if (count == 0)
        return;
    const BaseArgs& args = *GetOwner()->GetArgs();
    const BaseArgs* level =
        GLArgBlockArray<BaseArgs>::At(args, kBossArgLevels).Get(muiLevelIndex < count ? muiLevelIndex : 0);
    // The same level is not loaded twice. Otherwise each lock would draw a new dodge delay and
    // lose the shortening already applied to the current one.
    if (level == mpLevel)
        return;
    mpLevel = level;
    for (VNCustomHitData& hurt : maHurts)
        hurt.mfLaunchSpeed = LevelFloat(kLevelHurtLaunchSpeed);
    mhAimSpeedCurve = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, LevelWord(kLevelAimSpeedCurve));
    mhAimExtensionCurve = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, LevelWord(kLevelAimExtensionCurve));
    DrawDodgeDelay();
}

void ProtoBoss_MegaLaserModule::DrawDodgeDelay()
{
    // Maps the random draw linearly onto the level's range. With bounds 4 and 8, a draw of 0 gives
    // 4, 8192 gives about 5 and 32767 gives 8.
    const float low = LevelFloat(kLevelDodgeDelayLow);
    const float draw = static_cast<float>(MathUtil::smRandGen.Rand());
    mfDodgeDelay = low + draw * (LevelFloat(kLevelDodgeDelayHigh) - low) / kfDrawMax;
}

float ProtoBoss_MegaLaserModule::LevelFloat(size_t offset) const
{
    // With no level loaded, or a field the record does not reach, the value is zero. A time of
    // zero ends its state at the first update.
    return mpLevel != nullptr ? mpLevel->ReadField<float>(offset, 0.0f) : 0.0f;
}

uint32_t ProtoBoss_MegaLaserModule::LevelWord(size_t offset) const
{
    return mpLevel != nullptr ? mpLevel->ReadField<uint32_t>(offset, kNoName) : kNoName;
}

// --- Attack -----------------------------------------------------------------------------------

void ProtoBoss_MegaLaserModule::ComputeAimPos()
{
    // The aim starts on the hero, and the camera decides the direction in which
    // PostPhysicUpdateLock offsets it by the aim extension.
    mAimPoint = HeroPos();
    const BXVector3 origin = Position(maEyes[0].mhEye);
    BXVector3 up = BXVector3::sUnitY;
    BXVector3 front = BXVector3::sUnitZ;
    gpAPIGameObj->GetPos(PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT], nullptr, nullptr, &up,
                         &front, nullptr);
    const BXVector3 d = mAimPoint - origin;
    // With the hero right at the first eye there is no direction to compare with, and the earlier
    // aim direction stays.
    if (d.SquaredLength() <= kfTinySquared)
        return;
    // k tells how far the camera looks against the line from the first eye to the hero: 1 when it
    // looks straight back along it, 0 when it looks across it or the same way. The direction is
    // blended by k from the camera's front to its down axis, so k = 0 gives the front, k = 1
    // straight down in the camera's view and 0.5 the diagonal between them.
    float k = -(front * UnitOf(d));
    k = k < 0.0f ? 0.0f : k;
    mAimDirection = UnitOf(front + (-up - front) * k);
}

void ProtoBoss_MegaLaserModule::AskHero()
{
    // Cleared before the question, so that a hero who does not answer leaves no object from an
    // earlier frame. The answer is kept in a member because the charging pass reads it later,
    // after this call has returned.
    mhHeroAnswer = kNoGameObjHandle;
    gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, VantorWebRush::kMsgGetTargetObject,
                            &mhHeroAnswer);
}

void ProtoBoss_MegaLaserModule::ShowEyeBeams()
{
    for (Laser& eye : maEyes) {
        if (!InPlay(eye))
            continue;
        eye.muiFlags = static_cast<uint8_t>(eye.muiFlags & ~(kBeamFirstImpact | kBeamHeroHit));
        ShowBeam(eye, true);
    }
}

void ProtoBoss_MegaLaserModule::ShowBeam(const Laser& laser, bool on) const
{
    if (laser.mhBeam == kNoGameObjHandle)
        return;
    gpAPIGameObj->Activate(laser.mhBeam, nullptr, on ? GLAPIGameObj::kActivateOn : kActivateOff);
    gpAPI3dObj->SetRenderCamMask(laser.mhBeam, nullptr, on ? kShownMask : kHiddenMask);
}

void ProtoBoss_MegaLaserModule::EnterLock(uint32_t)
{
    UpdatePreset();
    mfTimer = 0.0f;
    mfLockTime = 0.0f;
    // Each lock searches for the hero afresh, so the result of the last attack is dropped. Fixed
    // mode is left as the starting action set it.
    muiFlags = static_cast<uint8_t>((muiFlags & ~(kFlagCameraTarget | kFlagHeroSpotted)) | kFlagPointersOn);
    gpAPILogic->PostMessage(kSelf, nullptr, kMsgAttackStarted, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    ComputeAimPos();
    FireActions(SettingsArgs::kLockActions);
    ShowEyeBeams();
}

void ProtoBoss_MegaLaserModule::UpdateLock(float dt)
{
    mfTimer += dt;
    mfFrameStep = dt;
    AskHero();
    CallPostUpdate(ENGINE_STATE_FLUSH_PHASE_2, static_cast<StepFn>(&ProtoBoss_MegaLaserModule::PostPhysicUpdateLock));
    // The spotted flag is raised by UpdatePointers inside the registered pass, so the lock ends at
    // an update after the hit. Otherwise it ends when its time is up or the hero's busy flag is
    // set, and charging then starts without a spotted hero.
    if ((muiFlags & kFlagHeroSpotted) != 0 || mfTimer >= LevelFloat(kLevelLockTime) ||
        (PlayerData::smuiHeroStateFlags & kHeroBusyFlag) != 0)
        SetNextState(STATE_CHARGING, kSlotAttack);
}

// The passes advance by the step of the frame's update, which registered them.
void ProtoBoss_MegaLaserModule::PostPhysicUpdateLock(float)
{
    const float dt = mfFrameStep;
    if ((muiFlags & kFlagFixedMode) != 0) {
        UpdateFixedBeams();
        return;
    }
    // This clock runs only outside fixed mode and drives both curves, so chase speed and extension
    // depend on how long the pointers have been following the hero.
    mfLockTime += dt;
    mfAimSpeed = gpAPICurve->GetYFromXAbs(mhAimSpeedCurve, mfLockTime);
    mfAimExtension = gpAPICurve->GetYFromXAbs(mhAimExtensionCurve, mfLockTime);
    const BXVector3 hero = HeroPos();
    BUVector3 velocity(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->GetLinearVelocity(PlayerData::smPlayerInfo.mhHero, nullptr, velocity);
    // Slide the aim point along the line from the first eye to the hero's projection.
    const BXVector3 origin = maEyes[0].mOrigin;
    const BXVector3 along = mAimPoint - origin;
    if (along.SquaredLength() > kfTinySquared) {
        // s is the hero's place along the line from the eye through the aim point, as a multiple
        // of that line. With the eye at 0, the aim point at (0, 0, 10) and the hero at (3, 0, 12),
        // s is 120 / 100 = 1.2 and the aim point moves to (0, 0, 12). Distance is thus matched at
        // once, and only the sideways gap is left for the chase below. The clamp at zero keeps the
        // point from going behind the eye.
        float s = (along * (hero - origin)) / along.SquaredLength();
        s = s < 0.0f ? 0.0f : s;
        mAimPoint = origin + along * s;
    }
    BXVector3 target = hero;
    PhysicUtil::ComputeAimPos(target, velocity, mAimPoint, mfAimSpeed);
    const BXVector3 toTarget = target - mAimPoint;
    // The aim point moves by speed times frame time but not past its target: with a step of 3 and
    // a gap of 2 it lands on the target instead of swinging over it. Squares are compared to save
    // a root.
    const float step = mfAimSpeed * dt;
    if (toTarget.SquaredLength() > kfTinySquared)
        mAimPoint = step * step >= toTarget.SquaredLength() ? target : mAimPoint + UnitOf(toTarget) * step;
    // The extension shifts only the centre handed over, not mAimPoint, so it does not add up from
    // frame to frame.
    UpdatePointers(mAimPoint + mAimDirection * mfAimExtension, LevelFloat(kLevelSweepRadius));
}

// Draws each beam from its eye to the bone muiOriginBone of the boss, which is the far end here.
// No ray is cast, so this mode never raises the spotted flag and a lock in it ends by time or by
// the hero's busy flag.
void ProtoBoss_MegaLaserModule::UpdateFixedBeams()
{
    for (Laser& eye : maEyes) {
        if (!InPlay(eye))
            continue;
        eye.mOrigin = Position(eye.mhEye);
        gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, eye.muiOriginBone, nullptr, nullptr, nullptr, &eye.mEnd);
        PlaceBones(eye);
    }
}

void ProtoBoss_MegaLaserModule::EnterCharging(uint32_t)
{
    mfTimer = 0.0f;
    // The spotted flag is not cleared, since it carries the result of the lock into this state and
    // decides whether the extra actions below are sent.
    muiFlags = static_cast<uint8_t>((muiFlags & ~kFlagHeroOnEyeNotice) | kFlagPointersOn);
    FireActions(SettingsArgs::kChargeActions);
    if ((muiFlags & kFlagHeroSpotted) != 0)
        FireActions(SettingsArgs::kChargeSpottedActions);
    mChargeSound.Start();
    ShowEyeBeams();
}

void ProtoBoss_MegaLaserModule::UpdateCharging(float dt)
{
    mfTimer += dt;
    mfFrameStep = dt;
    const float charge = LevelFloat(kLevelChargeTime);
    // The charge sound follows the share of the charge time that has passed, and a level without a
    // charge time counts as fully charged.
    mChargeSound.UpdateVariable(Clamp01(charge > 0.0f ? mfTimer / charge : 1.0f));
    AskHero();
    CallPostUpdate(ENGINE_STATE_FLUSH_PHASE_2,
                   static_cast<StepFn>(&ProtoBoss_MegaLaserModule::PostPhysicUpdateCharging));
    // While a spotted hero has given notice of being on an eye, charging goes on past its time.
    // The notice flag stays set for the rest of the state, so the hold ends when the pass clears
    // the spotted flag and UpdatePointers does not raise it again.
    const bool heldOnEye = (muiFlags & kFlagHeroSpotted) != 0 && (muiFlags & kFlagHeroOnEyeNotice) != 0;
    if (mfTimer >= charge && !heldOnEye)
        SetNextState(STATE_FIRING, kSlotAttack);
}

void ProtoBoss_MegaLaserModule::PostPhysicUpdateCharging(float)
{
    if ((muiFlags & kFlagFixedMode) != 0) {
        UpdateFixedBeams();
        return;
    }
    const GameObjHandle parent =
        mhHeroAnswer != kNoGameObjHandle ? gpAPIGameObj->GetParent(mhHeroAnswer, nullptr) : kNoGameObjHandle;
    // The hero counts as being on an eye when the object he answered with is a child of one. That
    // object gets one message per charging, with 1 as its data if the hero had been spotted and 0
    // if not.
    if (FindEye(parent) < kEyeCount) {
        if ((muiFlags & kFlagHeroOnEyeNotice) == 0) {
            muiFlags = static_cast<uint8_t>(muiFlags | kFlagHeroOnEyeNotice);
            const uint32_t spotted = (muiFlags & kFlagHeroSpotted) != 0 ? 1 : 0;
            gpAPILogic->PostMessage(mhHeroAnswer, nullptr, kMsgHeroOnEye, &spotted, sizeof(spotted),
                                    ENGINE_STATE_CURRENT_PHASE);
        }
    } else if ((PlayerData::smuiHeroStateFlags & kHeroBusyFlag) != 0) {
        muiFlags = static_cast<uint8_t>(muiFlags & ~kFlagHeroSpotted);
    }
    const float closeIn = LevelFloat(kLevelCloseInTime);
    // Fires once, when the pointers have closed in on the centre. ExitCharging clears the flag for
    // the next attack. Destroyed eyes send their actions too, as only the object is tested.
    if (mfTimer >= closeIn && (muiFlags & kFlagChargeActionsFired) == 0) {
        muiFlags = static_cast<uint8_t>(muiFlags | kFlagChargeActionsFired);
        for (const Laser& eye : maEyes) {
            if (eye.mhEye != kNoGameObjHandle)
                FireActions(SettingsArgs::kEyeChargedActions, eye.mhEye);
        }
    }
    BXVector3 centre;
    // A spotted hero is followed in every pass, or the camera in his place while the camera flag
    // is set. Otherwise the aim point stays where the lock left it, and the boss's constraint is
    // applied to the local copy only, so mAimPoint itself does not change.
    if ((muiFlags & kFlagHeroSpotted) != 0) {
        BossUtil::StartRedTingle(muiChargeTingle);
        mAimPoint = (muiFlags & kFlagCameraTarget) != 0 ? CameraPos() : HeroPos();
        centre = mAimPoint;
    } else {
        BossUtil::StopRedTingle(muiChargeTingle);
        centre = mAimPoint;
        if (mpBoss != nullptr)
            mpBoss->GetConstraintedPos(centre);
    }
    // The sweep shrinks to nothing over the close-in time. With a close-in time of 2, a timer of
    // 0.5 leaves 75 percent of the radius and from 2 on it is zero, so all pointers meet at the
    // centre. A close-in time of zero puts them there from the start.
    const float closed = closeIn > 0.0f ? std::fmin(mfTimer / closeIn, 1.0f) : 1.0f;
    UpdatePointers(centre, LevelFloat(kLevelSweepRadius) * (1.0f - closed));
}

void ProtoBoss_MegaLaserModule::ExitCharging(uint32_t)
{
    BossUtil::StopRedTingle(muiChargeTingle);
    // The spotted flag is kept because firing reads it to choose its aim. The camera flag is
    // dropped, so the main beam follows the camera only if an action sets that flag again.
    muiFlags = static_cast<uint8_t>(muiFlags & ~(kFlagCameraTarget | kFlagPointersOn | kFlagChargeActionsFired));
    for (Laser& eye : maEyes) {
        if (eye.mhEye == kNoGameObjHandle)
            continue;
        FireActions(SettingsArgs::kEyeChargeEndActions, eye.mhEye);
        ShowBeam(eye, false);
        eye.mSound.Stop();
    }
    mChargeSound.Stop();
}

void ProtoBoss_MegaLaserModule::EnterFiring(uint32_t)
{
    mfTimer = 0.0f;
    mfLockTime = 0.0f;
    mHitSet.Clear();
    // Both marks work once per shot: the first impact actions and the hit on the hero.
    mMain.muiFlags = static_cast<uint8_t>(mMain.muiFlags & ~(kBeamFirstImpact | kBeamHeroHit));
    FireActions(SettingsArgs::kFireActions);
    ShowBeam(mMain, true);
    gpAPILogic->PostMessage(kSelf, nullptr, kMsgAttackStarted, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

void ProtoBoss_MegaLaserModule::UpdateFiring(float dt)
{
    mfTimer += dt;
    mfFrameStep = dt;
    AskHero();
    CallPostUpdate(ENGINE_STATE_FLUSH_PHASE_2, static_cast<StepFn>(&ProtoBoss_MegaLaserModule::PostPhysicUpdateFiring));
    if (mfTimer >= LevelFloat(kLevelFiringTime))
        SetNextState(STATE_IDLE, kSlotAttack);
}

void ProtoBoss_MegaLaserModule::PostPhysicUpdateFiring(float)
{
    // The beam's start is read from the cannon bone in each pass, so it moves with the boss's
    // animation.
    const uint32_t cannon = gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, kCannonBoneName);
    gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, cannon, nullptr, nullptr, nullptr, &mMain.mOrigin);
    if ((muiFlags & kFlagFixedMode) != 0) {
        gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, mMain.muiOriginBone, nullptr, nullptr, nullptr, &mMain.mEnd);
        PlaceBones(mMain);
        return;
    }
    const bool spotted = (muiFlags & kFlagHeroSpotted) != 0;
    // The camera goes before the hero. With neither the camera flag nor a spotted hero the aim
    // point stays as it was, and the shot goes to that fixed place.
    if ((muiFlags & kFlagCameraTarget) != 0)
        mAimPoint = CameraPos();
    else if (spotted)
        mAimPoint = HeroPos();
    mMain.mEnd = mAimPoint;
    // The constraint changes the end of the beam and not the aim point, and a shot at a spotted
    // hero is not held back by it.
    if (!spotted && mpBoss != nullptr)
        mpBoss->GetConstraintedPos(mMain.mEnd);
    BXVector3 front;
    gpAPIGameObj->GetPos(kSelf, nullptr, nullptr, nullptr, &front, nullptr);
    PSRayIntersectionOut hit;
    // RayCast shortens the beam to the point of impact, so the bones are placed after it. The
    // boss's front only serves when start and end fall together.
    const bool touched = RayCast(mMain, front, hit);
    PlaceBones(mMain);
    if (touched && (mMain.muiFlags & kBeamFirstImpact) == 0) {
        mMain.muiFlags = static_cast<uint8_t>(mMain.muiFlags | kBeamFirstImpact);
        FireActions(SettingsArgs::kFirstImpactActions, mMain.mhBeam);
    }
    // Only objects in the group that can be hit are taken. The set is emptied at the end of each
    // pass, so it does not remember earlier hits, and it is the flag on the beam that limits the
    // hero to one hit per shot.
    if (hit.result == PSRayIntersectionOut::kResultObject && hit.object != kNoGameObjHandle && !mHitSet.IsFull() &&
        mHitSet.Find(hit.object) == mHitSet.end() &&
        (gpAPIGameObj->GetGroupMask(hit.object, nullptr) & HitData::kGroupCanBeHit) != 0)
        mHitSet.Insert(hit.object);

    // The hero once per shot (never while the beam aims at the camera), others every frame.
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    for (const auto& entry : mHitSet) {
        const GameObjHandle object = entry.muiKey;
        if (object == hero) {
            if ((muiFlags & kFlagCameraTarget) != 0 || (mMain.muiFlags & kBeamHeroHit) != 0)
                continue;
            mMain.muiFlags = static_cast<uint8_t>(mMain.muiFlags | kBeamHeroHit);
            FireActions(SettingsArgs::kHeroHitActions);
        }
        HitData data;
        data.type = LevelWord(kLevelHitType);
        data.damage = static_cast<int32_t>(LevelWord(kLevelDamage));
        data.flags = kMainHitFlags;
        data.attacker = gpAPIGameObj->GetGameObj(kSelf, nullptr);
        data.source = kNoGameObjHandle;
        data.origin = Position(object);
        data.direction = UnitOf(data.origin - mMain.mOrigin);
        gpAPILogic->PostMessage(object, nullptr, HitData::kMsgHit, &data, sizeof(data), ENGINE_STATE_CURRENT_PHASE);
    }
    mHitSet.Clear();
}

void ProtoBoss_MegaLaserModule::ExitFiring(uint32_t)
{
    ShowBeam(mMain, false);
    mMain.mSound.Stop();
}

// The pointers sweep a figure eight round the centre; one whose end leaves
// its eye's cone vanishes and cannot spot the hero.
void ProtoBoss_MegaLaserModule::UpdatePointers(const BXVector3& centre, float radius)
{
    uint32_t count = 0;
    for (const Laser& eye : maEyes)
        count += InPlay(eye) ? 1 : 0;
    // One eye alone has no partner to share the figure with.
    const float half = static_cast<float>(count / 2 > 0 ? count / 2 : 1);
    uint32_t i = 0;
    for (Laser& eye : maEyes) {
        if (!InPlay(eye))
            continue;
        BXVector3 front;
        BXVector3 position;
        gpAPIGameObj->GetPos(eye.mhEye, nullptr, nullptr, nullptr, &front, &position);
        eye.mOrigin = position + front * kfPointerLead;
        eye.mEnd = centre;
        if (radius > 0.0f) {
            // Builds two axes at right angles to the beam, a level and b across it, to draw the
            // figure in the plane facing the eye. A beam that is almost vertical gives no usable
            // product with the Y axis, so X takes its place, and b has a fallback for a beam
            // without length.
            const BXVector3 line = eye.mEnd - eye.mOrigin;
            BXVector3 a = line ^ BXVector3::sUnitY;
            if (a.SquaredLength() < kfTinyLength)
                a = line ^ BXVector3::sUnitX;
            a = UnitOf(a);
            BXVector3 b = a ^ line;
            b = b.SquaredLength() <= kfTinySquared ? BXVector3::sUnitZ : UnitOf(b);
            // The sideways part runs once per turn and the other part twice, which makes the
            // eight. The timer adds pi per unit of time, so a pointer goes round the figure once
            // in two units.
            const float theta = static_cast<float>(i) * kfPi / half + mfTimer * kfPi;
            eye.mEnd = eye.mEnd + b * (std::sin(2.0f * theta) * radius) + a * (std::sin(theta) * radius);
        }
        // Counts only the eyes in play, so the spacing closes up as eyes are destroyed.
        ++i;
        // The cosine falls as the angle grows, so a value below the limit means outside the cone.
        // Start and end are then the same point, which leaves the beam no length. A line of no
        // length gives a zero product and is treated the same way.
        if (UnitOf(eye.mEnd - eye.mOrigin) * front < skfCosLaser) {
            eye.mEnd = eye.mOrigin;
        } else {
            PSRayIntersectionOut hit;
            RayCast(eye, front, hit);
            if (hit.result == PSRayIntersectionOut::kResultObject && hit.object == PlayerData::smPlayerInfo.mhHero)
                muiFlags = static_cast<uint8_t>(muiFlags | kFlagHeroSpotted);
        }
        PlaceBones(eye);
    }
}

bool ProtoBoss_MegaLaserModule::RayCast(Laser& laser, const BXVector3& front, PSRayIntersectionOut& hit) const
{
    PSRayIntersectionIn ray;
    ray.start = laser.mOrigin;
    const BXVector3 line = laser.mEnd - laser.mOrigin;
    // With the hero spotted and the camera not targeted, the ray stops at the wanted end and
    // leaves out the objects of mask bit 0x40. In the other cases it goes 500 units along the
    // line, past the aim point if nothing is in the way. The flag is read at each call, so once
    // one pointer finds the hero the eyes after it in the same pass already use the short ray.
    if ((muiFlags & kFlagHeroSpotted) != 0 && (muiFlags & kFlagCameraTarget) == 0) {
        ray.rayVector = line;
        ray.objectExclusionMask = kSpottedExclusionMask;
    } else {
        ray.rayVector = (line.Length() <= kfTinyLength ? front : UnitOf(line)) * kfRayLength;
    }
    ray.radius = 0.0f;
    ray.flags = 0;
    ray.objectMask = kRayObjectMask;
    ray.environmentMask = kRayMapMask;
    ray.ignoredObject = gpAPIGameObj->GetGameObj(kSelf, nullptr);
    gpAPIPhysic->RayIntersect(ray, hit);
    // On a miss the laser's end is left at the aim point, so the beam is drawn to there. On a hit
    // it is moved to the impact, and callers must place the bones after this call.
    if (hit.result == PSRayIntersectionOut::kResultNone)
        return false;
    laser.mEnd = hit.point;
    return true;
}

void ProtoBoss_MegaLaserModule::PlaceBones(const Laser& laser) const
{
    if (laser.mhBeam == kNoGameObjHandle)
        return;
    // Both bones get the same axes and differ only in position, so the beam stretches from start
    // to end. A beam without length takes the Z axis as its front, since it has no direction of
    // its own.
    BXVector3 front = laser.mEnd - laser.mOrigin;
    front = front.Length() < kfTinyLength ? BXVector3::sUnitZ : UnitOf(front);
    const BXVector3 side = UnitOf(front ^ BXVector3::sUnitY);
    const BXVector3 up = side ^ front;
    gpAPI3dObj->BoneSetWorldPos(laser.mhBeam, nullptr, laser.muiStartBone, &up, &front, &laser.mOrigin);
    gpAPI3dObj->BoneSetWorldPos(laser.mhBeam, nullptr, laser.muiEndBone, &up, &front, &laser.mEnd);
}

// --- Eye feedback and the dodge challenge -----------------------------------------------------

void ProtoBoss_MegaLaserModule::EnterEyeFeedbackOn(uint32_t)
{
    PlayEyeAnims(STATE_EYE_FEEDBACK_ON);
}

void ProtoBoss_MegaLaserModule::EnterEyeFeedbackOff(uint32_t)
{
    PlayEyeAnims(STATE_EYE_FEEDBACK_OFF);
}

void ProtoBoss_MegaLaserModule::UpdateEyeFeedback(float dt)
{
    // Serves both the on and the off state. Time counts only while an intact eye is targeted;
    // losing the target stops the timer but does not reset it, and the count goes on with the next
    // one.
    if (miTargetedEye == kNoEye || (maEyes[miTargetedEye].muiFlags & kEyeDestroyed) != 0)
        return;
    mfDodgeTimer += dt;
    if (mfDodgeTimer >= mfDodgeDelay)
        SetNextState(STATE_EYE_DODGE_WARNING, kSlotEyes);
}

void ProtoBoss_MegaLaserModule::EnterEyeDodgeWarning(uint32_t)
{
    BossUtil::StartWhiteTingle(muiDodgeTingle);
    PlayEyeAnims(STATE_EYE_DODGE_WARNING);
    mfDodgeWarningTimer = 0.0f;
    mfDodgeWarningDuration = LevelFloat(kLevelDodgeWindow);
    PostHero(kMsgDodgeWarningOn);
    FireActions(SettingsArgs::kDodgeBeginActions,
                miTargetedEye != kNoEye ? maEyes[miTargetedEye].mhEye : kNoGameObjHandle);
    // Results left over from before this warning are wiped, since a success or a lost eye group
    // still marked here would end it at its first update.
    muiFlags = static_cast<uint8_t>(muiFlags & ~(kFlagCameraTarget | kFlagEyeGroupGone | kFlagDodgeSuccess));
}

void ProtoBoss_MegaLaserModule::UpdateEyeDodgeWarning(float dt)
{
    mfDodgeWarningTimer += dt;
    const bool groupGone = (muiFlags & kFlagEyeGroupGone) != 0;
    // While the boss has the struggle stopped the warning is held open, unless the eye group is
    // gone. Its timer has already advanced, so the warning can end as soon as the hold is lifted.
    if (mpBoss != nullptr && mpBoss->GetKnowledge().HasFlags(ProtoBossKnowledgeBank::kFlagStruggleStopped) &&
        !groupGone)
        return;
    // The camera flag lets the warning outlast its window, but by no more than 5. With a window of
    // 2 it ends at 2 without the flag and at 7 at the latest with it.
    const bool over = miTargetedEye == kNoEye || (muiFlags & kFlagDodgeSuccess) != 0 || groupGone ||
                      (mfDodgeWarningTimer >= mfDodgeWarningDuration && (muiFlags & kFlagCameraTarget) == 0) ||
                      mfDodgeWarningTimer >= mfDodgeWarningDuration + kfDodgeOvertime;
    if (!over)
        return;
    // The ring slot may have changed during the warning without touching this slot, so the state
    // to return to is read from it now. A ring that is still in its own warning counts as off.
    SetNextState(GetCurrentState(kSlotRing) == STATE_EYE_RING_FEEDBACK_ON ? STATE_EYE_FEEDBACK_ON
                                                                          : STATE_EYE_FEEDBACK_OFF,
                 kSlotEyes);
}

void ProtoBoss_MegaLaserModule::ExitEyeDodgeWarning(uint32_t)
{
    BossUtil::StopRedTingle(muiDodgeTingle);
    const bool cameraTarget = (muiFlags & kFlagCameraTarget) != 0;
    // With the camera targeted the hero is not told that the warning is off.
    if (!cameraTarget)
        PostHero(kMsgDodgeWarningOff);
    DrawDodgeDelay();
    mfDodgeTimer = 0.0f;
    const GameObjHandle last = miLastTargetedEye != kNoEye ? maEyes[miLastTargetedEye].mhEye : kNoGameObjHandle;
    // Without a target in play there is no eye to strike back. The closing actions are sent in the
    // name of the eye last targeted, if there was one, and the hero is not hurt.
    if (miTargetedEye == kNoEye || (muiFlags & kFlagEyeGroupGone) != 0 || !InPlay(maEyes[miTargetedEye])) {
        FireActions(SettingsArgs::kDodgeNoTargetActions, last);
        muiFlags = static_cast<uint8_t>(muiFlags & ~kFlagCameraTarget);
        return;
    }
    const Laser& eye = maEyes[miTargetedEye];
    FireActions(SettingsArgs::kDodgeEndActions, eye.mhEye);
    // A targeted camera also spares the hero, and the flag is used up here. Only a warning that
    // ends with an eye in play and the camera not targeted goes on to SendHurt.
    if (cameraTarget) {
        muiFlags = static_cast<uint8_t>(muiFlags & ~kFlagCameraTarget);
        return;
    }
    FireActions(SettingsArgs::kDodgeHitActions);
    SendHurt(eye);
}

// A failed dodge: the eye's group blasts the hero away.
void ProtoBoss_MegaLaserModule::SendHurt(const Laser& eye)
{
    // Eyes 0 to 4 use the first hurt entry and the others the second. The caller has already ruled
    // out the case of no targeted eye.
    const uint32_t group = static_cast<uint32_t>(miTargetedEye) < kEyeGroupSize ? 0 : 1;
    VNCustomHitData& hurt = maHurts[group];
    // Only the hit part is reset, so nothing from an earlier hit stays in it. The animations and
    // the camera set up by SetParams lie outside it and are kept.
    hurt.mHit = HitData();
    hurt.mHit.type = kDodgeHitType;
    hurt.mHit.damage = static_cast<int32_t>(LevelWord(kLevelDodgeDamage));
    hurt.mHit.flags = kDodgeHitFlags;
    hurt.mHit.attacker = eye.mhEye;
    hurt.mHit.origin = Position(PlayerData::smPlayerInfo.mhHero);
    hurt.mHit.direction = Position(eye.mhEye);
    hurt.mfLaunchSpeed = LevelFloat(kLevelHurtLaunchSpeed);
    hurt.muiNoCRFlags = kDodgeNoCRFlags;
    gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhHero, nullptr, VantorHurt::kMsgCustomHit, &hurt, sizeof(hurt),
                            ENGINE_STATE_CURRENT_PHASE);
}

void ProtoBoss_MegaLaserModule::EnterEyeRingFeedbackOn(uint32_t)
{
    PlayRingAnims();
    mfRingTimer = 0.0f;
    // A running dodge warning is not interrupted. UpdateEyeDodgeWarning looks at the ring's state
    // when it ends and picks the matching feedback then.
    if (GetCurrentState(kSlotEyes) != STATE_EYE_DODGE_WARNING)
        SetNextState(STATE_EYE_FEEDBACK_ON, kSlotEyes);
}

void ProtoBoss_MegaLaserModule::EnterEyeRingFeedbackOff(uint32_t)
{
    PlayRingAnims();
    if (GetCurrentState(kSlotEyes) != STATE_EYE_DODGE_WARNING)
        SetNextState(STATE_EYE_FEEDBACK_OFF, kSlotEyes);
}

void ProtoBoss_MegaLaserModule::EnterEyeRingFeedbackWarning(uint32_t)
{
    PlayRingAnims();
    mfRingTimer = 0.0f;
    muiRingSteps = 0;
}

// Eight warning beeps over the ring's warning time, then the ring is on.
void ProtoBoss_MegaLaserModule::UpdateEyeRingFeedbackWarning(float dt)
{
    // Tested before the timer advances, so the update that reaches the full duration still plays
    // its beep and the state changes at the next one.
    if (mfRingTimer >= mfRingDuration) {
        SetNextState(STATE_EYE_RING_FEEDBACK_ON, kSlotRing);
        return;
    }
    mfRingTimer += dt;
    const float ratio = mfRingDuration > 0.0f ? mfRingTimer / mfRingDuration : 1.0f;
    // Gives the number of eighths passed: with a duration of 4 and the timer at 1.1 the ratio is
    // 0.275, and 8 times that rounds down to 2. A long frame that passes several steps gives one
    // beep, and steps passed without a targeted eye are counted but silent.
    const uint32_t step = static_cast<uint32_t>(std::floor(kfRingSteps * ratio));
    if (step > muiRingSteps) {
        muiRingSteps = step;
        if (miTargetedEye != kNoEye) {
            mWarningSound.Stop();
            mWarningSound.SetSFXData(VariableSFX::kNone, VariableSFX::kNone, VariableSFX::kNone, VariableSFX::kNone,
                                     maEyes[miTargetedEye].mhEye);
            mWarningSound.Start();
        }
    }
    // The last update can run past the duration, so the ratio is held at 1 for the sound.
    mWarningSound.UpdateVariable(Clamp01(ratio));
}

// --- Helpers ----------------------------------------------------------------------------------

BXVector3 ProtoBoss_MegaLaserModule::HeroPos() const
{
    return BossUtil::GetHeroReferencePos();
}

BXVector3 ProtoBoss_MegaLaserModule::CameraPos() const
{
    return Position(PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT]);
}

void ProtoBoss_MegaLaserModule::PostHero(uint32_t id) const
{
    const uint32_t zero = 0;
    gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhHero, nullptr, id, &zero, sizeof(zero),
                            ENGINE_STATE_CURRENT_PHASE);
}

void ProtoBoss_MegaLaserModule::FireActions(size_t field, GameObjHandle sender) const
{
    // Settings that are missing, or too short to hold the list, send nothing, so callers need not
    // test for the field.
    if (mpSettings == nullptr || !mpSettings->Covers(field, sizeof(GLArgBlockArray<GLActionArgs>)))
        return;
    const auto& list = GLArgBlockArray<GLActionArgs>::At(*mpSettings, field);
    // The lists lie anywhere in the boss's arguments, which hold the block.
    const BaseArgs* args = GetOwner() != nullptr ? GetOwner()->GetArgs() : nullptr;
    const BaseArgs& record = args != nullptr && args->Contains(mpSettings, BaseArgs::kHeaderSize) ? *args : *mpSettings;
    ActionContext context(sender, 0);
    // A sender is passed on only when one was given, so a receiver can tell which eye an action
    // came from, as the punch action here does with its context's sender. Without one the context
    // is null.
    TriggerUtil::SendActions(record, list, sender != kNoGameObjHandle ? &context : nullptr, TriggerDebugInfo{});
}
