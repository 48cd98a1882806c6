/*
 * Places a collision shape in the world and keeps its bounding box current. RefreshFrame chooses
 * the frame the primitive follows, and PrecalcColPrim then moves the shape by it and stores the
 * box in the dynamic data. FetchWorldTransform computes a world matrix for the caller and leaves
 * the shape alone.
 */
#include "Engine/Physic/PSObjColPrim.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BUFrame.h"
#include "Engine/Physic/PSEnvColAttrib.h"
#include "Engine/Physic/PSShape.h"

BUPool<PSObjColPrim, 16> PSObjColPrim::sPool;

PSObjColPrim::PSObjColPrim(const BUFrame* inFrame) : frame(inFrame), dynamicData(&embeddedDynamicData)
{
    localTransform.SetIdentity();
    boneMatrix.SetIdentity();
}

PSObjColPrim::~PSObjColPrim()
{
    delete shape;
}

PSObjColPrim* PSObjColPrim::Copy(PSObjColPrim* dst, void* storage) const
{
    BU_ASSERT(dst != nullptr, "primitive copied to nowhere");
    dst->shape = shape != nullptr ? shape->Copy(dst->shape, storage) : nullptr;
    dst->localTransform = localTransform;
    dst->noResponseMask = noResponseMask;
    dst->envNoResponseMask = envNoResponseMask;
    dst->collisionMask = collisionMask;
    dst->typeMask = typeMask;
    dst->groupMask = groupMask;
    dst->primTag = primTag;
    dst->primFlags = primFlags;
    dst->mass = mass;
    dst->baseMass = baseMass;
    dst->frameIndex = frameIndex;
    return dst;
}

void PSObjColPrim::RefreshFrame(const BUFrame* frames)
{
    // Indices 0 to 254 select a frame and 255 falls back to the first. The pointer goes into the
    // caller's array, so call this again if that array moves.
    frame = frameIndex < kNoFrameIndex ? &frames[frameIndex] : &frames[0];
}

void PSObjColPrim::FetchWorldTransform(const BUMatrix* body, BUMatrix& out) const
{
    BU_ASSERT(frame != nullptr, "primitive without a frame");
    if (body != nullptr) {
        BUMatrix combined;
        frame->mWorld.Multiply(combined, *body);
        localTransform.Multiply(out, combined);
    } else {
        localTransform.Multiply(out, frame->mWorld);
    }
    if (primFlags & kFlagOrthonormalise)
        out.Normalize();
}

void PSObjColPrim::PrecalcColPrim(const BUMatrix* body)
{
    if (shape == nullptr)
        return;
    // This has to come first, because the box is computed from the shape's worldTransform.
    shape->PrecalcData(frame, body, localTransform, (primFlags & kFlagOrthonormalise) != 0);
    shape->CalculateAabb(shape->worldTransform, dynamicData->aabbMin, dynamicData->aabbMax);
}

bool PSObjColPrim::HasContactResponse(const PSEnvColAttrib* attrib) const
{
    // One shared bit is enough to drop the response: mask 0x6 meets flags 0x4 but not 0x1, and a
    // mask of 0 keeps it for any surface.
    return (attrib->collisionFlags & envNoResponseMask) == 0;
}
