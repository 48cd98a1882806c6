/*
 * Acts on the hero through the engine's global interfaces and keeps no state between calls, so
 * callers hold what they get back, such as a camera to be released later. Physics settings are
 * changed by fetching a whole parameter record, replacing the fields concerned and writing the
 * record back. Sound and effect values follow a chain from the player context to a named parameter
 * block and then to a field checked against the block's size. Where no block is found, values
 * passed by reference keep what the caller had before.
 */
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSMoveByAnimationParams.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseVantor/Helper/HeroAnimTreeHelper.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Audio/VO/VOManager.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Helper/AnimCuePlay.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Util/AnimEventFXUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kMoveByAnimModule = 0;
constexpr float kOverlaySpeed = 1.0f;
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kContextDefault = 0;
constexpr uint32_t kContextSecond = 1;
constexpr uint32_t kContextLastKept = 3;
constexpr uint32_t kEffectBlockSecond = 0x26AED292;
constexpr uint32_t kEffectBlockDefault = 0x7540E9AF;
constexpr uint32_t kSoundBlockSecond = 0x78980867;
constexpr uint32_t kSoundBlockDefault = 0x2B76335A;
constexpr uint32_t kEffectContactOffset = 16;
constexpr uint32_t kSoundHurtOffset = 64;
constexpr uint32_t kSoundHurtVOOffset = 68;
constexpr uint32_t kSoundPriority = 255;
constexpr uint32_t kHeroContactHurtActions = 12;
// A length, so FlatOrForward squares it before comparing it with a squared length.
constexpr float kSmallLength = 1.0e-6f;

// The player context's block of the pair, null in the contexts that keep
// what was loaded before.
const BaseArgs* ContextBlock(uint32_t secondName, uint32_t defaultName)
{
    const uint32_t context = PlayerData::smPlayerInfo.muiPlayerContext;
    if (context == kContextSecond)
        return VantorHurtHelper::FindParamBlock(secondName);
    // Contexts 2 and 3 stop here with null. Context 0 fails the first half of the test and 4 or
    // more fails the second, so both go on to the default block.
    if (context != kContextDefault && context <= kContextLastKept)
        return nullptr;
    return VantorHurtHelper::FindParamBlock(defaultName);
}

// Leaves out untouched when the block is null or too short for the field, which is how a value
// loaded earlier survives.
void ReadU32(const BaseArgs* block, uint32_t offset, uint32_t& out)
{
    if (block != nullptr && block->Covers(offset, sizeof(out)))
        out = block->ReadField<uint32_t>(offset, kNone);
}

} // namespace

const BXVector3 VantorHurtHelper::skDefaultGravity{0.0f, -30.0f, 0.0f};

void VantorHurtHelper::PlayAndMove(Vantor& hero, ResourceHandle overlay, uint8_t transition, const BXVector3& target,
                                   const BXMatrix3& ori)
{
    ApplyPlayAndMoveToCameras(hero, target, ori);
    const AnimCuePlay params(overlay, kOverlayFlags, transition, kOverlayBlend, 0.0f, kOverlaySpeed);
    hero.GetAnimTree().PlayAndMove(kHeroMainCue, params, target, ori, false, nullptr, 0);
}

// Does not call ApplyPlayAndMoveToCameras, unlike the overload above: the module's helper tells
// the cameras itself, and a call here would hand them the same move twice.
void VantorHurtHelper::PlayAndMove(HeroAnimTreeHelper& tree, ResourceHandle overlay, uint8_t transition,
                                   const BXVector3& target, const BXMatrix3& ori)
{
    const AnimCuePlay params(overlay, kOverlayFlags, transition, kOverlayBlend, 0.0f, kOverlaySpeed);
    tree.PlayAndMove(kHeroMainCue, params, target, ori, false, nullptr, 0);
}

void VantorHurtHelper::ApplyPlayAndMoveToCameras(Vantor& hero, const BXVector3& target, const BXMatrix3& ori)
{
    HeroAnimTreeHelper::ApplyPlayAndMoveToCameras(hero.GetAnimTree().GetObject(), target, ori);
}

uint32_t VantorHurtHelper::RegisterCamera(GameObjHandle camera, uint32_t priority)
{
    if (camera == kNoGameObjHandle)
        return kNoCamera;
    // Starts at 0, so a camera that leaves the message unanswered counts as refusing.
    uint8_t allowed = 0;
    gpAPILogic->SendMessage(camera, nullptr, CameraMsg::kMayRegister, &allowed);
    if (allowed == 0)
        return kNoCamera;
    RegisterCamData request{priority, 0, camera, CAMERA_TRANSITION_NEGOTIATE};
    gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kRegister, &request,
                            sizeof(request), ENGINE_STATE_CURRENT_PHASE);
    // The caller has to keep this handle, because UnregisterCamera needs it to name the camera
    // that should leave.
    return camera;
}

// A camera the level never placed was never registered. Asked to leave with
// no handle, the manager would clear every slot and freeze the view.
void VantorHurtHelper::UnregisterCamera(uint32_t camera)
{
    if (camera == kNoGameObjHandle)
        return;
    // With any priority and any layer in the request, the caller needs to remember just the handle
    // and not the priority it registered with.
    RegisterCamData request{Enums::CAMERA_PRIORITY_ANY, Enums::CAMERA_LAYER_ANY, camera, CAMERA_TRANSITION_NEGOTIATE};
    gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kUnregister, &request,
                            sizeof(request), ENGINE_STATE_CURRENT_PHASE);
}

// The record is fetched before it is written because SetPhysicParams takes all of it: writing a
// fresh record would replace the gravity and the other settings with their defaults.
void VantorHurtHelper::SetFriction(float friction)
{
    PSPhysicParams params;
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    params.friction = friction;
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
}

void VantorHurtHelper::SetGravity(const BXVector3& gravity)
{
    PSPhysicParams params;
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    params.gravity = gravity;
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
}

void VantorHurtHelper::SetHurtPhysicFlag(bool on)
{
    if (on)
        gpAPIPhysic->AddFlags(kSelf, nullptr, kPhysicFlagHurt);
    else
        gpAPIPhysic->RemoveFlags(kSelf, nullptr, kPhysicFlagHurt);
}

// Replaces the whole context, while AddContext and RemoveContext read it back and change just the
// given bits. From context 1, AddContext(2) gives 3, and RemoveContext(1) then leaves 2.
void VantorHurtHelper::SetContext(uint32_t context)
{
    gpAPIPhysic->SetContext(kSelf, nullptr, context);
}

void VantorHurtHelper::AddContext(uint32_t flags)
{
    gpAPIPhysic->SetContext(kSelf, nullptr, gpAPIPhysic->GetContext(kSelf, nullptr) | flags);
}

void VantorHurtHelper::RemoveContext(uint32_t flags)
{
    gpAPIPhysic->SetContext(kSelf, nullptr, gpAPIPhysic->GetContext(kSelf, nullptr) & ~flags);
}

void VantorHurtHelper::ZeroLinearVelocity()
{
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BXVector3::sZero);
}

// Writes the record twice. The first write sets the flags, the zero offset and the scale but still
// carries the one-shot velocity that was read; the second repeats these with that velocity zeroed.
// A scale of 1 leaves the animation's linear motion at its own size.
void VantorHurtHelper::SetMoveByAnimScale(Vantor& hero, float scale)
{
    const uint32_t module = hero.GetPhysicModule(kMoveByAnimModule);
    PSMoveByAnimationParams params;
    gpAPIPhysic->ModuleGetParams(module, &params);
    params.modeFlags = kMoveByAnimFlags;
    params.linearOffset = BXVector3::sZero;
    params.linearScales = BXVector3(scale, scale, scale);
    gpAPIPhysic->ModuleSetParams(module, &params);
    params.directLinearVelocity = BXVector3::sZero;
    gpAPIPhysic->ModuleSetParams(module, &params);
}

void VantorHurtHelper::ClearOneShotVelocity(Vantor& hero)
{
    const uint32_t module = hero.GetPhysicModule(kMoveByAnimModule);
    PSMoveByAnimationParams params;
    // Reading first keeps the mode flags and scales that SetMoveByAnimScale put there.
    gpAPIPhysic->ModuleGetParams(module, &params);
    params.directLinearVelocity = BXVector3::sZero;
    gpAPIPhysic->ModuleSetParams(module, &params);
}

void VantorHurtHelper::GetHeroTransform(BXMatrix3& ori, BXVector3& position)
{
    BXVector3 right;
    BXVector3 up;
    BXVector3 at;
    GLAPIGameObj::GetPos(kSelf, nullptr, &right, &up, &at, &position);
    ori.SetRow(BXMatrix3::kRightRow, right);
    ori.SetRow(BXMatrix3::kUpRow, up);
    ori.SetRow(BXMatrix3::kAtRow, at);
}

void VantorHurtHelper::SendActions(const void* record, uint32_t offset, GameObjHandle sender)
{
    const auto* args = static_cast<const BaseArgs*>(record);
    // The array's header has to lie inside the record before the cast below may read it, so a
    // record too short for the offset fires nothing, just like a null one.
    if (args == nullptr || !args->Covers(offset, sizeof(GLArgBlockArray<GLActionArgs>)))
        return;
    const auto* list =
        reinterpret_cast<const GLArgBlockArray<GLActionArgs>*>(static_cast<const uint8_t*>(record) + offset);
    ActionContext context(sender, 0);
    TriggerUtil::SendActions(*args, *list, &context, TriggerDebugInfo{});
}

const BaseArgs* VantorHurtHelper::FindParamBlock(uint32_t name)
{
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, name);
    if (resource == kNoResourceHandle)
        return nullptr;
    const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, 0);
    return block != nullptr ? block->GetData() : nullptr;
}

ResourceHandle VantorHurtHelper::FindAnim(uint32_t name)
{
    // The no-handle value also serves as "no name" here, so it is passed straight back without a
    // search.
    if (name == kNoResourceHandle)
        return kNoResourceHandle;
    return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name);
}

// The two fields are read independently. They sit at bytes 64 to 67 and 68 to 71, so a block of 68
// bytes would update the sound and leave the voice-over as it was.
void VantorHurtHelper::LoadHurtAudio(uint32_t& sound, uint32_t& vo)
{
    const BaseArgs* block = ContextBlock(kSoundBlockSecond, kSoundBlockDefault);
    ReadU32(block, kSoundHurtOffset, sound);
    ReadU32(block, kSoundHurtVOOffset, vo);
}

// The block holds the effect's name and not its handle, so the name goes through a lookup before
// contactFX is set. Without a block the lookup is skipped and the old handle stays.
void VantorHurtHelper::LoadHurtVFX(GameObjHandle& contactFX)
{
    const BaseArgs* block = ContextBlock(kEffectBlockSecond, kEffectBlockDefault);
    uint32_t name = kNone;
    ReadU32(block, kEffectContactOffset, name);
    if (block != nullptr)
        contactFX = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_EMITTER, name);
}

void VantorHurtHelper::PlayHurtSound(uint32_t sound, uint32_t vo, GameObjHandle hero)
{
    // The dying test silences just the sound; the voice-over below is scheduled whether or not the
    // hero is dying. An id of -1 means none was loaded.
    if (sound != kNone && !GameManager::smbIsVNDying)
        AudioUtil::TriggerAudioEventByName(sound, hero, AudioUtil::kWholeObjectKey);
    if (vo != kNone)
        VOManager::ScheduleVO(VO(vo, hero, kSoundPriority));
}

void VantorHurtHelper::SpawnContactFX(Vantor& hero, GameObjHandle contactFX, const BXVector3& origin)
{
    AnimEventFXUtil::FXUtilStartFXParams params;
    params.muiEffect = contactFX;
    params.mOffset = origin;
    AnimEventFXUtil::StartFxEventThreadSafe(params);
    // The actions come from the hero's own construction arguments and are sent without looking at
    // contactFX, so they do not depend on an effect having been loaded.
    SendActions(hero.GetArgsRef(), kHeroContactHurtActions, hero.GetHandle());
}

// Drops the height and scales the rest to length 1: (3, 5, 4) becomes (3, 0, 4), of length 5, and
// then (0.6, 0, 0.8). A direction of (0, -1, 0) leaves nothing and gives the fallback.
BXVector3 VantorHurtHelper::FlatOrForward(const BXVector3& direction)
{
    BXVector3 flat(direction.x, 0.0f, direction.z);
    // Written as a negated "greater than" so that a NaN direction also takes the fallback, since
    // comparisons with NaN are false. Normalising a near-zero vector would divide by almost
    // nothing.
    if (!(flat.SquaredLength() > kSmallLength * kSmallLength))
        return BXVector3(0.0f, 0.0f, 1.0f);
    flat.Normalize();
    return flat;
}
