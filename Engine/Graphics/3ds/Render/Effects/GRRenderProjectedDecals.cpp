/*
 * Draws the projected decals that the clipping manager reports visible for a camera, with
 * GRRenderDecals supplying the pass state. Decals without a usable texture or vertices are
 * skipped, and the pass is opened only at the first decal that can draw, so a camera that sees
 * none does not touch the pass state.
 */
#include "Engine/Graphics/3ds/Render/Effects/GRRenderProjectedDecals.h"

#include "Engine/Graphics/3ds/Render/Effects/GRRenderDecals.h"
#include "Engine/Graphics/Cameras/GRCamera.h"
#include "Engine/Graphics/Clipping/GRClipCamWorkData.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"
#include "Engine/Graphics/FX/3ds/GRDecalsMgrImp.h"
#include "Engine/Graphics/FX/GRProjectedDecalBC.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "Engine/Resources/RZTexture.h"

namespace {

// The decal's texture when its pixels are in memory; else null, with the
// pixels asked for again when they were dropped.
const GRTexture* DrawnTexture(const GRProjectedDecalBC& decal)
{
    RZTexture* texture = decal.GetTexture();
    if (texture == nullptr || !texture->IsResLoaded(false))
        return nullptr;
    const GRTexture* image = texture->GetTexture(false);
    // The decal is left out now; the refresh request lets a later call find the pixels in place.
    if (image == nullptr && gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->AddResToRefresh(texture, RZ_DISCARDABLE_PRIORITY_LOW, 0);
    return image;
}

} // namespace

void GRRenderProjectedDecals::Render(GRCamera* camera)
{
    if (gpClippingMgrPtr == nullptr || camera == nullptr)
        return;
    uint32_t count = 0;
    GRObjClipResult* visible =
        gpClippingMgrPtr->GetVisibleClippableObjs(GRProjectedDecalBC::kClipKind, camera->muiClipCamHandle, &count);
    bool begun = false;
    for (uint32_t i = 0; i < count; ++i) {
        // Asking for kClipKind is what makes the downcast valid: objects of that kind have to be
        // GRProjectedDecalClipBox.
        GRProjectedDecalBC* decal = static_cast<GRProjectedDecalClipBox*>(visible[i].mpClippable)->mpDecal;
        const GRTexture* image = DrawnTexture(*decal);
        if (image == nullptr)
            continue;
        unsigned vertexCount = 0;
        const GRVertex* vertices = decal->GetProjectedVertices(vertexCount);
        if (vertices == nullptr)
            continue;
        if (!begun) {
            GRRenderDecals::Begin(camera);
            begun = true;
        }
        GRRenderDecals::SetupTextureAndCombiners(image, decal->IsAdditive());
        GRDecalsMgrImp::RenderDecalBatch(vertices, vertexCount);
    }
    // Pairs with the Begin above; with nothing begun there is no state to restore.
    if (begun)
        GRRenderDecals::End();
}
