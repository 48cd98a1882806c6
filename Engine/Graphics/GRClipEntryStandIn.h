// Stand-in: a clip entry of the clipping manager until visibility lands:
// the links in its clip-tree node's list, the node, the two camera
// distances, the state byte and the render-camera mask.
#pragma once

#include <cfloat>
#include <cstdint>

class GRClipTreeNode;

struct GRClipEntry {
    GRClipEntry* mpNext = nullptr;
    GRClipEntry* mpPrev = nullptr;
    GRClipTreeNode* mpNode = nullptr;
    float mafDistance[2] = {FLT_MAX, FLT_MAX};
    uint8_t mucState = 0;
    uint16_t muiRenderCamMask = 0;
};
