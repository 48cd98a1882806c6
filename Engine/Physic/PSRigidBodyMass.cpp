// The mass of a body from the masses of its collision primitives, and a
// mass shared out among them.
#include "Engine/Physic/CMColPrimTypes.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "Engine/Physic/PSRigidBody.h"
#include "Engine/Physic/PSShape.h"

namespace {

// Below this total the carriers' own masses give no proportions.
constexpr float kMinProportionalTotal = 1e-8f;

} // namespace

// FetchCenterOfMass and CalculateInertiaTensor filter with this same test, so mass, centre and
// tensor count the same primitives.
bool PSRigidBody::CarriesMass(const PSObjColPrim& prim)
{
    return (prim.primFlags & PSObjColPrim::kFlagEnabled) && prim.shape != nullptr &&
           prim.shape->GetKind() != COLPRIM_PLANE;
}

void PSRigidBody::InitMassFromPrimitives()
{
    if (mpColModel == nullptr)
        return;
    float carried = 0.0f;
    float all = 0.0f;
    for (unsigned i = 0; i < mpColModel->GetCount(); ++i) {
        const PSObjColPrim& prim = *mpColModel->GetPrim(i);
        all += prim.mass;
        if (CarriesMass(prim))
            carried += prim.mass;
    }
    // Masses outside the carriers count only when the carriers add up to zero: a plane of 5 and a
    // sphere of 2 give 2, the plane alone gives 5.
    SetMass(carried != 0.0f ? carried : all);
}

void PSRigidBody::DistributeMassOverPrimitives(float mass)
{
    const unsigned count = mpColModel != nullptr ? mpColModel->GetCount() : 0;
    unsigned carriers = 0;
    float total = 0.0f;
    for (unsigned i = 0; i < count; ++i) {
        const PSObjColPrim& prim = *mpColModel->GetPrim(i);
        if (!CarriesMass(prim))
            continue;
        ++carriers;
        total += prim.mass;
    }
    // The sum is complete before this pass overwrites the masses it came from. Carriers of 1 and 3
    // given 8 become 2 and 6; two massless ones get 4 each. Without a carrier the whole model
    // shares evenly, and an empty model skips the loop and its division.
    for (unsigned i = 0; i < count; ++i) {
        PSObjColPrim& prim = *mpColModel->GetPrim(i);
        if (carriers == 0)
            prim.mass = mass / static_cast<float>(count);
        else if (!CarriesMass(prim))
            continue;
        else if (total > kMinProportionalTotal)
            prim.mass = mass * (prim.mass / total);
        else
            prim.mass = mass / static_cast<float>(carriers);
    }
    SetMass(mass);
}
