/*
 * Maps one running primitive index over two stores of an object: first the primitives of its own
 * collision model, then its separate primitive bodies. The lookups turn that index into a body and
 * a local index within the body's model. The single flag changes build on this lookup and have the
 * model's bit fields recalculated when an enabled bit flips. The calls that change all primitives
 * go over the object's own model alone and leave the separate primitive bodies as they are.
 */
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "Engine/Physic/PSRequestUtils.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Physic/PSRigidBodyPrim.h"

namespace {

// Applies change to the primitive's flag word; the model's active mask
// follows a change of the enabled bit.
template <class Change>
bool ChangePrimFlags(const GOGameObj* object, uint32_t index, Change change)
{
    uint32_t local = 0;
    PSRigidBody* body = PSRequestUtils::GetColPrimPhys(object, index, &local);
    PSObjColPrim* prim = body != nullptr && body->mpColModel != nullptr ? body->mpColModel->GetPrim(local) : nullptr;
    if (prim == nullptr)
        return false;
    const uint32_t before = prim->primFlags;
    prim->primFlags = change(before);
    // XOR leaves just the bits that differ, so setting an enabled bit that is already set costs no
    // recalculation.
    if ((before ^ prim->primFlags) & PSObjColPrim::kFlagEnabled)
        body->mpColModel->CalculateBitFields();
    return true;
}

template <class Change>
void ChangeAllPrimFlags(const GOGameObj* object, Change change)
{
    PSColModelBC* model = object != nullptr && object->physicBody != nullptr ? object->physicBody->mpColModel : nullptr;
    if (model == nullptr)
        return;
    bool enabledChanged = false;
    for (unsigned i = 0; i < model->GetCount(); ++i) {
        PSObjColPrim& prim = *model->GetPrim(i);
        const uint32_t before = prim.primFlags;
        prim.primFlags = change(before);
        enabledChanged |= ((before ^ prim.primFlags) & PSObjColPrim::kFlagEnabled) != 0;
    }
    // One recalculation after the loop covers all the primitives changed in it.
    if (enabledChanged)
        model->CalculateBitFields();
}

} // namespace

uint32_t PSRequestUtils::GetOwnColPrimCount(const GOGameObj* object)
{
    if (object == nullptr || object->physicBody == nullptr || object->physicBody->mpColModel == nullptr)
        return 0;
    return object->physicBody->mpColModel->GetCount();
}

// Physics primitives start where the own ones end: with 3 own primitives, index 4 is physics
// primitive 1, and index 2 gives null. The test index < count has to come first, because the
// unsigned subtraction would wrap. When null is returned, local stays unwritten.
PSRigidBodyPrim* PSRequestUtils::GetPhysicPrim(const GOGameObj* object, uint32_t index, uint32_t* local)
{
    const uint32_t count = GetOwnColPrimCount(object);
    if (object == nullptr || index < count || index - count >= object->GetNbPhysicPrim())
        return nullptr;
    if (local != nullptr)
        *local = 0;
    return object->GetPhysicPrim(index - count);
}

PSRigidBody* PSRequestUtils::GetColPrimPhys(const GOGameObj* object, uint32_t index, uint32_t* local)
{
    // A null object or one without a body counts 0 primitives, so no index gets in here with a
    // pointer that can't be followed.
    if (index < GetOwnColPrimCount(object)) {
        if (local != nullptr)
            *local = index;
        return object->physicBody;
    }
    return GetPhysicPrim(object, index, local);
}

PSObjColPrim* PSRequestUtils::GetColPrim(const GOGameObj* object, uint32_t index)
{
    uint32_t local = 0;
    const PSRigidBody* body = GetColPrimPhys(object, index, &local);
    return body != nullptr && body->mpColModel != nullptr ? body->mpColModel->GetPrim(local) : nullptr;
}

bool PSRequestUtils::AddPrimFlags(const GOGameObj* object, uint32_t index, uint32_t flags)
{
    return ChangePrimFlags(object, index, [flags](uint32_t word) { return word | flags; });
}

bool PSRequestUtils::RemovePrimFlags(const GOGameObj* object, uint32_t index, uint32_t flags)
{
    return ChangePrimFlags(object, index, [flags](uint32_t word) { return word & ~flags; });
}

void PSRequestUtils::AddPrimFlagsAllPrimitives(const GOGameObj* object, uint32_t flags)
{
    ChangeAllPrimFlags(object, [flags](uint32_t word) { return word | flags; });
}

void PSRequestUtils::RemovePrimFlagsAllPrimitives(const GOGameObj* object, uint32_t flags)
{
    ChangeAllPrimFlags(object, [flags](uint32_t word) { return word & ~flags; });
}
