/*
 * Holds the flag-driven half of a logic instance: its logic-code reference, its registration bits,
 * the parent chains of its states and what the last render recorded for its game object. Bit
 * 0x40000 decides whether the code is a plain handle or a counted reference. The chains are read
 * from the logic object's state table, so they stay empty until a logic object exists. The
 * clipping query only passes on a recorded distance and camera mask.
 */
#include "Engine/GameLogic/GLLogicInstanceBC.h"

#include <cfloat>

#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GORenderCamMask.h"
#include "Engine/Graphics/Clipping/GRClippable.h"
#include "Engine/Resources/RZLogicCode.h"
#include "Engine/Resources/RZResourceMgrBC.h"
#include "Gamelogic/API/BaseObject.h"

void GLLogicInstanceBC::SetLogicCodeHandle(ResourceHandle handle)
{
    if (!HasFlags(kFlagCodeIsReference)) {
        mhCode = handle;
        return;
    }
    ReleaseLogicCode();
    mpCode = AcquireLogicCode(handle);
}

RZLogicCode* GLLogicInstanceBC::AcquireLogicCode(ResourceHandle handle)
{
    // The resource comes with a counted reference, so the path that turns it down for its type
    // must release it; on success the reference passes to the caller.
    RZResource* resource = RZResourceMgrBC::GetRes(handle, false);
    if (resource == nullptr)
        return nullptr;
    if (resource->GetType() != CM_RESOURCE_LOGIC_CODE) {
        resource->Release();
        return nullptr;
    }
    return static_cast<RZLogicCode*>(resource);
}

void GLLogicInstanceBC::ReleaseLogicCode()
{
    if (mpCode != nullptr)
        mpCode->Release();
    mpCode = nullptr;
}

void GLLogicInstanceBC::Register()
{
    AddFlags(kFlagInUpdateList);
    RemoveFlags(kFlagLeftWithoutExit);
}

void GLLogicInstanceBC::Unregister(bool keepStates)
{
    if (keepStates)
        AddFlags(kFlagLeftWithoutExit);
    else
        static_cast<GLLogicInstance*>(this)->FakeExitState();
    // Cleared after the exits: when an exit handler of a listed instance asks for a state change,
    // NotifyObjStateChange still finds the bit set and does not register it again.
    RemoveFlags(kFlagInUpdateList);
}

const BaseArgs* GLLogicInstanceBC::GetInitArgs() const
{
    return mpParamBlock ? mpParamBlock->GetData() : nullptr;
}

uint32_t GLLogicInstanceBC::BuildStateChain(uint32_t state, uint32_t* chain) const
{
    uint32_t length = 0;
    // The length limit also ends a parent cycle and leaves room for the end mark. State 5 with
    // parent 2, itself without a parent, gives 5, 2, 0xFFFF and length 2.
    while (length < kMaxStateChain && state < BaseObject::kFirstSpecialState && mpLogic != nullptr) {
        const BaseObjectStateEntry* entry = mpLogic->GetStateEntry(state);
        if (entry == nullptr)
            break;
        chain[length++] = state;
        state = entry->muiParent;
    }
    chain[length] = kNoState;
    return length;
}

uint32_t GLLogicInstanceBC::FindCommonParentState(uint32_t a, uint32_t* chainA, uint32_t b, uint32_t* chainB) const
{
    BuildStateChain(a, chainA);
    BuildStateChain(b, chainB);
    if (a >= BaseObject::kFirstSpecialState)
        return a;
    // Both chains run upwards, so the first hit along chainA is the nearest. Chains 5, 2, 0 and 7,
    // 2, 0 give 2.
    for (const uint32_t* x = chainA; *x != kNoState; ++x) {
        for (const uint32_t* y = chainB; *y != kNoState; ++y) {
            if (*x == *y)
                return *x;
        }
    }
    return kNoState;
}

bool GLLogicInstanceBC::IsObjActiveAndRegistered(const GOGameObj* object)
{
    constexpr uint32_t kActive = GOGameObj::kFlagsFullyActive;
    return object != nullptr && (object->flags & (GOGameObj::kFlagKilled | kActive)) == kActive;
}

namespace {

// What the last render left on an object that carries a clippable of its
// own: the cameras that saw it and its distance to the nearest one; null
// while it has no clip entry.
const GRClipEntryObjFields* RenderRecord(GOGameObj& object)
{
    if (GRClippableObjSphere* sphere = object.GetOwnClipSphere())
        return sphere->GetEntry();
    if (GRClippableObjBox* box = object.GetOwnClipBox())
        return box->GetEntry();
    return nullptr;
}

} // namespace

bool GLLogicInstanceBC::UseExistingClippingDistance(bool& visible, float& distance) const
{
    GOGameObj* object = mpOwner;
    if (object == nullptr || (object->type != GAMEOBJ_3DOBJ && object->type != GAMEOBJ_EMITTER))
        return false;
    // An inactive object gets both outputs written although the result is false.
    if (!IsObjActiveAndRegistered(object)) {
        visible = false;
        distance = FLT_MAX;
        return false;
    }
    const GRClipEntryObjFields* record = RenderRecord(*object);
    visible = record != nullptr && (record->muiVisibleCamMask & MainCamVisibilityMask()) != 0;
    distance = record != nullptr ? record->mfNearestDistance : FLT_MAX;
    return distance < FLT_MAX;
}
