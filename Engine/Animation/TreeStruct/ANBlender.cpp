#include "Engine/Animation/TreeStruct/ANBlender.h"

#include <algorithm>

#include "Engine/Animation/TreeStruct/ANTree.h"
#include "Engine/Resources/RZAnimTree.h"

BUPool<ANBlender, 16> ANBlender::sPool;

namespace {

uint32_t ModeOf(uint32_t recordFlags)
{
    if (recordFlags & RZAnimTree::kBlenderMode2)
        return ANBlender::kMode2 | ANBlender::kAllChildren;
    if (recordFlags & RZAnimTree::kBlenderMode4)
        return ANBlender::kMode4 | ANBlender::kAllChildren;
    return ANBlender::kMode1 | ANBlender::kAllChildren;
}

} // namespace

void ANBlender::Initialize(ANAnimationHandler& handler, unsigned int index, ANTree& tree)
{
    const RZAnimTree& resource = *tree.GetResource();
    const RZAnimTree::BlenderRecord& record = resource.GetBlenders()[index];
    muiName = resource.GetBlenderName(index);
    muiFlags = (muiFlags & ~kIndexMask) | (index & kIndexMask);
    std::fill(std::begin(mapChildren), std::end(mapChildren), nullptr);
    muiMode = ModeOf(record.muiModeFlags);
    mfStartWeight = std::clamp(record.mfWeight, 0.0f, 1.0f);
    mfTargetWeight = mfStartWeight;
    mfFadeTime = 0.0f;
    mfFadeElapsed = 0.0f;
    muiChildCount = record.muiChildCount;
    for (uint32_t i = 0; i < muiChildCount; ++i) {
        const RZAnimTree::LinkRecord& link = resource.GetLinks()[record.muiFirstLink + i];
        if (link.muiKind == RZAnimTree::kLinkBlender)
            mapChildren[i] = tree.BlenderGet(link.muiChild);
    }
    SetUpdateChildren(handler, muiMode, false);
    ApplyMoveChildren();
}

void ANBlender::SetUpdateChildren(ANAnimationHandler&, unsigned int mask, bool recursive)
{
    muiMode = (muiMode & ~kUpdateMask) | (mask & kUpdateMask);
    for (unsigned int i = 0; i < kMaxChildren; ++i) {
        ANNode* child = mapChildren[i];
        if (child == nullptr)
            continue;
        if (mask & (1u << i)) {
            child->muiFlags = (child->muiFlags | kOn) & ~kUnused;
            continue;
        }
        child->muiFlags &= ~kOn;
        if (!child->IsCue() && recursive && (muiMode & kFadeUpdateSelected)) {
            auto* blender = static_cast<ANBlender*>(child);
            for (unsigned int j = 0; j < kMaxChildren; ++j)
                blender->ChildTurnOff(j, kOn, true);
        }
    }
}

void ANBlender::ApplyMoveChildren()
{
    for (unsigned int i = 0; i < kMaxChildren; ++i) {
        ANNode* child = mapChildren[i];
        if (child == nullptr)
            continue;
        if (muiMode & (1u << (kMoveShift + i)))
            child->muiFlags = (child->muiFlags | kMove) & ~kUnused;
        else
            child->muiFlags &= ~kMove;
    }
}

void ANBlender::ChildTurnOff(unsigned int i, unsigned int bits, bool recursive)
{
    ANNode* child = i < kMaxChildren ? mapChildren[i] : nullptr;
    if (child == nullptr)
        return;
    child->muiFlags &= ~bits;
    if (!recursive || child->IsCue())
        return;
    auto* blender = static_cast<ANBlender*>(child);
    for (unsigned int j = 0; j < kMaxChildren; ++j)
        blender->ChildTurnOff(j, bits, true);
}
