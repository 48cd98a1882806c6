// The handheld part of a motion trail: queues a visible trail for the
// camera's transparent draws and keeps the strip its pass built this frame.
#pragma once

#include <cstdint>

#include "Engine/Graphics/FX/GRMotionTrailBC.h"

class GRTransparencyList;

class GRMotionTrailImp : public GRMotionTrailBC {
public:
    // The strip of one engine frame, shared by every camera and eye.
    struct Buffers {
        uint16_t* indices = nullptr;
        void* vertices = nullptr;
        uint32_t indexCount = 0;
        uint32_t frameCount = 0;
        uint32_t engineFrame = 0xFFFFFFFFu;
    };

    void PreRender(GRCamera* camera, GRTransparencyList* list, float distance);

    Buffers& GetBuffers() { return mBuffers; }

private:
    Buffers mBuffers;
};
