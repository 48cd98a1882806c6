/*
 * Builds and tears down the node graph of an animation tree and lends it a pose buffer.
 * InitializeFromResource allocates all nodes, then links the blenders, then hangs the cues under
 * them, and DeleteTree undoes this even after a partial build. The resource supplies the node
 * counts for both, so it has to be held until the last node is gone.
 */
#include "Engine/Animation/TreeStruct/ANTree.h"

#include <new>

#include "Engine/Animation/ANAnimationMgr.h"
#include "Engine/Animation/TreeStruct/ANAnimCue.h"
#include "Engine/Animation/TreeStruct/ANBlender.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Animation/Utils/Buffer.h"
#include "Engine/Resources/RZAnimTree.h"

ANTree::~ANTree()
{
    // Only the buffer goes here. Nodes and resource are released by DeleteTree, which needs a
    // handler to stop the cues.
    Buffer::ReleaseBuffer(mpBuffer);
}

void ANTree::ReleaseTreeResource()
{
    if (mpResource != nullptr)
        mpResource->Release();
    mpResource = nullptr;
}

unsigned int ANTree::GetCueCount() const
{
    return mpResource != nullptr && mapCues != nullptr ? mpResource->GetCueCount() : 0;
}

unsigned int ANTree::GetBlenderCount() const
{
    // Testing mapCues covers the blenders too, since both arrays share one block.
    return mpResource != nullptr && mapCues != nullptr ? mpResource->GetBlenderCount() : 0;
}

bool ANTree::InitializeFromResource(ANAnimationHandler& handler, RZAnimTree* resource)
{
    // The new reference first: the resource may be the one being let go.
    if (resource != nullptr)
        resource->Get();
    if (mpResource != nullptr)
        DeleteTree(handler);
    if (resource == nullptr)
        return false;
    mpResource = resource;
    // A failed build may leave some nodes made and others null; DeleteTree copes with both.
    if (!CreateNodes(handler)) {
        DeleteTree(handler);
        return false;
    }
    // Blenders come before cues because Initialize clears the child slots and would wipe out
    // attached cues. All nodes already exist, so a blender can link to one initialized after it.
    for (unsigned int j = 0; j < resource->GetBlenderCount(); ++j)
        mapBlenders[j]->Initialize(handler, j, *this);
    for (unsigned int j = 0; j < resource->GetCueCount(); ++j)
        AttachCue(handler, j);
    return true;
}

// One block of pointers, cues first; every node from its pool.
bool ANTree::CreateNodes(ANAnimationHandler&)
{
    const unsigned int cues = mpResource->GetCueCount();
    const unsigned int blenders = mpResource->GetBlenderCount();
    // The trailing parentheses zero the block, so slots not reached after a failure are null. With
    // 3 cues and 2 blenders, entries 0 to 2 are cues and 3 and 4 blenders.
    void** block = new (std::nothrow) void*[cues + blenders]();
    if (block == nullptr)
        return false;
    mapCues = reinterpret_cast<ANAnimCue**>(block);
    mapBlenders = reinterpret_cast<ANBlender**>(block + cues);
    for (unsigned int j = 0; j < cues; ++j) {
        mapCues[j] = new ANAnimCue;
        if (mapCues[j] == nullptr)
            return false;
    }
    for (unsigned int j = 0; j < blenders; ++j) {
        mapBlenders[j] = new ANBlender;
        if (mapBlenders[j] == nullptr)
            return false;
    }
    return true;
}

// The cue takes its name and index and becomes its parent's child; the
// parent re-applies its masks to take it in.
void ANTree::AttachCue(ANAnimationHandler& handler, unsigned int index)
{
    ANAnimCue* cue = mapCues[index];
    const RZAnimTree::CueRecord& record = mpResource->GetCues()[index];
    cue->muiName = mpResource->GetCueName(index);
    cue->muiFlags = (cue->muiFlags & ~ANNode::kIndexMask) | (index & ANNode::kIndexMask);
    // Parent and slot are used unchecked, so the resource has to keep them within the blender
    // count and kMaxChildren.
    ANBlender* parent = mapBlenders[record.muiParent];
    parent->mapChildren[record.muiSlot] = cue;
    parent->SetUpdateChildren(handler, parent->muiMode, false);
    parent->ApplyMoveChildren();
}

void ANTree::DeleteTree(ANAnimationHandler& handler)
{
    if (mapCues != nullptr && mpResource != nullptr) {
        for (unsigned int j = 0; j < mpResource->GetCueCount(); ++j) {
            // A cue is stopped while the whole tree still stands, before its own memory goes.
            if (mapCues[j] != nullptr)
                mapCues[j]->Stop(handler, true);
            delete mapCues[j];
            mapCues[j] = nullptr;
        }
        for (unsigned int j = 0; j < mpResource->GetBlenderCount(); ++j) {
            delete mapBlenders[j];
            mapBlenders[j] = nullptr;
        }
    }
    // mapBlenders points into this same block, so it is only cleared, not deleted.
    delete[] reinterpret_cast<void**>(mapCues);
    mapCues = nullptr;
    mapBlenders = nullptr;
    ReleaseTreeResource();
}

void ANTree::Terminate(ANAnimationHandler& handler)
{
    ANAnimationMgr::TreeUnregister(this);
    if (mpResource != nullptr)
        DeleteTree(handler);
}

// Builds fresh nodes from the same resource; running weights and fades are not carried over. An
// empty source leaves this tree unchanged.
void ANTree::Copy(ANAnimationHandler& handler, const ANTree& other)
{
    if (other.mpResource != nullptr)
        InitializeFromResource(handler, other.mpResource);
}

ANAnimBuffer* ANTree::GetBuffer(ANAnimationHandler& handler)
{
    // The buffer outlives a rebuild, as DeleteTree does not release it, so the reset to the model
    // below happens only when it is first obtained.
    if (mpBuffer != nullptr)
        return mpBuffer;
    if (GetType() != kTypeBlend) {
        ANBufferSizes sizes;
        Buffer::GetBufferSizes(handler, sizes);
        mpBuffer = Buffer::GetBufferFromMemory(handler, true, sizes);
    } else {
        mpBuffer = Buffer::GetBufferRoot(handler);
        Buffer::ResetToModel(handler, mpBuffer);
    }
    return mpBuffer;
}

ANAnimCue* ANTree::AnimCueGet(unsigned int index) const
{
    return index < GetCueCount() ? mapCues[index] : nullptr;
}

ANBlender* ANTree::BlenderGet(unsigned int index) const
{
    return index < GetBlenderCount() ? mapBlenders[index] : nullptr;
}

ANBlender* ANTree::GetRootBlender() const
{
    // The count is 0 for an empty tree, and the test keeps count - 1 from wrapping.
    const unsigned int count = GetBlenderCount();
    return count != 0 ? mapBlenders[count - 1] : nullptr;
}
