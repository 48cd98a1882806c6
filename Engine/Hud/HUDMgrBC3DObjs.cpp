// Showing and hiding HUD 3D objects: on a screen's HUD (linked in that
// screen root's list, out of the visibility tree) or in the world (in the
// visibility tree when it has render cameras).
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"
#include "Engine/Hud/HUD3DObj.h"
#include "Engine/Hud/HUDMgrBC.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"

namespace {

// Under the visibility tree's lock, so that no clip or other registration
// sees the object half placed: in the tree's root or out of it, and the
// mask handed to the whole hierarchy.
void PlaceInTree(GOGameObj* object, uint32_t cameras)
{
    if (object == nullptr)
        return;
    GRClippableObjSphere* sphere = object->type == GAMEOBJ_3DOBJ ? object->GetOwnClipSphere() : nullptr;
    if (gpClippingMgrPtr == nullptr) {
        if (sphere != nullptr)
            sphere->muiRenderCamMask = cameras;
        GOGameObj::SetRenderCamMaskRecursive(object, cameras);
        return;
    }
    BUScopedLock lock(gpClippingMgrPtr->GetLock());
    if (sphere != nullptr)
        gpClippingMgrPtr->PlaceObjInRoot(sphere, cameras);
    GOGameObj::SetRenderCamMaskRecursive(object, cameras);
}

} // namespace

HUD3DObj* HUDMgrBC::Get3DObjFromHandle(HUD3DObjHandle handle)
{
    if (gpPackageMgrPtr == nullptr)
        return nullptr;
    const PKPackage* package = gpPackageMgrPtr->GetPackage(handle >> kPackageShift & kPackageMask);
    return package != nullptr ? package->GetHUDLibs().Get3DObj(handle & HUDMgrBC::kIndexMask) : nullptr;
}

// An object already shown is refused whatever its package's state, so that
// it is never linked twice.
bool HUDMgrBC::Activate3DObjectInHUD(HUD3DObjHandle handle, Screens_e screen)
{
    HUD3DObj* object = Get3DObjFromHandle(handle);
    if (object == nullptr || (object->GetFlags() & HUD3DObjBC::kStateShown) != 0)
        return false;
    maRoots[screen == SCREEN_BOTTOM ? 1 : 0].Append3DObj(object);
    GOGameObj* game = object->GetGameObj();
    if (game != nullptr)
        game->AddFlagsRecursive(HUD3DObjBC::kObjFlagHUD, false);
    uint32_t state = object->GetFlags() & ~HUD3DObjBC::kStateInWorld;
    HUD3DObjBC::ActivateHierarchy(game, true);
    object->SetFlags(state | HUD3DObjBC::kStateShown);
    object->SetRenderCameras(0);
    PlaceInTree(game, 0);
    object->SetFlags(object->GetFlags() | HUD3DObjBC::kStateActivated);
    return true;
}

bool HUDMgrBC::Activate3DObjectInGame(HUD3DObjHandle handle, unsigned renderCameras)
{
    HUD3DObj* object = Get3DObjFromHandle(handle);
    if (object == nullptr || (object->GetFlags() & HUD3DObjBC::kStateShown) != 0)
        return false;
    GOGameObj* game = object->GetGameObj();
    if (game != nullptr)
        game->RemoveFlagsRecursive(HUD3DObjBC::kObjFlagHUD, false);
    object->SetFlags(object->GetFlags() | HUD3DObjBC::kStateInWorld);
    HUD3DObjBC::ActivateHierarchy(game, true);
    object->SetFlags(object->GetFlags() | HUD3DObjBC::kStateShown);
    object->SetRenderCameras(renderCameras);
    PlaceInTree(game, renderCameras);
    object->SetFlags(object->GetFlags() | HUD3DObjBC::kStateActivated);
    return true;
}

// Acts on any shown object, so that one shown while its package was
// inactive can still be hidden.
bool HUDMgrBC::Deactivate3DObject(HUD3DObjHandle handle)
{
    HUD3DObj* object = Get3DObjFromHandle(handle);
    if (object == nullptr || (object->GetFlags() & HUD3DObjBC::kStateShown) == 0)
        return false;
    if ((object->GetFlags() & HUD3DObjBC::kStateInWorld) == 0) {
        for (HUDRootWindow& root : maRoots) {
            if (root.Unlink3DObj(object))
                break;
        }
    }
    object->SetFlags(object->GetFlags() & ~HUD3DObjBC::kStateActivated);
    object->SetFlags(object->GetFlags() & ~HUD3DObjBC::kStateShown);
    HUD3DObjBC::ActivateHierarchy(object->GetGameObj(), false);
    return true;
}
