/*
 * Passes a mask down an object hierarchy depth first and looks masks up by address; neither
 * function takes the tree's lock, so that is left to the caller.
 */
#include "Engine/Hud/HUDClipTreeStandIn.h"

#include "Engine/GameObj/GOGameObj.h"

HUDClipTreeStandIn* HUDClipTreeStandIn::smpTree = nullptr;

void HUDClipTreeStandIn::SetMaskRecursive(const GOGameObj* object, uint32_t mask)
{
    mMasks[object] = mask;
    for (const GOGameObj* child = object->firstChild; child != nullptr; child = child->nextSibling)
        SetMaskRecursive(child, mask);
}

uint32_t HUDClipTreeStandIn::GetMask(const GOGameObj* object) const
{
    const auto found = mMasks.find(object);
    return found != mMasks.end() ? found->second : 0xFFFFFFFFu;
}
