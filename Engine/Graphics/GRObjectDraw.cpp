/*
 * Forwards a draw to the object's own Render, casting the path number to its enum; smpfnDraw
 * starts out with this function.
 */
#include "Engine/Graphics/GRObjectDraw.h"

#include "Engine/GameObj/GO3dObj.h"

namespace {

void RenderObject(GO3dObj* object, unsigned lod, GRCamera* camera, float fade, unsigned passFlags, unsigned path)
{
    object->Render(lod, camera, fade, passFlags, static_cast<GO3dObjRenderPaths_e>(path));
}

} // namespace

const GRObjectDraw::Fn GRObjectDraw::kDefaultDraw = &RenderObject;
GRObjectDraw::Fn GRObjectDraw::smpfnDraw = &RenderObject;
