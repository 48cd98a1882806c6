/*
 * Feeds a human patrol from an argument block and puts it into layer 0 or takes it out again. The
 * constructor sets the patrol's parameters and graph; registration then adds the owner, the
 * navigation pointers and, if the object has none, an animation tree, before a patrol flagged to
 * start enters the layer. While the module is active it holds the walk context of the physics
 * helper. Save and Restore move the position through a shared cursor as three floats, and their
 * layouts have to match.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectPatrol.h"

#include <bit>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObject.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectModuleInfo.h"
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectAnimated.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Args = CompositeObjectPatrol::Args;
constexpr uint32_t kPassOn = 2;
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kNoTree = 0xFFFFFFFFu;
// The physics helper's counter the patrol walks with (context bit 2).
constexpr uint32_t kWalkContext = CompositeObjectPhysicHelper::kAvoidanceContext;

ResourceHandle FindAnim(uint32_t name)
{
    return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name);
}

// Saved words are little-endian, whatever the host.
float ReadF32(const uint8_t* at)
{
    // The bytes 00 00 80 3F give 0x3F800000, which is 1.0f. The top byte is made unsigned first,
    // because a value of 128 or more shifted by 24 would reach the sign bit of an int.
    return std::bit_cast<float>(at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24);
}

void WriteF32(uint8_t* at, float value)
{
    const auto bits = std::bit_cast<uint32_t>(value);
    // The lowest byte goes first, so 1.0f is written as 00 00 80 3F and ReadF32 gets the same bits
    // back.
    for (size_t i = 0; i < sizeof(bits); ++i)
        at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

HumanPatrol::HumanPatrolParams BuildParams(const Args& args)
{
    HumanPatrol::HumanPatrolParams params;
    // The field receives the index of the bone on this object, not the CRC that the block stores.
    params.muiOwnerWord =
        gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, args.ReadField<uint32_t>(Args::kBone, kNone));
    const uint32_t tree = args.ReadField<uint32_t>(Args::kAnimTree, kNone);
    // All ones, whether stored in the block or read for a missing field, selects the default tree.
    params.muiAnimTree = tree == kNone ? CompositeObjectPatrol::kDefaultAnimTree : tree;
    params.muiReserved = 0;
    params.mauiAnims[HumanPatrol::ANIM_IDLE] = FindAnim(args.ReadField<uint32_t>(Args::kIdleAnim, kNone));
    params.mauiAnims[HumanPatrol::ANIM_WALK] = FindAnim(args.ReadField<uint32_t>(Args::kWalkAnim, kNone));
    const uint32_t idleSecond = args.ReadField<uint32_t>(Args::kIdleSecondAnim, kNone);
    // The second-layer animations are optional. Without a name the slot is not written and keeps
    // what the parameters were constructed with.
    if (idleSecond != kNone)
        params.mauiAnims[HumanPatrol::ANIM_IDLE_SECOND] = FindAnim(idleSecond);
    const uint32_t walkSecond = args.ReadField<uint32_t>(Args::kWalkSecondAnim, kNone);
    if (walkSecond != kNone)
        params.mauiAnims[HumanPatrol::ANIM_WALK_SECOND] = FindAnim(walkSecond);
    return params;
}

} // namespace

uint32_t CompositeObjectPatrolCreate(uint8_t* buffer, const BaseArgs* args)
{
    return CompositeObjectCreate<CompositeObjectPatrol, Args>(buffer, args);
}

CompositeObjectPatrol::CompositeObjectPatrol(const Args* args) : CompositeObjectBaseModule(0, 1)
{
    // Without arguments the patrol gets no parameters and no graph, and mbStart stays false, so
    // registration does not put it into the layer.
    if (args == nullptr)
        return;
    mPatrol.Init(BuildParams(*args), nullptr, nullptr);
    mPatrol.SetPatrolGraph(
        gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_GRAPH, args->ReadField<uint32_t>(Args::kGraph, kNone)));
    // Only remembered here, because the patrol has no owner until OnModuleRegistered runs.
    mbStart = args->ReadField<uint32_t>(Args::kStart, 0) != 0;
}

CompositeObjectPatrol::~CompositeObjectPatrol()
{
    mPatrol.ClearInteractionCounts();
}

CompositeObject* CompositeObjectPatrol::Owner() const
{
    // The cast is not checked, so the module must belong to a CompositeObject. A null owner stays
    // null, which the callers test for.
    return static_cast<CompositeObject*>(GetOwner());
}

void CompositeObjectPatrol::OnModuleRegistered()
{
    mPatrol.RegisterOwner(this, this, kSelf);
    if (CompositeObject* owner = Owner()) {
        // Only the pointers from the owner's module data are copied; nothing in this module frees
        // what they point to.
        mPatrol.mNavigation.mpPathfinding = owner->GetModuleData().mpPathfinding;
        mPatrol.mNavigation.mpAvoidance = owner->GetModuleData().mpAvoidance;
    }
    // A tree that the object already has is kept.
    if (gpAPIAnimation->BlendTreeGetCRC(kSelf, nullptr) == kNoTree)
        gpAPIAnimation->TreeInitializeFromResourceID(
            kSelf, nullptr,
            gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIM_TREE, CompositeObjectAnimated::kDefaultTree));
    // Comes last, so that the patrol enters the layer with its owner, navigation and tree in
    // place. Without the flag it waits for kActionStart.
    if (mbStart)
        SetNextModule(&mPatrol, kPatrolLayer);
}

void CompositeObjectPatrol::Activate(LogicModuleEnabled_MsgData& data)
{
    CompositeObjectBaseModule::Activate(data);
    // Paired with the release in Deactivate; a change to one of them needs the same change in the
    // other.
    if (CompositeObject* owner = Owner())
        owner->GetPhysicHelper().UseContext(kWalkContext);
}

void CompositeObjectPatrol::Deactivate(LogicModuleDisabled_MsgData& data)
{
    // Undoes Activate in reverse order, the context first and the base class after it.
    if (CompositeObject* owner = Owner())
        owner->GetPhysicHelper().ReleaseContext(kWalkContext);
    CompositeObjectBaseModule::Deactivate(data);
}

uint32_t CompositeObjectPatrol::Restore(uint8_t*& cursor)
{
    if (cursor == nullptr)
        return kPassOn;
    const BXVector3 position(ReadF32(cursor), ReadF32(cursor + 4), ReadF32(cursor + 8));
    if (CompositeObject* owner = Owner())
        owner->SetInitialPos(position);
    // Moves on by 12 bytes even when there is no owner to take the position, so that whoever reads
    // next finds its own data.
    cursor += kSavedBytes;
    return kPassOn;
}

uint32_t CompositeObjectPatrol::Save(uint8_t*& cursor)
{
    if (cursor == nullptr)
        return kPassOn;
    BXVector3 position;
    gpAPIGameObj->GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &position);
    // Offsets 0, 4 and 8 are the ones Restore reads. A new field has to be added in both places
    // and to kSavedBytes.
    WriteF32(cursor, position.x);
    WriteF32(cursor + 4, position.y);
    WriteF32(cursor + 8, position.z);
    cursor += kSavedBytes;
    return kPassOn;
}

uint32_t CompositeObjectPatrol::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case CompositeObject::kMsgPhysicsMask:
        // Sets its bit with an OR, so bits already in the word survive.
        if (data != nullptr)
            *static_cast<uint32_t*>(data) |= CompositeObjectPhysicHelper::kNeedMoveByAnimation;
        return kPassOn;
    case CompositeObject::kMsgRestoreCursor:
        // The data points to the sender's cursor, which is passed on by reference so that the
        // sender sees it advance.
        return data != nullptr ? Restore(*static_cast<uint8_t**>(data)) : 1;
    case CompositeObject::kMsgSaveCursor:
        return data != nullptr ? Save(*static_cast<uint8_t**>(data)) : 1;
    default:
        return CompositeObjectBaseModule::HandleMessage(id, data);
    }
}

uint32_t CompositeObjectPatrol::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return CompositeObjectBaseModule::HandleAction(context);
    switch (context->mpAction->muiTypeId) {
    case kActionStart:
        SetNextModule(&mPatrol, kPatrolLayer);
        return 1;
    case kActionStop:
        // Empties the layer but leaves mPatrol itself in place, so a later start action runs the
        // same patrol object again.
        SetNextModule(nullptr, kPatrolLayer);
        return 1;
    default:
        return CompositeObjectBaseModule::HandleAction(context);
    }
}
