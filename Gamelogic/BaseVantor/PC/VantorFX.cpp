/*
 * Turns the hero's movement, messages and actions into sounds, voice lines, effects and one
 * pulsing decal. The init messages look up a sound block and an effect block for the player
 * context and spread their arrays into tables indexed by surface material. The play methods then
 * read ids from those blocks and tables by offset, and an id of kNone plays nothing, so they stay
 * silent until the blocks are loaded. While the module is active, each update samples the feet for
 * footsteps, feeds speeds to audio variables and rebuilds the decal. Handles of sounds that must
 * be stopped later are kept in members.
 */
#include "Gamelogic/BaseVantor/PC/VantorFX.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIGraphics.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseGameplay/Objects/WebRope.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Audio/VO/VOManager.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Util/AnimEventFXUtil.h"
#include "Gamelogic/Common/Util/AudioUtilStandIn.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kContextDefault = 0;
constexpr uint32_t kContextSecond = 1;
// Contexts from 2 up to this one have no blocks of their own and keep whatever was loaded before.
constexpr uint32_t kContextLastKept = 3;
constexpr uint32_t kSoundBlockSecond = 0x78980867;
constexpr uint32_t kSoundBlockDefault = 0x2B76335A;
constexpr uint32_t kEffectBlockSecond = 0x26AED292;
constexpr uint32_t kEffectBlockDefault = 0x7540E9AF;

// The sound block.
constexpr uint32_t kFootstepsOffset = 40;
constexpr uint32_t kJumpOffset = 44;
// The offsets in this group locate ids or floats inside the sound block; they are not ids
// themselves, so they must go through ReadSound or ReadSoundFloat.
constexpr uint32_t kSlingInOffset = 56;
constexpr uint32_t kSlingInSecondOffset = 156;
constexpr uint32_t kSlingOutOffset = 60;
constexpr uint32_t kJumpGruntOffset = 72;
constexpr uint32_t kLandGruntOffset = 76;
constexpr uint32_t kWallCrawlToJumpOffset = 80;
constexpr uint32_t kLandingsOffset = 84;
constexpr uint32_t kSpeedMinOffset = 92;
constexpr uint32_t kSpeedMaxOffset = 96;
constexpr uint32_t kActionSoundOffset = 132;
constexpr uint32_t kCrawlBreathOffset = 144;
constexpr uint32_t kFallParamOffset = 160;
constexpr uint32_t kFallParamTimeOffset = 164;
constexpr uint32_t kHardLandingOffset = 168;
constexpr uint32_t kSpeedParamOffset = 200;
constexpr uint32_t kWebRushParamOffset = 204;
constexpr uint32_t kFallMinOffset = 216;
constexpr uint32_t kFallMaxOffset = 220;
// The web rush maximum sits before its minimum, unlike the speed and fall pairs above.
constexpr uint32_t kWebRushMaxOffset = 224;
constexpr uint32_t kWebRushMinOffset = 228;
constexpr uint32_t kFootstepParamOffset = 236;
constexpr uint32_t kExitObjectOffset = 108;
constexpr uint32_t kExitEventOffset = 248;
constexpr uint32_t kCrawlFootstepsOffset = 260;

// The effect block.
constexpr uint32_t kLandingFXOffset = 12;
constexpr uint32_t kHardLandingFXOffset = 20;
constexpr uint32_t kWebshooterOnActions = 44;
constexpr uint32_t kWebshooterOffActions = 40;

// Each element of a material array: its header, the material, the id.
constexpr uint32_t kEntryMaterialOffset = 12;
constexpr uint32_t kEntryIdOffset = 16;

// This offset is read from the hero's own arguments, not from the effect block.
constexpr uint32_t kHeroLandingActions = 180;
constexpr uint32_t kMsgCameraHardLanding = 0x1D0534A4;
constexpr uint32_t kPriority = 255;
constexpr uint32_t kCurve = 4;
// Height above the hero's position below which a foot counts as touching; a foot at exactly 0.1 is
// still in the air.
constexpr float kFootTouchHeight = 0.1f;
constexpr float kFootstepParam = 100.0f;
constexpr float kStopFade = 0.0f;
constexpr float kExitFade = 9.0f;
constexpr uint32_t kLeftFootBone = 8;
constexpr uint32_t kRightFootBone = 9;
// A quarter turn per second, so the decal's pulse repeats every four seconds.
constexpr float kPulseSpeed = 1.5707964f;
constexpr uint32_t kActionBoneOffset = 12;
constexpr uint32_t kHUDFirstOffset = 12;
constexpr uint32_t kHUDWindowOffset = 16;
constexpr uint32_t kHUDSecondOffset = 20;
constexpr uint32_t kStealthSizeOffset = 36;
constexpr float kDefaultStealthSize = 7.0f;
constexpr float kDecalDrop = 5.0f;
constexpr float kDecalProjection = 20.0f;
// The decal swings by at most this angle in radians, about 3 degrees to either side.
constexpr float kDecalTurn = 0.05235988f;
constexpr float kDecalTurnSpeed = 0.9424778f;
// One pulsing decal at a time, never faded by distance.
constexpr uint16_t kDecalCapacity = 1;
constexpr float kDecalNoFade = std::numeric_limits<float>::max();
constexpr bool kDecalMode = false;
constexpr uint32_t kReferenceBone = 18;
constexpr uint32_t kContextStealth = 1;

// Payload of kMsgCameraHardLanding.
struct CameraHardLanding_MsgData {
    // The struct is posted as raw bytes, so the order and size of its fields are part of the
    // message.
    uint32_t muiKind;
    uint32_t mauiZero[3];
    uint32_t muiCount;
};
constexpr uint32_t kHardLandingShakeKind = 3;
constexpr uint32_t kHardLandingShakeCount = 2;

// Footsteps are sampled only while one of these modules is the main one.
bool IsFootModule(uint32_t type)
{
    return type == Vantor::VNMODULE_GROUNDMOVE || type == Vantor::VNMODULE_WALLRUN || type == Vantor::VNMODULE_LEDGERUN;
}

// Chooses a block by player context: 1 takes the second name, 0 and anything above 3 the default,
// while 2 and 3 return null. Callers treat null as a request to keep their current block and
// tables.
const BaseArgs* ContextBlock(uint32_t secondName, uint32_t defaultName, uint32_t* name)
{
    const uint32_t context = PlayerData::smPlayerInfo.muiPlayerContext;
    if (context != kContextDefault && context != kContextSecond && context <= kContextLastKept)
        return nullptr;
    const uint32_t chosen = context == kContextSecond ? secondName : defaultName;
    if (name != nullptr)
        *name = chosen;
    return VantorHurtHelper::FindParamBlock(chosen);
}

} // namespace

VantorFX::VantorFX() : VantorBaseModule(STATE_COUNT, 1)
{
    // UpdateActive runs as the step of the only state used here, and ExitActive is registered as
    // one of its transitions, so the exit sound is handled through the state machine rather than
    // by Deactivate directly.
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&VantorFX::UpdateActive), nullptr,
               static_cast<TransitionFn>(&VantorFX::ExitActive), nullptr, nullptr, nullptr, kNoState);
    // With all entries at kNone, a lookup made before any block is loaded finds nothing, and the
    // play methods ignore it.
    for (MaterialTable* table : {&mFootsteps, &mLandings, &mCrawlFootsteps, &mLandingFX, &mHardLandingFX})
        std::fill(std::begin(table->mauiEntries), std::end(table->mauiEntries), kNone);
}

uint32_t VantorFX::GetModuleType() const
{
    return Vantor::VNMODULE_FX;
}

// Spreads a block's array of material and id pairs into a table indexed by material. When two
// elements name the same material, the later one wins.
void VantorFX::FillMaterialTable(const BaseArgs* block, uint32_t offset, MaterialTable& table)
{
    // Checked before the table is cleared, so a block too short to hold the array leaves the
    // earlier entries in place.
    if (block == nullptr || !block->Covers(offset, sizeof(GLArgBlockArray<BaseArgs>)))
        return;
    std::fill(std::begin(table.mauiEntries), std::end(table.mauiEntries), kNone);
    const auto* array =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(block) + offset);
    const unsigned count = array->GetCount(*block);
    for (unsigned i = 0; i < count; ++i) {
        const BaseArgs* entry = array->Get(i);
        // A missing material field reads as kMaterialCount, which the test below rejects, so an
        // incomplete element cannot overwrite a real material.
        const uint32_t material = entry->ReadField<uint32_t>(kEntryMaterialOffset, kMaterialCount);
        if (material < kMaterialCount)
            table.mauiEntries[material] = entry->ReadField<uint32_t>(kEntryIdOffset, kNone);
    }
}

// Entry 0 doubles as the fallback for materials that are out of range or have no entry. The result
// is still kNone when entry 0 is empty too.
uint32_t VantorFX::LookupMaterial(const MaterialTable& table, uint32_t material)
{
    const uint32_t entry = material < kMaterialCount ? table.mauiEntries[material] : kNone;
    return entry != kNone ? entry : table.mauiEntries[0];
}

// Maps a value to its share of the range, scaled to kPercent and clamped at both ends: 15 between
// 10 and 20 gives half of kPercent. Since real results are never negative, -1 tells the caller
// that there is no usable range.
float VantorFX::RangeParameter(float value, float min, float max)
{
    const float range = max - min;
    // Written as a negated comparison so that a NaN range is refused along with one too narrow to
    // divide by.
    if (!(std::fabs(range) >= kMinRange))
        return -1.0f;
    return std::clamp((value - min) / range * kPercent, 0.0f, kPercent);
}

// The sine is moved from -1..1 to 0..1, so the size swings by skfSizePulse around the base. At t =
// 0 it equals the base, at t = 1 it is largest and at t = 3 smallest.
float VantorFX::GetDecalSize(float baseSize, float t)
{
    const float pulse = (std::sin(kPulseSpeed * t) + 1.0f) * 0.5f;
    return baseSize - skfSizePulse + (skfSizePulse + skfSizePulse) * pulse;
}

float VantorFX::GetDecalOpacity(float t)
{
    // Uses the same phase as the size, so size and opacity reach the ends of their ranges
    // together.
    const float pulse = (std::sin(kPulseSpeed * t) + 1.0f) * 0.5f;
    return skfDecalOpacityMin + (skfDecalOpacityMax - skfDecalOpacityMin) * pulse;
}

void VantorFX::InitAudioHandle()
{
    // The context is read at this moment only; after a context change the block stays the same
    // until the init message comes again.
    const BaseArgs* block = ContextBlock(kSoundBlockSecond, kSoundBlockDefault, &muiSoundBlockName);
    if (block == nullptr)
        return;
    mpSoundBlock = block;
    FillMaterialTable(block, kFootstepsOffset, mFootsteps);
    FillMaterialTable(block, kLandingsOffset, mLandings);
    FillMaterialTable(block, kCrawlFootstepsOffset, mCrawlFootsteps);
}

void VantorFX::InitVFXHandle()
{
    const BaseArgs* block = ContextBlock(kEffectBlockSecond, kEffectBlockDefault, nullptr);
    if (block == nullptr)
        return;
    mpEffectBlock = block;
    FillMaterialTable(block, kLandingFXOffset, mLandingFX);
    FillMaterialTable(block, kHardLandingFXOffset, mHardLandingFX);
}

uint32_t VantorFX::ReadSound(uint32_t offset) const
{
    // Without a block, each sound id reads as kNone, which lets callers chain this into
    // TriggerSound or ScheduleVO with no check of their own.
    return mpSoundBlock != nullptr ? mpSoundBlock->ReadField<uint32_t>(offset, kNone) : kNone;
}

float VantorFX::ReadSoundFloat(uint32_t offset, float fallback) const
{
    return mpSoundBlock != nullptr ? mpSoundBlock->ReadField<float>(offset, fallback) : fallback;
}

uint32_t VantorFX::TriggerSound(uint32_t event) const
{
    if (event == kNone)
        return AudioUtilStandIn::kNoAudioHandle;
    const Vantor* hero = GetVantor();
    return AudioUtilStandIn::TriggerAudioEvent(event, hero != nullptr ? hero->GetHandle() : kNoGameObjHandle,
                                               kPriority);
}

void VantorFX::ScheduleVO(uint32_t vo) const
{
    if (vo == kNone)
        return;
    const Vantor* hero = GetVantor();
    VOManager::ScheduleVO(VO(vo, hero != nullptr ? hero->GetHandle() : kNoGameObjHandle, kPriority));
}

// Takes the offset of the variable's id in the sound block, not the id. A block without that id
// leaves the variable untouched.
void VantorFX::SetVariable(uint32_t idOffset, float value, float time) const
{
    const uint32_t id = ReadSound(idOffset);
    if (id == kNone)
        return;
    const Vantor* hero = GetVantor();
    AudioUtilStandIn::SetAudioVariable(id, value, time, kCurve, hero != nullptr ? hero->GetHandle() : kNoGameObjHandle,
                                       kPriority);
}

uint32_t VantorFX::GetGroundMaterial() const
{
    const Vantor* hero = GetVantor();
    const VantorModule* main = hero != nullptr ? hero->GetMainModule() : nullptr;
    // Surface 0 stands in when there is no main module, and it is also the entry that
    // LookupMaterial falls back to.
    return main != nullptr ? main->GetContactSurface() : 0;
}

void VantorFX::StartEffect(uint32_t effectName, const BXVector3& position) const
{
    if (effectName == kNone)
        return;
    AnimEventFXUtil::FXUtilStartFXParams params;
    params.muiEffect = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_EMITTER, effectName);
    params.mOffset = position;
    AnimEventFXUtil::StartFxEventThreadSafe(params);
}

void VantorFX::PlayJumpSFX()
{
    TriggerSound(ReadSound(kJumpOffset));
}

void VantorFX::PlayJumpGrunt()
{
    ScheduleVO(ReadSound(kJumpGruntOffset));
}

void VantorFX::PlayLandGrunt()
{
    ScheduleVO(ReadSound(kLandGruntOffset));
}

// The material is read once so that the sound and the effect match the same surface. The hero's
// landing actions are sent even when both lookups find nothing.
void VantorFX::StartLandOnEnvFX(const BXVector3& position)
{
    const uint32_t material = GetGroundMaterial();
    TriggerSound(LookupMaterial(mLandings, material));
    StartEffect(LookupMaterial(mLandingFX, material), position);
    if (const Vantor* hero = GetVantor())
        VantorHurtHelper::SendActions(hero->GetArgsRef(), kHeroLandingActions, hero->GetHandle());
}

void VantorFX::StartOutdoorHardLanding(const BXVector3& position)
{
    // The handle is kept in a member, unlike that of the ordinary landing sound.
    muiHardLanding = TriggerSound(ReadSound(kHardLandingOffset));
    CameraHardLanding_MsgData shake{kHardLandingShakeKind, {0, 0, 0}, kHardLandingShakeCount};
    gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, kMsgCameraHardLanding, &shake,
                            sizeof(shake), ENGINE_STATE_CURRENT_PHASE);
    StartEffect(LookupMaterial(mHardLandingFX, GetGroundMaterial()), position);
}

void VantorFX::StartWebSlingInFX()
{
    // Counted before the sound is looked up, so the count rises even when the block has no sound
    // for it.
    ++muiWebSlingIns;
    const bool second = PlayerData::smPlayerInfo.muiPlayerContext == kContextSecond;
    TriggerSound(ReadSound(second ? kSlingInSecondOffset : kSlingInOffset));
}

void VantorFX::StartWebSlingOutFX()
{
    ++muiWebSlingOuts;
    TriggerSound(ReadSound(kSlingOutOffset));
}

void VantorFX::StartCrawlBreathSFX()
{
    // The stored handle keeps repeated calls from stacking a second breath. If the trigger yields
    // no handle, the next call tries again.
    if (muiCrawlBreath == AudioUtilStandIn::kNoAudioHandle)
        muiCrawlBreath = TriggerSound(ReadSound(kCrawlBreathOffset));
}

void VantorFX::StopCrawlBreathSFX()
{
    if (muiCrawlBreath == AudioUtilStandIn::kNoAudioHandle)
        return;
    AudioUtilStandIn::StopSound(muiCrawlBreath, kStopFade, kCurve);
    // Clearing the handle is what allows StartCrawlBreathSFX to start the breath again.
    muiCrawlBreath = AudioUtilStandIn::kNoAudioHandle;
}

void VantorFX::PlayWallCrawlToJumpSFX()
{
    TriggerSound(ReadSound(kWallCrawlToJumpOffset));
}

void VantorFX::WebshooterFiring(bool on)
{
    if (const Vantor* hero = GetVantor())
        VantorHurtHelper::SendActions(mpEffectBlock, on ? kWebshooterOnActions : kWebshooterOffActions,
                                      hero->GetHandle());
}

void VantorFX::KillWebRopes()
{
    ++muiRopeKills;
    // Each slot is emptied once its rope has been handed over, so no handle of a killed rope is
    // kept.
    for (uint32_t& rope : mauiWebRopes) {
        WebRope::KillRope(rope, 1);
        rope = kNoGameObjHandle;
    }
}

// Only one action sound is held at a time: the previous one is stopped without a fade before the
// new one starts. Passing kNone therefore just stops the current sound.
void VantorFX::PlayActionSound(uint32_t event)
{
    if (muiActionSound != AudioUtilStandIn::kNoAudioHandle)
        AudioUtilStandIn::StopSound(muiActionSound, kStopFade, kCurve);
    muiActionSound = TriggerSound(event);
}

uint32_t VantorFX::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgReinit:
        // The state is queued again only if it is already active, so this message cannot start a
        // module that has not been activated.
        if (GetCurrentState(0) == STATE_ACTIVE)
            SetNextState(STATE_ACTIVE, 0);
        return 2;
    case kMsgInitVFX:
        InitVFXHandle();
        return 0;
    case kMsgInitAudio:
        InitAudioHandle();
        return 0;
    case kMsgPostRespawn:
        PostRespawn();
        return 2;
    case kMsgWebshooterFiring:
        WebshooterFiring(data != nullptr && *static_cast<const uint8_t*>(data) != 0);
        return 1;
    case kMsgClearFirstUpdate:
        mbFirstUpdate = 0;
        return 1;
    case kMsgIgnored:
        return 1;
    case kMsgHeadTrackOverride:
        // Without a payload or a hero the target stays as it was, but the override flag below is
        // raised all the same.
        if (data != nullptr && GetVantor() != nullptr) {
            const auto* target = static_cast<const HeadTrackOverride_MsgData*>(data);
            GetVantor()->GetHeadTracking().SetTarget(target->mTarget, target->mfFirst, target->mfSecond);
        }
        mbHeadTrackOverride = 1;
        return 1;
    case kMsgHeadTrackRelease:
        mbHeadTrackOverride = 0;
        return 1;
    default:
        return VantorBaseModule::HandleMessage(id, data);
    }
}

uint32_t VantorFX::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return VantorBaseModule::HandleAction(context);
    switch (context->mpAction->muiTypeId) {
    case kActionSound:
        PlayActionSound(ReadSound(kActionSoundOffset));
        return 1;
    case kActionNamedSound:
        // The event id is the first field after the action's header; a missing one reads as kNone
        // and only stops the sound being played.
        PlayActionSound(context->mpAction->ReadField<uint32_t>(BaseArgs::kHeaderSize, kNone));
        return 1;
    case kActionCrawlFootStep:
        PlayCrawlFootSteps(context->mpAction);
        return 1;
    default:
        return VantorBaseModule::HandleAction(context);
    }
}

void VantorFX::Activate(LogicModuleEnabled_MsgData&)
{
    mbFirstUpdate = 0;
    // Makes the next foot sample a baseline, so feet already on the ground at activation do not
    // trigger footsteps.
    mbFeetSampled = 0;
    InitHUD();
    if (gpAPIGraphics != nullptr)
        muiDecalGroup =
            gpAPIGraphics->DecalGroupCreate(gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXTURE, kDecalResource),
                                            kDecalCapacity, kDecalNoFade, kDecalNoFade, kDecalMode);
    SetNextState(STATE_ACTIVE, 0);
}

void VantorFX::Deactivate(LogicModuleDisabled_MsgData&)
{
    // The instance goes first because destroying it needs the handle of the group it belongs to.
    DestroyStealthDecal();
    if (muiDecalGroup != kNoDecal && gpAPIGraphics != nullptr)
        gpAPIGraphics->DecalGroupDestroy(muiDecalGroup);
    muiDecalGroup = kNoDecal;
    SetNextState(kNoState, 0);
}

void VantorFX::InitHUD()
{
    const BaseArgs* block = VantorHurtHelper::FindParamBlock(kHUDBlockName);
    // Without the block the HUD handles are left alone, and PostRespawn does nothing if the first
    // one was never found.
    if (block == nullptr)
        return;
    mhHUDFirst = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, block->ReadField<uint32_t>(kHUDFirstOffset, kNone));
    mhHUDSecond = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, block->ReadField<uint32_t>(kHUDSecondOffset, kNone));
    muiHUDWindow = block->ReadField<uint32_t>(kHUDWindowOffset, 0);
    if (mhHUDSecond != kNoGameObjHandle)
        GLAPIGameObj::Activate(mhHUDSecond, nullptr, 0);
}

void VantorFX::PostRespawn()
{
    if (mhHUDFirst == kNoGameObjHandle)
        return;
    HUDRespawn_MsgData respawn{0, kNone, 0, 1, 1};
    gpAPILogic->SendMessage(mhHUDFirst, nullptr, kMsgHUDRespawn, &respawn);
    GLAPIGameObj::Activate(mhHUDFirst, nullptr, 1);
}

void VantorFX::PlayCrawlFootSteps(const BaseArgs* action)
{
    // The bone only decides whether the step counts: an action naming a bone the object lacks is
    // ignored, and the sound itself is triggered on the hero.
    const uint32_t bone =
        gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, action->ReadField<uint32_t>(kActionBoneOffset, kNone));
    if (bone == GLAPI3dObj::kNoBone)
        return;
    TriggerSound(LookupMaterial(mCrawlFootsteps, GetGroundMaterial()));
}

// Rebuilds the decal from scratch on each update, since its position, size and angle all change
// with time.
void VantorFX::UpdateStealthDecal(VantorModule* mainModule, float t)
{
    // Done before any early return, so the decal disappears as soon as a condition below fails. It
    // also frees the group's single place for the new instance.
    DestroyStealthDecal();
    Vantor* hero = GetVantor();
    if (hero == nullptr || mainModule == nullptr || PlayerData::smPlayerInfo.muiPlayerContext != kContextStealth)
        return;
    // The decal needs a crawling main module, and a crawl in spline mode shows none.
    if ((mainModule->GetStateFlag() & kStateFlagCrawling) == 0 || hero->GetCrawl().IsSplineMode())
        return;
    BXVector3 right;
    BXVector3 up;
    BXVector3 at;
    BXVector3 bone;
    gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, hero->GetBone(kReferenceBone), &right, &up, &at, &bone);
    // The decal starts 5 units below the bone and is projected toward a point 20 units lower, 25
    // below the bone in total.
    const BXVector3 position = bone - BXVector3(0.0f, kDecalDrop, 0.0f);
    const BaseArgs* stealth = VantorHurtHelper::FindParamBlock(kStealthBlockName);
    const float size = GetDecalSize(
        stealth != nullptr ? stealth->ReadField<float>(kStealthSizeOffset, kDefaultStealthSize) : kDefaultStealthSize,
        t);
    BXVector3 direction(1.0f, 0.0f, 0.0f);
    // The sine eases the angle back and forth, with one full swing taking about 6.7 seconds.
    direction.RotateY(kDecalTurn * std::sin(kDecalTurnSpeed * t));
    // Projected from its place toward the point further down.
    const BXVector3 target = position - BXVector3(0.0f, kDecalProjection, 0.0f);
    if (muiDecalGroup == kNoDecal || gpAPIGraphics == nullptr)
        return;
    muiDecal = gpAPIGraphics->DecalInstanceCreateWithUp(muiDecalGroup, position, target, direction, size);
    gpAPIGraphics->DecalGroupSetOpacity(muiDecalGroup, GetDecalOpacity(t));
}

void VantorFX::DestroyStealthDecal()
{
    if (muiDecal != kNoDecal && gpAPIGraphics != nullptr)
        gpAPIGraphics->DecalInstanceDestroy(muiDecalGroup, muiDecal);
    // Reset even when there was nothing to destroy, so a second call does no harm to the group.
    muiDecal = kNoDecal;
}

void VantorFX::ExitActive(uint32_t)
{
    const uint32_t exitEvent = ReadSound(kExitEventOffset);
    const GameObjHandle exitObject = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, ReadSound(kExitObjectOffset));
    // With an exit event set, the sound starts on the exit object and its handle is remembered. A
    // later exit that finds no event fades that sound out instead.
    if (exitEvent != kNone) {
        muiExitSound = AudioUtilStandIn::TriggerAudioEvent(exitEvent, exitObject, kPriority);
    } else if (muiExitSound != AudioUtilStandIn::kNoAudioHandle) {
        AudioUtilStandIn::StopSound(muiExitSound, kExitFade, kCurve);
        muiExitSound = AudioUtilStandIn::kNoAudioHandle;
    }
    // Ends the breath here as well, in case the crawl did not stop it before the state was left.
    StopCrawlBreathSFX();
}

void VantorFX::UpdateActive(float)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    BXMatrix3 ori;
    BXVector3 position;
    VantorHurtHelper::GetHeroTransform(ori, position);
    float heights[kFootCount] = {};
    const uint32_t bones[kFootCount] = {kLeftFootBone, kRightFootBone};
    for (uint32_t foot = 0; foot < kFootCount; ++foot) {
        BXVector3 right;
        BXVector3 up;
        BXVector3 at;
        // Starting from the hero's position means a bone that is not written reads as height 0,
        // which counts as touching.
        BXVector3 bone = position;
        gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, hero->GetBone(bones[foot]), &right, &up, &at, &bone);
        // Heights are relative to the hero, so the touch test does not depend on the altitude of
        // the level.
        heights[foot] = bone.y - position.y;
    }
    BXVector3 velocity;
    gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, velocity);
    UpdateSpeedBasedVariableSFXs(std::sqrt(velocity.SquaredLength()), velocity.y, false);
    UpdateFootFX(hero->GetMainModule(), heights);
    const float seconds = gpAPIEngine->ConvertHardwareTimeToSeconds(gpAPIEngine->GetCurrentHardwareTime());
    UpdateStealthDecal(hero->GetMainModule(), seconds);
}

// Each variable is set only when its limits form a usable range. Limits missing from the block
// both read as 0, which gives -1 and leaves the variable at its last value.
void VantorFX::UpdateSpeedBasedVariableSFXs(float speed, float verticalSpeed, bool fallLoopPlaying)
{
    const float speedParam =
        RangeParameter(speed, ReadSoundFloat(kSpeedMinOffset, 0.0f), ReadSoundFloat(kSpeedMaxOffset, 0.0f));
    if (speedParam >= 0.0f)
        SetVariable(kSpeedParamOffset, speedParam, 0.0f);
    // The absolute value makes rising and falling at the same speed count alike.
    const float fallParam = RangeParameter(std::fabs(verticalSpeed), ReadSoundFloat(kFallMinOffset, 0.0f),
                                           ReadSoundFloat(kFallMaxOffset, 0.0f));
    // When no fall loop is playing the variable is taken to 0 over the block's own time, while the
    // other two variables change at once.
    if (fallParam >= 0.0f)
        SetVariable(kFallParamOffset, fallLoopPlaying ? fallParam : 0.0f, ReadSoundFloat(kFallParamTimeOffset, 0.0f));
    const float webRushParam =
        RangeParameter(speed, ReadSoundFloat(kWebRushMinOffset, 0.0f), ReadSoundFloat(kWebRushMaxOffset, 0.0f));
    if (webRushParam >= 0.0f)
        SetVariable(kWebRushParamOffset, webRushParam, 0.0f);
}

// Plays a footstep when a foot crosses from above the touch height to below it, for example from
// 0.15 to 0.05. A foot that stays down makes no further sound. The caller must pass kFootCount
// heights.
void VantorFX::UpdateFootFX(const VantorModule* mainModule, const float* footHeights)
{
    // Other modules leave the stored foot state alone, so the first sample after returning to a
    // foot module is compared with the last one taken there.
    if (mainModule == nullptr || !IsFootModule(mainModule->GetModuleType()))
        return;
    const uint32_t material = mainModule->GetContactSurface();
    for (uint32_t foot = 0; foot < kFootCount; ++foot) {
        const bool touching = footHeights[foot] < kFootTouchHeight;
        if (touching && mabFootTouching[foot] == 0 && mbFeetSampled != 0) {
            TriggerSound(LookupMaterial(mFootsteps, material));
            SetVariable(kFootstepParamOffset, kFootstepParam, 0.0f);
        }
        mabFootTouching[foot] = touching ? 1 : 0;
        mafFootHeights[foot] = footHeights[foot];
    }
    // Set after the loop so that both feet of the first sample are only recorded.
    mbFeetSampled = 1;
}
