// The projected decals a camera sees: each draws the environment triangles
// its box covers with the first texture of its resource's material, through
// the decal pass's state.
#pragma once

class GRCamera;

class GRRenderProjectedDecals {
public:
    static void Render(GRCamera* camera);
};
