/*
 * Wears an object down through destruction stages until it explodes. Hits that arrive while the
 * module is active go through OnHit, which takes hit points off; the explode action posts a
 * message that takes them all. Both paths meet in NextDestructionStage, which finds the thresholds
 * crossed, sheds chunks, posts the next geometry, requests the exploded state at 0 hit points and
 * fires the stage actions. Entering that state does the one-time clean-up, the sound and the
 * exploded message. The remaining hit points are the state these paths share, and they must be
 * lowered before the stages are looked up.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectDestructible.h"

#include <algorithm>
#include <cstddef>

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Engine/Resources/SubModelInfo.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObject.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectModuleInfo.h"
#include "Gamelogic/BaseGameplay/Debris/ChunkHelper.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Util/AudioUtilStandIn.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Args = CompositeObjectDestructible::Args;
using Stage = ParamDescBlocks::CompositeObjectDestructibleStageArgs;
constexpr uint32_t kPassOn = 2;
constexpr uint32_t kReminderLayer = 1;
constexpr uint32_t kBodyContext = 0;
constexpr uint32_t kNoState = 0xFFFF;
constexpr unsigned int kActivateOn = 1;
constexpr unsigned int kActivateOff = 0;
constexpr float kfEpsilon = 1e-6f;
const BXVector3 kFallbackDirection(0.0f, 0.0f, 1.0f);

// Where the argument record keeps each field.
constexpr size_t kArgDeactivateOwner = 12;
// This offset and the one of the stages serve only to check the record's length; the arrays
// themselves are read through mImmuneHitTypes and mStages, so offset and member have to agree.
constexpr size_t kArgImmune = 16;
constexpr size_t kArgChildrenFollow = 20;
constexpr size_t kArgDebris = 24;
constexpr size_t kArgStages = 28;
constexpr size_t kArgHitPoints = 32;
constexpr size_t kArgCombatTarget = 36;
constexpr size_t kArgHeroDamage = 40;
constexpr size_t kArgCollisionsOff = 44;
constexpr size_t kArgReminder = 48;
// The sound block's event name, after its header.
constexpr size_t kSoundEvent = 12;

struct Crossed {
    uint32_t muiThreshold;
    const Stage* mpStage;
};

// Bytes are put together one by one, lowest first, so the cursor needs no alignment and the layout
// is the same on every host: 04 03 02 01 reads as 0x01020304.
uint32_t ReadU32(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

void WriteU32(uint8_t* at, uint32_t value)
{
    for (size_t i = 0; i < sizeof(value); ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The sound block on the object, else on its geometry resource.
const BaseArgs* FindSoundBlock()
{
    const unsigned int count = gpAPIGameObj->GetParamBlockCount(kSelf, nullptr);
    for (unsigned int i = 0; i < count; ++i) {
        const auto* block = static_cast<const GLParamBlock*>(gpAPIGameObj->GetParamBlock(kSelf, nullptr, i));
        const BaseArgs* data = block != nullptr ? block->GetData() : nullptr;
        if (data != nullptr && data->muiTypeId == CompositeObjectDestructible::kSoundBlock)
            return data;
    }
    const ResourceHandle geometry = gpAPI3dObj->GeometryGet(kSelf, nullptr);
    const uint32_t resourceBlocks = gpAPIResource->GetParamBlockCount(geometry);
    for (uint32_t i = 0; i < resourceBlocks; ++i) {
        const GLParamBlock* block = gpAPIResource->GetParamBlock(geometry, i);
        const BaseArgs* data = block != nullptr ? block->GetData() : nullptr;
        if (data != nullptr && data->muiTypeId == CompositeObjectDestructible::kSoundBlock)
            return data;
    }
    return nullptr;
}

// The geometry the sub-models of this one name as the next; the last wins.
ResourceHandle NextGeometry(ResourceHandle geometry)
{
    ResourceHandle next = kNoResourceHandle;
    const uint32_t count = gpAPI3dObj->GetNbSubModel(geometry);
    for (uint32_t i = 0; i < count; ++i) {
        SubModelInfo info;
        if (gpAPI3dObj->GetSubModelInfo(geometry, i, info) && (info.muiWord & ChunkHelper::kSubModelSkip))
            next = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_GEOMETRY, info.muiGeometryCRC);
    }
    return next;
}

} // namespace

uint32_t CompositeObjectDestructibleCreate(uint8_t* buffer, const BaseArgs* args)
{
    return CompositeObjectCreate<CompositeObjectDestructible, Args>(buffer, args);
}

// The two layers are the state on layer 0 and the reminder module on layer 1. A standing object
// has no state of its own, only the exploded one is set up. The own handle is resolved here
// because the combat table and the audio call are given it in place of kSelf.
CompositeObjectDestructible::CompositeObjectDestructible(const Args* args)
    : CompositeObjectBaseModule(STATE_COUNT, 2), mpArgs(args), mhSelf(gpAPIGameObj->GetGameObj(kSelf, nullptr))
{
    SetStateFn(STATE_EXPLODED, nullptr, static_cast<TransitionFn>(&CompositeObjectDestructible::EnterExploded), nullptr,
               nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
}

// A field the record is too short for reads 0.
uint32_t CompositeObjectDestructible::Field(size_t offset) const
{
    return mpArgs != nullptr ? mpArgs->ReadField<uint32_t>(offset, 0) : 0;
}

CompositeObject* CompositeObjectDestructible::Owner() const
{
    return static_cast<CompositeObject*>(GetOwner());
}

// A requested state becomes current only later, so the pending one counts too; otherwise a save or
// a second explode action in between would take the object for standing.
bool CompositeObjectDestructible::IsExplodedOrAboutTo() const
{
    return GetCurrentState(0) == STATE_EXPLODED || GetNextState(0) == STATE_EXPLODED;
}

bool CompositeObjectDestructible::IsImmune(uint32_t type) const
{
    if (mpArgs == nullptr || !mpArgs->Covers(kArgImmune, sizeof(mpArgs->mImmuneHitTypes)))
        return false;
    const unsigned count = mpArgs->mImmuneHitTypes.GetCount(*mpArgs);
    for (unsigned i = 0; i < count; ++i)
        if (mpArgs->mImmuneHitTypes.Get(i) == type)
            return true;
    return false;
}

// Walks the direct children through their sibling chain; it does not descend to their own children
// itself.
void CompositeObjectDestructible::SetChildrenActive(bool on)
{
    for (GameObjHandle child = gpAPIGameObj->GetChild(kSelf, nullptr); child != kNoGameObjHandle;
         child = gpAPIGameObj->GetSibling(child, nullptr))
        gpAPIGameObj->Activate(child, nullptr, on ? kActivateOn : kActivateOff);
}

void CompositeObjectDestructible::Activate(LogicModuleEnabled_MsgData& data)
{
    CompositeObjectBaseModule::Activate(data);
    if (CompositeObject* owner = Owner())
        owner->GetPhysicHelper().UseContext(kBodyContext);
    gpAPIGameObj->AddGroupMask(kSelf, nullptr, kGroupCanBeHit);
    // Clears an exploded state from an earlier activation; together with the hit points refilled
    // below, the object can be broken again.
    SetNextState(kNoState, 0);
    if (!mReminder.IsRegisteredWithOwner())
        mReminder.RegisterOwner(this, nullptr, kSelf);
    mReminder.Init({kReminderMessage, kReminderObject, kfReminderDelay});
    if (Field(kArgReminder) != 0)
        SetNextModule(&mReminder, kReminderLayer);
    if (Field(kArgChildrenFollow) != 0)
        SetChildrenActive(true);
    muiRemaining = Field(kArgHitPoints);
    if (Field(kArgCombatTarget) != 0)
        gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr, CombatTableManager::kMsgRegister,
                                &mhSelf, sizeof(mhSelf), ENGINE_STATE_CURRENT_PHASE);
}

void CompositeObjectDestructible::Deactivate(LogicModuleDisabled_MsgData& data)
{
    if (CompositeObject* owner = Owner())
        owner->GetPhysicHelper().ReleaseContext(kBodyContext);
    SetNextModule(nullptr, kReminderLayer);
    if (Field(kArgCombatTarget) != 0)
        ReleaseCombatTarget();
    CompositeObjectBaseModule::Deactivate(data);
}

// Runs on explosion and again when the module is deactivated afterwards, so the same handle can be
// unregistered twice.
void CompositeObjectDestructible::ReleaseCombatTarget()
{
    CombatTableManager::UnregisterEnemy(mhSelf);
}

// Only a positive damage costs hit points: a negative one would be read as
// a huge loss.
void CompositeObjectDestructible::OnHit(const HitData& hit)
{
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    // Hits by the hero are dropped here as a whole, without even a push, unless the record allows
    // them. An immune hit type, by contrast, costs no hit points but still moves a body that has
    // mass.
    if (Field(kArgHeroDamage) == 0 && (hit.attacker == hero || hit.source == hero))
        return;
    // An object whose hit points are 0 from the start takes no damage from hits; only the explode
    // message can destroy it.
    if (!IsImmune(hit.type) && muiRemaining != 0 && hit.damage > 0) {
        const uint32_t lost = std::min(static_cast<uint32_t>(hit.damage), muiRemaining);
        muiRemaining -= lost;
        NextDestructionStage(lost, false);
    }
    if (gpAPIPhysic->GetMass(kSelf, nullptr) > 0.0f)
        AddHitImpulse(hit);
}

void CompositeObjectDestructible::NextDestructionStage(uint32_t lost, bool forced)
{
    Crossed crossed[kMaxStages];
    uint32_t count = 0;
    if (mpArgs != nullptr && mpArgs->Covers(kArgStages, sizeof(mpArgs->mStages))) {
        // The hit points before the loss were low + lost, so the stages crossed are those from low
        // up to but not including high. Going from 100 to 40 with thresholds 75, 50 and 25 crosses
        // 75 and 50. Leaving high out keeps a stage the object already stands on from breaking
        // again, and 64 bits keep the sum from wrapping.
        const uint64_t low = muiRemaining;
        const uint64_t high = low + lost;
        const unsigned stages = mpArgs->mStages.GetCount(*mpArgs);
        for (unsigned i = 0; i < stages && count < kMaxStages; ++i) {
            const Stage* stage = mpArgs->mStages.Get(i);
            if (mpArgs->Contains(stage, sizeof(*stage)) && stage->muiThreshold >= low && stage->muiThreshold < high)
                crossed[count++] = {stage->muiThreshold, stage};
        }
        // Sorted upwards and walked from the end, so the highest threshold breaks first. Among
        // equal thresholds the one later in the record comes first.
        std::stable_sort(crossed, crossed + count,
                         [](const Crossed& a, const Crossed& b) { return a.muiThreshold < b.muiThreshold; });
    }

    // From the highest stage down; a hit breaks one stage, an explosion all.
    ResourceHandle next = kNoResourceHandle;
    uint32_t fired = count;
    if (count != 0) {
        ResourceHandle geometry = gpAPI3dObj->GeometryGet(kSelf, nullptr);
        const float debris = mpArgs->ReadField<float>(kArgDebris, 0.0f);
        const bool lightGrid = gpAPI3dObj->GetObjectLightGridEnable(kSelf, nullptr);
        for (uint32_t i = count; i-- > 0;) {
            ChunkHelper::CreateSubModelChunk(nullptr, debris, lightGrid, nullptr, geometry);
            const ResourceHandle found = NextGeometry(geometry);
            if (found != kNoResourceHandle)
                next = found;
            // A hit stops at the first stage and sets the hit points back up to its threshold. In
            // the example of 100 falling to 40, they end at 75, and the 50 stage waits for another
            // hit. One strong hit therefore cannot skip stages or explode the object past them.
            if (!forced) {
                muiRemaining = crossed[i].muiThreshold;
                fired = 1;
                break;
            }
            // The object's own geometry is swapped only later by message, so an explosion follows
            // the chain in this local variable to take each stage's chunks from the right
            // geometry.
            if (found != kNoResourceHandle)
                geometry = found;
        }
    }
    // Tested after the loop, since breaking a stage may have raised the hit points again. A hit
    // explodes the object only if it crosses no stage on the way to 0 or breaks one whose
    // threshold is 0.
    if (muiRemaining == 0)
        SetNextState(STATE_EXPLODED, 0);
    if (next != kNoResourceHandle)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgSetGeometry, &next, sizeof(next), ENGINE_STATE_FLUSH_PHASE_1);
    // Highest threshold first, like the chunks. Without a record nothing was crossed and fired is
    // 0, so the record is not dereferenced here.
    for (uint32_t i = 0; i < fired; ++i)
        TriggerUtil::SendActions(*mpArgs, crossed[count - 1 - i].mpStage->mActions, nullptr, TriggerDebugInfo{});
}

void CompositeObjectDestructible::AddHitImpulse(const HitData& hit)
{
    BUVector3 own(0.0f, 0.0f, 0.0f);
    gpAPIGameObj->GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &own);
    BXVector3 direction;
    // The push leads away from the hit's origin if that is valid, else along the hit's direction,
    // else away from the attacker's position.
    if (hit.flags & HitData::kFlagOriginValid) {
        direction = BXVector3(own) - hit.origin;
    } else if (hit.flags & HitData::kFlagDirectionValid) {
        direction = hit.direction;
    } else {
        BUVector3 attacker(0.0f, 0.0f, 0.0f);
        gpAPIGameObj->GetPos(hit.attacker, nullptr, nullptr, nullptr, nullptr, &attacker);
        direction = BXVector3(own) - BXVector3(attacker);
    }
    const float strength = std::min(kfImpulsePerDamage * static_cast<float>(hit.damage), kfMaxImpulse);
    const float length = direction.Length();
    // Dividing by the length makes the strength independent of the distance: direction (0, 0, 4)
    // with strength 2 gives (0, 0, 2). A direction too short to divide by falls back to +z.
    const BXVector3 impulse = length < kfEpsilon ? kFallbackDirection * strength : direction * (strength / length);
    gpAPIPhysic->ApplyImpulse(kSelf, nullptr, impulse, kImpulseMode, nullptr, 0);
}

void CompositeObjectDestructible::PlayExplosionSound()
{
    const BaseArgs* block = FindSoundBlock();
    if (block == nullptr || gpAPIGameObj->IsKilled(kSelf, nullptr))
        return;
    const uint32_t event = block->ReadField<uint32_t>(kSoundEvent, 0);
    // An event name that has no audio resource is dropped without a sound.
    if (gpAPIResource->FindResourceFromCRC(CM_RESOURCE_AUDIO_EVENT, event) == kNoResourceHandle)
        return;
    AudioUtilStandIn::TriggerAudioEvent(event, mhSelf, kSoundPriority);
}

void CompositeObjectDestructible::EnterExploded(uint32_t)
{
    SetNextModule(nullptr, kReminderLayer);
    if (Field(kArgCombatTarget) != 0)
        ReleaseCombatTarget();
    PlayExplosionSound();
    gpAPILogic->PostMessage(kSelf, nullptr, kMsgExploded, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_0);
    // The owner is used again after its Deactivate call, so it has to outlive that call; the steps
    // below run even when the owner has just been deactivated.
    CompositeObject* owner = Owner();
    if (Field(kArgDeactivateOwner) != 0 && owner != nullptr)
        owner->Deactivate();
    gpAPIGameObj->RemoveGroupMask(kSelf, nullptr, kGroupCanBeHit);
    if (Field(kArgChildrenFollow) != 0)
        SetChildrenActive(false);
    if (Field(kArgCollisionsOff) != 0 && owner != nullptr)
        owner->GetPhysicHelper().DeactivateAllCollisions();
}

uint32_t CompositeObjectDestructible::Restore(uint8_t*& cursor)
{
    if (cursor == nullptr)
        return kPassOn;
    // Any word other than the standing one counts as destroyed. The object is then killed
    // outright, without chunks or stage actions from here.
    if (ReadU32(cursor) != kSavedStanding)
        gpAPIGameObj->Kill(kSelf, nullptr);
    cursor += sizeof(uint32_t);
    return kPassOn;
}

uint32_t CompositeObjectDestructible::Save(uint8_t*& cursor)
{
    if (cursor == nullptr)
        return kPassOn;
    // Only standing or destroyed is kept: hit points and stages reached are not, so a half-broken
    // object is saved as standing. Save and Restore must move the cursor by the same four bytes,
    // or whatever follows in the buffer is read from the wrong place.
    WriteU32(cursor, IsExplodedOrAboutTo() ? kSavedDestroyed : kSavedStanding);
    cursor += sizeof(uint32_t);
    return kPassOn;
}

uint32_t CompositeObjectDestructible::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgSetGeometry:
        if (data == nullptr)
            return 0;
        gpAPI3dObj->SetGeometry(kSelf, nullptr, *static_cast<const ResourceHandle*>(data));
        break;
    case CompositeObject::kMsgRestoreCursor:
        return data != nullptr ? Restore(*static_cast<uint8_t**>(data)) : 1;
    case CompositeObject::kMsgSaveCursor:
        return data != nullptr ? Save(*static_cast<uint8_t**>(data)) : 1;
    case kMsgExplodeNow: {
        // With the hit points at 0, the window of crossed stages is everything below the old
        // value: from 40 it takes in thresholds 0 to 39. The minimum of 1 keeps a stage with
        // threshold 0 in reach when no hit points were left.
        const uint32_t lost = std::max(muiRemaining, 1u);
        muiRemaining = 0;
        NextDestructionStage(lost, true);
        break;
    }
    default:
        break;
    }
    return CompositeObjectBaseModule::HandleMessage(id, data);
}

uint32_t CompositeObjectDestructible::HandleMessageWhenActive(uint32_t id, void* data)
{
    if (id == HitData::kMsgHit && data != nullptr) {
        OnHit(*static_cast<const HitData*>(data));
        return kPassOn;
    }
    return CompositeObjectBaseModule::HandleMessageWhenActive(id, data);
}

uint32_t CompositeObjectDestructible::HandleAction(const ActionContext* context)
{
    if (context != nullptr && context->mpAction != nullptr && context->mpAction->muiTypeId == kActionExplode) {
        // Posted instead of exploding inside the action call. An object that is already destroyed
        // ignores the action but still answers 1.
        if (!IsExplodedOrAboutTo())
            gpAPILogic->PostMessage(kSelf, nullptr, kMsgExplodeNow, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_1);
        return 1;
    }
    return CompositeObjectBaseModule::HandleAction(context);
}
