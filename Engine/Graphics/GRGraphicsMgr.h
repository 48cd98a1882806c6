// The graphics manager: the singleton through which the engine draws. Each
// rendered frame flips the display buffers, records every render camera of
// the upper and lower screens into the camera's own command buffer, chains
// them with movies and HUD into one command list per output (upper left
// eye, upper right eye, lower screen) and destroys released GPU objects
// once the GPU is done with them.
#pragma once

#include "Engine/Graphics/3ds/GRGraphicsMgrImp.h"

class GRGraphicsMgr : public GRGraphicsMgrImp {
public:
    GRGraphicsMgr();
    ~GRGraphicsMgr();

    // Device, renderer and display buffers. False (and nothing is ever
    // drawn) when the GPU device cannot start.
    bool Init();
    void Update(float step);
    void Render();
    void StopRendering();
};

extern GRGraphicsMgr* gpGraphicsMgrPtr;
