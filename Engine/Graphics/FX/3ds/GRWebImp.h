// The handheld part of a web: its tube as 20-byte vertices and a 16-bit
// triangle strip for the web pass.
#pragma once

#include "Engine/Graphics/FX/GRWebBC.h"

class GRWebImp : public GRWebBC {
public:
    // Rings of suiWebLOD[current level] sides around the samples, thinning
    // by one side per sample as the tube runs away from the camera; stops
    // before a ring that would not fit.
    void GenerateVertices(GRCamera* camera, unsigned short& vertexCount, WebVertex* vertices,
                          unsigned short& indexCount, unsigned short* indices) const override;
};
