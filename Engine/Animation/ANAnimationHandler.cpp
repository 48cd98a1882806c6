#include "Engine/Animation/ANAnimationHandler.h"

#include <vector>

#include "BaseUtils/Math/BUFrame.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Resources/RZHierarchy.h"

void ANAnimationHandler::PrePhysicUpdate(float)
{
    ++muiStandInPrePhysicUpdates;
}

void ANAnimationHandler::PostPhysicUpdate(float)
{
    ++muiStandInPostPhysicUpdates;
}

void ANAnimationHandler::Bind(BUFrame* frames, const RZHierarchy* hierarchy)
{
    mpFrames = frames;
    mpHierarchy = hierarchy;
}

void ANAnimationHandler::Terminate()
{
    mpFrames = nullptr;
    mpHierarchy = nullptr;
}

void ANAnimationHandler::Copy(const ANAnimationHandler& other)
{
    muiBlendTree = other.muiBlendTree;
    muiFlags = other.muiFlags;
    mfSpeed = other.mfSpeed;
}

void ANAnimationHandler::Update(float step, unsigned)
{
    ++muiStandInUpdates;
    mfStandInLastStep = step;
}

void ANAnimationHandler::HierarchyUpdate(unsigned bone, bool recursive)
{
    ++muiStandInHierarchyUpdates;
    if (!mpFrames || !mpHierarchy || bone >= mpHierarchy->GetNodeCount())
        return;
    const CMHierarchyNode* nodes = mpHierarchy->GetNodes();
    const unsigned count = mpHierarchy->GetNodeCount();
    // Parents come before their children, so one pass in order reaches
    // every descendant after its parent. From the first bone a recursive
    // update covers the whole skeleton, every root included.
    const bool whole = recursive && bone == 0;
    std::vector<bool> dirty(count, false);
    dirty[bone] = true;
    for (unsigned i = bone; i < count; ++i) {
        const uint16_t parent = nodes[i].muiParent;
        const bool reached = whole || (recursive && parent != CMHierarchyNode::kNoParent && dirty[parent]);
        if (i != bone && !reached)
            continue;
        dirty[i] = true;
        BUFrame& frame = mpFrames[i];
        if (parent == CMHierarchyNode::kNoParent)
            frame.mWorld = frame.mLocal;
        else
            frame.mLocal.Multiply(frame.mWorld, mpFrames[parent].mWorld);
    }
}

int ANAnimationHandler::SendMessage(unsigned int id, void* payload) const
{
    return mpObject != nullptr ? mpObject->SendMessage(id, payload) : 0;
}

void ANAnimationHandler::MoveByAnimAddDisplacement(const BUVector3& displacement, const BUQuaternion& rotation)
{
    mStandInDisplacement += displacement;
    mStandInRotation = rotation;
    ++muiStandInMoves;
}
