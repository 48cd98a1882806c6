// Stand-in: the graphics manager until the renderer lands. It draws
// nothing; Render counts graphics frames and is the frame's flip point,
// where the host counts presented frames.
#pragma once

#include <cstdint>

class GRGraphicsMgr {
public:
    GRGraphicsMgr();
    ~GRGraphicsMgr();

    bool Init();
    void Update(float step);
    void Render();
    void StopRendering();

    bool GetLoadFactorHold() const { return mbLoadFactorHold != 0; }
    uint32_t GetFrameCounter() const { return muiFrameCounter; }

    // Set by the renderer when the load factor must only fall.
    uint8_t mbLoadFactorHold = 0;

private:
    void Flip();

    uint32_t muiFrameCounter = 0;
};

extern GRGraphicsMgr* gpGraphicsMgrPtr;
