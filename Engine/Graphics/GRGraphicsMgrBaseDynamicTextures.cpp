// The graphics manager's table of dynamic textures and the screenshot
// request.
#include <new>

#include "Engine/Graphics/GRGraphicsMgrBase.h"

int GRGraphicsMgrBase::DynamicTextureGetNewHandle(GRTexture** out)
{
    *out = nullptr;
    // The slot index is the handle, so a freed handle value is given out again as soon as it is
    // the lowest free one.
    for (uint32_t slot = 0; slot < kDynamicTextureSlots; ++slot) {
        if (mapDynamicTextures[slot] != nullptr)
            continue;
        GRDynamicTexture* texture = new (std::nothrow) GRDynamicTexture;
        if (texture == nullptr)
            return kNoDynamicTexture;
        mapDynamicTextures[slot] = texture;
        *out = &texture->GetTexture();
        return int(slot);
    }
    return kNoDynamicTexture;
}

GRDynamicTexture* GRGraphicsMgrBase::DynamicTextureGetObject(DynamicTextureHandle handle) const
{
    // The range test comes first, so a negative handle never indexes the table.
    return IsDynamicTextureHandle(handle) ? mapDynamicTextures[handle] : nullptr;
}

bool GRGraphicsMgrBase::DynamicTextureFreeHandle(DynamicTextureHandle handle)
{
    GRDynamicTexture* texture = DynamicTextureGetObject(handle);
    if (texture == nullptr)
        return false;
    // The handle stops resolving at once, while the texture itself lives on in the
    // delayed-deletion list.
    mapDynamicTextures[handle] = nullptr;
    // Stamped before queueing, because the deletion delay is counted from this frame.
    texture->muiFrameStamp = muiFrameCounter;
    DelayedDelete(texture);
    return true;
}

void GRGraphicsMgrBase::DynamicTextureGrabScreenshot(DynamicTextureHandle target, GameObjHandle notify, bool hideHUD)
{
    // There is room for one request: a further call overwrites the target, notify object and HUD
    // choice.
    mucScreenshotPending = 1;
    mucScreenshotState = kScreenshotActive;
    mhScreenshotTarget = target;
    mhScreenshotNotify = notify;
    mucScreenshotHideHUD = hideHUD ? 1 : 0;
}
