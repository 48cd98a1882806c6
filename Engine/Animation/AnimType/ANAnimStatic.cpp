/*
 * Holds one pose and hands it out unchanged. Init copies a pose into the slot's buffer,
 * InitFromBuffer takes over the caller's, and the destructor releases whichever is held.
 * GetLentBuffer lends that same buffer to a node, in which case Update has nothing to copy; Stop
 * drops the resource but keeps the pose.
 */
#include "Engine/Animation/AnimType/ANAnimStatic.h"

#include "Engine/Animation/ANValidation.h"
#include "Engine/Animation/Jobs/ANJobsBlend.h"
#include "Engine/Animation/TreeStruct/ANUpdateNode.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Animation/Utils/Buffer.h"
#include "Engine/Resources/RZResource.h"

ANAnimStatic::~ANAnimStatic()
{
    Buffer::ReleaseBuffer(mpBuffer);
}

void ANAnimStatic::Init(ANAnimationHandler& handler, const ANAnimBuffer& buffer, RZResource* resource)
{
    if (mpBuffer == nullptr)
        mpBuffer = Buffer::GetBufferFromMemory(handler, false);
    SetResource(resource);
    // The resource has been swapped by now, even when no buffer could be had.
    if (mpBuffer == nullptr || mpBuffer == &buffer)
        return;
    ANJobsBlend::ResetUpdate(*mpBuffer);
    Buffer::Copy(handler, *mpBuffer, buffer);
}

void ANAnimStatic::InitFromBuffer(ANAnimationHandler&, ANAnimBuffer* buffer, RZResource* resource)
{
    // Releasing the buffer that is being handed in would leave mpBuffer pointing at a released
    // one.
    if (buffer != mpBuffer)
        Buffer::ReleaseBuffer(mpBuffer);
    mpBuffer = buffer;
    SetResource(resource);
}

void ANAnimStatic::Play(ANAnimationHandler&, AnimPlayInfo&) {}

void ANAnimStatic::Stop(ANAnimationHandler& handler)
{
    SetResource(nullptr);
    ANAnimSlot::Stop(handler);
}

int ANAnimStatic::Update(ANAnimationHandler&, ANUpdateNode& node)
{
    if (mpBuffer == nullptr)
        return 0;
    // A cue that borrowed the pose writes nothing.
    if (node.mpBuffer != mpBuffer)
        ANJobsBlend::Replace(*node.mpBuffer, *mpBuffer);
    // The kind bits stay; the rest becomes the run state.
    node.muiJob = (node.muiJob & ANUpdateNode::kJobKindMask) | ANUpdateNode::kJobStateRun;
    return 1;
}

float ANAnimStatic::GetDuration() const
{
    return ANValidation::kEndlessDuration;
}

ANAnimBuffer* ANAnimStatic::GetLentBuffer(ANAnimationHandler&)
{
    return mpBuffer;
}

bool ANAnimStatic::IsBufferAdditive() const
{
    return mpBuffer != nullptr && mpBuffer->IsAdditive();
}
