/*
 * Keeps a plane's world equation up to date from its transform, while its contact, ray and sphere
 * tests always report no hit.
 */
#include "Engine/Physic/PSColPlane.h"

#include <new>

BUPool<PSColPlane, 16> PSColPlane::sPool;

void PSColPlane::CalculateAabb(const BUMatrix&, BUVector3& min, BUVector3& max) const
{
    min = BUVector3(0.0f, 0.0f, 0.0f);
    max = min;
}

void PSColPlane::PrecalcData(const BUFrame* frame, const BUMatrix* body, const BUMatrix& local, bool)
{
    BUMatrix combined;
    CombineFrameAndBody(combined, frame, body);
    // The local placement applies first, then the frame and body.
    local.Multiply(worldTransform, combined);
    const BUVector3 y = worldTransform.GetRow(1);
    const float length = y.Length();
    // A zero axis cannot be normalised, so the previous normal stays.
    if (length > 0.0f)
        normal = y * (1.0f / length);
    // With normal (0, 1, 0) and position (5, 3, 2) the distance is -3, so points at height 3
    // satisfy the equation.
    distance = -normal.Dot(worldTransform.GetRow(3));
}

bool PSColPlane::CheckCollisionRB(PSShape*, PSCheckColPrimVsPrim&)
{
    return false;
}

unsigned PSColPlane::CheckEnvColRB(PSEnvColTriangle*, float, PSColTestContactInfo*)
{
    return 0;
}

bool PSColPlane::TestColPrimRayIntersection(const PSRayIntersectIn&, PSRayIntersectOut&, float&)
{
    return false;
}

bool PSColPlane::TestColPrimSphereCast(const PSSphereCastIn&, PSSphereCastOut*)
{
    return false;
}

PSShape* PSColPlane::Copy(PSShape*, void* storage) const
{
    PSColPlane* copy = storage != nullptr ? ::new (storage) PSColPlane : new PSColPlane;
    if (copy == nullptr)
        return nullptr;
    copy->CopyBaseFrom(*this);
    return copy;
}
