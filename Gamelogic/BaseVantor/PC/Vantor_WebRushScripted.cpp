/*
 * Plays a scripted web-rush sequence on the hero and then hands him to the next module. Activate
 * fires the owner's start actions, sets up the camera, picks hero and camera animations by arrival
 * direction or at random, and starts them at the animation frame. HandleAnimEnd steps through the
 * chosen sequence; when it runs out, ChangeToNextModule either ends the sequence on the spot or
 * names a module that UpdateSwapModule switches to. Meanwhile UpdateLink keeps a smoothed bone
 * velocity, which the falling and ground exits reuse. mbFinished records that the cleanup has run,
 * so Deactivate does not repeat it.
 */
#include "Gamelogic/BaseVantor/PC/Vantor_WebRushScripted.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimType/Procedural/AnimTransBone.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorAerialFall.h"
#include "Gamelogic/BaseVantor/PC/VantorFall.h"
#include "Gamelogic/BaseVantor/PC/VantorGroundMove.h"
#include "Gamelogic/BaseVantor/PC/VantorPerch.h"
#include "Gamelogic/BaseVantor/PC/VantorVerticalPerch.h"
#include "Gamelogic/BaseVantor/PC/VantorWallIdle.h"
#include "Gamelogic/BaseVantor/PC/VantorWebShot.h"
#include "Gamelogic/BaseVantor/PC/Vantor_ButtonMash.h"
#include "Gamelogic/BaseVantor/PC/Vantor_StagedEvent.h"
#include "Gamelogic/Common/Camera/ApplyPlayAndMove_MsgData.h"
#include "Gamelogic/Common/Camera/CamPropertyData.h"
#include "Gamelogic/Common/Camera/CamPropertySet.h"
#include "Gamelogic/Common/Camera/CameraHolder.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/CameraWebRush.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Util/AnimUtil.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr float kfPi = 3.14159265358979f;
constexpr float kfHalfPi = kfPi * 0.5f;
constexpr float kfTwoPi = kfPi * 2.0f;
constexpr float kfRadiansPerDegree = kfPi / 180.0f;
// Beyond this |D.y| the hero comes from straight above or below.
constexpr float kfVerticalArrival = 0.99f;
// A flattened forward axis shorter than this gives no usable heading; SelectSequence then falls
// back to the up axis.
constexpr float kfMinForward = 0.01f;
// Compared with a squared length, so link offsets of up to 0.001 units are ignored.
constexpr float kfMinLinkOffsetSq = 1e-6f;
// Weight given to the sum of old and new velocity, which makes each update the plain average of
// the two.
constexpr float kfVelocitySmoothing = 0.5f;
// The bone the landing point is measured on, and the bone carried to the
// hero's current transform when the sequence starts.
constexpr uint32_t kLandBone = 0x0FEA0ACF;
constexpr uint32_t kTransBone = 0x5284488D;
constexpr uint32_t kTransBoneCount = 1;
constexpr uint32_t kRopeMode = 1;
constexpr uint8_t kPlainTransition = 0;
constexpr float kfNoBlend = 0.0f;
constexpr uint32_t kNextStepLastWord = 3;
constexpr float kfFullSpeed = 1.0f;
constexpr float kfFullWeight = 1.0f;
constexpr float kfNoStart = 0.0f;
// The fall's start after a scripted sequence.
constexpr float kfFallEntryBlend = 0.6f;
// Array elements: step {header, u32 hero anim, u32 camera anim}; sequence
// {header, steps array, f32 yaw min, pitch min, yaw max, pitch max};
// event actions {header, u32, actions}.
constexpr uint32_t kStepHero = 0x0C;
constexpr uint32_t kStepCamera = 0x10;
constexpr uint32_t kSequenceSteps = 0x0C;
constexpr uint32_t kSequenceYawMin = 0x10;
constexpr uint32_t kSequencePitchMin = 0x14;
constexpr uint32_t kSequenceYawMax = 0x18;
constexpr uint32_t kSequencePitchMax = 0x1C;
constexpr uint32_t kEventActionsList = 0x10;
// The event's parameter is the first word after the record header.
constexpr uint32_t kEventParam = BaseArgs::kHeaderSize;
constexpr uint32_t kNoEventParam = 0xFFFFFFFFu;
constexpr uint32_t kCueAddressTag = 0xD4E50003;
constexpr uint32_t kCueAddressSize = 16;
constexpr uint32_t kNoCueAddress = 0xFFFFFFFFu;
constexpr uint32_t kNoNameCrc = 0;

using W = WebRushScripted;

// Only the array's own header is bounds-checked here. The elements are looked up later against the
// same record, so callers must pass the record that encloses the array, not the entry that holds
// it.
template <class T>
const GLArgBlockArray<T>* ArrayAt(const BaseArgs& record, const void* at)
{
    if (!record.Contains(at, sizeof(GLArgBlockArray<T>)))
        return nullptr;
    return static_cast<const GLArgBlockArray<T>*>(at);
}

// Gives null when the array header falls outside the record, so callers test the result instead of
// checking the array first.
const BaseArgs* Element(const BaseArgs& record, const void* arrayAt, uint32_t index)
{
    const GLArgBlockArray<BaseArgs>* list = ArrayAt<BaseArgs>(record, arrayAt);
    return list != nullptr ? list->Get(record, index) : nullptr;
}

uint32_t CountAt(const BaseArgs& record, const void* arrayAt)
{
    const GLArgBlockArray<BaseArgs>* list = ArrayAt<BaseArgs>(record, arrayAt);
    return list != nullptr ? list->GetCount(record) : 0;
}

// Plain address arithmetic with no bounds check; ArrayAt and ReadHelper test the resulting address
// before anything is read through it.
const void* FieldOf(const BaseArgs& record, uint32_t offset)
{
    return reinterpret_cast<const uint8_t*>(&record) + offset;
}

ResourceHandle FindAnim(uint32_t crc)
{
    if (gpAPIResource == nullptr)
        return kNoResourceHandle;
    return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, crc);
}

// A position helper reached through a u16 self-relative offset; unset
// when its block does not lie inside the record.
bool ReadHelper(const BaseArgs& record, uint32_t offset, PositionHelper& out)
{
    // The offset counts from the field itself, not from the start of the record: a field at 0x40
    // holding 0x20 leads to a block at 0x60. Zero means that no helper is set.
    const uint16_t relative = record.ReadField<uint16_t>(offset, 0);
    const auto* block =
        reinterpret_cast<const BaseArgs*>(static_cast<const uint8_t*>(FieldOf(record, offset)) + relative);
    // The order matters: the block's header must be known to lie inside the record before muiSize
    // can be read from it, and only then can the whole block be checked.
    if (relative == 0 || !record.Contains(block, BaseArgs::kHeaderSize) || !record.Contains(block, block->muiSize))
        return false;
    out = PositionHelper(reinterpret_cast<const ParamDescBlocks::PositionHelperArgs*>(block));
    return true;
}

} // namespace

// The rush camera is looked up by name once at construction, and its handle serves all the later
// camera messages. Both states have just an update step, with no enter or exit work, so whatever a
// state needs must be prepared before SetNextState asks for it.
Vantor_WebRushScripted::Vantor_WebRushScripted()
    : WebRushModule<WebRushScripted>(STATE_COUNT, 1),
      mhRushCamera(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kRushCameraName)), mvArrivalPos(0.0f, 0.0f, 0.0f),
      mvLastBonePos(0.0f, 0.0f, 0.0f), mvVelocity(0.0f, 0.0f, 0.0f)
{
    SetStateFn(STATE_LINK, static_cast<StepFn>(&Vantor_WebRushScripted::UpdateLink), nullptr, nullptr, nullptr, nullptr,
               nullptr, kNoState);
    SetStateFn(STATE_SWAPMODULE, static_cast<StepFn>(&Vantor_WebRushScripted::UpdateSwapModule), nullptr, nullptr,
               nullptr, nullptr, nullptr, kNoState);
}

// --- Switching --------------------------------------------------------------------------------

void Vantor_WebRushScripted::Activate(LogicModuleEnabled_MsgData& data)
{
    WebRushModule<WebRushScripted>::Activate(data);
    // An earlier exit may have left this set, and while it is set HandleMessageWhenActive ignores
    // link requests.
    mbChanging = false;
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        hero->GetWebShot().ForceStopRecharge();
    if (mpOwner == nullptr)
        return;
    mpOwner->FireActions(W::kArgOnStartActions);
    if (mpOwner->ReadFlag(W::kArgNotifyObjects))
        NotifyObjects(kMsgObjectsStart);
    if (mpOwner->ReadFlag(W::kArgUseCamera) && gpAPILogic != nullptr) {
        // Starts at zero so that a camera which does not answer the question counts as a refusal
        // and is not registered.
        uint8_t allowed = 0;
        gpAPILogic->SendMessage(mhRushCamera, nullptr, CameraMsg::kMayRegister, &allowed);
        if (allowed != 0) {
            const RegisterCamData request{kCameraPriority, kCameraLayer, mhRushCamera, kCameraTransition};
            gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kRegister, &request,
                                    sizeof(request), ENGINE_STATE_FLUSH_PHASE_0);
        }
    }
    if (gpAPILogic != nullptr) {
        gpAPILogic->PostMessage(mhRushCamera, nullptr, CameraWebRush::kMsgStepAnimated, nullptr, 0,
                                ENGINE_STATE_FLUSH_PHASE_0);
        if (mpOwner->ReadFlag(W::kArgCameraCue))
            gpAPILogic->PostMessage(mhRushCamera, nullptr, CameraWebRush::kMsgSnap, nullptr, 0,
                                    ENGINE_STATE_FLUSH_PHASE_0);
    }
    // Clears the speed left from the last use, since UpdateLink averages into this value and an
    // old one would leak into the exit velocity. The hero is stopped as well.
    mvVelocity = BXVector3(0.0f, 0.0f, 0.0f);
    SetHeroVelocity(mvVelocity);
    // Also chooses the sequence, so it has to run before the test for an empty mhMainAnim at the
    // end of this method.
    PlayMainAnim();
    PlaySubAnim();
    // From here on Deactivate owes a cleanup, unless ChangeToNextModule does it first.
    mbFinished = false;
    if (mpOwner->ReadFlag(W::kArgKeepWebRush))
        KeepWebRushOpen();
    else
        ContextualGhostManager::DisplayContextualGhosts(CONTEXTUALLAYER_SCRIPTED, false);
    NotifyListener(kListenerActivated);
    // Sampled here so that the first UpdateLink measures movement from the current bone position;
    // a position left from an earlier sequence would show up as a huge speed.
    mvLastBonePos = GetTrackedBonePos();
    // Requested before the check below, because ChangeToNextModule requests a state of its own
    // that has to come after this one.
    SetNextState(STATE_LINK, 0);
    // Nothing to play: the hero leaves at once into the named module.
    if (mhMainAnim == kNoResourceHandle)
        ChangeToNextModule();
}

// The hero may rush again during the sequence, to any target.
void Vantor_WebRushScripted::KeepWebRushOpen()
{
    ContextualGhostManager::DisplayContextualGhosts(CONTEXTUALLAYER_SCRIPTED, true);
    // InternalDeactivate sends the same message with both flags zero to close this again.
    uint8_t flags[2] = {1, 0};
    SendToHero(VantorWebRushSelector::kMsgSetRushFlags, flags);
    uint8_t camera = 1;
    SendToHero(VantorWebRushSelector::kMsgSelectionCamera, &camera);
    WebRushGhostManager::smuiMinGhostPriority = kNoMinPriority;
    WebRushGhostManager::smuiMinTapGhostPriority = kNoMinPriority;
    if (Vantor* hero = GetVantor())
        hero->GetWebRushSelector().AllowWebRush(0.0f);
}

void Vantor_WebRushScripted::Deactivate(LogicModuleDisabled_MsgData& data)
{
    // When the sequence ended without a next module, ChangeToNextModule has already cleaned up;
    // running it again would fire the end actions twice.
    if (!mbFinished)
        InternalDeactivate();
    NotifyListener(kListenerDeactivated);
    WebRushModule<WebRushScripted>::Deactivate(data);
    if (Vantor* hero = GetVantor())
        UnregisterOwner(hero->GetHandle());
}

// Takes back what Activate set up: the camera's field-of-view property and registration, the
// hero's rush flags and the hidden ghosts. It is reached from ChangeToNextModule when there is no
// module to go to, and otherwise from Deactivate.
void Vantor_WebRushScripted::InternalDeactivate()
{
    if (gpAPILogic != nullptr) {
        CamPropertySet property{CAMPROPERTY_FOV, kCameraPriority, PlayerData::smPlayerInfo.mahCameras[0]};
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kPropertyClear,
                                &property);
        // Tests the same owner flag as Activate, so a sequence that never asked for the camera
        // does not send an unregister request.
        if (mpOwner != nullptr && mpOwner->ReadFlag(W::kArgUseCamera)) {
            const RegisterCamData request{kCameraUnregisterPriority, kCameraUnregisterLayer, mhRushCamera,
                                          kCameraTransition};
            gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kUnregister, &request,
                                    sizeof(request), ENGINE_STATE_FLUSH_PHASE_0);
        }
    }
    // Sent whether or not KeepWebRushOpen ran, so the flags end up cleared in either case.
    uint8_t flags[2] = {0, 0};
    SendToHero(VantorWebRushSelector::kMsgSetRushFlags, flags);
    // The end actions and the objects' end message are held back unless the spawn status is
    // respawned; the rest of the cleanup happens regardless.
    if (mpOwner != nullptr && GameManager::smuiSpawnStatus == GameManager::SPAWNSTATUS_RESPAWNED) {
        mpOwner->FireActions(W::kArgOnEndActions);
        if (mpOwner->ReadFlag(W::kArgNotifyObjects))
            NotifyObjects(kMsgObjectsEnd);
    }
    ContextualGhostManager::DisplayContextualGhosts(CONTEXTUALLAYER_SCRIPTED, true);
    mbFinished = true;
}

// --- Messages and events ----------------------------------------------------------------------

uint32_t Vantor_WebRushScripted::HandleMessage(uint32_t id, void* data)
{
    // The listener hears that the ghost is gone before the base class starts to process the
    // switch-off.
    if (id == LogicModuleDisabled_MsgData::kMsgId)
        NotifyListener(kListenerGhostUnloaded);
    return WebRushModule<WebRushScripted>::HandleMessage(id, data);
}

uint32_t Vantor_WebRushScripted::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case kMsgForceLink:
        // UpdateLink posts this message for a later flush phase, so one may still arrive after the
        // exit has begun. Obeying it then would pull the hero back to the animation frame after
        // PauseAndMoveAnim had placed him.
        if (!mbChanging)
            ForceLink();
        return 1;
    case kMsgSyncObjAnim:
        SyncObjAnim();
        return 1;
    // Answered with 1 and nothing else: regeneration is allowed during the sequence.
    case kMsgMayRegenerate:
        return 1;
    default:
        return WebRushModule<WebRushScripted>::HandleMessageWhenActive(id, data);
    }
}

uint32_t Vantor_WebRushScripted::HandleAnimEvent(AnimEvent_MsgData* event)
{
    if (event == nullptr)
        return 0;
    switch (event->muiId) {
    case kEventActions: {
        const BaseArgs* params = event->mpValue != nullptr ? event->mpValue->GetData() : nullptr;
        const BaseArgs* args = mpOwner != nullptr ? mpOwner->GetArgs() : nullptr;
        // The event's parameter is an index into the owner's list of event actions; an event
        // without one gets an index of all ones.
        const uint32_t k = params != nullptr ? params->ReadField<uint32_t>(kEventParam, kNoEventParam) : kNoEventParam;
        if (args != nullptr) {
            // FireActions wants an offset from the start of the record, so the entry's pointer is
            // turned back into one. An entry found 0x120 bytes into the record has its action list
            // at 0x120 + 0x10 = 0x130.
            if (const BaseArgs* entry = Element(*args, FieldOf(*args, W::kArgEventActions), k))
                mpOwner->FireActions(*args, static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(entry) -
                                                                  reinterpret_cast<const uint8_t*>(args)) +
                                                kEventActionsList);
        }
        // The event is passed on even when its actions were fired, unlike the ghost events below,
        // which stop here.
        return VantorModule::HandleAnimEvent(event);
    }
    case kEventRegisterGhost:
        NotifyListener(kListenerGhostRegistered);
        RegisterGhost(event);
        return 1;
    case kEventUnloadGhost:
        NotifyListener(kListenerGhostUnloaded);
        UnloadRegisteredGhost();
        return 1;
    default:
        return VantorModule::HandleAnimEvent(event);
    }
}

uint32_t Vantor_WebRushScripted::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    // Only the end of the step now playing counts. PlayNextMainAnim replaces mhMainAnim, so a late
    // end from a different, earlier cue does not advance the sequence a second time.
    if (data == nullptr || !data->Ended(mhMainAnim))
        return 0;
    // Tries the next step first and leaves only when the sequence has none left.
    if (!PlayNextMainAnim())
        ChangeToNextModule();
    return 1;
}

// A button mash or a staged event takes both ropes over; otherwise they die.
void Vantor_WebRushScripted::DestroyAllWepRopes(LogicModuleDisabled_MsgData* data)
{
    BaseObject* next = data != nullptr ? data->mpNextModule : nullptr;
    // The hero's main slot runs only hero modules.
    const uint32_t type = next != nullptr ? static_cast<VantorBaseModule*>(next)->GetModuleType() : 0;
    if (type == Vantor::VNMODULE_BUTTONMASH || type == Vantor::VNMODULE_STAGEDEVENT) {
        if (type == Vantor::VNMODULE_BUTTONMASH)
            static_cast<Vantor_ButtonMash*>(next)->GiveWebRopesOwnership(mahWebRopes, kRopeCount);
        else
            static_cast<Vantor_StagedEvent*>(next)->GiveWebRopesOwnership(mahWebRopes, kRopeCount);
        // The next module owns the ropes now. Keeping the handles here would let a later call kill
        // ropes that are still in use there.
        for (GameObjHandle& rope : mahWebRopes)
            rope = kNoGameObjHandle;
        return;
    }
    for (GameObjHandle& rope : mahWebRopes) {
        // Slots without a rope are skipped, and killed ones are emptied below, so calling this
        // again does nothing more.
        if (rope == kNoGameObjHandle)
            continue;
        WebRope::KillRope(rope, kRopeMode);
        rope = kNoGameObjHandle;
    }
}

void Vantor_WebRushScripted::NotifyListener(uint32_t id)
{
    const GameObjHandle listener = WebRushScripted::GetListener();
    if (listener == kNoGameObjHandle || gpAPILogic == nullptr)
        return;
    // The payload has two levels: the listener receives the address of this local pointer, which
    // in turn points at mhOwner. The local lives only until this method returns, so the message
    // has to be sent directly and not posted.
    GameObjHandle* owner = &mhOwner;
    gpAPILogic->SendMessage(listener, nullptr, id, &owner);
}

void Vantor_WebRushScripted::NotifyObjects(uint32_t id)
{
    if (mpOwner == nullptr || gpAPILogic == nullptr)
        return;
    for (uint32_t i = 0; i < mpOwner->GetObjectAnimCount(); ++i)
        gpAPILogic->SendMessage(ResolveObject(mpOwner->GetObjectAnim(i).mhObject), nullptr, id, nullptr);
}

// One reserved handle value in the owner's list stands for the hero's current parent object, which
// is known only at run time. Handles from that list go through here before use.
GameObjHandle Vantor_WebRushScripted::ResolveObject(GameObjHandle object) const
{
    return object == WebRushScripted::kHeroParentObject ? GLAPIGameObj::GetParent(kSelf, nullptr) : object;
}

// --- Sequence choice --------------------------------------------------------------------------

uint32_t Vantor_WebRushScripted::CountRandomAnims() const
{
    const BaseArgs* args = mpOwner != nullptr ? mpOwner->GetArgs() : nullptr;
    // Zero also stands for a missing owner or record, which lets SelectSequence treat that case
    // like an empty list.
    return args != nullptr ? CountAt(*args, FieldOf(*args, W::kArgRandomAnims)) : 0;
}

uint32_t Vantor_WebRushScripted::CountSequences() const
{
    const BaseArgs* args = mpOwner != nullptr ? mpOwner->GetArgs() : nullptr;
    return args != nullptr ? CountAt(*args, FieldOf(*args, W::kArgDirSequences)) : 0;
}

uint32_t Vantor_WebRushScripted::CountSteps(uint32_t sequence) const
{
    const BaseArgs* args = mpOwner != nullptr ? mpOwner->GetArgs() : nullptr;
    const BaseArgs* entry = args != nullptr ? Element(*args, FieldOf(*args, W::kArgDirSequences), sequence) : nullptr;
    // The steps array is found from the sequence entry but checked against the whole record,
    // because the array is nested inside that record.
    return entry != nullptr ? CountAt(*args, FieldOf(*entry, kSequenceSteps)) : 0;
}

Vantor_WebRushScripted::Step Vantor_WebRushScripted::ReadRandomAnim(uint32_t index) const
{
    // Returned in its default form when the owner, the record or the entry is missing.
    Step step;
    const BaseArgs* args = mpOwner != nullptr ? mpOwner->GetArgs() : nullptr;
    const BaseArgs* entry = args != nullptr ? Element(*args, FieldOf(*args, W::kArgRandomAnims), index) : nullptr;
    if (entry != nullptr) {
        step.mhHero = FindAnim(entry->ReadField<uint32_t>(kStepHero, kNoNameCrc));
        step.mhCamera = FindAnim(entry->ReadField<uint32_t>(kStepCamera, kNoNameCrc));
    }
    return step;
}

Vantor_WebRushScripted::Step Vantor_WebRushScripted::ReadStep(uint32_t sequence, uint32_t index) const
{
    Step step;
    const BaseArgs* args = mpOwner != nullptr ? mpOwner->GetArgs() : nullptr;
    const BaseArgs* entry = args != nullptr ? Element(*args, FieldOf(*args, W::kArgDirSequences), sequence) : nullptr;
    // Two lookups in a row: the sequence first, then the step inside it. Both use the outer record
    // for their bounds.
    const BaseArgs* row = entry != nullptr ? Element(*args, FieldOf(*entry, kSequenceSteps), index) : nullptr;
    if (row != nullptr) {
        step.mhHero = FindAnim(row->ReadField<uint32_t>(kStepHero, kNoNameCrc));
        step.mhCamera = FindAnim(row->ReadField<uint32_t>(kStepCamera, kNoNameCrc));
    }
    return step;
}

Vantor_WebRushScripted::Sector Vantor_WebRushScripted::ReadSector(uint32_t sequence) const
{
    // A sequence that cannot be read keeps this all-zero sector, which IsSectorUsed rejects, so it
    // never wins the draw by direction.
    Sector sector{0.0f, 0.0f, 0.0f, 0.0f};
    const BaseArgs* args = mpOwner != nullptr ? mpOwner->GetArgs() : nullptr;
    const BaseArgs* entry = args != nullptr ? Element(*args, FieldOf(*args, W::kArgDirSequences), sequence) : nullptr;
    if (entry != nullptr) {
        sector.mfYawMin = entry->ReadField<float>(kSequenceYawMin, 0.0f);
        sector.mfPitchMin = entry->ReadField<float>(kSequencePitchMin, 0.0f);
        sector.mfYawMax = entry->ReadField<float>(kSequenceYawMax, 0.0f);
        sector.mfPitchMax = entry->ReadField<float>(kSequencePitchMax, 0.0f);
    }
    return sector;
}

void Vantor_WebRushScripted::UseStep(const Step& step)
{
    // Hero and camera animations change together, so the camera never keeps the animation of an
    // earlier step. HandleAnimEnd compares against mhMainAnim to know which step ended.
    mhMainAnim = step.mhHero;
    mhCameraAnim = step.mhCamera;
}

bool Vantor_WebRushScripted::IsSectorUsed(const Sector& sector)
{
    // A sector with no extent in either direction counts as not filled in, whatever its values:
    // yaw 45 to 45 with pitch 10 to 10 is unused, while yaw 0 to 0 with pitch -30 to 30 is used.
    return sector.mfYawMin != sector.mfYawMax || sector.mfPitchMin != sector.mfPitchMax;
}

bool Vantor_WebRushScripted::IsInSector(const Sector& sector, float yaw, float pitch, bool pitchOnly)
{
    // The limits are stored in degrees and may come in either order, so they are converted and
    // sorted first.
    const float a = std::min(sector.mfYawMin, sector.mfYawMax) * kfRadiansPerDegree;
    const float b = std::max(sector.mfYawMin, sector.mfYawMax) * kfRadiansPerDegree;
    // The arrival pitch comes from an arcsine and stays within a quarter turn, so limits beyond
    // that are cut to the same range.
    const float pitchA = std::clamp(sector.mfPitchMin * kfRadiansPerDegree, -kfHalfPi, kfHalfPi);
    const float pitchB = std::clamp(sector.mfPitchMax * kfRadiansPerDegree, -kfHalfPi, kfHalfPi);
    const float c = std::min(pitchA, pitchB);
    const float d = std::max(pitchA, pitchB);
    const bool pitchIn = c <= pitch && pitch <= d;
    // For an arrival from straight above or below, yaw means nothing and only the pitch decides.
    if (pitchOnly)
        return pitchIn;
    // Sectors may cross the half-turn seam, while the arrival yaw has a sign. For a sector from
    // -210 to -150 degrees, a yaw of 170 becomes -190 and is inside.
    if (a < -kfPi && yaw > 0.0f)
        yaw -= kfTwoPi;
    // The same for the other side: with a sector from 150 to 210 degrees, a yaw of -170 becomes
    // 190 and is inside.
    if (b > kfPi && yaw < 0.0f)
        yaw += kfTwoPi;
    return pitchIn && a <= yaw && yaw <= b;
}

bool Vantor_WebRushScripted::AcceptsArrival(const Sector& sector, float yaw, float pitch, bool pitchOnly)
{
    // Shared by the counting pass and the picking pass in SelectSequence. Both must apply the same
    // test, or the drawn number could point past the last match.
    return IsSectorUsed(sector) && IsInSector(sector, yaw, pitch, pitchOnly);
}

void Vantor_WebRushScripted::SelectSequence(const BXVector3& heroPos)
{
    const uint32_t sequences = CountSequences();
    const uint32_t randoms = CountRandomAnims();
    // Leaves the current animations as they are. A missing owner also ends here, since both counts
    // are then zero, which is why mpOwner is used below without a check.
    if (sequences == 0 && randoms == 0)
        return;
    BXVector3 p;
    BXMatrix3 ori;
    PositionHelper dirHelper;
    // The direction may be judged from a separate helper frame. If the flag is off or the helper
    // cannot be read, the frame the animation plays in is used.
    if (mpOwner->ReadFlag(W::kArgUseDirHelper) && ReadHelper(*mpOwner->GetArgs(), W::kArgDirHelper, dirHelper)) {
        p = dirHelper.GetPos();
        dirHelper.GetOri(ori);
    } else {
        GetAnimPos(p, ori);
    }
    BXVector3 forward = ori.GetAt();
    forward.y = 0.0f;
    forward.TryNormalize();
    // When the frame's at axis is nearly vertical, flattening leaves almost nothing of it, so the
    // flattened up axis supplies the heading.
    if (forward.SquaredLength() < kfMinForward * kfMinForward) {
        forward = ori.GetUp();
        forward.y = 0.0f;
        forward.TryNormalize();
    }
    if (sequences == 0) {
        // Marks the choice as a single animation: PlayNextMainAnim refuses to go on from it, so
        // the sequence ends with this one cue. muiStep then holds the drawn list index and not a
        // step number.
        miSequence = kRandomSequence;
        // The list cannot be empty here, because the case of both counts being zero has already
        // returned.
        muiStep = MathUtil::smRandGen.Rand() % randoms;
        UseStep(ReadRandomAnim(muiStep));
        return;
    }
    BXVector3 toHero = heroPos - p;
    toHero.Normalize();
    // The sign is flipped, so a hero above the frame has a negative pitch: a unit direction with y
    // = 0.5 gives -30 degrees. The clamp keeps rounding errors out of the arcsine's undefined
    // range.
    const float pitch = -std::asin(std::clamp(toHero.y, -1.0f, 1.0f));
    // A limit of 0.99 is reached at about 82 degrees up or down. Beyond it the yaw is set to zero
    // and sectors are matched by pitch alone.
    const bool vertical = std::fabs(toHero.y) > kfVerticalArrival;
    const float yaw = std::fabs(toHero.y) < kfVerticalArrival
                          ? -MathUtil::Get2DVectorAngle(forward, toHero, BXVector3(0.0f, 1.0f, 0.0f))
                          : 0.0f;
    // A uniform draw among the sectors that take the direction.
    uint32_t count = 0;
    for (uint32_t i = 0; i < sequences; ++i)
        count += AcceptsArrival(ReadSector(i), yaw, pitch, vertical) ? 1 : 0;
    // Sequence 0 is the fallback when no sector accepts the direction.
    miSequence = 0;
    if (count > 0) {
        uint32_t pick = MathUtil::smRandGen.Rand() % count;
        for (uint32_t i = 0; i < sequences; ++i) {
            if (!AcceptsArrival(ReadSector(i), yaw, pitch, vertical))
                continue;
            // Counts down over the matching sectors only. With three matches and a draw of 1, the
            // first match lowers the number to 0 and the second is taken.
            if (pick-- == 0) {
                miSequence = static_cast<int32_t>(i);
                break;
            }
        }
    }
    muiStep = 0;
    UseStep(ReadStep(static_cast<uint32_t>(miSequence), 0));
}

// --- Frame, placement and animation -----------------------------------------------------------

void Vantor_WebRushScripted::GetAnimPos(BXVector3& pos, BXMatrix3& ori)
{
    // The frame the sequence plays in: the owner's helper when it is enabled and readable,
    // otherwise the owner's own transform. Placement, linking and sequence choice all come through
    // here, so they agree on one frame.
    if (mpOwner != nullptr && mpOwner->ReadFlag(W::kArgUseAnimPosHelper) &&
        ReadHelper(*mpOwner->GetArgs(), W::kArgAnimPosHelper, mAnimFrame)) {
        pos = mAnimFrame.GetPos();
        mAnimFrame.GetOri(ori);
        return;
    }
    BUVector3 right(1.0f, 0.0f, 0.0f);
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 own(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(mhOwner, nullptr, &right, &up, &at, &own);
    pos = own;
    ori = AxesOf(right, up, at);
}

BXVector3 Vantor_WebRushScripted::GetMovePos()
{
    if (mpOwner != nullptr && mpOwner->ReadFlag(W::kArgNoMovePos)) {
        // Infinity in all three components tells the caller that this sequence has no position to
        // move to.
        const float inf = HUGE_VALF;
        return BXVector3(inf, inf, inf);
    }
    // Has to come first, because the offset below is read from the animation chosen here.
    SelectSequence(mvArrivalPos);
    BXVector3 offset(0.0f, 0.0f, 0.0f);
    if (mhMainAnim != kNoResourceHandle)
        AnimUtil::AnimGetBoneFirstFramePosition(kSelf, nullptr, kLandBone, mhMainAnim, nullptr, nullptr, nullptr,
                                                &offset);
    BXVector3 pos;
    BXMatrix3 ori;
    GetAnimPos(pos, ori);
    // Replaces only the axes; the position still comes from the animation frame.
    if (mpOwner != nullptr && mpOwner->ReadFlag(W::kArgUseHeroFrame)) {
        const BXMatrix4 hero = PlayerData::GetHeroPos();
        ori.SetRow(0, hero.GetRow(0));
        ori.SetRow(1, hero.GetRow(1));
        ori.SetRow(2, hero.GetRow(2));
    }
    // The landing bone's first-frame position, turned by the axes and added to the frame. With
    // plain world axes, a frame at (10, 0, 5) and an offset of (0, 1, 2) give (10, 1, 7).
    return pos + offset * ori;
}

void Vantor_WebRushScripted::PlayMainAnim()
{
    // Runs before the early return, since Activate reads mhMainAnim afterwards to learn whether
    // there is anything to play.
    SelectSequence(mvArrivalPos);
    Vantor* hero = GetVantor();
    if (mhMainAnim == kNoResourceHandle || hero == nullptr || mpOwner == nullptr)
        return;
    BXVector3 pos;
    BXMatrix3 ori;
    GetAnimPos(pos, ori);
    // Carries the bone's present world transform into the play call, so the blend starts from
    // where the hero is and not from the animation's own first frame.
    AnimTransBone trans{};
    trans.muiBone = kTransBone;
    BUVector3 right(1.0f, 0.0f, 0.0f);
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 bonePos(0.0f, 0.0f, 0.0f);
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, kTransBone),
                                    &right, &up, &at, &bonePos);
    trans.mOrientation = AxesOf(right, up, at);
    trans.mPosition = bonePos;
    AnimCuePlayParams play;
    play.muiCue = mhMainAnim;
    play.muiFlags = kHeroPlayFlags;
    play.mucTransition = kMainTransition;
    play.mfTransitionTime = mpOwner->ReadFloat(W::kArgBlendTime);
    // The cameras get the same frame as the hero, so both move with one placement.
    ApplyPlayAndMoveToCameras(hero->GetAnimTree(), kHeroCue, pos, ori);
    hero->GetAnimTree().PlayAndMove(kHeroCue, play, pos, ori, true, &trans, kTransBoneCount);
    // Uses the hero's transition and blend time to keep the camera in step with him. Without a
    // camera animation nothing is sent.
    if (mhCameraAnim != kNoResourceHandle)
        SendCameraAnim(kMainTransition, play.mfTransitionTime);
}

void Vantor_WebRushScripted::SendCameraAnim(uint8_t transition, float blend)
{
    if (gpAPILogic == nullptr)
        return;
    CameraHolder::CameraAnimRequest request{};
    request.mPlay = AnimCuePlayParams();
    request.mPlay.muiCue = mhCameraAnim;
    request.mPlay.mucTransition = transition;
    request.mPlay.mfTransitionTime = blend;
    request.mGet.mHeader = {kCueAddressTag, kCueAddressSize};
    // Both address words are set to the no-address value; the cue to play is named in mPlay.
    request.mGet.muiTree = kNoCueAddress;
    request.mGet.muiNameCRC = kNoCueAddress;
    request.mhRequester = PlayerData::smPlayerInfo.mhHero;
    gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, CameraHolder::kMsgPlayCameraAnim,
                            &request);
}

bool Vantor_WebRushScripted::PlayNextMainAnim()
{
    // With three steps, the ends of steps 0 and 1 start steps 1 and 2; at step 2 the test is 3 >=
    // 3 and the sequence is over.
    if (miSequence == kRandomSequence || muiStep + 1 >= CountSteps(static_cast<uint32_t>(miSequence)))
        return false;
    ++muiStep;
    UseStep(ReadStep(static_cast<uint32_t>(miSequence), muiStep));
    // Later steps simply play on without a new placement or blend, so each one has to start in the
    // pose and frame in which the one before it ended.
    if (Vantor* hero = GetVantor())
        hero->GetAnimTree().Play(kHeroCue, mhMainAnim, kHeroPlayFlags, kPlainTransition, kfNoBlend, kfNoStart,
                                 kfFullSpeed, kfFullWeight, kNextStepLastWord);
    if (mhCameraAnim != kNoResourceHandle)
        SendCameraAnim(kPlainTransition, kfNoBlend);
    return true;
}

void Vantor_WebRushScripted::PlaySubAnim()
{
    if (mpOwner == nullptr || gpAPIAnimation == nullptr)
        return;
    for (uint32_t i = 0; i < mpOwner->GetObjectAnimCount(); ++i) {
        const WebRushObjectAndAnim& entry = mpOwner->GetObjectAnim(i);
        // An entry needs both an object and an animation to be played; incomplete ones are passed
        // over.
        if (entry.mhObject == kNoGameObjHandle || entry.mhAnim == kNoResourceHandle)
            continue;
        const GameObjHandle object = ResolveObject(entry.mhObject);
        AnimCueGetParams cue;
        // Entries without a cue name use the default one. SyncObjAnim makes the same choice, and
        // the two must match or it would set the time on another cue.
        cue.muiNameCRC = entry.muiCue == kNoResourceHandle ? kDefaultObjectCue : entry.muiCue;
        AnimCuePlayParams play;
        play.muiCue = entry.mhAnim;
        // The play flags are given only to objects whose group mask contains the chosen bit; the
        // rest play with none.
        play.muiFlags =
            (GLAPIGameObj::GetGroupMask(object, nullptr) & kObjectFlagsGroupBit) != 0 ? kObjectPlayFlags : 0;
        gpAPIAnimation->AnimCuePlay(object, nullptr, cue, &play);
    }
}

void Vantor_WebRushScripted::SyncObjAnim()
{
    Vantor* hero = GetVantor();
    if (mpOwner == nullptr || hero == nullptr || gpAPIAnimation == nullptr)
        return;
    // The hero's cue is the clock: each listed object's animation is set to his current time,
    // which removes any drift between them.
    const float time = hero->GetAnimTree().GetTime(kHeroCue);
    for (uint32_t i = 0; i < mpOwner->GetObjectAnimCount(); ++i) {
        const WebRushObjectAndAnim& entry = mpOwner->GetObjectAnim(i);
        if (entry.mhObject == kNoGameObjHandle)
            continue;
        AnimCueGetParams cue;
        cue.muiNameCRC = entry.muiCue == kNoResourceHandle ? kDefaultObjectCue : entry.muiCue;
        gpAPIAnimation->AnimCueSetTime(ResolveObject(entry.mhObject), nullptr, cue, time);
    }
}

BXVector3 Vantor_WebRushScripted::GetTrackedBonePos() const
{
    Vantor* hero = GetVantor();
    // The world origin is the result when there is no hero or no object interface.
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    if (hero != nullptr && gpAPI3dObj != nullptr)
        gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, hero->GetBone(kTrackedBone), nullptr, nullptr, nullptr, &pos);
    return pos;
}

void Vantor_WebRushScripted::UpdateLink(float dt)
{
    // Linking is posted for a later flush phase instead of being done here, and
    // HandleMessageWhenActive then calls ForceLink unless the hero is already leaving.
    if (mpOwner != nullptr && mpOwner->ReadFlag(W::kArgLinkEachFrame) && gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgForceLink, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_2);
    const BXVector3 pos = GetTrackedBonePos();
    const BXVector3 v = dt != 0.0f ? (pos - mvLastBonePos) * (1.0f / dt) : BXVector3(FLT_MAX, FLT_MAX, FLT_MAX);
    // Half the old value and half the new one, which evens out single-frame jumps. From rest, a
    // steady bone speed of 8 reads as 4, then 6, then 7. The exits hand this value to the hero.
    mvVelocity = (mvVelocity + v) * kfVelocitySmoothing;
    mvLastBonePos = pos;
}

void Vantor_WebRushScripted::ForceLink()
{
    BXVector3 pos;
    BXMatrix3 ori;
    GetAnimPos(pos, ori);
    if (mpOwner != nullptr) {
        // Three floats in a row, given in the axes of the animation frame, so the offset turns
        // with it.
        const BXVector3 offset(mpOwner->ReadFloat(W::kArgLinkOffset),
                               mpOwner->ReadFloat(W::kArgLinkOffset + sizeof(float)),
                               mpOwner->ReadFloat(W::kArgLinkOffset + 2 * sizeof(float)));
        if (offset.SquaredLength() > kfMinLinkOffsetSq)
            pos = pos + offset * ori;
    }
    const BUVector3 up = ori.GetUp();
    const BUVector3 at = ori.GetAt();
    const BUVector3 where = pos;
    // Places the hero directly, without a blend, so he sits exactly on the frame when a moving
    // owner carries it along.
    GLAPIGameObj::SetPos(kSelf, nullptr, &up, &at, &where);
}

// --- Leaving ----------------------------------------------------------------------------------

void Vantor_WebRushScripted::ChangeToNextModule()
{
    // Set before anything else, so link messages still waiting cannot move the hero while he is
    // being handed over.
    mbChanging = true;
    if (mpOwner != nullptr)
        mpOwner->FireActions(W::kArgOnSequenceEndActions);
    Vantor* hero = GetVantor();
    const uint32_t next = mpOwner != nullptr ? mpOwner->ReadWord(W::kArgNextModule) : NEXTMODULE_NONE;
    // With no hero or no usable module code there is nobody to hand over to, so the cleanup runs
    // at once and this module goes to its special state instead of the swap.
    if (hero == nullptr || next == NEXTMODULE_NONE || next >= NEXTMODULE_COUNT) {
        if (next == NEXTMODULE_NONE)
            mbChanging = false;
        mpNextModule = nullptr;
        InternalDeactivate();
        SetNextState(kFirstSpecialState, 0);
        return;
    }
    switch (next) {
    case NEXTMODULE_WALLIDLE:
        mpNextModule = &hero->GetWallIdle();
        break;
    case NEXTMODULE_PERCH:
        mpNextModule = &hero->GetPerch();
        break;
    case NEXTMODULE_VERTICALPERCH:
        mpNextModule = &hero->GetVerticalPerch();
        break;
    case NEXTMODULE_FALL:
        // Only the pose is held here. Gravity and speed for this fall are set in UpdateSwapModule,
        // just before the switch, whereas the two exits below set them now through HandOverMoving.
        PauseAndMoveAnim();
        mpNextModule = &hero->GetFall();
        break;
    case NEXTMODULE_AERIALFALL: {
        // The entry settings are written before the swap, because UpdateSwapModule has no step of
        // its own for this module.
        VantorAerialFall::EntryParams& entry = hero->GetAerialFall().GetEntryParams();
        entry.mbEaseIntoPose = 1;
        entry.mbNoIntro = 0;
        HandOverMoving(&hero->GetAerialFall());
        break;
    }
    // Only the ground-move code can reach this, since the check above has turned away zero and
    // out-of-range codes.
    default:
        HandOverMoving(&hero->GetGroundMove());
        break;
    }
    // The switch itself waits for the state's update. mbFinished is still false on this path, so
    // the cleanup is left to Deactivate.
    SetNextState(STATE_SWAPMODULE, 0);
}

// Leaves with the pose held, under gravity, at the tracked bone's speed.
void Vantor_WebRushScripted::HandOverMoving(BaseObject* module)
{
    PauseAndMoveAnim();
    PhysicUtil::SetGravity(0.0f, kfGravity, 0.0f);
    SetHeroVelocity(mvVelocity);
    mpNextModule = module;
}

void Vantor_WebRushScripted::PauseAndMoveAnim()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || gpAPI3dObj == nullptr)
        return;
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, hero->GetBone(kTrackedBone), nullptr, nullptr, &at, &pos);
    BXMatrix3 ori;
    // Keeps the hero upright: only the heading is taken from the bone's at axis, and any tilt from
    // the animation is dropped.
    ori.FromUpAndWantedAt(BXVector3(0.0f, 1.0f, 0.0f), at);
    BXVector3 lowered = pos;
    // The pose is placed below the tracked bone by a fixed drop along world y, whatever the bone's
    // own orientation.
    lowered.y -= kfExitDrop;
    hero->GetAnimTree().PauseAndMove(kHeroCue, lowered, ori, true, nullptr, 0);
}

void Vantor_WebRushScripted::UpdateSwapModule(float)
{
    Vantor* hero = GetVantor();
    // A missing hero or module leaves the state waiting, with nothing switched.
    if (hero == nullptr || mpNextModule == nullptr)
        return;
    if (mpNextModule == &hero->GetWallIdle()) {
        // Wall idle is entered through its own call, so this returns before the common switch at
        // the end.
        hero->GetWallIdle().ForceWallIdle(nullptr, false);
        return;
    }
    if (mpNextModule == &hero->GetPerch()) {
        // The perch is forced at the hero's current position and axes, with no object to hold on
        // to.
        const BXMatrix4 at = PlayerData::GetHeroPos();
        BXMatrix3 axes;
        axes.SetRow(0, at.GetRow(0));
        axes.SetRow(1, at.GetRow(1));
        axes.SetRow(2, at.GetRow(2));
        hero->GetPerch().SetForcedPerch(at.GetTranslation(), axes, kNoGameObjHandle);
    } else if (mpNextModule == &hero->GetVerticalPerch()) {
        hero->GetVerticalPerch().SetPerchPosFromMasterPosAndOri();
    } else if (mpNextModule == &hero->GetFall()) {
        // Prepares everything the fall needs before it becomes the main module: gravity, the
        // sequence's smoothed speed, the default landing animations and the scripted entry
        // settings.
        VantorFall& fall = hero->GetFall();
        PhysicUtil::SetGravity(0.0f, kfGravity, 0.0f);
        fall.SetOrientByVel(false);
        SetHeroVelocity(mvVelocity);
        fall.SetDefaultLandAnims();
        fall.GetEntryParams() = VantorFall::ScriptedEntry(kfFallEntryBlend);
    }
    // Aerial fall and ground move match none of the branches above and arrive here directly, as
    // HandOverMoving has already given them gravity and speed.
    hero->SafeSetNextMainModule(mpNextModule);
}
