// Stand-in: what update throttling reads of the renderer (an object's render
// record with the clipping distance of its last render, and the mask of the
// active render cameras) until rendering lands. No object has a render
// record yet.
#pragma once

#include <cstdint>

class GOGameObj;

class GLRenderStandIn {
public:
    // What the last render left on an object.
    struct RenderRecord {
        uint32_t muiCameraMask;
        float mfClippingDistance;
    };

    // The object's render record, or null.
    static const RenderRecord* GetRenderRecord(const GOGameObj& object);
    static uint32_t GetActiveCameraMask();
};
