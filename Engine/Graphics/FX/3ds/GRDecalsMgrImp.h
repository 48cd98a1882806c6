// The handheld part of the decal manager: each camera's decal pass, every
// group's visible slots batched through the thread's work buffer into the
// frame's device buffer.
#pragma once

#include <cstdint>

#include "Engine/Graphics/FX/GRDecalsMgrBC.h"

class GRCamera;

class GRDecalsMgrImp : public GRDecalsMgrBC {
public:
    // Vertices a batch gathers at most (the work buffer's block).
    static constexpr unsigned kMaxBatchVertices = 21845;

    void RenderDecals(GRCamera* camera);
    // One batch of decal triangles, copied into the frame's device buffer
    // and drawn; between GRRenderDecals' Begin and End.
    static void RenderDecalBatch(const GRVertex* vertices, unsigned count);

protected:
    void RenderDecalGroup(GRCamera* camera, const Group& group);
};
