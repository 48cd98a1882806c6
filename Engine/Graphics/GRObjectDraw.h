// How the render passes (objects, domes, transparency lists, shadow casters,
// halo) draw a 3D object: through the object's own Render, unless a test
// puts a function in its place.
#pragma once

class GO3dObj;
class GRCamera;

class GRObjectDraw {
public:
    using Fn = void (*)(GO3dObj* object, unsigned lod, GRCamera* camera, float fade, unsigned passFlags,
                        unsigned path);
    // The object's own Render.
    static const Fn kDefaultDraw;
    static Fn smpfnDraw;

    static void Draw(GO3dObj* object, unsigned lod, GRCamera* camera, float fade, unsigned passFlags, unsigned path)
    {
        smpfnDraw(object, lod, camera, fade, passFlags, path);
    }
};
