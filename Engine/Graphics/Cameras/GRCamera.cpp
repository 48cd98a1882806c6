/*
 * Copies the owner's pixel rectangle into the viewport, and does so again when the owner raises
 * its changed flag, which Update then clears.
 */
#include "Engine/Graphics/Cameras/GRCamera.h"

#include "Engine/GameObj/GOCamera.h"

void GRCamera::Init(GOCamera*)
{
    if (mpOwner == nullptr)
        return;
    const GOCameraRect& pixels = mpOwner->pixelRect;
    mViewport = BURect(pixels.x, pixels.y, pixels.width, pixels.height);
}

bool GRCamera::Update()
{
    if (mpOwner != nullptr && (mpOwner->cameraFlags & GOCameraBC::kFlagViewportChanged)) {
        // A virtual call: a derived camera's whole set-up runs again.
        Init(mpOwner);
        mpOwner->cameraFlags &= ~GOCameraBC::kFlagViewportChanged;
    }
    return true;
}
