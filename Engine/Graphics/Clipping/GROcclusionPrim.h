// An occluder of a level package: a flat polygon of three or four vertices
// and its plane. It hides what lies behind it once the clipping manager has
// it in its occluder list; the link to that list entry is null until then.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUPlane.h"
#include "BaseUtils/Math/BUVector3.h"

class GRClipOccluder;

struct GROcclusionPrim {
    static constexpr unsigned int kMaxVertices = 4;
    // On file: the vertices, the plane, the vertex count and the flags.
    static constexpr unsigned int kFileSize = 68;

    BUVector3 maVertices[kMaxVertices] = {};
    BUPlane mPlane{BUVector3{}, 0.0f};
    uint16_t muiVertexCount = 0;
    uint16_t muiFlags = 0;
    GRClipOccluder* mpOccluder = nullptr;
};
