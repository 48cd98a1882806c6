/*
 * Finds the sphere or box clippable of a game object and reads or writes its render-camera mask.
 * The object's own clip sphere takes precedence over the installed hooks. With neither, Find
 * returns an empty pair, reading returns false with the mask untouched, and writing does nothing.
 */
#include "Engine/GameObj/GOClippableStandIn.h"

#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"

GOClippableStandIn::Hooks* GOClippableStandIn::spHooks = nullptr;

namespace {

template <class C>
void SetMask(C* clippable, unsigned int mask)
{
    // The manager has to make the change itself so that its tree follows the mask; without a
    // manager the field is simply written.
    if (gpClippingMgrPtr)
        gpClippingMgrPtr->SetRenderCamMask(clippable, mask);
    else
        clippable->muiRenderCamMask = mask;
}

} // namespace

GOClippableStandIn::Clippable GOClippableStandIn::Find(GOGameObj& object)
{
    if (GRClippableObjSphere* own = object.GetOwnClipSphere())
        return {own, nullptr};
    return spHooks ? spHooks->Find(object) : Clippable{};
}

bool GOClippableStandIn::GetRenderCamMask(GOGameObj& object, unsigned int& mask)
{
    const Clippable clippable = Find(object);
    if (clippable.mpSphere)
        mask = clippable.mpSphere->muiRenderCamMask;
    else if (clippable.mpBox)
        mask = clippable.mpBox->muiRenderCamMask;
    else
        return false;
    return true;
}

void GOClippableStandIn::SetRenderCamMask(GOGameObj& object, unsigned int mask)
{
    const Clippable clippable = Find(object);
    if (clippable.mpSphere)
        SetMask(clippable.mpSphere, mask);
    else if (clippable.mpBox)
        SetMask(clippable.mpBox, mask);
}
