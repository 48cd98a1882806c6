/*
 * Drives the physics body of kSelf through gpAPIPhysic: creates the modules asked for by mask,
 * applies body settings from a shared parameter block, switches collision flags on primitives and
 * answers damper queries. Order matters: LoadParams ends in SetDefaultParams, which sets
 * kFlagHasCollision once the body has primitives, and ActivateCollisionsByParams,
 * ActivateAllCollisions and DeactivateAllCollisions return early without that flag.
 * InitializeModules keeps the damper table that HandleDamper and ResetContexts consult later.
 * Settings and damper table are pointers into parameter data, not copies, so that data must
 * outlive their use here.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectPhysicHelper.h"

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSDamper_Update_MsgData.h"
#include "Engine/Physic/PSModule.h"
#include "Engine/Physic/PSMoveByAnimationParams.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSPhysicRecord.h"
#include "Engine/Physic/PSRedirector.h"
#include "Gamelogic/Common/Pathfinding/VelocityObstacleAvoidance.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/SetAllObjColPrimData.h"
#include "Gamelogic/Main/SelfHandle.h"

using namespace ParamDescBlocks;

namespace {

constexpr uint32_t kAllFlags = 0xFFFFFFFF;

// Module contexts.
constexpr uint32_t kRedirectorContext = 1;
constexpr uint32_t kMoveByAnimationContext = 2;
// Equals the body context bit that UseContext(kDamperContext) sets, 1 << 2 = 4, so the two
// constants belong together.
constexpr uint32_t kDamperModuleContext = 4;
constexpr uint32_t kFollowPositionContext = 8;
// The redirector forwards only the update phase.
constexpr uint32_t kRedirectorTag = PSPhysicRecord::Tag(0x17);
constexpr uint32_t kRedirectorPhases = PSModule::kActiveUpdate;

// Body flags the settings give; the second with the record's flag set.
constexpr uint32_t kBodyFlags = 0x80;
constexpr uint32_t kBodyFlagsExtra = 0x82;
constexpr uint32_t kParamsBodyFlag = 0x8;
constexpr uint32_t kNeverSleeps = 1;

// Collision words the params switch on.
constexpr uint32_t kEnvironmentCollision = 3;
constexpr uint32_t kObjectCollision = 0x28116;
// Physics type 7 keeps out of these object collisions; types 1 and 2 add one.
constexpr uint32_t kTypeWithoutContacts = 7;
// Type 7 loses these bits from kObjectCollision: 0x28116 without 0x8010 leaves 0x20106.
constexpr uint32_t kContactFlags = 0x8000 | 0x10;
constexpr uint32_t kTypeWithExtraA = 1;
constexpr uint32_t kTypeWithExtraB = 2;
constexpr uint32_t kExtraObjectCollision = 0x10000;
constexpr uint32_t kPrimitiveOn = 1;
constexpr uint32_t kBitsPerWord = 32;

// The settings record of an entry, when it lies inside the block.
const CompositeObjectPhysicSettingsArgs* SettingsOf(const BaseArgs& block,
                                                    const CompositeObjectPhysicSettingsEntryArgs& entry)
{
    // The offset counts from its own field, not from the entry or the block: with the field at
    // block byte 80, an offset of 24 leads to block byte 104.
    const auto* at = reinterpret_cast<const uint8_t*>(&entry.muiSettingsOffset) + entry.muiSettingsOffset;
    const auto* settings = reinterpret_cast<const CompositeObjectPhysicSettingsArgs*>(at);
    // The offset comes from data, so alignment and range are tested before anyone reads the
    // record. A failed test gives null, which SetDefaultParams takes as nothing to apply.
    if (reinterpret_cast<uintptr_t>(at) % alignof(CompositeObjectPhysicSettingsArgs) != 0 ||
        !block.Contains(settings, sizeof(*settings)))
        return nullptr;
    return settings;
}

// Adds 1 << b on every primitive for each bit number b of the list; numbers
// past a word are data faults and skipped.
void AddBits(const BaseArgs& record, const GLArgArray<uint32_t>& bits, unsigned int primitive,
             void (*add)(GameObjHandle, GetObjParams*, unsigned int, unsigned int))
{
    const unsigned count = bits.GetCount(record);
    for (unsigned i = 0; i < count; ++i) {
        const uint32_t bit = bits.Get(i);
        // Shifting a 32-bit value by 32 or more is undefined in C++, hence the bound. Bit number 5
        // adds the mask 0x20.
        if (bit < kBitsPerWord)
            add(kSelf, nullptr, primitive, 1u << bit);
    }
}

} // namespace

const CompositeObjectDamperTableArgs* CompositeObjectPhysicParamsArgs::GetDamperTable() const
{
    // Zero means the block has no table, and the damper then stays disabled.
    if (muiDamperTableOffset == 0)
        return nullptr;
    const auto* at = reinterpret_cast<const uint8_t*>(&muiDamperTableOffset) + muiDamperTableOffset;
    const auto* table = reinterpret_cast<const CompositeObjectDamperTableArgs*>(at);
    // The order of these tests matters: the fixed part must lie inside the block before muiSize
    // may be read, and only then can the size the table declares be checked against the block.
    if (reinterpret_cast<uintptr_t>(at) % alignof(CompositeObjectDamperTableArgs) != 0 ||
        !Contains(table, sizeof(*table)) || table->muiSize < sizeof(*table) || !Contains(table, table->muiSize))
        return nullptr;
    return table;
}

CompositeObjectPhysicHelper::~CompositeObjectPhysicHelper()
{
    // Both flags are required: the body must have collision and SetDynamicObstacle(true) must have
    // recorded a registration. Otherwise there is nothing to unregister.
    if ((muiFlags & (kFlagHasCollision | kFlagDynamicObstacle)) != (kFlagHasCollision | kFlagDynamicObstacle))
        return;
    VelocityObstacleAvoidance::UnregisterDynamicObstacle(GLAPIGameObj::GetGameObj(kSelf, nullptr));
    muiFlags &= ~kFlagDynamicObstacle;
}

void CompositeObjectPhysicHelper::SetDynamicObstacle(bool registered)
{
    // Only records the state; the destructor relies on this bit to decide whether to unregister
    // the object.
    muiFlags = registered ? (muiFlags | kFlagDynamicObstacle) : (muiFlags & ~kFlagDynamicObstacle);
}

uint32_t CompositeObjectPhysicHelper::CreateModule(uint32_t slot, uint32_t type, uint32_t context)
{
    const uint32_t module = gpAPIPhysic->ModuleCreate(kSelf, nullptr, static_cast<PSModuleTypes_e>(type));
    gpAPIPhysic->ModuleSetContext(module, context);
    // GetModuleId reads the id from here; a slot that was not filled still holds kNone.
    mauiModules[slot] = module;
    return module;
}

void CompositeObjectPhysicHelper::InitializeModules(const CompositeObjectPhysicParamsArgs& params, unsigned int mask)
{
    // The counters are cleared before the damper takes its context below; clearing them afterwards
    // would lose that use, and a later release would leave the bit set.
    for (uint32_t& count : mauiContexts)
        count = 0;
    if ((mask & kNeedRedirector) != 0) {
        const uint32_t module = CreateModule(kRedirectorModule, PSMODULE_REDIRECTOR, kRedirectorContext);
        PSRedirectorParams record;
        record.tag = kRedirectorTag;
        record.activeFlags = kRedirectorPhases;
        gpAPIPhysic->ModuleSetParams(module, &record);
    }
    // Does by hand what CreateModule does, because here the parameters are read and written back
    // before the context is set.
    if ((mask & kNeedMoveByAnimation) != 0) {
        const uint32_t module = gpAPIPhysic->ModuleCreate(kSelf, nullptr, PSMODULE_MOVE_BY_ANIMATION);
        mauiModules[kMoveByAnimationModule] = module;
        PSMoveByAnimationParams record;
        gpAPIPhysic->ModuleGetParams(module, &record);
        gpAPIPhysic->ModuleSetParams(module, &record);
        gpAPIPhysic->ModuleSetContext(module, kMoveByAnimationContext);
    }
    if ((mask & kNeedFollowPosition) != 0)
        CreateModule(kFollowPositionModule, PSMODULE_FOLLOW_POSITION, kFollowPositionContext);
    // Must be set before IsDamperEnabled is asked, since that test reads this pointer. A missing
    // table or one with muiEnabled 0 gives no damper module and no damper context.
    mpDamperTable = params.GetDamperTable();
    if (IsDamperEnabled()) {
        CreateModule(kDamperModule, PSMODULE_COLLISION_DAMPER, kDamperModuleContext);
        UseContext(kDamperContext);
    }
}

void CompositeObjectPhysicHelper::UseContext(uint32_t counter)
{
    BU_ASSERT(counter < kContextCount, "context counter out of range");
    // Two users of counter 2 bring it to 2 with bit 4 set; the first release leaves 1 and the bit,
    // the second reaches 0 and clears it. Other context bits are kept by the read and OR.
    ++mauiContexts[counter];
    gpAPIPhysic->SetContext(kSelf, nullptr, gpAPIPhysic->GetContext(kSelf, nullptr) | (1u << counter));
}

void CompositeObjectPhysicHelper::ReleaseContext(uint32_t counter)
{
    BU_ASSERT(counter < kContextCount, "context counter out of range");
    // The zero test comes first so that a surplus release cannot wrap the unsigned counter round
    // to 0xFFFFFFFF.
    if (mauiContexts[counter] == 0 || --mauiContexts[counter] != 0)
        return;
    gpAPIPhysic->SetContext(kSelf, nullptr, gpAPIPhysic->GetContext(kSelf, nullptr) & ~(1u << counter));
}

void CompositeObjectPhysicHelper::ResetContexts(bool hasAvoidanceAgent)
{
    // Bits and counters are cleared together so they stay in step. Any user other than the damper
    // and the avoidance agent loses its context here and has to call UseContext again.
    gpAPIPhysic->SetContext(kSelf, nullptr, 0);
    for (uint32_t& count : mauiContexts)
        count = 0;
    if (IsDamperEnabled())
        UseContext(kDamperContext);
    if (hasAvoidanceAgent)
        UseContext(kAvoidanceContext);
}

void CompositeObjectPhysicHelper::LoadParams(Enums::ObjectPhysicType_e type)
{
    const GLParamBlock* block =
        gpAPIResource->GetParamBlock(gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, kSettingsResource), 0);
    const BaseArgs* data = block != nullptr ? block->GetData() : nullptr;
    // The block must be large enough for the entry array's header before it is viewed as a
    // settings block.
    if (data == nullptr || !data->Covers(BaseArgs::kHeaderSize, sizeof(GLArgBlockArray<BaseArgs>)))
        return;
    const auto& settingsBlock = static_cast<const CompositeObjectPhysicSettingsBlockArgs&>(*data);
    const unsigned count = settingsBlock.mEntries.GetCount(*data);
    const CompositeObjectPhysicSettingsEntryArgs* chosen = nullptr;
    for (unsigned i = 0; i < count && chosen == nullptr; ++i) {
        const CompositeObjectPhysicSettingsEntryArgs* entry = settingsBlock.mEntries.Get(i);
        // An entry shorter than the struct is passed over before its type is read. The loop stops
        // at the first match, so a duplicate type further on has no effect.
        if (entry->muiSize >= sizeof(*entry) && entry->meType == type)
            chosen = entry;
    }
    // An unknown type falls back to the first entry: with entries for types 1, 2 and 5, a request
    // for type 3 gets the settings of type 1.
    if (chosen == nullptr && count != 0 && settingsBlock.mEntries.Get(0)->muiSize >= sizeof(*chosen))
        chosen = settingsBlock.mEntries.Get(0);
    if (chosen == nullptr)
        return;
    // May become null when the record lies outside the block; SetDefaultParams then returns at
    // once and leaves the body and the flags as they were.
    mpSettings = SettingsOf(*data, *chosen);
    SetDefaultParams();
}

void CompositeObjectPhysicHelper::SetDefaultParams()
{
    if (mpSettings == nullptr)
        return;
    // Cleared first, so an object without physics or without primitives ends up unflagged and the
    // collision methods skip it.
    muiFlags &= ~kFlagHasCollision;
    if (!GLAPIGameObj::HasPhysic(kSelf, nullptr) || gpAPIPhysic->ColPrimGetNb(kSelf, nullptr) == 0)
        return;
    muiFlags |= kFlagHasCollision;
    const CompositeObjectPhysicSettingsArgs& settings = *mpSettings;
    gpAPIPhysic->AddFlags(kSelf, nullptr, settings.muiExtraBodyFlag != 0 ? kBodyFlagsExtra : kBodyFlags);
    gpAPIPhysic->SetMass(kSelf, nullptr, settings.mfMass);
    PSPhysicParams params;
    // Reads the current parameters first, so fields that the settings do not cover go back
    // unchanged.
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    params.gravity = BUVector3(settings.mafGravity[0], settings.mafGravity[1], settings.mafGravity[2]);
    params.timeToSleep = settings.mfTimeToSleep;
    params.linearSleepSpeed = settings.mfLinearSleepSpeed;
    params.angularSleepSpeed = settings.mfAngularSleepSpeed;
    params.restitution = settings.mfRestitution;
    params.friction = settings.mfFriction;
    params.linearDamping = settings.mfLinearDamping;
    params.angularDamping = settings.mfAngularDamping;
    params.restitutionYield = settings.mfRestitutionYield;
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
    if (settings.muiNeverSleeps == kNeverSleeps)
        gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, PSBody::kStateNeverSleeps);
}

void CompositeObjectPhysicHelper::ActivateCollisionsByParams(const CompositeObjectPhysicParamsArgs& params)
{
    // Needs SetDefaultParams to have found primitives earlier; without that call nothing below
    // runs.
    if ((muiFlags & kFlagHasCollision) == 0)
        return;
    // Here the index is kept, while for the key primitive further down the CRC is kept and the
    // index only goes to the physics engine.
    if (params.muiNamedPrimitive != CompositeObjectPhysicParamsArgs::kNoPrimitive)
        muiNamedPrimitiveIndex = gpAPIPhysic->ColPrimFindIndexFromCRC(kSelf, nullptr, params.muiNamedPrimitive);
    const uint32_t envFlags = params.muiCollideEnvironment != 0 ? kEnvironmentCollision : 0;
    uint32_t objFlags = params.muiCollideObjects != 0 ? kObjectCollision : 0;
    if (params.meType == kTypeWithoutContacts)
        objFlags &= ~kContactFlags;

    // Listed primitives only gain flags here; those not listed are left as they are by this loop.
    const unsigned listed = params.mPrimitives.GetCount(params);
    for (unsigned i = 0; i < listed; ++i) {
        const unsigned int primitive = gpAPIPhysic->ColPrimFindIndexFromCRC(kSelf, nullptr, params.mPrimitives.Get(i));
        gpAPIPhysic->ColPrimCollisionFlagsEnvAdd(kSelf, nullptr, primitive, envFlags);
        gpAPIPhysic->ColPrimCollisionFlagsObjAdd(kSelf, nullptr, primitive, objFlags);
        gpAPIPhysic->ColPrimFlagsAdd(kSelf, nullptr, primitive, kPrimitiveOn);
    }
    // An empty list means every primitive, so the same two masks go to the whole body.
    if (listed == 0)
        ActivateAllCollisions(envFlags, objFlags);

    if (params.muiKeyPrimitive != CompositeObjectPhysicParamsArgs::kNoPrimitive) {
        muiKeyPrimitiveCRC = params.muiKeyPrimitive;
        gpAPIPhysic->SetKeyColPrimID(kSelf, nullptr,
                                     gpAPIPhysic->ColPrimFindIndexFromCRC(kSelf, nullptr, params.muiKeyPrimitive));
    }
    if (params.muiBodyFlag8 != 0)
        gpAPIPhysic->AddFlags(kSelf, nullptr, kParamsBodyFlag);

    // The loop below covers all primitives, even those not in the list above. The extra bit is
    // added regardless of muiCollideObjects: with it set the object mask becomes 0x38116, without
    // it just 0x10000.
    const bool extra = params.meType == kTypeWithExtraA || params.meType == kTypeWithExtraB;
    const unsigned int count = gpAPIPhysic->ColPrimGetNb(kSelf, nullptr);
    for (unsigned int primitive = 0; primitive < count; ++primitive) {
        if (extra)
            gpAPIPhysic->ColPrimCollisionFlagsObjAdd(kSelf, nullptr, primitive, kExtraObjectCollision);
        AddBits(params, params.mDisableBits, primitive, gpAPIPhysic->ColPrimDisableCollisionFlagsAdd);
        AddBits(params, params.mObjectBits, primitive, gpAPIPhysic->ColPrimCollisionFlagsObjAdd);
        AddBits(params, params.mEnvironmentBits, primitive, gpAPIPhysic->ColPrimCollisionFlagsEnvAdd);
    }
}

void CompositeObjectPhysicHelper::ActivateAllCollisions(unsigned int envFlags, unsigned int objFlags)
{
    if ((muiFlags & kFlagHasCollision) == 0)
        return;
    // No removal of collision flags is requested, so bits from earlier calls stay until
    // DeactivateAllCollisions takes them off.
    SetAllObjColPrimData data{};
    data.primFlagsRemove = kAllFlags;
    data.primFlagsAdd = kPrimitiveOn;
    data.collisionFlagsObjAdd = objFlags;
    data.collisionFlagsEnvAdd = envFlags;
    PhysicUtil::SetAllObjColPrim(kSelf, nullptr, &data);
}

void CompositeObjectPhysicHelper::DeactivateAllCollisions()
{
    if ((muiFlags & kFlagHasCollision) == 0)
        return;
    // Requests removal of every bit in each flag group and adds none, which also takes off the
    // bits that AddBits put on from the parameter lists.
    SetAllObjColPrimData data{};
    data.primFlagsRemove = kAllFlags;
    data.collisionFlagsObjRemove = kAllFlags;
    data.collisionFlagsEnvRemove = kAllFlags;
    data.noCRFlagsObjRemove = kAllFlags;
    data.noCRFlagsEnvRemove = kAllFlags;
    data.disableCollisionFlagsRemove = kAllFlags;
    PhysicUtil::SetAllObjColPrim(kSelf, nullptr, &data);
}

void CompositeObjectPhysicHelper::SetDisableFlagOnAllCollision(unsigned int flag)
{
    // Takes a ready mask, not a bit number as the parameter lists do. With no primitives the loop
    // does nothing, so kFlagHasCollision is not tested.
    const unsigned int count = gpAPIPhysic->ColPrimGetNb(kSelf, nullptr);
    for (unsigned int primitive = 0; primitive < count; ++primitive)
        gpAPIPhysic->ColPrimDisableCollisionFlagsAdd(kSelf, nullptr, primitive, flag);
}

void CompositeObjectPhysicHelper::HandleDamper(PSDamper_Update_MsgData& msg)
{
    if (!IsDamperEnabled())
        return;
    const CompositeObjectDamperTableArgs& table = *mpDamperTable;
    // The default reply is written first, so a group without an entry still gets a valid answer;
    // msg.side then keeps the value the sender gave it.
    msg.result = 1;
    msg.factor = table.mfDefaultDamping;
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    // Either owner may be this object, so the other one is picked before its group is looked up.
    const GameObjHandle other = msg.ownerA == self ? msg.ownerB : msg.ownerA;
    const uint32_t group = GLAPIGameObj::GetGroupId(other, nullptr);
    const unsigned count = table.mEntries.GetCount(table);
    for (unsigned i = 0; i < count; ++i) {
        const CompositeObjectDamperEntryArgs* entry = table.mEntries.Get(i);
        // The scan does not stop at a match, so the last entry for a group decides: entries of 0.2
        // and then 0.5 for the same group give 0.5.
        if (entry->muiSize < sizeof(*entry) || entry->muiGroupId != group)
            continue;
        msg.result = 1;
        msg.factor = entry->mfDamping;
        msg.side = entry->muiMode == 1 ? 1 : 0;
    }
}
