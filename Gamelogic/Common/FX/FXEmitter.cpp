/*
 * Runs an emitter from messages, actions and per-update states. PostInit posts kMsgSetUp, whose
 * handler saves the transform, builds the optional modules from the parameter blocks and places
 * the emitter. Restart, StopAll and the kill requests go to mLifeTime, while ActivateEmission and
 * DeactivateEmission switch the particles, the sound and the modules on and off. muiFlags is
 * shared by these paths and keeps placement and scaling from being applied twice. The optional
 * modules live in one allocation owned here, so a module pointer stays null when no block asks for
 * it.
 */
#include "Gamelogic/Common/FX/FXEmitter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIEmitter.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/EmissionParams.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/FX/FXEmitterModuleCopyKiller.h"
#include "Gamelogic/Common/FX/FXEmitterModuleEvents.h"
#include "Gamelogic/Common/FX/FXEmitterModuleFields.h"
#include "Gamelogic/Common/FX/FXEmitterModuleLight.h"
#include "Gamelogic/Common/FX/FXEmitterModulePhysics.h"
#include "Gamelogic/Common/FX/FXEmitterModuleSpawn.h"
#include "Gamelogic/Common/FX/FXEmitterModuleSplineParticleUpdate.h"
#include "Gamelogic/Common/FX/FXEmitterModuleTrailParticleUpdate.h"
#include "Gamelogic/Common/FX/FXEmitterModuleVisibilityQuery.h"
#include "Gamelogic/Common/FX/MovingObject/FXModuleWorldOrientation.h"
#include "Gamelogic/Common/Misc/InGameListener.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// A looping sound beyond the cut-off stops at once.
constexpr ADAPIStopHandleType kStopWithFade = static_cast<ADAPIStopHandleType>(1);
constexpr float kNoFade = 0.0f;
constexpr ADAPICurveInterpolation kStopCurve = static_cast<ADAPICurveInterpolation>(4);
// Sounds play on the whole object, with no owner and no flags.
constexpr uint32_t kSoundKey = AudioUtil::kWholeObjectKey;
constexpr uint32_t kSoundFlags = 0;
constexpr unsigned short kModuleBlockTag = 1;
// Every module starts at a multiple of this from the aligned block start, so module types of
// differing alignment can follow each other.
constexpr size_t kModuleAlign = alignof(std::max_align_t);
// The first argument word of the kill action: immediate when not 0.
constexpr size_t kActionArgImmediate = 12;
// The payload of kMsgKillWithPayload: immediate when the word at 12 is not 0.
constexpr size_t kPayloadImmediate = 12;

// The argument record of the object's parameter block i, or null.
const BaseArgs* BlockArgs(uint32_t i)
{
    // Both a missing block and a block without data can end up as null, so callers test the result
    // before reading its type.
    const auto* block = static_cast<const GLParamBlock*>(GLAPIGameObj::GetParamBlock(kSelf, nullptr, i));
    return block != nullptr ? block->GetData() : nullptr;
}

// The next emitter's first sound countdown.
int32_t suiSoundCounter = 0;

uint32_t RoundUp(size_t size)
{
    // Rounds up to the next multiple of kModuleAlign: with an alignment of 16, 40 bytes give 55 /
    // 16 * 16 = 48.
    return static_cast<uint32_t>((size + kModuleAlign - 1) / kModuleAlign * kModuleAlign);
}

ResourceHandle SoundEvent(uint32_t name)
{
    // Without a sound name or a resource API the result is kNoResourceHandle, which callers must
    // check before asking the audio API about the event.
    if (name == FXEmitterArgs::kNoSound || gpAPIResource == nullptr)
        return kNoResourceHandle;
    return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_AUDIO_EVENT, name);
}

// The record as far as it goes; the rest keeps the defaults.
FXEmitterArgs CopyArgs(const BaseArgs* args)
{
    FXEmitterArgs copy{};
    // These defaults must be written before the copy below, which overwrites those the record
    // covers. A short record thus keeps a neutral scale of 1 rather than 0.
    copy.mfEmissionScale = 1.0f;
    copy.muiSound = FXEmitterArgs::kNoSound;
    copy.muiStopSound = FXEmitterArgs::kNoSound;
    // The smaller of the two sizes is copied: a shorter record leaves the tail alone, and a longer
    // one cannot write past the copy.
    if (args != nullptr)
        std::memcpy(static_cast<void*>(&copy), args, std::min<size_t>(args->muiSize, sizeof(copy)));
    return copy;
}

} // namespace

BaseObject* GLInstanciateFXEmitter(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<FXEmitter>(args, first, second);
}

FXEmitter::FXEmitter(const BaseArgs* args)
    : BaseLogic(STATE_COUNT, args, kSlotCount), mSavedPos(0.0f, 0.0f, 0.0f), mSavedUp(0.0f, 0.0f, 0.0f),
      mSavedRight(0.0f, 0.0f, 0.0f), mSavedAt(0.0f, 0.0f, 0.0f), mArgs(CopyArgs(args))
{
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    const uint32_t blocks = GLAPIGameObj::GetParamBlockCount(kSelf, nullptr);
    for (uint32_t i = 0; i < blocks; ++i) {
        const BaseArgs* block = BlockArgs(i);
        // The group is set at construction, before the module itself is built by the set-up
        // message.
        if (block != nullptr && block->muiTypeId == kBlockCopyKiller)
            GLAPIGameObj::SetGroupId(kSelf, nullptr, kCopyKillerGroupId);
    }
    if (gpAPILogic != nullptr)
        gpAPILogic->SetLogicMultithreadable(kSelf, nullptr, true);
    // Remembers the state at construction, since later activations change what IsActive returns.
    // The kill for emitters built inactive depends on it.
    if (GLAPIGameObj::IsActive(kSelf, nullptr))
        muiFlags |= kFlagActiveWhenBuilt;
    // Registered before the early return below, so the state exists for emitters without a looping
    // sound too.
    SetStateFn(STATE_SOUND, static_cast<StepFn>(&FXEmitter::UpdateSound), nullptr, nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    if (mArgs.muiSound == FXEmitterArgs::kNoSound)
        return;
    // Successive emitters with a sound start at 0, 1, up to 9, then 0 again, so emitters built
    // together do not all measure the listener distance in the same update.
    miSoundCountdown = suiSoundCounter++ % kSoundCheckSpread;
    const ResourceHandle event = SoundEvent(mArgs.muiSound);
    if (gpAPIAudio2 != nullptr && event != kNoResourceHandle) {
        // Stored squared to compare with LengthSq without a root: a reach of 20 is kept as 400. If
        // the event is not found the cut-off stays 0, and a listener at any distance above 0 is
        // out of reach.
        const float distance = gpAPIAudio2->GetMaxDistanceByEvent(event);
        mfSoundCutOffSq = distance * distance;
    }
}

FXEmitter::~FXEmitter()
{
    DestroyModules();
}

template <class Module>
void FXEmitter::DestroyModule(Module*& module)
{
    // Only the destructor runs, because the memory belongs to the shared block and is freed once
    // by DestroyModules. Clearing the pointer lets BuildModule build the kind again.
    if (module != nullptr)
        module->~Module();
    module = nullptr;
}

void FXEmitter::DestroyModules()
{
    DestroyModule(mpEvents);
    DestroyModule(mpFields);
    DestroyModule(mpSpline);
    DestroyModule(mpSpawn);
    DestroyModule(mpTrail);
    DestroyModule(mpLight);
    DestroyModule(mpCopyKiller);
    DestroyModule(mpVisibility);
    DestroyModule(mpPhysics);
    DestroyModule(mpWorldOrientation);
    // Frees the pointer MemAlloc returned, not mpModuleBlock, which may have been moved forward
    // for alignment. All destructors must have run by now.
    AllocUtil::MemFree(mpModuleMemory, kModuleBlockTag);
    mpModuleMemory = nullptr;
    mpModuleBlock = nullptr;
    muiModuleBlockSize = 0;
}

void FXEmitter::PostInit()
{
    BaseLogic::PostInit();
    // Posted rather than done here, so HandleMessage does the set-up later. Without the logic API
    // nothing is posted from here and the optional modules are not built.
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgSetUp, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

bool FXEmitter::HasName() const
{
    return GLAPIGameObj::GetGameObjCRC(kSelf, nullptr) != FXEmitterModule::kNoName;
}

uint32_t FXEmitter::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgSetUp:
        // The transform has to be saved first: PositionEmitter rotates about the saved axes, and
        // the initialisation may already start the life cycle. If the emitter was placed by then,
        // the last call returns at once.
        SaveTransform();
        InitEmitterFromParamBlocks(true);
        PositionEmitter();
        return 1;
    case kMsgActivate:
    case kMsgRestart:
    case kMsgActivateResetPhysics:
        // All three ids restart the life cycle and then reset the physics module if there is one.
        // They return 0, unlike the other messages handled here.
        Restart();
        if (mpPhysics != nullptr)
            mpPhysics->Reset();
        return 0;
    case kMsgLevelRespawn:
    case kMsgKillIfBuiltInactive:
        // An emitter that was active when constructed ignores the request, yet the message still
        // counts as handled.
        if ((muiFlags & kFlagActiveWhenBuilt) == 0)
            mLifeTime.Kill(true);
        return 1;
    case kMsgKillWithPayload:
        if (data != nullptr) {
            uint32_t immediate = 0;
            // Reads one word at byte 12, so a payload must hold at least 16 bytes. Copying it
            // avoids any demand on the payload's alignment.
            std::memcpy(&immediate, static_cast<const unsigned char*>(data) + kPayloadImmediate, sizeof(immediate));
            mLifeTime.Kill(immediate != 0);
        }
        return 1;
    case kMsgKillFaded:
        mLifeTime.Kill(false);
        return 1;
    case kMsgReInit:
        // Passing false re-reads the blocks into the modules that exist; no memory is allocated
        // and no module is added.
        InitEmitterFromParamBlocks(false);
        return 1;
    case kMsgDeActivate:
    case kMsgStop:
        StopAll();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t FXEmitter::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return BaseLogic::HandleAction(context);
    switch (context->mpAction->muiTypeId) {
    case kActionKill:
        mLifeTime.Kill(context->mpAction->ReadField<uint32_t>(kActionArgImmediate, 0) != 0);
        return 1;
    case kActionRestart:
        // Unlike the restart messages, this action does not reset the physics module.
        Restart();
        return 1;
    case kActionStop:
        StopAll();
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

void FXEmitter::Restart()
{
    // The object is activated before its life cycle starts, matching the set-up, which starts the
    // life cycle only on an active object.
    GLAPIGameObj::Activate(kSelf, nullptr, 1);
    mLifeTime.Start();
}

void FXEmitter::StopAll()
{
    mLifeTime.Stop();
    // The world orientation is stopped here because DeactivateEmission leaves it running, so it
    // carries on when only the emission is switched off.
    if (mpWorldOrientation != nullptr)
        mpWorldOrientation->Stop();
}

void FXEmitter::SaveTransform()
{
    if (GLAPIGameObj::GetParent(kSelf, nullptr) != kNoGameObjHandle)
        GLAPIGameObj::GetLocalPos(kSelf, nullptr, &mSavedRight, &mSavedUp, &mSavedAt, &mSavedPos);
    else
        GLAPIGameObj::GetPos(kSelf, nullptr, &mSavedRight, &mSavedUp, &mSavedAt, &mSavedPos);
}

template <class Module>
uint32_t FXEmitter::BuildModule(unsigned char* place, Module*& module, const BaseArgs* block, uint32_t slot)
{
    // A second block of a kind keeps its room but builds nothing.
    const bool build = place != nullptr && module == nullptr;
    // Three uses share this function. With no place and no module it only reports the size; with a
    // place and no module it constructs, initialises and installs the module in its slot; with no
    // place but an existing module it only initialises it again.
    if (build) {
        BU_ASSERT(reinterpret_cast<uintptr_t>(place) % alignof(Module) == 0, "module placed misaligned");
        module = new (place) Module();
    }
    if (module != nullptr && (build || place == nullptr)) {
        module->InitWithParamBlock(this, *block);
        if (build)
            SetNextModule(module, slot);
    }
    // The size is the same whether or not anything was built, which keeps the measuring walk and
    // the building walk in step.
    return RoundUp(sizeof(Module));
}

uint32_t FXEmitter::InitModuleFromArgs(unsigned char* place, const BaseArgs* block)
{
    // A block without data takes no room, like an unknown type below, so the cursor does not move
    // for it.
    if (block == nullptr)
        return 0;
    switch (block->muiTypeId) {
    case kBlockEvents:
        return BuildModule(place, mpEvents, block, kSlotEvents);
    case kBlockFields:
        return BuildModule(place, mpFields, block, kSlotFields);
    case kBlockSpawn:
        return BuildModule(place, mpSpawn, block, kSlotSpawn);
    case kBlockVisibility:
        return BuildModule(place, mpVisibility, block, kSlotVisibility);
    case kBlockSpline:
        return BuildModule(place, mpSpline, block, kSlotSpline);
    case kBlockTrail:
        return BuildModule(place, mpTrail, block, kSlotTrail);
    case kBlockLight:
        return BuildModule(place, mpLight, block, kSlotLight);
    case kBlockCopyKiller:
        return BuildModule(place, mpCopyKiller, block, kSlotCopyKiller);
    case kBlockPhysics:
        return BuildModule(place, mpPhysics, block, kSlotPhysics);
    case kBlockWorldOrientation:
        return BuildModule(place, mpWorldOrientation, block, kSlotWorldOrientation);
    default:
        return 0;
    }
}

void FXEmitter::InitEmitterFromParamBlocks(bool allocate)
{
    mLifeTime.InitWithParamBlock(this, mArgs);
    // mLifeTime is a member outside the module block. It is put in its slot only if not already
    // there, so a re-initialisation does not install it again.
    if (GetCurrentModule(kSlotLifeTime) != &mLifeTime)
        SetNextModule(&mLifeTime, kSlotLifeTime);
    const uint32_t blocks = GLAPIGameObj::GetParamBlockCount(kSelf, nullptr);
    // A second set-up with allocation re-initialises what the first built.
    if (allocate && mpModuleMemory == nullptr) {
        // The first walk only adds up sizes, as no module exists yet. With an alignment of 16,
        // modules of 40 and 100 bytes give 48 + 112 = 160, and 176 bytes are requested.
        size_t total = 0;
        for (uint32_t i = 0; i < blocks; ++i)
            total += InitModuleFromArgs(nullptr, BlockArgs(i));
        if (total != 0) {
            mpModuleMemory = AllocUtil::MemAlloc(static_cast<unsigned int>(total + kModuleAlign), kModuleBlockTag,
                                                 MEMALLOCTYPE_OBJECT);
            BU_ASSERT(mpModuleMemory != nullptr, "no memory for the emitter modules");
        }
        if (mpModuleMemory != nullptr) {
            const uintptr_t raw = reinterpret_cast<uintptr_t>(mpModuleMemory);
            // Moves the start up to the next aligned address, using the spare kModuleAlign bytes:
            // with an alignment of 16, a remainder of 8 moves it by 8. The outer modulo makes the
            // shift 0, not 16, when the address is already aligned.
            mpModuleBlock =
                static_cast<unsigned char*>(mpModuleMemory) + (kModuleAlign - raw % kModuleAlign) % kModuleAlign;
            muiModuleBlockSize = static_cast<uint32_t>(total);
            unsigned char* cursor = mpModuleBlock;
            for (uint32_t i = 0; i < blocks; ++i)
                cursor += InitModuleFromArgs(cursor, BlockArgs(i));
            BU_ASSERT(cursor == mpModuleBlock + total, "module sizes changed between the two walks");
        }
    } else {
        for (uint32_t i = 0; i < blocks; ++i)
            InitModuleFromArgs(nullptr, BlockArgs(i));
    }
    // Holds back new particles until ActivateEmission removes the flag. This must precede the
    // start below, or it could undo an activation made by it.
    if (gpAPIEmitter != nullptr)
        gpAPIEmitter->AddFlags(kSelf, nullptr, kEmitterFlagStopped);
    if (GLAPIGameObj::IsActive(kSelf, nullptr))
        mLifeTime.Start();
    ScaleEmissions();
}

void FXEmitter::ScaleEmissions()
{
    // kFlagScaled makes the scaling happen once, because it multiplies the stored value: a scale
    // of 2 applied by two initialisations would give 4. An object without a name returns before
    // the flag is set.
    if (!HasName() || (muiFlags & kFlagScaled) != 0 || gpAPIEmitter == nullptr)
        return;
    const uint32_t count = gpAPIEmitter->GetEmissionCount(kSelf, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        EmissionParams params;
        gpAPIEmitter->GetEmissionParams(kSelf, nullptr, i, params);
        params.scale *= mArgs.mfEmissionScale;
        gpAPIEmitter->SetEmissionParams(kSelf, nullptr, i, params);
    }
    muiFlags |= kFlagScaled;
}

void FXEmitter::PositionEmitter()
{
    if ((muiFlags & kFlagPositioned) != 0)
        return;
    // Set until ResetPos clears it, so repeated activations without a reset keep the same random
    // orientation and do not add the offset again.
    muiFlags |= kFlagPositioned;
    const float right = MathUtil::SafeRandNbrf(mArgs.mafRotationRight[0], mArgs.mafRotationRight[1]);
    const float up = MathUtil::SafeRandNbrf(mArgs.mafRotationUp[0], mArgs.mafRotationUp[1]);
    const float at = MathUtil::SafeRandNbrf(mArgs.mafRotationAt[0], mArgs.mafRotationAt[1]);
    // The angles are in degrees and converted here: 90 becomes about 1.5708. The axes are the
    // saved ones, so one rotation does not change the axis of the next.
    GLAPIGameObj::Rotate(kSelf, nullptr, mSavedRight, right * kDegreesToRadians);
    GLAPIGameObj::Rotate(kSelf, nullptr, mSavedUp, up * kDegreesToRadians);
    GLAPIGameObj::Rotate(kSelf, nullptr, mSavedAt, at * kDegreesToRadians);
    BUVector3 base = mSavedPos;
    // With a parent the offset is added to the current local position, otherwise to the saved one.
    // From (1, 2, 3), an offset of (0, 1, 0) leads to (1, 3, 3).
    if (GLAPIGameObj::GetParent(kSelf, nullptr) != kNoGameObjHandle)
        GLAPIGameObj::GetLocalPos(kSelf, nullptr, nullptr, nullptr, nullptr, &base);
    const BUVector3 position = base + BUVector3(mArgs.mafOffset[0], mArgs.mafOffset[1], mArgs.mafOffset[2]);
    GLAPIGameObj::SetPos(kSelf, nullptr, nullptr, nullptr, &position);
}

void FXEmitter::ResetPos()
{
    // Restoring the saved orientation before the flag is cleared keeps random rotations from
    // piling up; the next PositionEmitter then draws new angles.
    GLAPIGameObj::SetPos(kSelf, nullptr, &mSavedUp, &mSavedAt, &mSavedPos);
    muiFlags &= ~kFlagPositioned;
}

void FXEmitter::ActivateEmission()
{
    if (gpAPIEmitter != nullptr) {
        gpAPIEmitter->RemoveFlags(kSelf, nullptr, kEmitterFlagStopped);
        const uint32_t count = gpAPIEmitter->GetEmissionCount(kSelf, nullptr);
        for (uint32_t i = 0; i < count; ++i)
            gpAPIEmitter->Reset(kSelf, nullptr, i);
    }
    // Placed before the pre-simulation, so that the simulated steps run with the emitter already
    // at its new transform.
    PositionEmitter();
    // Advances the particles before they are first shown: 30 steps of 1/30 s amount to one second.
    if (mArgs.miPreSimulationSteps > 0 && gpAPIEmitter != nullptr)
        gpAPIEmitter->SimulateUpdate(kSelf, nullptr, static_cast<uint32_t>(mArgs.miPreSimulationSteps),
                                     FXEmitter::kPreSimulationStep);
    // Both bits are cleared first so none remains from earlier. The arguments are only tested for
    // being non-zero; the bits added are the two constants.
    GLAPIGameObj::RemoveGroupMask(kSelf, nullptr, kMaskEffect | kMaskVariant);
    const uint32_t mask = (mArgs.muiEffectMask != 0 ? kMaskEffect : 0) | (mArgs.muiVariantMask != 0 ? kMaskVariant : 0);
    if (mask != 0)
        GLAPIGameObj::AddGroupMask(kSelf, nullptr, mask);
    GLAPIGameObj::SetScaleWithEngine(kSelf, nullptr, mArgs.muiScaleWithEngine != 0);
    const ResourceHandle event = SoundEvent(mArgs.muiSound);
    // The sound starts without a distance check; UpdateSound stops it at its next check if the
    // listener is out of reach. An event without samples never enters STATE_SOUND from here.
    if (event != kNoResourceHandle && gpAPIAudio2 != nullptr && gpAPIAudio2->GetSamplesCountInEvent(event) > 0) {
        TriggerSound();
        SetNextState(STATE_SOUND, kSlotSound);
    }
    if (mpEvents != nullptr)
        mpEvents->Start();
    if (mpVisibility != nullptr)
        mpVisibility->Start();
    if (mpSpawn != nullptr)
        mpSpawn->Start();
    if (mpPhysics != nullptr)
        mpPhysics->Start();
    if (mpLight != nullptr)
        mpLight->Start();
    if (mpWorldOrientation != nullptr)
        mpWorldOrientation->Start();
}

void FXEmitter::DeactivateEmission()
{
    if (gpAPIEmitter != nullptr)
        gpAPIEmitter->AddFlags(kSelf, nullptr, kEmitterFlagStopped);
    if (mArgs.muiStopSound != FXEmitterArgs::kNoSound) {
        AudioUtil::TriggerAudioEvent(SoundEvent(mArgs.muiStopSound), mhSelf, kSoundKey, kNoGameObjHandle, kSoundFlags);
        // Leaving STATE_SOUND matters because UpdateSound takes an invalid handle as a reason to
        // trigger the loop again. Without a stop sound, both the state and the handle stay as they
        // are.
        SetNextState(kFirstSpecialState, kSlotSound);
        mhSound = kInvalidAudioHandle;
    }
    if (mpEvents != nullptr)
        mpEvents->Stop();
    if (mpVisibility != nullptr)
        mpVisibility->Stop();
    if (mpSpawn != nullptr)
        mpSpawn->Stop();
    if (mpPhysics != nullptr)
        mpPhysics->Stop();
    if (mpLight != nullptr)
        mpLight->Stop();
}

void FXEmitter::TriggerSound()
{
    mhSound =
        AudioUtil::TriggerAudioEvent(SoundEvent(mArgs.muiSound), mhSelf, kSoundKey, kNoGameObjHandle, kSoundFlags);
}

void FXEmitter::UpdateSound(float)
{
    UpdateLoopingSound(miSoundCountdown, mfSoundCutOffSq, SoundEvent(mArgs.muiSound), mhSelf, mhSound);
}

// Checks once every kSoundCheckSpread + 1 updates whether the listener is
// within the sound's reach.
void FXEmitter::UpdateLoopingSound(int32_t& countdown, float cutOffSq, ResourceHandle event, GameObjHandle self,
                                   AudioHandle& sound)
{
    // A countdown of 0 checks on this call, and one of 9 on the tenth. After a check it is set to
    // 10, so ten calls return early and the eleventh checks.
    if (--countdown >= 0)
        return;
    countdown = kSoundCheckSpread;
    BUVector3 emitter(0.0f, 0.0f, 0.0f);
    BUVector3 listener(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &emitter);
    GLAPIGameObj::GetPos(InGameListener::GetHandle(), nullptr, nullptr, nullptr, nullptr, &listener);
    const float distanceSq = (emitter - listener).LengthSq();
    if (distanceSq > cutOffSq) {
        if (sound != kInvalidAudioHandle && gpAPIAudio2 != nullptr)
            gpAPIAudio2->StopHandle(kStopWithFade, sound, kNoFade, kStopCurve);
        // Clearing the handle is what lets the branch below start the sound afresh when the
        // listener comes back; while a handle is held, no second loop is started.
        sound = kInvalidAudioHandle;
    } else if (sound == kInvalidAudioHandle) {
        sound = AudioUtil::TriggerAudioEvent(event, self, kSoundKey, kNoGameObjHandle, kSoundFlags);
    }
}
